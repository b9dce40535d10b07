/*
 * Turns one real-time reading and one demo-clock reading per frame into the shared millisecond and
 * second values and their deltas from the previous call, and counts frames so that framesPerSecond
 * is published each time more than 999 ms of real time have gathered.
 */
#include "framework/frame_times.h"

int realTimeMs = 0;
int realDeltaMs = 0;
float realTimeSeconds = 0;
float realDeltaSeconds = 0;
int demoTimeMs = 0;
int previousDemoTimeMs = 0;
int demoDeltaMs = 0;
float demoTimeSeconds = 0;
float demoDeltaSeconds = 0;
int framesPerSecond = 0;

void updateFrameTimes(FrameCounter& counter, int realMs, int demoMs) {
  realTimeMs = realMs;
  // Saved before demoTimeMs is overwritten, so demoDeltaMs below is this frame's demo time minus
  // the previous frame's.
  previousDemoTimeMs = demoTimeMs;
  realDeltaMs = realMs - counter.previousRealMs;
  realTimeSeconds = realMs / 1000.0f;
  realDeltaSeconds = realDeltaMs / 1000.0f;
  demoTimeMs = demoMs;

  counter.accumulatedMs += realDeltaMs;
  counter.frames += 1;
  demoDeltaMs = demoMs - previousDemoTimeMs;
  demoTimeSeconds = demoMs / 1000.0f;
  demoDeltaSeconds = demoDeltaMs / 1000.0f;
  counter.previousRealMs = realMs;
  // With steady 16 ms frames the count is published after 63 frames (63 × 16 = 1008 > 999); the
  // milliseconds past 999 are dropped, not carried over.
  if (counter.accumulatedMs > 999) {
    framesPerSecond = counter.frames;
    counter.frames = 0;
    counter.accumulatedMs = 0;
  }
}
