#include "scenes/scene_borders_withus.h"

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/key_tracker.h"
#include "engine/random.h"
#include "framework/demo_app.h"
#include "scenes/scene_cube_cloud.h"
#include "scenes/scene_drift_field.h"

namespace {

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  normal.colourOffset = Vec3(0.4f, 0.4f, 1.82f) * 0.75f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.05f;
  normal.alphaOffset = 0.0f;
  normal.colourScale = Vec3(0.56f, 0.74f, 1.526f) * 5.1f;
  glow.colourScale = Vec3(1.15f, 0.76f, 0.3f) * 1.5f;
  normal.alphaScale = 1.0f;
  cubeMapLayers(normal, glow, textures, 1.0f);
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  tarvishLayers(normal, glow, textures);
  normal.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.5f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.05f;
  normal.colourScale = Vec3(1.66f, 0.64f, 0.36f) * 5.1f;
  glow.colourScale = Vec3(2.5f, 1.1f, 0.5f) * 1.5f;
}

float ringRadiusY() { return 25.0f + 20.0f * randomUnit(); }

Vec3 slimBoxScale() { return Vec3(2.0f, 2.0f, 5.0f + 3.0f * randomUnit()); }

// Two more draws are made after r3; they do not change the scale.
Vec3 stripCubeScale(int r3) {
  randomUnit();
  randomUnit();
  return Vec3(0.0625f, 0.25f * (0.2f + 0.05f * r3 / 32767.0f), 0.0625f);
}

void stillParticle(Billboard& b, unsigned int) {
  placeDriftParticle(b);
  b.alpha = 1.0f;
  b.colour = Vec3(0.0f, 0.0f, 0.0f);
}

void noAmbient(LightSettings& settings) {
  settings.ambient[0] = settings.ambient[1] = settings.ambient[2] = 0.0f;
  settings.ambient[3] = 1.0f;
}

RecipeSlots withusSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithus";
  s.timeOffset = 62.0f;
  s.indexTableSize = 760;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(0.5f * SceneBordersWithus::kGridColumns, 0.5f * SceneBordersWithus::kGridRows, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = SceneBordersWithus::kGridRows * SceneBordersWithus::kGridLayers * SceneBordersWithus::kGridColumns;
  useFieldNoise(s);
  s.ringCount = 100;
  s.ringRadiusY = ringRadiusY;
  s.ringRadiusX = wideRingRadius;
  s.ringZ = 9.0f;
  s.ringTwist = 50.0f;
  s.ringScale = slimBoxScale;
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  s.gridLoops = {SceneBordersWithus::kGridColumns, SceneBordersWithus::kGridRows, SceneBordersWithus::kGridLayers};
  s.gridPosition = SceneBordersWithus::stripPosition;
  s.rotationSpread = 143.0f;
  s.rotationSpreadY = 130.0f;
  s.gridScale = stripCubeScale;
  useWhiteHalos(s, "billbig", Vec3(16.0f, 4.0f, 5.0f));
  s.particleCount = 300;
  s.particleSetup = stillParticle;
  s.lightTweak = noAmbient;
  return s;
}

}  // namespace

SceneBordersWithus::SceneBordersWithus(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  particlesDrift = false;
  glowPassLit = true;
  blurPasses = 8;
  keyTracker = new KeyTracker();
  build(withusSlots(), normalMaterial, glowMaterial);
  addParameter("softShadowMaskBlurAmount", &world.softShadowMaskBlurAmount, 0.001f, 0, 0);
  softShadowMaskBlurLoops = 3.0f;
  addParameter("softShadowMaskBlurLoops", &softShadowMaskBlurLoops, 1.0f, 0, 0);
}

SceneBordersWithus::~SceneBordersWithus() { delete keyTracker; }

// The half-widths are taken in floating point, so the strip is centred on the origin.
Vec3 SceneBordersWithus::stripPosition(int x, int y, int z, int) {
  return Vec3(0.25f * (x - (kGridColumns - 1) / 2.0f), 0.5f * 0.25f * (y - (kGridRows - 1) / 2.0f),
              0.25f * (z - (kGridLayers - 1) / 2.0f));
}

float SceneBordersWithus::fadeFromBlack(float u) { return rampOf(13.75f, 3.25f).smoothOut(u, 1, 1); }

void SceneBordersWithus::colourGrid(const RecipeSlots&, Material&, Material&) { colourCubes(4517); }

void SceneBordersWithus::colourCubes(int seed) {
  for (int i = 0; i < cubeCount; ++i) {
    engineSrand(static_cast<unsigned int>(seed));
    float s[12];
    for (float& d : s) d = randomSigned();
    glowMaterial.colourScale = Vec3(2.5f + 2.5f * s[0], 2.5f + 2.5f * s[1], 2.5f + 2.5f * s[2]) * 1.5f;
    normalMaterial.colourScale = Vec3(1.5f + 1.5f * s[3], 1.5f + 1.5f * s[4], 1.5f + 1.5f * s[5]) * 1.5f;
    normalMaterial.colourOffset = Vec3(s[6] + 1.0f, s[7] + 1.0f, s[8] + 1.0f) * 0.1f;
    glowMaterial.colourOffset = Vec3(s[9] + 1.0f, s[10] + 1.0f, s[11] + 1.0f) * 0.05f;
    finishCubeColours(i, normalMaterial, glowMaterial);
  }
}

void SceneBordersWithus::animateCamera() {
  const Vec3 p(0.01234f * T, 0.03234f * T, 0.023345f * T);
  camera->zoom = 0.32f * fs(0, p, 7) + 0.52f;
  camera->roll = 173.2f * fs(1, p, 7);
  camera->position.z = 6.2f * fs(2, p, 7) - 10.0f;
  world.softShadowMaskBlurLoops = static_cast<int>(softShadowMaskBlurLoops);
}

void SceneBordersWithus::animateGrid() { driftGridThroughNoise(*this, U(), true); }

void SceneBordersWithus::drawOverlays() { drawFullViewTint(0.0f, fadeFromBlack(U())); }
