#include "scenes/scene_borders_rollout.h"

#include <cmath>

#include "engine/object3d.h"

namespace {

RecipeSlots rolloutSlots() {
  RecipeSlots s = rollingSlots("SceneBordersRollout", 450, 300, Vec3(9.0f, 9.0f, 10.0f), 0.33f);
  s.indexTableSize = 460;
  MaterialRecipe& m = s.materials;
  m.backdropColours.normalOffset = Vec3(0.4f, 0.4f, 1.82f) * 0.75f;
  m.backdropColours.glowScale = Vec3(1.15f, 0.76f, 0.3f) * 1.5f;
  m.layerCount = 2;
  m.glowLayers[0] = {1, "solidnoisebump"};
  m.normalLayers[1] = m.glowLayers[1] = {2, "cubemap.bill", 1.0f, false, true};
  s.backdropScale = Vec3(1.5f, 25.0f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.ring.radiusX = {15.0f, 20.0f};  // an ellipse, wider in y than in x
  // 3 x 50 x 3 boxes, one unit apart.
  s.grid.loops = {3, 50, 3};
  s.grid.centre = Vec3(1.0f, 24.5f, 1.0f);
  s.grid.scale = Vec3(0.46875f, 1.125f, 0.234375f);
  // The three layers of 150 boxes each have their own colours.
  s.colourPass = scaledColourPass(2354250, 150, 2.5f, 0.8f, 0.4f);
  s.halos = whiteHalos("bill_d2ch", Vec3(8.0f, 4.0f, 5.0f), 8, 0.45f);
  // +63, +10, -7.5 and -7.5.
  s.timeOffset = 58.0f;
  s.sceneTimeShift = 10.0f;
  s.particleZDamping = 0.25f;
  return s;
}

Vec3 flowSample(const Vec3& p, int n, float t) {
  return Vec3(static_cast<float>(0.123f * std::sin(0.012f * 12.2f * p.x)) + 0.0003f * static_cast<float>(n) +
                  0.034f * t + 10.0f,
              0.012f * p.y + 10.0f, 0.012f * p.z + 10.0f);
}

}  // namespace

const FlowField SceneBordersRollout::kFlowField = {flowSample, 12.5f};

SceneBordersRollout::SceneBordersRollout(DemoApp* demo, const std::string& key)
    : RollingScene(demo, key, kFlowField) {
  build(rolloutSlots());
}

SceneBordersRollout::~SceneBordersRollout() = default;

void SceneBordersRollout::animateCamera() {
  placeCamera(Vec3(0.08121234f, 0.013234f, 0.0423345f) * demoTime, Vec3(8.32f, 7.42f, 8.2f), 8);
}

void SceneBordersRollout::animateGrid() {
  const float clock = shiftedSceneTime();
  Vec3 sample;
  for (int k = 1; k <= cubeCount; ++k) {
    Object3D* box = gridCube(k - 1);
    if (!box) continue;
    Vec3 position = basePositions[k - 1];
    flowPosition(sample, position, k, clock);
    box->position = position;
    // The turn flows from the base position too, and the field is a pure function of point, index
    // and time: the turn is the same flow, times 74 degrees per unit.
    box->rotation = position * 74.0f;
  }
}

void SceneBordersRollout::animateHalos() { orbitHalos(Vec3(8.0f, 9.0f, 1.5f)); }

