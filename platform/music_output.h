// The consumers of the mixed sound: the SDL audio device, a silent real-time output and a manual output
// for tests. Each asks the system's mix function for blocks of stereo 16-bit frames at kOutputRate.
//
// The mix function receives the moment its block starts to play; the device and the silent output call
// it from their own thread, the manual output from the thread that calls `advance`. Destroying an output
// stops it and waits until no call of the mix function is running or will start, so the caller must not
// hold a lock that the mix function takes while it destroys one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace music {

using OutputClock = std::chrono::steady_clock;
using MixFunction = std::function<void(int16_t* stereo, size_t frames, OutputClock::time_point start)>;

// How the frames an output has taken turn into time.
enum class Pacing {
  Immediate,  // taken frames count at once (the manual output)
  Blocks,     // a block plays over real time from its start: a position may run on through the
              // latest block, not beyond it (the device, whose thread SDL drives)
  Clock,      // consumption is the steady clock itself; blocks are only filled behind it, so a
              // position runs on with the clock from the latest block's start (the silent output)
};

class Output {
 public:
  virtual ~Output() = default;
  virtual Pacing pacing() const = 0;
  // Manual output: mixes `frames` frames now, into `samples` when not null (2 values per frame).
  virtual void advance(size_t frames, int16_t* samples) {}
};

// The SDL audio device (44.1 kHz, stereo, 16-bit; SDL converts for the hardware); null when SDL's
// audio cannot be initialised or the device does not open (one device per process), with `failure`
// set to why (SDL's message), and for SDL's silent "dummy" driver unless `acceptDummy` is set
// (`failure` then stays empty: the driver is silent by choice). The sound library's own error lines
// are muted first (platform/sound_library_errors.h).
std::unique_ptr<Output> openDeviceOutput(MixFunction mix, bool acceptDummy, std::string& failure);
// Silence consumed in blocks on a thread of its own, paced by the steady clock so that over any span
// it consumes exactly the span's length in frames; null when the thread cannot start.
std::unique_ptr<Output> openSilentOutput(MixFunction mix);
// Consumes only in `advance`.
std::unique_ptr<Output> openManualOutput(MixFunction mix);

}  // namespace music
