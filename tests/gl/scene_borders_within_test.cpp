// The drifting cube cloud with the two credit flashes, on the shared recipe: what its constructor
// builds (one table), the same build whatever the generator held, the beat trains with the halo
// sizes and blur amount they drive, the camera fields it writes, and its pictures through the real
// frame composition at 800 x 600: the cloud, the white flash, the credit image after it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "hold_display.h"
#include "scenes/scene_borders_within.h"
#include "scenes/scene_overlays.h"
#include "support/cube_cloud_checks.h"
#include "support/scene_checks.h"
#include "support/scene_harness.h"
#include "support/scene_motion.h"
#include "support/scene_probe.h"

namespace {

constexpr int kSpanStartMs = 44800;

using ProbeWithin = SceneProbe<SceneBordersWithin>;

const CloudLayout kLayout = [] {
  CloudLayout c;
  c.cameraName = "SceneBordersWithin.camera0";
  c.look = Vec3(0.0f, 0.0f, 10.0f);
  c.ringCount = 60;
  c.cubeCount = 420;
  c.haloCount = 2;
  c.particleCount = 150;
  c.backdropScale = Vec3(15.0f, 36.0f, 6.0f);
  c.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  c.ringZ = 9.0f;
  c.radiusMin = 35.0f;
  c.radiusMax = 55.0f;
  c.heightMin = 15.0f;
  c.heightMax = 25.0f;
  c.twist = 50.0f;
  // 7 layers of 12 rows of 5: x innermost, then y, then z.
  c.corners = {{0, Vec3(-2.0f, -5.5f, -3.0f)},
               {1, Vec3(-1.0f, -5.5f, -3.0f)},
               {5, Vec3(-2.0f, -4.5f, -3.0f)},
               {60, Vec3(-2.0f, -5.5f, -2.0f)},
               {419, Vec3(2.0f, 5.5f, 3.0f)}};
  c.spread = 36.0f;
  c.groupSize = 60;
  c.seeds = {1993, 1994, 1995};
  c.normalScale = 0.1f;
  c.normalOffset = 0.05f;
  c.glowScale = 0.05f;
  c.glowOffset = 0.01f;
  c.haloSize = Vec3(12.0f, 6.0f, 7.5f);
  c.haloAlpha = 0.9f;
  return c;
}();

// Pixels whose green channel exceeds `level` (the credit's pale blue letters; the scene's own
// light is mostly blue).
int lightPixels(const TestImage& image, int level) {
  int n = 0;
  for (size_t i = 0; i < image.rgba.size(); i += 4)
    if (image.rgba[i + 1] > level) ++n;
  return n;
}

}  // namespace

TEST(SceneBordersWithin, BuildsItsTableWhateverTheGeneratorHeld) {
  SceneHarness h("bordersWithin");
  auto* scene = dynamic_cast<SceneBordersWithin*>(h.scene());
  ASSERT_NE(scene, nullptr);
  expectCloudLayout(*scene, kLayout);

  // No reseed before the particles: their draws (size, a, b, c) follow the halos' four each.
  engineSrand(232);
  for (int i = 0; i < 8; ++i) engineRand();
  const float k = 0.15f + 0.025f * randomSigned();
  const float a = randomSigned();
  const float b = randomSigned();
  const float c = randomSigned();
  const Billboard& first = *scene->particle(0);
  EXPECT_FLOAT_EQ(first.size.y, k);
  EXPECT_FLOAT_EQ(first.position.x, 10.0f * c);
  EXPECT_FLOAT_EQ(first.position.y, 10.0f * b);
  EXPECT_FLOAT_EQ(first.position.z, 10.0f * a);
  for (unsigned p = 0; p < scene->particleCount; ++p) {
    const Billboard& particle = *scene->particle(p);
    ASSERT_FALSE(particle.glow);
    ASSERT_EQ(particle.alpha, 1.0f);
    ASSERT_EQ(particle.colour.x + particle.colour.y + particle.colour.z, 0.0f);
  }
  EXPECT_FALSE(scene->glowPassLit);
  EXPECT_EQ(scene->blurPasses, 8);

  engineSrand(4242);
  for (int i = 0; i < 777; ++i) engineRand();
  SceneBordersWithin again(&h.demo(), "bordersWithin");
  EXPECT_EQ(sceneState(*scene), sceneState(again));
}

TEST(SceneBordersWithin, AnimationAtChosenTimes) {
  // Two trains of 33 beats, 1.875 s apart, from T = 42.6625 (weight 0.9) and 43.5125.
  struct PulseCase {
    float t, pulse;
  };
  for (PulseCase c : {PulseCase{42.0f, 0}, {43.0f, 0.2046f}, {78.8f, 0.66708f}, {80.0f, 0.19219f},
                      {100.0f, 0.08037f}, {104.9125f, 0}, {108.0f, 0}}) {
    EXPECT_NEAR(SceneBordersWithin::beatPulse(c.t), c.pulse, 1e-4) << c.t;
  }
  EXPECT_FLOAT_EQ(SceneBordersWithin::haloFactor(0), 0.75f);
  EXPECT_FLOAT_EQ(SceneBordersWithin::haloFactor(1), 5.0f);
  EXPECT_NEAR(SceneBordersWithin::haloFactor(0.5f), 0.75f + 4.25f / 64, 1e-6);

  SceneHarness h("-");
  ProbeWithin& s = addSceneOnSpan<ProbeWithin>(h, "bordersWithin");

  // The halos swell and the glow sharpens on the beats; after the trains both rest.
  s.glowBlurAmount = 0.45f;
  for (float t : {78.8f, 80.0f, 106.0f}) {
    SCOPED_TRACE(t);
    s.demoTime = t;
    s.animateHalos();
    const float pulse = SceneBordersWithin::beatPulse(t);
    EXPECT_EQ(s.pulse, pulse);
    EXPECT_FLOAT_EQ(s.halo(0)->size.x, 8.0f * SceneBordersWithin::haloFactor(pulse));
    EXPECT_FLOAT_EQ(s.halo(1)->size.z, 5.0f * SceneBordersWithin::haloFactor(pulse));
    EXPECT_FLOAT_EQ(s.blurAmount(), 0.45f - 0.333f * std::pow(pulse, 5.0f));
  }
  EXPECT_FLOAT_EQ(s.halo(0)->size.y, 3.0f);
  EXPECT_FLOAT_EQ(s.blurAmount(), 0.45f);

  // After a credit has faded the block still draws its image at visibility 0: that changes no pixel
  // and leaves the colour of its last layer; a faint image does draw.
  s.sceneTime = 27.0f;
  SmearedImage credit;
  credit.image = "oj";
  credit.smear = 0.05f;
  credit.timeOrigin = 10.0f;
  auto drawCredit = [&](float visibility) {
    resetTestGlState();
    glViewport(0, 0, h.demo().windowWidth, h.demo().windowHeight);
    glClearColor(0.3f, 0.5f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const TestImage before = h.window();
    credit.visibility = visibility;
    OverlayFrameOptions frame;
    frame.zShift = 0.67f;
    openOverlayFrame(frame);
    drawSmearedImage(s, credit);
    closeOverlayFrame();
    return differingPixels(before, h.window());
  };
  ASSERT_GT(h.window().width, 0);
  EXPECT_EQ(drawCredit(0.0f), 0);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.02f);
  EXPECT_EQ(colour[3], 0.0f);
  EXPECT_GT(drawCredit(0.2f), 1000);
}

// The animation at chosen frames, against values the test works out from the scene's formulas,
// seeds and envelopes: the wandering camera (zoom, field of view and roll keep what the script gave
// them), the light and halos with their beat sizes, the cloud scattered by the field of seeds 111,
// 121 and 131 with its two ramps, the particles' drift with the z step damped to a quarter.
TEST(SceneBordersWithin, AnimationAgainstItsFormulas) {
  SceneHarness h("-");
  ProbeWithin& s = addSceneOnSpan<ProbeWithin>(h, "bordersWithin");
  NoiseField field(6, 111, 121, 131);
  Camera& camera = *s.camera;
  camera.zoom = 0.7f;
  camera.roll = 11.0f;
  camera.fov = 61.0f;

  const SceneMoment moments[] = {
      {44840, 40, 40, "the first frame"},
      {49300, 4500, 40, "S = 4.5: the layers' shear starts"},
      {53050, 8250, 40, "half way up the shear"},
      {60800, 16000, 40, "S = 16: half way up the widening, the shear done"},
      {64800, 20000, 40, "S = 20: both ramps done"},
      {74960, 30160, 40, "the last frame"},
      {74920, 30120, -40, "a step back"},
      {72000, 3000, 40, "a scene clock that lags the demo time, after the beats have ended (T > 104.9125)"},
  };
  const int cubes[] = {0, 1, 59, 60, 200, 419};
  for (const SceneMoment& m : moments) {
    SCOPED_TRACE(m.what);
    const std::vector<Vec3> particlesBefore = particlePositions(s);
    frameWithSceneClock(h, s, m.demoMs, m.sceneMs, m.deltaMs);
    const float S = m.S();
    const float T = m.T(34.0f);
    const float dt = m.dt();

    const Vec3 p(0.01234f * T, 0.03234f * T, 0.023345f * T);
    expectCameraPose(camera, {Vec3(3.72f * field.fs(0, p, 7), 3.2f * field.fs(1, p, 7), 5.2f * field.fs(2, p, 7) - 10.0f),
                              Vec3(0.0f, 0.0f, 10.0f), 0.7f, 61.0f, 11.0f});
    expectLightAndHalos(s, 0.5 * S, T);
    // Two trains of 33 beats, from T = 42.6625 (weight 0.9) and 43.5125.
    const float haloScale = 0.75f + 4.25f * std::pow(beatTrains(T, 42.6625f, 43.5125f, 33, 0.9f), 6.0f);
    for (unsigned int halo = 0; halo < 2; ++halo)
      expectVecNear(haloOf(s, halo).size, Vec3(8.0f, 4.0f, 5.0f) * haloScale, "halo size");

    const CloudScatter scatter{rampIn(S, 12.0f, 8.0f), rampIn(S, 4.5f, 7.5f), 0.001f, 0.7f, 0.02f, {6, 7, 6}};
    for (int k : cubes) {
      // Layers of 12 rows of 5, from the back layer z = -3.
      const Vec3 b(k % 5 - 2.0f, (k / 5) % 12 - 5.5f, k / 60 - 3.0f);
      expectVecNear(gridCubeOf(s, k).position, scatteredCube(field, scatter, b, k + 1, T), "cube " + std::to_string(k));
    }
    expectParticlesDrifted(s, field, particlesBefore, {0.1f, 0.25f}, S, dt, {0, 7, 149});
  }
}

TEST(SceneBordersWithin, Pictures) {
  SceneHarness h("-");
  ProbeWithin& s = addSceneOnSpan<ProbeWithin>(h, "bordersWithin");
  auto frameAt = [&](int sceneMs, const std::string& name) {
    return frameAtSceneTime(h, s, kSpanStartMs, sceneMs, name);
  };
  auto withoutOverlays = [&](const std::string& name) { return sameFrameWithoutOverlays(h, s, name); };
  // The cloud before the flashes.
  EXPECT_GT(meanLevel(frameAt(5000, "scene_within_5s")), 20.0);

  // S = 20.05: the white flash, with the first credit image smeared across it.
  EXPECT_GT(meanLevel(frameAt(20050, "scene_within_flash_20.05s")), 120.0);

  // S = 21.5: the credit image has settled: its light letters stand in the middle rows, where the
  // scene alone has next to no light pixels.
  const TestImage credit = frameAt(21500, "scene_within_credit_21.5s");
  const TestImage creditPlain = withoutOverlays("scene_within_no_overlay_21.5s");
  const int rows = credit.height;
  const int letters = lightPixels(rowBand(credit, rows / 5, rows * 3 / 5), 110);
  const int plainLight = lightPixels(rowBand(creditPlain, rows / 5, rows * 3 / 5), 110);
  EXPECT_GT(letters, 5000) << plainLight;
  EXPECT_GT(letters, 10 * plainLight) << plainLight;

  // S = 23.75: the second flash, then the second image.
  EXPECT_GT(meanLevel(frameAt(23750, "scene_within_flash_23.75s")), 120.0);
  const TestImage second = frameAt(25000, "scene_within_credit_25s");
  EXPECT_GT(differingPixels(second, withoutOverlays("scene_within_no_overlay_25s")), 50000);

  // S = 27: both images gone, but the first block still lays its black tint quad with the
  // composite's blend function, which squares the picture: darker than without the overlays.
  const TestImage late = frameAt(27000, "scene_within_27s");
  const TestImage latePlain = withoutOverlays("scene_within_no_overlay_27s");
  EXPECT_GT(meanLevel(latePlain), 20.0);
  EXPECT_LT(meanLevel(late), 0.7 * meanLevel(latePlain));
}

// The pictures the program shows (velmora.scr applied, which composites the glow additively).
TEST(SceneBordersWithin, PicturesWithTheScript) {
  ScenePictures<SceneBordersWithin> probe("bordersWithin");
  probe.harness.useScript();
  // S = 20.05: the white flash.
  EXPECT_GT(meanLevel(probe.pictureAt(20050, "scene_within_script_flash_20.05s")), 120.0);
  // S = 27: both images gone; the first block still lays its black tint quad, which the additive
  // composite's blend function (ONE, ONE) adds to the picture as nothing.
  const auto late = probe.withAndWithoutOverlays(27000, "scene_within_script_27s");
  EXPECT_EQ(differingPixels(late.with, late.without), 0);
  EXPECT_GT(meanLevel(late.with), 20.0);
}

TEST(SceneBordersWithinChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersWithin", {{44816, 16}, {44856, 40}, {44896, 40}});
}

TEST(SceneBordersWithin, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersWithinChild.PrintDigest");
}
