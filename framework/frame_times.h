// The per-frame time values: written once per frame, before anything is drawn, from the real-time
// reading and the demo clock; read by the flow charts (demoTimeSeconds) and the editor.
#pragma once

extern int realTimeMs;          // the main loop's real-time Timer reading
extern int realDeltaMs;         // realTimeMs minus the previous frame's
extern float realTimeSeconds;
extern float realDeltaSeconds;
extern int demoTimeMs;          // the demo clock of this frame, without the rewind offset
extern int previousDemoTimeMs;  // demoTimeMs of the previous frame (0 before the first)
extern int demoDeltaMs;
extern float demoTimeSeconds;
extern float demoDeltaSeconds;
extern int framesPerSecond;     // frames in the latest completed span of more than 999 ms (0 before)

// The frame counter behind framesPerSecond and the previous real-time reading.
struct FrameCounter {
  int previousRealMs = 0;
  int frames = 0;
  int accumulatedMs = 0;
};

// Writes every per-frame time value from the real-time reading and the demo clock, and counts the
// frame.
void updateFrameTimes(FrameCounter& counter, int realMs, int demoMs);
