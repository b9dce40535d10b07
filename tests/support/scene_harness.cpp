/*
 * Drives a DemoSession for one scene under test, with a frozen clock, and reads back its pictures.
 * The constructor moves into the run folder, installs a constant tick source, builds the session
 * with only the keyed scene, starts playback and holds the clock. The destructor deletes the
 * session, clears the tick source and restores the folder. frame and straightRunFrame set the held
 * clock and then draw. The free functions look up timeline spans, digest pictures, cut out the
 * letterbox band and rerun this program as a child.
 */
#include "support/scene_harness.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

#include "engine/timer.h"
#include "framework/main_demo.h"
#include "program/demo_session.h"
#include "support/run_program.h"

namespace {

// The demo clock reads whatever the harness last sought: ticks never move on their own.
uint32_t frozenTicks() { return 5000; }

}  // namespace

SceneHarness::SceneHarness(const std::string& key, int width, int height, const std::string& runFolder)
    : previousFolder_(std::filesystem::current_path().string()) {
  // The previous folder was read in the initializer list, before this change, so the destructor
  // can go back to it.
  std::filesystem::current_path(runFolder);
  Timer::setTickSource(frozenTicks);
  SessionSettings settings;
  settings.width = width;
  settings.height = height;
  settings.showCursor = true;
  settings.music = false;
  settings.onlyScene = key;
  // Init's standard output goes into initOutput rather than the test log; each capture must be
  // read back before the next one starts.
  testing::internal::CaptureStdout();
  session_ = new DemoSession(settings);
  initOutput = testing::internal::GetCapturedStdout();
  // Playback starts and then the clock is held, so later frames get their time only from
  // setHeldClock.
  session_->startPlayback(nullptr);
  session_->holdClock();
}

std::string SceneHarness::useScript() {
  testing::internal::CaptureStdout();
  session_->loadScript(kScriptPath);
  return testing::internal::GetCapturedStdout();
}

SceneHarness::~SceneHarness() {
  delete session_;
  // Undoes the constructor's steps in reverse order.
  Timer::setTickSource(nullptr);
  std::filesystem::current_path(previousFolder_);
}

MainDemo& SceneHarness::demo() { return session_->demo(); }

Scene* SceneHarness::scene() { return demo().findScene(demo().onlyScene); }

void SceneHarness::frame(int demoTimeMs, int deltaMs) {
  // The last flag is the only difference from straightRunFrame, which passes true to give the
  // scene the clock of a straight run from its span's start.
  session_->setHeldClock(demoTimeMs, deltaMs, false);
  session_->drawFrame();
}

void SceneHarness::straightRunFrame(int demoTimeMs, int deltaMs) {
  session_->setHeldClock(demoTimeMs, deltaMs, true);
  session_->drawFrame();
}

void SceneHarness::frames(const std::vector<SceneFrame>& list) {
  for (const SceneFrame& f : list) frame(f.demoTimeMs, f.deltaMs);
}

void SceneHarness::run(int fromMs, int toMs, int stepMs) {
  // A zero step would never end the loop, so it returns at once. The loop condition follows the
  // step's sign: run(0, 100, 40) draws 0, 40 and 80, and run(100, 0, -40) draws 100, 60 and 20.
  if (stepMs == 0) return;
  for (int t = fromMs; stepMs > 0 ? t <= toMs : t >= toMs; t += stepMs) frame(t, stepMs);
}

TestImage SceneHarness::window() const {
  return readBackBuffer(0, 0, session_->demo().windowWidth, session_->demo().windowHeight);
}

SpanMs demoSpanOf(const std::string& key) {
  for (const DemoSpan& span : kDemoTimeline)
    if (key == span.key) return {span.startMs, span.endMs};
  // A key not on the timeline gives the default {0, 0}.
  return {};
}

std::string pictureDigest(const TestImage& image) {
  // FNV-1a over every byte, alpha included: XOR the byte in, then multiply by the prime.
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : image.rgba) {
    h ^= b;
    h *= 1099511628211ull;
  }
  char text[17];
  // %016llx pads to exactly 16 digits, which fill text with its terminator.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

TestImage letterboxBand(const TestImage& window) {
  TestImage band;
  band.width = window.width;
  // An eighth of the height is cut from the top and from the bottom: a height of 600 gives top 75
  // and a band of 450 rows.
  const int top = window.height / 8;
  band.height = window.height - 2 * top;
  const size_t row = static_cast<size_t>(window.width) * 4;
  band.rgba.assign(window.rgba.begin() + top * row, window.rgba.begin() + (top + band.height) * row);
  return band;
}

std::string runThisTestProgram(const std::string& filter, const std::vector<std::string>& environment) {
  char self[4096];
  // readlink does not terminate the string, so one byte is kept free for the terminator written
  // below.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  ProgramLaunch launch;
  launch.path = self;
  launch.arguments = {"--gtest_filter=" + filter, "--gtest_brief=1"};
  launch.environment = environment;
  RunningProgram child(launch);
  // A child builds one scene and draws its frames: 17 s at worst on two cores each shared with a busy
  // process.
  constexpr int kChildRunTimeoutMs = 90000;
  ProgramResult result = child.wait(kChildRunTimeoutMs);
  // A failed child prints its status and both outputs and returns empty, which the callers'
  // parsing then reports as missing lines.
  if (result.exitCode != 0) {
    std::cerr << "child run failed (" << result.exitCode << "):\n" << result.out << result.err;
    return "";
  }
  return result.out;
}
