#include "scenes/scene_borders_meetus.h"

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "framework/demo_app.h"
#include "scenes/scene_drift_field.h"

const float SceneBordersMeetus::kBeats[23] = {1,    2.9f, 3.9f, 4.9f, 6.5f, 7.5f, 8.5f,  10.3f,
                                              11.3f, 12.3f, 14,   15,   16,   17.8f, 18.8f, 19.8f,
                                              21.5f, 22.5f, 23.5f, 25,  26,   27,   29};

namespace {

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  normal.colourOffset = Vec3(0.4f, 0.4f, 1.82f) * 0.75f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.05f;
  normal.alphaOffset = 0.0f;
  normal.colourScale = Vec3(0.56f, 0.74f, 1.526f) * 5.1f;
  glow.colourScale = Vec3(1.15f, 0.76f, 0.3f) * 1.5f;
  normal.alphaScale = 1.0f;
  cubeMapLayers(normal, glow, textures, 4.0f);
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  tarvishLayers(normal, glow, textures);
  normal.texScaleU[0] = normal.texScaleV[0] = 2.0f;
  normal.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.5f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.025f;
  normal.colourScale = Vec3(1.66f, 0.64f, 0.36f) * 5.1f;
  glow.colourScale = Vec3(2.5f, 1.1f, 0.5f) * 1.5f;
}

unsigned int oneSeed(int) { return 342435u; }

void stickColours(Material& normal, Material& glow, float s1, float s2, float s3) {
  glow.colourScale = Vec3(2.5f + 2.5f * s1, 2.5f + 2.5f * s2, 2.5f + 2.5f * s3) * 2.5f;
  normal.colourScale = Vec3(1.5f + 1.5f * s1, 1.5f + 1.5f * s2, 1.5f + 1.5f * s3) * 0.75f;
  normal.colourOffset = Vec3(0.5f + 0.5f * s1, 0.5f + 0.5f * s2, 0.5f + 0.5f * s3) * 0.125f;
}

void blackParticle(Billboard& b, unsigned int) {
  placeDriftParticle(b);
  b.alpha = 1.0f;
  b.colour = Vec3(0.0f, 0.0f, 0.0f);
}

RecipeSlots meetusSlots() {
  RecipeSlots s;
  s.className = "SceneBordersMeetus";
  s.timeOffset = 80.0f;
  s.indexTableSize = 460;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(7.5f, 7.5f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 450;
  useFieldNoise(s);
  useWideRing(s);
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  useStickBlock(s);
  s.colourSeed = oneSeed;
  s.colourFormula = stickColours;
  useWhiteHalos(s, "bill_d2ch", Vec3(8.0f, 4.0f, 5.0f));
  s.particleCount = 300;
  s.particleSetup = blackParticle;
  return s;
}

}  // namespace

SceneBordersMeetus::SceneBordersMeetus(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  particleSampleScale = 0.033f;
  particleZDamping = 0.125f;
  glowPassLit = true;
  blurPasses = 6;
  build(meetusSlots());
}

SceneBordersMeetus::~SceneBordersMeetus() = default;

float SceneBordersMeetus::flashAlpha(float s) { return beatFlashAlpha(kBeats, 23, s); }

void SceneBordersMeetus::animateCamera() {
  Vec3 p(0.08121234f * T, 0.013234f * T, 0.0423345f * T);
  camera->roll = 174.32f * fs(0, p, 8) - 70.0f;
  camera->position.z = 8.2f * cubedMagnitude(fs(2, p, 4)) - 10.0f;
  p = p * 1.6f;
  camera->zoom = 0.42f * fs(1, p, 4) + 0.3f;
  camera->look = Vec3(0.0f, 0.0f, 0.0f) - camera->position;
}

// At S = 0 the light stands above the origin at (0, 7.42, -9); it creeps backwards along its path.
double SceneBordersMeetus::lightAngle() { return 4.712388980384685 - 0.12 * S; }

void SceneBordersMeetus::animateGrid() { driftGridThroughNoise(*this, S, false); }

void SceneBordersMeetus::drawOverlays() { drawFullViewTint(1.0f, flashAlpha(S)); }
