// The first rolling scene: a block of 196 long, thin bars drifting through a gradient-noise flow
// field and rolling about pivots off their centres, their turn angles clamped and their depth
// following their turn about y. Two halos wobble at the light and swell on a fixed list of beats; the
// same pulse lowers the glow blur, so the picture throbs on those beats. No overlays.
#pragma once

#include <string>

#include "scenes/rolling_scene.h"

class SceneBordersRollin : public RollingScene {
 public:
  SceneBordersRollin(DemoApp* app, const std::string& key);
  ~SceneBordersRollin() override;

  // The flow field: the point warped with the bar's index, amplitude 12.5.
  static const FlowField kFlowField;

  // The beat pulse at scene time s: 1 at each scene beat (and for s <= 0), falling to 0 within
  // 0.75 s along a raised cosine, raised to the fourth power.
  static float beatPulseAt(float s);

  // Per bar, the point the flow field turns into its rotation: a fifth of its base position.
  Vec3* rotationBases = nullptr;

  // The pulse of the current frame.
  float beatPulse = 0.0f;

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void animateHalos() override;
  float blurAmount() override;
};
