/*
 * Fills the shared recipe's slots for the carpet scene and overrides three per-frame hooks of
 * RecipeScene. The camera wanders on noise sums of demo time while always aiming at the origin.
 * Each carpet cube is placed afresh every frame by a two-stage noise warp of its stored base
 * position. The overlay lays a white full-view tint whose alpha comes from the beat table.
 */
#include "scenes/scene_borders_withyou.h"

#include "engine/camera.h"
#include "engine/fade.h"
#include "engine/object3d.h"
#include "scenes/scene_beats.h"
#include "scenes/scene_drift_field.h"
#include "scenes/scene_overlays.h"

// Passed to beatFlashAlpha together with the count 5, so the length of this array and that count
// must change together.
const float SceneBordersWithyou::kBeats[5] = {1.0f, 2.8f, 3.8f, 4.8f, 6.5f};

namespace {

RecipeSlots withyouSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithyou";
  // build allocates max(635, 625 + 1) = 635 index entries: entry 0 holds the backdrop, entries 1
  // to 625 hold the carpet cubes, and the last 9 stay -1.
  s.indexTableSize = 635;

  MaterialRecipe& m = s.materials;
  m.backdropColours = {Vec3(0.4f, 0.4f, 1.82f) * 0.35f, Vec3(0.56f, 0.74f, 1.526f) * 5.1f,
                       Vec3(1.0f, 1.0f, 1.0f) * 0.15f, Vec3(1.15f, 0.76f, 0.3f) * 3.5f};
  m.layerCount = 3;
  m.normalLayers[0] = {1, "planartexture", 3.0f};
  m.glowLayers[0] = {1, "solidnoisebump"};
  m.normalLayers[1] = m.glowLayers[1] = {1, "billbig", 1.0f, true};
  m.normalLayers[2] = {2, "cubemap.bill", 1.0f, false, true};
  m.glowLayers[2] = {1, "cubemap.bill", 1.0f, false, true};
  m.gridColours.normalOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.15f;
  m.gridColours.glowOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.01f;
  m.gridNormalTexScale = 0.5f;

  // The backdrop ends up 62.5 by 62.5 units across and 5 deep, at z = 10, on the far side of the
  // origin from the camera's starting point at z = -10.
  s.backdropScale = Vec3(12.5f, 12.5f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 625;
  s.ring.count = 100;
  // 25 x 25 x 1 loads exactly the 625 cubes of cubeCount. With centre 12 and spacing 0.25 the base
  // positions run from (0 - 12) * 0.25 = -3 to (24 - 12) * 0.25 = 3 in x and y, and every cube has
  // z = 0.
  s.grid.loops = {25, 25, 1};
  s.grid.centre = Vec3(12.0f, 12.0f, 0.0f);
  s.grid.spacing = Vec3(0.25f, 0.25f, 0.25f);
  s.grid.spread = 186.0f;
  s.grid.scale = Vec3(0.125f, 0.5f, 0.125f);
  // One group of 625: the whole carpet has one colour set.
  s.colourPass = scaledColourPass(1445430, 625, 0.5f, 0.4f, 0.125f);
  s.halos = whiteHalos("billbig", Vec3(8.0f, 2.0f, 5.0f));
  s.particles.count = 100;
  s.particles.alpha = 0.75f;
  s.particles.colour = Vec3(0.08f, 0.11f, 0.3f);
  s.particles.lastDraw = ParticleRecipe::GlowSpread;
  // demoTime is the demo clock in seconds minus 5, so at a demo time of 64 s the noise sees 59.
  s.timeOffset = 59.0f - 64.0f;
  s.sceneTimeShift = 16.0f;
  s.particleSampleScale = 0.15f;
  s.particleZDamping = 0.75f;
  return s;
}

}  // namespace

SceneBordersWithyou::SceneBordersWithyou(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  build(withyouSlots());
}

SceneBordersWithyou::~SceneBordersWithyou() = default;

float SceneBordersWithyou::flashAlpha(float s) { return beatFlashAlpha(kBeats, 5, s); }

void SceneBordersWithyou::animateCamera() {
  const float T = demoTime;
  // Every coordinate of p grows linearly with demo time at a slightly different rate, so the three
  // noise sums drift out of step with each other.
  const Vec3 p(0.01234f * T, 0.03234f * T, 0.023345f * T);
  // The height is 343.2 times the cubed magnitude of a noise sum, so it is never negative: a sum
  // of 0.2 lifts the camera 343.2 * 0.008 = 2.75 units.
  camera->position = Vec3(2.32f * fs(0, p, 7), 343.2f * cubedMagnitude(fs(1, p, 7)), 2.2f * fs(2, p, 7) - 10.0f);
  // look is a direction, so subtracting the position keeps the camera aimed at the origin wherever
  // the noise puts it.
  camera->look = Vec3(0.0f, 0.0f, 0.0f) - camera->position;
}

// The carpet point goes through coarse noise first; finer noise is then sampled at the warped point.
void SceneBordersWithyou::animateGrid() {
  // f1 and f2 are ramps of the shifted time that start at 12 and 6 and last 6; g widens the noise
  // frequencies of both stages by 0.01 f1.
  const float u = shiftedSceneTime();
  const float T = demoTime;
  const float f1 = Fade::ramp(12.0f, 6.0f).smoothIn(u, 1, 1);
  const float f2 = Fade::ramp(6.0f, 6.0f).smoothIn(u, 1, 1);
  const float g = 0.01f * f1;
  for (int k = 0; k < cubeCount; ++k) {
    Object3D* cube = gridCube(k);
    if (!cube) continue;
    Vec3 P = basePositions[k];
    // First stage: a coarse sample whose x drifts with demo time at 0.034. The P.z term in y is
    // 0.3 * 0.7 = 0.21 f2 P.z, which adds nothing here because every carpet cube has z = 0.
    Vec3 q((g + 0.012f) * P.x + 0.034f * T + 10.0f, (g + 0.012f) * P.y + 0.3f * f2 * P.z * 0.7f + 10.0f,
           (g + 0.002f) * P.z + 10.0f);
    // The warped point, within 12.5 times noise sums of 2, 1 and 2 octaves, replaces P as the
    // input of the second stage.
    P = Vec3(12.5f * fs(0, q, 2), 12.5f * fs(1, q, 1), 12.5f * fs(2, q, 2));
    // Second stage: higher frequencies (0.0512, 0.06712 and 0.0702, each plus g) and offsets of 20
    // sample another region of the noise than the first stage did. The finer 6, 5 and 6 octave
    // sums, times 6.5, give the final position.
    q = Vec3((g + 0.0512f) * P.x + 20.0f, (g + 0.06712f) * P.y + 20.0f, (g + 0.0702f) * P.z + 20.0f);
    cube->position = Vec3(6.5f * fs(0, q, 6), 6.5f * fs(1, q, 5), 6.5f * fs(2, q, 6));
  }
}

// The beats are looked up by scene time, not by the shifted time; drawFullViewTint does nothing
// while the flash alpha is 0.
void SceneBordersWithyou::drawOverlays() { drawFullViewTint(1.0f, flashAlpha(sceneTime)); }
