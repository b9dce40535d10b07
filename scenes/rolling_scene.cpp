#include "scenes/rolling_scene.h"

#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/gradient_noise.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"

namespace {

constexpr double kPi = 3.14159265358979;

}  // namespace

Vec3 flowSample(FlowVariant variant, const Vec3& p, int n, float t) {
  const float fn = static_cast<float>(n);
  switch (variant) {
    case FlowVariant::Rollin:
      return Vec3(0.123f * cosf(0.012f * 12.2f * p.x) + 0.002234f * (0.6f * fn) + 0.034f * t + 10.0f,
                  0.012f * p.y + 0.004123f * (0.6f * fn) + 10.0f, 0.012f * p.z + 10.0f);
    case FlowVariant::Rollout:
      return Vec3(static_cast<float>(0.123f * std::sin(0.012f * 12.2f * p.x)) + 0.0003f * fn + 0.034f * t +
                      10.0f,
                  0.012f * p.y + 10.0f, 0.012f * p.z + 10.0f);
    case FlowVariant::Rollus:
      return Vec3(0.012f * 1.2f * p.x + 0.014f * t + 10.0f, 3.3f * cosf(0.42f * p.y) + 10.0f,
                  8.321f * sinf(0.02f * 11.2f * p.z + 0.004112f * t) + 0.00323f * t + 10.0f);
  }
  return p;
}

float flowAmplitude(FlowVariant variant) { return variant == FlowVariant::Rollus ? 6.5f : 12.5f; }

void flowPosition(FlowVariant variant, GradientNoise* const noise[3], Vec3& sample, Vec3& point,
                  int index, float time) {
  sample = flowSample(variant, point, index, time);
  const float x = noise[0]->fractalSum(sample, 6);
  const float y = noise[1]->fractalSum(sample, 7);
  const float z = noise[2]->fractalSum(sample, 6);
  point = Vec3(x, y, z) * flowAmplitude(variant);
}

void rollingBackdropMaterials(Material& normal, Material& glow, const TextureManager& textures,
                              const Vec3& normalOffset, const Vec3& glowScale, int layers) {
  normal.colourOffset = normalOffset * 0.75f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.05f;
  normal.alphaOffset = 0.0f;
  normal.colourScale = Vec3(0.56f, 0.74f, 1.526f) * 5.1f;
  glow.colourScale = glowScale * 1.5f;
  normal.layerCount = glow.layerCount = layers;
  normal.layerMode[0] = glow.layerMode[0] = 1;
  normal.layerTexture[0] = glow.layerTexture[0] = textures.textureId("planartexture");
}

void cubeMapLayer(Material& material, int layer, int mode, const TextureManager& textures) {
  material.layerMode[layer] = mode;
  material.layerTexture[layer] = textures.textureId("cubemap.bill");
  material.layerIsCubeMap[layer] = 1;
}

void rollingGridMaterials(Material& normal, Material& glow, const TextureManager& textures,
                          float glowOffset) {
  normal.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * 0.5f;
  glow.colourOffset = Vec3(1.0f, 1.0f, 1.0f) * glowOffset;
  normal.colourScale = Vec3(1.66f, 0.64f, 0.36f) * 5.1f;
  glow.colourScale = Vec3(2.5f, 1.1f, 0.5f) * 1.5f;
  normal.layerTexture[0] = glow.layerTexture[0] = textures.textureId("tarvish");
}

Vec3 rollingColours(Material& normal, Material& glow, float s1, float s2, float s3, float glowScale,
                    float normalScale, float normalOffset) {
  glow.colourScale = Vec3(2.5f + 1.65f * s1, 1.1f + 0.85f * s2, 0.5f + 0.34f * s3) * glowScale;
  normal.colourScale = Vec3(1.66f + 1.2f * s1, 0.64f + 0.44f * s2, 0.36f + 0.23f * s3) * normalScale;
  const Vec3 offset(0.5f + 0.4f * s1, 0.5f + 0.4f * s2, 0.5f + 0.4f * s3);
  normal.colourOffset = offset * normalOffset;
  return offset;
}

RecipeSlots rollingSlots(const char* className, int cubes, unsigned int particles, ParticleSetup particleSetup) {
  RecipeSlots s;
  s.className = className;
  s.cubeCount = cubes;
  s.noiseLog2Size = 6;
  s.ringCount = 100;
  s.ringZ = 9.0f;
  s.ringTwist = 50.0f;
  s.rotationSpread = 186.0f;
  s.particleCount = particles;
  s.particleSetup = particleSetup;
  return s;
}

void rollingHaloSlots(RecipeSlots& slots, unsigned int count, const Vec3& size, float alpha) {
  slots.haloCount = count;
  slots.haloReseed = true;
  slots.haloTexture = "bill_d2ch";
  slots.haloSize = size;
  slots.haloAlpha = alpha;
  slots.haloBrightness = 0.65f;
  slots.haloFixedColour = true;
}

void darkSpeck(Billboard& b, float spread, float depth) {
  const float k = 0.15f + 0.025f * randomSigned();
  b.size = Vec3(k, k, 1.0f);
  const float d1 = randomSigned();
  const float d2 = randomSigned();
  const float d3 = randomSigned();
  b.position = Vec3(spread * d3, spread * d2, depth * d1);
  b.alpha = 1.0f;
  b.colour = Vec3(0.0f, 0.0f, 0.0f);
}

RollingScene::RollingScene(DemoApp* demo, const std::string& key, FlowVariant variant)
    : RecipeScene(demo, key), variant_(variant) {}

RollingScene::~RollingScene() { delete[] rotationBases; }

void RollingScene::flowPosition(Vec3& sample, Vec3& point, int index, float time) {
  GradientNoise* const noise[3] = {noise0, noise1, noise2};
  ::flowPosition(variant_, noise, sample, point, index, time);
}

void RollingScene::makeRotationBases(float scale) {
  rotationBases = new Vec3[cubeCount > 0 ? cubeCount : 1];
  for (int k = 0; k < cubeCount; ++k) rotationBases[k] = basePositions[k] * scale;
}

void RollingScene::placeCamera(const Vec3& p, const Vec3& f, int xOctaves) {
  auto cube = [](float v) { return static_cast<float>(std::pow(std::fabs(v), 3.0)); };
  const float x = cube(fs(0, p, xOctaves));
  const float y = cube(fs(1, p, 4));
  const float z = cube(fs(2, p, 4));
  camera->position = Vec3(f.x * x, f.y * y, f.z * z - 10.0f);
  camera->look = Vec3(0.0f, 0.0f, 0.0f) - camera->position;
}

void RollingScene::orbitHalos(const Vec3& amplitude) {
  const Object3D* l = light();
  const Vec3 lightAt = l ? l->position : Vec3();
  for (unsigned int h = 0; h < haloCount; ++h) {
    Billboard* b = halo(h);
    if (!b) break;
    const float fh = static_cast<float>(h);
    b->position = Vec3(amplitude.x * sinf(0.34123f * fh + 0.2f * T), amplitude.y * cosf(0.2823f * fh + 0.314f * T),
                       amplitude.z * cosf(sinf(0.74342f * fh + 0.2f * T))) +
                  lightAt;
  }
}

Vec3 RollingScene::lightPosition() {
  const double a = 0.5 * sceneClock() + kPi;
  return Vec3(static_cast<float>(12.5 * std::cos(a) * lightScale),
              static_cast<float>(10.5 * std::sin(0.5 * a) * lightScale), -9.0f);
}
