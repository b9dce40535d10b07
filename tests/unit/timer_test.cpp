// Timer on an injected tick source, and KeyTracker on an injected key state.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/key_tracker.h"
#include "engine/timer.h"

namespace {

uint32_t fakeTicks = 0;
uint32_t readFakeTicks() { return fakeTicks; }

uint8_t fakeKeys[512];
const uint8_t* readFakeKeys() { return fakeKeys; }

class FakeClock : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeTicks = 0;
    std::memset(fakeKeys, 0, sizeof fakeKeys);
    Timer::setTickSource(readFakeTicks);
  }
  void TearDown() override { Timer::setTickSource(nullptr); }
};

}  // namespace

using TimerTest = FakeClock;

TEST_F(TimerTest, NeverStartedReadsTicksMinusPausedTotal) {
  fakeTicks = 1234;
  Timer t;
  EXPECT_EQ(t.elapsed(), 1234);
  t.pausedTotalMs = 34;
  EXPECT_EQ(t.elapsed(), 1200);
}

TEST_F(TimerTest, StartTwiceKeepsFirstStartAndResumeNeedsPause) {
  fakeTicks = 100;
  Timer t;
  EXPECT_EQ(t.start(), 0);
  fakeTicks = 300;
  EXPECT_EQ(t.start(), -1);
  EXPECT_EQ(t.elapsed(), 200);
  EXPECT_EQ(t.resume(), -1);
  EXPECT_EQ(t.pause(), 0);
  EXPECT_EQ(t.pause(), -1);
  EXPECT_EQ(t.reset(), 0);
  EXPECT_EQ(t.startMs, 0);
  EXPECT_EQ(t.pausedTotalMs, 0);
  EXPECT_EQ(t.pauseStartMs, 0);
  EXPECT_FALSE(t.isStarted());
  EXPECT_FALSE(t.isPaused());
}

// Tick 0 is a real tick: starting or pausing there must still count.
TEST_F(TimerTest, StartAndPauseAtTickZeroCount) {
  fakeTicks = 0;
  Timer t;
  EXPECT_EQ(t.start(), 0);
  EXPECT_TRUE(t.isStarted());
  EXPECT_EQ(t.start(), -1);
  EXPECT_EQ(t.pause(), 0);
  EXPECT_TRUE(t.isPaused());
  fakeTicks = 500;
  EXPECT_EQ(t.elapsed(), 0);  // frozen at the pause tick 0
  EXPECT_EQ(t.pause(), -1);
  EXPECT_EQ(t.resume(), 0);
  EXPECT_EQ(t.elapsed(), 0);
  fakeTicks = 700;
  EXPECT_EQ(t.elapsed(), 200);
}

TEST_F(TimerTest, PauseFreezesAndResumeContinues) {
  fakeTicks = 1000;
  Timer t;
  t.start();
  fakeTicks = 1600;
  t.pause();
  fakeTicks = 5000;
  EXPECT_EQ(t.elapsed(), 600);
  fakeTicks = 9000;
  EXPECT_EQ(t.elapsed(), 600);
  t.resume();
  EXPECT_EQ(t.elapsed(), 600);
  EXPECT_EQ(t.pausedTotalMs, 7400);
  fakeTicks = 9250;
  EXPECT_EQ(t.elapsed(), 850);
}

TEST_F(TimerTest, SeekOnRunningTimerReadsTargetAtOnce) {
  fakeTicks = 2000;
  Timer t;
  t.start();
  fakeTicks = 2500;
  t.pause();
  fakeTicks = 3000;
  t.resume();  // 500 ms paused in total
  fakeTicks = 4000;
  t.seek(5000);
  EXPECT_EQ(t.elapsed(), 5000);
  fakeTicks = 4100;
  EXPECT_EQ(t.elapsed(), 5100);
}

// The plain seek measures from now even while paused; setElapsed measures from the pause tick.
TEST_F(TimerTest, SeekWhilePausedAgainstSetElapsed) {
  fakeTicks = 1000;
  Timer plain, exact;
  plain.start();
  exact.start();
  fakeTicks = 2000;
  plain.pause();
  exact.pause();
  fakeTicks = 2300;  // 300 ms into the pause
  plain.seek(5000);
  exact.setElapsed(5000);
  EXPECT_EQ(plain.elapsed(), 4700);
  EXPECT_EQ(exact.elapsed(), 5000);
  fakeTicks = 2600;
  exact.resume();
  EXPECT_EQ(exact.elapsed(), 5000);
  fakeTicks = 2700;
  EXPECT_EQ(exact.elapsed(), 5100);
}

using KeyTrackerTest = FakeClock;

TEST_F(KeyTrackerTest, DurationsCountUpAndDownThroughStateChanges) {
  fakeTicks = 50;
  KeyTracker keys(readFakeKeys);
  const int up = 273, p = 112;
  // frame: tick, Up pressed, expected Up, expected p (never pressed)
  struct Frame { uint32_t tick; bool pressed; int up; int p; };
  const Frame frames[] = {
      {66, false, -16, -16},  // never pressed: counts down from the first update
      {82, true, 0, -32},     // press after release reads 0 once
      {98, true, 16, -48},
      {114, true, 32, -64},
      {130, false, 0, -80},   // release after hold reads 0 once
      {146, false, -16, -96},
      {162, false, -32, -112},
  };
  for (const Frame& f : frames) {
    fakeTicks = f.tick;
    fakeKeys[up] = f.pressed ? 1 : 0;
    keys.update();
    EXPECT_EQ(keys.keyDuration(up), f.up) << "tick " << f.tick;
    EXPECT_EQ(keys.keyDuration(p), f.p) << "tick " << f.tick;
  }
  EXPECT_EQ(keys.updateMs, 112);
  EXPECT_EQ(keys.lastUpdateMs, 112);
}

TEST_F(KeyTrackerTest, HeldAtFirstUpdateCountsUpAtOnceAndUnwatchedKeysStayZero) {
  fakeTicks = 0;
  KeyTracker keys(readFakeKeys);
  fakeKeys[276] = 1;  // Left
  fakeKeys[97] = 1;   // 'a' is not watched
  fakeKeys[27] = 1;   // Escape is not watched
  fakeTicks = 20;
  keys.update();
  EXPECT_EQ(keys.keyDuration(276), 20);
  EXPECT_EQ(keys.keyDuration(97), 0);
  EXPECT_EQ(keys.keyDuration(27), 0);
  // Every watched key moved; out-of-range symbols read 0 instead of reading past the table.
  for (int key : KeyTracker::kWatchedKeys) EXPECT_NE(keys.keyDuration(key), 0) << key;
  EXPECT_EQ(keys.keyDuration(-1), 0);
  EXPECT_EQ(keys.keyDuration(KeyTracker::kSymbolCount), 0);
  EXPECT_EQ(keys.durations.size(), 1323u);
}
