// Opening MP3 streams: exact lengths, the decoded sound at the output rate, clean failures on bad
// files, and calls made out of order. Everything runs on the manual output, so nothing waits.
#include "support/allocation_watch.h"
#include "support/mp3_fixture.h"
#include "support/scratch_files.h"
#include "platform/music.h"
#include "engine/random.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A sound system on the manual output, released at the end of the test.
struct ManualSystem {
  music::System* system = nullptr;
  explicit ManualSystem(int channels = 10) {
    EXPECT_EQ(music::systemCreate(&system), music::Ok);
    EXPECT_EQ(music::systemSetOutput(system, music::OutputType::Manual), music::Ok);
    EXPECT_EQ(music::systemInit(system, channels), music::Ok);
  }
  ~ManualSystem() { music::systemRelease(system); }
  music::Sound* open(const std::string& path) {
    music::Sound* sound = nullptr;
    EXPECT_EQ(music::systemCreateStream(system, path.c_str(), &sound), music::Ok) << path;
    return sound;
  }
};

// Positive-going zero crossings of the left channel per second of output.
double leftFrequency(const std::vector<int16_t>& stereo, size_t first, size_t frames) {
  int crossings = 0;
  for (size_t i = first + 1; i < first + frames; ++i)
    if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0) ++crossings;
  return crossings * static_cast<double>(music::kOutputRate) / static_cast<double>(frames);
}

double rms(const std::vector<int16_t>& stereo, size_t first, size_t frames) {
  double sum = 0.0;
  for (size_t i = 2 * first; i < 2 * (first + frames); ++i) sum += double(stereo[i]) * stereo[i];
  return std::sqrt(sum / (2.0 * frames));
}

struct ToneCase {
  double seconds;
  int sampleRate;
  int channels;
  unsigned int lengthMs;
};

const ToneCase kTones[] = {
    {2.5, 44100, 2, 2500},   // the demo's own format
    {0.05, 44100, 2, 50},    // shorter than a few frames
    {1.0, 22050, 1, 1000},   // half rate, mono
    {0.3, 48000, 2, 300},
    {1.2345, 32000, 1, 1234},  // 39504 samples: 1234.5 ms, rounded down
    {0.8, 11025, 2, 800},
};

TEST(MusicStream, LengthIsExactAndTheToneComesOutAtTheOutputRate) {
  ManualSystem music;
  for (const ToneCase& tone : kTones) {
    SCOPED_TRACE(std::to_string(tone.seconds) + " s at " + std::to_string(tone.sampleRate) + " Hz, " +
                 std::to_string(tone.channels) + " channel(s)");
    const std::string path = scratchFilePath("tone.mp3");
    ASSERT_TRUE(writeToneMp3(path, tone.seconds, tone.sampleRate, tone.channels, 440.0));
    music::Sound* sound = music.open(path);
    ASSERT_NE(sound, nullptr);
    unsigned int length = 0;
    EXPECT_EQ(music::soundGetLength(sound, &length), music::Ok);
    EXPECT_EQ(length, tone.lengthMs);

    music::Channel* channel = nullptr;
    ASSERT_EQ(music::systemPlaySound(music.system, sound, false, &channel), music::Ok);
    const size_t toneFrames = static_cast<size_t>(std::lround(tone.seconds * music::kOutputRate));
    const size_t frames = toneFrames + music::kOutputRate / 4;
    std::vector<int16_t> out(frames * 2);
    ASSERT_EQ(music::systemAdvanceOutput(music.system, static_cast<unsigned>(frames), out.data()),
              music::Ok);

    // Inside the tone: 440 Hz at about half of full scale (RMS 0.354), the same on both sides.
    const size_t window = std::min<size_t>(toneFrames / 2, 8820);
    const size_t first = (toneFrames - window) / 2;
    EXPECT_NEAR(leftFrequency(out, first, window), 440.0, 440.0 * 0.03 + 5.0);
    EXPECT_NEAR(rms(out, first, window), 0.354 * 32767, 0.354 * 32767 * 0.15);
    for (size_t i = first; i < first + window; ++i) ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
    // The sound lasts exactly as long as the tone (the gapless length), then silence.
    size_t lastSound = 0;
    for (size_t i = 0; i < frames; ++i)
      if (out[2 * i] != 0 || out[2 * i + 1] != 0) lastSound = i;
    EXPECT_GT(lastSound + 1, toneFrames - music::kOutputRate / 100);
    EXPECT_LE(lastSound + 1, toneFrames + 1);
  }
}

TEST(MusicStream, TagsAroundTheFramesLeaveTheLengthExact) {
  const std::vector<unsigned char> frames = encodeToneMp3(2.5, 44100, 2);
  ASSERT_FALSE(frames.empty());
  // ID3v2.3 in front: a title frame and 100 bytes of padding; ID3v1 (128 bytes) behind.
  const std::string title = "Tone";
  const auto titleSize = static_cast<unsigned char>(title.size() + 1);
  std::vector<unsigned char> body = {'T', 'I', 'T', '2', 0, 0, 0, titleSize, 0, 0, 0};
  body.insert(body.end(), title.begin(), title.end());
  body.resize(body.size() + 100, 0);
  const auto bodySize = static_cast<unsigned char>(body.size());  // below 128: one syncsafe byte
  std::vector<unsigned char> file = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, bodySize};
  file.insert(file.end(), body.begin(), body.end());
  file.insert(file.end(), frames.begin(), frames.end());
  std::vector<unsigned char> trailer(128, 0);
  trailer[0] = 'T', trailer[1] = 'A', trailer[2] = 'G';
  file.insert(file.end(), trailer.begin(), trailer.end());
  const std::string path = scratchFilePath("tagged.mp3");
  ASSERT_TRUE(writeBytes(path, file));

  ManualSystem music;
  music::Sound* sound = music.open(path);
  ASSERT_NE(sound, nullptr);
  unsigned int length = 0;
  EXPECT_EQ(music::soundGetLength(sound, &length), music::Ok);
  EXPECT_EQ(length, 2500u);
}

TEST(MusicStream, BadFilesFailCleanly) {
  const std::vector<unsigned char> good = encodeToneMp3(2.5, 44100, 2);
  ASSERT_GT(good.size(), 4000u);
  engineSrand(12345);
  std::vector<unsigned char> noise(256 * 1024);
  for (unsigned char& byte : noise) byte = static_cast<unsigned char>(engineRand() >> 3);
  const std::string text = "This is a text file, not an MP3 file.\n";
  auto cut = [&](size_t size) { return std::vector<unsigned char>(good.begin(), good.begin() + size); };
  std::vector<unsigned char> holed = good;  // 2000 bytes of the middle overwritten: frames lost
  std::copy(noise.begin(), noise.begin() + 2000,
            holed.begin() + static_cast<std::ptrdiff_t>(good.size() / 3));

  struct BadFile {
    const char* name;
    std::vector<unsigned char> bytes;
    bool create;
    music::Result expected;
  };
  const std::vector<BadFile> files = {
      {"missing", {}, false, music::ErrFileNotFound},
      {"empty", {}, true, music::ErrFormat},
      {"text", std::vector<unsigned char>(text.begin(), text.end()), true, music::ErrFormat},
      {"noise", noise, true, music::ErrFormat},
      {"first 300 bytes", cut(300), true, music::ErrFormat},        // not one whole frame
      {"cut in half", cut(good.size() / 2), true, music::ErrFormat},
      {"last frame cut", cut(good.size() - 100), true, music::ErrFormat},
      {"noise in the middle", holed, true, music::ErrFormat},
  };
  ManualSystem music;
  for (const BadFile& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = scratchFilePath(std::string("bad-") + file.name + ".mp3");
    if (file.create) {
      ASSERT_TRUE(writeBytes(path, file.bytes));
    }
    music::Sound* sound = reinterpret_cast<music::Sound*>(&music);  // must be overwritten
    EXPECT_EQ(music::systemCreateStream(music.system, path.c_str(), &sound), file.expected);
    EXPECT_EQ(sound, nullptr);
  }
  // A file of 19 bytes whose ID3v2 header claims a tag of 177 MB (its size bytes are "TAG\0"): refused
  // without reserving what the header claims, which took seconds under the sanitizers.
  {
    const std::string path = scratchFilePath("huge-tag.mp3");
    ASSERT_TRUE(writeBytes(path, {'I', 'D', '3', 4, 0, 0, 'T', 'A', 'G', 0, 0, 0, 'b', 0x10, 0, 0x0f, 't', 0xec, ';'}));
    music::Sound* sound = nullptr;
    AllocationWatch watch;
    EXPECT_EQ(music::systemCreateStream(music.system, path.c_str(), &sound), music::ErrFormat);
    if (watch.watching()) {
      EXPECT_LT(watch.largest(), size_t(16) << 20);
    }
  }
  // A folder and a named pipe (never opened: it has no writer) are not music files either.
  music::Sound* sound = nullptr;
  const std::string folder = scratchFilePath(""), pipe = scratchFilePath("pipe.mp3");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  for (const std::string& bad : {folder, pipe}) {
    EXPECT_EQ(music::systemCreateStream(music.system, bad.c_str(), &sound), music::ErrFileBad);
  }
  EXPECT_EQ(std::string(music::resultText(music::ErrFileBad)), "not a regular file that can be read");
  // The system still works after the failures.
  const std::string path = scratchFilePath("good.mp3");
  ASSERT_TRUE(writeBytes(path, good));
  EXPECT_NE(music.open(path), nullptr);
}

TEST(MusicStream, CallsOutOfOrderOrWithoutHandlesAreRefused) {
  music::System* system = nullptr;
  EXPECT_EQ(music::systemCreate(nullptr), music::ErrInvalidArgument);
  ASSERT_EQ(music::systemCreate(&system), music::Ok);
  const std::string path = scratchFilePath("short.mp3");
  ASSERT_TRUE(writeToneMp3(path, 0.5, 44100, 2));
  music::Sound* sound = nullptr;
  EXPECT_EQ(music::systemCreateStream(system, path.c_str(), &sound), music::ErrNotInitialised);
  EXPECT_EQ(music::systemInit(system, 0), music::ErrInvalidArgument);
  ASSERT_EQ(music::systemSetOutput(system, music::OutputType::Manual), music::Ok);
  ASSERT_EQ(music::systemInit(system, 2), music::Ok);
  EXPECT_EQ(music::systemInit(system, 2), music::ErrAlreadyInitialised);
  EXPECT_EQ(music::systemSetOutput(system, music::OutputType::Silent), music::ErrAlreadyInitialised);
  EXPECT_EQ(music::systemCreateStream(system, nullptr, &sound), music::ErrInvalidArgument);
  EXPECT_EQ(music::systemPlaySound(system, nullptr, true, nullptr), music::ErrInvalidArgument);
  EXPECT_EQ(music::soundGetLength(nullptr, nullptr), music::ErrInvalidArgument);
  EXPECT_EQ(music::channelSetPaused(nullptr, true), music::ErrInvalidArgument);
  EXPECT_EQ(music::channelGetPosition(nullptr, nullptr), music::ErrInvalidArgument);
  EXPECT_EQ(music::channelSetPosition(nullptr, 0), music::ErrInvalidArgument);

  // Two channels: a third stream finds none free. Playing a stream again takes it off its channel
  // and starts it afresh on the first free one.
  music::Sound* sounds[3] = {};
  for (music::Sound*& s : sounds) {
    ASSERT_EQ(music::systemCreateStream(system, path.c_str(), &s), music::Ok);
  }
  music::Channel* first = nullptr;
  music::Channel* second = nullptr;
  music::Channel* third = nullptr;
  ASSERT_EQ(music::systemPlaySound(system, sounds[0], true, &first), music::Ok);
  ASSERT_EQ(music::systemPlaySound(system, sounds[1], true, &second), music::Ok);
  EXPECT_EQ(music::systemPlaySound(system, sounds[2], true, &third), music::ErrNoFreeChannel);
  EXPECT_EQ(third, nullptr);
  ASSERT_EQ(music::systemPlaySound(system, sounds[0], true, &third), music::Ok);
  unsigned int position = 1;
  bool paused = false;
  EXPECT_EQ(music::channelGetPosition(third, &position), music::Ok);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(music::channelGetPaused(third, &paused), music::Ok);
  EXPECT_TRUE(paused);

  // The spectrum is zeros.
  std::vector<float> spectrum(64, 1.0f);
  EXPECT_EQ(music::systemGetSpectrum(system, spectrum.data(), 64, 0, 0), music::Ok);
  for (float value : spectrum) EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(music::systemGetSpectrum(system, nullptr, 64, 0, 0), music::ErrInvalidArgument);

  EXPECT_EQ(music::systemRelease(system), music::Ok);
  EXPECT_EQ(music::systemRelease(nullptr), music::ErrInvalidArgument);
}

}  // namespace
