// The folded carpet: its construction, the two-stage warp, the camera height from the cube of a
// noise sum, and the white flashes of its first seven seconds.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "hold_display.h"
#include "scenes/scene_borders_withyou.h"
#include "support/scene_harness.h"
#include "support/scene_motion.h"
#include "support/scene_probe.h"

namespace {

constexpr int kFrameMs = 40;
constexpr int kStartMs = 165000;

}  // namespace

TEST(SceneBordersWithyou, FlashSums) {
  const float quarter = std::pow(rampOut(0.375f, 0.0f, 0.75f), 4.0f);  // half way down one decay
  struct Case {
    float s, alpha;
  };
  const Case cases[] = {
      {-1.0f, 1}, {0.0f, 1},    {0.01f, 0.9996f}, {0.375f, quarter}, {1.0f, 0},  {1.0001f, 1},
      {1.9f, 0},  {2.8f, 0},    {2.8001f, 1},     {3.175f, quarter}, {3.8f, 0},  {4.8001f, 1},
      {6.5f, 0},  {6.5001f, 1}, {7.25f, 0},       {7.3f, 0},         {20.0f, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(SceneBordersWithyou::flashAlpha(c.s), c.alpha, 2e-3) << c.s;
}

TEST(SceneBordersWithyou, ConstructionAndAnimation) {
  SceneHarness h("bordersWithyou");
  auto* scene = dynamic_cast<SceneBordersWithyou*>(h.scene());
  ASSERT_NE(scene, nullptr);

  // backdrop + ring of 100 + 625 carpet cubes + light; 2 halos + 100 particles.
  EXPECT_EQ(scene->world.objects.size(), 1u + 100 + 625 + 1);
  EXPECT_EQ(scene->world.billboards.size(), 2u + 100);
  EXPECT_EQ(scene->camera->name, "SceneBordersWithyou.camera0");
  EXPECT_EQ(scene->parameters.size(), 15u);
  EXPECT_FLOAT_EQ(scene->timeOffset, -5.0f);
  EXPECT_EQ(scene->blurPasses, 7);
  EXPECT_FLOAT_EQ(scene->backdrop()->scale.x, 62.5f);
  EXPECT_EQ(scene->backdrop()->materials[0].layerCount, 3);

  // A flat carpet 6 units wide in the plane z = 0.
  EXPECT_FLOAT_EQ(scene->basePositions[0].x, -3.0f);
  EXPECT_FLOAT_EQ(scene->basePositions[0].y, -3.0f);
  EXPECT_FLOAT_EQ(scene->basePositions[624].x, 3.0f);
  EXPECT_FLOAT_EQ(scene->basePositions[26].y, -2.75f);
  EXPECT_FLOAT_EQ(scene->gridCube(5)->scale.x, 0.125f);

  // One colour set for the whole carpet; the texture offsets differ per cube.
  engineSrand(1445430);
  const float s1 = randomSigned();
  const float s2 = randomSigned();
  const float s3 = randomSigned();
  const float u0 = randomSigned();
  for (int k : {0, 312, 624}) {
    const Object3D& cube = *scene->gridCube(k);
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(cube.materials[1].colourScale.x, (2.5f + 1.65f * s1) * 0.5f);
    EXPECT_FLOAT_EQ(cube.materials[0].colourScale.y, (0.64f + 0.44f * s2) * 0.4f);
    EXPECT_FLOAT_EQ(cube.materials[0].colourOffset.z, (0.5f + 0.4f * s3) * 0.125f);
    EXPECT_FLOAT_EQ(cube.materials[1].colourOffset.x, 0.01f);
    EXPECT_FLOAT_EQ(cube.materials[0].texOffsetU[0], u0 + 0.232141f * k);
  }
  for (unsigned int p = 0; p < 100; ++p) {
    ASSERT_FALSE(scene->particle(p)->glow);
    ASSERT_FLOAT_EQ(scene->particle(p)->colour.x, 0.08f);
  }

  // The camera moves freely, above the carpet's plane, and looks at the origin.
  EXPECT_EQ(cameraFieldsWritten(h, *scene->camera, kStartMs + 2000), "position,look");
  EXPECT_GE(scene->camera->position.y, 0.0f);
  const Vec3 sum = scene->camera->position + scene->camera->look;
  EXPECT_NEAR(sum.length(), 0.0, 1e-5);

  // The carpet is warped out of its plane; the same times give the same shape.
  float depth = 0.0f;
  for (int k = 0; k < 625; ++k) depth = std::max(depth, std::fabs(scene->gridCube(k)->position.z));
  EXPECT_GT(depth, 0.1f);
  const Vec3 folded = scene->gridCube(300)->position;
  h.frame(kStartMs + 2040, kFrameMs);
  scene->time -= kFrameMs;
  h.frame(kStartMs + 2000, 0);
  EXPECT_EQ(scene->gridCube(300)->position.x, folded.x);
  EXPECT_EQ(scene->gridCube(300)->position.z, folded.z);

  // Light and particles on U = S + 16.
  const double angle = 0.5 * scene->shiftedSceneTime();
  EXPECT_NEAR(scene->world.objects[scene->lightIndex]->position.x, 12.5 * std::cos(angle), 1e-4);
  EXPECT_FLOAT_EQ(scene->particle(9)->time, scene->sceneTime + 16.0f);
}

// The animation at chosen frames, against values the test works out from the scene's formulas,
// seeds and envelopes: the camera in the field of seeds 100, 101 and 102 at T = demo time - 5, high
// above the carpet with the cube of a sum and aimed at the origin (zoom, field of view and roll
// keep what the script gave them); the light on U = S + 16 and the halos; the carpet's two-stage
// warp with its ramps on U; the particles sampling the field at 0.15 times their place, the z step
// damped to three quarters.
TEST(SceneBordersWithyou, AnimationAgainstItsFormulas) {
  SceneHarness h("bordersWithyou");
  auto& s = dynamic_cast<SceneBordersWithyou&>(*h.scene());
  NoiseField field(6, 100, 101, 102);
  s.camera->zoom = 0.25f;
  s.camera->fov = 61.0f;
  s.camera->roll = 11.0f;

  const SceneMoment moments[] = {
      {165040, 40, 40, "the first frame (f1 at 0.75)"},
      {166000, 1000, 40, "half way up f1"},
      {167000, 2000, 40, "S = 2: f1 reaches 1"},
      {175000, 10000, 40, "later on"},
      {187260, 22260, 40, "the last frame"},
      {187220, 22220, -40, "a step back"},
      {170000, -500, -40, "a scene clock run back below 0 (U < 16)"},
  };
  const int cubes[] = {0, 24, 312, 600, 624};
  for (const SceneMoment& m : moments) {
    SCOPED_TRACE(m.what);
    const std::vector<Vec3> particlesBefore = particlePositions(s);
    frameWithSceneClock(h, s, m.demoMs, m.sceneMs, m.deltaMs);
    const float U = m.S() + 16.0f;
    const float T = m.T(-5.0f);
    const float dt = m.dt();

    const Vec3 p(0.01234f * T, 0.03234f * T, 0.023345f * T);
    const Vec3 position(2.32f * field.fs(0, p, 7), 343.2f * std::pow(std::fabs(field.fs(1, p, 7)), 3.0f),
                        2.2f * field.fs(2, p, 7) - 10.0f);
    expectCameraPose(*s.camera, {position, position * -1.0f, 0.25f, 61.0f, 11.0f});
    expectLightAndHalos(s, 0.5 * U, T);
    expectVecNear(haloOf(s, 0).size, Vec3(8.0f, 2.0f, 5.0f), "halo size");

    const float g = 0.01f * rampIn(U, 12.0f, 6.0f);
    const float f2 = rampIn(U, 6.0f, 6.0f);
    for (int k : cubes) {
      // The carpet: 25 x 25 points a quarter apart in the plane z = 0, row by row.
      Vec3 P(0.25f * (k % 25 - 12), 0.25f * (k / 25 - 12), 0.0f);
      Vec3 q((g + 0.012f) * P.x + 0.034f * T + 10.0f, (g + 0.012f) * P.y + 0.3f * f2 * P.z * 0.7f + 10.0f,
             (g + 0.002f) * P.z + 10.0f);
      P = Vec3(12.5f * field.fs(0, q, 2), 12.5f * field.fs(1, q, 1), 12.5f * field.fs(2, q, 2));
      q = Vec3((g + 0.0512f) * P.x + 20.0f, (g + 0.06712f) * P.y + 20.0f, (g + 0.0702f) * P.z + 20.0f);
      expectVecNear(gridCubeOf(s, k).position,
                    Vec3(6.5f * field.fs(0, q, 6), 6.5f * field.fs(1, q, 5), 6.5f * field.fs(2, q, 6)),
                    "cube " + std::to_string(k));
    }
    expectParticlesDrifted(s, field, particlesBefore, {0.15f, 0.75f}, U, dt, {0, 1, 99});
  }
}

// The pictures the program shows (velmora.scr applied), through the frame composition at
// 800 x 600: white beat flashes over the first seven seconds, the scene's own picture between them.
TEST(SceneBordersWithyou, Pictures) {
  ScenePictures<SceneBordersWithyou> probe("bordersWithyou");
  SceneHarness& h = probe.harness;
  auto& s = *probe.scene;
  h.useScript();

  // The scene opens white.
  s.time = 0;
  h.frame(kStartMs + 10, 10);
  const TestImage opening = letterboxBand(h.window());
  writeTestPicture("scene_withyou_0_01s", opening);
  EXPECT_GT(meanLevel(opening), 230.0);

  // Just after each beat the picture is white again; once a beat's 0.75 s decay has passed, the
  // picture is the scene's own, with no overlay at all.
  struct Moment {
    int sceneMs;
    bool white;
  };
  const Moment moments[] = {{1010, true},  {1900, false}, {2810, true},  {3600, false},
                            {4810, true},  {5600, false}, {6510, true},  {7300, false}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.sceneMs);
    const std::string name = "scene_withyou_" + std::to_string(m.sceneMs) + "ms";
    if (m.white) {
      EXPECT_GT(meanLevel(probe.pictureAt(m.sceneMs, name)), 230.0);
    } else {
      const auto pair = probe.withAndWithoutOverlays(m.sceneMs, name);
      EXPECT_EQ(differingPixels(pair.with, pair.without), 0);
      EXPECT_LT(meanLevel(pair.with), 120.0);
    }
  }
}

// Run as a child by the test below: prints the digest of the picture after a fixed frame sequence.
TEST(SceneBordersWithyouChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersWithyou", {{kStartMs + 16, 16}, {kStartMs + 8016, 8000}, {kStartMs + 8056, 40}});
}

TEST(SceneBordersWithyou, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersWithyouChild.PrintDigest");
}
