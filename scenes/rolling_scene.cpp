/*
 * Builds the shared parts of the rolling scenes. FlowField::carry warps a point and then replaces
 * it with three fractal noise sums, and flowPosition feeds it the scene's own three generators.
 * placeCamera moves the camera on cubed noise magnitudes, and orbitHalos repositions every halo
 * around the light each time it is called.
 */
#include "scenes/rolling_scene.h"

#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/gradient_noise.h"
#include "engine/object3d.h"

void FlowField::carry(GradientNoise* const noise[3], Vec3& sample, Vec3& point, int index, float time) const {
  // The warped sample is handed back through `sample`, and `point` is overwritten rather than
  // offset: the old point affects the result only through warp.
  sample = warp(point, index, time);
  const float x = noise[0]->fractalSum(sample, 6);
  const float y = noise[1]->fractalSum(sample, 7);
  const float z = noise[2]->fractalSum(sample, 6);
  point = Vec3(x, y, z) * amplitude;
}

RecipeSlots rollingSlots(const char* className, int cubes, unsigned int particles, const Vec3& speckPlace,
                         float lightPathScale) {
  RecipeSlots s;
  s.className = className;
  s.cubeCount = cubes;
  s.ring.count = 100;
  s.grid.spread = 186.0f;
  s.particles.count = particles;
  s.particles.place = speckPlace;
  s.lightAngleOffset = 3.14159265358979;
  s.lightPathScale = lightPathScale;
  return s;
}

RollingScene::RollingScene(DemoApp* demo, const std::string& key, const FlowField& field)
    : RecipeScene(demo, key), field_(field) {}

RollingScene::~RollingScene() = default;

void RollingScene::flowPosition(Vec3& sample, Vec3& point, int index, float time) {
  // The array is rebuilt from the generator pointers on every call, so it always uses the scene's
  // current noise0, noise1 and noise2.
  GradientNoise* const noise[3] = {noise0, noise1, noise2};
  field_.carry(noise, sample, point, index, time);
}

void RollingScene::placeCamera(const Vec3& p, const Vec3& f, int xOctaves) {
  // Only the x component takes the caller's octave count; y and z always use 4. For example, with
  // a noise value of 0.5 and f.x = 28.32, x becomes 28.32 * 0.125 = 3.54.
  const float x = cubedMagnitude(fs(0, p, xOctaves));
  const float y = cubedMagnitude(fs(1, p, 4));
  const float z = cubedMagnitude(fs(2, p, 4));
  camera->position = Vec3(f.x * x, f.y * y, f.z * z - 10.0f);
  // The look vector is the offset from the camera to the origin, recomputed from the new position.
  camera->look = Vec3(0.0f, 0.0f, 0.0f) - camera->position;
}

void RollingScene::orbitHalos(const Vec3& amplitude) {
  const Object3D* l = light();
  // With no light, the halos orbit the origin.
  const Vec3 lightAt = l ? l->position : Vec3();
  const float T = demoTime;
  for (unsigned int h = 0; h < haloCount; ++h) {
    Billboard* b = halo(h);
    // The loop stops at the first missing halo, so halos past a gap keep their old positions.
    if (!b) break;
    const float fh = static_cast<float>(h);
    // The z offset is the cosine of a sine, which stays between cos 1 (about 0.54) and 1, so the
    // halos keep to one side of the light in z.
    b->position = Vec3(amplitude.x * sinf(0.34123f * fh + 0.2f * T), amplitude.y * cosf(0.2823f * fh + 0.314f * T),
                       amplitude.z * cosf(sinf(0.74342f * fh + 0.2f * T))) +
                  lightAt;
  }
}
