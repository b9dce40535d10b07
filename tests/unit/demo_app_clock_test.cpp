// DemoApp without a window (a negative area stops construction before the window): the
// render-target sizes, seek clamping, the millisecond clock on a fake tick source, and the music
// clock on a short MP3 file.
#include <gtest/gtest.h>

#include <SDL.h>

#include "framework/demo_app.h"
#include "support/mp3_fixture.h"
#include "support/scratch_files.h"

namespace {

uint32_t fakeTicks = 0;
uint32_t readFakeTicks() { return fakeTicks; }

DemoApp* windowless() { return new DemoApp("test", 800, 600, -1, -1, true, 32, false, true, true); }

class FakeTicks : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeTicks = 1000;
    Timer::setTickSource(readFakeTicks);
  }
  void TearDown() override { Timer::setTickSource(nullptr); }
};

}  // namespace

TEST(RenderTargetSizes, ExactAndPowerOfTwoAreas) {
  struct Case {
    int w, h;
    bool exact;
    int areaW, areaH, targetW, targetH, halfW, halfH;
    bool stretch;
  };
  const Case cases[] = {
      {800, 600, true, 800, 600, 1024, 1024, 512, 512, false},
      {800, 600, false, 512, 512, 512, 512, 256, 256, true},
      {1280, 720, true, 1280, 720, 2048, 1024, 1024, 512, false},
      {640, 480, true, 640, 480, 1024, 512, 512, 256, false},
      {1024, 768, false, 1024, 512, 1024, 512, 512, 256, true},
      {512, 256, false, 512, 256, 512, 256, 256, 128, false},
      {1, 1, true, 1, 1, 1, 1, 0, 0, false},
      {0, 0, true, 0, 0, 1, 1, 0, 0, false},
      {0, 0, false, 0, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    RenderTargetSize s = computeRenderTargetSize(c.w, c.h, c.w, c.h, c.exact);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.exact ? " exact" : ""));
    EXPECT_EQ(s.areaWidth, c.areaW);
    EXPECT_EQ(s.areaHeight, c.areaH);
    EXPECT_EQ(s.targetWidth, c.targetW);
    EXPECT_EQ(s.targetHeight, c.targetH);
    EXPECT_EQ(s.targetHalfWidth, c.halfW);
    EXPECT_EQ(s.targetHalfHeight, c.halfH);
    EXPECT_EQ(s.stretchToWindow, c.stretch);
  }
  // Huge sides stop at 2^30 instead of overflowing.
  RenderTargetSize huge = computeRenderTargetSize(0x7fffffff, 3, 1, 1, true);
  EXPECT_EQ(huge.targetWidth, 1 << 30);
  EXPECT_EQ(huge.targetHeight, 4);
}

TEST(SeekClamp, BoundsAndTheLowerBoundWins) {
  bool clamped = false;
  EXPECT_EQ(clampSeekTime(1000 - 1500, 263500, &clamped), 0);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(clampSeekTime(262500 + 1500, 263500, &clamped), 263500);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(clampSeekTime(5000, 263500, &clamped), 5000);
  EXPECT_FALSE(clamped);
  EXPECT_EQ(clampSeekTime(900000, 0, &clamped), 900000);  // length 0: no upper bound
  EXPECT_FALSE(clamped);
  EXPECT_EQ(clampSeekTime(50, -10, &clamped), 0);  // a negative length clamps to it, then 0 wins
  EXPECT_TRUE(clamped);
}

using DemoClock = FakeTicks;

TEST_F(DemoClock, MillisecondClockStartSeekPause) {
  DemoApp* app = windowless();
  EXPECT_FALSE(app->isStarted());
  app->start();
  EXPECT_TRUE(app->isStarted());
  EXPECT_EQ(app->timeMs, 0);
  fakeTicks += 1000;
  EXPECT_EQ(app->currentTime(), 1000);
  EXPECT_EQ(app->seek(-1500), 1);
  EXPECT_EQ(app->currentTime(), 0);
  app->lengthMs = 263500;
  EXPECT_TRUE(app->seekTo(262500));
  app->seek(1500);
  EXPECT_EQ(app->currentTime(), 263500);
  EXPECT_FALSE(app->seekTo(300000));
  EXPECT_EQ(app->currentTime(), 263500);
  EXPECT_FALSE(app->seekTo(-5));
  EXPECT_EQ(app->currentTime(), 0);

  app->pause();
  EXPECT_TRUE(app->isPaused());
  fakeTicks += 700;
  EXPECT_EQ(app->currentTime(), 0);
  EXPECT_EQ(app->currentTime(), 0);
  delete app;
}

// Seeking the millisecond clock while paused leaves it reading the sought time, during the pause
// and after resume (the plain timer seek would read that time minus the time spent paused).
TEST_F(DemoClock, SeekWhilePausedReadsTheSoughtTime) {
  DemoApp* app = windowless();
  app->start();
  fakeTicks += 10000;
  app->pause();
  fakeTicks += 4000;  // four seconds into the pause
  app->seek(1500);
  EXPECT_EQ(app->currentTime(), 11500);
  fakeTicks += 1000;
  EXPECT_EQ(app->currentTime(), 11500);
  app->resume();
  EXPECT_EQ(app->currentTime(), 11500);
  fakeTicks += 250;
  EXPECT_EQ(app->currentTime(), 11750);
  delete app;
}

// Kept as it is meant: resume stores the plain clock reading, without the rewind offset.
TEST_F(DemoClock, ResumeStoresTheReadingWithoutTheOffset) {
  DemoApp* app = windowless();
  app->start();
  fakeTicks += 260000;
  app->timeOffsetMs = -150000;
  app->pause();
  fakeTicks += 3000;
  app->resume();
  EXPECT_EQ(app->previousTimeMs, 260000);
  EXPECT_EQ(app->timeMs, 260000);
  EXPECT_FALSE(app->isPaused());
  delete app;
}

TEST(DemoMusic, MissingAndDamagedFilesLeaveTheMillisecondClock) {
  DemoApp* app = windowless();
  EXPECT_FALSE(app->loadMusic(scratchFilePath("absent.mp3")));
  EXPECT_TRUE(app->soundSystemCreated);  // the system stays created
  EXPECT_FALSE(app->createSoundSystem());
  std::string garbage = scratchFilePath("garbage.mp3");
  ASSERT_TRUE(writeBytes(garbage, std::vector<unsigned char>(4000, 0x5a)));
  EXPECT_FALSE(app->loadMusic(garbage));
  EXPECT_FALSE(app->musicLoaded);
  EXPECT_EQ(app->lengthMs, 0);
  delete app;
}

// With the music loaded the demo time is the playback position: it starts paused at 0, follows
// real time once started, freezes on pause and holds a sought position.
TEST(DemoMusic, DemoTimeFollowsTheMusic) {
  std::string path = scratchFilePath("tone.mp3");
  ASSERT_TRUE(writeToneMp3(path, 2.5, 44100, 2));
  DemoApp* app = windowless();
  ASSERT_TRUE(app->loadMusic(path));
  EXPECT_TRUE(app->musicLoaded);
  EXPECT_EQ(app->lengthMs, 2500);
  EXPECT_FALSE(app->loadMusic(path));  // a second load changes nothing
  EXPECT_EQ(app->lengthMs, 2500);

  SDL_Delay(200);
  EXPECT_EQ(app->currentTime(), 0);  // started paused
  app->start();
  uint32_t begin = SDL_GetTicks();
  SDL_Delay(400);
  int t = app->currentTime();
  uint32_t spent = SDL_GetTicks() - begin;
  EXPECT_GE(t, 150);
  EXPECT_LE(t, static_cast<int>(spent) + 150);

  app->pause();
  int frozen = app->currentTime();
  SDL_Delay(200);
  EXPECT_EQ(app->currentTime(), frozen);
  app->seek(1000);
  EXPECT_EQ(app->currentTime(), frozen + 1000);
  EXPECT_TRUE(app->isPaused());
  app->lengthMs = 263500;
  app->seekTo(2400);
  app->resume();
  SDL_Delay(600);  // past the end of the file the position keeps advancing
  EXPECT_GT(app->currentTime(), 2600);
  delete app;
}

// An unreadable music position keeps the latest raw reading; the frame's stored time, which carries
// the rewind offset, never feeds back into the clock.
TEST(DemoMusic, UnreadablePositionKeepsTheRawReading) {
  DemoApp* app = windowless();
  app->musicLoaded = true;  // with no channel every position read fails
  app->musicChannel = nullptr;
  app->seekTo(250000);
  app->timeOffsetMs = -200000;
  app->timeMs = app->currentTime() + app->timeOffsetMs;  // what a frame stores
  EXPECT_EQ(app->currentTime(), 250000);
  EXPECT_EQ(app->currentTime(), 250000);
  app->musicLoaded = false;
  delete app;
}
