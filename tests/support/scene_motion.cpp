#include "support/scene_motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "scenes/scene_recipe.h"

NoiseTrio::NoiseTrio(unsigned int seed0, unsigned int seed1, unsigned int seed2) {
  const unsigned int seeds[3] = {seed0, seed1, seed2};
  for (int n = 0; n < 3; ++n) generators_[n] = std::make_unique<GradientNoise>(6, seeds[n]);
}

float NoiseTrio::fs(int n, const Vec3& p, int octaves) { return generators_[n]->fractalSum(p, octaves); }

float NoiseTrio::noise(int n, const Vec3& p) const { return generators_[n]->noise(p); }

float magnitudeCubed(float v) { return static_cast<float>(std::pow(std::fabs(static_cast<double>(v)), 3.0)); }

Fade rampFrom(float start, float length) {
  Fade ramp;
  ramp.start = start, ramp.length = length;
  return ramp;
}

Vec3 lightPathAt(double angle, float scale) {
  return Vec3(static_cast<float>(12.5 * std::cos(angle)) * scale,
              static_cast<float>(10.5 * std::sin(0.5 * angle)) * scale, -9.0f);
}

Vec3 towardsOrigin(const Vec3& from) { return (Vec3(0, 0, 0) - from) / from.length(); }

Vec3 haloWobble(unsigned int h, float T) {
  const float fh = static_cast<float>(h);
  return Vec3(0.16f * sinf(0.14123f * fh + 0.2f * T), 0.18f * cosf(0.314f * T + 0.1823f * fh),
              0.03f * cosf(sinf(0.74342f * fh + 0.2f * T)));
}

Vec3 haloOrbit(unsigned int h, float T, const Vec3& amplitude) {
  const float fh = static_cast<float>(h);
  return Vec3(amplitude.x * sinf(0.34123f * fh + 0.2f * T), amplitude.y * cosf(0.2823f * fh + 0.314f * T),
              amplitude.z * cosf(sinf(0.74342f * fh + 0.2f * T)));
}

Vec3 particleAfterDrift(NoiseTrio& noise, const Vec3& position, float sampleScale, float zDamping, float dt) {
  const Vec3 p = position * sampleScale;
  Vec3 flow(noise.fs(0, p, 5), noise.fs(1, p, 5), noise.fs(2, p, 5));
  flow = flow * dt;
  flow.z = flow.z * zDamping;
  return position + flow;
}

float beatPulseAt(float S) {
  static const float beats[] = {1.0f,  2.9f,  3.9f,  4.9f,  6.5f,  7.5f,  8.5f,  10.3f, 11.3f, 12.3f, 14.0f, 15.0f,
                                16.0f, 17.8f, 18.8f, 19.8f, 21.5f, 22.5f, 23.5f, 25.0f, 26.0f, 27.0f, 29.0f};
  float sum = rampFrom(0.0f, 0.75f).smoothOut(S, 1, 1);
  for (float beat : beats)
    if (S > beat) sum += rampFrom(beat, 0.75f).smoothOut(S, 1, 1);
  return static_cast<float>(std::pow(sum, 4.0));
}

Vec3 stickInNoiseField(NoiseTrio& noise, const Vec3& P, float rampTime, float T) {
  const float f1 = rampFrom(12.0f, 6.0f).smoothIn(rampTime, 1, 1);
  const float f2 = rampFrom(6.0f, 6.0f).smoothIn(rampTime, 1, 1);
  const float g = 0.01f * f1 + 0.012f;
  const Vec3 q(static_cast<float>(0.123 * std::cos(static_cast<double>(12.2f * g * P.x))) + 0.034f * T + 10.0f,
               g * P.y + 0.3f * f2 * P.z * 0.7f + 10.0f, (0.01f * f1 + 0.002f) * P.z + 10.0f);
  return Vec3(noise.fs(0, q, 6), noise.fs(1, q, 7), noise.fs(2, q, 6)) * 12.5f;
}

Vec3 rollingFlow(RollingFlow kind, NoiseTrio& noise, const Vec3& p, int n, float t) {
  const float fn = static_cast<float>(n);
  Vec3 sample;
  float amplitude = 12.5f;
  switch (kind) {
    case RollingFlow::Bars:
      sample = Vec3(0.123f * cosf(0.012f * 12.2f * p.x) + 0.002234f * (0.6f * fn) + 0.034f * t + 10.0f,
                    0.012f * p.y + 0.004123f * (0.6f * fn) + 10.0f, 0.012f * p.z + 10.0f);
      break;
    case RollingFlow::Column:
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
  return Vec3(noise.fs(0, sample, 6), noise.fs(1, sample, 7), noise.fs(2, sample, 6)) * amplitude;
}

void expectHalosAtLight(ExpectedFrame& e, const std::vector<unsigned int>& halos,
                        const std::function<Vec3(unsigned int)>& offset, const Vec3& size) {
  for (unsigned int h : halos) {
    e.haloPositions.emplace_back(h, e.lightPosition + offset(h));
    e.haloSizes.emplace_back(h, size);
  }
}

void expectParticleDrift(ExpectedFrame& e, NoiseTrio& noise, const std::vector<unsigned int>& particles,
                         float sampleScale, float zDamping, float dt, float time) {
  e.particles = particles;
  e.particleAfter = [&noise, sampleScale, zDamping, dt](const Vec3& before) {
    return particleAfterDrift(noise, before, sampleScale, zDamping, dt);
  };
  e.particleTime = time;
}

Vec3 cubedNoiseCamera(NoiseTrio& noise, const Vec3& p, const Vec3& factor, int xOctaves) {
  return Vec3(factor.x * magnitudeCubed(noise.fs(0, p, xOctaves)), factor.y * magnitudeCubed(noise.fs(1, p, 4)),
              factor.z * magnitudeCubed(noise.fs(2, p, 4)) - 10.0f);
}

Object3D& cubeObject(RecipeScene& scene, int k) { return *scene.world.objects.at(scene.objectIndices[k + 1]); }

Object3D& lightObject(RecipeScene& scene) { return *scene.world.objects.at(scene.lightIndex); }

Billboard& haloBillboard(RecipeScene& scene, unsigned int h) { return *scene.world.billboards.at(h); }

Billboard& particleBillboard(RecipeScene& scene, unsigned int p) {
  return *scene.world.billboards.at(scene.haloCount + p);
}

Vec3 spotDirectionOf(RecipeScene& scene) { return lightObject(scene).lightSettings()->spotDirection; }

void frameWithSceneClock(SceneHarness& harness, RecipeScene& scene, int demoMs, int sceneMs, int deltaMs) {
  scene.time = sceneMs - deltaMs;
  harness.frame(demoMs, deltaMs);
}

void expectVecNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
  const char* axis[3] = {"x", "y", "z"};
  for (int c = 0; c < 3; ++c) {
    const float a = actual[c];
    const float e = expected[c];
    EXPECT_NEAR(a, e, tolerance * std::max(1.0f, std::fabs(e))) << what << "." << axis[c];
  }
}

void expectMotion(SceneHarness& harness, RecipeScene& scene, const std::vector<SceneMoment>& moments,
                  const std::function<ExpectedFrame(const SceneMoment&)>& expect, float tolerance) {
  for (const SceneMoment& m : moments) {
    SCOPED_TRACE(m.what);
    const ExpectedFrame e = expect(m);
    std::vector<Vec3> before;
    for (unsigned int p : e.particles) before.push_back(particleBillboard(scene, p).position);
    frameWithSceneClock(harness, scene, m.demoMs, m.sceneMs, m.deltaMs);

    const Camera& camera = *scene.camera;
    expectVecNear(camera.position, e.cameraPosition, tolerance, "camera position");
    expectVecNear(camera.look, Vec3(0, 0, 0) - e.cameraPosition, tolerance, "camera look");
    if (e.cameraZoom) {
      EXPECT_NEAR(camera.zoom, *e.cameraZoom, tolerance) << "camera zoom";
    }
    const float angleTolerance = 2e-4f;
    EXPECT_NEAR(camera.fov, e.cameraFov, angleTolerance * std::fabs(e.cameraFov)) << "camera fov";
    EXPECT_NEAR(camera.roll, e.cameraRoll, angleTolerance * std::max(1.0f, std::fabs(e.cameraRoll))) << "camera roll";
    EXPECT_NEAR(camera.lookAtPitch, e.cameraLookAtPitch, angleTolerance * std::max(1.0f, std::fabs(e.cameraLookAtPitch)))
        << "camera look-at pitch";
    EXPECT_NEAR(camera.lookAtYaw, e.cameraLookAtYaw, angleTolerance * std::max(1.0f, std::fabs(e.cameraLookAtYaw)))
        << "camera look-at yaw";

    expectVecNear(lightObject(scene).position, e.lightPosition, tolerance, "light position");
    expectVecNear(spotDirectionOf(scene), towardsOrigin(e.lightPosition), tolerance, "spot direction");

    for (const auto& [k, position] : e.cubePositions)
      expectVecNear(cubeObject(scene, k).position, position, tolerance, "cube " + std::to_string(k) + " position");
    for (const auto& [k, rotation] : e.cubeRotations)
      expectVecNear(cubeObject(scene, k).rotation, rotation, angleTolerance, "cube " + std::to_string(k) + " rotation");
    for (const auto& [h, position] : e.haloPositions)
      expectVecNear(haloBillboard(scene, h).position, position, tolerance, "halo " + std::to_string(h) + " position");
    for (const auto& [h, size] : e.haloSizes)
      expectVecNear(haloBillboard(scene, h).size, size, tolerance, "halo " + std::to_string(h) + " size");
    for (size_t i = 0; i < e.particles.size(); ++i) {
      const Billboard& b = particleBillboard(scene, e.particles[i]);
      const std::string name = "particle " + std::to_string(e.particles[i]);
      expectVecNear(b.position, e.particleAfter(before[i]), tolerance * 0.1f, name + " position");
      EXPECT_FLOAT_EQ(b.time, e.particleTime) << name << " time";
      EXPECT_FLOAT_EQ(b.timeStep, m.dt()) << name << " time step";
    }
  }
}
