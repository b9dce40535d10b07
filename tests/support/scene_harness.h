// Test support for the timeline scenes: one scene built by key with the demo's real resources (the
// run folder made by the data generator), started up and stepped through chosen demo times and frame
// deltas by the program's own session (program/demo_session.h: loading frame, grain, flow charts,
// frame composition, grain overlay), and read back before the frame's buffer swap.
//
// The demo's clock is held on a frozen tick source, so a frame's time and delta are exactly what the
// test asks for. Only the named scene is built (MainDemo::onlyScene); its span on the timeline is the
// demo's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/gl_test_window.h"

class DemoSession;
class MainDemo;
class Scene;

struct SceneFrame {
  int demoTimeMs;
  int deltaMs;
};

class SceneHarness {
 public:
  // Opens a width x height demo window (not full screen, letterboxed as the program does), runs the
  // demo's init from `runFolder` with only `key` built and starts the clock. `initOutput` holds what
  // init printed.
  explicit SceneHarness(const std::string& key, int width = 800, int height = 600,
                        const std::string& runFolder = VELMORA_RUN_DIR);
  ~SceneHarness();
  SceneHarness(const SceneHarness&) = delete;
  SceneHarness& operator=(const SceneHarness&) = delete;

  MainDemo& demo();
  // The scene of the key (null for "-" or a key the demo has no scene for).
  Scene* scene();

  // Builds the editor's windows and reads velmora.scr from the run folder (parameter defaults and the
  // flow charts that every frame evaluates), as the program does at start-up. Returns what the reader
  // printed.
  std::string useScript();

  // One frame of the main loop at demo time `demoTimeMs`, `deltaMs` after the previous frame.
  void frame(int demoTimeMs, int deltaMs);
  // The same, with the scene's own clock set as a straight run from its span's start gives it (as the
  // frame benchmark draws its frames).
  void straightRunFrame(int demoTimeMs, int deltaMs);
  void frames(const std::vector<SceneFrame>& list);
  // Frames from `fromMs` to `toMs` (inclusive) in steps of `stepMs` (negative to run backwards).
  void run(int fromMs, int toMs, int stepMs);

  // The window's back buffer after the last frame.
  TestImage window() const;

  std::string initOutput;

 private:
  DemoSession* session_ = nullptr;
  std::string previousFolder_;
};

// The demo's span of a timeline key in ms; {0, 0} when the key has none.
struct SpanMs {
  int startMs = 0, endMs = 0;
};
SpanMs demoSpanOf(const std::string& key);

// A 64-bit FNV-1a digest of the picture's bytes, as 16 hex digits.
std::string pictureDigest(const TestImage& image);

// The band of a letterboxed 800 x 600 window that the picture fills (rows 75 .. 524 from the top).
TestImage letterboxBand(const TestImage& window);

// Runs this test program again as a child with `--gtest_filter=filter` and the extra environment
// entries; returns what the child printed to standard output (empty when it failed).
std::string runThisTestProgram(const std::string& filter, const std::vector<std::string>& environment);
