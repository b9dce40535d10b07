// The greetings scene: two layers of sticks in the noise field, the greetings text scrolling through
// the glow pass only, and the fade to black in the last second.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "hold_display.h"
#include "scenes/scene_borders_withthem.h"
#include "scenes/scene_pass_probe.h"
#include "support/scene_harness.h"
#include "support/scene_motion.h"
#include "support/scene_probe.h"
#include "support/tint_checks.h"

namespace {

constexpr int kFrameMs = 40;
constexpr int kStartMs = 101000;

// The scene with a switch for the greetings text.
class TextSwitch : public SceneBordersWiththem {
 public:
  TextSwitch(DemoApp* app, const std::string& key) : SceneBordersWiththem(app, key) {}
  bool text = true;
  void drawIntoGlowPass() override {
    if (text) SceneBordersWiththem::drawIntoGlowPass();
  }
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(SceneBordersWiththem, GreetingsText) {
  const std::string text = SceneBordersWiththem::kGreetings;
  EXPECT_EQ(text.size(), 325u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 64);
  EXPECT_EQ(text.substr(0, 1), "\n");
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

  // Entries are separated by blank lines: the greeting, then 28 names.
  const std::vector<std::string> lines = linesOf(text);
  std::vector<std::vector<std::string>> entries;
  int indents[3] = {0, 0, 0};
  bool inEntry = false;
  for (const std::string& line : lines) {
    if (line.empty()) {
      inEntry = false;
      continue;
    }
    ASSERT_LE(line.size(), 12u) << line;
    const size_t indent = line.find_first_not_of(' ');
    ASSERT_LE(indent, 2u) << line;
    ++indents[indent];
    if (!inEntry) entries.emplace_back();
    entries.back().push_back(line);
    inEntry = true;
  }
  ASSERT_EQ(entries.size(), 29u);
  EXPECT_EQ(entries[0][0], "greetings to");
  EXPECT_EQ(indents[0], 13);
  EXPECT_EQ(indents[1], 11);
  EXPECT_EQ(indents[2], 9);
  // Names 1, 2, 4 and 5 take two lines, the others one.
  for (size_t e = 1; e < entries.size(); ++e) {
    const bool split = e == 1 || e == 2 || e == 4 || e == 5;
    EXPECT_EQ(entries[e].size(), split ? 2u : 1u) << e;
  }
  // Two blank lines after the fifth name, one after every other entry.
  EXPECT_NE(text.find("Loom\n\n\n  Driftmoth"), std::string::npos);
  EXPECT_EQ(text.find("\n\n\n"), text.find("Loom\n\n\n") + 4);
}

TEST(SceneBordersWiththem, FadeToBlack) {
  struct Case {
    float s, alpha;
  };
  for (Case c : {Case{0.0f, 0}, {17.9f, 0}, {18.0f, 0}, {18.5f, 0.5f}, {19.0f, 1}, {20.0f, 1}}) {
    EXPECT_NEAR(SceneBordersWiththem::fadeToBlack(c.s + 16.0f), c.alpha, 1e-3) << c.s;
  }
}

TEST(SceneBordersWiththem, ConstructionAndAnimation) {
  SceneHarness h("bordersWiththem");
  auto* scene = dynamic_cast<SceneBordersWiththem*>(h.scene());
  ASSERT_NE(scene, nullptr);

  // backdrop + 450 sticks + light, no ring; 2 halos + 100 particles.
  EXPECT_EQ(scene->world.objects.size(), 1u + 450 + 1);
  EXPECT_EQ(scene->world.billboards.size(), 2u + 100);
  EXPECT_EQ(scene->cubeCount, 450);
  EXPECT_EQ(scene->camera->name, "SceneBordersWiththem.camera0");
  EXPECT_EQ(scene->parameters.size(), 15u);
  EXPECT_EQ(scene->parameters.back().name, "glowBlurAlpha");
  EXPECT_FLOAT_EQ(scene->timeOffset, 94.0f);
  EXPECT_EQ(scene->blurPasses, 6);
  EXPECT_EQ(scene->lightIndex, 451);

  const Object3D& backdrop = *scene->backdrop();
  EXPECT_FLOAT_EQ(backdrop.scale.x, 37.5f);
  EXPECT_FLOAT_EQ(backdrop.scale.z, 5.0f);
  EXPECT_FLOAT_EQ(backdrop.position.z, 10.0f);

  // Two layers of 15 x 15 sticks 3.5 units square; thin and tall.
  EXPECT_FLOAT_EQ(scene->basePositions[0].x, -1.75f);
  EXPECT_FLOAT_EQ(scene->basePositions[0].z, -0.125f);
  EXPECT_FLOAT_EQ(scene->basePositions[449].y, 1.75f);
  EXPECT_FLOAT_EQ(scene->basePositions[449].z, 0.125f);
  for (int k = 0; k < 450; ++k) {
    const Vec3& s = scene->gridCube(k)->scale;
    ASSERT_FLOAT_EQ(s.x, 0.01875f);
    ASSERT_GE(s.y, 0.9f);
    ASSERT_LE(s.y, 1.125f);
  }

  // One colour set per layer, from seeds 1445430 and 1445431.
  for (int layer = 0; layer < 2; ++layer) {
    engineSrand(1445430 + layer);
    const float s1 = randomSigned();
    const float s2 = randomSigned();
    const float s3 = randomSigned();
    for (int k : {225 * layer, 225 * layer + 224}) {
      const Object3D& cube = *scene->gridCube(k);
      SCOPED_TRACE(k);
      EXPECT_FLOAT_EQ(cube.materials[1].colourScale.x, (2.5f + 1.65f * s1) * 2.5f);
      EXPECT_FLOAT_EQ(cube.materials[1].colourScale.z, (0.5f + 0.34f * s3) * 2.5f);
      EXPECT_FLOAT_EQ(cube.materials[0].colourScale.y, (0.64f + 0.44f * s2) * 0.4f);
      EXPECT_FLOAT_EQ(cube.materials[0].colourOffset.x, (0.5f + 0.4f * s1) * 0.125f);
      EXPECT_FLOAT_EQ(cube.materials[1].colourOffset.x, 0.05f);
    }
  }
  EXPECT_NE(scene->gridCube(0)->materials[1].colourScale.x, scene->gridCube(225)->materials[1].colourScale.x);

  const unsigned int haloTexture = h.demo().textures->textureId("bill_d2ch");
  for (unsigned int i = 0; i < 2; ++i) {
    EXPECT_EQ(scene->halo(i)->texture, haloTexture);
    EXPECT_FLOAT_EQ(scene->halo(i)->colour.x, 0.65f);
  }
  for (unsigned int p = 0; p < 100; ++p) {
    const Billboard& b = *scene->particle(p);
    ASSERT_FALSE(b.glow);
    ASSERT_FLOAT_EQ(b.colour.z, 0.33f);
    ASSERT_LE(std::fabs(b.position.x), 9.0f);
  }

  // The camera moves freely and looks at the origin; the other fields are the parameters'.
  EXPECT_EQ(cameraFieldsWritten(h, *scene->camera, kStartMs + 5000), "position,look");
  const Vec3 sum = scene->camera->position + scene->camera->look;
  EXPECT_NEAR(sum.length(), 0.0, 1e-5);

  // Light, particles and ramps on U = S + 16.
  h.frame(kStartMs + 5040, kFrameMs);
  const double angle = 0.5 * scene->shiftedSceneTime();
  const Object3D& light = *scene->world.objects[scene->lightIndex];
  EXPECT_NEAR(light.position.x, 12.5 * std::cos(angle), 1e-4);
  EXPECT_NEAR(light.position.y, 10.5 * std::sin(0.5 * angle), 1e-4);
  EXPECT_FLOAT_EQ(scene->particle(3)->time, scene->sceneTime + 16.0f);
  EXPECT_FLOAT_EQ(scene->particle(3)->timeStep, 0.04f);
}

// Camera, light, sticks, halos and particles at chosen moments against the scene's formulas, worked
// out here: T is the demo time plus 94 s, U the scene time plus 16 s.
TEST(SceneBordersWiththem, MotionFromItsFormulas) {
  SceneHarness h("bordersWiththem");
  auto& scene = dynamic_cast<RecipeScene&>(*h.scene());
  NoiseField field(6, 100, 101, 102);

  // The sticks' turns are made once, after srand(234): r1 about y, r2 about x, r3 for the scale.
  std::vector<Vec3> turns;
  engineSrand(234);
  for (int k = 0; k < 450; ++k) {
    const int r1 = engineRand();
    const int r2 = engineRand();
    engineRand();
    turns.emplace_back((r2 / 32767.0f - 0.5f) * 186.0f - 90.0f, (r1 / 32767.0f - 0.5f) * 186.0f, 0.0f);
  }

  const std::vector<SceneMoment> moments = {
      {kStartMs + 40, 40, 40, "first frame: U = 16.04, the ramp f1 near 0.75"},
      {kStartMs + 1000, 1000, 40, "f1 half way up"},
      {kStartMs + 2500, 2500, 40, "f1 at 1"},
      {kStartMs + 9000, 2000, 40, "a forward seek: the camera on the demo clock, the rest on the scene's"},
      {kStartMs + 18500, 18500, 40, "the fade half way"},
      {kStartMs + 18000, 18000, -500, "a backward seek: particles flow backwards"},
  };
  expectMotion(h, scene, moments, [&](const SceneMoment& m) {
    const float T = m.T(94.0f);
    const float U = m.S() + 16.0f;
    ExpectedFrame e;
    const Vec3 p(0.21234f * T, 0.03234f * T, 0.0723345f * T);
    e.cameraPosition = Vec3(2.32f * field.fs(0, p, 4), 2.2f * field.fs(1, p, 4), 7.2f * magnitudeCubed(field.fs(2, p, 4)) - 10.0f);
    e.lightPosition = lightPathAt(0.5 * U);
    for (int k : {0, 7, 112, 224, 225, 449}) {
      const int x = k % 15, y = (k / 15) % 15, z = k / 225;
      const Vec3 base(0.25f * (x - 7), 0.25f * (y - 7), 0.25f * (z - 0.5f));
      e.cubePositions.emplace_back(k, stickInNoiseField(field, base, U, T, Precision::Double));
      e.cubeRotations.emplace_back(k, turns[k]);
    }
    expectHalosAtLight(
        e, {0, 1}, [T](unsigned int halo, const Vec3& light) { return haloWobble(halo, T, light, Precision::Single); },
        Vec3(8.0f, 4.0f, 5.0f));
    expectParticleDrift(e, field, {0, 1, 50, 99}, {0.1f, 0.25f}, U);
    return e;
  });
}

// The pictures through the frame composition at 800 x 600.
TEST(SceneBordersWiththem, Pictures) {
  ScenePictures<TextSwitch> probe("bordersWiththem");
  SceneHarness& h = probe.harness;
  MainDemo& demo = h.demo();
  auto* s = probe.scene;

  static std::map<ScenePass, TestImage> passes;
  static int area[2];
  area[0] = demo.viewWidth;
  area[1] = demo.viewHeight;
  scenePassProbe = [](ScenePass pass) {
    if (pass == ScenePass::GlowPass || pass == ScenePass::Blur)
      passes[pass] = readBackBuffer(0, 0, area[0] / 2, area[1] / 2);
    if (pass == ScenePass::NormalPass) passes[pass] = readBackBuffer(0, 0, area[0], area[1]);
  };
  // The text scrolled up by S = 5; the same frame with and without it (after a frame in which no
  // time passes, so that both start from the same state).
  probe.pictureAt(5000, "scene_withthem_5s_first");
  h.frame(kStartMs + 5000, 0);
  const TestImage glowPass = passes[ScenePass::GlowPass];
  const TestImage glowWith = passes[ScenePass::Blur];
  const TestImage normalWith = passes[ScenePass::NormalPass];
  const TestImage pictureWith = letterboxBand(h.window());
  s->text = false;
  h.frame(kStartMs + 5000, 0);
  s->text = true;
  scenePassProbe = nullptr;
  const TestImage glowWithout = passes[ScenePass::Blur];
  const TestImage pictureWithout = letterboxBand(h.window());
  writeTestPicture("scene_withthem_5s", pictureWith);
  writeTestPicture("scene_withthem_5s_no_text", pictureWithout);
  writeTestPicture("scene_withthem_glow_pass", glowPass);
  writeTestPicture("scene_withthem_glow_slot", glowWith);
  writeTestPicture("scene_withthem_glow_slot_no_text", glowWithout);
  writeTestPicture("scene_withthem_normal_pass", normalWith);

  EXPECT_GT(meanLevel(pictureWith), 30.0);
  // The text is in the blurred glow and so in the picture, but never in the normal pass.
  EXPECT_EQ(differingPixels(normalWith, passes[ScenePass::NormalPass]), 0);
  EXPECT_GT(differingPixels(glowWith, glowWithout), glowWith.width * glowWith.height / 20);
  EXPECT_GT(differingPixels(pictureWith, pictureWithout), pictureWith.width * pictureWith.height / 20);
  // Blurred: far smoother than the glow pass it comes from.
  EXPECT_LT(edgeEnergy(glowWith), 0.5 * edgeEnergy(glowPass));

  // The last second darkens to black.
  const double before = meanLevel(probe.pictureAt(18000, "scene_withthem_18s"));
  const double half = meanLevel(probe.pictureAt(18500, "scene_withthem_18_5s"));
  const double black = meanLevel(probe.pictureAt(18990, "scene_withthem_19s"));
  EXPECT_GT(before, 30.0);
  EXPECT_LT(half, 0.6 * before);
  EXPECT_LT(black, 6.0);  // the film grain alone
}

// As the program draws it (script applied): the greetings rise through the blurred glow at 13.8
// units per second of scene time, and the last second fades to black.
TEST(SceneBordersWiththem, PicturesAsTheProgramDrawsThem) {
  ScenePictures<TextSwitch> probe("bordersWiththem");
  probe.harness.useScript();
  SceneHarness& h = probe.harness;
  TextSwitch& s = *probe.scene;

  // The text alone: the picture with it against the same frame without it, at one demo time (so
  // the camera stands still) and two scene times 0.1 s apart; no time passes in these frames.
  const int demoMs = kStartMs + 5000;
  probe.pictureAt(5000, "scene_withthem_script_5s");
  auto textAt = [&](int sceneMs) {
    s.time = sceneMs;
    h.frame(demoMs, 0);
    const TestImage with = writtenBand(h, "scene_withthem_script_text_" + std::to_string(sceneMs));
    s.text = false;
    h.frame(demoMs, 0);
    s.text = true;
    const TestImage without = writtenBand(h, "scene_withthem_script_no_text_" + std::to_string(sceneMs));
    return differenceMask(with, without, 8);
  };
  const std::vector<uint8_t> before = textAt(5000);
  const std::vector<uint8_t> after = textAt(5100);
  EXPECT_GT(std::count(before.begin(), before.end(), 1), 800 * 450 / 50) << "the text shows";
  // 1.38 units up on the plane z = 7, seen from the camera over the band's 450 rows.
  const Camera& camera = *s.camera;
  const double distance = 7.0 - camera.position.z;
  const double rowsPerUnit = 450.0 / (2.0 * distance * std::tan(camera.fov * M_PI / 360.0));
  const double expected = 13.8 * 0.1 * rowsPerUnit;
  const int shift = bestVerticalShift(before, after, 800, 450, static_cast<int>(2 * expected) + 4);
  EXPECT_NEAR(-shift, expected, 0.1 * expected) << "rows the text rose";

  // The fade to black over the scene's last second, U = S + 16 from 34 to 35.
  std::vector<TintCase> fades;
  for (int sceneMs : {18000, 18500, 18750, 19000})
    fades.push_back(tintQuadLast(sceneMs, 0.0f, rampIn(sceneMs / 1000.0f + 16.0f, 34.0f, 1.0f)));
  EXPECT_EQ(fades[0].a, 0.0f);
  EXPECT_EQ(fades[3].a, 1.0f);
  expectTints(probe, fades, {0, 0, 800, 450}, 1.5, "scene_withthem_script_fade");
}

// Run as a child by the test below: prints the digest of the picture after a fixed frame sequence.
TEST(SceneBordersWiththemChild, PrintDigest) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureInTwoProcesses only";
  printFrameDigest("bordersWiththem", {{kStartMs + 16, 16}, {kStartMs + 56, 40}, {kStartMs + 96, 40}});
}

TEST(SceneBordersWiththem, SamePictureInTwoProcesses) {
  expectSameDigestInTwoProcesses("SceneBordersWiththemChild.PrintDigest");
}
