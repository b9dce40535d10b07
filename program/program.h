// The program entry shared by both programs: start-up settings from the command line (and the
// settings dialog in the first program), then the demo session (program/demo_session.h) and its
// frame loop until the demo ends or the viewer quits, and the exit path.
//
// The command line and resolution codes are pure functions, checked without a window.
#pragma once

#include <string>

#include "framework/startup_settings.h"

// Applies the switches found anywhere in `commandLine` ("-nomusic", "-music", "-fullscreen",
// "-res:<code>"); other text is ignored.
void applyCommandLine(const std::string& commandLine);
// The resolution code after the first "-res:" (leading blanks and a sign allowed, as "%d" reads it),
// or 800600 when there is no "-res:" or no number after it. A number outside the int range gives -1.
int resolutionCodeFromCommandLine(const std::string& commandLine);
// The window size for a resolution code; unknown codes give 512 x 384.
void resolutionSize(int code, int* width, int* height);

// Sets up the ways out, before anything else of the program: SIGINT and SIGTERM take the exit path;
// every way out undoes a full-screen mode switch and closes audio; exitProgram and fatalExit count
// the stop as under way before any exit handler runs (an exit from inside a library, Xlib's, counts
// it only once the handlers registered after this set-up have run).
void installExitPath();

// Counts the stop as under way (platform/stop_request.h), deletes the key tracker and ends the
// process with code 0.
[[noreturn]] void exitProgram();

// Joins argv[1 ..] with single spaces (the program name is not part of the text).
std::string joinArguments(int argc, char** argv);

// Runs a whole program: `withSettings` is the first program (probe object and settings dialog
// before the demo). Never returns.
[[noreturn]] void runProgram(const std::string& commandLine, bool withSettings);
