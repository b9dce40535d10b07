#include "scenes/scene_drift_field.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/billboard.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "scenes/scene_cube_cloud.h"
#include "scenes/scene_overlays.h"
#include "scenes/scene_recipe.h"

float cubedMagnitude(float v) { return static_cast<float>(std::pow(std::fabs(static_cast<double>(v)), 3.0)); }

float wideRingRadius() { return 35.0f + 20.0f * randomUnit(); }

float tallRingHeight() { return 15.0f + 10.0f * randomUnit(); }

void useFieldNoise(RecipeSlots& slots) {
  slots.noiseLog2Size = 6;
  slots.noiseSeeds[0] = 100;
  slots.noiseSeeds[1] = 101;
  slots.noiseSeeds[2] = 102;
}

void useWideRing(RecipeSlots& slots) {
  slots.ringCount = 100;
  slots.ringRadiusY = wideRingRadius;
  slots.ringRadiusX = wideRingRadius;
  slots.ringZ = 9.0f;
  slots.ringTwist = 50.0f;
  slots.ringHeight = tallRingHeight;
}

void useStickBlock(RecipeSlots& slots) {
  slots.gridLoops = {15, 15, 2};
  slots.gridPosition = stickBlockPosition;
  slots.rotationSpread = 186.0f;
  slots.gridScale = stickScale;
}

void useWhiteHalos(RecipeSlots& slots, const char* texture, const Vec3& size) {
  slots.haloCount = 2;
  slots.haloTexture = texture;
  slots.haloSize = size;
  slots.haloAlpha = 0.9f;
  slots.haloBrightness = 0.65f;
  slots.haloFixedColour = true;
}

Vec3 stickBlockPosition(int x, int y, int z, int) {
  return Vec3(0.25f * (x - 7), 0.25f * (y - 7), 0.25f * (z - 0.5f));
}

Vec3 stickScale(int r3) { return Vec3(0.01875f, 4.5f * (0.2f + 0.05f * r3 / 32767.0f), 0.01875f); }

void driftGridThroughNoise(RecipeScene& scene, float rampTime, bool singlePrecisionCosine) {
  const float f1 = rampOf(12.0f, 6.0f).smoothIn(rampTime, 1, 1);
  const float f2 = rampOf(6.0f, 6.0f).smoothIn(rampTime, 1, 1);
  const float g = 0.01f * f1 + 0.012f;
  const float T = scene.T;
  for (int k = 0; k < scene.cubeCount; ++k) {
    Object3D* cube = scene.gridCube(k);
    if (!cube) continue;
    const Vec3 P = scene.basePositions[k];
    const float angle = 12.2f * g * P.x;
    const float wave = singlePrecisionCosine ? 0.123f * cosf(angle)
                                             : static_cast<float>(0.123 * std::cos(static_cast<double>(angle)));
    const Vec3 q(wave + 0.034f * T + 10.0f, g * P.y + 0.3f * f2 * P.z * 0.7f + 10.0f,
                 (0.01f * f1 + 0.002f) * P.z + 10.0f);
    cube->position = Vec3(12.5f * scene.fs(0, q, 6), 12.5f * scene.fs(1, q, 7), 12.5f * scene.fs(2, q, 6));
  }
}

void placeDriftParticle(Billboard& particle) {
  const float k = 0.15f + 0.025f * randomSigned();
  particle.size = Vec3(k, k, 1.0f);
  const float a = randomSigned();
  const float b = randomSigned();
  const float c = randomSigned();
  particle.position = Vec3(9.0f * c, 9.0f * b, 10.0f * a);
}

void cubeMapLayers(Material& normal, Material& glow, const TextureManager& textures, float planarScale) {
  normal.layerCount = glow.layerCount = 2;
  normal.layerMode[0] = glow.layerMode[0] = 1;
  normal.layerTexture[0] = textures.textureId("planartexture");
  glow.layerTexture[0] = textures.textureId("solidnoisebump");
  normal.texScaleU[0] = normal.texScaleV[0] = planarScale;
  glow.texScaleU[0] = glow.texScaleV[0] = 1.0f;

  normal.layerMode[1] = glow.layerMode[1] = 2;
  normal.layerTexture[1] = glow.layerTexture[1] = textures.textureId("cubemap.bill");
  normal.layerIsCubeMap[1] = glow.layerIsCubeMap[1] = 1;
  glow.layerMode[2] = 1;  // outside the drawn layers
}

void tarvishLayers(Material& normal, Material& glow, const TextureManager& textures) {
  normal.layerTexture[0] = glow.layerTexture[0] = textures.textureId("tarvish");
}

void warmCubeColours(Material& normal, Material& glow, float s1, float s2, float s3, float glowFactor) {
  glow.colourScale = Vec3(2.5f + 1.65f * s1, 1.1f + 0.85f * s2, 0.5f + 0.34f * s3) * glowFactor;
  normal.colourScale = Vec3(1.66f + 1.2f * s1, 0.64f + 0.44f * s2, 0.36f + 0.23f * s3) * 0.4f;
  normal.colourOffset = Vec3(0.5f + 0.4f * s1, 0.5f + 0.4f * s2, 0.5f + 0.4f * s3) * 0.125f;
}

float beatFlashAlpha(const float* beats, int beatCount, float s) {
  constexpr float kDecay = 0.75f;
  const float sum = rampOf(0.0f, kDecay).smoothOut(s, 1, 1) + beatFlashSum(beats, beatCount, kDecay, s, 1.0f);
  return static_cast<float>(std::pow(static_cast<double>(sum), 4.0));
}

void drawFullViewTint(float c, float a) {
  if (a == 0.0f) return;
  OverlayFrameOptions frame;
  frame.zShift = 0.5f;
  frame.alphaBlend = true;
  openOverlayFrame(frame);
  drawTintQuad(c, a);
  glEnable(GL_TEXTURE_2D);
  closeOverlayFrame();
}
