/*
 * Evaluates Fade's envelopes. Each smooth query returns 0, 1 or the ramp, chosen by comparing t
 * with start and with the scaled ramp end. The ramp is a raised cosine of the position after it is
 * shaped by the power.
 */
#include "engine/fade.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979;

// The raised-cosine ramp at normalised ramp position `position` (u for a rise, 1 - u for a fall):
// the power in double precision converted to float, the cosine in single precision, the value
// converted to float and clamped to at most 1.
float cosineRamp(float position, float freq, float power) {
  // Example: position 0.5 with power 2 and freq 1 gives shaped 0.25, and a value of 0.5 -
  // 0.5*cos(pi/4), about 0.146.
  const float shaped = static_cast<float>(std::pow(static_cast<double>(position), static_cast<double>(power)));
  const float argument = static_cast<float>(kPi * freq * shaped);
  const float value = static_cast<float>(0.5 - 0.5 * std::cos(argument));
  return value > 1.0f ? 1.0f : value;
}

float risingFactor(float t, float start, float length, float lengthScale, float freq, float power) {
  if (t <= start) return 0.0f;
  // With a zero length, any t past start also lies past the scaled end, so the division below is
  // never reached and the result is a step.
  if (t > start + length * lengthScale) return 1.0f;
  return cosineRamp((t - start) / length, freq, power);
}

float fallingFactor(float t, float start, float length, float lengthScale, float freq, float power) {
  if (t <= start) return 1.0f;
  if (t > start + length * lengthScale) return 0.0f;
  // The ramp runs on 1 - u, so the fall mirrors the rise: at u = 0.25 it gives the rising value at
  // 0.75.
  return cosineRamp(1.0f - (t - start) / length, freq, power);
}
}  // namespace

Fade::Fade() : start(0.0f), outStart(0.0f), length(0.0f), outLength(0.0f), lengthScale(1.0f) {}

Fade Fade::ramp(float start, float length) {
  Fade f;
  f.start = start;
  f.length = length;
  return f;
}

Fade Fade::envelope(float start, float outStart, float length, float outLength) {
  Fade f = ramp(start, length);
  f.outStart = outStart;
  f.outLength = outLength;
  return f;
}

float Fade::smoothIn(float t, float freq, float power) const {
  return risingFactor(t, start, length, lengthScale, freq, power);
}

float Fade::smoothOut(float t, float freq, float power) const {
  return fallingFactor(t, start, length, lengthScale, freq, power);
}

float Fade::smoothInOut(float t, float freq, float power) const {
  // Both factors lie in [0, 1], and so does their product. With the default outStart and outLength
  // of 0, the falling factor is 0 for every t > 0.
  return risingFactor(t, start, length, lengthScale, freq, power) *
         fallingFactor(t, outStart, outLength, lengthScale, freq, power);
}

float Fade::linearIn(float t) const {
  // Unlike the smooth ramps, the end test here ignores lengthScale.
  if (t <= start) return 0.0f;
  if (t > start + length) return 1.0f;
  return (t - start) / length;
}

float Fade::linearOut(float t) const {
  if (t <= start) return 1.0f;
  if (t > start + length) return 0.0f;
  return 1.0f - (t - start) / length;
}
