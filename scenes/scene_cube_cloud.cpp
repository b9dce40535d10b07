#include "scenes/scene_cube_cloud.h"

#include <cmath>

#include "engine/billboard.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "scenes/scene_recipe.h"

namespace {

void setColours(Material& normal, Material& glow, const CloudColours& c) {
  normal.colourOffset = c.normalOffset;
  glow.colourOffset = c.glowOffset;
  normal.colourScale = c.normalScale;
  glow.colourScale = c.glowScale;
}

}  // namespace

void setPlanarMaterials(Material& normal, Material& glow, const TextureManager& textures,
                        const CloudColours& colours) {
  setColours(normal, glow, colours);
  normal.alphaOffset = 0.0f;
  normal.alphaScale = 1.0f;
  normal.layerCount = glow.layerCount = 1;
  normal.layerMode[0] = glow.layerMode[0] = 1;
  normal.layerTexture[0] = glow.layerTexture[0] = textures.textureId("planartexture");
  normal.texScaleU[0] = normal.texScaleV[0] = glow.texScaleU[0] = glow.texScaleV[0] = 1.0f;
}

void setCubeMaterials(Material& normal, Material& glow, const TextureManager& textures,
                      const CloudColours& colours) {
  normal.layerTexture[0] = glow.layerTexture[0] = textures.textureId("tarvish");
  setColours(normal, glow, colours);
}

void setCubePalette(Material& normal, Material& glow, float s1, float s2, float s3, const CubePalette& p) {
  glow.colourScale = Vec3(2.5f + 1.65f * s1, 1.1f + 0.85f * s2, 0.5f + 0.34f * s3) * p.glowScale;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * p.glowOffset;
  normal.colourScale = Vec3(1.66f + 1.2f * s1, 0.64f + 0.44f * s2, 0.36f + 0.23f * s3) * p.normalScale;
  normal.colourOffset = Vec3(0.5f + 0.4f * s1, 0.5f + 0.4f * s2, 0.5f + 0.4f * s3) * p.normalOffset;
}

void setHaloSizes(RecipeScene& scene, const Vec3& size) {
  for (unsigned int h = 0; h < scene.haloCount; ++h) {
    if (Billboard* b = scene.halo(h)) b->size = size;
  }
}

Vec3 smallCubeScale(int r3) { return Vec3(0.25f, 0.2f + 0.05f * r3 / 32767.0f, 0.25f); }

Vec3 drawParticleSizeAndPlace(Billboard& particle, float sizeBase, float sizeSpread) {
  const float k = sizeBase + sizeSpread * randomSigned();
  particle.size = Vec3(k, k, 1.0f);
  const float a = randomSigned();
  const float b = randomSigned();
  const float c = randomSigned();
  return Vec3(a, b, c);
}

Fade rampOf(float start, float length) {
  Fade f;
  f.start = start;
  f.length = length;
  return f;
}

Fade envelopeOf(float start, float outStart, float length, float outLength) {
  Fade f = rampOf(start, length);
  f.outStart = outStart;
  f.outLength = outLength;
  return f;
}

float beatTrainPulse(float t, const BeatTrains& trains) {
  float pulse = 0.0f;
  for (int i = 0; i < trains.beats; ++i) {
    const float first = trains.firstStart + 1.875f * i;
    const float second = trains.secondStart + 1.875f * i;
    pulse += trains.firstWeight * envelopeOf(first, first + 0.4f, 0.6f, 1.0f).smoothInOut(t, 1, 2) +
             trains.secondWeight * envelopeOf(second, second + 0.4f, 0.6f, 1.0f).smoothInOut(t, 1, 2);
  }
  return pulse;
}

void scatterCubes(RecipeScene& scene, float k1, float k2, const ScatterField& field) {
  const float w = 0.01f * k1 + 0.002f;
  const float T = scene.T;
  for (int i = 1; i <= scene.cubeCount; ++i) {
    Object3D* cube = scene.gridCube(i - 1);
    if (!cube) continue;
    const Vec3& b = scene.basePositions[i - 1];
    const Vec3 p(w * b.x + 0.034f * T + 10.0f,
                 w * b.y + field.numberStep * i + 10.0f + field.shear * k2 * b.z * field.shearTail,
                 w * b.z + field.zDrift * T + 10.0f);
    cube->position = Vec3(6.5f * scene.fs(0, p, field.octaves[0]), 6.5f * scene.fs(1, p, field.octaves[1]),
                          6.5f * scene.fs(2, p, field.octaves[2]));
  }
}
