// The tall strip of small cubes: its construction (17 parameters, the centred strip, one colour set,
// the slim ring, no ambient light), the camera that only zooms, rolls and moves along its axis, the
// still particles, the shadow-mask softening parameters and the fade in from black.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "hold_display.h"
#include "scenes/scene_borders_withus.h"
#include "support/scene_harness.h"
#include "support/scene_motion.h"
#include "support/scene_probe.h"

namespace {

constexpr int kFrameMs = 40;
constexpr int kStartMs = 120000;

}  // namespace

TEST(SceneBordersWithus, FadeFromBlack) {
  struct Case {
    float s, alpha;
  };
  for (Case c : {Case{-1.0f, 1}, {0.0f, 1}, {0.75f, 1}, {2.375f, 0.5f}, {4.0f, 0}, {4.01f, 0}, {10.0f, 0}}) {
    EXPECT_NEAR(SceneBordersWithus::fadeFromBlack(c.s + 13.0f), c.alpha, 1e-3) << c.s;
  }
}

TEST(SceneBordersWithus, ConstructionAndAnimation) {
  SceneHarness h("bordersWithus");
  auto* scene = dynamic_cast<SceneBordersWithus*>(h.scene());
  ASSERT_NE(scene, nullptr);

  // backdrop + ring of 100 + 750 cubes + light; 2 halos + 300 particles.
  EXPECT_EQ(scene->world.objects.size(), 1u + 100 + 750 + 1);
  EXPECT_EQ(scene->world.billboards.size(), 2u + 300);
  EXPECT_EQ(scene->cubeCount, 750);
  EXPECT_EQ(scene->gridRows * scene->gridColumns * scene->gridLayers, 750);
  EXPECT_EQ(scene->camera->name, "SceneBordersWithus.camera0");
  EXPECT_NE(scene->keyTracker, nullptr);
  EXPECT_FLOAT_EQ(scene->timeOffset, 62.0f);
  EXPECT_EQ(scene->blurPasses, 8);

  // The recipe's 15 parameters, then the two for the shadow masks' softening.
  ASSERT_EQ(scene->parameters.size(), 17u);
  auto it = scene->parameters.begin();
  std::advance(it, 14);
  EXPECT_EQ(it->name, "glowBlurAlpha");
  ++it;
  EXPECT_EQ(it->name, "softShadowMaskBlurAmount");
  EXPECT_EQ(it->target, &scene->world.softShadowMaskBlurAmount);
  EXPECT_FLOAT_EQ(it->defaultValue, 0.1f);
  EXPECT_FLOAT_EQ(it->step, 0.001f);
  ++it;
  EXPECT_EQ(it->name, "softShadowMaskBlurLoops");
  EXPECT_EQ(it->target, &scene->softShadowMaskBlurLoops);
  EXPECT_FLOAT_EQ(it->defaultValue, 3.0f);
  EXPECT_FLOAT_EQ(it->step, 1.0f);

  // Backdrop stretched to the strip; slim ring boxes.
  EXPECT_FLOAT_EQ(scene->backdrop()->scale.x, 7.5f);
  EXPECT_FLOAT_EQ(scene->backdrop()->scale.y, 625.0f);
  for (int i = 1; i <= 100; ++i) {
    const Vec3& s = scene->world.objects[i]->scale;
    ASSERT_FLOAT_EQ(s.x, 2.0f);
    ASSERT_GE(s.z, 5.0f);
    ASSERT_LE(s.z, 8.0f);
  }
  // No ambient light.
  const LightSettings& light = *scene->world.objects[scene->lightIndex]->lightSettings();
  EXPECT_EQ(light.ambient[0], 0.0f);
  EXPECT_EQ(light.ambient[3], 1.0f);
  EXPECT_EQ(light.diffuse[0], 2.0f);

  // The strip is centred: x in {-0.25, 0, 0.25}, y from -15.5625 to 15.5625 in steps of 0.125.
  float lowY = 1e9f, highY = -1e9f;
  for (int k = 0; k < 750; ++k) {
    const Vec3& p = scene->basePositions[k];
    ASSERT_FLOAT_EQ(p.x, 0.25f * (k % 3) - 0.25f);
    ASSERT_FLOAT_EQ(p.z, 0.0f);
    lowY = std::min(lowY, p.y);
    highY = std::max(highY, p.y);
    const Vec3& r = scene->gridCube(k)->rotation;
    ASSERT_LE(std::fabs(r.x + 90.0f), 71.5f + 1e-3f);
    ASSERT_LE(std::fabs(r.y), 65.0f + 1e-3f);
    ASSERT_FLOAT_EQ(scene->gridCube(k)->scale.x, 0.0625f);
  }
  EXPECT_FLOAT_EQ(lowY, -15.5625f);
  EXPECT_FLOAT_EQ(highY, 15.5625f);
  EXPECT_FLOAT_EQ(scene->basePositions[3].y - scene->basePositions[0].y, 0.125f);

  // Every cube, the last included, carries the colours drawn after srand(4517).
  engineSrand(4517);
  float d[12];
  for (float& v : d) v = randomSigned();
  for (int k : {0, 374, 749}) {
    const Object3D& cube = *scene->gridCube(k);
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(cube.materials[1].colourScale.x, (2.5f + 2.5f * d[0]) * 1.5f);
    EXPECT_FLOAT_EQ(cube.materials[0].colourScale.z, (1.5f + 1.5f * d[5]) * 1.5f);
    EXPECT_FLOAT_EQ(cube.materials[0].colourOffset.y, (d[7] + 1.0f) * 0.1f);
    EXPECT_FLOAT_EQ(cube.materials[1].colourOffset.z, (d[11] + 1.0f) * 0.05f);
  }
  // The member materials hold the last cube's records.
  EXPECT_FLOAT_EQ(scene->glowMaterial.texOffsetU[0], scene->gridCube(749)->materials[1].texOffsetU[0]);
  EXPECT_FLOAT_EQ(scene->normalMaterial.colourScale.x, scene->gridCube(749)->materials[0].colourScale.x);

  // The camera zooms, rolls and moves along z only; x, y and look keep what they had.
  EXPECT_EQ(cameraFieldsWritten(h, *scene->camera, kStartMs + 3000), "position,zoom,roll");
  EXPECT_FLOAT_EQ(scene->camera->position.x, 0.5f);
  EXPECT_FLOAT_EQ(scene->camera->position.y, -0.25f);

  // The particles never move, whatever the frame steps; their time is never set.
  const Vec3 still = scene->particle(7)->position;
  h.frame(kStartMs + 3040, kFrameMs);
  h.frame(kStartMs + 2000, -1040);
  EXPECT_EQ(scene->particle(7)->position.x, still.x);
  EXPECT_EQ(scene->particle(7)->position.y, still.y);
  EXPECT_EQ(scene->particle(7)->time, 0.0f);

  // The loops parameter reaches the world truncated toward zero on the next frame.
  struct LoopsCase {
    float value;
    int loops;
  };
  for (LoopsCase c : {LoopsCase{3.9f, 3}, {-0.9f, 0}, {1.0f, 1}}) {
    scene->softShadowMaskBlurLoops = c.value;
    h.frame(kStartMs + 2040, kFrameMs);
    EXPECT_EQ(scene->world.softShadowMaskBlurLoops, c.loops) << c.value;
  }
  // The light runs on U = S + 13.
  const double angle = 0.5 * scene->shiftedSceneTime();
  EXPECT_NEAR(scene->world.objects[scene->lightIndex]->position.x, 12.5 * std::cos(angle), 1e-4);
}

// The animation at chosen frames, against values the test works out from the scene's formulas,
// seeds and envelopes: the camera zooming, rolling and moving along its axis in the field of seeds
// 100, 101 and 102 at T = demo time + 62 (its x, y, look and field of view keep what they had); the
// light on U = S + 13 and the halos; the strip bent by the field with its ramps on U; particles
// that never move.
TEST(SceneBordersWithus, AnimationAgainstItsFormulas) {
  SceneHarness h("bordersWithus");
  auto& s = dynamic_cast<SceneBordersWithus&>(*h.scene());
  NoiseField field(6, 100, 101, 102);
  s.camera->fov = 61.0f;
  const std::vector<Vec3> built = particlePositions(s);

  const SceneMoment moments[] = {
      {120040, 40, 40, "the first frame (f1 at 0)"},
      {122500, 2500, 40, "half way up f1"},
      {125000, 5000, 40, "S = 5: f1 reaches 1"},
      {134960, 14960, 40, "the last frame"},
      {134920, 14920, -40, "a step back"},
      {130000, 1000, 40, "a scene clock that lags the demo time"},
  };
  const int cubes[] = {0, 2, 3, 374, 749};
  for (const SceneMoment& m : moments) {
    SCOPED_TRACE(m.what);
    frameWithSceneClock(h, s, m.demoMs, m.sceneMs, m.deltaMs);
    const float U = m.S() + 13.0f;
    const float T = m.T(62.0f);

    const Vec3 p(0.01234f * T, 0.03234f * T, 0.023345f * T);
    expectCameraPose(*s.camera, {Vec3(0.0f, 0.0f, 6.2f * field.fs(2, p, 7) - 10.0f), Vec3(0.0f, 0.0f, 10.0f),
                                 0.32f * field.fs(0, p, 7) + 0.52f, 61.0f, 173.2f * field.fs(1, p, 7)});
    expectLightAndHalos(s, 0.5 * U, T);
    expectVecNear(haloOf(s, 1).size, Vec3(16.0f, 4.0f, 5.0f), "halo size");

    for (int k : cubes) {
      // Three columns a quarter apart, 250 rows an eighth apart, centred on the origin.
      const Vec3 P(0.25f * (k % 3 - 1), 0.125f * (k / 3 - 124.5f), 0.0f);
      expectVecNear(gridCubeOf(s, k).position, stickInNoiseField(field, P, U, T, Precision::Single),
                    "cube " + std::to_string(k));
    }
    for (unsigned int n : {0u, 150u, 299u}) {
      const Billboard& particle = particleOf(s, n);
      expectVecNear(particle.position, built[n], "particle " + std::to_string(n));
      EXPECT_EQ(particle.time, 0.0f);
    }
  }
}

// The pictures the program shows (velmora.scr applied), through the frame composition at
// 800 x 600: the fade in from black over the first four seconds.
TEST(SceneBordersWithus, Pictures) {
  ScenePictures<SceneBordersWithus> probe("bordersWithus");
  probe.harness.useScript();
  // Black up to S = 0.75 (the fade still whole): only the film grain shows.
  const TestImage black = probe.pictureAt(750, "scene_withus_0_75s");
  EXPECT_LT(meanLevel(black), 6.0);
  // At S = 2.375 the black quad is half transparent (a = 0.5): it leaves the scene's colours at
  // 1 - a and their alpha at a a + (1 - a). The frame composition lays the scene's slot over black
  // with that alpha, so over the same grain the scene comes through at (1 - a)(1 - a + a a) = 0.375
  // of its level.
  const double grain = meanLevel(black);
  const auto half = probe.withAndWithoutOverlays(2375, "scene_withus_2_375s");
  const double ratio = (meanLevel(half.with) - grain) / (meanLevel(half.without) - grain);
  EXPECT_NEAR(ratio, 0.375, 0.04) << meanLevel(half.with) << " of " << meanLevel(half.without);
  // After S = 4 the scene is unveiled: no overlay at all.
  for (int sceneMs : {4040, 13000}) {
    const auto unveiled = probe.withAndWithoutOverlays(sceneMs, "scene_withus_" + std::to_string(sceneMs) + "ms");
    EXPECT_EQ(differingPixels(unveiled.with, unveiled.without), 0) << sceneMs;
    EXPECT_GT(meanLevel(unveiled.with), 4.0 * grain) << sceneMs;
  }
}

// Run as a child by the test below: prints the digest of the picture after a fixed frame sequence.
TEST(SceneBordersWithusChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersWithus", {{kStartMs + 16, 16}, {kStartMs + 5016, 5000}, {kStartMs + 5056, 40}});
}

TEST(SceneBordersWithus, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersWithusChild.PrintDigest");
}
