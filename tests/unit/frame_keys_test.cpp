// The keys of the frame loop, each on its own, through the key tracker as the loop reads it: Up and
// Down seek by 1.5 s and Right and Left by 0.1 s on every frame while held (not on the frame of the
// press), p toggles pause once per press, and a held Escape does nothing here (Escape ends the
// program through its press event: program_events_test).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/key_tracker.h"
#include "engine/timer.h"
#include "framework/demo_app.h"
#include "program/main_loop.h"

namespace {

uint32_t fakeTicks = 0;
uint32_t readFakeTicks() { return fakeTicks; }

uint8_t keyboard[KeyTracker::kSymbolCount] = {};
const uint8_t* readKeyboard() { return keyboard; }

constexpr int kUp = 273, kDown = 274, kRight = 275, kLeft = 276, kPause = 112, kEscape = 27;
constexpr int kFrameMs = 20;

class FrameKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeTicks = 1000;
    Timer::setTickSource(readFakeTicks);
    for (uint8_t& key : keyboard) key = 0;
    // A negative area stops construction before the window: the millisecond clock on fake ticks.
    demo = new DemoApp("keys", 800, 600, -1, -1, true, 32, false, true, false);
    demo->lengthMs = 263500;
    demo->start();
    demo->seekTo(100000);
    keys = new KeyTracker(readKeyboard);
    // Every key released for a while, as before any press in a running demo.
    fakeTicks += kFrameMs;
    keys->update();
  }
  void TearDown() override {
    delete keys;
    delete demo;
    Timer::setTickSource(nullptr);
  }

  // One frame's key step, kFrameMs after the last: the tracker's update, then the keys. Returns how
  // far the keys moved the demo clock (the clock's own running between frames left out).
  int frame() {
    fakeTicks += kFrameMs;
    keys->update();
    const int before = demo->currentTime();
    applyFrameKeys(*demo, *keys, latch);
    return demo->currentTime() - before;
  }

  DemoApp* demo = nullptr;
  KeyTracker* keys = nullptr;
  bool latch = false;
};

}  // namespace

TEST_F(FrameKeys, EachSeekKeyMovesTheClockOnEveryFrameWhileHeld) {
  struct Case {
    int key;
    int stepMs;  // per frame while held
  };
  const Case cases[] = {{kUp, 1500}, {kDown, -1500}, {kRight, 100}, {kLeft, -100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    keyboard[c.key] = 1;
    EXPECT_EQ(frame(), 0);  // the frame of the press reads the key as just changed
    EXPECT_EQ(frame(), c.stepMs);
    EXPECT_EQ(frame(), c.stepMs);
    EXPECT_FALSE(demo->isPaused());
    keyboard[c.key] = 0;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(frame(), 0);
  }
}

TEST_F(FrameKeys, SeekKeysHeldTogetherAddUp) {
  keyboard[kUp] = keyboard[kLeft] = 1;
  frame();
  EXPECT_EQ(frame(), 1500 - 100);
  keyboard[kDown] = keyboard[kRight] = 1;
  frame();  // Down and Right just pressed: only Up and Left act
  EXPECT_EQ(frame(), 1500 - 1500 + 100 - 100);
}

TEST_F(FrameKeys, PauseTogglesOncePerPress) {
  keyboard[kPause] = 1;
  frame();
  EXPECT_FALSE(demo->isPaused());  // the frame of the press
  frame();
  EXPECT_TRUE(demo->isPaused());
  for (int i = 0; i < 5; ++i) frame();  // still held: no second toggle
  EXPECT_TRUE(demo->isPaused());
  keyboard[kPause] = 0;
  frame();  // released (just changed)
  frame();  // released for a while: the latch clears
  keyboard[kPause] = 1;
  frame();
  EXPECT_TRUE(demo->isPaused());
  EXPECT_EQ(frame(), 0);  // resuming does not move the clock
  EXPECT_FALSE(demo->isPaused());
}

TEST_F(FrameKeys, HeldEscapeAndOtherKeysDoNothing) {
  keyboard[kEscape] = 1;
  keyboard['z'] = 1;
  keyboard[282] = 1;  // F1
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame(), 0);
  EXPECT_FALSE(demo->isPaused());
}

TEST_F(FrameKeys, SeeksStopAtTheDemosEnds) {
  demo->seekTo(263000);
  keyboard[kUp] = 1;
  frame();
  frame();
  EXPECT_EQ(demo->currentTime(), 263500);
  keyboard[kUp] = 0;
  demo->seekTo(50);
  keyboard[kLeft] = 1;
  frame();
  frame();
  EXPECT_EQ(demo->currentTime(), 0);
}
