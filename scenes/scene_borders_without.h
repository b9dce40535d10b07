// The title scene: from black, the title image arrives as horizontal streaks that settle into the
// sharp picture and fades after 3 s. Behind it a slab of 400 small cubes (4 layers of 10 x 10, one
// palette per layer) hangs scattered by a noise field before a square backdrop inside a ring of 70
// boxes; the camera rolls and zooms with the noise, and 75 reddish particles drift, the spacing of
// their glow copies rippling outwards on two trains of beats.
#pragma once

#include <string>

#include "scenes/scene_recipe.h"

class SceneBordersWithout : public RecipeScene {
 public:
  SceneBordersWithout(DemoApp* app, const std::string& key);
  ~SceneBordersWithout() override;

  void render(int demoTimeMs, int deltaMs) override;

  // The two beat trains at demo time t (seconds, with the scene's offset).
  static float beatPulse(float t);
  // Spacing of a particle's glow copies at scene time s, for its distance r from the z axis
  // (half the xy length of its position).
  static float glowSpreadAt(float pulse, float s, float r);

  // Each particle's position at the end of the last frame (only the first particleCount are used).
  Vec3 savedParticlePositions[600];

  // The pulse of the current frame.
  float pulse = 0.0f;

 protected:
  void animateCamera() override;
  void animateGrid() override;
  void animateHalos() override;
  void animateParticle(Billboard& particle, unsigned int index) override;
  void drawOverlays() override;
};
