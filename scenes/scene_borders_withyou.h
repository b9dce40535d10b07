// A flat carpet of 25 x 25 thin cubes folded and crumpled by a two-stage noise warp, before a large
// backdrop and a ring of 100 long boxes, lit by the orbiting spot light with two halos at it; 100
// particles drift, the camera's height follows the cube of a noise sum, and white flashes fall on
// the beats of the scene's first seven seconds.
#pragma once

#include <string>

#include "scenes/scene_recipe.h"

class SceneBordersWithyou : public RecipeScene {
 public:
  SceneBordersWithyou(DemoApp* app, const std::string& key);
  ~SceneBordersWithyou() override;

  // Beat times in seconds of scene time, after the opening flash at 0.
  static const float kBeats[5];
  static float flashAlpha(float s);

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void drawOverlays() override;
};
