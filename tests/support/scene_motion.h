// Checks of the timeline scenes' animation against values a test works out from each scene's
// formulas: the scene's noise field rebuilt from its seeds, the envelopes and beat pulses, the light's
// path and the halos around it, the particles' drift through the field, the grids' motion; and what
// a scene shows after a frame drawn through the harness, read through its world by the indices it
// keeps (its camera, light object, grid cubes, halo and particle billboards).
//
// Nothing here calls a scene's own animation code or the engine's envelopes: a test evaluates the
// formulas itself, so a changed constant, a swapped generator or a flipped sign in a scene shows up
// as a difference.
//
// A test either checks each frame itself (expectCameraPose, expectLightAndHalos,
// expectParticlesDrifted after frameWithSceneClock) or hands a table of moments and the frame each
// one must give to expectMotion. The two hold some values to different tolerances and work some
// out in different precision (see expectMotion and the Precision parameters).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gradient_noise.h"
#include "engine/vec3.h"

class Billboard;
class Camera;
class Object3D;
class RecipeScene;
class Scene;
class SceneHarness;

// How a test works an expected value out: in single precision as the scenes do (sinf, cosf, float
// sums), or in double precision and rounded to float once at the end.
enum class Precision { Single, Double };

// A scene's three noise generators, built afresh from their log2 size and seeds (building one
// reseeds the engine's generator, as the scene's own construction does).
class NoiseField {
 public:
  NoiseField(int log2Size, unsigned int seed0, unsigned int seed1, unsigned int seed2);
  // The fractal sum of generator n (0, 1, 2) at p with `octaves` octaves.
  float fs(int n, const Vec3& p, int octaves);

 private:
  std::vector<GradientNoise> generators_;
};

// |v| cubed with the double-precision pow, as a float.
float magnitudeCubed(float v);

// The raised-cosine ramps of the time envelopes, as the scenes use them: the rise and fall of a ramp
// of `length` from `start` (frequency 1), and the rising-then-falling envelope.
float rampIn(float t, float start, float length, float power = 1.0f);
float rampOut(float t, float start, float length);
float envelope(float t, float start, float outStart, float length, float outLength, float power);

// The beat pulse of the flash and rolling scenes at scene time S: one decay of 0.75 s from 0 plus
// one from each beat time already passed (strictly), all raised to the fourth power.
float beatPulseAt(float S);
// The beat pulse of the cube-cloud scenes: two trains of `beats` beats 1.875 s apart, from
// firstStart (weight firstWeight) and secondStart (weight 1); each beat rises over 0.6 s and falls
// over 1 s from 0.4 s after its start (power 2).
float beatTrains(float t, float firstStart, float secondStart, int beats, float firstWeight);

// The light's path at angle a: (12.5 cos a, 10.5 sin(a / 2), -9) with x and y times `scale`
// (double-precision cos and sin).
Vec3 lightPathAt(double angle, float scale = 1.0f);
// The unit vector from `from` towards the origin: where the light's spot points.
Vec3 towardsOrigin(const Vec3& from, Precision precision);

// Halo h near the light in most scenes, at demo time T: the light plus (0.16 sin(0.14123 h + 0.2 T),
// 0.18 cos(0.314 T + 0.1823 h), 0.03 cos(sin(0.74342 h + 0.2 T))).
Vec3 haloWobble(unsigned int h, float T, const Vec3& light, Precision precision);
// Halo h on the wide orbit of the last scenes: the light plus amplitude times
// (sinf(0.34123 h + 0.2 T), cosf(0.2823 h + 0.314 T), cosf(sinf(0.74342 h + 0.2 T))).
Vec3 haloOrbit(unsigned int h, float T, const Vec3& light, const Vec3& amplitude);

// How a scene's particles drift: each frame of dt seconds a particle at `before` moves by
// (fs0, fs1, fs2)(before * sampleScale, 5 octaves) * dt, the z step times zDamping.
struct ParticleDrift {
  float sampleScale = 0.1f;
  float zDamping = 1.0f;
};
Vec3 driftedParticle(NoiseField& field, const Vec3& before, const ParticleDrift& drift, float dt);

// A stick of the stick blocks, from its base point P, the ramp clock and T: the ramps f1 (12 .. 18)
// and f2 (6 .. 12) of the ramp clock widen the sampled region; the stick's position is
// 12.5 (fs0(q, 6), fs1(q, 7), fs2(q, 6)). `precision` is that of the cosine in q's x.
Vec3 stickInNoiseField(NoiseField& field, const Vec3& P, float rampTime, float T, Precision precision);

// The flow field of the three rolling scenes: the point p of cube index n at time t, warped and
// carried to amplitude * (fs0, fs1, fs2) of the warped point (6, 7 and 6 octaves).
enum class RollingFlow { Bars, Column, Formation };
Vec3 rollingFlow(RollingFlow kind, NoiseField& field, const Vec3& p, int n, float t);

// How the cube-cloud scenes scatter their grid: cube i (1-based) of base position b goes to 6.5
// times the sums of the three generators (octaves[0 .. 2]) at (w b.x + 0.034 T + 10,
// w b.y + numberStep i + 10 + shear k2 b.z, w b.z + zDrift T + 10), with w = 0.01 k1 + 0.002.
struct CloudScatter {
  float k1, k2;
  float numberStep, shear, zDrift;
  int octaves[3];
};
Vec3 scatteredCube(NoiseField& field, const CloudScatter& scatter, const Vec3& b, int i, float T);

// The camera of the rolling scenes: factor times (|fs0(p, xOctaves)|^3, |fs1(p, 4)|^3,
// |fs2(p, 4)|^3), its z then moved back by 10.
Vec3 cubedNoiseCamera(NoiseField& field, const Vec3& p, const Vec3& factor, int xOctaves);

// One frame at demo time `demoMs`, `deltaMs` after the last, with the scene's clock set so that it
// reads `sceneMs` once the frame has added its delta.
void frameWithSceneClock(SceneHarness& harness, Scene& scene, int demoMs, int sceneMs, int deltaMs);

// What a scene shows, read through its world by the indices it keeps: grid cube k (0-based, entry
// k + 1 of the index table), the light object, halo h and particle p (both counted from 0; the
// world's billboards hold the halos first, then the particles).
Object3D& gridCubeOf(RecipeScene& scene, int k);
Object3D& lightOf(RecipeScene& scene);
Billboard& haloOf(RecipeScene& scene, unsigned int h);
Billboard& particleOf(RecipeScene& scene, unsigned int p);
// Where every particle is, to check a frame's drift against.
std::vector<Vec3> particlePositions(RecipeScene& scene);

// Tolerance for a value of size `expected`: tolerance * max(1, |expected|). The default allows for
// float roundings of the sample points, amplified by the steep high octaves of the noise sums.
float closeTo(float expected, float tolerance = 1e-4f);
// GoogleTest expectation that two vectors agree within closeTo(expected component, tolerance),
// component by component; `what` names the value in a failure.
void expectVecNear(const Vec3& actual, const Vec3& expected, const std::string& what, float tolerance = 1e-4f);

// The camera fields a frame-by-frame check looks at, each compared within closeTo.
struct CameraPose {
  Vec3 position, look;
  float zoom = 0.0f, fov = 0.0f, roll = 0.0f;
};
void expectCameraPose(const Camera& camera, const CameraPose& expected);

// The scene's light at `at`, its spot towards the origin (worked out in `precision`).
void expectLightAt(RecipeScene& scene, const Vec3& at, Precision precision, float tolerance = 1e-4f);
// The light on its path at `lightAngle` and every halo wobbling around it at demo time T, both worked
// out in double precision.
void expectLightAndHalos(RecipeScene& scene, double lightAngle, float T);

// How expectParticlesDrifted compares a particle's clock (time) and time step: within
// closeTo(time) and 1e-7, or as floats equal to within 4 units in the last place.
enum class ClockCheck { Near, FloatEqual };
// Chosen particles after a frame of dt seconds: each drifted from its place in `before` (all the
// particles, as particlePositions gave them), within closeTo(expected, tolerance); its clock at
// `time` and its time step dt.
void expectParticlesDrifted(RecipeScene& scene, NoiseField& field, const std::vector<Vec3>& before,
                            const ParticleDrift& drift, float time, float dt,
                            const std::vector<unsigned int>& particles, float tolerance = 1e-4f,
                            ClockCheck clocks = ClockCheck::Near);

// A frame to check in a table of moments: demo time, the scene time after the frame and the frame's
// delta (ms), and what the moment shows.
struct SceneMoment {
  int demoMs, sceneMs, deltaMs;
  const char* what;
  float S() const { return sceneMs / 1000.0f; }
  float dt() const { return deltaMs / 1000.0f; }
  // Demo seconds plus the scene's offset.
  float T(float offset) const { return demoMs / 1000.0f + offset; }
};

// What a scene must show after the frame of a moment, as a test works it out. Camera fields that
// the scene does not animate keep the values the scene was built with (no script runs); the camera
// must look at the origin, the spot point from the light to the origin.
struct ExpectedFrame {
  Vec3 cameraPosition;
  std::optional<float> cameraZoom;
  float cameraFov = 75.0f, cameraRoll = 0.0f, cameraLookAtPitch = 0.0f, cameraLookAtYaw = 0.0f;
  Vec3 lightPosition;
  std::vector<std::pair<int, Vec3>> cubePositions, cubeRotations;  // by grid cube (0-based)
  std::vector<std::pair<unsigned int, Vec3>> haloPositions, haloSizes;
  // Particles that must have drifted through `particleField` over the frame, their clocks at
  // `particleTime`.
  std::vector<unsigned int> particles;
  NoiseField* particleField = nullptr;
  ParticleDrift particleDrift;
  float particleTime = 0.0f;
};

// Halos `halos` at position(h, the expected light position), each of size `size`.
void expectHalosAtLight(ExpectedFrame& e, const std::vector<unsigned int>& halos,
                        const std::function<Vec3(unsigned int h, const Vec3& light)>& position, const Vec3& size);
// Particles `particles` drifting through `field` as `drift` says, their clocks at `time`.
void expectParticleDrift(ExpectedFrame& e, NoiseField& field, const std::vector<unsigned int>& particles,
                         const ParticleDrift& drift, float time);

// For each moment: the expectation of `expect`, one frame (frameWithSceneClock), then every value
// compared: positions within closeTo(expected, tolerance), particle positions within a tenth of
// that and their clocks as floats (ClockCheck::FloatEqual), the zoom within tolerance, angles within
// 2e-4 relative (fov) or closeTo(expected, 2e-4); the spot direction in single precision.
void expectMotion(SceneHarness& harness, RecipeScene& scene, const std::vector<SceneMoment>& moments,
                  const std::function<ExpectedFrame(const SceneMoment&)>& expect, float tolerance = 1e-4f);
