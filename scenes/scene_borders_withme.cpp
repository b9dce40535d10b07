/*
 * Builds the cube-column scene from withmeSlots. Each frame, the camera takes its zoom, position
 * and roll from noise and aims at kLookTarget, which the recipe also receives. scatterCubes
 * spreads the cubes under two ramps, and the halos swell once through haloFactor.
 */
#include "scenes/scene_borders_withme.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/fade.h"
#include "scenes/scene_cube_cloud.h"

namespace {

const Vec3 kLookTarget(0.0f, 0.0f, -2.0f);

RecipeSlots withmeSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithme";
  s.lookTarget = kLookTarget;
  s.indexTableSize = 50000;
  s.materials.backdropColours.normalOffset = Vec3(0.4f, 0.4f, 1.82f) * 0.75f;
  s.materials.backdropColours.glowScale = Vec3(1.15f, 0.76f, 0.3f) * 1.5f;
  s.materials.gridColours.normalScale = Vec3(1.66f, 0.82f, 0.36f) * 5.1f;
  s.backdropScale = Vec3(6.0f, 6.0f, 1.0f) * 6.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 15.0f);
  s.cubeCount = 640;
  s.ring = closeRing(100);
  s.grid.loops = {4, 4, 40};
  s.grid.centre = Vec3(1.5f, 1.5f, 19.5f);
  s.grid.spread = 186.0f;
  s.colourPass = cloudColourPass(1990, 16, 0.1f, 0.2f, 0.1f, 0.01f);  // one palette per slice
  s.halos.count = 2;
  s.particles.count = 300;
  s.timeOffset = 49.0f;
  s.particleZDamping = 0.25f;
  s.blurPasses = 8;
  return s;
}

}  // namespace

SceneBordersWithme::SceneBordersWithme(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  build(withmeSlots());
}

SceneBordersWithme::~SceneBordersWithme() = default;

float SceneBordersWithme::zoomFor(float n) {
  // The eighth power flattens most of the range: n = 0.5 gives about 0.33, while n = 0.9 gives
  // about 3.49.
  return 7.4f * static_cast<float>(std::pow(std::fabs(n), 8.0)) + 0.3f;
}

float SceneBordersWithme::haloFactor(float t) {
  // The factor peaks at 3 when the envelope is full and is 1 wherever the envelope is 0.
  return 1.0f + 2.0f * Fade::envelope(135.5f, 137.0f, 2.0f, 1.5f).smoothInOut(t, 1, 0.25f);
}

void SceneBordersWithme::animateCamera() {
  Vec3 p = Vec3(0.01234f, 0.01444f, 0.01115f) * (demoTime + 30.5f);
  camera->zoom = zoomFor(fs(0, p, 7));
  camera->position = Vec3(0.0f, 9.2f * fs(1, p, 7), fs(2, p, 7) - 10.0f);
  // The look is set after the position, so the camera aims at the target from wherever the noise
  // put it.
  camera->look = kLookTarget - camera->position;
  p = p * 0.77f;
  // The roll reads noise channel 2, the one behind z, at 0.77 of the point, so it changes more
  // slowly than the depth.
  camera->roll = 123.0f * fs(2, p, 7);
}

void SceneBordersWithme::animateGrid() {
  // k2 finishes at 10.8 s, before k1 starts at 11.5 s.
  const float k1 = Fade::ramp(11.5f, 3.0f).smoothIn(sceneTime, 1, 1);
  const float k2 = Fade::ramp(7.3f, 3.5f).smoothIn(sceneTime, 1, 1);
  scatterCubes(*this, k1, k2, {0.00003f, 0.3f, 0.7f, 0.0f, {7, 6, 7}});
}

void SceneBordersWithme::animateHalos() {
  const Vec3 size = Vec3(8.0f, 4.0f, 5.0f) * haloFactor(demoTime);
  setHaloSizes(*this, size);
}
