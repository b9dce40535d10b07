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

namespace music {

using OutputClock = std::chrono::steady_clock;
using MixFunction = std::function<void(int16_t* stereo, size_t frames, OutputClock::time_point start)>;

class Output {
 public:
  virtual ~Output() = default;
  // True when a block plays over real time after its start, so a position may move on between blocks
  // (at most by the block's length); false when consumption happens at once (the manual output).
  virtual bool realTime() const = 0;
  // Manual output: mixes `frames` frames now, into `samples` when not null (2 values per frame).
  virtual void advance(size_t frames, int16_t* samples) {}
};

// The SDL audio device (44.1 kHz, stereo, 16-bit; SDL converts for the hardware); null when SDL's
// audio cannot be initialised or the device does not open (one device per process), and for SDL's
// silent "dummy" driver unless `acceptDummy` is set.
std::unique_ptr<Output> openDeviceOutput(MixFunction mix, bool acceptDummy);
// Silence consumed in blocks on a thread of its own, paced by the steady clock so that over any span
// it consumes exactly the span's length in frames; null when the thread cannot start.
std::unique_ptr<Output> openSilentOutput(MixFunction mix);
// Consumes only in `advance`.
std::unique_ptr<Output> openManualOutput(MixFunction mix);

}  // namespace music
