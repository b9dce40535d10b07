// The program entry shared by both programs: start-up settings from the command line, the demo
// object, the frame loop with the end-of-demo rewind, the pause, seek and quit keys, and the exit path.
//
// The pure parts (command line, resolution codes, rewind, pause latch, frame-time bookkeeping) are
// separate functions so they can be checked without a window.
#pragma once

#include <string>

class BitmapFont;
class DemoApp;
class KeyTracker;
class LoadingScene;

// Start-up settings, written by the entry (and the settings dialog), read when the demo is built.
extern bool startupFullscreen;   // default true; "-fullscreen"
extern bool startupMusic;        // default true; "-nomusic", "-music"
extern bool startupExactPixels;  // default true
extern int startupColorDepth;    // 32
extern int startupWidth;         // 800; "-res:"
extern int startupHeight;        // 600; "-res:"
extern bool startupWideDisplay;  // default false
extern bool startupLetterbox;    // default true

// The running demo object (it lives in the entry's stack frame); null before it is built.
extern DemoApp* currentApp;
// The scene of the loading frame, kept until the process ends; null before it is shown.
extern LoadingScene* loadingScene;
// The key tracker of the frame loop; null before the loop is set up.
extern KeyTracker* keyTracker;
// The demo object's current font, taken right after construction (used by the editor's drawing).
extern BitmapFont* editorFont;

// Per-frame time values, written once per frame by the loop.
extern int realTimeMs;          // the entry's real-time Timer reading
extern int realDeltaMs;         // realTimeMs minus the previous frame's
extern float realTimeSeconds;
extern float realDeltaSeconds;
extern int demoTimeMs;          // the demo clock of this frame, without the rewind offset
extern int previousDemoTimeMs;  // demoTimeMs of the previous frame (0 before the first)
extern int demoDeltaMs;
extern float demoTimeSeconds;
extern float demoDeltaSeconds;
extern int framesPerSecond;     // frames in the latest completed span of more than 999 ms (0 before)

// The end of the demo in ms of music time; the rewind starts after kRewindStartMs and lands on
// kRewindTargetMs.
constexpr int kDemoEndMs = 263500;
constexpr int kRewindStartMs = 255800;
constexpr int kRewindTargetMs = 27800;

// Puts every start-up setting back to its default.
void applyStartupDefaults();
// Applies the switches found anywhere in `commandLine` ("-nomusic", "-music", "-fullscreen",
// "-res:<code>"); other text is ignored.
void applyCommandLine(const std::string& commandLine);
// The resolution code after the first "-res:" (leading blanks and a sign allowed, as "%d" reads it),
// or 800600 when there is no "-res:" or no number after it. A number outside the int range gives -1.
int resolutionCodeFromCommandLine(const std::string& commandLine);
// The window size for a resolution code; unknown codes give 512 x 384.
void resolutionSize(int code, int* width, int* height);

// The two flags of the end-of-demo rewind.
struct RewindState {
  bool triggered = false;  // the rewind has begun once
  bool rewinding = false;  // it is running now
};
// Updates the rewind for music time `demoTime` and sets `timeOffsetMs` while it runs: the shown time
// demoTime + offset runs backwards at 35 times speed from 255.8 s down to 27.8 s, then forward with
// the offset fixed. Starts only once.
void applyRewind(RewindState& state, int demoTime, int& timeOffsetMs);

// One frame of the pause key: true when pause should toggle now (duration > 0 and the latch clear);
// the latch is set while the key is held and cleared once it reads released (negative).
bool pauseKeyToggles(bool& latch, int pauseKeyDuration);

// The frame counter behind framesPerSecond and the previous real-time reading.
struct FrameCounter {
  int previousRealMs = 0;
  int frames = 0;
  int accumulatedMs = 0;
};
// Step 1 and 3 of a frame: writes every per-frame time value from the real-time reading and the demo
// clock, and counts the frame.
void updateFrameTimes(FrameCounter& counter, int realMs, int demoMs);

// True when a quit event or an Escape key press is among the pending window events; reads them all.
bool quitRequested();

// Deletes the key tracker and ends the process with code 0.
[[noreturn]] void exitProgram();

// Joins argv[1 ..] with single spaces (the program name is not part of the text).
std::string joinArguments(int argc, char** argv);

// Runs a whole program: `withSettings` is the first program (probe object and settings dialog
// before the demo). Never returns.
[[noreturn]] void runProgram(const std::string& commandLine, bool withSettings);
