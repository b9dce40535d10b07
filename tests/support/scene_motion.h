// Expected motion of the timeline scenes, worked out in the test from the scenes' own formulas with
// the engine's primitives (gradient noise, envelopes, the generator), and what a scene shows after a
// frame read through its world: cubes by object index, the light, halos and particles.
//
// Nothing here calls a scene's own animation code: a test builds its own noise generators with the
// scene's seeds and evaluates the formulas itself, so a changed constant, a swapped generator or a
// flipped sign in a scene shows up as a difference.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/fade.h"
#include "engine/gradient_noise.h"
#include "engine/vec3.h"
#include "support/scene_harness.h"

class Billboard;
class Object3D;
class RecipeScene;

// Three generators of log2 size 6 built with a scene's three seeds, owned by the test.
class NoiseTrio {
 public:
  NoiseTrio(unsigned int seed0, unsigned int seed1, unsigned int seed2);
  // Fractal sum of generator n (0, 1, 2) at p.
  float fs(int n, const Vec3& p, int octaves);
  float noise(int n, const Vec3& p) const;

 private:
  std::unique_ptr<GradientNoise> generators_[3];
};

// |v| cubed with the double-precision pow, as a float.
float magnitudeCubed(float v);

// An envelope with the given start and length (lengthScale 1).
Fade rampFrom(float start, float length);

// The light's path: (12.5 cos a, 10.5 sin(a / 2), -9) with x and y times `scale` (double-precision
// cos and sin).
Vec3 lightPathAt(double angle, float scale = 1.0f);

// The unit vector from `from` towards the origin.
Vec3 towardsOrigin(const Vec3& from);

// Halo h's offset from the light in most scenes: (0.16 sinf(0.14123 h + 0.2 T),
// 0.18 cosf(0.314 T + 0.1823 h), 0.03 cosf(sinf(0.74342 h + 0.2 T))).
Vec3 haloWobble(unsigned int h, float T);
// Halo h's offset on the wide orbit of the last scenes: amplitude times (sinf(0.34123 h + 0.2 T),
// cosf(0.2823 h + 0.314 T), cosf(sinf(0.74342 h + 0.2 T))).
Vec3 haloOrbit(unsigned int h, float T, const Vec3& amplitude);

// Where a particle at `position` is after one frame of `dt` seconds: it moves by
// (fs0, fs1, fs2)(position * sampleScale, 5 octaves) * dt, the z part times zDamping.
Vec3 particleAfterDrift(NoiseTrio& noise, const Vec3& position, float sampleScale, float zDamping, float dt);

// The beat pulse of the flash and rolling scenes at scene time S: one decay of 0.75 s from 0 plus
// one from each beat time already passed (strictly), all raised to the fourth power.
float beatPulseAt(float S);

// A stick of the two stick blocks, from its base point P, the ramp clock and T: the ramps
// f1 (12 .. 18) and f2 (6 .. 12) of the ramp clock widen the sampled region; the stick's position
// is 12.5 (fs0(q, 6), fs1(q, 7), fs2(q, 6)).
Vec3 stickInNoiseField(NoiseTrio& noise, const Vec3& P, float rampTime, float T);

// The flow field of the three rolling scenes: the point p of cube index n at time t, warped and
// carried to amplitude * (fs0, fs1, fs2) of the warped point (6, 7 and 6 octaves).
enum class RollingFlow { Bars, Column, Formation };
Vec3 rollingFlow(RollingFlow kind, NoiseTrio& noise, const Vec3& p, int n, float t);

// What a scene shows, read through its world by the indices it keeps.
Object3D& cubeObject(RecipeScene& scene, int k);  // grid cube k (0-based)
Object3D& lightObject(RecipeScene& scene);
Billboard& haloBillboard(RecipeScene& scene, unsigned int h);
Billboard& particleBillboard(RecipeScene& scene, unsigned int p);  // p counts particles from 0
Vec3 spotDirectionOf(RecipeScene& scene);

// A frame to check: demo time, the scene time after the frame and the frame's delta (ms).
struct SceneMoment {
  int demoMs, sceneMs, deltaMs;
  const char* what;
  float S() const { return sceneMs / 1000.0f; }
  float dt() const { return deltaMs / 1000.0f; }
  // Demo seconds plus the scene's offset.
  float T(float offset) const { return demoMs / 1000.0f + offset; }
};

// What a scene must show after the frame of a moment, as a test works it out. Camera fields that
// the scene does not animate keep the values the scene was built with (no script runs). The spot
// direction must point from the light to the origin.
struct ExpectedFrame {
  Vec3 cameraPosition;
  std::optional<float> cameraZoom;
  float cameraFov = 75.0f, cameraRoll = 0.0f, cameraLookAtPitch = 0.0f, cameraLookAtYaw = 0.0f;
  Vec3 lightPosition;
  std::vector<std::pair<int, Vec3>> cubePositions, cubeRotations;  // by grid cube (0-based)
  std::vector<std::pair<unsigned int, Vec3>> haloPositions, haloSizes;
  // Where each particle of `particles` must be after the frame, from where it was before.
  std::vector<unsigned int> particles;
  std::function<Vec3(const Vec3& before)> particleAfter;
  float particleTime = 0.0f;
};

// Halos `halos` at the expected light position plus offset(h), each of size `size`.
void expectHalosAtLight(ExpectedFrame& e, const std::vector<unsigned int>& halos,
                        const std::function<Vec3(unsigned int)>& offset, const Vec3& size);
// Particles `particles` drifting as particleAfterDrift says over a frame of `dt` seconds, their
// clocks at `time`.
void expectParticleDrift(ExpectedFrame& e, NoiseTrio& noise, const std::vector<unsigned int>& particles,
                         float sampleScale, float zDamping, float dt, float time);

// The camera of the rolling scenes: factor times (|fs0(p, xOctaves)|^3, |fs1(p, 4)|^3,
// |fs2(p, 4)|^3), its z then moved back by 10.
Vec3 cubedNoiseCamera(NoiseTrio& noise, const Vec3& p, const Vec3& factor, int xOctaves);

// For each moment: the expectation of `expect`, one frame (frameWithSceneClock), then every value
// compared (within tolerance * max(1, |expected|) for positions, 2e-4 relative for angles).
void expectMotion(SceneHarness& harness, RecipeScene& scene, const std::vector<SceneMoment>& moments,
                  const std::function<ExpectedFrame(const SceneMoment&)>& expect, float tolerance = 1e-4f);

// One frame at demo time `demoMs`, `deltaMs` after the last, with the scene's clock set so that
// its scene time after the frame is `sceneMs`.
void frameWithSceneClock(SceneHarness& harness, RecipeScene& scene, int demoMs, int sceneMs, int deltaMs);

// GoogleTest expectation that two vectors agree within tolerance * max(1, |expected component|),
// component by component; `what` names the value in a failure.
void expectVecNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what);
