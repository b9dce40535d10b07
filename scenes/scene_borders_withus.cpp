/*
 * Builds the strip scene from withusSlots, deriving the grid size, the backdrop and the cube count
 * from kGridColumns, kGridRows and kGridLayers. The scene owns a KeyTracker, created before build
 * and deleted in the destructor, and exposes two soft-shadow blur parameters; animateCamera copies
 * the loop count into the world each frame. The grid drifts through the noise field on the shifted
 * scene time, and the picture rises out of black.
 */
#include "scenes/scene_borders_withus.h"

#include "engine/camera.h"
#include "engine/fade.h"
#include "engine/key_tracker.h"
#include "scenes/scene_drift_field.h"
#include "scenes/scene_overlays.h"

namespace {

RecipeSlots withusSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithus";
  s.indexTableSize = 760;
  s.materials.backdropColours.normalOffset = Vec3(0.4f, 0.4f, 1.82f) * 0.75f;
  s.materials.backdropColours.glowScale = Vec3(1.15f, 0.76f, 0.3f) * 1.5f;
  useCubeMapLayers(s.materials, 1.0f);
  // The backdrop gets half a unit per column and per row, times 5, so it grows with the grid.
  s.backdropScale = Vec3(0.5f * SceneBordersWithus::kGridColumns, 0.5f * SceneBordersWithus::kGridRows, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = SceneBordersWithus::kGridRows * SceneBordersWithus::kGridLayers * SceneBordersWithus::kGridColumns;
  // Slim boxes on a ring wider in x than in y.
  s.ring.count = 100;
  s.ring.radiusY = {25.0f, 20.0f};
  s.ring.width = 2.0f;
  s.ring.height = {5.0f, 3.0f};
  // A strip centred on the origin: x across, y up the strip, z through its layers.
  s.grid.loops = {SceneBordersWithus::kGridColumns, SceneBordersWithus::kGridRows, SceneBordersWithus::kGridLayers};
  s.grid.centre = Vec3((SceneBordersWithus::kGridColumns - 1) / 2.0f, (SceneBordersWithus::kGridRows - 1) / 2.0f,
                       (SceneBordersWithus::kGridLayers - 1) / 2.0f);
  s.grid.spacing = Vec3(0.25f, 0.5f * 0.25f, 0.25f);
  s.grid.spread = 143.0f;
  s.grid.spreadY = 130.0f;
  s.grid.scale = Vec3(0.0625f, 0.25f, 0.0625f);
  s.grid.extraDraws = 2;  // drawn after r3; they do not change the scale
  // Every cube is reseeded with 4517 and draws three numbers of its own for each colour vector, so
  // all cubes receive the same colours.
  s.colourPass = ColourPass{4517, 0, true};
  s.colourPass->glowScale = ColourFormula{Vec3(2.5f, 2.5f, 2.5f), Vec3(2.5f, 2.5f, 2.5f), 1.5f};
  s.colourPass->normalScale = ColourFormula{Vec3(1.5f, 1.5f, 1.5f), Vec3(1.5f, 1.5f, 1.5f), 1.5f};
  s.colourPass->normalOffset = ColourFormula{Vec3(1.0f, 1.0f, 1.0f), Vec3(1.0f, 1.0f, 1.0f), 0.1f};
  s.colourPass->glowOffset = ColourFormula{Vec3(1.0f, 1.0f, 1.0f), Vec3(1.0f, 1.0f, 1.0f), 0.05f};
  s.halos = whiteHalos("billbig", Vec3(16.0f, 4.0f, 5.0f));
  s.particles.count = 300;
  s.lightAmbient = 0.0f;
  s.timeOffset = 62.0f;
  s.sceneTimeShift = 13.0f;
  s.particlesDrift = false;
  s.blurPasses = 8;
  return s;
}

}  // namespace

SceneBordersWithus::SceneBordersWithus(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  keyTracker = new KeyTracker();
  build(withusSlots(), normalMaterial, glowMaterial);
  addParameter("softShadowMaskBlurAmount", &world.softShadowMaskBlurAmount, 0.001f, 0, 0);
  // The loop count is set before registration, so tuning starts from 3 loops. The parameter is a
  // float that animateCamera truncates to an int, so 3.7 gives 3.
  softShadowMaskBlurLoops = 3.0f;
  addParameter("softShadowMaskBlurLoops", &softShadowMaskBlurLoops, 1.0f, 0, 0);
}

SceneBordersWithus::~SceneBordersWithus() { delete keyTracker; }

// With the recipe's shift of 13, the scene opens black until S = 0.75 and is clear from S = 4.
float SceneBordersWithus::fadeFromBlack(float u) { return Fade::ramp(13.75f, 3.25f).smoothOut(u, 1, 1); }

void SceneBordersWithus::animateCamera() {
  const float T = demoTime;
  const Vec3 p(0.01234f * T, 0.03234f * T, 0.023345f * T);
  camera->zoom = 0.32f * fs(0, p, 7) + 0.52f;
  camera->roll = 173.2f * fs(1, p, 7);
  // Only z is set; the x and y of the position keep whatever they held.
  camera->position.z = 6.2f * fs(2, p, 7) - 10.0f;
  world.softShadowMaskBlurLoops = static_cast<int>(softShadowMaskBlurLoops);
}

void SceneBordersWithus::animateGrid() { driftGridThroughNoise(*this, shiftedSceneTime(), true); }

void SceneBordersWithus::drawOverlays() { drawFullViewTint(0.0f, fadeFromBlack(shiftedSceneTime())); }
