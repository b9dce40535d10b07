#include "scenes/scene_borders_withyou.h"

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "scenes/scene_cube_cloud.h"
#include "scenes/scene_drift_field.h"

const float SceneBordersWithyou::kBeats[5] = {1.0f, 2.8f, 3.8f, 4.8f, 6.5f};

namespace {

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  normal.colourOffset = Vec3(0.4f, 0.4f, 1.82f) * 0.35f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.15f;
  normal.alphaOffset = 0.0f;
  normal.colourScale = Vec3(0.56f, 0.74f, 1.526f) * 5.1f;
  glow.colourScale = Vec3(1.15f, 0.76f, 0.3f) * 3.5f;
  normal.alphaScale = 1.0f;
  normal.layerCount = glow.layerCount = 3;

  normal.layerMode[0] = glow.layerMode[0] = 1;
  normal.layerTexture[0] = textures.textureId("planartexture");
  glow.layerTexture[0] = textures.textureId("solidnoisebump");
  normal.texScaleU[0] = normal.texScaleV[0] = 3.0f;
  glow.texScaleU[0] = glow.texScaleV[0] = 1.0f;

  normal.layerMode[1] = glow.layerMode[1] = 1;
  normal.layerTexture[1] = glow.layerTexture[1] = textures.textureId("billbig");
  normal.layerIs3D[1] = glow.layerIs3D[1] = 1;

  normal.layerMode[2] = 2;
  glow.layerMode[2] = 1;
  normal.layerTexture[2] = glow.layerTexture[2] = textures.textureId("cubemap.bill");
  normal.layerIsCubeMap[2] = glow.layerIsCubeMap[2] = 1;
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  tarvishLayers(normal, glow, textures);
  normal.texScaleU[0] = normal.texScaleV[0] = 0.5f;
  normal.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.15f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.01f;
  normal.colourScale = Vec3(1.66f, 0.64f, 0.36f) * 5.1f;
  glow.colourScale = Vec3(2.5f, 1.1f, 0.5f) * 1.5f;
}

Vec3 carpetPosition(int x, int y, int z, int) {
  return Vec3(0.25f * (x - 12), 0.25f * (y - 12), 0.25f * z);
}

Vec3 flatCubeScale(int r3) { return Vec3(0.125f, 0.5f * (0.2f + 0.05f * r3 / 32767.0f), 0.125f); }

// Groups of 625: the whole carpet is one group with one colour set.
unsigned int carpetSeed(int i) { return 1445430u + static_cast<unsigned int>((i / 625) % 3); }

void carpetColours(Material& normal, Material& glow, float s1, float s2, float s3) {
  warmCubeColours(normal, glow, s1, s2, s3, 0.5f);
}

void duskParticle(Billboard& b, unsigned int) {
  placeDriftParticle(b);
  b.alpha = 0.75f;
  b.colour = Vec3(0.08f, 0.11f, 0.3f);
  b.glow = false;
  b.glowSpread = randomUnit();
}

RecipeSlots withyouSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithyou";
  s.timeOffset = 59.0f - 64.0f;
  s.indexTableSize = 635;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(12.5f, 12.5f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 625;
  useFieldNoise(s);
  useWideRing(s);
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 234;
  s.gridLoops = {25, 25, 1};
  s.gridPosition = carpetPosition;
  s.rotationSpread = 186.0f;
  s.gridScale = flatCubeScale;
  s.colourSeed = carpetSeed;
  s.colourFormula = carpetColours;
  useWhiteHalos(s, "billbig", Vec3(8.0f, 2.0f, 5.0f));
  s.particleCount = 100;
  s.particleSetup = duskParticle;
  return s;
}

}  // namespace

SceneBordersWithyou::SceneBordersWithyou(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  particleSampleScale = 0.15f;
  particleZDamping = 0.75f;
  glowPassLit = true;
  blurPasses = 7;
  build(withyouSlots());
}

SceneBordersWithyou::~SceneBordersWithyou() = default;

float SceneBordersWithyou::flashAlpha(float s) { return beatFlashAlpha(kBeats, 5, s); }

void SceneBordersWithyou::animateCamera() {
  const Vec3 p(0.01234f * T, 0.03234f * T, 0.023345f * T);
  camera->position = Vec3(2.32f * fs(0, p, 7), 343.2f * cubedMagnitude(fs(1, p, 7)), 2.2f * fs(2, p, 7) - 10.0f);
  camera->look = Vec3(0.0f, 0.0f, 0.0f) - camera->position;
}

// The carpet point goes through coarse noise first; finer noise is then sampled at the warped point.
void SceneBordersWithyou::animateGrid() {
  const float u = U();
  const float f1 = rampOf(12.0f, 6.0f).smoothIn(u, 1, 1);
  const float f2 = rampOf(6.0f, 6.0f).smoothIn(u, 1, 1);
  const float g = 0.01f * f1;
  for (int k = 0; k < cubeCount; ++k) {
    Object3D* cube = gridCube(k);
    if (!cube) continue;
    Vec3 P = basePositions[k];
    Vec3 q((g + 0.012f) * P.x + 0.034f * T + 10.0f, (g + 0.012f) * P.y + 0.3f * f2 * P.z * 0.7f + 10.0f,
           (g + 0.002f) * P.z + 10.0f);
    P = Vec3(12.5f * fs(0, q, 2), 12.5f * fs(1, q, 1), 12.5f * fs(2, q, 2));
    q = Vec3((g + 0.0512f) * P.x + 20.0f, (g + 0.06712f) * P.y + 20.0f, (g + 0.0702f) * P.z + 20.0f);
    cube->position = Vec3(6.5f * fs(0, q, 6), 6.5f * fs(1, q, 5), 6.5f * fs(2, q, 6));
  }
}

void SceneBordersWithyou::animateParticle(Billboard& particle, unsigned int) { particle.time = U(); }

void SceneBordersWithyou::drawOverlays() { drawFullViewTint(1.0f, flashAlpha(S)); }
