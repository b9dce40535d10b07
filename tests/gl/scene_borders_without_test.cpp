// The title scene on the shared recipe: what its constructor builds (one table), the same build
// whatever the generator held, the camera, beat and glow-copy arithmetic at chosen times, and its
// pictures through the real frame composition at 800 x 600: the title's streaks on black, the sharp
// title, the cube slab after the title has gone.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "hold_display.h"
#include "scenes/scene_borders_without.h"
#include "support/cube_cloud_checks.h"
#include "support/scene_checks.h"
#include "support/scene_harness.h"
#include "support/scene_motion.h"

namespace {

constexpr int kSpanStartMs = 26500;
constexpr double kPi = 3.14159265358979;

using ProbeWithout = SceneProbe<SceneBordersWithout>;

const CloudLayout kLayout = [] {
  CloudLayout c;
  c.cameraName = "SceneBordersWithout.camera0";
  c.look = Vec3(0.0f, 0.0f, 10.0f);
  c.ringCount = 70;
  c.cubeCount = 400;
  c.haloCount = 2;
  c.particleCount = 75;
  c.backdropScale = Vec3(30.0f, 30.0f, 6.0f);
  c.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  c.ringZ = 4.0f;
  c.radiusMin = 20.0f;
  c.radiusMax = 22.0f;
  c.heightMin = 8.0f;
  c.heightMax = 12.0f;
  c.twist = 180.0f;
  // 4 layers of 10 x 10: x innermost, then y, then z.
  c.corners = {{0, Vec3(-4.5f, -4.5f, -1.5f)},
               {1, Vec3(-3.5f, -4.5f, -1.5f)},
               {10, Vec3(-4.5f, -3.5f, -1.5f)},
               {100, Vec3(-4.5f, -4.5f, -0.5f)},
               {399, Vec3(4.5f, 4.5f, 1.5f)}};
  c.spread = 186.0f;
  c.groupSize = 100;
  c.seeds = {1993, 1994, 1995};
  c.normalScale = 0.3f;
  c.normalOffset = 0.15f;
  c.glowScale = 0.075f;
  c.glowOffset = 0.015f;
  c.haloSize = Vec3(8.0f, 4.0f, 5.0f);
  c.haloAlpha = 0.9f;
  return c;
}();

}  // namespace

TEST(SceneBordersWithout, BuildsItsTableWhateverTheGeneratorHeld) {
  SceneHarness h("bordersWithout");
  auto* scene = dynamic_cast<SceneBordersWithout*>(h.scene());
  ASSERT_NE(scene, nullptr);
  expectCloudLayout(*scene, kLayout);

  // Particles: five draws each after srand(23233): size, a, b, c, then the colour's u.
  engineSrand(23233);
  const float k = 0.3f + 0.05f * randomSigned();
  const float a = randomSigned();
  const float b = randomSigned();
  const float c = randomSigned();
  const float u = randomUnit();
  const Billboard& first = *scene->particle(0);
  EXPECT_FLOAT_EQ(first.size.x, k);
  EXPECT_FLOAT_EQ(first.position.x, 9.0f * c);
  EXPECT_FLOAT_EQ(first.position.y, 9.0f * b);
  EXPECT_FLOAT_EQ(first.position.z, 2.0f * a);
  EXPECT_FLOAT_EQ(first.colour.x, 0.25f * (1.5f * (1.0f - 0.95f * u)));
  for (unsigned p = 0; p < scene->particleCount; ++p) {
    const Billboard& particle = *scene->particle(p);
    ASSERT_TRUE(particle.glow);
    ASSERT_EQ(particle.glowSpread, 0.0f);
    ASSERT_FLOAT_EQ(particle.alpha, 0.75f);
    ASSERT_NEAR(particle.colour.y / particle.colour.x, 0.48f, 1e-5f);  // reddish
    ASSERT_LE(std::fabs(particle.position.z), 2.0f);
    ASSERT_EQ(scene->savedParticlePositions[p].x, particle.position.x);
  }

  engineSrand(987654);
  for (int i = 0; i < 1234; ++i) engineRand();
  SceneBordersWithout again(&h.demo(), "bordersWithout");
  EXPECT_EQ(sceneState(*scene), sceneState(again));
}

TEST(SceneBordersWithout, AnimationAtChosenTimes) {
  // Two trains of 11 beats, 1.875 s apart, from T = 53.4 and 54.25 (values from the envelopes).
  struct PulseCase {
    float t, pulse;
  };
  for (PulseCase c : {PulseCase{53.0f, 0}, {53.4f, 0}, {53.7f, 0.14645f}, {54.0f, 0.71289f},
                      {54.8f, 0.77108f}, {55.275f, 0.04801f}, {56.0f, 0.43052f}, {73.0f, 0.20929f},
                      {74.4f, 0}, {75.0f, 0}}) {
    EXPECT_NEAR(SceneBordersWithout::beatPulse(c.t), c.pulse, 1e-4) << c.t;
  }
  // The glow copies' spacing: a wave travelling outwards from the z axis, only while a beat is on.
  struct SpreadCase {
    float pulse, s, r, spread;
  };
  for (SpreadCase c : {SpreadCase{0, 0.3f, 1.0f, 0}, {1, 1.0f / 6, 0, 2.5f}, {0.5f, 1.0f / 6, 0, 1.25f},
                       {1, 0, 0.5f, 2.5f / 1.5f}, {1, 0, 1.0f, 0}, {1, 0.5f, 0, -2.5f}}) {
    EXPECT_NEAR(SceneBordersWithout::glowSpreadAt(c.pulse, c.s, c.r), c.spread, 1e-5)
        << c.pulse << " " << c.s << " " << c.r;
  }

  SceneHarness h("-");
  ProbeWithout& s = addSceneOnSpan<ProbeWithout>(h, "bordersWithout");
  Camera& camera = *s.camera;
  NoiseField field(6, 100, 101, 102);
  // Fields the scene does not write keep what the script or the flow charts put there.
  camera.fov = 61.0f;
  camera.pitch = 3.0f;
  camera.yaw = 4.0f;
  camera.lookAtRoll = 5.0f;
  camera.lookAtPitch = 6.0f;
  camera.lookAtYaw = 7.0f;
  for (float t : {50.5f, 60.0f, 68.8f}) {
    SCOPED_TRACE(t);
    s.demoTime = t;
    camera.zoom = -99.0f;
    camera.roll = -99.0f;
    s.animateCamera();
    const Vec3 p = Vec3(0.01234f, 0.03234f, 0.023345f) * t;
    EXPECT_FLOAT_EQ(camera.zoom, 0.52f + 0.32f * field.fs(0, p, 7));
    EXPECT_FLOAT_EQ(camera.roll, 173.2f * field.fs(1, p, 7));
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_EQ(camera.position.y, 0.0f);
    EXPECT_FLOAT_EQ(camera.position.z, -10.0f + 6.2f * field.fs(2, p, 7));
    EXPECT_EQ(camera.look.z, 10.0f);
    EXPECT_EQ(camera.fov, 61.0f);
    EXPECT_EQ(camera.pitch + camera.yaw + camera.lookAtRoll + camera.lookAtPitch + camera.lookAtYaw, 25.0f);
  }

  // A particle 5 units from the z axis (r = 2.5) at a beat: its spacing follows the wave, and its
  // position is saved.
  s.demoTime = 54.0f;
  s.sceneTime = 0.4f;
  s.animateHalos();
  EXPECT_NEAR(s.pulse, 0.71289f, 1e-4);
  Billboard& particle = *s.particle(7);
  particle.position = Vec3(3.0f, 4.0f, 1.0f);
  s.animateParticle(particle, 7);
  EXPECT_NEAR(particle.glowSpread, SceneBordersWithout::glowSpreadAt(s.pulse, 0.4f, 2.5f), 1e-6);
  EXPECT_NE(particle.glowSpread, 0.0f);
  EXPECT_EQ(s.savedParticlePositions[7].y, 4.0f);
  // The halos keep their built size.
  EXPECT_EQ(s.halo(1)->size.x, 8.0f);
}

// The animation at chosen frames, against values the test works out from the scene's formulas,
// seeds and envelopes: the camera zooming, rolling and moving along z in the field of seeds 100,
// 101 and 102 (its field of view keeps what the script gave it), the light and halos, the slab
// scattered with its two ramps, the particles' drift (z step damped to a tenth) and the wave of
// their glow copies on the beats.
TEST(SceneBordersWithout, AnimationAgainstItsFormulas) {
  SceneHarness h("-");
  ProbeWithout& s = addSceneOnSpan<ProbeWithout>(h, "bordersWithout");
  NoiseField field(6, 100, 101, 102);
  s.camera->fov = 61.0f;

  const SceneMoment moments[] = {
      {26540, 40, 40, "the first frame"},
      {29400, 2900, 40, "T = 53.4: the first beat's start"},
      {30000, 3500, 40, "on a beat"},
      {32500, 6000, 40, "S = 6: the layers' shear starts"},
      {35000, 8500, 40, "half way up the shear"},
      {42500, 16000, 40, "S = 16: the widening starts"},
      {44760, 18260, 40, "the last frame"},
      {44720, 18220, -40, "a step back"},
      {44000, 19000, 40, "a scene clock ahead of the demo time, on the widening ramp"},
  };
  const int cubes[] = {0, 9, 99, 100, 250, 399};
  const unsigned int particles[] = {0, 3, 74};
  for (const SceneMoment& m : moments) {
    SCOPED_TRACE(m.what);
    const std::vector<Vec3> particlesBefore = particlePositions(s);
    frameWithSceneClock(h, s, m.demoMs, m.sceneMs, m.deltaMs);
    const float S = m.S();
    const float T = m.T(24.0f);
    const float dt = m.dt();

    const Vec3 p(0.01234f * T, 0.03234f * T, 0.023345f * T);
    expectCameraPose(*s.camera, {Vec3(0.0f, 0.0f, 6.2f * field.fs(2, p, 7) - 10.0f), Vec3(0.0f, 0.0f, 10.0f),
                                 0.32f * field.fs(0, p, 7) + 0.52f, 61.0f, 173.2f * field.fs(1, p, 7)});
    expectLightAndHalos(s, 0.5 * S, T);
    expectVecNear(haloOf(s, 1).size, Vec3(8.0f, 4.0f, 5.0f), "halo size");

    const CloudScatter scatter{rampIn(S, 16.0f, 6.0f), rampIn(S, 6.0f, 5.0f), 0.00003f, 0.3f * 0.7f, 0.0f, {7, 6, 7}};
    for (int k : cubes) {
      // Layers of 10 x 10, from the back layer z = -1.5.
      const Vec3 b(k % 10 - 4.5f, (k / 10) % 10 - 4.5f, k / 100 - 1.5f);
      expectVecNear(gridCubeOf(s, k).position, scatteredCube(field, scatter, b, k + 1, T), "cube " + std::to_string(k));
    }
    expectParticlesDrifted(s, field, particlesBefore, {0.1f, 0.1f}, S, dt, {std::begin(particles), std::end(particles)});
    // Two trains of 11 beats, from T = 53.4 and 54.25.
    const double pulse = beatTrains(T, 53.4f, 54.25f, 11, 1.0f);
    for (unsigned int n : particles) {
      const Vec3 at = driftedParticle(field, particlesBefore[n], {0.1f, 0.1f}, dt);
      const double r = 0.5 * std::sqrt(double(at.x) * at.x + double(at.y) * at.y);
      const double spread = 0.5 * 5.0 * pulse * std::sin(1.5 * kPi * 2.0 * S + kPi * r) / (r + 1.0);
      EXPECT_NEAR(particleOf(s, n).glowSpread, spread, 1e-4) << n;
      EXPECT_EQ(s.savedParticlePositions[n].x, particleOf(s, n).position.x) << n;
    }
  }
}

// The pictures a viewer sees, through the frame composition with letterbox and grain.
TEST(SceneBordersWithout, Pictures) {
  SceneHarness h("-");
  ProbeWithout& s = addSceneOnSpan<ProbeWithout>(h, "bordersWithout");
  // A frame at scene time `sceneMs` (its demo time on a straight run).
  auto frameAt = [&](int sceneMs, const std::string& name) {
    return frameAtSceneTime(h, s, kSpanStartMs, sceneMs, name);
  };
  auto withoutOverlays = [&](const std::string& name) { return sameFrameWithoutOverlays(h, s, name); };

  // S = 0.5: black but for the title's streaks, which fill the middle rows.
  const TestImage streaks = frameAt(500, "scene_without_streaks_0.5s");
  const TestImage under = withoutOverlays("scene_without_no_overlay_0.5s");
  const int rows = streaks.height;
  const TestImage topRows = rowBand(streaks, 0, rows / 6);
  EXPECT_LT(meanLevel(topRows), 20.0);
  EXPECT_LT(meanLevel(topRows), 0.5 * meanLevel(rowBand(under, 0, rows / 6)));
  EXPECT_GT(meanLevel(rowBand(streaks, rows * 2 / 5, rows / 5)), 150.0);

  // S = 3.2: the black has gone and the title stands sharp over the scene: its letters add edges
  // to the middle rows.
  const TestImage title = frameAt(3200, "scene_without_title_3.2s");
  const TestImage plain = withoutOverlays("scene_without_no_overlay_3.2s");
  const double titleEdges = edgeEnergy(rowBand(title, rows * 2 / 5, rows / 5));
  const double plainEdges = edgeEnergy(rowBand(plain, rows * 2 / 5, rows / 5));
  EXPECT_GT(titleEdges, 1.2 * plainEdges) << titleEdges << " vs " << plainEdges;
  EXPECT_GT(meanLevel(rowBand(title, 0, rows / 6)), 20.0);

  // From S = 4.5 no overlay at all: the cube slab, backdrop and particles.
  const TestImage slab = frameAt(6000, "scene_without_6s");
  EXPECT_EQ(differingPixels(slab, withoutOverlays("scene_without_no_overlay_6s")), 0);
  EXPECT_GT(meanLevel(slab), 30.0);
  // The slab's warm cubes and reddish particles hang in front of the backdrop, whose colour scale
  // (0.56, 0.74, 1.526) makes it blue.
  for (const TestImage& picture : {slab, frameAt(15000, "scene_without_15s")}) {
    EXPECT_GT(meanLevel(picture), 20.0);
    const Vec3 colours = channelMeans(picture);
    EXPECT_GT(colours.z, 1.3f * colours.x) << colours.x << " " << colours.y << " " << colours.z;
  }
}

TEST(SceneBordersWithoutChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersWithout", {{26516, 16}, {26556, 40}, {26596, 40}});
}

TEST(SceneBordersWithout, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersWithoutChild.PrintDigest");
}
