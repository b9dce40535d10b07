/*
 * Builds this scene's block of long bars, which the shared flow field carries. The constructor
 * stores one fifth of each base position in rotationBases and shifts each bar's vertices so it
 * turns about an off-centre pivot. Each frame, animateGrid runs the field twice per bar: once for
 * position at 2.4 times scene time, and once for rotation at scene time. animateHalos stores the
 * beat pulse that both the halo sizes and blurAmount read.
 */
#include "scenes/scene_borders_rollin.h"

#include <cmath>

#include "engine/object3d.h"
#include "scenes/scene_beats.h"

namespace {

constexpr float kTwoPi = 2.0f * 3.14159265358979f;

// Long along x (1 to 2.5), thin along y and z; the length comes from the grid's extra draw u.
Vec3 barScale(int r3, float u) {
  // With r3 = 0 this gives 0.05, and with r3 = 32767 it gives 0.0625.
  const float sy = (0.2f + 0.05f * r3 / 32767.0f) * 0.25f;
  // For example, u = 0.5 gives sx = (4 + 1.5) * 0.25 = 1.375, and z is always 2.5% of x.
  const float sx = (4.0f + 6.0f * static_cast<float>(std::pow(u, 2.0))) * 0.25f;
  return Vec3(sx, sy, 0.025f * sx);
}

RecipeSlots rollinSlots() {
  // The 196 cubes are the 7 * 7 * 4 bars of the grid loops set below.
  RecipeSlots s = rollingSlots("SceneBordersRollin", 196, 500, Vec3(15.0f, 15.0f, 5.0f), 1.0f);
  s.indexTableSize = 206;
  MaterialRecipe& m = s.materials;
  m.layerCount = 3;
  m.normalLayers[1] = m.glowLayers[1] = {1, "billbig", 1.0f, true};
  m.normalLayers[2] = {2, "cubemap.bill", 1.0f, false, true};
  m.glowLayers[2] = {1, "cubemap.bill", 1.0f, false, true};
  m.gridColours.glowOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.25f;
  s.backdropScale = Vec3(3.5f, 3.5f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  // 7 x 7 x 4 bars, 0.125 apart.
  s.grid.loops = {7, 7, 4};
  s.grid.centre = Vec3(3.0f, 3.0f, 1.5f);
  s.grid.spacing = Vec3(0.125f, 0.125f, 0.125f);
  s.grid.mesh = "./models/cubec.a3d";
  s.grid.extraDraws = 1;
  s.grid.scaleFormula = barScale;
  // One seed for every bar: all share their colours.
  s.colourPass = scaledColourPass(715517, 0, 6.25f, 0.4f, 0.125f);
  s.halos = whiteHalos("bill_d2ch", Vec3(8.0f, 4.0f, 5.0f));
  s.timeOffset = 59.0f;
  s.particleZDamping = 0.25f;
  s.glowPassLit = false;
  s.blurPasses = 8;
  return s;
}

Vec3 flowSample(const Vec3& p, int n, float t) {
  const float fn = static_cast<float>(n);
  // Only x warps through a cosine; y and z are linear. Each index shifts the sample slightly: for
  // n = 1, y is 0.012 p.y + 0.0024738 + 10, so neighbouring bars read nearby noise.
  return Vec3(0.123f * cosf(0.012f * 12.2f * p.x) + 0.002234f * (0.6f * fn) + 0.034f * t + 10.0f,
              0.012f * p.y + 0.004123f * (0.6f * fn) + 10.0f, 0.012f * p.z + 10.0f);
}

}  // namespace

// The field's sums are scaled by 12.5.
const FlowField SceneBordersRollin::kFlowField = {flowSample, 12.5f};

SceneBordersRollin::SceneBordersRollin(DemoApp* demo, const std::string& key)
    : RollingScene(demo, key, kFlowField) {
  build(rollinSlots());
  // The array is sized by cubeCount after build and freed with delete[] in the destructor.
  rotationBases = new Vec3[cubeCount];
  for (int k = 0; k < cubeCount; ++k) rotationBases[k] = basePositions[k] * 0.2f;
  // Each bar's mesh moves one unit along x, so the bar turns about a pivot off its centre.
  for (int k = 0; k < cubeCount; ++k) {
    Object3D* bar = gridCube(k);
    // A missing bar is skipped, but its rotationBases entry remains, so the indices stay aligned
    // with gridCube.
    if (!bar) continue;
    for (unsigned int v = 0; v < bar->vertexSlotCount; ++v) bar->vertex(static_cast<int>(v)).position.x += 1.0f;
    bar->positionsDirty = 1;
  }
}

SceneBordersRollin::~SceneBordersRollin() { delete[] rotationBases; }

float SceneBordersRollin::beatPulseAt(float s) { return beatFlashAlpha(kSceneBeats, kSceneBeatCount, s); }

void SceneBordersRollin::animateCamera() {
  const float T = demoTime;
  placeCamera(Vec3(0.08121234f * 2.2f * T, 0.013234f * T, 0.0423345f * T), Vec3(28.32f, 7.42f, 28.2f), 5);
}

void SceneBordersRollin::animateGrid() {
  Vec3 sample;
  // k is 1-based because it is the flow field's index, while the arrays use k - 1. Shifting this
  // would change every bar's sample.
  for (int k = 1; k <= cubeCount; ++k) {
    Object3D* bar = gridCube(k - 1);
    if (!bar) continue;
    Vec3 position = basePositions[k - 1];
    // Position runs through the field 2.4 times faster than rotation.
    flowPosition(sample, position, k, 2.4f * sceneTime);
    Vec3 rotation = rotationBases[k - 1];
    flowPosition(sample, rotation, k, sceneTime);
    rotation = rotation * 74.0f;
    // Zeroing x before the clamp means x always ends at -30.
    rotation.x = 0.0f;
    for (int c = 0; c < 3; ++c) {
      // Each component is clamped to [30, 180] and then negated, giving [-180, -30].
      if (rotation[c] < 30.0f) rotation[c] = 30.0f;
      if (rotation[c] > 180.0f) rotation[c] = 180.0f;
      rotation[c] = -rotation[c];
    }
    // The second negation of y leaves it in [30, 180].
    rotation.y = -rotation.y;
    // This converts y from degrees to radians and overwrites the field's z. With y from 30 to 180,
    // z runs from 4.932 down to 1.2.
    position.z = 2.0f * cosf(rotation.y * kTwoPi / 360.0f) + 3.2f;
    bar->position = position;
    bar->rotation = rotation;
  }
}

void SceneBordersRollin::animateHalos() {
  // The pulse is stored because blurAmount reads this field.
  beatPulse = beatPulseAt(sceneTime);
  // A pulse of 0 gives (6, 3, 3.75), and a pulse of 1 gives 3.75 times the base size.
  setHaloSizes(*this, Vec3(8.0f, 4.0f, 5.0f) * (3.0f * beatPulse + 0.75f));
}

// Each unit of pulse lowers the blur by 0.25 below glowBlurAmount.
float SceneBordersRollin::blurAmount() { return glowBlurAmount - 0.25f * beatPulse; }
