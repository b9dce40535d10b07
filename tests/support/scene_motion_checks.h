// Checks of a timeline scene's animation against values worked out from its description: the noise
// field rebuilt from the scene's own seeds, the recipe's light path and halo orbit, and the
// particles' drift through the field. Everything is read from what the scene holds after a frame
// drawn through the harness: its camera, its light object, its grid cubes (through the index table),
// its halo and particle billboards.
#pragma once

#include <string>
#include <vector>

#include "engine/gradient_noise.h"
#include "engine/vec3.h"

class Billboard;
class Camera;
class Object3D;
class RecipeScene;
class Scene;
class SceneHarness;

// A scene's three noise generators, built afresh from their log2 size and seeds.
class NoiseField {
 public:
  NoiseField(int log2Size, unsigned int seed0, unsigned int seed1, unsigned int seed2);
  // The fractal sum of generator n (0, 1, 2) at p with `octaves` octaves.
  float fs(int n, const Vec3& p, int octaves);

 private:
  std::vector<GradientNoise> generators_;
};

// One frame `deltaMs` after the previous one at demo time `demoMs`, with the scene's clock set so
// that it reads `sceneMs` once the frame has added its delta.
void drawSceneFrame(SceneHarness& harness, Scene& scene, int sceneMs, int demoMs, int deltaMs = 40);

// What the scene holds: grid cube k (0-based, entry k + 1 of the index table), world billboard j
// (halos first, then particles), the light object.
Object3D& gridCubeOf(RecipeScene& scene, int k);
Billboard& billboardOf(RecipeScene& scene, unsigned int j);
Object3D& lightOf(RecipeScene& scene);

// Tolerance for a value of size `expected`: float roundings of the sample points, amplified by
// the steep high octaves of the noise sums.
float closeTo(float expected);
void expectVecNear(const Vec3& actual, const Vec3& expected, const std::string& what);

// The camera fields a check looks at.
struct CameraPose {
  Vec3 position, look;
  float zoom = 0.0f, fov = 0.0f, roll = 0.0f;
};
CameraPose poseOf(const Camera& camera);
void expectCameraPose(const Camera& camera, const CameraPose& expected);

// The recipe's light at angle a: at (12.5 cos a, 10.5 sin(a / 2), -9), its spot turned towards the
// origin; and halo h circling it with the demo time T.
Vec3 recipeLightPosition(double angle);
Vec3 recipeHaloPosition(unsigned int h, float T, const Vec3& light);
// Expectations on the scene's light and every halo after a frame.
void expectLightAndHalos(RecipeScene& scene, double lightAngle, float T);

// Particle positions before a frame, to check the frame's drift against.
std::vector<Vec3> particlePositions(RecipeScene& scene);
// A particle at `before` after one frame of dt seconds through the field sampled at before *
// sampleScale, the z step damped by zDamping.
Vec3 driftedParticle(NoiseField& field, const Vec3& before, float sampleScale, float zDamping, float dt);
// Expectations on chosen particles after a frame: their drift from `before`, `time` and `timeStep`.
struct ParticleDrift {
  float sampleScale = 0.1f;
  float zDamping = 1.0f;
};
void expectParticlesDrifted(RecipeScene& scene, NoiseField& field, const std::vector<Vec3>& before,
                            const ParticleDrift& drift, float time, float dt,
                            const std::vector<unsigned int>& particles);

// The raised-cosine ramps of the time envelopes, as the scenes use them: smoothIn and smoothOut of
// a ramp of `length` from `start` (frequency 1), and the rising-then-falling envelope.
float rampIn(float t, float start, float length, float power = 1.0f);
float rampOut(float t, float start, float length);
float envelope(float t, float start, float outStart, float length, float outLength, float power);
// Two trains of `beats` beats 1.875 s apart, from firstStart (weight firstWeight) and secondStart
// (weight 1); each beat rises over 0.6 s and falls over 1 s from 0.4 s after its start (power 2).
float beatTrains(float t, float firstStart, float secondStart, int beats, float firstWeight);

// How the cube-cloud scenes scatter their grid: cube i (1-based) of base position b goes to 6.5
// times the sums of the three generators (octaves[0 .. 2]) at (w b.x + 0.034 T + 10,
// w b.y + numberStep i + 10 + shear k2 b.z, w b.z + zDrift T + 10), with w = 0.01 k1 + 0.002.
struct CloudScatter {
  float k1, k2;
  float numberStep, shear, zDrift;
  int octaves[3];
};
Vec3 scatteredCube(NoiseField& field, const CloudScatter& scatter, const Vec3& b, int i, float T);
