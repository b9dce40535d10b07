// The music layer on arbitrary bytes as its music file: open the stream, read its length, play the
// whole of it through the manual output (and a little past the end), then jump back to the middle
// and play on from there. An opened stream must give a length, positions that follow exactly what
// was played, and sound for every frame asked for.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  music::System* system = nullptr;
  require(music::systemCreate(&system) == music::Ok, "no system");
  require(music::systemSetOutput(system, music::OutputType::Manual) == music::Ok, "no manual output");
  require(music::systemInit(system, 10) == music::Ok, "the system does not start");

  music::Sound* sound = nullptr;
  const music::Result opened = music::systemCreateStream(system, inputAsFile(data, size), &sound);
  require(opened == music::Ok || opened == music::ErrFormat || opened == music::ErrFileNotFound,
          "an unexpected result for a music file");
  require((opened == music::Ok) == (sound != nullptr), "a stream handle that disagrees with the result");
  if (sound) {
    unsigned int lengthMs = 0;
    require(music::soundGetLength(sound, &lengthMs) == music::Ok, "no length");
    music::Channel* channel = nullptr;
    require(music::systemPlaySound(system, sound, false, &channel) == music::Ok, "the stream does not play");
    // Everything the file holds, then a tenth of a second of the silence after it.
    const uint64_t total = uint64_t(lengthMs) * music::kOutputRate / 1000 + music::kOutputRate / 10;
    constexpr unsigned int kBlock = 4096;
    std::vector<int16_t> samples(kBlock * 2);
    for (uint64_t played = 0; played < total; played += kBlock) {
      require(music::systemAdvanceOutput(system, kBlock, samples.data()) == music::Ok, "no sound");
    }
    const uint64_t frames = (total + kBlock - 1) / kBlock * kBlock;
    unsigned int positionMs = 0;
    require(music::channelGetPosition(channel, &positionMs) == music::Ok, "no position");
    require(positionMs == frames * 1000 / music::kOutputRate, "the position does not follow the output");

    require(music::channelSetPosition(channel, lengthMs / 2) == music::Ok, "the position cannot be set");
    require(music::systemAdvanceOutput(system, kBlock, samples.data()) == music::Ok, "no sound after a jump");
  }
  require(music::systemRelease(system) == music::Ok, "the system does not close");
  return 0;
}
