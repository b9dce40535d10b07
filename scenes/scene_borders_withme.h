// A long column of 640 small cubes (40 slices of 4 x 4, one palette per slice) bent and scattered by
// a noise field before a square backdrop set further back, inside a ring of 100 boxes. The camera
// bobs, rolls widely and now and then zooms far out in sudden surges, always looking at a point just
// in front of the column; two halos at the moving spot light swell once, about 12 s into the scene,
// and 300 dark particles drift. No overlays.
#pragma once

#include <string>

#include "scenes/scene_recipe.h"

class SceneBordersWithme : public RecipeScene {
 public:
  SceneBordersWithme(DemoApp* app, const std::string& key);
  ~SceneBordersWithme() override;

  // The camera zoom for a noise sum n: 7.4 |n|^8 + 0.3, about 0.3 unless n nears +-1.
  static float zoomFor(float n);
  // The halos' size factor at demo time t (seconds, with the scene's offset).
  static float haloFactor(float t);

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void animateHalos() override;
};
