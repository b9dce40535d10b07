// The sticks block with the slow light and the white flashes on the scene's beat times.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "hold_display.h"
#include "scenes/scene_beats.h"
#include "scenes/scene_borders_meetus.h"
#include "support/scene_harness.h"
#include "support/scene_motion.h"
#include "support/scene_probe.h"
#include "support/tint_checks.h"

namespace {

constexpr int kFrameMs = 40;
constexpr int kStartMs = 135000;

}  // namespace

TEST(SceneBordersMeetus, FlashSums) {
  struct Case {
    float s, alpha;
  };
  const float quarter = std::pow(rampOut(0.375f, 0.0f, 0.75f), 4.0f);  // half way down one decay
  const Case cases[] = {
      {-2.0f, 1},       {0.0f, 1},        {0.375f, quarter}, {0.75f, 0},   {1.0f, 0},
      {1.0001f, 1},     {1.375f, quarter}, {1.9f, 0},        {2.9f, 0},    {2.9001f, 1},
      {3.65f, 0},       {3.9f, 0},        {3.9001f, 1},      {14.0f, 0},   {14.0001f, 1},
      {29.0f, 0},       {29.0001f, 1},    {29.75f, 0},       {30.0f, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(SceneBordersMeetus::flashAlpha(c.s), c.alpha, 2e-3) << c.s;
  EXPECT_EQ(std::size(kSceneBeats), 23u);
}

TEST(SceneBordersMeetus, ConstructionAndAnimation) {
  SceneHarness h("bordersMeetus");
  auto* scene = dynamic_cast<SceneBordersMeetus*>(h.scene());
  ASSERT_NE(scene, nullptr);

  // backdrop + ring of 100 + 450 sticks + light; 2 halos + 300 particles.
  EXPECT_EQ(scene->world.objects.size(), 1u + 100 + 450 + 1);
  EXPECT_EQ(scene->world.billboards.size(), 2u + 300);
  EXPECT_EQ(scene->camera->name, "SceneBordersMeetus.camera0");
  EXPECT_EQ(scene->parameters.size(), 15u);
  EXPECT_FLOAT_EQ(scene->timeOffset, 80.0f);
  EXPECT_EQ(scene->blurPasses, 6);
  EXPECT_FLOAT_EQ(scene->backdrop()->scale.y, 37.5f);
  for (int i = 1; i <= 100; ++i) {
    const Vec3& s = scene->world.objects[i]->scale;
    ASSERT_FLOAT_EQ(s.x, 5.0f);
    ASSERT_GE(s.z, 15.0f);
    ASSERT_LE(s.z, 25.0f);
  }

  // Every stick carries the colours drawn after srand(342435).
  engineSrand(342435);
  const float s1 = randomSigned();
  const float s2 = randomSigned();
  const float s3 = randomSigned();
  for (int k : {0, 224, 225, 449}) {
    const Object3D& cube = *scene->gridCube(k);
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(cube.materials[1].colourScale.x, (2.5f + 2.5f * s1) * 2.5f);
    EXPECT_FLOAT_EQ(cube.materials[0].colourScale.y, (1.5f + 1.5f * s2) * 0.75f);
    EXPECT_FLOAT_EQ(cube.materials[0].colourOffset.z, (0.5f + 0.5f * s3) * 0.125f);
    EXPECT_FLOAT_EQ(cube.materials[1].colourOffset.x, 0.025f);
    EXPECT_FLOAT_EQ(cube.materials[0].texScaleU[0], 2.0f);
  }
  EXPECT_FLOAT_EQ(scene->backdrop()->materials[0].texScaleU[0], 4.0f);
  EXPECT_EQ(scene->halo(1)->texture, h.demo().textures->textureId("bill_d2ch"));
  for (unsigned int p = 0; p < 300; ++p) {
    ASSERT_FLOAT_EQ(scene->particle(p)->alpha, 1.0f);
    ASSERT_FLOAT_EQ(scene->particle(p)->colour.x, 0.0f);
  }

  // The camera stays on the z axis looking at the origin; it rolls and zooms.
  EXPECT_EQ(cameraFieldsWritten(h, *scene->camera, kStartMs + 40), "position,look,zoom,roll");
  EXPECT_FLOAT_EQ(scene->camera->position.x, 0.5f);  // x and y are never written
  EXPECT_FLOAT_EQ(scene->camera->look.z, -scene->camera->position.z);

  // The light starts above the origin and creeps backwards along its path.
  scene->time = 0;
  h.frame(kStartMs + 1, 1);
  const Vec3 start = scene->world.objects[scene->lightIndex]->position;
  EXPECT_NEAR(start.x, 0.0, 0.01);
  EXPECT_NEAR(start.y, 10.5 * std::sin(0.75 * M_PI), 0.01);
  h.frame(kStartMs + 10001, 10000);
  const Vec3 later = scene->world.objects[scene->lightIndex]->position;
  EXPECT_NEAR(later.x, 12.5 * std::cos(1.5 * M_PI - 0.12 * 10.001), 1e-4);
  EXPECT_LT(later.x, -5.0f);
  // Particles drift slowly, on S.
  EXPECT_FLOAT_EQ(scene->particle(0)->time, scene->sceneTime);
}

// Camera, light, sticks, halos and particles at chosen moments against the scene's formulas, worked
// out here: T is the demo time plus 80 s; the light, the grid's ramps and the particles run on S.
TEST(SceneBordersMeetus, MotionFromItsFormulas) {
  SceneHarness h("bordersMeetus");
  auto& scene = dynamic_cast<RecipeScene&>(*h.scene());
  NoiseField field(6, 100, 101, 102);

  const std::vector<SceneMoment> moments = {
      {kStartMs + 40, 40, 40, "first frame: light above the origin, both ramps at 0"},
      {kStartMs + 6000, 6000, 40, "f2 just begins"},
      {kStartMs + 9000, 9000, 40, "f2 half way up"},
      {kStartMs + 12000, 12000, 40, "f2 at 1, f1 just begins"},
      {kStartMs + 15000, 15000, 40, "f1 half way up"},
      {kStartMs + 18040, 18040, 40, "both ramps at 1"},
      {kStartMs + 25000, 3000, 40, "a forward seek: the camera and halos on the demo clock"},
      {kStartMs + 10000, 10000, -500, "a backward seek: particles flow backwards"},
  };
  expectMotion(h, scene, moments, [&](const SceneMoment& m) {
    const float T = m.T(80.0f);
    const float S = m.S();
    ExpectedFrame e;
    Vec3 p(0.08121234f * T, 0.013234f * T, 0.0423345f * T);
    e.cameraRoll = 174.32f * field.fs(0, p, 8) - 70.0f;
    e.cameraPosition = Vec3(0.0f, 0.0f, 8.2f * magnitudeCubed(field.fs(2, p, 4)) - 10.0f);
    p = p * 1.6f;
    e.cameraZoom = 0.42f * field.fs(1, p, 4) + 0.3f;
    e.lightPosition = lightPathAt(1.5 * M_PI - 0.12 * S);
    for (int k : {0, 14, 120, 224, 225, 449}) {
      const int x = k % 15, y = (k / 15) % 15, z = k / 225;
      const Vec3 base(0.25f * (x - 7), 0.25f * (y - 7), 0.25f * (z - 0.5f));
      e.cubePositions.emplace_back(k, stickInNoiseField(field, base, S, T, Precision::Double));
    }
    expectHalosAtLight(
        e, {0, 1}, [T](unsigned int halo, const Vec3& light) { return haloWobble(halo, T, light, Precision::Single); },
        Vec3(8.0f, 4.0f, 5.0f));
    expectParticleDrift(e, field, {0, 1, 150, 299}, {0.033f, 0.125f}, S);
    return e;
  });
}

// The pictures through the frame composition at 800 x 600.
TEST(SceneBordersMeetus, Pictures) {
  ScenePictures<SceneBordersMeetus> probe("bordersMeetus");
  // Just after the beat at 14 s the view is white.
  EXPECT_GT(meanLevel(probe.pictureAt(14020, "scene_meetus_beat_14s")), 230.0);
  // Between beats nothing is laid over the picture, and it is not black.
  const auto between = probe.withAndWithoutOverlays(13500, "scene_meetus_13_5s");
  EXPECT_EQ(differingPixels(between.with, between.without), 0);
  EXPECT_GT(meanLevel(between.with), 30.0);
  EXPECT_GT(meanLevel(probe.pictureAt(24500, "scene_meetus_24_5s")), 30.0);
}

// As the program draws it (script applied): white flashes on the beats, each the picture seen
// through a white quad of the beat pulse's alpha, and nothing laid over it between the beats.
TEST(SceneBordersMeetus, FlashesAsTheProgramDrawsThem) {
  ScenePictures<SceneBordersMeetus> probe("bordersMeetus");
  probe.harness.useScript();
  std::vector<TintCase> cases;
  for (int sceneMs : {40, 3900, 4275, 14020, 29800})
    cases.push_back(tintQuadLast(sceneMs, 1.0f, beatPulseAt(sceneMs / 1000.0f)));
  // The opening flash and the one just after a beat nearly white; half way down a decay a sixteenth.
  EXPECT_GT(cases[0].a, 0.95f);
  EXPECT_NEAR(cases[2].a, 0.0625f, 1e-3);
  expectTints(probe, cases, {0, 0, 800, 450}, 1.5, "scene_meetus_script");
}

// Run as a child by the test below: prints the digest of the picture after a fixed frame sequence.
TEST(SceneBordersMeetusChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersMeetus", {{kStartMs + 16, 16}, {kStartMs + 5016, 5000}, {kStartMs + 5056, 40}});
}

TEST(SceneBordersMeetus, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersMeetusChild.PrintDigest");
}
