// The beats the scenes pulse and flash on: the fixed list of beat times that two scenes share, the
// white beat flashes summed from decays, and the trains of beats of the cube-cloud scenes.
#pragma once

#include <cstddef>

// Scene times (seconds) of the beats after the opening one at 0, shared by the flashes of one scene
// and the halo pulse of another.
inline constexpr float kSceneBeats[] = {1.0f,  2.9f,  3.9f,  4.9f,  6.5f,  7.5f,  8.5f,  10.3f,
                                        11.3f, 12.3f, 14.0f, 15.0f, 16.0f, 17.8f, 18.8f, 19.8f,
                                        21.5f, 22.5f, 23.5f, 25.0f, 26.0f, 27.0f, 29.0f};
inline constexpr int kSceneBeatCount = static_cast<int>(sizeof kSceneBeats / sizeof kSceneBeats[0]);

// The beat flash at scene time s: the opening decay (full at s <= 0) plus the decays of the beats
// strictly passed, each 0.75 s long, the sum raised to the fourth power. 1 at a beat, 0 from 0.75 s
// after it.
float beatFlashAlpha(const float* beats, int beatCount, float s);

// Two trains of beats 1.875 s apart: beat i of a train at start + 1.875 i swells over 0.6 s and
// fades from 0.4 s after it over 1 s (smoothInOut, power 2); the trains' beats are summed with
// their weights.
struct BeatTrains {
  float firstStart, secondStart;
  int beats;
  float firstWeight, secondWeight;
};
float beatTrainPulse(float t, const BeatTrains& trains);
