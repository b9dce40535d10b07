// A block of 420 small cubes (7 layers of 12 rows of 5, one palette per layer) scattered by a noise
// field into a loose cloud that drifts and spreads out as the scene goes on, seen by a wandering
// camera against a tall backdrop inside a ring of 60 boxes. Two halos at the moving spot light swell
// on two trains of beats that also sharpen the glow; at 20 s and 23.7 s of scene time a white flash
// opens onto a credit image ("oj", then "uz") that arrives smeared into streaks and settles.
#pragma once

#include <string>

#include "scenes/scene_recipe.h"

class SceneBordersWithin : public RecipeScene {
 public:
  SceneBordersWithin(DemoApp* app, const std::string& key);
  ~SceneBordersWithin() override;

  // The two beat trains at demo time t (seconds, with the scene's offset).
  static float beatPulse(float t);
  // The halos' size factor and the blur amount for a pulse value.
  static float haloFactor(float pulse);
  float blurAmountFor(float pulse) const;

  // The pulse of the current frame.
  float pulse = 0.0f;

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void animateHalos() override;
  float blurAmount() override;
  void drawOverlays() override;

 private:
  // One flash at scene time `start` opening onto a smeared credit image that fades from `hideStart`.
  void drawCredit(float start, float hideStart, const char* image, float timeOrigin, float sign);
};
