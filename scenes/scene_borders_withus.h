// A tall strip of 750 small cubes (3 across, 250 high) bent and scattered by the noise field, before
// a backdrop stretched to its height and a ring of 100 slim boxes, lit by the orbiting spot light
// with no ambient light; 300 black particles hang still. The camera only zooms, rolls and moves
// along its axis, and the scene fades in from black over its first four seconds. The softening of
// the world's shadow masks is exposed as two parameters.
#pragma once

#include <string>

#include "engine/object3d.h"
#include "scenes/scene_recipe.h"

class KeyTracker;

class SceneBordersWithus : public RecipeScene {
 public:
  SceneBordersWithus(DemoApp* app, const std::string& key);
  ~SceneBordersWithus() override;

  // The fade from black at the shifted scene time u = S + 13: black until u = 13.75, clear from
  // u = 17.
  static float fadeFromBlack(float u);

  static constexpr int kGridRows = 250, kGridColumns = 3, kGridLayers = 1;

  KeyTracker* keyTracker = nullptr;  // kept for the life of the scene, never read
  float softShadowMaskBlurLoops = 3.0f;
  Material normalMaterial;
  Material glowMaterial;
  int gridRows = kGridRows, gridColumns = kGridColumns, gridLayers = kGridLayers;

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void drawOverlays() override;
};
