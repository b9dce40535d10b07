// Time envelope with raised-cosine ramps.
//
// Animates the scenes and drives the pulse blocks of the flow charts. The unit of time is the
// caller's (seconds in the scenes, a normalised phase in the pulse block). Every query returns a
// float in [0, 1]. `freq` scales the cosine (1: half cosine from 0 to 1; 2: rises and falls again
// within the ramp); `power` shapes the ramp position (> 1 delays the rise).
#pragma once

struct Fade {
  float start;        // time at which the rising ramp begins
  float outStart;     // time at which the falling ramp begins (smoothInOut only)
  float length;       // length of the rising ramp (and of the single ramp of the one-sided envelopes)
  float outLength;    // length of the falling ramp (smoothInOut only)
  float lengthScale;  // factor on the ramp lengths used only to decide whether t lies past the ramp

  // start = 0, length = 0, lengthScale = 1; outStart and outLength are 0 until the user sets them.
  Fade();

  // A ramp of `length` from `start` (the one-sided envelopes).
  static Fade ramp(float start, float length);
  // Rises from `start` over `length` and falls from `outStart` over `outLength` (smoothInOut).
  static Fade envelope(float start, float outStart, float length, float outLength);

  // 0 when t <= start; 1 when t > start + length*lengthScale; otherwise the ramp
  // min(1, 0.5 - 0.5*cos(freq*pi*u^power)) with u = (t - start)/length. A zero length is a step.
  float smoothIn(float t, float freq, float power) const;
  // 1 when t <= start; 0 when t > start + length*lengthScale; otherwise the ramp with (1 - u).
  float smoothOut(float t, float freq, float power) const;
  // smoothIn on (start, length) times a falling factor on (outStart, outLength).
  float smoothInOut(float t, float freq, float power) const;
  // 0 when t <= start; 1 when t > start + length; otherwise (t - start)/length.
  float linearIn(float t) const;
  // 1 when t <= start; 0 when t > start + length; otherwise 1 - (t - start)/length.
  float linearOut(float t) const;
};
