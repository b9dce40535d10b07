/*
 * Implements the pausable clock over one tick-source function pointer shared by every timer,
 * SDL_GetTicks by default. Each reading converts the unsigned tick to int and subtracts the start
 * tick and the total paused time.
 */
#include "engine/timer.h"

#include <SDL.h>

namespace {

uint32_t sdlTicks() { return SDL_GetTicks(); }

Timer::TickSource tickSource = sdlTicks;

}  // namespace

// A null source falls back to SDL_GetTicks, so now() always has a function to call.
void Timer::setTickSource(TickSource source) { tickSource = source ? source : sdlTicks; }

uint32_t Timer::now() { return tickSource(); }

Timer::Timer() : startMs(0), pausedTotalMs(0), pauseStartMs(0), startSet(false), pauseSet(false) {}

Timer::~Timer() {}

int Timer::start() {
  if (startSet) return -1;
  startMs = static_cast<int>(now());
  startSet = true;
  return 0;
}

int Timer::pause() {
  if (pauseSet) return -1;
  pauseStartMs = static_cast<int>(now());
  pauseSet = true;
  return 0;
}

int Timer::resume() {
  if (!pauseSet) return -1;
  // Example: paused at tick 1000 and resumed at 1300, 300 ms is added, and elapsed skips that
  // span.
  pausedTotalMs += static_cast<int>(now()) - pauseStartMs;
  pauseStartMs = 0;
  pauseSet = false;
  return 0;
}

int Timer::reset() {
  startMs = pausedTotalMs = pauseStartMs = 0;
  startSet = pauseSet = false;
  return 0;
}

int Timer::elapsed() const {
  int reference = pauseSet ? pauseStartMs : static_cast<int>(now());
  return reference - pausedTotalMs - startMs;
}

void Timer::seek(int ms) {
  startMs = static_cast<int>(now()) - ms - pausedTotalMs;
  startSet = true;
}

void Timer::setElapsed(int ms) {
  int reference = pauseSet ? pauseStartMs : static_cast<int>(now());
  startMs = reference - ms - pausedTotalMs;
  startSet = true;
}
