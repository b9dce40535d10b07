/*
 * Builds this scene from a slot recipe and animates it. The camera follows fractal noise in demo
 * time, the grid drifts through the shared noise field in scene time, and a full-view tint takes
 * its alpha from the shared beat list.
 */
#include "scenes/scene_borders_meetus.h"

#include "engine/camera.h"
#include "scenes/scene_beats.h"
#include "scenes/scene_drift_field.h"
#include "scenes/scene_overlays.h"

namespace {

RecipeSlots meetusSlots() {
  RecipeSlots s;
  s.className = "SceneBordersMeetus";
  s.indexTableSize = 460;
  s.materials.backdropColours.normalOffset = Vec3(0.4f, 0.4f, 1.82f) * 0.75f;
  s.materials.backdropColours.glowScale = Vec3(1.15f, 0.76f, 0.3f) * 1.5f;
  useCubeMapLayers(s.materials, 4.0f);
  s.materials.gridColours.glowOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.025f;
  s.materials.gridNormalTexScale = 2.0f;
  // Multiplied out, the scale is (37.5, 37.5, 5).
  s.backdropScale = Vec3(7.5f, 7.5f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 450;
  s.ring.count = 100;
  s.grid = stickBlock();
  // One seed for every cube: all cubes carry the same colours.
  s.colourPass = ColourPass{342435};
  s.colourPass->glowScale = ColourFormula{Vec3(2.5f, 2.5f, 2.5f), Vec3(2.5f, 2.5f, 2.5f), 2.5f};
  s.colourPass->normalScale = ColourFormula{Vec3(1.5f, 1.5f, 1.5f), Vec3(1.5f, 1.5f, 1.5f), 0.75f};
  s.colourPass->normalOffset = ColourFormula{Vec3(0.5f, 0.5f, 0.5f), Vec3(0.5f, 0.5f, 0.5f), 0.125f};
  s.halos = whiteHalos("bill_d2ch", Vec3(8.0f, 4.0f, 5.0f));
  s.particles.count = 300;
  s.timeOffset = 80.0f;
  // At S = 0 the light stands above the origin at (0, 7.42, -9); it creeps backwards along its path.
  s.lightAngleRate = -0.12;
  // This offset is 3π/2, three quarters of a circle.
  s.lightAngleOffset = 4.712388980384685;
  s.particleSampleScale = 0.033f;
  s.particleZDamping = 0.125f;
  s.blurPasses = 6;
  return s;
}

}  // namespace

SceneBordersMeetus::SceneBordersMeetus(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  build(meetusSlots());
}

SceneBordersMeetus::~SceneBordersMeetus() = default;

// The method is static, so the flash curve can be evaluated without a scene object.
float SceneBordersMeetus::flashAlpha(float s) { return beatFlashAlpha(kSceneBeats, kSceneBeatCount, s); }

void SceneBordersMeetus::animateCamera() {
  const float T = demoTime;
  // Each axis advances at its own rate, so p walks a straight line through noise space; at T = 100
  // it is (8.12, 1.32, 4.23).
  Vec3 p(0.08121234f * T, 0.013234f * T, 0.0423345f * T);
  camera->roll = 174.32f * fs(0, p, 8) - 70.0f;
  // Only z is assigned here; x and y keep whatever values they already hold.
  camera->position.z = 8.2f * cubedMagnitude(fs(2, p, 4)) - 10.0f;
  // Scaling p by 1.6 makes the zoom travel through noise 1.6 times faster than the roll and z. It
  // must come after those two reads, which use the unscaled point.
  p = p * 1.6f;
  camera->zoom = 0.42f * fs(1, p, 4) + 0.3f;
  // This runs after the z update, so the camera looks at the origin from its new spot rather than
  // its old one.
  camera->look = Vec3(0.0f, 0.0f, 0.0f) - camera->position;
}

void SceneBordersMeetus::animateGrid() { driftGridThroughNoise(*this, sceneTime, false); }

// The flash follows scene time, not demo time.
void SceneBordersMeetus::drawOverlays() { drawFullViewTint(1.0f, flashAlpha(sceneTime)); }
