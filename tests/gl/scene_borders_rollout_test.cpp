// The column of boxes through the real frame composition: the render arithmetic (the clock 10 s
// ahead, the shrunken light path, the flowed boxes and their turns, the halos' wide orbit) and its
// pictures at 800 x 600.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "scenes/scene_borders_rollout.h"
#include "support/scene_checks.h"
#include "support/scene_motion.h"
#include "support/picture_measures.h"

namespace {

constexpr int kFrameMs = 40;
constexpr int kSpanStartMs = 217500;

}  // namespace

TEST(SceneBordersRollout, RenderArithmetic) {
  SceneHarness h("bordersRolout");
  auto& s = dynamic_cast<SceneBordersRollout&>(*h.scene());

  // First frame: the scene clock is the delta, the flow field and light run 10 s ahead of it.
  h.frame(220000, 37);
  EXPECT_FLOAT_EQ(s.sceneTime, 0.037f);
  EXPECT_FLOAT_EQ(s.demoTime, 278.0f);
  const float clock = 10.037f;

  const Vec3 p = Vec3(0.08121234f, 0.013234f, 0.0423345f) * 278.0f;
  EXPECT_NEAR(s.camera->position.x, 8.32 * std::pow(std::fabs(s.fs(0, p, 8)), 3.0), 1e-4);
  EXPECT_NEAR(s.camera->position.z, 8.2 * std::pow(std::fabs(s.fs(2, p, 4)), 3.0) - 10.0, 1e-4);
  EXPECT_FLOAT_EQ(s.camera->look.y, -s.camera->position.y);

  const Object3D& light = *s.light();
  const double a = 0.5 * clock + 3.14159265358979;
  EXPECT_NEAR(light.position.x, 12.5 * std::cos(a) * 0.33, 1e-4);
  EXPECT_NEAR(light.position.y, 10.5 * std::sin(0.5 * a) * 0.33, 1e-4);
  EXPECT_FLOAT_EQ(light.position.z, -9.0f);

  // Boxes on their flow points, turned by the flow of their rotation bases (their base positions)
  // times 74 degrees.
  for (int k : {0, 1, 149, 150, 449}) {
    SCOPED_TRACE(k);
    Vec3 sample, flowed = s.basePositions[k], turned = s.basePositions[k];
    s.flowPosition(sample, flowed, k + 1, clock);
    s.flowPosition(sample, turned, k + 1, clock);
    const Object3D& box = *s.gridCube(k);
    EXPECT_EQ(box.position.x, flowed.x);
    EXPECT_EQ(box.position.z, flowed.z);
    EXPECT_FLOAT_EQ(box.rotation.y, turned.y * 74.0f);
  }
  // Neighbouring boxes flow to nearby places; the column's ends far apart.
  const float neighbours = (s.gridCube(0)->position - s.gridCube(1)->position).length();
  EXPECT_LT(neighbours, 1.5f);
  EXPECT_LT(neighbours, (s.gridCube(0)->position - s.gridCube(449)->position).length());

  // Eight halos on a wide orbit around the light; particles keep the shifted clock.
  for (unsigned h8 = 0; h8 < 8; ++h8) {
    const float fh = static_cast<float>(h8);
    const Vec3 offset = s.halo(h8)->position - light.position;
    EXPECT_NEAR(offset.x, 8.0f * sinf(0.34123f * fh + 0.2f * 278.0f), 1e-4);
    EXPECT_NEAR(offset.y, 9.0f * cosf(0.2823f * fh + 0.314f * 278.0f), 1e-4);
    EXPECT_NEAR(offset.z, 1.5f * cosf(sinf(0.74342f * fh + 0.2f * 278.0f)), 1e-4);
  }
  EXPECT_FLOAT_EQ(s.particle(7)->time, clock);
}

// Camera, light, boxes, halos and particles at chosen moments against the scene's formulas, worked
// out here: T is the demo time plus 58 s; the light, the flow field and the particles run on the
// scene time plus 10 s.
TEST(SceneBordersRollout, MotionFromItsFormulas) {
  SceneHarness h("bordersRolout");
  auto& scene = dynamic_cast<RecipeScene&>(*h.scene());
  NoiseField field(6, 100, 101, 102);

  const std::vector<SceneMoment> moments = {
      {kSpanStartMs + 40, 40, 40, "first frame: the clock at 10.04"},
      {kSpanStartMs + 7000, 7000, 40, "half way through the span"},
      {kSpanStartMs + 14960, 14960, 40, "the span's last frame"},
      {kSpanStartMs + 12000, 2000, 40, "a forward seek: the camera and halos on the demo clock"},
      {kSpanStartMs + 5000, 5000, -500, "a backward seek: particles flow backwards"},
  };
  expectMotion(h, scene, moments, [&](const SceneMoment& m) {
    const float T = m.T(58.0f);
    const float clock = m.S() + 10.0f;
    ExpectedFrame e;
    const Vec3 p = Vec3(0.08121234f, 0.013234f, 0.0423345f) * T;
    e.cameraPosition = cubedNoiseCamera(field, p, Vec3(8.32f, 7.42f, 8.2f), 8);
    e.lightPosition = lightPathAt(0.5 * clock + 3.14159265358979, 0.33f);
    for (int k : {0, 2, 74, 149, 150, 449}) {
      const int c = k % 3, b = (k / 3) % 50, a = k / 150;
      const Vec3 base(c - 1.0f, b - 24.5f, a - 1.0f);
      e.cubePositions.emplace_back(k, rollingFlow(RollingFlow::Column, field, base, k + 1, clock));
      e.cubeRotations.emplace_back(k, rollingFlow(RollingFlow::Column, field, base, k + 1, clock) * 74.0f);
    }
    expectHalosAtLight(
        e, {0, 3, 7},
        [T](unsigned int halo, const Vec3& light) { return haloOrbit(halo, T, light, Vec3(8.0f, 9.0f, 1.5f)); },
        Vec3(8.0f, 4.0f, 5.0f));
    expectParticleDrift(e, field, {0, 1, 150, 299}, {0.1f, 0.25f}, clock);
    return e;
  });
}

TEST(SceneBordersRollout, Pictures) {
  SceneHarness h("bordersRolout");
  auto& s = dynamic_cast<SceneBordersRollout&>(*h.scene());
  struct Shot {
    int demoMs;
    const char* name;
  };
  for (Shot shot : {Shot{218500, "scene_borders_rollout_218s"}, Shot{225000, "scene_borders_rollout_225s"},
                    Shot{232000, "scene_borders_rollout_232s"}}) {
    s.time = shot.demoMs - kSpanStartMs - kFrameMs;
    h.frame(shot.demoMs, kFrameMs);
    const TestImage band = writtenBand(h, shot.name);
    EXPECT_GT(meanLevel(band), 4.0) << shot.name;
    EXPECT_GT(maxChannel(band, 200, 50, 400, 350), 60) << shot.name;
  }
}

// As the program draws it (script applied): the spot light points from the light to the origin,
// so it lights the tall backdrop in the middle of the view while the sides stay dark, and the amber
// boxes stand out warm against the blue backdrop and ring.
TEST(SceneBordersRollout, PicturesAsTheProgramDrawsThem) {
  SceneHarness h("bordersRolout");
  h.useScript();
  auto& scene = dynamic_cast<RecipeScene&>(*h.scene());
  for (int sceneMs : {1000, 7500}) {
    SCOPED_TRACE(sceneMs);
    frameWithSceneClock(h, scene, kSpanStartMs + sceneMs, sceneMs, kFrameMs);
    const TestImage band = writtenBand(h, "scene_borders_rollout_script_" + std::to_string(sceneMs));
    const double middle = regionLevel(band, {250, 100, 300, 250});
    const double left = regionLevel(band, {0, 0, 120, 450});
    const double right = regionLevel(band, {680, 0, 120, 450});
    int warm = 0, cool = 0;
    for (int y = 0; y < band.height; ++y)
      for (int x = 0; x < band.width; ++x) {
        const uint8_t* p = band.at(x, y);
        warm += p[0] > p[2] + 40;
        cool += p[2] > p[0] + 40;
      }
    EXPECT_GT(middle, 2.0 * std::max(left, right));
    EXPECT_GT(warm, 2000);
    EXPECT_GT(cool, warm);
  }
}

TEST(SceneBordersRolloutChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersRolout", {{224000, 16}, {224040, 40}, {224080, 40}});
}

TEST(SceneBordersRollout, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersRolloutChild.PrintDigest");
}
