// The folded carpet: its construction, the two-stage warp, the camera height from the cube of a
// noise sum, and the white flashes of its first seven seconds.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/fade.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "hold_display.h"
#include "scenes/scene_borders_withyou.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"

namespace {

constexpr int kFrameMs = 40;
constexpr int kStartMs = 165000;

}  // namespace

TEST(SceneBordersWithyou, FlashSums) {
  Fade f;
  f.length = 0.75f;
  const float quarter = std::pow(f.smoothOut(0.375f, 1, 1), 4.0f);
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

// The pictures through the frame composition at 800 x 600.
TEST(SceneBordersWithyou, Pictures) {
  ScenePictures<SceneBordersWithyou> probe("bordersWithyou");
  SceneHarness& h = probe.harness;
  auto& s = *probe.scene;

  // The scene opens white.
  s.time = 0;
  h.frame(kStartMs + 10, 10);
  const TestImage opening = letterboxBand(h.window());
  writeTestPicture("scene_withyou_0_01s", opening);
  EXPECT_GT(meanLevel(opening), 230.0);
  // Between beats the picture is the scene's own.
  const auto between = probe.withAndWithoutOverlays(1900, "scene_withyou_1_9s");
  EXPECT_EQ(differingPixels(between.with, between.without), 0);
  EXPECT_GT(meanLevel(between.with), 6.0);
  EXPECT_GT(meanLevel(probe.pictureAt(15000, "scene_withyou_15s")), 6.0);
}

// Run as a child by the test below: prints the digest of the picture after a fixed frame sequence.
TEST(SceneBordersWithyouChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersWithyou", {{kStartMs + 16, 16}, {kStartMs + 8016, 8000}, {kStartMs + 8056, 40}});
}

TEST(SceneBordersWithyou, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersWithyouChild.PrintDigest");
}
