/*
 * Reference formulas and assertions for the timeline scenes' motion tests. The formulas give the
 * ramps, envelopes, beat pulses, light path, halo and particle positions a scene is expected to
 * produce. Some are written in float or in double to match a chosen Precision. The helpers compare
 * a RecipeScene's camera, light, cubes, halos and particles after a frame against those values.
 * NoiseField holds three generators that the drift and flow formulas sample, one per axis.
 * expectMotion ties them together. For each moment it builds the expected frame and saves the
 * particle positions. It then draws with the scene clock set and checks each listed field.
 */
#include "support/scene_motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "scenes/scene_recipe.h"
#include "support/scene_harness.h"

// Three generators of the same size, indexed 0 .. 2 by fs; the seed order decides which axis gets
// which noise.
NoiseField::NoiseField(int log2Size, unsigned int seed0, unsigned int seed1, unsigned int seed2) {
  for (unsigned int seed : {seed0, seed1, seed2}) generators_.emplace_back(log2Size, seed);
}

// at() throws for an index outside 0 .. 2.
float NoiseField::fs(int n, const Vec3& p, int octaves) { return generators_.at(n).fractalSum(p, octaves); }

// Evaluated in double with pow and then narrowed; the sign is dropped, so -2 gives 8.
float magnitudeCubed(float v) { return static_cast<float>(std::pow(std::fabs(static_cast<double>(v)), 3.0)); }

namespace {

// The envelopes' half-cosine ramp at the normalised position x, raised to `power`: the power in
// double precision, the cosine of the float angle in single precision, clamped to at most 1.
float halfCosine(float x, float power) {
  // The power shapes x before the angle: x = 0.5 with power 2 gives 0.25, an angle of pi/4, and a
  // result of about 0.146.
  constexpr double kPi = 3.14159265358979;
  const float shaped = static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(power)));
  const float angle = static_cast<float>(kPi * shaped);
  // The min keeps rounding from giving a value above 1.
  return std::min(1.0f, static_cast<float>(0.5 - 0.5 * cosf(angle)));
}

}  // namespace

float rampIn(float t, float start, float length, float power) {
  // t equal to start counts as not begun. Up to and including start + length the value ramps, and
  // at the end halfCosine(1) gives 1.
  if (t <= start) return 0.0f;
  if (t > start + length) return 1.0f;
  return halfCosine((t - start) / length, power);
}

float rampOut(float t, float start, float length) {
  if (t <= start) return 1.0f;
  if (t > start + length) return 0.0f;
  // The rising ramp run backwards with power 1: halfway through gives 0.5.
  return halfCosine(1.0f - (t - start) / length, 1.0f);
}

float envelope(float t, float start, float outStart, float length, float outLength, float power) {
  float falling = 0.0f;
  // Full until outStart, then a half-cosine fall over outLength shaped by the same power, and 0
  // after that. The result is that fall times the rise.
  if (t <= outStart) {
    falling = 1.0f;
  } else if (t <= outStart + outLength) {
    falling = halfCosine(1.0f - (t - outStart) / outLength, power);
  }
  return rampIn(t, start, length, power) * falling;
}

float beatPulseAt(float S) {
  static const float beats[] = {1.0f,  2.9f,  3.9f,  4.9f,  6.5f,  7.5f,  8.5f,  10.3f, 11.3f, 12.3f, 14.0f, 15.0f,
                                16.0f, 17.8f, 18.8f, 19.8f, 21.5f, 22.5f, 23.5f, 25.0f, 26.0f, 27.0f, 29.0f};
  // The first term falls from 1 at S <= 0 over 0.75. Each beat adds its own fall-off only once S
  // has passed it. At S = 1.375 the sum is 0 + 0.5, so the result is 0.0625.
  float sum = rampOut(S, 0.0f, 0.75f);
  for (float beat : beats)
    if (S > beat) sum += rampOut(S, beat, 0.75f);
  // The fourth power sharpens each pulse and keeps a sum of 0 at 0.
  return static_cast<float>(std::pow(sum, 4.0));
}

float beatTrains(float t, float firstStart, float secondStart, int beats, float firstWeight) {
  float pulse = 0.0f;
  for (int i = 0; i < beats; ++i) {
    // Both trains repeat every 1.875. Each envelope rises over 0.6 from its start and begins to
    // fall 0.4 after it, over 1.0, with power 2.
    const float first = firstStart + 1.875f * i;
    const float second = secondStart + 1.875f * i;
    // Only the first train is weighted; the second always counts fully.
    pulse += firstWeight * envelope(t, first, first + 0.4f, 0.6f, 1.0f, 2.0f) +
             envelope(t, second, second + 0.4f, 0.6f, 1.0f, 2.0f);
  }
  return pulse;
}

Vec3 lightPathAt(double angle, float scale) {
  // x follows the full angle and y half of it, so the path repeats every 4 pi. z is fixed at -9
  // and is not scaled.
  return Vec3(static_cast<float>(12.5 * std::cos(angle)) * scale,
              static_cast<float>(10.5 * std::sin(0.5 * angle)) * scale, -9.0f);
}

Vec3 towardsOrigin(const Vec3& from, Precision precision) {
  // Single subtracts and divides in float through Vec3. Double sums the squares and takes the root
  // in double, narrowing only the quotients.
  if (precision == Precision::Single) return (Vec3(0, 0, 0) - from) / from.length();
  const double length = std::sqrt(double(from.x) * from.x + double(from.y) * from.y + double(from.z) * from.z);
  return Vec3(static_cast<float>(-from.x / length), static_cast<float>(-from.y / length),
              static_cast<float>(-from.z / length));
}

// Same constants in both branches. Single rounds every step in float, while Double adds the light
// before narrowing, so the two can differ in the last bits.
Vec3 haloWobble(unsigned int h, float T, const Vec3& light, Precision precision) {
  if (precision == Precision::Single) {
    const float fh = static_cast<float>(h);
    return light + Vec3(0.16f * sinf(0.14123f * fh + 0.2f * T), 0.18f * cosf(0.314f * T + 0.1823f * fh),
                        0.03f * cosf(sinf(0.74342f * fh + 0.2f * T)));
  }
  const double n = h;
  return Vec3(static_cast<float>(0.16 * std::sin(0.14123 * n + 0.2 * T) + light.x),
              static_cast<float>(0.18 * std::cos(0.314 * T + 0.1823 * n) + light.y),
              static_cast<float>(0.03 * std::cos(std::sin(0.74342 * n + 0.2 * T)) + light.z));
}

Vec3 haloOrbit(unsigned int h, float T, const Vec3& light, const Vec3& amplitude) {
  const float fh = static_cast<float>(h);
  // Same form as the float haloWobble but with its own x and y phase constants and a separate
  // amplitude per axis.
  return light + Vec3(amplitude.x * sinf(0.34123f * fh + 0.2f * T), amplitude.y * cosf(0.2823f * fh + 0.314f * T),
                      amplitude.z * cosf(sinf(0.74342f * fh + 0.2f * T)));
}

Vec3 driftedParticle(NoiseField& field, const Vec3& before, const ParticleDrift& drift, float dt) {
  // Noise is sampled at the scaled old position and added times dt on each axis; the z step is
  // also multiplied by zDamping.
  const Vec3 p = before * drift.sampleScale;
  return Vec3(before.x + field.fs(0, p, 5) * dt, before.y + field.fs(1, p, 5) * dt,
              before.z + field.fs(2, p, 5) * dt * drift.zDamping);
}

Vec3 stickInNoiseField(NoiseField& field, const Vec3& P, float rampTime, float T, Precision precision) {
  // f1 ramps in over rampTime 12 .. 18 and f2 over 6 .. 12. As f1 goes from 0 to 1, the sample
  // spacing g grows from 0.012 to 0.022.
  const float f1 = rampIn(rampTime, 12.0f, 6.0f);
  const float f2 = rampIn(rampTime, 6.0f, 6.0f);
  const float g = 0.01f * f1 + 0.012f;
  const float bend = precision == Precision::Single
                         ? 0.123f * cosf(12.2f * g * P.x)
                         : static_cast<float>(0.123 * std::cos(static_cast<double>(12.2f * g * P.x)));
  // The +10 on each axis moves the samples away from the field's origin; z spacing grows with f1
  // and y takes a z shear that grows with f2.
  const Vec3 q(bend + 0.034f * T + 10.0f, g * P.y + 0.3f * f2 * P.z * 0.7f + 10.0f,
               (0.01f * f1 + 0.002f) * P.z + 10.0f);
  return Vec3(field.fs(0, q, 6), field.fs(1, q, 7), field.fs(2, q, 6)) * 12.5f;
}

Vec3 rollingFlow(RollingFlow kind, NoiseField& field, const Vec3& p, int n, float t) {
  const float fn = static_cast<float>(n);
  Vec3 sample;
  // Bars and Column use 12.5; Formation sets 6.5 below.
  float amplitude = 12.5f;
  switch (kind) {
    case RollingFlow::Bars:
      sample = Vec3(0.123f * cosf(0.012f * 12.2f * p.x) + 0.002234f * (0.6f * fn) + 0.034f * t + 10.0f,
                    0.012f * p.y + 0.004123f * (0.6f * fn) + 10.0f, 0.012f * p.z + 10.0f);
      break;
    case RollingFlow::Column:
      // Column alone takes its sine in double before narrowing.
      sample = Vec3(static_cast<float>(0.123 * std::sin(static_cast<double>(0.012f * 12.2f * p.x))) +
                        0.0003f * fn + 0.034f * t + 10.0f,
                    0.012f * p.y + 10.0f, 0.012f * p.z + 10.0f);
      break;
    case RollingFlow::Formation:
      sample = Vec3(0.012f * 1.2f * p.x + 0.014f * t + 10.0f, 3.3f * cosf(0.42f * p.y) + 10.0f,
                    8.321f * sinf(0.02f * 11.2f * p.z + 0.004112f * t) + 0.00323f * t + 10.0f);
      amplitude = 6.5f;
      break;
  }
  return Vec3(field.fs(0, sample, 6), field.fs(1, sample, 7), field.fs(2, sample, 6)) * amplitude;
}

Vec3 scatteredCube(NoiseField& field, const CloudScatter& scatter, const Vec3& b, int i, float T) {
  // The spacing w grows with k1 from 0.002. numberStep * i gives each cube its own y offset.
  const float w = 0.01f * scatter.k1 + 0.002f;
  const Vec3 q(w * b.x + 0.034f * T + 10.0f,
               w * b.y + scatter.numberStep * i + 10.0f + scatter.shear * scatter.k2 * b.z,
               w * b.z + scatter.zDrift * T + 10.0f);
  return Vec3(6.5f * field.fs(0, q, scatter.octaves[0]), 6.5f * field.fs(1, q, scatter.octaves[1]),
              6.5f * field.fs(2, q, scatter.octaves[2]));
}

// Each noise value is cubed in magnitude and scaled per axis, and z is then moved by -10. Only the
// x axis takes a chosen octave count; y and z use 4.
Vec3 cubedNoiseCamera(NoiseField& field, const Vec3& p, const Vec3& factor, int xOctaves) {
  return Vec3(factor.x * magnitudeCubed(field.fs(0, p, xOctaves)), factor.y * magnitudeCubed(field.fs(1, p, 4)),
              factor.z * magnitudeCubed(field.fs(2, p, 4)) - 10.0f);
}

void frameWithSceneClock(SceneHarness& harness, Scene& scene, int demoMs, int sceneMs, int deltaMs) {
  // Sets the scene clock deltaMs before sceneMs, so that a frame advancing it by deltaMs draws at
  // sceneMs.
  scene.time = sceneMs - deltaMs;
  harness.frame(demoMs, deltaMs);
}

// Entry 0 of objectIndices is skipped: grid cube k is at k + 1.
Object3D& gridCubeOf(RecipeScene& scene, int k) { return *scene.world.objects.at(scene.objectIndices[k + 1]); }

Object3D& lightOf(RecipeScene& scene) { return *scene.world.objects.at(scene.lightIndex); }

Billboard& haloOf(RecipeScene& scene, unsigned int h) { return *scene.world.billboards.at(h); }

// Billboards hold the halos first and then the particles, so particle p is at haloCount + p.
Billboard& particleOf(RecipeScene& scene, unsigned int p) { return *scene.world.billboards.at(scene.haloCount + p); }

std::vector<Vec3> particlePositions(RecipeScene& scene) {
  std::vector<Vec3> positions;
  for (unsigned int p = 0; p < scene.particleCount; ++p) positions.push_back(particleOf(scene, p).position);
  return positions;
}

// Absolute up to a magnitude of 1 and relative above it: expected 50 with tolerance 1e-4 allows
// 5e-3.
float closeTo(float expected, float tolerance) { return tolerance * std::max(1.0f, std::fabs(expected)); }

void expectVecNear(const Vec3& actual, const Vec3& expected, const std::string& what, float tolerance) {
  const char* axis[3] = {"x", "y", "z"};
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(actual[c], expected[c], closeTo(expected[c], tolerance)) << what << " " << axis[c];
}

void expectCameraPose(const Camera& camera, const CameraPose& expected) {
  expectVecNear(camera.position, expected.position, "camera position");
  expectVecNear(camera.look, expected.look, "camera look");
  // Uses closeTo's default tolerance for zoom, fov and roll.
  EXPECT_NEAR(camera.zoom, expected.zoom, closeTo(expected.zoom)) << "camera zoom";
  EXPECT_NEAR(camera.fov, expected.fov, closeTo(expected.fov)) << "camera fov";
  EXPECT_NEAR(camera.roll, expected.roll, closeTo(expected.roll)) << "camera roll";
}

void expectLightAt(RecipeScene& scene, const Vec3& at, Precision precision, float tolerance) {
  Object3D& light = lightOf(scene);
  expectVecNear(light.position, at, "light position", tolerance);
  // The spot is expected to point from the light towards the origin, normalised in the given
  // precision.
  expectVecNear(light.lightSettings()->spotDirection, towardsOrigin(at, precision), "spot direction", tolerance);
}

void expectLightAndHalos(RecipeScene& scene, double lightAngle, float T) {
  const Vec3 at = lightPathAt(lightAngle);
  // Double precision for this path, while expectMotion checks the light in Single.
  expectLightAt(scene, at, Precision::Double);
  for (unsigned int h = 0; h < scene.haloCount; ++h)
    expectVecNear(haloOf(scene, h).position, haloWobble(h, T, at, Precision::Double), "halo " + std::to_string(h));
}

void expectParticlesDrifted(RecipeScene& scene, NoiseField& field, const std::vector<Vec3>& before,
                            const ParticleDrift& drift, float time, float dt,
                            const std::vector<unsigned int>& particles, float tolerance, ClockCheck clocks) {
  for (unsigned int p : particles) {
    const Billboard& b = particleOf(scene, p);
    const std::string what = "particle " + std::to_string(p);
    expectVecNear(b.position, driftedParticle(field, before.at(p), drift, dt), what + " position", tolerance);
    // FloatEqual allows only a few ULPs. Otherwise time is checked relative to its size and the
    // step to within 1e-7 absolute.
    if (clocks == ClockCheck::FloatEqual) {
      EXPECT_FLOAT_EQ(b.time, time) << what << " time";
      EXPECT_FLOAT_EQ(b.timeStep, dt) << what << " time step";
    } else {
      EXPECT_NEAR(b.time, time, closeTo(time)) << what << " time";
      EXPECT_NEAR(b.timeStep, dt, 1e-7f) << what << " time step";
    }
  }
}

void expectHalosAtLight(ExpectedFrame& e, const std::vector<unsigned int>& halos,
                        const std::function<Vec3(unsigned int h, const Vec3& light)>& position, const Vec3& size) {
  for (unsigned int h : halos) {
    // Halo positions are derived from the frame's expected light position, so lightPosition must
    // be set before this call.
    e.haloPositions.emplace_back(h, position(h, e.lightPosition));
    e.haloSizes.emplace_back(h, size);
  }
}

void expectParticleDrift(ExpectedFrame& e, NoiseField& field, const std::vector<unsigned int>& particles,
                         const ParticleDrift& drift, float time) {
  e.particles = particles;
  // A non-null field is what turns on expectMotion's particle check; the field must outlive the
  // ExpectedFrame.
  e.particleField = &field;
  e.particleDrift = drift;
  e.particleTime = time;
}

void expectMotion(SceneHarness& harness, RecipeScene& scene, const std::vector<SceneMoment>& moments,
                  const std::function<ExpectedFrame(const SceneMoment&)>& expect, float tolerance) {
  for (const SceneMoment& m : moments) {
    SCOPED_TRACE(m.what);
    // The expectation is built before drawing, from the moment alone.
    const ExpectedFrame e = expect(m);
    // Positions are saved before the frame because the expected drift is computed from them.
    const std::vector<Vec3> before = particlePositions(scene);
    frameWithSceneClock(harness, scene, m.demoMs, m.sceneMs, m.deltaMs);

    const Camera& camera = *scene.camera;
    expectVecNear(camera.position, e.cameraPosition, "camera position", tolerance);
    // The look vector is expected to equal minus the camera position, unnormalised.
    expectVecNear(camera.look, Vec3(0, 0, 0) - e.cameraPosition, "camera look", tolerance);
    if (e.cameraZoom) {
      EXPECT_NEAR(camera.zoom, *e.cameraZoom, tolerance) << "camera zoom";
    }
    const float angleTolerance = 2e-4f;
    // Relative tolerance only, so an expected fov of 0 must match exactly.
    EXPECT_NEAR(camera.fov, e.cameraFov, angleTolerance * std::fabs(e.cameraFov)) << "camera fov";
    EXPECT_NEAR(camera.roll, e.cameraRoll, closeTo(e.cameraRoll, angleTolerance)) << "camera roll";
    EXPECT_NEAR(camera.lookAtPitch, e.cameraLookAtPitch, closeTo(e.cameraLookAtPitch, angleTolerance))
        << "camera look-at pitch";
    EXPECT_NEAR(camera.lookAtYaw, e.cameraLookAtYaw, closeTo(e.cameraLookAtYaw, angleTolerance))
        << "camera look-at yaw";

    // Single precision here, with the caller's tolerance.
    expectLightAt(scene, e.lightPosition, Precision::Single, tolerance);

    for (const auto& [k, position] : e.cubePositions)
      expectVecNear(gridCubeOf(scene, k).position, position, "cube " + std::to_string(k) + " position", tolerance);
    for (const auto& [k, rotation] : e.cubeRotations)
      expectVecNear(gridCubeOf(scene, k).rotation, rotation, "cube " + std::to_string(k) + " rotation", angleTolerance);
    for (const auto& [h, position] : e.haloPositions)
      expectVecNear(haloOf(scene, h).position, position, "halo " + std::to_string(h) + " position", tolerance);
    for (const auto& [h, size] : e.haloSizes)
      expectVecNear(haloOf(scene, h).size, size, "halo " + std::to_string(h) + " size", tolerance);
    // Particles are checked ten times tighter than the other fields, with exact-float clocks.
    if (e.particleField)
      expectParticlesDrifted(scene, *e.particleField, before, e.particleDrift, e.particleTime, m.dt(), e.particles,
                             tolerance * 0.1f, ClockCheck::FloatEqual);
  }
}
