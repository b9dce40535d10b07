// Two layers of 15 x 15 thin sticks drifting in the noise field, a backdrop and a ring of 100 long
// boxes; the spot light creeps slowly backwards along its path, 300 black particles drift slowly, and
// the camera stays on the z axis, rolling, zooming and moving along it. White flashes fall on the
// scene's beat times.
#pragma once

#include <string>

#include "scenes/scene_recipe.h"

class SceneBordersMeetus : public RecipeScene {
 public:
  SceneBordersMeetus(DemoApp* app, const std::string& key);
  ~SceneBordersMeetus() override;

  // The flashes' alpha at scene time s: on the opening beat at 0 and the scene beats.
  static float flashAlpha(float s);

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void drawOverlays() override;
};
