#include "program/main_loop.h"

#include <SDL.h>

#include "engine/key_tracker.h"
#include "framework/demo_app.h"
#include "platform/stop_request.h"

namespace {

// Seek keys in the order they are acted on: Up, Down, Right, Left.
struct SeekKey {
  int symbol;
  int deltaMs;
};
const SeekKey kSeekKeys[] = {{SDLK_UP, 1500}, {SDLK_DOWN, -1500}, {SDLK_RIGHT, 100}, {SDLK_LEFT, -100}};
constexpr int kPauseKey = SDLK_p;

}  // namespace

void applyRewind(RewindState& state, int t, int& timeOffsetMs) {
  if (t > kRewindStartMs && !state.triggered) {
    state.triggered = true;
    state.rewinding = true;
  }
  if (!state.rewinding) return;
  long long v = 36LL * (kRewindStartMs - static_cast<long long>(t));
  if (t + v > kRewindTargetMs - 1) {
    timeOffsetMs = static_cast<int>(v);
  } else {
    state.rewinding = false;
    timeOffsetMs = kRewindTargetMs - t;
  }
}

bool pauseKeyToggles(bool& latch, int duration) {
  if (duration > 0) {
    bool toggle = !latch;
    latch = true;
    return toggle;
  }
  if (duration < 0) latch = false;
  return false;
}

void applyFrameKeys(DemoApp& demo, const KeyTracker& keys, bool& pauseKeyLatch) {
  for (const SeekKey& key : kSeekKeys) {
    if (keys.keyDuration(key.symbol) > 0) demo.seek(key.deltaMs);
  }
  if (pauseKeyToggles(pauseKeyLatch, keys.keyDuration(kPauseKey))) {
    if (demo.isPaused()) {
      demo.resume();
    } else {
      demo.pause();
    }
  }
}

bool quitRequested() {
  // Every pending event is read: leaving events queued lets mouse motion fill SDL's bounded queue
  // until a close or an Escape press is lost.
  bool quit = stopRequested();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) quit = true;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) quit = true;
  }
  return quit;
}
