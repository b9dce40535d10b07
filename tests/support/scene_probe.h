// More test support for pictures of timeline scenes: a probe of a scene class on its key's span with
// pictures at chosen scene times with and without the overlays, and which camera fields a frame
// writes.
#pragma once

#include <string>

#include "engine/camera.h"
#include "support/scene_checks.h"

// A harness with no scene of its own showing a SceneProbe of `SceneClass` on the span of `key`.
template <class SceneClass>
struct ScenePictures {
  SceneHarness harness{"-"};
  SceneProbe<SceneClass>* scene;
  SpanMs span;
  explicit ScenePictures(const std::string& key)
      : scene(&addSceneOnSpan<SceneProbe<SceneClass>>(harness, key)), span(demoSpanOf(key)) {}

  // The picture (letterbox band) at scene time `sceneMs` of a straight run, written under `name`.
  TestImage pictureAt(int sceneMs, const std::string& name) {
    return frameAtSceneTime(harness, *scene, span.startMs, sceneMs, name);
  }

  // The picture at `sceneMs` with and without the overlays, after a frame in which no time passes,
  // so that both start from the same state.
  struct Pair {
    TestImage with, without;
  };
  Pair withAndWithoutOverlays(int sceneMs, const std::string& name) {
    pictureAt(sceneMs, name);
    harness.frame(span.startMs + sceneMs, 0);
    Pair pair;
    pair.with = writtenBand(harness, name);
    pair.without = sameFrameWithoutOverlays(harness, *scene, name + "_no_overlays");
    return pair;
  }
};

// Which camera fields a frame wrote: every field is set to a marker value, one frame is drawn at
// `demoTimeMs` (delta 40 ms), and each field that no longer holds its marker is named, in the order
// position, look, zoom, fov, roll, pitch, yaw, lookAtRoll, lookAtPitch, lookAtYaw (comma-separated).
std::string cameraFieldsWritten(SceneHarness& harness, Camera& camera, int demoTimeMs);
