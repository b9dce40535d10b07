#include "scenes/scene_borders_within.h"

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
  setCubePalette(normal, glow, s1, s2, s3, {0.1f, 0.05f, 0.05f, 0.01f});
}

// One palette per layer of 60 cubes.
unsigned int layerSeed(int i) { return 1993 + (i / 60) % 3; }

float ringRadius() { return 35.0f + 20.0f * randomUnit(); }
float ringHeight() { return 15.0f + 10.0f * randomUnit(); }

Vec3 blockPosition(int x, int y, int z, int) {
  return Vec3(static_cast<float>(x) - 2.0f, static_cast<float>(y) - 5.5f, static_cast<float>(z) - 3.0f) * 1.0f;
}

void darkParticle(Billboard& b, unsigned int) {
  const Vec3 d = drawParticleSizeAndPlace(b, 0.15f, 0.025f);
  b.position = Vec3(10.0f * d.z, 10.0f * d.y, 10.0f * d.x);
  b.alpha = 1.0f;
  b.colour = Vec3(0.0f, 0.0f, 0.0f);
  b.glow = false;
}

RecipeSlots withinSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithin";
  s.timeOffset = 34.0f;
  s.indexTableSize = 430;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(2.5f, 6.0f, 1.0f) * 6.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 420;
  s.noiseLog2Size = 6;
  s.noiseSeeds[0] = 111;
  s.noiseSeeds[1] = 121;
  s.noiseSeeds[2] = 131;
  s.ringCount = 60;
  s.ringRadiusY = ringRadius;
  s.ringRadiusX = ringRadius;
  s.ringZ = 9.0f;
  s.ringTwist = 50.0f;
  s.ringHeight = ringHeight;
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  s.gridLoops = {5, 12, 7};
  s.gridPosition = blockPosition;
  s.rotationSpread = 36.0f;
  s.gridScale = smallCubeScale;
  s.colourSeed = layerSeed;
  s.colourFormula = layerPalette;
  s.haloCount = 2;
  s.haloSize = Vec3(8.0f, 4.0f, 5.0f) * 1.5f;
  s.haloAlpha = 0.9f;
  s.haloBrightness = 0.65f;
  s.particleCount = 150;
  s.particleReseed = false;  // the particles' draws follow the halos'
  s.particleSetup = darkParticle;
  return s;
}

}  // namespace

SceneBordersWithin::SceneBordersWithin(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  particleZDamping = 0.25f;
  glowPassLit = false;
  blurPasses = 8;
  build(withinSlots());
}

SceneBordersWithin::~SceneBordersWithin() = default;

float SceneBordersWithin::beatPulse(float t) {
  return beatTrainPulse(t, {42.6625f, 43.5125f, 33, 0.9f, 1.0f});
}

float SceneBordersWithin::haloFactor(float beat) {
  return 0.75f + 4.25f * static_cast<float>(std::pow(beat, 6.0));
}

float SceneBordersWithin::blurAmountFor(float beat) const {
  return glowBlurAmount - 0.333f * static_cast<float>(std::pow(beat, 5.0));
}

void SceneBordersWithin::animateCamera() {
  const Vec3 p = Vec3(0.01234f, 0.03234f, 0.023345f) * T;
  Vec3 position(0.0f, 0.0f, -10.0f);
  position.x += 3.72f * fs(0, p, 7);
  position.y += 3.2f * fs(1, p, 7);
  position.z += 5.2f * fs(2, p, 7);
  camera->position = position;
}

void SceneBordersWithin::animateGrid() {
  const float k1 = rampOf(12.0f, 8.0f).smoothIn(S, 1, 1);
  const float k2 = rampOf(4.5f, 7.5f).smoothIn(S, 1, 1);
  scatterCubes(*this, k1, k2, {0.001f, 0.7f, 1.0f, 0.02f, {6, 7, 6}});
}

void SceneBordersWithin::animateHalos() {
  pulse = beatPulse(T);
  const Vec3 size = Vec3(8.0f, 4.0f, 5.0f) * haloFactor(pulse);
  setHaloSizes(*this, size);
}

float SceneBordersWithin::blurAmount() { return blurAmountFor(pulse); }

void SceneBordersWithin::drawCredit(float start, float hideStart, const char* image, float timeOrigin,
                                    float sign) {
  const float k = rampOf(start, 0.33f).smoothIn(S, 1, 1);
  if (k == 0.0f) return;
  OverlayFrameOptions frame;
  frame.zShift = 0.67f;
  openOverlayFrame(frame);
  // A white flash fading within 0.33 s, blended as the composite (or the previous image) left it.
  drawTintQuad(1.0f - k, 1.0f - k);

  SmearedImage credit;
  credit.image = image;
  credit.visibility = rampOf(hideStart, 0.5f).smoothOut(S, 1, 1);
  credit.zoom = rampOf(start, 2.5f).smoothIn(S, 1, 1);
  credit.smear = 1.0f - 0.95f * rampOf(start, 0.5f).smoothIn(S, 1, 2);
  credit.timeOrigin = timeOrigin;
  credit.sign = sign;
  credit.verticalGain = 1.2f;
  credit.tint[0] = 0.66f;
  credit.tint[1] = 0.9f;
  credit.tint[2] = 1.5f;
  credit.tintAlpha = 0.75f;
  credit.blendSource = GL_SRC_ALPHA;
  credit.blendDestination = GL_ONE_MINUS_SRC_ALPHA;
  drawSmearedImage(*this, credit);
  closeOverlayFrame();
}

void SceneBordersWithin::drawOverlays() {
  drawCredit(20.0f, 22.25f, "oj", 10.0f, 1.0f);
  drawCredit(23.7f, 25.95f, "uz", 13.7f, -1.0f);
}
