/*
 * Counts how long each watched key has been held or released, refreshed by update from the
 * tracker's own timer and a key state source that defaults to SDL's pumped keyboard state.
 */
#include "engine/key_tracker.h"

#include <SDL.h>

const int KeyTracker::kWatchedKeys[23] = {
    273, 274, 276, 275,  // Up, Down, Left, Right
    304,                 // left Shift
    122, 120, 115, 108, 112, 114,  // z x s l p r
    282, 283, 284, 285, 286, 287, 288, 289, 290, 291,  // F1 .. F10
    127,  // Delete
    306,  // left Ctrl
};

namespace {

const uint8_t* sdlKeyState() {
  SDL_PumpEvents();
  return SDL_GetKeyState(nullptr);
}

}  // namespace

KeyTracker::KeyTracker(KeyStateSource source)
    : lastUpdateMs(0), updateMs(0), durations(kSymbolCount, 0), keyState(source ? source : sdlKeyState) {
  timer.start();
  lastUpdateMs = timer.elapsed();
}

KeyTracker::~KeyTracker() {}

void KeyTracker::update() {
  int now = timer.elapsed();
  updateMs = now;
  int dt = now - lastUpdateMs;
  const uint8_t* state = keyState();
  for (int key : kWatchedKeys) {
    int& v = durations[key];
    if (state && state[key]) {
      // A released (negative) entry restarts at 0 when the key is pressed, and a held one grows by
      // dt. The else branch mirrors this: with dt 16 a held 32 becomes 48, and on release it
      // becomes 0.
      v = v < 0 ? 0 : v + dt;
    } else {
      v = v > 0 ? 0 : v - dt;
    }
  }
  lastUpdateMs = updateMs;
}

int KeyTracker::keyDuration(int keySymbol) const {
  if (keySymbol < 0 || keySymbol >= kSymbolCount) return 0;
  return durations[keySymbol];
}
