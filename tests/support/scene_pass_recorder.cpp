/*
 * Routes the scene pass probe to the live recorder. Construction saves whatever probe was set and
 * installs passEnded, and destruction puts the saved probe back. Each ended pass is mapped to the
 * phase that follows it, entered on the listening recorder, and then passed on to the saved probe.
 */
#include "support/scene_pass_recorder.h"

ScenePassRecorder* ScenePassRecorder::listening = nullptr;

namespace {

// The fallback after the switch covers any value outside the listed enumerators.
RecordedPhase phaseAfter(ScenePass ended) {
  switch (ended) {
    case ScenePass::Animation: return RecordedPhase::GlowPass;
    case ScenePass::GlowPass: return RecordedPhase::Blur;
    case ScenePass::Blur: return RecordedPhase::NormalPass;
    case ScenePass::NormalPass: return RecordedPhase::Composite;
    case ScenePass::Composite: return RecordedPhase::Overlays;
    case ScenePass::Overlays: return RecordedPhase::AfterScene;
  }
  return RecordedPhase::AfterScene;
}

}  // namespace

ScenePassRecorder::ScenePassRecorder() : previousProbe(scenePassProbe) {
  // The base allows one recorder at a time, so there is one listener at a time.
  listening = this;
  scenePassProbe = passEnded;
}

ScenePassRecorder::~ScenePassRecorder() {
  scenePassProbe = previousProbe;
  listening = nullptr;
}

void ScenePassRecorder::passEnded(ScenePass pass) {
  if (!listening) return;
  listening->enterPhase(phaseAfter(pass));
  // The earlier probe still sees every pass, after this recorder has entered the new phase.
  if (listening->previousProbe) listening->previousProbe(pass);
}
