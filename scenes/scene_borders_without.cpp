#include "scenes/scene_borders_without.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/random.h"
#include "scenes/scene_cube_cloud.h"
#include "scenes/scene_overlays.h"

namespace {

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  setPlanarMaterials(normal, glow, textures,
                     {Vec3(0.4f, 0.74f, 1.82f) * 0.75f, Vec3(0.56f, 0.74f, 1.526f) * 5.1f,
                      Vec3(1.0f, 1.0f, 1.0f) * 0.05f, Vec3(1.15f, 0.66f, 0.3f) * 1.5f});
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  setCubeMaterials(normal, glow, textures,
                   {Vec3(1.0f, 1.0f, 1.0f) * 0.5f, Vec3(1.66f, 0.64f, 0.36f) * 5.1f,
                    Vec3(1.0f, 1.0f, 1.0f) * 0.05f, Vec3(2.5f, 1.1f, 0.5f) * 1.5f});
}

void layerPalette(Material& normal, Material& glow, float s1, float s2, float s3) {
  setCubePalette(normal, glow, s1, s2, s3, {0.3f, 0.15f, 0.075f, 0.015f});
}

// One palette per layer of 100 cubes.
unsigned int layerSeed(int i) { return 1993 + (i / 100) % 3; }

float ringRadius() { return 20.0f + 2.0f * randomUnit(); }
float ringHeight() { return 10.0f + 2.0f * randomSigned(); }

Vec3 slabPosition(int x, int y, int z, int) {
  return Vec3(static_cast<float>(x) - 4.5f, static_cast<float>(y) - 4.5f, static_cast<float>(z) - 1.5f);
}

void reddishParticle(Billboard& b, unsigned int) {
  const Vec3 d = drawParticleSizeAndPlace(b, 0.3f, 0.05f);
  b.position = Vec3(9.0f * d.z, 9.0f * d.y, 2.0f * d.x);
  b.alpha = 0.75f;
  b.colour = Vec3(0.25f, 0.12f, 0.12f) * (1.5f * (1.0f - 0.95f * randomUnit()));
  b.glow = true;
  b.glowSpread = 0.0f;
}

RecipeSlots withoutSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithout";
  s.timeOffset = 24.0f;
  s.indexTableSize = 410;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(5.0f, 5.0f, 1.0f) * 6.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 400;
  s.noiseLog2Size = 6;
  s.noiseSeeds[0] = 100;
  s.noiseSeeds[1] = 101;
  s.noiseSeeds[2] = 102;
  s.ringCount = 70;
  s.ringRadiusY = ringRadius;
  s.ringRadiusX = ringRadius;
  s.ringZ = 4.0f;
  s.ringTwist = 180.0f;
  s.ringHeight = ringHeight;
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  s.gridLoops = {10, 10, 4};
  s.gridPosition = slabPosition;
  s.rotationSpread = 186.0f;
  s.gridScale = smallCubeScale;
  s.colourSeed = layerSeed;
  s.colourFormula = layerPalette;
  s.haloCount = 2;
  s.haloSize = Vec3(8.0f, 4.0f, 5.0f);
  s.haloAlpha = 0.9f;
  s.haloBrightness = 0.65f;
  s.particleCount = 75;
  s.particleSetup = reddishParticle;
  return s;
}

constexpr double kPi = 3.14159265358979;

}  // namespace

SceneBordersWithout::SceneBordersWithout(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  particleZDamping = 0.1f;
  glowPassLit = true;
  blurPasses = 8;
  build(withoutSlots());
  for (unsigned int n = 0; n < particleCount; ++n) {
    if (Billboard* b = particle(n)) savedParticlePositions[n] = b->position;
  }
}

SceneBordersWithout::~SceneBordersWithout() = default;

float SceneBordersWithout::beatPulse(float t) { return beatTrainPulse(t, {53.4f, 54.25f, 11, 1.0f, 1.0f}); }

float SceneBordersWithout::glowSpreadAt(float beat, float s, float r) {
  return static_cast<float>(0.5 * (5.0f * beat * std::sin(1.5 * kPi * 2.0f * s + kPi * r)) / (r + 1.0f));
}

void SceneBordersWithout::render(int demoTimeMs, int deltaMs) {
  RecipeScene::render(demoTimeMs, deltaMs);
  for (unsigned int n = 0; n < particleCount; ++n) {
    if (Billboard* b = particle(n)) b->position = savedParticlePositions[n];
  }
}

void SceneBordersWithout::animateCamera() {
  const Vec3 p = Vec3(0.01234f, 0.03234f, 0.023345f) * T;
  camera->zoom = 0.52f + 0.32f * fs(0, p, 7);
  camera->roll = 173.2f * fs(1, p, 7);
  camera->position = Vec3(0.0f, 0.0f, -10.0f + 6.2f * fs(2, p, 7));
}

void SceneBordersWithout::animateGrid() {
  const float k1 = rampOf(16.0f, 6.0f).smoothIn(S, 1, 1);
  const float k2 = rampOf(6.0f, 5.0f).smoothIn(S, 1, 1);
  scatterCubes(*this, k1, k2, {0.00003f, 0.3f, 0.7f, 0.0f, {7, 6, 7}});
}

void SceneBordersWithout::animateHalos() {
  // The halos keep their size; the beat pulse of this frame drives the particles' glow copies.
  pulse = beatPulse(T);
}

void SceneBordersWithout::animateParticle(Billboard& particle, unsigned int index) {
  const Vec3& p = particle.position;
  savedParticlePositions[index] = p;
  const float r = 0.5f * std::sqrt(p.x * p.x + p.y * p.y);
  particle.glowSpread = glowSpreadAt(pulse, S, r);
}

void SceneBordersWithout::drawOverlays() {
  const float v = rampOf(3.0f, 1.5f).smoothOut(S, 1, 1);
  if (v == 0.0f) return;

  OverlayFrameOptions frame;
  frame.zShift = 0.667f;
  frame.alphaBlend = true;
  openOverlayFrame(frame);
  // Black until S = 2, fading out by S = 3.
  drawTintQuad(0.0f, rampOf(2.0f, 1.0f).smoothOut(S, 1, 1));

  SmearedImage title;
  title.image = "zephb";
  title.visibility = v;
  title.zoom = rampOf(0.0f, 10.0f).smoothOut(S, 1, 1);
  title.smear = 1.0f - 0.996f * rampOf(0.0f, 1.0f).smoothIn(S, 1, 2);
  title.timeOrigin = 0.0f;
  title.sign = 1.0f;
  title.verticalGain = 2.2f;
  title.tint[0] = 0.22f;
  title.tint[1] = 0.3f;
  title.tint[2] = 0.5f;
  title.tintAlpha = 0.5f;
  title.blendSource = GL_SRC_ALPHA;
  title.blendDestination = GL_ONE;
  drawSmearedImage(*this, title);
  closeOverlayFrame();
}
