// The opening scene: a wall of 256 bone-like models on a 16 x 16 grid twisting in a slow noise field
// before a flat backdrop, inside a ring of 100 boxes; three halos follow the moving spot light and
// 400 dark particles with glow copies drift through the field. The maker's logo shows shortly
// before 16 s of scene time and the credit image around 22 s, each as a cluster of jittered copies.
#pragma once

#include <string>

#include "scenes/scene_recipe.h"

class ScenePerforme : public RecipeScene {
 public:
  ScenePerforme(DemoApp* app, const std::string& key);
  ~ScenePerforme() override;

  // The two credit images' visibility at scene time s: the logo and the credit image.
  static float logoFade(float s);
  static float creditFade(float s);

 protected:
  void animateGrid() override;
  void drawOverlays() override;
};
