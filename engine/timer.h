// A pausable millisecond clock on the SDL tick count.
//
// All values are milliseconds of the tick source (SDL_GetTicks unless a test substitutes its own).
// A timer is idle (never started), running or paused; `reset` returns it to idle and `seek` works in
// every state. `startMs` and `pauseStartMs` hold tick counts; whether they are set is kept in their
// own flags, so a start or pause at tick 0 still counts as started or paused.
#pragma once

#include <cstdint>

class Timer {
 public:
  // Where "now" comes from. Returns milliseconds since some fixed origin.
  using TickSource = uint32_t (*)();

  Timer();
  ~Timer();

  // Starts the clock at now. Result -1 (and nothing changes) when it was already started or sought.
  int start();
  // Freezes `elapsed` at now. Result -1 when already paused, otherwise 0.
  int pause();
  // Continues after a pause, adding the paused span to `pausedTotalMs`. Result -1 when not paused.
  int resume();
  // Back to idle: every field 0, nothing set. Result 0.
  int reset();
  // (pause tick when paused, else now) - pausedTotalMs - startMs. On a timer that was never started
  // this is the tick count minus `pausedTotalMs`.
  int elapsed() const;
  // startMs := now - ms - pausedTotalMs, so that `elapsed` reads `ms` from now on while running.
  // While paused the reading is `ms` minus the time spent in the current pause (see setElapsed).
  void seek(int ms);
  // Like `seek`, but measured from the pause tick when paused, so `elapsed` reads exactly `ms`
  // at once in every state and, after `resume`, continues from it.
  void setElapsed(int ms);

  bool isStarted() const { return startSet; }
  bool isPaused() const { return pauseSet; }

  // The tick source of every timer in the process; nullptr restores SDL_GetTicks.
  static void setTickSource(TickSource source);
  static uint32_t now();

  int startMs;        // tick at start, shifted by seek
  int pausedTotalMs;  // total time spent paused so far
  int pauseStartMs;   // tick at pause

 private:
  bool startSet;  // start or seek has set startMs
  bool pauseSet;  // pause has set pauseStartMs
};
