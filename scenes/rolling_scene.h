// What the three rolling scenes of the last act share: the gradient-noise flow field that carries
// their boxes (in three variants), the per-cube rotation base points, the camera that drifts on cubed
// fractal noise while looking at the origin, the light on the recipe's path turned half a circle
// (optionally shrunk), halos orbiting that light, and the dark particle specks.
//
// The flow field warps a point (with the cube's index and a time) into a sample point and returns an
// amplitude times three fractal sums of the scene's generators there. It draws no random numbers.
#pragma once

#include <string>

#include "engine/vec3.h"
#include "scenes/scene_recipe.h"

class GradientNoise;
class TextureManager;
struct Material;

enum class FlowVariant { Rollin, Rollout, Rollus };

// The warped sample point of the flow field for point p, cube index n and time t.
Vec3 flowSample(FlowVariant variant, const Vec3& p, int n, float t);
// The factor on the three fractal sums: 12.5, 12.5 or 6.5.
float flowAmplitude(FlowVariant variant);
// sample := flowSample(point, index, time); point := amplitude * (fs(noise[0], sample, 6),
// fs(noise[1], sample, 7), fs(noise[2], sample, 6)), the sums made in the order x, y, z.
void flowPosition(FlowVariant variant, GradientNoise* const noise[3], Vec3& sample, Vec3& point,
                  int index, float time);

// The materials of the backdrop and ring common to the rolling scenes: normal colour offset
// normalOffset * 0.75, glow colour offset (1, 1, 1) * 0.05, normal alpha offset 0, normal colour
// scale (0.56, 0.74, 1.526) * 5.1, glow colour scale glowScale * 1.5, `layers` texture layers, and
// layer 0 in mode 1 with "planartexture" in both.
void rollingBackdropMaterials(Material& normal, Material& glow, const TextureManager& textures,
                              const Vec3& normalOffset, const Vec3& glowScale, int layers);
// Layer `layer` of the material as the cube map "cubemap.bill" in mode `mode`.
void cubeMapLayer(Material& material, int layer, int mode, const TextureManager& textures);

// Material changes before the grid of the rolling scenes: the cubes' surface "tarvish" tinted amber,
// with the glow pass's colour offset (1, 1, 1) * glowOffset.
void rollingGridMaterials(Material& normal, Material& glow, const TextureManager& textures,
                          float glowOffset);

// The colour-pass formulas of the rolling scenes from the three signed draws: the glow and normal
// colour scales scaled by glowScale and normalScale, the normal colour offset by normalOffset.
// Returns the unscaled offset vector (0.5 + 0.4 s1, 0.5 + 0.4 s2, 0.5 + 0.4 s3).
Vec3 rollingColours(Material& normal, Material& glow, float s1, float s2, float s3, float glowScale,
                    float normalScale, float normalOffset);

// The slots all rolling scenes share: the class name, `cubes` grid cubes, generators of log2 size 6,
// a ring of 100 boxes at z 9 with twist 50, a rotation spread of 186, and dark specks as particles
// made by `particleSetup`.
RecipeSlots rollingSlots(const char* className, int cubes, unsigned int particles, ParticleSetup particleSetup);

// The halo slots of the rolling scenes: `count` halos of "bill_d2ch", white at 0.65, after a reseed.
void rollingHaloSlots(RecipeSlots& slots, unsigned int count, const Vec3& size, float alpha);

// A dark particle speck: size 0.15 + 0.025 s, then draws d1, d2, d3 placing it at
// (spread * d3, spread * d2, depth * d1); opaque black, without glow copies.
void darkSpeck(Billboard& particle, float spread, float depth);

class RollingScene : public RecipeScene {
 public:
  RollingScene(DemoApp* app, const std::string& key, FlowVariant variant);
  ~RollingScene() override;

  // The scene's variant of the flow field on its own generators.
  void flowPosition(Vec3& sample, Vec3& point, int index, float time);

  // Per grid cube, the point the flow field turns into its rotation (made after build()).
  Vec3* rotationBases = nullptr;

 protected:
  // rotationBases[k] := basePositions[k] * scale.
  void makeRotationBases(float scale);

  // position := (f.x |fs(noise0, p, xOctaves)|^3, f.y |fs(noise1, p, 4)|^3,
  // f.z |fs(noise2, p, 4)|^3 - 10), each cube in double precision; look := the origin - position.
  void placeCamera(const Vec3& p, const Vec3& f, int xOctaves);

  // Halo h at amplitude * (sinf(0.34123 h + 0.2 T), cosf(0.2823 h + 0.314 T),
  // cosf(sinf(0.74342 h + 0.2 T))) from the light.
  void orbitHalos(const Vec3& amplitude);

  // The recipe's light path at angle 0.5 clock + pi, its x and y scaled by lightScale.
  Vec3 lightPosition() override;

  // The clock the scene's light and flow field run on: S, shifted by clockShift.
  float sceneClock() const { return S + clockShift; }

  float clockShift = 0.0f;
  float lightScale = 1.0f;

 private:
  FlowVariant variant_;
};
