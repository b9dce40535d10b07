#include "platform/music_output.h"

#include "platform/music.h"
#include "platform/sound_library_errors.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace music {
namespace {

// SDL 1.2 has a single audio device per process.
std::atomic<bool> deviceInUse{false};

class DeviceOutput : public Output {
 public:
  explicit DeviceOutput(MixFunction mix) : mix_(std::move(mix)) {}
  ~DeviceOutput() override {
    if (opened_) {
      // Closing waits for SDL's audio thread, so no callback runs afterwards. (It also shuts SDL's
      // audio down, as SDL 1.2 does on every close.)
      SDL_CloseAudio();
    }
    deviceInUse = false;
  }
  Pacing pacing() const override { return Pacing::Blocks; }

  bool open(bool acceptDummy, std::string& failure) {
    muteSoundLibraryErrors();
    // SDL's message, read at once after the failed call, before another can replace it.
    auto sdlFailure = [&failure] {
      const char* message = SDL_GetError();
      failure = message && *message ? message : "SDL gave no reason";
    };
    const bool initialiseHere = !SDL_WasInit(SDL_INIT_AUDIO);
    if (initialiseHere && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
      sdlFailure();
      return false;
    }
    auto giveUp = [initialiseHere] {
      if (initialiseHere) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    };
    // SDL's dummy driver is silent and paces itself with whole-millisecond sleeps, which makes it run
    // about 2% slow; the silent output keeps exact time instead.
    char driver[32] = "";
    const bool dummy =
        SDL_AudioDriverName(driver, sizeof driver) && SDL_strcmp(driver, "dummy") == 0;
    if (dummy && !acceptDummy) return giveUp();
    SDL_AudioSpec wanted;
    SDL_memset(&wanted, 0, sizeof wanted);
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &DeviceOutput::callback;
    wanted.userdata = this;
    // No "obtained" spec: SDL converts our format to whatever the hardware wants.
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
      sdlFailure();
      return giveUp();
    }
    opened_ = true;
    SDL_PauseAudio(0);
    return true;
  }

 private:
  static void callback(void* user, Uint8* stream, int length) {
    auto* self = static_cast<DeviceOutput*>(user);
    const auto start = OutputClock::now();
    self->mix_(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 4, start);
  }

  MixFunction mix_;
  bool opened_ = false;
};

class SilentOutput : public Output {
 public:
  explicit SilentOutput(MixFunction mix) : mix_(std::move(mix)) {}
  ~SilentOutput() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Pacing pacing() const override { return Pacing::Clock; }

  bool open() {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

 private:
  static constexpr size_t kBlockFrames = 441;  // 10 ms

  void run() {
    std::vector<int16_t> block(kBlockFrames * 2);
    const auto origin = OutputClock::now();
    for (uint64_t consumed = 0;; consumed += kBlockFrames) {
      // Each block starts exactly when the frames before it have played: no drift over time.
      const auto due = origin + std::chrono::nanoseconds(consumed * 1000000000ull / kOutputRate);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_until(lock, due, [this] { return stop_; })) return;
      }
      mix_(block.data(), kBlockFrames, due);
    }
  }

  MixFunction mix_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};

class ManualOutput : public Output {
 public:
  explicit ManualOutput(MixFunction mix) : mix_(std::move(mix)) {}
  Pacing pacing() const override { return Pacing::Immediate; }
  void advance(size_t frames, int16_t* samples) override {
    std::vector<int16_t> scratch;
    if (!samples) scratch.resize(frames * 2);
    mix_(samples ? samples : scratch.data(), frames, OutputClock::now());
  }

 private:
  MixFunction mix_;
};

}  // namespace

std::unique_ptr<Output> openDeviceOutput(MixFunction mix, bool acceptDummy, std::string& failure) {
  failure.clear();
  if (deviceInUse.exchange(true)) {
    failure = "the device is in use by another sound system";
    return nullptr;
  }
  std::unique_ptr<DeviceOutput> output(new DeviceOutput(std::move(mix)));
  if (!output->open(acceptDummy, failure)) return nullptr;  // the destructor gives the device back
  return output;
}

std::unique_ptr<Output> openSilentOutput(MixFunction mix) {
  std::unique_ptr<SilentOutput> output(new SilentOutput(std::move(mix)));
  if (!output->open()) return nullptr;
  return output;
}

std::unique_ptr<Output> openManualOutput(MixFunction mix) {
  return std::unique_ptr<Output>(new ManualOutput(std::move(mix)));
}

}  // namespace music
