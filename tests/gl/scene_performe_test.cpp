// The opening scene on the shared recipe: what its constructor builds (counts, parameters, batch
// runs, seeds), the render arithmetic (scene clock, light, composite mode, credit fades), a missing
// mesh file, and its pictures through the real frame composition at 800 x 600.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/render_target_pool.h"
#include "framework/main_demo.h"
#include "hold_display.h"
#include "scenes/scene_pass_probe.h"
#include "scenes/scene_performe.h"
#include "support/scene_checks.h"
#include "support/scene_harness.h"
#include "support/scene_motion.h"

namespace {

constexpr int kFrameMs = 40;

using ProbePerforme = SceneProbe<ScenePerforme>;

// A harness with no scene of its own; the test adds a ProbePerforme on the opening span.
struct ProbeDemo {
  SceneHarness harness{"-"};
  ProbePerforme* scene = &addSceneOnSpan<ProbePerforme>(harness, "performe");
};

}  // namespace

TEST(ScenePerforme, ConstructionBuildsTheRecipe) {
  SceneHarness h("performe");
  auto* scene = dynamic_cast<ScenePerforme*>(h.scene());
  ASSERT_NE(scene, nullptr);

  // backdrop + ring of 100 + wall of 256 + light; 3 halos + 400 particles.
  EXPECT_EQ(scene->world.objects.size(), 1u + 100 + 256 + 1);
  EXPECT_EQ(scene->world.billboards.size(), 3u + 400);
  EXPECT_EQ(scene->cubeCount, 256);
  EXPECT_EQ(scene->haloCount, 3u);
  EXPECT_EQ(scene->particleCount, 400u);
  EXPECT_EQ(scene->camera->name, "ScenePerforme.camera0");
  EXPECT_EQ(h.demo().findCamera("ScenePerforme.camera0"), scene->camera);

  expectRecipeParameters(*scene);

  // Index table: the backdrop first, then the wall in creation order, right after the ring.
  EXPECT_EQ(scene->objectIndices[0], 0);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(scene->objectIndices[k + 1], 101 + k);
  EXPECT_EQ(scene->world.objects[scene->lightIndex]->lightSettings()->isLight, 1);
  EXPECT_EQ(scene->lightIndex, 357);

  // Two batch runs (ring 1..100, wall 101..356), each with its first and last flags.
  for (auto [first, count] : {std::pair{1, 100}, std::pair{101, 256}}) {
    for (int i = 0; i < count; ++i) {
      const Object3D& o = *scene->world.objects[first + i];
      SCOPED_TRACE(first + i);
      EXPECT_EQ(o.firstInBatch, i == 0 ? 1 : 0);
      EXPECT_EQ(o.setupState, i == 0 ? 1 : 0);
      EXPECT_EQ(o.lastInBatch, i == count - 1 ? 1 : 0);
      EXPECT_EQ(o.resetState, i == count - 1 ? 1 : 0);
      EXPECT_EQ(o.useStoredMatrix, 1);
    }
  }
  EXPECT_EQ(scene->world.objects[0]->useStoredMatrix, 0);

  // The wall: 16 x 16 positions spaced by 3; bones between 1 and 8 long, thinner as they grow.
  const Object3D& corner = *scene->gridCube(0);
  EXPECT_FLOAT_EQ(corner.position.x, -22.5f);
  EXPECT_FLOAT_EQ(scene->gridCube(255)->position.y, 22.5f);
  for (int k = 0; k < 256; ++k) {
    const Vec3& s = scene->gridCube(k)->scale;
    ASSERT_GE(s.y, 1.0f);
    ASSERT_LE(s.y, 8.0f);
    ASSERT_NEAR(s.x, 2.0f * (9.0f - s.y) / 9.0f, 1e-5f);
  }
  // Particles: black, with glow copies, spread 0 .. 0.1, textures alternating.
  for (unsigned p = 0; p < 400; ++p) {
    const Billboard& b = *scene->particle(p);
    ASSERT_TRUE(b.glow);
    ASSERT_EQ(b.blendMode, 1);
    ASSERT_LE(b.glowSpread, 0.1f);
    ASSERT_EQ(b.colour.x, 0.0f);
  }
  EXPECT_NE(scene->particle(0)->texture, scene->particle(1)->texture);
}

TEST(ScenePerforme, SameSceneWhateverTheGeneratorHeld) {
  SceneHarness h("-");
  engineSrand(7);
  ScenePerforme a(&h.demo(), "performe");
  engineSrand(987654);
  for (int i = 0; i < 1234; ++i) engineRand();
  ScenePerforme b(&h.demo(), "performe");
  EXPECT_EQ(sceneState(a), sceneState(b));
}

TEST(ScenePerforme, RenderArithmetic) {
  ProbeDemo probe;
  SceneHarness& h = probe.harness;
  ProbePerforme& s = *probe.scene;

  // The scene clock starts at the first drawn frame's delta.
  h.frame(1000, 37);
  EXPECT_EQ(s.time, 37);
  EXPECT_FLOAT_EQ(s.sceneTime, 0.037f);
  EXPECT_FLOAT_EQ(s.demoTime, 1.0f);
  EXPECT_FLOAT_EQ(s.frameStep, 0.037f);

  // The light on its path at S, its spot towards the origin.
  const Object3D& light = *s.world.objects[s.lightIndex];
  const double a = 0.5 * 0.037;
  EXPECT_NEAR(light.position.x, 12.5 * std::cos(a), 1e-5);
  EXPECT_NEAR(light.position.y, 10.5 * std::sin(0.5 * a), 1e-5);
  EXPECT_FLOAT_EQ(light.position.z, -9.0f);
  const Vec3 toOrigin = (light.position * -1.0f).normalized();
  const Vec3& spot = light.lightSettings()->spotDirection;
  EXPECT_NEAR(spot.x, toOrigin.x, 1e-6);
  EXPECT_NEAR(spot.z, toOrigin.z, 1e-6);

  // Halos sit next to the light.
  EXPECT_NEAR((s.halo(0)->position - light.position).length(), 0.0, 0.25);

  // A negative delta runs the clock and the particles back along the same field.
  const Vec3 before = s.particle(5)->position;
  h.frame(1040, 40);
  const Vec3 forward = s.particle(5)->position;
  h.frame(1000, -40);
  EXPECT_EQ(s.time, 37);
  EXPECT_LT(s.frameStep, 0.0f);
  EXPECT_NEAR((s.particle(5)->position - before).length(), 0.0, 2e-3);
  EXPECT_GT((forward - before).length(), 1e-4);

  // The wall turns with the demo time only: the same time gives the same rotations.
  const Vec3 rotation = s.gridCube(17)->rotation;
  h.frame(1000, 0);
  EXPECT_EQ(s.gridCube(17)->rotation.y, rotation.y);
  EXPECT_EQ(s.gridCube(17)->rotation.z, rotation.z);
}

// The animation at chosen frames, against values the test works out from the scene's formulas,
// seeds and envelopes: a camera that stays where it was built, the light on its path at S, the
// halos around it at T, the wall turning about y and z in the field of noise0 (seed 2442) at T, the
// particles drifting.
TEST(ScenePerforme, AnimationAgainstItsFormulas) {
  ProbeDemo probe;
  SceneHarness& h = probe.harness;
  ProbePerforme& s = *probe.scene;
  NoiseField field(5, 2442, 43243, 5234);
  const CameraPose fixed{Vec3(0.0f, 0.0f, -10.0f), Vec3(0.0f, 0.0f, 10.0f), s.camera->zoom, 75.0f, 0.0f};

  // The light follows S, the wall and halos T (the scene's offset is 0).
  const SceneMoment moments[] = {
      {37, 37, 37, "the first frame"},
      {16000, 16000, 40, "the logo"},
      {26460, 26460, 40, "the last frame of the span"},
      {26420, 26420, -40, "a step back (the rewind)"},
      {20000, 3000, 40, "a scene clock that lags the demo time (a forward seek)"},
  };
  const int cubes[] = {0, 17, 128, 255};
  for (const SceneMoment& m : moments) {
    SCOPED_TRACE(m.what);
    std::vector<Vec3> turnsBefore;
    for (int k : cubes) turnsBefore.push_back(gridCubeOf(s, k).rotation);
    const std::vector<Vec3> particlesBefore = particlePositions(s);
    frameWithSceneClock(h, s, m.demoMs, m.sceneMs, m.deltaMs);
    const float S = m.S();
    const float T = m.T(0.0f);
    const float dt = m.dt();

    expectCameraPose(*s.camera, fixed);
    expectLightAndHalos(s, 0.5 * S, T);
    for (size_t i = 0; i < std::size(cubes); ++i) {
      const int k = cubes[i];
      SCOPED_TRACE(k);
      const Vec3 base = Vec3(k % 16 - 7.5f, k / 16 - 7.5f, 0.0f) * 3.0f;
      const Vec3 p = base + Vec3(0.33233f * T + 100.0f, 0.12312233f * T + 100.0f, 0.03128523f * T + 100.0f);
      const Object3D& cube = gridCubeOf(s, k);
      expectVecNear(cube.position, base, "wall position");
      expectVecNear(cube.rotation, Vec3(turnsBefore[i].x, 36.34f * field.fs(0, p, 6), 32.34f * field.fs(0, p, 5)),
                    "wall rotation");
    }
    expectParticlesDrifted(s, field, particlesBefore, {0.1f, 1.0f}, S, dt, {0, 1, 199, 399});
  }
}

TEST(ScenePerforme, CompositeModeAndCreditFades) {
  struct ModeCase {
    float value;
    int mode;
  };
  for (ModeCase c : {ModeCase{0.0f, 3}, {0.99f, 3}, {-0.99f, 3}, {1.0f, 2}, {-1.0f, 2}, {2.5f, 2}}) {
    EXPECT_EQ(RecipeScene::compositeModeFor(c.value), c.mode) << c.value;
  }

  struct FadeCase {
    float s, logo, credit;
  };
  const FadeCase fades[] = {
      {15.8f, 0, 0},  {15.85f, 0.5f, 0}, {16.0f, 1, 0},  {16.2f, 1, 0},   {16.3f, 0, 0},
      {21.4f, 0, 0},  {21.65f, 0, 0.5f}, {22.0f, 0, 1},  {22.5f, 0, 1},   {22.65f, 0, 0},
      {10.0f, 0, 0},  {30.0f, 0, 0},
  };
  for (const FadeCase& f : fades) {
    SCOPED_TRACE(f.s);
    EXPECT_NEAR(ScenePerforme::logoFade(f.s), f.logo, 1e-3);
    EXPECT_NEAR(ScenePerforme::creditFade(f.s), f.credit, 1e-3);
  }
}

TEST(ScenePerforme, OverlaysChangeNoStateWhileBothImagesAreHidden) {
  ProbeDemo probe;
  probe.harness.frame(1000, 40);
  ProbePerforme& s = *probe.scene;
  s.sceneTime = 18.0f;  // between the two images
  GLint depthBefore = 0, projectionDepthBefore = 0, blendSrc = 0;
  glBlendFunc(GL_ONE, GL_ZERO);
  glEnable(GL_DEPTH_TEST);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepthBefore);
  const int drawsBefore = engineRand();
  engineSrand(static_cast<unsigned>(drawsBefore));
  s.drawOverlays();
  GLint depthAfter = 0, projectionDepthAfter = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepthAfter);
  glGetIntegerv(GL_BLEND_SRC, &blendSrc);
  EXPECT_EQ(depthAfter, depthBefore);
  EXPECT_EQ(projectionDepthAfter, projectionDepthBefore);
  EXPECT_EQ(blendSrc, GL_ONE);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  // No jitter was drawn: the generator is where the reseed left it.
  const int next = engineRand();
  engineSrand(static_cast<unsigned>(drawsBefore));
  EXPECT_EQ(next, engineRand());
}

// A run folder without the wall's mesh: the loader says so, the entries stay negative and are
// skipped, and the scene draws the rest.
TEST(ScenePerforme, MissingMeshFileLeavesTheWallOut) {
  namespace fs = std::filesystem;
  const std::string folder = testOutputDir() + "/scene_performe_missing_mesh";
  fs::remove_all(folder);
  fs::create_directories(folder + "/models");
  fs::create_directory_symlink(fs::path(VELMORA_RUN_DIR) / "images", folder + "/images");
  fs::copy_file(fs::path(VELMORA_RUN_DIR) / "models/cube.a3d", folder + "/models/cube.a3d");

  SceneHarness h("performe", 800, 600, folder);
  auto* scene = dynamic_cast<ScenePerforme*>(h.scene());
  ASSERT_NE(scene, nullptr);
  EXPECT_NE(h.initOutput.find("./models/boney.a3d"), std::string::npos) << h.initOutput;
  EXPECT_EQ(scene->world.objects.size(), 1u + 100 + 1);
  for (int k = 0; k < 256; ++k) {
    ASSERT_LT(scene->objectIndices[k + 1], 0);
    ASSERT_EQ(scene->gridCube(k), nullptr);
  }
  h.frame(16000, kFrameMs);
  h.frame(16040, kFrameMs);
  const TestImage band = letterboxBand(h.window());
  writeTestPicture("scene_performe_missing_mesh", band);
  EXPECT_GT(meanLevel(band), 5.0);
}

// The pictures a viewer sees, through the frame composition with letterbox and grain.
TEST(ScenePerforme, Pictures) {
  ProbeDemo probe;
  SceneHarness& h = probe.harness;
  ProbePerforme& s = *probe.scene;

  h.useScript();
  h.frame(1960, kFrameMs);
  h.frame(2000, kFrameMs);
  h.frame(2040, kFrameMs);
  writtenBand(h, "scene_performe_2s");

  // The glow slot is blurred: less edge energy than the normal pass. Both are read back from the
  // passes themselves.
  static std::map<ScenePass, TestImage> passes;
  static int area[2];
  area[0] = h.demo().viewWidth;
  area[1] = h.demo().viewHeight;
  scenePassProbe = [](ScenePass pass) {
    if (pass == ScenePass::Blur) passes[pass] = readBackBuffer(0, 0, area[0] / 2, area[1] / 2);
    if (pass == ScenePass::NormalPass) passes[pass] = readBackBuffer(0, 0, area[0], area[1]);
  };
  h.frame(2080, kFrameMs);
  scenePassProbe = nullptr;
  ASSERT_EQ(passes.size(), 2u);
  writeTestPicture("scene_performe_glow_slot", passes[ScenePass::Blur]);
  writeTestPicture("scene_performe_normal_pass", passes[ScenePass::NormalPass]);
  const double glowEnergy = edgeEnergy(passes[ScenePass::Blur]);
  const double normalEnergy = edgeEnergy(passes[ScenePass::NormalPass]);
  EXPECT_GT(meanLevel(passes[ScenePass::Blur]), 1.0);
  EXPECT_LT(glowEnergy, 0.5 * normalEnergy) << glowEnergy << " vs " << normalEnergy;

  // With the script's additive composite the blurred glow is laid over the normal pass: the
  // picture is brighter than the normal pass alone.
  const TestImage composed = writtenBand(h, "scene_performe_2.08s");
  EXPECT_GT(meanLevel(composed), 1.1 * meanLevel(passes[ScenePass::NormalPass]) + 2.0)
      << meanLevel(composed) << " vs " << meanLevel(passes[ScenePass::NormalPass]);

  // The logo at S = 16.0 and the credit at 22.0, not at S = 17: the same frame with and without the
  // overlays. While an image is fully shown its fifteen copies coincide and its letters, the
  // image added to the tints, come out light grey where the scene alone has next to no such pixels.
  auto withAndWithout = [&](int sceneMs, const std::string& name) {
    s.time = sceneMs - kFrameMs;
    h.frame(sceneMs, kFrameMs);
    const TestImage with = writtenBand(h, name);
    s.overlays = false;
    h.frame(sceneMs, 0);  // no time passes: only the overlays differ
    s.overlays = true;
    return std::pair{with, writtenBand(h, name + "_no_overlays")};
  };
  auto lightGrey = [](const TestImage& image) {
    int n = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
      if (std::min({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}) > 150) ++n;
    return n;
  };
  struct Shown {
    int sceneMs, changed, letters;
  };
  for (Shown shown : {Shown{16000, 5000, 3000}, Shown{22000, 2000, 1500}}) {
    SCOPED_TRACE(shown.sceneMs);
    const int letters = shown.letters;
    const auto [with, without] = withAndWithout(shown.sceneMs, "scene_performe_" + std::to_string(shown.sceneMs) + "ms");
    EXPECT_GT(differingPixels(with, without), shown.changed);
    EXPECT_GT(lightGrey(with), letters) << lightGrey(without);
    EXPECT_LT(lightGrey(without), letters / 20);
  }
  const auto [with17, without17] = withAndWithout(17000, "scene_performe_17000ms");
  EXPECT_EQ(differingPixels(with17, without17), 0);
}

// Run as a child by the test below: prints the digest of the picture after a fixed frame sequence.
TEST(ScenePerformeChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("performe", {{15900, 16}, {15940, 40}, {15980, 40}, {16020, 40}});
}

TEST(ScenePerforme, SamePictureInTwoProcesses) { expectSameDigestInTwoProcesses("ScenePerformeChild.PrintDigest"); }
