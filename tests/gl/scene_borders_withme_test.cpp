// The bent column of cubes on the shared recipe: what its constructor builds (one table), the same
// build whatever the generator held, the camera fields it writes with its zoom surges, the halos'
// single swell, and its pictures through the real frame composition at 800 x 600, with and without
// a zoom surge.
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
#include "scenes/scene_borders_withme.h"
#include "support/cube_cloud_checks.h"
#include "support/scene_checks.h"
#include "support/scene_harness.h"
#include "support/scene_motion.h"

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

// The scene's noise field, built afresh from its seeds.
NoiseField withmeField() { return NoiseField(6, 100, 101, 102); }

// The camera at demo time T (with the scene's offset), its field of view as the script left it:
// the field sampled at p = (0.01234, 0.01444, 0.01115) (T + 30.5) gives the zoom surges
// (7.4 |fs0|^8 + 0.3), the height and depth (9.2 fs1, fs2 - 10) and the roll (123 fs2 at 0.77 p);
// it always looks at (0, 0, -2).
CameraPose withmeCameraAt(NoiseField& field, float T, float fov) {
  const Vec3 p = Vec3(0.01234f, 0.01444f, 0.01115f) * (T + 30.5f);
  const Vec3 position(0.0f, 9.2f * field.fs(1, p, 7), field.fs(2, p, 7) - 10.0f);
  const float zoom = 7.4f * std::pow(std::fabs(field.fs(0, p, 7)), 8.0f) + 0.3f;
  return {position, Vec3(0.0f, 0.0f, -2.0f) - position, zoom, fov, 123.0f * field.fs(2, p * 0.77f, 7)};
}

// The demo time (ms) in the span at which the zoom surges highest, and that zoom.
std::pair<int, float> highestSurge() {
  NoiseField field = withmeField();
  std::pair<int, float> best{kSpanStartMs, 0.0f};
  for (int ms = kSpanStartMs; ms < kSpanEndMs; ms += 20) {
    const float zoom = withmeCameraAt(field, ms / 1000.0f + 49.0f, 0.0f).zoom;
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
  for (float t : {124.0f, 137.0f}) {
    s.demoTime = t;
    s.animateHalos();
    EXPECT_FLOAT_EQ(s.halo(1)->size.x, 8.0f * SceneBordersWithme::haloFactor(t)) << t;
    EXPECT_FLOAT_EQ(s.halo(0)->size.y, 4.0f * SceneBordersWithme::haloFactor(t)) << t;
  }
}

// The animation at chosen frames, against values the test works out from the scene's formulas,
// seeds and envelopes: the camera's zoom surges, height, depth and roll in the field of seeds 100,
// 101 and 102, always aimed at (0, 0, -2) (its field of view keeps what the script gave it); the
// light and halos with their one swell; the column scattered with its two ramps; the particles'
// drift with the z step damped to a quarter.
TEST(SceneBordersWithme, AnimationAgainstItsFormulas) {
  SceneHarness h("-");
  ProbeWithme& s = addSceneOnSpan<ProbeWithme>(h, "bordersWithme");
  NoiseField field = withmeField();
  // Camera fields the scene does not write keep what the script gave them.
  s.camera->fov = 61.0f;
  s.camera->pitch = 3.0f;
  s.camera->lookAtYaw = 7.0f;

  const int surgeMs = highestSurge().first;
  const SceneMoment moments[] = {
      {75040, 40, 40, "the first frame"},
      {82300, 7300, 40, "S = 7.3: the slices start to part"},
      {84050, 9050, 40, "the slices half way apart"},
      {86500, 11500, 40, "S = 11.5 (T = 135.5): the widening and the halos' swell start"},
      {88000, 13000, 40, "T = 137: the swell's top, the widening half way"},
      {89500, 14500, 40, "T = 138.5: the swell's end, the widening done"},
      {surgeMs, surgeMs - kSpanStartMs, 40, "the highest zoom surge"},
      {100960, 25960, 40, "the last frame"},
      {100920, 25920, -40, "a step back"},
      {88000, 3000, 40, "a scene clock that lags the demo time"},
  };
  const int cubes[] = {0, 3, 15, 16, 330, 639};
  for (const SceneMoment& m : moments) {
    SCOPED_TRACE(m.what);
    const std::vector<Vec3> particlesBefore = particlePositions(s);
    frameWithSceneClock(h, s, m.demoMs, m.sceneMs, m.deltaMs);
    const float S = m.S();
    const float T = m.T(49.0f);
    const float dt = m.dt();

    expectCameraPose(*s.camera, withmeCameraAt(field, T, 61.0f));
    EXPECT_EQ(s.camera->pitch, 3.0f);
    EXPECT_EQ(s.camera->lookAtYaw, 7.0f);
    expectLightAndHalos(s, 0.5 * S, T);
    const float swell = 1.0f + 2.0f * envelope(T, 135.5f, 137.0f, 2.0f, 1.5f, 0.25f);
    for (unsigned int halo = 0; halo < 2; ++halo)
      expectVecNear(haloOf(s, halo).size, Vec3(8.0f, 4.0f, 5.0f) * swell, "halo size");

    const CloudScatter scatter{rampIn(S, 11.5f, 3.0f), rampIn(S, 7.3f, 3.5f), 0.00003f, 0.3f * 0.7f, 0.0f, {7, 6, 7}};
    for (int k : cubes) {
      // Slices of 4 x 4 along z, from the far end z = -19.5.
      const Vec3 b(k % 4 - 1.5f, (k / 4) % 4 - 1.5f, k / 16 - 19.5f);
      expectVecNear(gridCubeOf(s, k).position, scatteredCube(field, scatter, b, k + 1, T), "cube " + std::to_string(k));
    }
    expectParticlesDrifted(s, field, particlesBefore, {0.1f, 0.25f}, S, dt, {0, 1, 299});
  }
}

TEST(SceneBordersWithme, Pictures) {
  SceneHarness h("-");
  ProbeWithme& s = addSceneOnSpan<ProbeWithme>(h, "bordersWithme");
  auto frameAt = [&](int demoMs, const std::string& name) {
    return frameAtSceneTime(h, s, kSpanStartMs, demoMs - kSpanStartMs, name);
  };
  // The compact column early; the column spread into its slices with the halos swollen.
  // The column in front of the backdrop, whose colours (offset (0.4, 0.4, 1.82) x 0.75, scale
  // (0.56, 0.74, 1.526) x 5.1) make it blue.
  for (const TestImage& picture : {frameAt(kSpanStartMs + 2000, "scene_withme_2s"),
                                   frameAt(kSpanStartMs + 12500, "scene_withme_12.5s")}) {
    EXPECT_GT(meanLevel(picture), 20.0);
    const Vec3 colours = channelMeans(picture);
    EXPECT_GT(colours.z, 1.3f * colours.x) << colours.x << " " << colours.y << " " << colours.z;
  }

  // The highest zoom surge of the span, and the same frame with the zoom held at rest.
  const auto [surgeMs, surgeZoom] = highestSurge();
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
