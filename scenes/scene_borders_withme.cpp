#include "scenes/scene_borders_withme.h"

#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/random.h"
#include "scenes/scene_cube_cloud.h"

namespace {

const Vec3 kLookTarget(0.0f, 0.0f, -2.0f);

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  setPlanarMaterials(normal, glow, textures,
                     {Vec3(0.4f, 0.4f, 1.82f) * 0.75f, Vec3(0.56f, 0.74f, 1.526f) * 5.1f,
                      Vec3(1.0f, 1.0f, 1.0f) * 0.05f, Vec3(1.15f, 0.76f, 0.3f) * 1.5f});
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  setCubeMaterials(normal, glow, textures,
                   {Vec3(1.0f, 1.0f, 1.0f) * 0.5f, Vec3(1.66f, 0.82f, 0.36f) * 5.1f,
                    Vec3(1.0f, 1.0f, 1.0f) * 0.05f, Vec3(2.5f, 1.1f, 0.5f) * 1.5f});
}

void slicePalette(Material& normal, Material& glow, float s1, float s2, float s3) {
  setCubePalette(normal, glow, s1, s2, s3, {0.2f, 0.1f, 0.1f, 0.01f});
}

// One palette per slice of 16 cubes, cycling through three seeds.
unsigned int sliceSeed(int i) { return 1990 + (i / 16) % 3; }

float ringRadius() { return 20.0f + 2.0f * randomUnit(); }
float ringHeight() { return 10.0f + 2.0f * randomSigned(); }

Vec3 columnPosition(int x, int y, int z, int) {
  return Vec3(static_cast<float>(x) - 1.5f, static_cast<float>(y) - 1.5f, static_cast<float>(z) - 19.5f);
}

void darkParticle(Billboard& b, unsigned int) {
  const Vec3 d = drawParticleSizeAndPlace(b, 0.15f, 0.025f);
  b.position = Vec3(9.0f * d.z, 9.0f * d.y, 10.0f * d.x);
  b.alpha = 1.0f;
  b.colour = Vec3(0.0f, 0.0f, 0.0f);
  b.glow = false;
}

RecipeSlots withmeSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithme";
  s.timeOffset = 49.0f;
  s.lookTarget = kLookTarget;
  s.indexTableSize = 50000;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(6.0f, 6.0f, 1.0f) * 6.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 15.0f);
  s.cubeCount = 640;
  s.noiseLog2Size = 6;
  s.noiseSeeds[0] = 100;
  s.noiseSeeds[1] = 101;
  s.noiseSeeds[2] = 102;
  s.ringCount = 100;
  s.ringRadiusY = ringRadius;
  s.ringRadiusX = ringRadius;
  s.ringZ = 4.0f;
  s.ringTwist = 180.0f;
  s.ringHeight = ringHeight;
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  s.gridLoops = {4, 4, 40};
  s.gridPosition = columnPosition;
  s.rotationSpread = 186.0f;
  s.gridScale = smallCubeScale;
  s.colourSeed = sliceSeed;
  s.colourFormula = slicePalette;
  s.haloCount = 2;
  s.haloSize = Vec3(8.0f, 4.0f, 5.0f);
  s.haloAlpha = 0.9f;
  s.haloBrightness = 0.65f;
  s.particleCount = 300;
  s.particleSetup = darkParticle;
  return s;
}

}  // namespace

SceneBordersWithme::SceneBordersWithme(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  particleZDamping = 0.25f;
  glowPassLit = true;
  blurPasses = 8;
  build(withmeSlots());
}

SceneBordersWithme::~SceneBordersWithme() = default;

float SceneBordersWithme::zoomFor(float n) {
  return 7.4f * static_cast<float>(std::pow(std::fabs(n), 8.0)) + 0.3f;
}

float SceneBordersWithme::haloFactor(float t) {
  return 1.0f + 2.0f * envelopeOf(135.5f, 137.0f, 2.0f, 1.5f).smoothInOut(t, 1, 0.25f);
}

void SceneBordersWithme::animateCamera() {
  Vec3 p = Vec3(0.01234f, 0.01444f, 0.01115f) * (T + 30.5f);
  camera->zoom = zoomFor(fs(0, p, 7));
  camera->position = Vec3(0.0f, 9.2f * fs(1, p, 7), fs(2, p, 7) - 10.0f);
  camera->look = kLookTarget - camera->position;
  p = p * 0.77f;
  camera->roll = 123.0f * fs(2, p, 7);
}

void SceneBordersWithme::animateGrid() {
  const float k1 = rampOf(11.5f, 3.0f).smoothIn(S, 1, 1);
  const float k2 = rampOf(7.3f, 3.5f).smoothIn(S, 1, 1);
  scatterCubes(*this, k1, k2, {0.00003f, 0.3f, 0.7f, 0.0f, {7, 6, 7}});
}

void SceneBordersWithme::animateHalos() {
  const Vec3 size = Vec3(8.0f, 4.0f, 5.0f) * haloFactor(T);
  setHaloSizes(*this, size);
}
