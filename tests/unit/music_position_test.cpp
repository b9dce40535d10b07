// The playback position, which is the demo clock: exact against the manual output (the test decides
// how much sound has been consumed), then briefly against the real-time outputs.
#include "platform/music.h"
#include "support/mp3_fixture.h"
#include "support/scoped_environment.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A system on the given output with one stream of a 440 Hz tone `seconds` long on a channel.
class Player {
 public:
  Player(music::OutputType output, double seconds) {
    EXPECT_EQ(music::systemCreate(&system), music::Ok);
    EXPECT_EQ(music::systemSetOutput(system, output), music::Ok);
    EXPECT_EQ(music::systemInit(system, 10), music::Ok);
    const std::string path = scratchFilePath("position.mp3");
    EXPECT_TRUE(writeToneMp3(path, seconds, 44100, 2));
    EXPECT_EQ(music::systemCreateStream(system, path.c_str(), &sound), music::Ok);
  }
  ~Player() { music::systemRelease(system); }

  void play(bool paused) {
    ASSERT_EQ(music::systemPlaySound(system, sound, paused, &channel), music::Ok);
  }
  unsigned int position() const {
    unsigned int ms = 0xFFFFFFFFu;
    EXPECT_EQ(music::channelGetPosition(channel, &ms), music::Ok);
    return ms;
  }
  void setPosition(unsigned int ms) { EXPECT_EQ(music::channelSetPosition(channel, ms), music::Ok); }
  void setPaused(bool paused) { EXPECT_EQ(music::channelSetPaused(channel, paused), music::Ok); }
  // Manual output: consumes `frames` and returns the sound that came out.
  std::vector<int16_t> consume(unsigned int frames) {
    std::vector<int16_t> out(frames * 2u);
    EXPECT_EQ(music::systemAdvanceOutput(system, frames, out.data()), music::Ok);
    return out;
  }

  music::System* system = nullptr;
  music::Sound* sound = nullptr;
  music::Channel* channel = nullptr;
};

bool silent(const std::vector<int16_t>& samples) {
  for (int16_t s : samples)
    if (s != 0) return false;
  return true;
}

constexpr unsigned int kSecond = music::kOutputRate;

TEST(MusicPosition, StartsPausedAtZeroAndFollowsWhatTheOutputConsumes) {
  Player player(music::OutputType::Manual, 2.5);
  player.play(true);
  bool paused = false;
  EXPECT_EQ(music::channelGetPaused(player.channel, &paused), music::Ok);
  EXPECT_TRUE(paused);
  EXPECT_TRUE(silent(player.consume(kSecond)));  // nothing audible while paused
  EXPECT_EQ(player.position(), 0u);

  player.setPaused(false);
  EXPECT_EQ(player.position(), 0u);
  EXPECT_FALSE(silent(player.consume(kSecond / 2)));
  EXPECT_EQ(player.position(), 500u);
  player.consume(441);
  EXPECT_EQ(player.position(), 510u);
  player.consume(44);  // frame 22535 is 510.998 ms: reads round down
  EXPECT_EQ(player.position(), 510u);
  player.consume(1);
  EXPECT_EQ(player.position(), 511u);
}

TEST(MusicPosition, PauseFreezesAndResumeGoesOnWithoutAJumpOrAGapInTheSound) {
  Player player(music::OutputType::Manual, 2.5);
  player.play(false);
  const std::vector<int16_t> straight = player.consume(kSecond);
  player.setPosition(0);

  player.consume(kSecond / 4);
  player.setPaused(true);
  EXPECT_EQ(player.position(), 250u);
  EXPECT_TRUE(silent(player.consume(kSecond)));
  EXPECT_EQ(player.position(), 250u);
  player.setPaused(true);  // pausing twice changes nothing
  EXPECT_EQ(player.position(), 250u);
  player.setPaused(false);
  EXPECT_EQ(player.position(), 250u);
  // The sound after the pause is the sound that followed frame 11025 when it ran straight through.
  const std::vector<int16_t> resumed = player.consume(kSecond / 4);
  EXPECT_EQ(player.position(), 500u);
  EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(), straight.begin() + kSecond / 4 * 2));
}

TEST(MusicPosition, ASetPositionHoldsExactlyPausedOrPlayingAndTheSoundStartsThere) {
  Player player(music::OutputType::Manual, 2.5);
  player.play(false);
  const std::vector<int16_t> straight = player.consume(2 * kSecond);

  // Every millisecond reads back as set.
  player.setPaused(true);
  for (unsigned int ms = 0; ms <= 2600; ++ms) {
    player.setPosition(ms);
    ASSERT_EQ(player.position(), ms);
  }
  player.setPosition(263500);
  EXPECT_EQ(player.position(), 263500u);

  player.setPosition(1234);
  player.consume(kSecond / 10);
  EXPECT_EQ(player.position(), 1234u);  // paused: the set position holds
  player.setPaused(false);
  player.setPosition(777);
  EXPECT_EQ(player.position(), 777u);
  // 777 ms starts at frame 34266 (the first frame at or after it); the sound is the same as there.
  const std::vector<int16_t> after = player.consume(kSecond / 10);
  EXPECT_EQ(player.position(), 877u);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), straight.begin() + 34266 * 2));
}

TEST(MusicPosition, PastTheEndThePositionKeepsAdvancingOverSilence) {
  Player player(music::OutputType::Manual, 0.5);
  unsigned int length = 0;
  EXPECT_EQ(music::soundGetLength(player.sound, &length), music::Ok);
  EXPECT_EQ(length, 500u);
  player.play(false);
  player.consume(kSecond / 2);
  EXPECT_EQ(player.position(), 500u);
  EXPECT_TRUE(silent(player.consume(kSecond)));
  EXPECT_EQ(player.position(), 1500u);
  // Set beyond the end: it holds and runs on, silent; set back inside: the tone is there again.
  player.setPosition(100000);
  EXPECT_EQ(player.position(), 100000u);
  EXPECT_TRUE(silent(player.consume(kSecond)));
  EXPECT_EQ(player.position(), 101000u);
  player.setPosition(100);
  EXPECT_FALSE(silent(player.consume(kSecond / 10)));
  EXPECT_EQ(player.position(), 200u);
}

// A position read with the clock readings just before and after it.
struct TimedRead {
  Clock::time_point before, after;
  unsigned int ms = 0;
};

TimedRead timedRead(const Player& player) {
  TimedRead read;
  read.before = Clock::now();
  read.ms = player.position();
  read.after = Clock::now();
  return read;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Reads the position every few milliseconds for `span`: it never goes backwards, and between the
// first and the last read it moves by the wall-clock time between them, within `tolerance` ms beyond
// what the reads' own durations leave open.
// The measurement starts a little after the call: after a set or a resume the position holds until
// the output takes its next block, which a loaded machine may delay.
void expectRealTime(Player& player, std::chrono::milliseconds span, double tolerance) {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const TimedRead first = timedRead(player);
  unsigned int previous = first.ms;
  while (Clock::now() - first.before < span) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const unsigned int now = player.position();
    EXPECT_GE(now, previous);
    previous = now;
  }
  const TimedRead last = timedRead(player);
  const double moved = static_cast<double>(last.ms) - static_cast<double>(first.ms);
  EXPECT_GE(moved, millisecondsBetween(first.after, last.before) - tolerance);
  EXPECT_LE(moved, millisecondsBetween(first.before, last.after) + tolerance);
}

TEST(MusicPosition, TheSilentOutputRunsAtRealTimeAndPauseFreezesIt) {
  Player player(music::OutputType::Silent, 2.5);
  player.play(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(player.position(), 0u);
  player.setPaused(false);
  expectRealTime(player, std::chrono::milliseconds(600), 15);

  player.setPaused(true);
  const unsigned int frozen = player.position();
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(player.position(), frozen);
  }
  player.setPaused(false);
  const unsigned int resumed = player.position();
  EXPECT_EQ(resumed, frozen);
  expectRealTime(player, std::chrono::milliseconds(200), 15);

  player.setPosition(2000);
  EXPECT_EQ(player.position(), 2000u);
  // Across the end of the tone (2.5 s) the clock runs on.
  expectRealTime(player, std::chrono::milliseconds(700), 15);
  EXPECT_GT(player.position(), 2600u);
}

music::OutputType outputOf(const Player& player) {
  music::OutputType output = music::OutputType::Manual;
  EXPECT_EQ(music::systemGetOutput(player.system, &output), music::Ok);
  return output;
}

TEST(MusicPosition, WithoutAnAudioDeviceTheSilentOutputStandsIn) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-audio-driver");
  {
    Player player(music::OutputType::Automatic, 1.0);
    EXPECT_EQ(outputOf(player), music::OutputType::Silent);
    // SDL's reason is kept for the caller to report.
    const char* failure = nullptr;
    EXPECT_EQ(music::systemGetDeviceFailure(player.system, &failure), music::Ok);
    EXPECT_STREQ(failure, "No available audio device");
    player.play(false);
    expectRealTime(player, std::chrono::milliseconds(300), 15);
  }
  // Asking for the device alone fails when there is none.
  music::System* system = nullptr;
  ASSERT_EQ(music::systemCreate(&system), music::Ok);
  EXPECT_EQ(music::systemSetOutput(system, music::OutputType::Device), music::Ok);
  EXPECT_EQ(music::systemInit(system, 10), music::ErrOutput);
  EXPECT_EQ(music::systemRelease(system), music::Ok);
}

TEST(MusicPosition, SdlsDummyDriverGivesTheExactSilentClockOrTheDeviceWhenAskedFor) {
  ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
  {
    Player player(music::OutputType::Automatic, 1.0);
    EXPECT_EQ(outputOf(player), music::OutputType::Silent);
    // Silent by choice: no failure to report.
    const char* failure = nullptr;
    EXPECT_EQ(music::systemGetDeviceFailure(player.system, &failure), music::Ok);
    EXPECT_STREQ(failure, "");
  }
  // Through SDL's own audio thread. The dummy driver sleeps a fixed time after each block, so it runs
  // about 2% slow, and under load much slower: the clock follows it, never ahead of real time.
  Player player(music::OutputType::Device, 2.5);
  EXPECT_EQ(outputOf(player), music::OutputType::Device);
  player.play(false);
  const TimedRead first = timedRead(player);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const TimedRead last = timedRead(player);
  const double moved = static_cast<double>(last.ms) - static_cast<double>(first.ms);
  EXPECT_GT(moved, 100.0);
  EXPECT_LE(moved, millisecondsBetween(first.before, last.after) + 50.0);
  player.setPaused(true);
  const unsigned int frozen = player.position();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(player.position(), frozen);
  player.setPaused(false);
  EXPECT_EQ(player.position(), frozen);
}

}  // namespace
