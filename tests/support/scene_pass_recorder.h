// A GL call recorder that follows the passes of a scene's frame: while it lives it listens to the
// scene pass probe, so each record carries the pass that was running when it was made (glow pass,
// blur, normal pass, composite, overlays; before the scene's first pass and after its last count
// as BeforeScene and AfterScene). A probe set before it is still called.
#pragma once

#include "scenes/scene_pass_probe.h"
#include "support/gl_call_recorder.h"

class ScenePassRecorder : public GlCallRecorder {
 public:
  ScenePassRecorder();
  ~ScenePassRecorder();

 private:
  // The probe: the pass that ended, so the one that follows it begins.
  static void passEnded(ScenePass pass);

  static ScenePassRecorder* listening;
  ScenePassProbe previousProbe;
};
