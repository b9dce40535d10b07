// Test support for pictures of timeline scenes: a scene whose overlays a test can switch off, a
// harness that shows such a scene on its key's span, and measures of a picture.
#pragma once

#include <string>

#include "engine/camera.h"
#include "framework/main_demo.h"
#include "support/gl_test_window.h"
#include "support/scene_harness.h"

// A scene class whose overlays can be switched off, so that one frame drawn with and without them
// shows what they add.
template <class SceneClass>
class OverlaySwitch : public SceneClass {
 public:
  OverlaySwitch(DemoApp* app, const std::string& key) : SceneClass(app, key) {}
  bool overlays = true;

  void drawOverlays() override {
    if (overlays) SceneClass::drawOverlays();
  }
};

// A harness with no scene of its own that shows an OverlaySwitch of the scene class on the span of
// `key`.
template <class SceneClass>
struct ProbeDemo {
  SceneHarness harness{"-"};
  OverlaySwitch<SceneClass>* scene;
  SpanMs span;
  explicit ProbeDemo(const std::string& key) : span(demoSpanOf(key)) {
    MainDemo& demo = harness.demo();
    scene = new OverlaySwitch<SceneClass>(&demo, key);
    demo.scheduleScene(demo.addScene(scene), span.startMs, span.endMs);
  }

  // The picture (letterbox band) at scene time `sceneMs` on a straight run: the scene clock is set so
  // that a frame 40 ms long ends there; written out under `name` when one is given.
  TestImage pictureAt(int sceneMs, const std::string& name = "") {
    scene->time = sceneMs - 40;
    harness.frame(span.startMs + sceneMs, 40);
    TestImage band = letterboxBand(harness.window());
    if (!name.empty()) writeTestPicture(name, band);
    return band;
  }

  // The picture at `sceneMs` with and without the overlays: two more frames in which no time
  // passes, so both start from the same state.
  struct Pair {
    TestImage with, without;
  };
  Pair withAndWithoutOverlays(int sceneMs, const std::string& name) {
    pictureAt(sceneMs);
    Pair pair;
    harness.frame(span.startMs + sceneMs, 0);
    pair.with = letterboxBand(harness.window());
    scene->overlays = false;
    harness.frame(span.startMs + sceneMs, 0);
    scene->overlays = true;
    pair.without = letterboxBand(harness.window());
    writeTestPicture(name, pair.with);
    writeTestPicture(name + "_no_overlays", pair.without);
    return pair;
  }
};

// Which camera fields a frame wrote: every field is set to a marker value, one frame is drawn at
// `demoTimeMs` (delta 40 ms), and each field that no longer holds its marker is named, in the order
// position, look, zoom, fov, roll, pitch, yaw, lookAtRoll, lookAtPitch, lookAtYaw (comma-separated).
std::string cameraFieldsWritten(SceneHarness& harness, Camera& camera, int demoTimeMs);

// Cross-process determinism: the child test (a test that returns at once unless isDigestChild())
// prints printDigest's line; expectSameDigestInTwoProcesses runs it twice as a child of this program
// and compares the digests.
bool isDigestChild();
void printDigest(const TestImage& image);
void expectSameDigestInTwoProcesses(const std::string& childTest);

// Mean absolute difference of neighbouring pixels (right and down), over the colour channels.
double edgeEnergy(const TestImage& image);
// Mean of the colour channels, 0 .. 255.
double meanLevel(const TestImage& image);
// Number of pixels whose colour differs between the two pictures.
int differingPixels(const TestImage& a, const TestImage& b);
