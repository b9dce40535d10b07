// The program entry's pure logic: command line and resolution codes, the end-of-demo rewind, the
// pause latch, the per-frame time values, and the joining of the program's arguments.
#include <gtest/gtest.h>

#include "framework/frame_times.h"
#include "program/main_loop.h"
#include "program/program.h"

namespace {

struct CommandCase {
  const char* text;
  int width;
  int height;
  bool music;
};

}  // namespace

TEST(CommandLine, SwitchesAndResolutionCodes) {
  const CommandCase cases[] = {
      {"", 800, 600, true},
      {"-res:1280720", 1280, 720, true},
      {"-res:1280", 1280, 1024, true},
      {"-res:12801024", 1280, 1024, true},
      {"-res:512", 512, 384, true},
      {"-res:512384", 512, 384, true},
      {"-res:999", 512, 384, true},
      {"-res:abc", 800, 600, true},          // no number: the default code
      {"-res:", 800, 600, true},
      {"-res: 640", 640, 480, true},         // blanks before the number, as %d reads
      {"-res:-800", 512, 384, true},         // a negative code is unknown
      {"-res:99999999999999999999", 512, 384, true},  // beyond int: unknown, not undefined
      {"-res:854480x", 854, 480, true},
      {"xx-res:256144yy", 256, 144, true},   // substrings anywhere
      {"-res:256 -res:1024", 256, 192, true},  // the first one counts
      {"-nomusic", 800, 600, false},
      {"-nomusic -music", 800, 600, true},
      {"-music -nomusic", 800, 600, true},
      {"-NOMUSIC", 800, 600, true},          // case matters
      {"-nomusic -res:320240 junk", 320, 240, false},
  };
  for (const CommandCase& c : cases) {
    applyStartupDefaults();
    startupFullscreen = false;  // "-fullscreen" is the only way back on besides the defaults
    applyCommandLine(c.text);
    EXPECT_EQ(startupWidth, c.width) << c.text;
    EXPECT_EQ(startupHeight, c.height) << c.text;
    EXPECT_EQ(startupMusic, c.music) << c.text;
    EXPECT_FALSE(startupFullscreen) << c.text;
  }
  applyStartupDefaults();
  startupFullscreen = false;
  applyCommandLine("-fullscreen");
  EXPECT_TRUE(startupFullscreen);
}

TEST(CommandLine, DefaultsAndEveryTableCode) {
  applyStartupDefaults();
  applyCommandLine("");
  EXPECT_TRUE(startupFullscreen);
  EXPECT_TRUE(startupMusic);
  EXPECT_TRUE(startupExactPixels);
  EXPECT_EQ(startupColorDepth, 32);
  EXPECT_FALSE(startupWideDisplay);
  EXPECT_TRUE(startupLetterbox);

  const int table[][3] = {
      {256, 256, 192},       {320, 320, 240},       {640, 640, 480},       {800, 800, 600},
      {1024, 1024, 768},     {1280, 1280, 1024},    {256144, 256, 144},    {256192, 256, 192},
      {320240, 320, 240},    {640360, 640, 360},    {640400, 640, 400},    {640480, 640, 480},
      {704480, 704, 480},    {720480, 720, 480},    {800450, 800, 450},    {800500, 800, 500},
      {800600, 800, 600},    {854480, 854, 480},    {1024576, 1024, 576},  {1024640, 1024, 640},
      {1024768, 1024, 768},  {1280720, 1280, 720},  {1280800, 1280, 800},  {12801024, 1280, 1024},
      {0, 512, 384},         {1920, 512, 384},      {1920080, 512, 384},
  };
  for (const auto& row : table) {
    int w = 0, h = 0;
    resolutionSize(row[0], &w, &h);
    EXPECT_EQ(w, row[1]) << row[0];
    EXPECT_EQ(h, row[2]) << row[0];
  }
}

TEST(CommandLine, ArgumentsJoinWithSingleSpaces) {
  char prog[] = "velmora_direct";
  char a[] = "-res:640";
  char b[] = "-nomusic";
  char* argv[] = {prog, a, b};
  EXPECT_EQ(joinArguments(3, argv), "-res:640 -nomusic");
  EXPECT_EQ(joinArguments(1, argv), "");
}

// Music time in, shown time (music time + offset) out, frame by frame in one run.
TEST(Rewind, ShownTimeAcrossTheRewind) {
  RewindState state;
  int offset = 0;
  const struct {
    int music;
    int shown;
    bool rewinding;
  } frames[] = {
      {100000, 100000, false}, {255800, 255800, false}, {255801, 255765, true},
      {256800, 220800, true},  {262314, 27810, true},   {262315, 27800, false},
      {263000, 28485, false},  {263500, 28985, false},
  };
  for (const auto& f : frames) {
    applyRewind(state, f.music, offset);
    EXPECT_EQ(f.music + offset, f.shown) << f.music;
    EXPECT_EQ(state.rewinding, f.rewinding) << f.music;
  }
  // Once over, it never starts again, even when the music time goes back before the start and past it.
  applyRewind(state, 255000, offset);
  applyRewind(state, 256000, offset);
  EXPECT_FALSE(state.rewinding);
  EXPECT_EQ(256000 + offset, 256000 - 234515);
}

TEST(Rewind, SeekingBackDuringTheRewindKeepsTheFormula) {
  RewindState state;
  int offset = 0;
  applyRewind(state, 256000, offset);
  ASSERT_TRUE(state.rewinding);
  applyRewind(state, 250000, offset);  // Down held: music time went back before 255.8 s
  EXPECT_TRUE(state.rewinding);
  EXPECT_EQ(250000 + offset, 458800);
  applyRewind(state, 200, offset);  // far back: shown time above 27.8 s still (formula grows)
  EXPECT_TRUE(state.rewinding);
}

// Key durations per frame (positive held, negative released, 0 on a change) and whether pause toggles.
TEST(PauseLatch, OneTogglePerPress) {
  struct Step {
    int duration;
    bool toggles;
  };
  const std::vector<std::vector<Step>> sequences = {
      // a long hold toggles once
      {{-16, false}, {0, false}, {16, true}, {32, false}, {48, false}, {64, false}},
      // released for one update (0) then held again: the latch is still set, no second toggle
      {{0, false}, {16, true}, {0, false}, {16, false}},
      // released for two updates, pressed anew: toggles again
      {{16, true}, {0, false}, {-16, false}, {0, false}, {16, true}},
      // a tap shorter than a frame never reads positive: nothing happens
      {{-16, false}, {-32, false}, {-48, false}},
  };
  for (size_t s = 0; s < sequences.size(); ++s) {
    bool latch = false;
    for (size_t i = 0; i < sequences[s].size(); ++i) {
      EXPECT_EQ(pauseKeyToggles(latch, sequences[s][i].duration), sequences[s][i].toggles)
          << "sequence " << s << " step " << i;
    }
  }
}

TEST(FrameTimes, ValuesAndFramesPerSecond) {
  FrameCounter counter;
  demoTimeMs = 0;
  framesPerSecond = 0;
  counter.previousRealMs = 100;
  updateFrameTimes(counter, 120, 40);
  EXPECT_EQ(realTimeMs, 120);
  EXPECT_EQ(realDeltaMs, 20);
  EXPECT_FLOAT_EQ(realDeltaSeconds, 0.02f);
  EXPECT_EQ(previousDemoTimeMs, 0);
  EXPECT_EQ(demoTimeMs, 40);
  EXPECT_EQ(demoDeltaMs, 40);
  EXPECT_FLOAT_EQ(demoTimeSeconds, 0.04f);
  EXPECT_EQ(framesPerSecond, 0);
  // 50 frames of 20 ms: the span passes 999 ms at the 50th frame counted from real time 100.
  int real = 120, demo = 40;
  for (int i = 0; i < 49; ++i) {
    real += 20;
    demo -= 10;  // a negative demo delta (rewind) is kept as it is
    updateFrameTimes(counter, real, demo);
  }
  EXPECT_EQ(demoDeltaMs, -10);
  EXPECT_FLOAT_EQ(demoDeltaSeconds, -0.01f);
  EXPECT_EQ(framesPerSecond, 50);
  EXPECT_EQ(counter.frames, 0);
  EXPECT_EQ(counter.accumulatedMs, 0);
}
