#include "scenes/scene_borders_rollout.h"

#include "engine/billboard.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"

namespace {

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  rollingBackdropMaterials(normal, glow, textures, Vec3(0.4f, 0.4f, 1.82f), Vec3(1.15f, 0.76f, 0.3f), 2);
  glow.layerTexture[0] = textures.textureId("solidnoisebump");
  cubeMapLayer(normal, 1, 2, textures);
  cubeMapLayer(glow, 1, 2, textures);
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  rollingGridMaterials(normal, glow, textures, 0.05f);
}

// An ellipse, wider in y than in x.
float ringRadiusY() { return 35.0f + 20.0f * randomUnit(); }
float ringRadiusX() { return 15.0f + 20.0f * randomUnit(); }
float ringHeight() { return 15.0f + 10.0f * randomUnit(); }

// 3 x 50 x 3 boxes, one unit apart.
Vec3 columnPosition(int c, int b, int a, int) {
  return Vec3(static_cast<float>(c) - 1.0f, static_cast<float>(b) - 24.5f, static_cast<float>(a) - 1.0f);
}

Vec3 boxScale(int r3) { return Vec3(0.46875f, (0.2f + 0.05f * r3 / 32767.0f) * 1.125f, 0.234375f); }

// The three layers of 150 boxes each have their own colours.
unsigned int layerSeed(int i) { return 2354250u + static_cast<unsigned int>((i / 150) % 3); }

void boxColours(Material& normal, Material& glow, float s1, float s2, float s3) {
  rollingColours(normal, glow, s1, s2, s3, 2.5f, 0.8f, 0.4f);
}

void speck(Billboard& b, unsigned int) { darkSpeck(b, 9.0f, 10.0f); }

RecipeSlots rolloutSlots() {
  RecipeSlots s = rollingSlots("SceneBordersRollout", 450, 300, speck);
  // +63, +10, -7.5 and -7.5.
  s.timeOffset = 58.0f;
  s.indexTableSize = 460;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(1.5f, 25.0f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.noiseSeeds[0] = 100;
  s.noiseSeeds[1] = 101;
  s.noiseSeeds[2] = 102;
  s.ringRadiusY = ringRadiusY;
  s.ringRadiusX = ringRadiusX;
  s.ringHeight = ringHeight;
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  s.gridLoops = {3, 50, 3};
  s.gridPosition = columnPosition;
  s.gridMesh = "./models/cube.a3d";
  s.gridScale = boxScale;
  s.colourSeed = layerSeed;
  s.colourFormula = boxColours;
  rollingHaloSlots(s, 8, Vec3(8.0f, 4.0f, 5.0f), 0.45f);
  return s;
}

}  // namespace

SceneBordersRollout::SceneBordersRollout(DemoApp* demo, const std::string& key)
    : RollingScene(demo, key, FlowVariant::Rollout) {
  particleZDamping = 0.25f;
  glowPassLit = true;
  blurPasses = 7;
  clockShift = 10.0f;
  lightScale = 0.33f;
  build(rolloutSlots());
  makeRotationBases(1.0f);
}

SceneBordersRollout::~SceneBordersRollout() = default;

void SceneBordersRollout::animateCamera() {
  placeCamera(Vec3(0.08121234f, 0.013234f, 0.0423345f) * T, Vec3(8.32f, 7.42f, 8.2f), 8);
}

void SceneBordersRollout::animateGrid() {
  const float clock = sceneClock();
  Vec3 sample;
  for (int k = 1; k <= cubeCount; ++k) {
    Object3D* box = gridCube(k - 1);
    if (!box) continue;
    Vec3 position = basePositions[k - 1];
    flowPosition(sample, position, k, clock);
    box->position = position;
    // The rotation base is the base position itself, and the field is a pure function of point,
    // index and time: the turn is the same flow, times 74 degrees per unit.
    box->rotation = position * 74.0f;
  }
}

void SceneBordersRollout::animateHalos() { orbitHalos(Vec3(8.0f, 9.0f, 1.5f)); }

void SceneBordersRollout::animateParticle(Billboard& particle, unsigned int) { particle.time = sceneClock(); }
