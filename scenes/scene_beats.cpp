/*
 * Turns beat times into scalars through Fade curves. Flashes are a powered sum of decays, and
 * pulses are weighted sums of envelopes that swell and then fade.
 */
#include "scenes/scene_beats.h"

#include <cmath>

#include "engine/fade.h"

float beatFlashAlpha(const float* beats, int beatCount, float s) {
  constexpr float kDecay = 0.75f;
  float passed = 0.0f;
  for (int i = 0; i < beatCount; ++i) {
    if (s > beats[i]) passed += Fade::ramp(beats[i], kDecay).smoothOut(s, 1.0f, 1.0f);
  }
  const float sum = Fade::ramp(0.0f, kDecay).smoothOut(s, 1, 1) + passed;
  // The fourth power sharpens each decay: a sum of 0.5 gives 0.0625, while overlapping decays can
  // sum above 1.
  return static_cast<float>(std::pow(static_cast<double>(sum), 4.0));
}

float beatTrainPulse(float t, const BeatTrains& trains) {
  float pulse = 0.0f;
  for (int i = 0; i < trains.beats; ++i) {
    // For example, firstStart 10 with i = 2 puts that beat at 13.75.
    const float first = trains.firstStart + 1.875f * i;
    const float second = trains.secondStart + 1.875f * i;
    pulse += trains.firstWeight * Fade::envelope(first, first + 0.4f, 0.6f, 1.0f).smoothInOut(t, 1, 2) +
             trains.secondWeight * Fade::envelope(second, second + 0.4f, 0.6f, 1.0f).smoothInOut(t, 1, 2);
  }
  return pulse;
}
