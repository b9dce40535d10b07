// The bent column of cubes on the shared recipe: what its constructor builds (one table), the same
// build whatever the generator held, the camera fields it writes with its zoom surges, the halos'
// single swell, and its pictures through the real frame composition at 800 x 600, with and without
// a zoom surge.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/random.h"
#include "hold_display.h"
#include "scenes/scene_borders_withme.h"
#include "support/cube_cloud_checks.h"
#include "support/scene_checks.h"
#include "support/scene_harness.h"

namespace {

constexpr int kSpanStartMs = 75000;
constexpr int kSpanEndMs = 101000;

// Can hold the zoom at its resting value (no surge).
class ProbeWithme : public SceneProbe<SceneBordersWithme> {
 public:
  using SceneProbe<SceneBordersWithme>::SceneProbe;
  bool restingZoom = false;

  void animateCamera() override {
    SceneBordersWithme::animateCamera();
    if (restingZoom) camera->zoom = 0.3f;
  }
};

const CloudLayout kLayout = [] {
  CloudLayout c;
  c.cameraName = "SceneBordersWithme.camera0";
  c.look = Vec3(0.0f, 0.0f, 8.0f);
  c.ringCount = 100;
  c.cubeCount = 640;
  c.haloCount = 2;
  c.particleCount = 300;
  c.backdropScale = Vec3(36.0f, 36.0f, 6.0f);
  c.backdropPosition = Vec3(0.0f, 0.0f, 15.0f);
  c.ringZ = 4.0f;
  c.radiusMin = 20.0f;
  c.radiusMax = 22.0f;
  c.heightMin = 8.0f;
  c.heightMax = 12.0f;
  c.twist = 180.0f;
  // 40 slices of 4 x 4: x innermost, then y, then z.
  c.corners = {{0, Vec3(-1.5f, -1.5f, -19.5f)},
               {1, Vec3(-0.5f, -1.5f, -19.5f)},
               {4, Vec3(-1.5f, -0.5f, -19.5f)},
               {16, Vec3(-1.5f, -1.5f, -18.5f)},
               {639, Vec3(1.5f, 1.5f, 19.5f)}};
  c.spread = 186.0f;
  c.groupSize = 16;
  c.seeds = {1990, 1991, 1992};
  c.normalScale = 0.2f;
  c.normalOffset = 0.1f;
  c.glowScale = 0.1f;
  c.glowOffset = 0.01f;
  c.haloSize = Vec3(8.0f, 4.0f, 5.0f);
  c.haloAlpha = 0.9f;
  return c;
}();

}  // namespace

TEST(SceneBordersWithme, BuildsItsTableWhateverTheGeneratorHeld) {
  SceneHarness h("bordersWithme");
  auto* scene = dynamic_cast<SceneBordersWithme*>(h.scene());
  ASSERT_NE(scene, nullptr);
  expectCloudLayout(*scene, kLayout);
  // The index table is far larger than the column; the entries after it stay empty.
  EXPECT_EQ(scene->objectIndices[641], -1);
  EXPECT_EQ(scene->objectIndices[49999], -1);

  // Four draws per particle after srand(23233): size, a, b, c.
  engineSrand(23233);
  for (int i = 0; i < 4; ++i) engineRand();
  const float k = 0.15f + 0.025f * randomSigned();
  const float a = randomSigned();
  const float b = randomSigned();
  const float c = randomSigned();
  const Billboard& second = *scene->particle(1);
  EXPECT_FLOAT_EQ(second.size.x, k);
  EXPECT_FLOAT_EQ(second.position.x, 9.0f * c);
  EXPECT_FLOAT_EQ(second.position.y, 9.0f * b);
  EXPECT_FLOAT_EQ(second.position.z, 10.0f * a);
  for (unsigned p = 0; p < scene->particleCount; ++p) {
    const Billboard& particle = *scene->particle(p);
    ASSERT_FALSE(particle.glow);
    ASSERT_EQ(particle.alpha, 1.0f);
    ASSERT_EQ(particle.colour.x + particle.colour.y + particle.colour.z, 0.0f);
  }

  engineSrand(31337);
  for (int i = 0; i < 99; ++i) engineRand();
  SceneBordersWithme again(&h.demo(), "bordersWithme");
  EXPECT_EQ(sceneState(*scene), sceneState(again));
}

namespace {

// The demo time (ms) in the span at which the zoom surges highest, and that zoom.
std::pair<int, float> highestSurge(ProbeWithme& s) {
  std::pair<int, float> best{kSpanStartMs, 0.0f};
  for (int ms = kSpanStartMs; ms < kSpanEndMs; ms += 20) {
    const float t = ms / 1000.0f + 49.0f;
    const Vec3 p = Vec3(0.01234f, 0.01444f, 0.01115f) * (t + 30.5f);
    const float zoom = SceneBordersWithme::zoomFor(s.fs(0, p, 7));
    if (zoom > best.second) best = {ms, zoom};
  }
  return best;
}

}  // namespace

TEST(SceneBordersWithme, AnimationAtChosenTimes) {
  struct ZoomCase {
    float n, zoom;
  };
  for (ZoomCase c : {ZoomCase{0, 0.3f}, {0.5f, 0.3f + 7.4f / 256}, {-0.5f, 0.3f + 7.4f / 256}, {1, 7.7f}, {-1, 7.7f}}) {
    EXPECT_FLOAT_EQ(SceneBordersWithme::zoomFor(c.n), c.zoom) << c.n;
  }
  // One swell of the halos between T = 135.5 and 138.5, rising steeply.
  struct HaloCase {
    float t, factor;
  };
  for (HaloCase c : {HaloCase{130, 1}, {135.5f, 1}, {136, 2.6057f}, {137, 2.97633f}, {138, 2.72862f}, {138.5f, 1},
                     {145, 1}}) {
    EXPECT_NEAR(SceneBordersWithme::haloFactor(c.t), c.factor, 1e-4) << c.t;
  }

  SceneHarness h("-");
  ProbeWithme& s = addSceneOnSpan<ProbeWithme>(h, "bordersWithme");
  Camera& camera = *s.camera;
  camera.fov = 61.0f;
  camera.pitch = 3.0f;
  camera.lookAtYaw = 7.0f;
  const int surgeMs = highestSurge(s).first;
  for (float t : {124.0f, surgeMs / 1000.0f + 49.0f, 150.0f}) {
    SCOPED_TRACE(t);
    s.demoTime = t;
    s.animateCamera();
    const Vec3 p = Vec3(0.01234f, 0.01444f, 0.01115f) * (t + 30.5f);
    EXPECT_FLOAT_EQ(camera.zoom, SceneBordersWithme::zoomFor(s.fs(0, p, 7)));
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_FLOAT_EQ(camera.position.y, 9.2f * s.fs(1, p, 7));
    EXPECT_FLOAT_EQ(camera.position.z, s.fs(2, p, 7) - 10.0f);
    // Always looking at the point just in front of the column.
    const Vec3 target = camera.position + camera.look;
    EXPECT_NEAR(target.x, 0.0f, 1e-5);
    EXPECT_NEAR(target.y, 0.0f, 1e-5);
    EXPECT_NEAR(target.z, -2.0f, 1e-5);
    EXPECT_FLOAT_EQ(camera.roll, 123.0f * s.fs(2, p * 0.77f, 7));
    EXPECT_EQ(camera.fov + camera.pitch + camera.lookAtYaw, 71.0f);
  }

  for (float t : {124.0f, 137.0f}) {
    s.demoTime = t;
    s.animateHalos();
    EXPECT_FLOAT_EQ(s.halo(1)->size.x, 8.0f * SceneBordersWithme::haloFactor(t)) << t;
    EXPECT_FLOAT_EQ(s.halo(0)->size.y, 4.0f * SceneBordersWithme::haloFactor(t)) << t;
  }
}

TEST(SceneBordersWithme, Pictures) {
  SceneHarness h("-");
  ProbeWithme& s = addSceneOnSpan<ProbeWithme>(h, "bordersWithme");
  auto frameAt = [&](int demoMs, const std::string& name) {
    return frameAtSceneTime(h, s, kSpanStartMs, demoMs - kSpanStartMs, name);
  };
  // The compact column early; the column spread into its slices with the halos swollen.
  EXPECT_GT(meanLevel(frameAt(kSpanStartMs + 2000, "scene_withme_2s")), 20.0);
  EXPECT_GT(meanLevel(frameAt(kSpanStartMs + 12500, "scene_withme_12.5s")), 20.0);

  // The highest zoom surge of the span, and the same frame with the zoom held at rest.
  const auto [surgeMs, surgeZoom] = highestSurge(s);
  EXPECT_GT(surgeZoom, 0.6f);
  const TestImage surge = frameAt(surgeMs, "scene_withme_surge");
  EXPECT_GT(meanLevel(surge), 15.0);
  s.restingZoom = true;
  h.frame(surgeMs, 0);
  const TestImage resting = writtenBand(h, "scene_withme_surge_resting_zoom");
  EXPECT_GT(differingPixels(surge, resting), surge.width * surge.height / 2);
}

TEST(SceneBordersWithmeChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersWithme", {{75016, 16}, {75056, 40}, {75096, 40}});
}

TEST(SceneBordersWithme, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersWithmeChild.PrintDigest");
}
