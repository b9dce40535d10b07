// What the three rolling scenes of the last act share: the gradient-noise flow field that carries
// their boxes (each scene has its own warp of it), the camera that drifts on cubed fractal noise
// while looking at the origin, halos orbiting the light, the slots common to the three tables, and
// the dark particle specks.
#pragma once

#include <string>

#include "engine/vec3.h"
#include "scenes/scene_recipe.h"

class GradientNoise;

// A flow field: `warp` turns a point (with a cube's index and a time) into a sample point, and the
// field's value there is `amplitude` times three fractal sums of the scene's generators. It draws no
// random numbers.
struct FlowField {
  Vec3 (*warp)(const Vec3& point, int index, float time);
  float amplitude;

  // sample := warp(point, index, time); point := amplitude * (fs(noise[0], sample, 6),
  // fs(noise[1], sample, 7), fs(noise[2], sample, 6)), the sums made in the order x, y, z.
  void carry(GradientNoise* const noise[3], Vec3& sample, Vec3& point, int index, float time) const;
};

// The slots all rolling scenes share: the class name, `cubes` grid cubes, a ring of 100 boxes, a
// rotation spread of 186, the light half a circle on (scaled by lightPathScale), and dark specks
// (opaque black, without glow copies) placed by `speckPlace` as particles.
RecipeSlots rollingSlots(const char* className, int cubes, unsigned int particles, const Vec3& speckPlace,
                         float lightPathScale);

class RollingScene : public RecipeScene {
 public:
  RollingScene(DemoApp* app, const std::string& key, const FlowField& field);
  ~RollingScene() override;

  // The scene's flow field on its own generators.
  void flowPosition(Vec3& sample, Vec3& point, int index, float time);

 protected:
  // position := (f.x |fs(noise0, p, xOctaves)|^3, f.y |fs(noise1, p, 4)|^3,
  // f.z |fs(noise2, p, 4)|^3 - 10), each cube in double precision; look := the origin - position.
  void placeCamera(const Vec3& p, const Vec3& f, int xOctaves);

  // Halo h at amplitude * (sinf(0.34123 h + 0.2 T), cosf(0.2823 h + 0.314 T),
  // cosf(sinf(0.74342 h + 0.2 T))) from the light.
  void orbitHalos(const Vec3& amplitude);

 private:
  FlowField field_;
};
