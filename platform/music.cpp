// The sound system: channels, the mix that the output pulls, and the playback positions.
//
// Position keeping, per channel, in output frames. Each block the output pulls starts at the frame
// `next`. On the device, from the block's start time the position runs from `anchor` (the block's
// first frame) over the block's `ahead` frames in real time, then waits for the next block. The
// silent output consumes at clock speed by definition: from the start of the first block after a set
// or resume the position runs on with the clock, and blocks are only decoded behind it. A pause
// freezes the position where it is read and makes the next block start there; a set position starts
// both there; either way it holds until the output takes its next block. Everything is guarded by the system's mutex, which the output's thread takes
// while it mixes.
#include "platform/music.h"

#include "platform/music_decoder.h"
#include "platform/music_output.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace music {

struct Channel {
  System* system = nullptr;
  Sound* sound = nullptr;  // null while the channel is free
  bool paused = false;
  uint64_t anchor = 0;     // position at anchorTime
  uint64_t ahead = 0;      // frames of the latest block, playing from anchorTime on
  uint64_t next = 0;       // first frame of the next block
  OutputClock::time_point anchorTime;
};

struct Sound {
  System* system = nullptr;
  std::unique_ptr<StreamDecoder> decoder;
  Channel* channel = nullptr;  // the channel playing this stream, if any
};

struct System {
  std::mutex mutex;
  bool initialised = false;
  OutputType outputType = OutputType::Automatic;
  std::vector<std::unique_ptr<Channel>> channels;
  std::vector<std::unique_ptr<Sound>> sounds;
  std::vector<int16_t> scratch;  // one block of one channel's sound
  std::unique_ptr<Output> output;
  Pacing pacing = Pacing::Immediate;  // the output's, readable under the mutex
  std::string deviceFailure;          // why the device did not open ("" when it was not tried)
};

namespace {

constexpr size_t kMixPiece = 1024;
constexpr int kMaxChannels = 4096;

int16_t addSamples(int16_t a, int16_t b) {
  const int sum = a + b;
  return static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// Called by the output: fills `out` with the sum of every playing channel.
void mix(System* system, int16_t* out, size_t frames, OutputClock::time_point start) {
  std::fill(out, out + frames * 2, int16_t(0));
  std::lock_guard<std::mutex> lock(system->mutex);
  for (const auto& channel : system->channels) {
    if (!channel->sound || channel->paused) continue;
    // On the silent output the position runs with the clock once the first block after a set or a
    // resume has been taken; blocks are filled behind it. Otherwise each block re-anchors it.
    if (system->pacing != Pacing::Clock || channel->ahead == 0) {
      channel->anchor = channel->next;
      channel->ahead = frames;
      // A block filled late (the silent output catching up) does not start before a set or resume.
      channel->anchorTime = std::max(start, channel->anchorTime);
    }
    for (size_t done = 0; done < frames;) {
      const size_t n = std::min(kMixPiece, frames - done);
      system->scratch.resize(n * 2);
      channel->sound->decoder->render(channel->next, system->scratch.data(), n);
      for (size_t i = 0; i < n * 2; ++i)
        out[done * 2 + i] = addSamples(out[done * 2 + i], system->scratch[i]);
      channel->next += n;
      done += n;
    }
  }
}

// The channel's position in frames at `now`; the caller holds the mutex.
uint64_t positionFrames(const Channel& channel, OutputClock::time_point now) {
  const Pacing pacing = channel.system->pacing;
  if (channel.paused || pacing == Pacing::Immediate) return channel.next;
  // After a set or a resume the position holds until the output takes its first block.
  if (channel.ahead == 0 || now <= channel.anchorTime) return channel.anchor;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - channel.anchorTime);
  const uint64_t ns = static_cast<uint64_t>(elapsed.count());
  const uint64_t played =
      ns / 1000000000u * kOutputRate + ns % 1000000000u * kOutputRate / 1000000000u;
  return channel.anchor + (pacing == Pacing::Blocks ? std::min(played, channel.ahead) : played);
}

// Makes `frames` the channel's position from now on; the caller holds the mutex.
void restartAt(Channel& channel, uint64_t frames) {
  channel.anchor = channel.next = frames;
  channel.ahead = 0;
  channel.anchorTime = OutputClock::now();
}

}  // namespace

Result systemCreate(System** system) {
  if (!system) return ErrInvalidArgument;
  *system = new System;
  return Ok;
}

Result systemSetOutput(System* system, OutputType type) {
  if (!system) return ErrInvalidArgument;
  if (system->initialised) return ErrAlreadyInitialised;
  system->outputType = type;
  return Ok;
}

Result systemGetDeviceFailure(System* system, const char** failure) {
  if (!system || !failure) return ErrInvalidArgument;
  if (!system->initialised) return ErrNotInitialised;
  *failure = system->deviceFailure.c_str();
  return Ok;
}

Result systemGetOutput(System* system, OutputType* type) {
  if (!system || !type) return ErrInvalidArgument;
  *type = system->outputType;
  return Ok;
}

Result systemInit(System* system, int maxChannels) {
  if (!system) return ErrInvalidArgument;
  if (system->initialised) return ErrAlreadyInitialised;
  if (maxChannels < 1 || maxChannels > kMaxChannels) return ErrInvalidArgument;
  for (int i = 0; i < maxChannels; ++i) {
    system->channels.emplace_back(new Channel);
    system->channels.back()->system = system;
  }
  MixFunction pull = [system](int16_t* out, size_t frames, OutputClock::time_point start) {
    mix(system, out, frames, start);
  };
  OutputType type = system->outputType;
  std::unique_ptr<Output> output;
  std::string deviceFailure;
  if (type == OutputType::Automatic || type == OutputType::Device) {
    output = openDeviceOutput(pull, type == OutputType::Device, deviceFailure);
    if (output) type = OutputType::Device;
    else if (type == OutputType::Automatic) type = OutputType::Silent;
  }
  if (type == OutputType::Silent) output = openSilentOutput(pull);
  if (type == OutputType::Manual) output = openManualOutput(pull);
  if (!output) {
    system->channels.clear();
    return ErrOutput;
  }
  std::lock_guard<std::mutex> lock(system->mutex);
  system->deviceFailure = deviceFailure;
  system->pacing = output->pacing();
  system->output = std::move(output);
  system->outputType = type;
  system->initialised = true;
  return Ok;
}

Result systemRelease(System* system) {
  if (!system) return ErrInvalidArgument;
  // Stop the output first, without the mutex: its thread may be waiting for it.
  std::unique_ptr<Output> output;
  {
    std::lock_guard<std::mutex> lock(system->mutex);
    output = std::move(system->output);
  }
  output.reset();
  delete system;
  return Ok;
}

const char* resultText(Result result) {
  switch (result) {
    case Ok: return "";
    case ErrInvalidArgument: return "invalid argument";
    case ErrFileNotFound: return "the file does not exist";
    case ErrFormat: return "not playable MP3 data (damaged, truncated or of another format)";
    case ErrAlreadyInitialised: return "the sound system is already initialised";
    case ErrNotInitialised: return "the sound system could not be started";
    case ErrNoFreeChannel: return "no free channel to play it on";
    case ErrOutput: return "the sound output could not be started";
    case ErrFileBad: return "not a regular file that can be read";
  }
  return "";
}

Result systemCreateStream(System* system, const char* path, Sound** sound) {
  if (!system || !path || !sound) return ErrInvalidArgument;
  *sound = nullptr;
  if (!system->initialised) return ErrNotInitialised;
  std::unique_ptr<Sound> created(new Sound);
  created->system = system;
  const Result result = StreamDecoder::open(path, &created->decoder);
  if (result != Ok) return result;
  std::lock_guard<std::mutex> lock(system->mutex);
  system->sounds.push_back(std::move(created));
  *sound = system->sounds.back().get();
  return Ok;
}

Result systemPlaySound(System* system, Sound* sound, bool paused, Channel** channel) {
  if (channel) *channel = nullptr;
  if (!system || !sound || sound->system != system) return ErrInvalidArgument;
  if (!system->initialised) return ErrNotInitialised;
  std::lock_guard<std::mutex> lock(system->mutex);
  // A stream has one decoding position, so it plays on one channel at a time: playing it again
  // takes it off the channel it was on.
  if (sound->channel) sound->channel->sound = nullptr;
  sound->channel = nullptr;
  for (const auto& candidate : system->channels) {
    if (candidate->sound) continue;
    candidate->sound = sound;
    candidate->paused = paused;
    restartAt(*candidate, 0);
    sound->channel = candidate.get();
    if (channel) *channel = candidate.get();
    return Ok;
  }
  return ErrNoFreeChannel;
}

Result systemGetSpectrum(System* system, float* values, int count, int channelOffset, int windowType) {
  if (!system || count < 0 || (count > 0 && !values)) return ErrInvalidArgument;
  std::fill(values, values + count, 0.0f);
  return Ok;
}

Result systemAdvanceOutput(System* system, unsigned int frames, int16_t* samples) {
  if (!system) return ErrInvalidArgument;
  if (!system->initialised) return ErrNotInitialised;
  if (system->outputType != OutputType::Manual) return ErrInvalidArgument;
  system->output->advance(frames, samples);
  return Ok;
}

Result soundGetLength(Sound* sound, unsigned int* lengthMs) {
  if (!sound || !lengthMs) return ErrInvalidArgument;
  *lengthMs = sound->decoder->lengthMs();
  return Ok;
}

Result channelSetPaused(Channel* channel, bool paused) {
  if (!channel) return ErrInvalidArgument;
  std::lock_guard<std::mutex> lock(channel->system->mutex);
  if (!channel->sound) return ErrInvalidArgument;
  if (paused == channel->paused) return Ok;
  // Pausing freezes the position where it stands now; resuming goes on from that frame.
  restartAt(*channel, positionFrames(*channel, OutputClock::now()));
  channel->paused = paused;
  return Ok;
}

Result channelGetPaused(Channel* channel, bool* paused) {
  if (!channel || !paused) return ErrInvalidArgument;
  std::lock_guard<std::mutex> lock(channel->system->mutex);
  if (!channel->sound) return ErrInvalidArgument;
  *paused = channel->paused;
  return Ok;
}

Result channelGetPosition(Channel* channel, unsigned int* positionMs) {
  if (!channel || !positionMs) return ErrInvalidArgument;
  std::lock_guard<std::mutex> lock(channel->system->mutex);
  if (!channel->sound) return ErrInvalidArgument;
  const uint64_t ms = positionFrames(*channel, OutputClock::now()) * 1000u / kOutputRate;
  *positionMs = ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(ms);
  return Ok;
}

Result channelSetPosition(Channel* channel, unsigned int positionMs) {
  if (!channel) return ErrInvalidArgument;
  std::lock_guard<std::mutex> lock(channel->system->mutex);
  if (!channel->sound) return ErrInvalidArgument;
  // The first frame at or after the time, so that reading it back gives exactly `positionMs`.
  restartAt(*channel, (static_cast<uint64_t>(positionMs) * kOutputRate + 999u) / 1000u);
  return Ok;
}

}  // namespace music
