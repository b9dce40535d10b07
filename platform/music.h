// The music layer: a small sound system that streams one MP3 file and reports its playback position,
// which is the demo clock.
//
// What callers may rely on:
// - a system is created, initialised (a channel count) and released;
// - a file opens as a stream (decoded while it plays, not loaded whole); a missing, unreadable or
//   undecodable file fails cleanly with a non-zero result and no sound;
// - playSound with paused = true starts the channel paused at position 0; pausing freezes the position,
//   resuming continues from it without a jump;
// - the position reads and sets in milliseconds; while paused every read returns the same value; a set
//   position holds exactly, paused or not;
// - the length in milliseconds is exact (gapless: the encoder's delay and padding left out) for an
//   MP3 file that starts with an encoder information frame (LAME / Xing "Info"), which records them;
//   without that frame the delay is unknown and the length includes it (in files tried, 31 to 152 ms
//   more than the sound that was encoded);
// - past the end of the decoded data the position keeps advancing over silence;
// - a spectrum read may return zeros with success.
// Output goes to the SDL audio device (44.1 kHz, stereo, 16-bit); the position follows what the output
// has consumed. When no audio device opens, a silent output consumes at real-time speed instead
// (systemGetDeviceFailure says why the device did not open).
// All calls are made from the main thread; the output runs on its own thread inside the layer.
#pragma once

#include <cstdint>

namespace music {

// Rate of the output, in frames (one sample per channel) per second; positions count in these frames.
constexpr int kOutputRate = 44100;

struct System;
struct Sound;
struct Channel;

enum Result {
  Ok = 0,
  ErrInvalidArgument,   // a null handle or pointer, or a call out of order
  ErrFileNotFound,      // the file does not exist
  ErrFormat,            // the file is not decodable MP3 data
  ErrAlreadyInitialised,
  ErrNotInitialised,
  ErrNoFreeChannel,
  ErrOutput,            // the output could not be started at all
  ErrFileBad,           // the path exists but is not a regular file that can be read (a folder, a
                        // named pipe, no permission)
};

// A short description of a result, for messages ("" for Ok).
const char* resultText(Result result);

Result systemCreate(System** system);
// Makes `maxChannels` channels (1 to 4096) and starts the output (see OutputType).
Result systemInit(System* system, int maxChannels);
// Stops every channel, closes the output and frees the system with its sounds and channels.
Result systemRelease(System* system);

// Opens `path` as a decoded stream (MP3 at any MPEG sample rate, mono or stereo; played at the output
// rate). `*sound` is null on failure. Sounds live until systemRelease.
Result systemCreateStream(System* system, const char* path, Sound** sound);
// Plays `sound` from position 0 on a free channel; with paused = true nothing is heard until the
// channel is resumed. A stream plays on one channel at a time: playing it again frees the channel it
// was on first (calls on that old handle then give ErrInvalidArgument, unless it is handed out again).
Result systemPlaySound(System* system, Sound* sound, bool paused, Channel** channel);
// Fills `values[0 .. count-1]` with the current spectrum (zeros are allowed).
Result systemGetSpectrum(System* system, float* values, int count, int channelOffset, int windowType);

// The length in whole milliseconds rounded down: gapless for a file with an encoder information
// frame, else including the encoder delay (see above).
Result soundGetLength(Sound* sound, unsigned int* lengthMs);

Result channelSetPaused(Channel* channel, bool paused);
Result channelGetPaused(Channel* channel, bool* paused);
// The position in whole milliseconds, rounded down. It counts the frames the output has taken; with a
// real-time output it moves on with the steady clock through the block the output took last and waits
// at the block's end for the next one, so reads are smooth and never go backwards without a set.
Result channelGetPosition(Channel* channel, unsigned int* positionMs);
// Playback goes on from the first frame at or after `positionMs`, which reads back exactly.
Result channelSetPosition(Channel* channel, unsigned int positionMs);

// Where the mixed sound goes. Chosen before systemInit; the default is Automatic.
enum class OutputType {
  Automatic,  // the SDL audio device, or the silent output when no device opens or SDL's audio
              // driver is "dummy" (silent anyway, and it runs about 2% slow)
  Device,     // the SDL audio device only, "dummy" included: systemInit fails with ErrOutput when
              // it does not open
  Silent,     // silence consumed on the layer's own thread at real-time speed
  Manual,     // consumes only when systemAdvanceOutput is called; positions are exact (tests)
};

// Selects the output; ErrAlreadyInitialised after systemInit.
Result systemSetOutput(System* system, OutputType type);
// After systemInit: why the SDL audio device did not open, when it was tried and failed (usually
// SDL's message, e.g. "No available audio device"), so that Automatic fell back to the silent output;
// "" when it opened, was not tried, or was refused because SDL's driver is "dummy" (silent by
// choice). The text lives as long as the system.
Result systemGetDeviceFailure(System* system, const char** failure);
// The output in use after systemInit (Automatic resolves to Device or Silent), else the one selected.
Result systemGetOutput(System* system, OutputType* type);
// Manual output only (ErrInvalidArgument otherwise): consumes `frames` output frames now, on the
// calling thread. When `samples` is not null it receives the mixed sound, frames * 2 values
// (left, right), 16-bit.
Result systemAdvanceOutput(System* system, unsigned int frames, int16_t* samples);

}  // namespace music
