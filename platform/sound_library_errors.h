// The system's sound library (ALSA's libasound, which SDL's audio driver uses) writes every error it
// meets to standard error: eight lines for a machine without a sound card. The music layer passes on
// why the device did not open (SDL's message), which its caller reports in one line, so the library's
// own lines are kept off the terminal.
#pragma once

namespace music {

// Gives libasound an error handler that writes nothing, for the rest of the process. Does nothing when
// the library is not installed. Call it before SDL's audio is initialised; safe from any thread.
void muteSoundLibraryErrors();

}  // namespace music
