// The demo as the programs run it: started up as the entry starts it and drawn frame by frame as the
// main loop draws it. Both programs, the frame benchmark and the scene tests go through it, so the
// frame they time, digest or check is the program's own (grain, flow charts, composition, overlay).
//
// Start-up, in the entry's order: the constructor builds the demo object and shows the loading frame
// and loads everything (init); startPlayback builds the editor's windows, the key tracker, reads the
// script, fixes the end time and starts the clock. A frame is drawFrame (everything that makes the
// picture, which is complete on the back buffer afterwards) and then finishFrame (keys, end of the
// demo, buffer swap, window events).
//
// A test or the benchmark may hold the clock: each frame then shows exactly the demo time it asks
// for, with the frame step it asks for. A held clock has no end-of-demo rewind (the holder chooses the
// shown time); everything else of the frame runs as in the program.
//
// Between the steps of start-up a pending stop request (platform/stop_request.h) ends the program.
//
// One session at a time (it publishes currentApp, keyTracker and editorFont). Main thread only.
#pragma once

#include <chrono>
#include <string>

#include "engine/timer.h"
#include "framework/frame_times.h"
#include "program/main_loop.h"

class LoadingScene;
class MainDemo;

// How the demo object is built.
struct SessionSettings {
  int width = 800, height = 600;  // window and area
  bool exactPixels = true;
  int colorDepth = 32;
  bool fullscreen = false;
  bool showCursor = false;
  bool music = true;
  bool letterbox = true;
  bool wideDisplay = false;
  // Builds only the scene of this key ("-": none), for tests that need one scene; empty: every scene
  // of the demo's list, as the programs do.
  std::string onlyScene;
};

// The settings the entry builds the demo with: the start-up settings, cursor hidden.
SessionSettings programSessionSettings();

// The script file the programs read, in their working folder.
extern const char* const kScriptPath;  // "velmora.scr"

enum class FrameEnd { Continue, Exit };

class DemoSession {
 public:
  using Clock = std::chrono::steady_clock;

  // The first part of start-up: builds the demo object (the window opens), publishes it as currentApp,
  // sets its letterbox and wide display, takes editorFont, draws one loading frame and swaps it to
  // the screen, then runs the demo's init.
  explicit DemoSession(const SessionSettings& settings);
  // Takes down what the session made (the programs never do: they end through exit).
  ~DemoSession();
  DemoSession(const DemoSession&) = delete;
  DemoSession& operator=(const DemoSession&) = delete;

  // The rest of start-up: the real-time timer, the editor's windows, the key tracker, the script at
  // `scriptPath` (none when null, and then no editor windows either), the end time 263.5 s, the clock.
  void startPlayback(const char* scriptPath);
  // Builds the editor's windows when startPlayback did not, then reads the script at `scriptPath`.
  void loadScript(const char* scriptPath);

  // The drawing half of a frame: the times of this frame (and the rewind on a running clock), the grain, the
  // flow charts into the scene parameters, the frame composition and the grain overlay.
  void drawFrame();
  // The rest of a frame: the pause sleep, the key tracker, the end of the demo, the keys, the buffer
  // swap and the window events. Exit when the demo has passed its end or the viewer quit.
  FrameEnd finishFrame();

  // Stops the demo clock where it is without pausing the demo (a paused demo draws no scene): the
  // music channel is paused underneath the demo, or the millisecond clock's ticks stand still.
  void holdClock();
  // The next frame on the held clock is at demo time `heldDemoMs`, `deltaMs` after the frame before.
  // With `sceneClocksFromSpanStart` every scene active then gets the clock a straight run from its
  // span's start would give it, so its time-driven animation and overlays show as they would there.
  void setHeldClock(int heldDemoMs, int deltaMs, bool sceneClocksFromSpanStart);

  MainDemo& demo() { return *demo_; }

  // When start-up passed its steps (for the benchmark's start-up figures).
  Clock::time_point windowOpened, loadingShown, initDone;

 private:
  void buildEditor();

  MainDemo* demo_ = nullptr;
  LoadingScene* loading_ = nullptr;
  bool editorBuilt_ = false;
  bool clockHeld_ = false;
  bool ticksFrozen_ = false;
  Timer realTimer_;
  FrameCounter counter_;
  RewindState rewind_;
  bool pauseKeyLatch_ = false;
};
