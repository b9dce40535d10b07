// The finale through the real frame composition: the boxes' departure from their formation (weights,
// the per-frame reseed, seeking), the camera settling, the flash, fade and title at their scene
// times (the fade covering the whole view), the end-of-demo rewind through the frame composition,
// and its pictures at 800 x 600.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "framework/noise_overlay.h"
#include "program/main_loop.h"
#include "scenes/scene_borders_rollus.h"
#include "support/scene_checks.h"
#include "support/scene_motion.h"
#include "support/tint_checks.h"

namespace {

constexpr int kFrameMs = 40;
constexpr int kSpanStartMs = 232500;

// The departure draws of box k (0-based): the generator reseeded with 2323, two draws per box.
std::pair<float, float> departureDraws(int k) {
  engineSrand(2323);
  float u = 0, s = 0;
  for (int i = 0; i <= k; ++i) {
    u = randomUnit();
    s = randomSigned();
  }
  return {u, s};
}

std::vector<Vec3> boxPositions(RollingScene& s) {
  std::vector<Vec3> v;
  for (int k = 0; k < s.cubeCount; ++k) v.push_back(s.gridCube(k)->position);
  return v;
}

bool samePositions(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  return a.size() == b.size();
}

// Every box in the flat formation (y squeezed to a quarter), unturned.
void expectFormation(SceneBordersRollus& s) {
  for (int k = 0; k < s.cubeCount; ++k) {
    const Object3D& box = *s.gridCube(k);
    const Vec3& p0 = s.basePositions[k];
    ASSERT_EQ(box.position.x, p0.x) << k;
    ASSERT_EQ(box.position.y, 0.25f * p0.y) << k;
    ASSERT_EQ(box.position.z, p0.z) << k;
    ASSERT_EQ(box.rotation.lengthSquared(), 0.0f) << k;
  }
}

// Mean level of the four 24 x 24 corners of a picture.
double cornerLevel(const TestImage& band) {
  double sum = 0;
  for (int corner = 0; corner < 4; ++corner) {
    const int x0 = corner % 2 ? band.width - 24 : 0;
    const int y0 = corner / 2 ? band.height - 24 : 0;
    TestImage patch;
    patch.width = patch.height = 24;
    for (int y = y0; y < y0 + 24; ++y)
      patch.rgba.insert(patch.rgba.end(), band.rgba.begin() + (static_cast<size_t>(y) * band.width + x0) * 4,
                        band.rgba.begin() + (static_cast<size_t>(y) * band.width + x0 + 24) * 4);
    sum += meanLevel(patch);
  }
  return sum / 4;
}

}  // namespace

TEST(SceneBordersRollus, DepartureWeights) {
  struct Case {
    float tau, u, s, w;
  };
  const Case cases[] = {
      {4.0f, 0.5f, 0.3f, 1.0f},        // before any departure
      {4.8f, 0.0f, 0.0f, 1.0f},        // the earliest moment, not yet moving
      {6.0f, 0.5f, 0.0f, 0.5f},        // halfway along a 1.4 s ramp from 5.3
      {6.63f, 0.5f, 0.0f, -0.99384f},  // the overshoot's peak at 5.3 + 0.95 * 1.4
      {6.91f, 0.5f, 0.0f, 0.0f},       // settled at 5.3 + 1.15 * 1.4
      {5.0f, 0.0f, -1.0f, 0.5f},       // the shortest ramp, 0.4 s from 4.8
      {8.56f, 1.0f, 1.0f, 0.0f},       // the latest box has settled
      {20.0f, 0.3f, -0.2f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SceneBordersRollus::formationWeight(c.tau, c.u, c.s), c.w, 2e-4) << c.tau << " " << c.u << " " << c.s;
  }
  struct OverlayCase {
    float s, flash, fade, smear;
  };
  for (OverlayCase c : {OverlayCase{14.9f, 0, 0, 1}, {15.75f, 0.5f, 0, 0.99697f}, {19.0f, 1, 0, 0.004f},
                        {20.5f, 1, 0.5f, 0.004f}, {22.0f, 1, 1, 0.004f}}) {
    EXPECT_NEAR(SceneBordersRollus::flashAt(c.s), c.flash, 1e-4) << c.s;
    EXPECT_NEAR(SceneBordersRollus::blackFadeAt(c.s), c.fade, 1e-4) << c.s;
    EXPECT_NEAR(SceneBordersRollus::titleSmearAt(c.s), c.smear, 1e-4) << c.s;
  }
}

// Camera, light, boxes, halos and particles at chosen moments against the scene's formulas, worked
// out here: T is the demo time plus 60.5 s and tau = T - 293 the seconds since the span's start on
// the demo clock, which times each box's departure; the light, the flow field and the particles run
// on S.
TEST(SceneBordersRollus, MotionFromItsFormulas) {
  SceneHarness h("bordersRollus");
  auto& scene = dynamic_cast<RecipeScene&>(*h.scene());
  NoiseField field(6, 108080, 15421, 13542);

  // Each box's departure draws, the same in every frame: u then s per box after srand(2323).
  std::vector<std::pair<float, float>> draws;
  engineSrand(2323);
  for (int k = 0; k < 320; ++k) {
    const float u = randomUnit();
    draws.emplace_back(u, randomSigned());
  }

  const std::vector<SceneMoment> moments = {
      {kSpanStartMs + 40, 40, 40, "first frame: the flat formation"},
      {kSpanStartMs + 4800, 4800, 40, "tau 4.8: no box has left"},
      {kSpanStartMs + 5300, 5300, 40, "tau 5.3: leaving one by one"},
      {kSpanStartMs + 6200, 6200, 40, "tau 6.2: some boxes overshooting"},
      {kSpanStartMs + 8600, 8600, 40, "tau 8.6: every box on its flow point"},
      {237000, 4500, 40, "T 297.5: the look-at angles begin to settle"},
      {239250, 6750, 40, "T 299.75: half way settled"},
      {241540, 9040, 40, "T 302.04: settled"},
      {kSpanStartMs + 12000, 12000, -500, "a backward seek: particles flow backwards"},
  };
  expectMotion(h, scene, moments, [&](const SceneMoment& m) {
    const float T = m.T(60.5f);
    const float S = m.S();
    const float tau = T - 293.0f;
    ExpectedFrame e;
    Vec3 p = Vec3(0.08121234f, 0.013234f, 0.0423345f) * T;
    e.cameraPosition = cubedNoiseCamera(field, p, Vec3(12.32f, 2.42f, 8.2f), 8);
    const float settling = rampOut(T, 297.5f, 4.5f);
    const float settled = rampIn(T, 297.5f, 4.5f);
    p = p * 1.1f;
    e.cameraLookAtPitch = settling * (232.0f * field.fs(0, p, 8)) - settled * 150.0f;
    e.cameraLookAtYaw = settling * (182.3f * field.fs(1, p, 4)) - settled * 136.5f;
    e.lightPosition = lightPathAt(0.5 * S + 3.14159265358979, 0.22f);
    for (int k : {0, 7, 79, 80, 200, 319}) {
      const int c = k % 8, b = (k / 8) % 10, a = k / 80;
      Vec3 base = Vec3(c - 3.5f, b - 4.5f, a - 1.5f) * 0.88f;
      base.x = base.x * 0.33f;
      auto flowed = [&](const Vec3& point) { return rollingFlow(RollingFlow::Formation, field, point, k + 1, S); };
      const auto [u, s] = draws[k];
      // The box leaves over `length` from 4.8 + u and overshoots its flow point in a bump from 0.75
      // to 1.15 of that length.
      const float start = 4.8f + u;
      const float length = 1.4f + s;
      const float alpha = rampIn(tau, start, length);
      const float bumpStart = start + 0.75f * length;
      const float bump = envelope(tau, bumpStart, bumpStart + 0.2f * length, 0.2f * length, 0.2f * length, 1.0f);
      const float w = 1.0f - (bump + alpha);
      const Vec3 position = Vec3(base.x, 0.25f * base.y, base.z) * w + flowed(base) * (1.0f - w);
      const Vec3 alongX = flowed(base + Vec3(1.5f, 0, 0)) - position;
      const Vec3 alongY = flowed(base + Vec3(0, 1.5f, 0)) - position;
      const Vec3 alongZ = flowed(base + Vec3(0, 0, 1.5f)) - position;
      e.cubePositions.emplace_back(k, position);
      e.cubeRotations.emplace_back(
          k, Vec3(7.0f * alongX.lengthSquared(), 4.0f * alongY.lengthSquared(), 4.0f * alongZ.lengthSquared()) * (1.0f - w));
    }
    expectHalosAtLight(
        e, {0, 3},
        [T](unsigned int halo, const Vec3& light) { return haloOrbit(halo, T, light, Vec3(1.6f, 1.8f, 0.3f)); },
        Vec3(4.0f, 2.0f, 5.0f));
    expectParticleDrift(e, field, {0, 1, 150, 299}, {0.1f, 0.25f}, S);
    return e;
  });
}

// The departure follows the demo clock (seeking moves the formation at once) and the reseed in
// every frame gives every box the same moment whatever the generator held.
TEST(SceneBordersRollus, DepartureThroughTheRender) {
  SceneHarness h("bordersRollus");
  auto& s = dynamic_cast<SceneBordersRollus&>(*h.scene());
  // A frame at demo time demoMs, the scene's clock where a run from the span's start puts it.
  auto straightRunFrame = [&](int demoMs, int deltaMs) {
    s.time = demoMs - kSpanStartMs - deltaMs;
    h.frame(demoMs, deltaMs);
  };

  straightRunFrame(242000, kFrameMs);  // tau 9.5: every box on its flow point
  for (int k : {0, 79, 319}) {
    Vec3 sample, flowed = s.basePositions[k];
    s.flowPosition(sample, flowed, k + 1, s.sceneTime);
    EXPECT_EQ(s.gridCube(k)->position.x, flowed.x) << k;
    EXPECT_EQ(s.gridCube(k)->position.y, flowed.y) << k;
    EXPECT_GT(s.gridCube(k)->rotation.lengthSquared(), 0.0f) << k;
  }
  writtenBand(h, "scene_borders_rollus_242s_flow");

  straightRunFrame(236000, -6000);  // a seek back to tau 3.5: the whole formation at once
  expectFormation(s);
  writtenBand(h, "scene_borders_rollus_236s_formation");

  straightRunFrame(237800, 1800);  // tau 5.3: leaving one by one
  int standing = 0, moving = 0;
  for (int k = 0; k < 320; ++k) {
    const auto [u, sd] = departureDraws(k);
    const float w = SceneBordersRollus::formationWeight(s.demoTime - 293.0f, u, sd);
    Vec3 sample, flowed = s.basePositions[k];
    s.flowPosition(sample, flowed, k + 1, s.sceneTime);
    const Vec3& p0 = s.basePositions[k];
    const Vec3 expected = Vec3(p0.x, 0.25f * p0.y, p0.z) * w + flowed * (1.0f - w);
    ASSERT_NEAR(s.gridCube(k)->position.x, expected.x, 1e-4) << k;
    ASSERT_NEAR(s.gridCube(k)->position.y, expected.y, 1e-4) << k;
    (w == 1.0f ? standing : moving) += 1;
  }
  EXPECT_GT(standing, 10);
  EXPECT_GT(moving, 10);
  const TestImage leaving = writtenBand(h, "scene_borders_rollus_237s_leaving");
  EXPECT_GT(maxChannel(leaving, 200, 50, 400, 350), 60);

  const std::vector<Vec3> before = boxPositions(s);
  engineSrand(99);
  for (int i = 0; i < 777; ++i) engineRand();
  h.frame(237800, 0);
  EXPECT_TRUE(samePositions(before, boxPositions(s)));

  // Near the end of the demo the look-at angles have settled to fixed values.
  straightRunFrame(246500, kFrameMs);  // T = 307 > 297.5 + 4.5
  EXPECT_FLOAT_EQ(s.camera->lookAtPitch, -150.0f);
  EXPECT_FLOAT_EQ(s.camera->lookAtYaw, -136.5f);
}

// The flash, fade and title at their scene times, each frame drawn with and without the overlays;
// then the demo's end: the rewind runs the time back through the finale at 35 times speed.
TEST(SceneBordersRollus, OverlaysAndRewind) {
  SceneHarness h("-");
  auto& s = addSceneOnSpan<SceneProbe<SceneBordersRollus>>(h, "bordersRollus");

  struct Shot {
    int sceneMs;
    const char* name;
  };
  std::vector<TestImage> with, without;
  for (Shot shot : {Shot{14900, "scene_borders_rollus_s14_9"}, Shot{15500, "scene_borders_rollus_s15_5_flash"},
                    Shot{20500, "scene_borders_rollus_s20_5_fading"}, Shot{22000, "scene_borders_rollus_s22_title"}}) {
    with.push_back(frameAtSceneTime(h, s, kSpanStartMs, shot.sceneMs, shot.name));
    without.push_back(sameFrameWithoutOverlays(h, s, std::string(shot.name) + "_no_overlays"));
  }
  // S = 14.9: no overlay at all.
  EXPECT_EQ(differingPixels(with[0], without[0]), 0);
  // S = 15.5: the white flash at a quarter of its fade covers the whole view, corners included.
  EXPECT_GT(cornerLevel(with[1]), 130.0);
  EXPECT_GT(meanLevel(with[1]), meanLevel(without[1]) + 60.0);
  // S = 20.5: half way to black, the corners too.
  EXPECT_LT(cornerLevel(with[2]), 0.65 * cornerLevel(without[2]) + 4.0);
  EXPECT_GT(differingPixels(with[2], without[2]), 300000);
  // S = 22: black to the corners (only the grain's faint blue), the title in the middle.
  for (int corner = 0; corner < 4; ++corner) {
    const int x = corner % 2 ? 800 - 24 : 0;
    const int y = corner / 2 ? 450 - 24 : 0;
    EXPECT_LE(maxChannel(with[3], x, y, 24, 24), 36) << "corner " << corner;
  }
  EXPECT_GT(cornerLevel(without[3]), cornerLevel(with[3]) + 2.0);
  EXPECT_GT(maxChannel(with[3], 240, 150, 320, 150), 90);

  // The demo's end: from 255.8 s of music the shown time runs back at 35 times speed; the finale's
  // clock runs back with it and its boxes return into their formation.
  MainDemo& demo = h.demo();
  RewindState rewind;
  s.time = 22500 - kFrameMs;
  h.frame(255000, kFrameMs);
  float previousS = s.sceneTime;
  bool formationSeen = false;
  for (int music = 255800; music <= 263500; music += music < 256500 ? 100 : 500) {
    demo.seekTo(music);
    applyRewind(rewind, music, demo.timeOffsetMs);
    updateNoiseTexture(demo, music);
    demo.renderFrame();
    drawNoiseOverlay(demo);
    const int shown = music + demo.timeOffsetMs;
    if (music > 255800 && shown > kSpanStartMs) {
      SCOPED_TRACE(shown);
      EXPECT_LT(s.sceneTime, previousS);
      previousS = s.sceneTime;
      if (shown < kSpanStartMs + 4800) {
        expectFormation(s);
        formationSeen = true;
        writtenBand(h, "scene_borders_rollus_rewind_formation");
      }
    }
  }
  EXPECT_TRUE(formationSeen);
  EXPECT_FALSE(rewind.rewinding);
  EXPECT_EQ(263500 + demo.timeOffsetMs, 263500 + (27800 - 262500));
}

// As the program draws it (script applied): from S = 15 a white flash fades out over 1.5 s, from
// S = 20 the picture fades to black within a second, each the picture seen through a tint quad over
// the whole view (checked along the top, which the title never reaches; the title's additive layers
// over the whole view leave the picture opaque); the title then shines in the middle of the black
// view.
TEST(SceneBordersRollus, OverlaysAsTheProgramDrawsThem) {
  ScenePictures<SceneBordersRollus> probe("bordersRollus");
  probe.harness.useScript();
  std::vector<TintCase> cases;
  for (int sceneMs : {14900, 15750, 20500, 22000}) {
    const float S = sceneMs / 1000.0f;
    const float flash = rampIn(S, 15.0f, 1.5f);
    const float fade = rampIn(S, 20.0f, 1.0f);
    cases.push_back(fade == 0.0f ? TintCase{sceneMs, 1.0f - flash, flash == 0.0f ? 0.0f : 1.0f - flash, 1.0f}
                                 : TintCase{sceneMs, 0.0f, fade, 1.0f});
  }
  const PictureRegion top{100, 0, 600, 60};
  expectTints(probe, cases, top, 1.5, "scene_borders_rollus_script");

  const TestImage title = probe.pictureAt(22000, "scene_borders_rollus_script_title");
  EXPECT_GT(regionLevel(title, {250, 175, 300, 100}), regionLevel(title, top) + 40.0);
}

TEST(SceneBordersRollusChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersRollus", {{248300, 16}, {248340, 40}});
}

TEST(SceneBordersRollus, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersRollusChild.PrintDigest");
}
