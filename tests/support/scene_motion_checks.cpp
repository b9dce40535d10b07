/*
 * Computes the expected animation values that a test compares against a timeline scene: a
 * NoiseField rebuilt from three seeds, the light path and halo positions worked out in double
 * precision, particle drift, raised-cosine ramps and beat trains, and the cube-cloud scatter. The
 * expect functions read the scene's world through its index table and its billboard list, where
 * halos come first and particles follow. Each component is compared within a tolerance that grows
 * with the expected value's size. drawSceneFrame sets the scene clock one delta back, so the
 * harness frame lands it on the wanted scene time.
 */
#include "support/scene_motion_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "scenes/scene_recipe.h"
#include "support/scene_harness.h"

NoiseField::NoiseField(int log2Size, unsigned int seed0, unsigned int seed1, unsigned int seed2) {
  // One generator is built per seed, in order, so fs(0..2) use seed0..seed2. at() throws for any n
  // outside 0..2.
  for (unsigned int seed : {seed0, seed1, seed2}) generators_.emplace_back(log2Size, seed);
}

float NoiseField::fs(int n, const Vec3& p, int octaves) { return generators_.at(n).fractalSum(p, octaves); }

void drawSceneFrame(SceneHarness& harness, Scene& scene, int sceneMs, int demoMs, int deltaMs) {
  // The clock starts one delta early because the frame adds deltaMs to it: sceneMs 1000 with delta
  // 40 starts at 960 and reads 1000 after the frame.
  scene.time = sceneMs - deltaMs;
  harness.frame(demoMs, deltaMs);
}

// Entry 0 of objectIndices is never used for a grid cube, so cube k is entry k + 1. The world
// lookup uses at(), which throws on an index past the end.
Object3D& gridCubeOf(RecipeScene& scene, int k) { return *scene.world.objects.at(scene.objectIndices[k + 1]); }

Billboard& billboardOf(RecipeScene& scene, unsigned int j) { return *scene.world.billboards.at(j); }

Object3D& lightOf(RecipeScene& scene) { return *scene.world.objects.at(scene.lightIndex); }

// The tolerance is relative above magnitude 1 and absolute below it: expected 250 allows 0.025,
// and expected 0.3 allows 1e-4.
float closeTo(float expected) { return 1e-4f * std::max(1.0f, std::fabs(expected)); }

void expectVecNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, closeTo(expected.x)) << what << " x";
  EXPECT_NEAR(actual.y, expected.y, closeTo(expected.y)) << what << " y";
  EXPECT_NEAR(actual.z, expected.z, closeTo(expected.z)) << what << " z";
}

CameraPose poseOf(const Camera& camera) {
  CameraPose pose;
  pose.position = camera.position;
  pose.look = camera.look;
  pose.zoom = camera.zoom;
  pose.fov = camera.fov;
  pose.roll = camera.roll;
  return pose;
}

void expectCameraPose(const Camera& camera, const CameraPose& expected) {
  expectVecNear(camera.position, expected.position, "camera position");
  expectVecNear(camera.look, expected.look, "camera look");
  EXPECT_NEAR(camera.zoom, expected.zoom, closeTo(expected.zoom)) << "camera zoom";
  EXPECT_NEAR(camera.fov, expected.fov, closeTo(expected.fov)) << "camera fov";
  EXPECT_NEAR(camera.roll, expected.roll, closeTo(expected.roll)) << "camera roll";
}

Vec3 recipeLightPosition(double angle) {
  // The position is worked out in double and rounded to float once. Angle 0 gives (12.5, 0, -9).
  return Vec3(static_cast<float>(12.5 * std::cos(angle)), static_cast<float>(10.5 * std::sin(0.5 * angle)), -9.0f);
}

Vec3 recipeHaloPosition(unsigned int h, float T, const Vec3& light) {
  // The halo index enters each formula as a phase offset. Halo 0 at T 0 sits at light + (0, 0.18,
  // 0.03).
  const double n = h;
  return Vec3(static_cast<float>(0.16 * std::sin(0.14123 * n + 0.2 * T) + light.x),
              static_cast<float>(0.18 * std::cos(0.314 * T + 0.1823 * n) + light.y),
              static_cast<float>(0.03 * std::cos(std::sin(0.74342 * n + 0.2 * T)) + light.z));
}

void expectLightAndHalos(RecipeScene& scene, double lightAngle, float T) {
  Object3D& light = lightOf(scene);
  const Vec3 at = recipeLightPosition(lightAngle);
  expectVecNear(light.position, at, "light position");
  // The direction is normalised in double from the float light position, so it is rounded only
  // once. At (12.5, 0, -9) the length is about 15.40 and the direction about (-0.812, 0, 0.584).
  const double length = std::sqrt(double(at.x) * at.x + double(at.y) * at.y + double(at.z) * at.z);
  const Vec3 towardsOrigin(static_cast<float>(-at.x / length), static_cast<float>(-at.y / length),
                           static_cast<float>(-at.z / length));
  expectVecNear(light.lightSettings()->spotDirection, towardsOrigin, "spot direction");
  // Halos are billboards 0 to haloCount - 1. Each is expected around the worked-out light
  // position, not the light position the scene reports.
  for (unsigned int h = 0; h < scene.haloCount; ++h)
    expectVecNear(billboardOf(scene, h).position, recipeHaloPosition(h, T, at), "halo " + std::to_string(h));
}

std::vector<Vec3> particlePositions(RecipeScene& scene) {
  std::vector<Vec3> positions;
  // Particles follow the halos in the billboard list, so particle p is billboard haloCount + p.
  for (unsigned int p = 0; p < scene.particleCount; ++p)
    positions.push_back(billboardOf(scene, scene.haloCount + p).position);
  return positions;
}

Vec3 driftedParticle(NoiseField& field, const Vec3& before, float sampleScale, float zDamping, float dt) {
  // Both the sample point and the step come from the position before the frame, and only z is
  // scaled by zDamping. With sampleScale 0.1, a particle at (10, 20, 30) samples the field at (1,
  // 2, 3).
  const Vec3 p = before * sampleScale;
  return Vec3(before.x + field.fs(0, p, 5) * dt, before.y + field.fs(1, p, 5) * dt,
              before.z + field.fs(2, p, 5) * dt * zDamping);
}

void expectParticlesDrifted(RecipeScene& scene, NoiseField& field, const std::vector<Vec3>& before,
                            const ParticleDrift& drift, float time, float dt,
                            const std::vector<unsigned int>& particles) {
  for (unsigned int p : particles) {
    const Billboard& b = billboardOf(scene, scene.haloCount + p);
    const std::string what = "particle " + std::to_string(p);
    // before is indexed by particle number, so it must hold every particle as particlePositions
    // returned them, not only the chosen ones.
    expectVecNear(b.position, driftedParticle(field, before.at(p), drift.sampleScale, drift.zDamping, dt), what);
    EXPECT_NEAR(b.time, time, closeTo(time)) << what;
    // The time step is compared within an absolute 1e-7, not through closeTo.
    EXPECT_NEAR(b.timeStep, dt, 1e-7f) << what;
  }
}

namespace {

// The envelopes' half-cosine ramp at the normalised position x, raised to `power`: the power in
// double precision, the cosine of the float angle in single precision, clamped to at most 1.
float halfCosine(float x, float power) {
  constexpr double kPi = 3.14159265358979;
  // The power is taken in double, then the angle pi * shaped is formed as a float and passed to
  // cosf. For x 0.5 and power 1 this gives 0.5 - 0.5 cos(pi / 2) = 0.5. The min stops float
  // rounding from pushing the result past 1.
  const float shaped = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(power)));
  const float angle = static_cast<float>(kPi * shaped);
  return std::min(1.0f, static_cast<float>(0.5 - 0.5 * cosf(angle)));
}

}  // namespace

float rampIn(float t, float start, float length, float power) {
  // The start is strict and the end inclusive: t == start gives 0, while t == start + length still
  // goes through halfCosine with x 1.
  if (t <= start) return 0.0f;
  if (t > start + length) return 1.0f;
  return halfCosine((t - start) / length, power);
}

float rampOut(float t, float start, float length) {
  if (t <= start) return 1.0f;
  if (t > start + length) return 0.0f;
  // This mirrors rampIn: x runs from 1 down to 0, so the value falls from 1 to 0, and the power is
  // fixed at 1.
  return halfCosine(1.0f - (t - start) / length, 1.0f);
}

float envelope(float t, float start, float outStart, float length, float outLength, float power) {
  float falling = 0.0f;
  // The fall uses the same power as the rise. Before outStart only the rise shows, and after
  // outStart + outLength the product is 0.
  if (t <= outStart) {
    falling = 1.0f;
  } else if (t <= outStart + outLength) {
    falling = halfCosine(1.0f - (t - outStart) / outLength, power);
  }
  return rampIn(t, start, length, power) * falling;
}

float beatTrains(float t, float firstStart, float secondStart, int beats, float firstWeight) {
  float pulse = 0.0f;
  // Beat i of each train starts 1.875 i after its train's start. Beats of the two trains can
  // overlap and then add, so the sum is not capped at 1.
  for (int i = 0; i < beats; ++i) {
    const float first = firstStart + 1.875f * i;
    const float second = secondStart + 1.875f * i;
    // Each beat rises over 0.6 s from its start and falls over 1 s from start + 0.4, both with
    // power 2. At start + 0.3 the rise is 0.5 - 0.5 cos(pi * 0.25), about 0.146, and the fall is
    // still 1.
    pulse += firstWeight * envelope(t, first, first + 0.4f, 0.6f, 1.0f, 2.0f) +
             envelope(t, second, second + 0.4f, 0.6f, 1.0f, 2.0f);
  }
  return pulse;
}

Vec3 scatteredCube(NoiseField& field, const CloudScatter& scatter, const Vec3& b, int i, float T) {
  // k1 sets how widely the base positions spread in the field: k1 0 gives w 0.002, and k1 1 gives
  // w 0.012.
  const float w = 0.01f * scatter.k1 + 0.002f;
  // The cube number i shifts only the y sample, so cubes with the same base position still sample
  // different points. shear * k2 * b.z also adds to y.
  const Vec3 q(w * b.x + 0.034f * T + 10.0f, w * b.y + scatter.numberStep * i + 10.0f + scatter.shear * scatter.k2 * b.z,
               w * b.z + scatter.zDrift * T + 10.0f);
  return Vec3(6.5f * field.fs(0, q, scatter.octaves[0]), 6.5f * field.fs(1, q, scatter.octaves[1]),
              6.5f * field.fs(2, q, scatter.octaves[2]));
}
