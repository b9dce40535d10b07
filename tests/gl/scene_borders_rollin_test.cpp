// The first rolling scene through the real frame composition: the render arithmetic (clocks, camera,
// light, rolling bars, beat pulse on the halos and the blur) and its pictures at 800 x 600.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "scenes/scene_borders_rollin.h"
#include "support/scene_checks.h"
#include "support/scene_motion.h"
#include "support/picture_measures.h"

namespace {

constexpr int kFrameMs = 40;
constexpr int kSpanStartMs = 187300;

// A frame at demo time demoMs with the scene's clock where a run from the span's start puts it.
void straightRunFrame(SceneHarness& h, SceneBordersRollin& s, int demoMs) {
  s.time = demoMs - kSpanStartMs - kFrameMs;
  h.frame(demoMs, kFrameMs);
}

}  // namespace

TEST(SceneBordersRollin, BeatPulse) {
  struct Case {
    float s, pulse;
  };
  const Case cases[] = {
      {-1.0f, 1.0f},  {0.0f, 1.0f},  {0.375f, 0.0625f}, {0.75f, 0.0f},     {1.0f, 0.0f},
      {1.001f, 1.0f}, {1.375f, 0.0625f}, {2.0f, 0.0f},  {29.375f, 0.0625f}, {30.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(SceneBordersRollin::beatPulseAt(c.s), c.pulse, 1e-3) << c.s;
}

TEST(SceneBordersRollin, RenderArithmetic) {
  SceneHarness h("-");
  auto& s = addSceneOnSpan<SceneProbe<SceneBordersRollin>>(h, "bordersRolin");

  // The scene clock starts at the first frame's delta; T runs 59 s ahead of the demo clock.
  h.frame(200000, 37);
  EXPECT_EQ(s.time, 37);
  EXPECT_FLOAT_EQ(s.demoTime, 259.0f);

  // The camera on cubed noise, looking at the origin.
  const Vec3 p(0.08121234f * 2.2f * 259.0f, 0.013234f * 259.0f, 0.0423345f * 259.0f);
  const Camera& camera = *s.camera;
  EXPECT_NEAR(camera.position.x, 28.32 * std::pow(std::fabs(s.fs(0, p, 5)), 3.0), 1e-4);
  EXPECT_NEAR(camera.position.y, 7.42 * std::pow(std::fabs(s.fs(1, p, 4)), 3.0), 1e-4);
  EXPECT_NEAR(camera.position.z, 28.2 * std::pow(std::fabs(s.fs(2, p, 4)), 3.0) - 10.0, 1e-4);
  EXPECT_FLOAT_EQ(camera.look.x, -camera.position.x);
  EXPECT_FLOAT_EQ(camera.look.z, -camera.position.z);

  // The light half a circle ahead of the recipe's path.
  const Object3D& light = *s.light();
  const double a = 0.5 * 0.037 + 3.14159265358979;
  EXPECT_NEAR(light.position.x, 12.5 * std::cos(a), 1e-5);
  EXPECT_NEAR(light.position.y, 10.5 * std::sin(0.5 * a), 1e-5);

  // Rolling bars: tilted -30 about x, the y turn clamped to [30, 180] and setting the depth, the
  // z turn clamped and negated; x and y flow at 2.4 times the scene clock.
  int turnedBelow = 0, turnedAbove = 0;
  for (int k = 0; k < 196; ++k) {
    const Object3D& bar = *s.gridCube(k);
    SCOPED_TRACE(k);
    ASSERT_EQ(bar.rotation.x, -30.0f);
    ASSERT_GE(bar.rotation.y, 30.0f);
    ASSERT_LE(bar.rotation.y, 180.0f);
    ASSERT_GE(bar.rotation.z, -180.0f);
    ASSERT_LE(bar.rotation.z, -30.0f);
    ASSERT_NEAR(bar.position.z, 2.0 * std::cos(bar.rotation.y * 3.14159265 / 180.0) + 3.2, 1e-5);
    Vec3 sample, flowed = s.basePositions[k];
    s.flowPosition(sample, flowed, k + 1, 2.4f * s.sceneTime);
    ASSERT_EQ(bar.position.x, flowed.x);
    ASSERT_EQ(bar.position.y, flowed.y);
    turnedBelow += bar.rotation.y == 30.0f;
    turnedAbove += bar.rotation.y == 180.0f;
  }
  EXPECT_LT(turnedBelow + turnedAbove, 196) << "some bars turn between the clamps";

  // On a beat the halos swell to 3.75 times their size and the blur drops by 0.25; between beats
  // they are at 0.75 and the blur as set.
  struct BeatCase {
    int sceneMs;
    float haloFactor, blurDrop;
  };
  for (BeatCase c : {BeatCase{3901, 3.75f, 0.25f}, BeatCase{5800, 0.75f, 0.0f}}) {
    s.time = c.sceneMs - kFrameMs;
    h.frame(200000, kFrameMs);
    EXPECT_NEAR(s.halo(1)->size.x, 8.0f * c.haloFactor, 0.01f) << c.sceneMs;
    EXPECT_NEAR(s.blurAmount(), s.glowBlurAmount - c.blurDrop, 0.002f) << c.sceneMs;
  }
}

// Camera, light, bars, halos and particles at chosen moments against the scene's formulas, worked
// out here: T is the demo time plus 59 s; the light, the bars, the beat pulse and the particles run
// on S.
TEST(SceneBordersRollin, MotionFromItsFormulas) {
  SceneHarness h("bordersRolin");
  auto& scene = dynamic_cast<RecipeScene&>(*h.scene());
  NoiseField field(6, 100, 101, 102);

  const std::vector<SceneMoment> moments = {
      {kSpanStartMs + 40, 40, 40, "first frame: the opening pulse near its top"},
      {kSpanStartMs + 3900, 3900, 40, "on the beat at 3.9: it does not count yet"},
      {kSpanStartMs + 3901, 3901, 1, "just after the beat at 3.9: halos at 3.75 times"},
      {kSpanStartMs + 4275, 4275, 40, "half way down the beat's decay"},
      {kSpanStartMs + 5800, 5800, 40, "between beats: halos at 0.75 times"},
      {kSpanStartMs + 20000, 9000, 40, "a forward seek: the camera on the demo clock"},
      {kSpanStartMs + 29375, 29375, -500, "a backward seek, half way down the last beat's decay"},
  };
  expectMotion(h, scene, moments, [&](const SceneMoment& m) {
    const float T = m.T(59.0f);
    const float S = m.S();
    ExpectedFrame e;
    const Vec3 p(0.08121234f * 2.2f * T, 0.013234f * T, 0.0423345f * T);
    e.cameraPosition = cubedNoiseCamera(field, p, Vec3(28.32f, 7.42f, 28.2f), 5);
    e.lightPosition = lightPathAt(0.5 * S + 3.14159265358979);
    for (int k : {0, 6, 48, 100, 195}) {
      const int c = k % 7, b = (k / 7) % 7, a = k / 49;
      const Vec3 base = Vec3(c - 3.0f, b - 3.0f, a - 1.5f) * 0.125f;
      Vec3 turn = rollingFlow(RollingFlow::Bars, field, base * 0.2f, k + 1, S) * 74.0f;
      turn.x = 0.0f;
      for (int axis = 0; axis < 3; ++axis) turn[axis] = -std::min(180.0f, std::max(30.0f, turn[axis]));
      turn.y = -turn.y;
      Vec3 position = rollingFlow(RollingFlow::Bars, field, base, k + 1, 2.4f * S);
      position.z = 2.0f * cosf(turn.y * 2.0f * static_cast<float>(M_PI) / 360.0f) + 3.2f;
      e.cubePositions.emplace_back(k, position);
      e.cubeRotations.emplace_back(k, turn);
    }
    const float pulse = beatPulseAt(S);
    expectHalosAtLight(
        e, {0, 1}, [T](unsigned int halo, const Vec3& light) { return haloWobble(halo, T, light, Precision::Single); },
        Vec3(8.0f, 4.0f, 5.0f) * (3.0f * pulse + 0.75f));
    expectParticleDrift(e, field, {0, 1, 250, 499}, {0.1f, 0.25f}, S);
    return e;
  });
}

TEST(SceneBordersRollin, Pictures) {
  SceneHarness h("bordersRolin");
  auto& s = dynamic_cast<SceneBordersRollin&>(*h.scene());
  struct Shot {
    int demoMs;
    const char* name;
  };
  for (Shot shot : {Shot{188300, "scene_borders_rollin_188s"}, Shot{191210, "scene_borders_rollin_191s_beat"},
                    Shot{205000, "scene_borders_rollin_205s"}, Shot{216500, "scene_borders_rollin_216s"}}) {
    straightRunFrame(h, s, shot.demoMs);
    const TestImage band = writtenBand(h, shot.name);
    EXPECT_GT(meanLevel(band), 4.0) << shot.name;
    // The bars stand out in the middle of the picture.
    EXPECT_GT(maxChannel(band, 300, 125, 200, 200), 60) << shot.name;
  }
}

// As the program draws it (script applied): on a beat the halos swell to five times their size and
// the glow blurs less. At the beat at 2.9 s the camera stands just behind the light, so the swollen
// halos fill the view: a white flash, gone again 0.75 s later. The frames share one demo time
// (camera still) and no time passes in them; only the scene time moves, by 1 ms across the beat.
TEST(SceneBordersRollin, BeatAsTheProgramDrawsIt) {
  SceneHarness h("bordersRolin");
  h.useScript();
  auto& scene = dynamic_cast<RecipeScene&>(*h.scene());
  const int demoMs = kSpanStartMs + 2900;
  auto pictureAt = [&](int sceneMs) {
    scene.time = sceneMs;
    h.frame(demoMs, 0);
    return writtenBand(h, "scene_borders_rollin_script_" + std::to_string(sceneMs));
  };
  const PictureRegion whole{0, 0, 800, 450};
  const double before = regionLevel(pictureAt(2900), whole);
  const double on = regionLevel(pictureAt(2901), whole);
  const double decayed = regionLevel(pictureAt(3650), whole);
  EXPECT_LT(before, 60.0);
  EXPECT_GT(on, 200.0);
  EXPECT_NEAR(decayed, before, 5.0);
}

TEST(SceneBordersRollinChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersRolin", {{200000, 16}, {200040, 40}, {200080, 40}});
}

TEST(SceneBordersRollin, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersRollinChild.PrintDigest");
}
