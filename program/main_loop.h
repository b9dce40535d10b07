// The steps of the frame loop that are logic of their own: the end-of-demo rewind, the pause latch,
// the seek and pause keys, and the quit events. Free of drawing, so they can be checked without a
// window (the keys and events need SDL's event queue only).
#pragma once

class DemoApp;
class KeyTracker;

// The end of the demo in ms of music time; the rewind starts after kRewindStartMs and lands on
// kRewindTargetMs.
constexpr int kDemoEndMs = 263500;
constexpr int kRewindStartMs = 255800;
constexpr int kRewindTargetMs = 27800;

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

// The keys of a frame, each acted on in every frame in which the tracker reads it held
// (duration > 0): Up seeks the demo by +1500 ms, Down by -1500, Right by +100 and Left by -100, in that
// order; `p` toggles pause once per press (pauseKeyToggles).
void applyFrameKeys(DemoApp& demo, const KeyTracker& keys, bool& pauseKeyLatch);

// True when a quit event or an Escape key press is among the pending window events (reads them all),
// or when a stop has been requested (platform/stop_request.h).
bool quitRequested();
