#include "scenes/scene_borders_rollin.h"

#include <cmath>
#include <iterator>

#include "engine/billboard.h"
#include "engine/fade.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "scenes/scene_overlays.h"

namespace {

constexpr float kTwoPi = 2.0f * 3.14159265358979f;

// Scene times of the beats the halos and the blur pulse on.
constexpr float kBeats[] = {1.0f,  2.9f,  3.9f,  4.9f,  6.5f,  7.5f,  8.5f,  10.3f, 11.3f, 12.3f, 14.0f, 15.0f,
                            16.0f, 17.8f, 18.8f, 19.8f, 21.5f, 22.5f, 23.5f, 25.0f, 26.0f, 27.0f, 29.0f};
constexpr float kBeatDecay = 0.75f;

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  rollingBackdropMaterials(normal, glow, textures, Vec3(0.4f, 0.74f, 1.82f), Vec3(1.15f, 0.66f, 0.3f), 3);
  normal.layerMode[1] = glow.layerMode[1] = 1;
  normal.layerTexture[1] = glow.layerTexture[1] = textures.textureId("billbig");
  normal.layerIs3D[1] = glow.layerIs3D[1] = 1;
  cubeMapLayer(normal, 2, 2, textures);
  cubeMapLayer(glow, 2, 1, textures);
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  rollingGridMaterials(normal, glow, textures, 0.25f);
}

float ringRadius() { return 35.0f + 20.0f * randomUnit(); }
float ringHeight() { return 15.0f + 10.0f * randomUnit(); }

// 7 x 7 x 4 bars, 0.125 apart.
Vec3 blockPosition(int c, int b, int a, int) {
  return Vec3(static_cast<float>(c) - 3.0f, static_cast<float>(b) - 3.0f, static_cast<float>(a) - 1.5f) * 0.125f;
}

// Long along x (1 to 2.5), thin along y and z; the length takes a second draw.
Vec3 barScale(int r3) {
  const float sy = (0.2f + 0.05f * r3 / 32767.0f) * 0.25f;
  const float u = randomUnit();
  const float sx = (4.0f + 6.0f * static_cast<float>(std::pow(u, 2.0))) * 0.25f;
  return Vec3(sx, sy, 0.025f * sx);
}

unsigned int sameSeed(int) { return 715517; }

void barColours(Material& normal, Material& glow, float s1, float s2, float s3) {
  rollingColours(normal, glow, s1, s2, s3, 6.25f, 0.4f, 0.125f);
}

void speck(Billboard& b, unsigned int) { darkSpeck(b, 15.0f, 5.0f); }

RecipeSlots rollinSlots() {
  RecipeSlots s = rollingSlots("SceneBordersRollin", 196, 500, speck);
  s.timeOffset = 59.0f;
  s.indexTableSize = 206;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(3.5f, 3.5f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.noiseSeeds[0] = 100;
  s.noiseSeeds[1] = 101;
  s.noiseSeeds[2] = 102;
  s.ringRadiusY = ringRadius;
  s.ringRadiusX = ringRadius;
  s.ringHeight = ringHeight;
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  s.gridLoops = {7, 7, 4};
  s.gridPosition = blockPosition;
  s.gridMesh = "./models/cubec.a3d";
  s.gridScale = barScale;
  s.colourSeed = sameSeed;
  s.colourFormula = barColours;
  rollingHaloSlots(s, 2, Vec3(8.0f, 4.0f, 5.0f), 0.9f);
  return s;
}

}  // namespace

SceneBordersRollin::SceneBordersRollin(DemoApp* demo, const std::string& key)
    : RollingScene(demo, key, FlowVariant::Rollin) {
  particleZDamping = 0.25f;
  glowPassLit = false;
  blurPasses = 8;
  build(rollinSlots());
  makeRotationBases(0.2f);
  // Each bar's mesh moves one unit along x, so the bar turns about a pivot off its centre.
  for (int k = 0; k < cubeCount; ++k) {
    Object3D* bar = gridCube(k);
    if (!bar) continue;
    for (unsigned int v = 0; v < bar->vertexSlotCount; ++v) bar->vertex(static_cast<int>(v)).position.x += 1.0f;
    bar->positionsDirty = 1;
  }
}

SceneBordersRollin::~SceneBordersRollin() = default;

float SceneBordersRollin::beatPulseAt(float s) {
  Fade first;
  first.length = kBeatDecay;
  const float sum = first.smoothOut(s, 1.0f, 1.0f) +
                    beatFlashSum(kBeats, static_cast<int>(std::size(kBeats)), kBeatDecay, s, 1.0f);
  return static_cast<float>(std::pow(sum, 4.0));
}

void SceneBordersRollin::animateCamera() {
  placeCamera(Vec3(0.08121234f * 2.2f * T, 0.013234f * T, 0.0423345f * T), Vec3(28.32f, 7.42f, 28.2f), 5);
}

void SceneBordersRollin::animateGrid() {
  Vec3 sample;
  for (int k = 1; k <= cubeCount; ++k) {
    Object3D* bar = gridCube(k - 1);
    if (!bar) continue;
    Vec3 position = basePositions[k - 1];
    flowPosition(sample, position, k, 2.4f * S);
    Vec3 rotation = rotationBases[k - 1];
    flowPosition(sample, rotation, k, S);
    rotation = rotation * 74.0f;
    rotation.x = 0.0f;
    for (int c = 0; c < 3; ++c) {
      if (rotation[c] < 30.0f) rotation[c] = 30.0f;
      if (rotation[c] > 180.0f) rotation[c] = 180.0f;
      rotation[c] = -rotation[c];
    }
    rotation.y = -rotation.y;
    position.z = 2.0f * cosf(rotation.y * kTwoPi / 360.0f) + 3.2f;
    bar->position = position;
    bar->rotation = rotation;
  }
}

void SceneBordersRollin::animateHalos() {
  beatPulse = beatPulseAt(S);
  for (unsigned int h = 0; h < haloCount; ++h) {
    if (Billboard* b = halo(h)) b->size = Vec3(8.0f, 4.0f, 5.0f) * (3.0f * beatPulse + 0.75f);
  }
}

float SceneBordersRollin::blurAmount() { return glowBlurAmount - 0.25f * beatPulse; }
