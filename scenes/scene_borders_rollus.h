// The finale: 320 small boxes stand in a flat formation; between about 4.8 and 5.8 s after the span
// start each leaves it at its own moment, overshoots and settles into the flow field, turning by how
// strongly the field stretches around it. The camera's look-at angles wander with noise and blend
// into fixed angles near the end of the demo. At 15 s of scene time a white flash fades out while the
// title image comes up smeared into streaks that settle into the sharp image; from 20 s the picture
// fades to black within a second and the title stays on black.
//
// The boxes' departure moments come from the generator reseeded in every frame, so every box keeps
// its own moment, and the departure follows the demo clock: seeking moves the formation to the
// matching stage at once.
#pragma once

#include <string>

#include "scenes/rolling_scene.h"

class SceneBordersRollus : public RollingScene {
 public:
  SceneBordersRollus(DemoApp* app, const std::string& key);
  ~SceneBordersRollus() override;

  // The flow field: no index term, amplitude 6.5.
  static const FlowField kFlowField;

  // How far a box has left its place in the formation at tau seconds after the span start, for its
  // draws u (0 .. 1, the departure moment 4.8 + u) and s (-1 .. 1, the ramp length 1.4 + s):
  // 1 in the formation, 0 on its flow point, below 0 while it overshoots.
  static float formationWeight(float tau, float u, float s);

  // The overlays at scene time s: the white flash (0 before S = 15, rising to 1 by 16.5), the fade
  // to black (0 before S = 20, 1 from 21) and the title's smear (1 at 15, 0.004 from 19).
  static float flashAt(float s);
  static float blackFadeAt(float s);
  static float titleSmearAt(float s);

  // The current box's rotation magnitudes about x, y and z.
  float spinX = 0.0f, spinY = 0.0f, spinZ = 0.0f;
  // The current box's neighbour points along x (3), y (1) and z (2); 0 and 4 are spare.
  Vec3 probes[5];

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void animateHalos() override;
  void drawOverlays() override;
};
