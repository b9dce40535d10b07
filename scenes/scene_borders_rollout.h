// The second rolling scene: a tall column of 450 small boxes (3 wide, 50 high, 3 deep) carried,
// positions and turns alike, through the flow field; eight halos swing in a wide orbit around a light
// on a small closed path, and the camera drifts on fractal noise. The scene's clock runs 10 s ahead
// of its time on screen. No overlays.
#pragma once

#include <string>

#include "scenes/rolling_scene.h"

class SceneBordersRollout : public RollingScene {
 public:
  SceneBordersRollout(DemoApp* app, const std::string& key);
  ~SceneBordersRollout() override;

  // The flow field: the point warped with the box's index, amplitude 12.5.
  static const FlowField kFlowField;

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void animateHalos() override;
};
