// World::render under Xvfb: a backdrop, a batched grid of cubes and one shadow-casting spot light,
// drawn as the scenes draw them (a half-size glow pass through the straight path, then the normal
// pass through the post-effect path). The pictures are checked where the light geometry puts the
// shadow of the middle cube, with and without framebuffer objects for the shadow map; what the
// passes send to OpenGL pins the set-up of the ambient light and the blur of the shadow mask.
#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "engine/render_target_pool.h"
#include "engine/world.h"
#include "object3d_shapes.h"
#include "support/gl_call_recorder.h"
#include "support/gl_test_window.h"
#include "support/recorded_glow_blur.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kBackdropZ = 5.0f;  // front face of the backdrop
const Vec3 kLightPosition(3, 4, -9);

// Mean brightness (r + g + b, 0 .. 765) of a 5 x 5 patch around (x, y), y counted from the top.
float brightness(const TestImage& image, int x, int y) {
  float sum = 0;
  int count = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = x + dx;
      const int py = y + dy;
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      sum += meshtest::pixel(image, px, py).sum();
      ++count;
    }
  }
  return count ? sum / count : 0;
}

// Where the ray from the light through `through` meets the backdrop's front face.
Vec3 onBackdrop(const Vec3& through) {
  const Vec3 d = through - kLightPosition;
  const float t = (kBackdropZ - kLightPosition.z) / d.z;
  return kLightPosition + d * t;
}

struct Point {
  int x, y;
};

// Window position (y from the top) of a world point seen by the camera's stored matrices, in a
// viewport of the given size.
Point projectPoint(const Camera& camera, const Vec3& p, int width, int height) {
  GLdouble mv[16], pr[16];
  for (int i = 0; i < 16; ++i) {
    mv[i] = camera.modelviewMatrix[i];
    pr[i] = camera.projectionMatrix[i];
  }
  const GLint vp[4] = {0, 0, width, height};
  GLdouble x, y, z;
  gluProject(p.x, p.y, p.z, mv, pr, vp, &x, &y, &z);
  return {static_cast<int>(x), height - 1 - static_cast<int>(y)};
}

Vec3 onBackdropCentre() { return onBackdrop(Vec3(0, 0, 0)); }

// A lit, batched scene like the demo's: backdrop, 3 x 3 grid of cubes, one spot light.
struct Rig {
  World world;
  Camera camera{"world.test", 75.0f, float(kWidth) / kHeight, 0.1f, 1000.0f, kWidth, kHeight,
                kWidth / 2, kHeight / 2};
  std::unique_ptr<RenderTargetPool> pool;
  int lightIndex = -1;
  int plainLightIndex = -1;

  Rig() {
    camera.position = Vec3(0, 0, -10);
    camera.look = Vec3(0, 0, 10);
    camera.beginView();  // stores the matrices the probes project with (the low view stores none)
    Camera::endView();
    pool = std::make_unique<RenderTargetPool>(512, 256, 256, 128, kWidth, kHeight, kWidth / 2,
                                              kHeight / 2, 10);
    pool->baseSlot = 1;  // one active scene
  }
  ~Rig() {
    for (Object3D* object : world.objects) delete object;
  }

  // Material pair: the normal pass in warm grey, the glow pass in green.
  int addMesh(float half) {
    const int index = world.newObject();
    Object3D* o = world.objects[index];
    meshtest::addBoxGeometry(*o, half);
    Material normal;
    normal.colourOffset.set(0.2f, 0.2f, 0.25f);
    normal.colourScale.set(0.6f, 0.55f, 0.5f);
    o->setMaterial(normal);
    Material glow;
    glow.colourOffset.set(0.0f, 0.1f, 0.0f);
    glow.colourScale.set(0.1f, 0.6f, 0.1f);
    o->materialSlot = 1;
    o->setMaterial(glow);
    o->materialSlot = 0;
    return index;
  }

  // A spot light at `position` aimed at `target`, with the colours and attenuation of the scenes'
  // light and a softer spot (exponent 20). Written out here: the engine's tests stand below the
  // scenes.
  int addSpotLight(const Vec3& position, const Vec3& target, bool castsShadow) {
    LightSettings settings;
    settings.isLight = 1;
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1};
    const float diffuse[4] = {2, 2, 2, 1};
    for (int c = 0; c < 4; ++c) {
      settings.ambient[c] = ambient[c];
      settings.diffuse[c] = diffuse[c];
    }
    settings.spotExponent = 20;
    settings.constantAttenuation = 0;
    settings.linearAttenuation = 0.01f;
    settings.castsShadow = castsShadow;
    settings.shadowMapSize = 1024;
    const int index = world.addLight(settings, 0.1f, 100.0f, kWidth, kHeight);
    Object3D* light = world.objects[index];
    light->position = position;
    light->lightSettings()->spotDirection = (target - position).normalized();
    return index;
  }

  // Backdrop, grid and the shadow-casting light (with plainLightFirst a light without shadow
  // comes before it).
  void build(bool plainLightFirst = false) {
    const int backdrop = addMesh(1.0f);
    world.objects[backdrop]->scale = Vec3(14, 12, 1);
    world.objects[backdrop]->position = Vec3(0, 0, kBackdropZ + 1);
    // The grid: nine cubes drawn as one batch run, each with a stored model matrix.
    const int first = backdrop + 1;
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        Object3D* cube = world.objects[addMesh(0.6f)];
        cube->position = Vec3(2.5f * i, 2.5f * j, 0);
        cube->useStoredMatrix = 1;
      }
    }
    const int last = first + 8;
    for (int k = first; k <= last; ++k) {
      Object3D* cube = world.objects[k];
      if (k == first) cube->firstInBatch = 1; else cube->setupState = 0;
      if (k == last) cube->lastInBatch = 1; else cube->resetState = 0;
    }
    if (plainLightFirst) {
      plainLightIndex = addSpotLight(Vec3(-4, -3, -9), onBackdropCentre(), false);
    }
    lightIndex = addSpotLight(kLightPosition, Vec3(), true);
    world.ambientLightAttenuation = 6.0f;
  }

  // The same without the shadow-map size line on standard output.
  void buildQuietly(bool plainLightFirst = false) {
    testing::internal::CaptureStdout();
    build(plainLightFirst);
    testing::internal::GetCapturedStdout();
  }

  // The glow pass (half size, material slot 1, straight path, shadow maps rendered); returns the
  // lower-left quarter of the window that it fills. Unlit, the ambient pass only fills depth.
  TestImage glowPass(bool lit = true) {
    pool->lowRes = 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    EXPECT_TRUE(world.render(&camera, false, true, 1, false, pool.get(), true, true, true, lit));
    return readBackBuffer(0, 0, kWidth, kHeight);
  }

  // The normal pass (full size, material slot 0, post-effect path, shadow maps reused).
  TestImage normalPass() {
    pool->lowRes = 0;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_TRUE(world.render(&camera, false, false, 0, true, pool.get(), true, false, false, true));
    glDisable(GL_DEPTH_TEST);
    return readWindow();
  }
};

class WorldRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(kWidth, kHeight));
    meshtest::resetAllUnits();
    savedFbo = hasFramebufferObjects;
    useVertexBufferObjects = true;
    useDisplayLists = false;
    useFramebufferObjects = false;  // the pool copies the back buffer, as in the demo
    hasBlendFuncSeparate = glewIsSupported("GL_EXT_blend_func_separate");
  }
  void TearDown() override {
    hasFramebufferObjects = savedFbo;
    useFramebufferObjects = false;
    useVertexBufferObjects = false;
  }
  bool savedFbo = false;
};

// The lit and shadowed places of the picture: the middle cube's shadow on the backdrop, and four
// places around it that the light reaches between the cubes' shadows.
struct Probe {
  Point shadow;
  std::vector<Point> lit;
};

Probe probe(const Camera& camera, int width, int height) {
  Probe p;
  const Vec3 centre = onBackdrop(Vec3(0, 0, 0));
  p.shadow = projectPoint(camera, centre, width, height);
  // Half-way between the middle cube and its neighbours, seen from the light.
  for (const Vec3& between : {Vec3(1.25f, 0, 0), Vec3(-1.25f, 0, 0), Vec3(0, 1.25f, 0),
                              Vec3(0, -1.25f, 0)}) {
    p.lit.push_back(projectPoint(camera, onBackdrop(between), width, height));
  }
  return p;
}

// Every lit place is brighter than the shadow by `margin` (of 765) and by half again; the shadow
// is not black, since the ambient pass lights the backdrop everywhere.
void expectShadowAtLightGeometry(const TestImage& image, const Probe& p, const char* what,
                                 float margin, float darkest) {
  SCOPED_TRACE(what);
  const float shadow = brightness(image, p.shadow.x, p.shadow.y);
  for (const Point& lit : p.lit) {
    const float light = brightness(image, lit.x, lit.y);
    EXPECT_GT(light, shadow + margin);
    EXPECT_GT(light, shadow * 1.5f)
        << "lit place (" << lit.x << ", " << lit.y << ") against the shadow at (" << p.shadow.x
        << ", " << p.shadow.y << ")";
  }
  EXPECT_GT(shadow, darkest);
}

void renderBothPasses(bool shadowFramebuffers, bool poolFramebuffers) {
  hasFramebufferObjects = shadowFramebuffers;
  useFramebufferObjects = poolFramebuffers;
  Rig rig;
  testing::internal::CaptureStdout();
  rig.build();
  const std::string line = testing::internal::GetCapturedStdout();
  const int mapSize = rig.world.objects[rig.lightIndex]->lightSettings()->shadowMapSize;
  // Without framebuffer objects the map is drawn in the back buffer: it must fit the window.
  EXPECT_EQ(mapSize, shadowFramebuffers ? 1024 : 128);
  EXPECT_EQ(line, "final shadowmap size is " + std::to_string(mapSize) + "\n");

  const std::string suffix =
      std::string(shadowFramebuffers ? "_fbo" : "_copy") + (poolFramebuffers ? "_fbo_pool" : "");
  const TestImage glowWindow = rig.glowPass();
  writeTestPicture("world_glow_pass" + suffix, glowWindow);
  // The glow pass fills only the low-resolution viewport (the lower-left quarter).
  const TestImage glow = readBackBuffer(0, 0, kWidth / 2, kHeight / 2);
  EXPECT_EQ(meshtest::pixel(glowWindow, kWidth - 10, 10).sum(), 0);
  expectShadowAtLightGeometry(glow, probe(rig.camera, kWidth / 2, kHeight / 2), "glow pass", 30,
                              2);
  // Material slot 1 (green) is drawn in the glow pass.
  const Point lit = probe(rig.camera, kWidth / 2, kHeight / 2).lit[0];
  const meshtest::Rgb glowLit = meshtest::pixel(glow, lit.x, lit.y);
  EXPECT_GT(glowLit.g, glowLit.r + 20);

  const TestImage normal = rig.normalPass();
  writeTestPicture("world_normal_pass" + suffix, normal);
  const Probe p = probe(rig.camera, kWidth, kHeight);
  expectShadowAtLightGeometry(normal, p, "normal pass", 60, 15);
  const meshtest::Rgb normalLit = meshtest::pixel(normal, p.lit[0].x, p.lit[0].y);
  EXPECT_GE(normalLit.r, normalLit.g);  // slot 0's warm grey
  // The middle cube itself faces the light and the camera: it is lit, not black.
  const Point cube = projectPoint(rig.camera, Vec3(0, 0, -0.6f), kWidth, kHeight);
  EXPECT_GT(brightness(normal, cube.x, cube.y), 100.0f);
}

TEST_F(WorldRender, BothPassesWithShadowFramebuffer) {
  if (!glewIsSupported("GL_EXT_framebuffer_object")) GTEST_SKIP() << "no framebuffer objects";
  renderBothPasses(true, false);
}

TEST_F(WorldRender, BothPassesWithShadowMapInBackBuffer) { renderBothPasses(false, false); }

// An unlit glow pass (scenes that pass lit 0): the ambient pass writes depth but no colour, so
// only the spot light's additive image shows: black in the middle cube's shadow and around the
// backdrop, bright where the light falls; the cubes still hide what lies behind them.
TEST_F(WorldRender, UnlitGlowPassShowsOnlyTheLight) {
  hasFramebufferObjects = false;
  Rig rig;
  rig.buildQuietly();
  rig.glowPass(true);
  const TestImage litGlow = readBackBuffer(0, 0, kWidth / 2, kHeight / 2);
  rig.glowPass(false);
  const TestImage glow = readBackBuffer(0, 0, kWidth / 2, kHeight / 2);
  writeTestPicture("world_glow_pass_unlit", glow);
  const Probe p = probe(rig.camera, kWidth / 2, kHeight / 2);
  // Lit: the ambient pass brightens the shadow too; unlit, nothing is left there.
  EXPECT_GT(brightness(litGlow, p.shadow.x, p.shadow.y), 2);
  EXPECT_LT(brightness(glow, p.shadow.x, p.shadow.y), 2);
  for (const Point& lit : p.lit) {
    EXPECT_GT(brightness(glow, lit.x, lit.y), 30) << lit.x << ", " << lit.y;
    // The light's image is the same with or without the ambient colour under it (additive).
    EXPECT_LE(brightness(glow, lit.x, lit.y), brightness(litGlow, lit.x, lit.y) + 3);
  }
  // Outside the backdrop (top left corner of the quarter) the unlit pass leaves black.
  EXPECT_EQ(meshtest::pixel(glow, 3, 3).sum(), 0);
}

// The pool's framebuffer mode (the demo never asks for it): masks and light images go through the
// slots' framebuffers instead of back-buffer copies.
TEST_F(WorldRender, BothPassesThroughPoolFramebuffers) {
  if (!glewIsSupported("GL_EXT_framebuffer_object")) GTEST_SKIP() << "no framebuffer objects";
  renderBothPasses(true, true);
}

// Without framebuffer objects the shadow map is drawn in the back buffer, so addLight lowers its
// size to the largest power of two that fits the window (in the caller's record too); with them
// the size stays. The size is printed either way.
TEST_F(WorldRender, ShadowMapSizeFollowsTheWindowWithoutFramebuffers) {
  struct Case {
    bool fbo;
    int size, width, height, expected;
  };
  const Case cases[] = {{false, 1024, 800, 600, 512}, {false, 256, 800, 600, 256},
                        {false, 1024, 1024, 1024, 1024}, {false, 512, 300, 700, 256},
                        {true, 1024, 800, 600, 1024}};
  for (const Case& c : cases) {
    if (c.fbo && !glewIsSupported("GL_EXT_framebuffer_object")) continue;
    SCOPED_TRACE(testing::Message() << "fbo " << c.fbo << " size " << c.size << " window "
                                    << c.width << "x" << c.height);
    hasFramebufferObjects = c.fbo;
    World world;
    LightSettings settings;
    settings.isLight = 1;
    settings.castsShadow = 1;
    settings.shadowMapSize = c.size;
    testing::internal::CaptureStdout();
    const int index = world.addLight(settings, 0.1f, 100.0f, c.width, c.height);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "final shadowmap size is " + std::to_string(c.expected) + "\n");
    EXPECT_EQ(settings.shadowMapSize, c.expected);
    const LightSettings& made = *world.objects[index]->lightSettings();
    EXPECT_EQ(made.shadowMapSize, c.expected);
    EXPECT_NE(made.depthTexture, 0u);
    EXPECT_EQ(made.framebuffer != 0, c.fbo);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0_ARB);
    delete world.objects[index];
  }
}

// A light without a shadow map before one with it: each light keeps its own mask, so the plain
// light still reaches the other light's shadow.
TEST_F(WorldRender, LightWithoutShadowIsAddedWithoutMask) {
  hasFramebufferObjects = false;
  Rig rig;
  rig.buildQuietly(true);
  LightSettings& plain = *rig.world.objects[rig.plainLightIndex]->lightSettings();
  LightSettings& shadowed = *rig.world.objects[rig.lightIndex]->lightSettings();
  const Point spot = probe(rig.camera, kWidth, kHeight).shadow;

  auto frame = [&](const char* name) {
    rig.glowPass();
    const TestImage image = rig.normalPass();
    writeTestPicture(name, image);
    return brightness(image, spot.x, spot.y);
  };
  const float both = frame("world_two_lights");
  plain.isLight = 0;
  const float shadowedOnly = frame("world_two_lights_shadowed_only");
  plain.isLight = 1;
  shadowed.isLight = 0;
  const float plainOnly = frame("world_two_lights_plain_only");
  EXPECT_GT(plainOnly, shadowedOnly + 60);
  EXPECT_GT(both, shadowedOnly + 60) << "the plain light must not take the other light's mask";
  EXPECT_NEAR(both, plainOnly, 25);
}

// Billboards with depthWrite (the particles) are drawn into the shadow map and cast shadows; the
// others (the halos) are not.
TEST_F(WorldRender, OnlyDepthWritingBillboardsCastShadows) {
  hasFramebufferObjects = true;
  if (!glewIsSupported("GL_EXT_framebuffer_object")) hasFramebufferObjects = false;
  Rig rig;
  rig.buildQuietly();
  const Probe p = probe(rig.camera, kWidth, kHeight);
  rig.glowPass();
  const TestImage before = rig.normalPass();

  const uint8_t white[4] = {255, 255, 255, 255};
  const GLuint texture = meshtest::makeTexture(white, white, 8);
  // Each on the light's ray towards a lit place between the cubes' shadows.
  auto onRay = [](const Vec3& through, float z) {
    const Vec3 d = through - kLightPosition;
    return kLightPosition + d * ((z - kLightPosition.z) / d.z);
  };
  Billboard particle(&rig.camera, true);
  Billboard halo(&rig.camera, true);
  for (Billboard* b : {&particle, &halo}) {
    b->texture = texture;
    b->size = Vec3(0.4f, 0.4f, 0);
    b->colour = Vec3(1.0f, 0.1f, 0.1f);
    b->blendMode = 1;
    rig.world.billboards.push_back(b);
  }
  particle.position = onRay(Vec3(1.25f, 0, 0), -2);
  particle.depthWrite = true;
  halo.position = onRay(Vec3(-1.25f, 0, 0), -2);
  rig.glowPass();
  const TestImage glow = readBackBuffer(0, 0, kWidth / 2, kHeight / 2);
  writeTestPicture("world_billboard_glow_pass", glow);
  const TestImage after = rig.normalPass();
  writeTestPicture("world_billboard_shadows", after);
  EXPECT_LT(brightness(after, p.lit[0].x, p.lit[0].y),
            brightness(before, p.lit[0].x, p.lit[0].y) - 60);
  EXPECT_NEAR(brightness(after, p.lit[1].x, p.lit[1].y),
              brightness(before, p.lit[1].x, p.lit[1].y), 20);
  // Both billboards are drawn (red, over the green glow material) where the camera's view puts them.
  for (const Billboard* b : {&particle, &halo}) {
    const Point at = projectPoint(rig.camera, b->position, kWidth / 2, kHeight / 2);
    const meshtest::Rgb colour = meshtest::pixel(glow, at.x, at.y);
    EXPECT_GT(colour.r, colour.g + 100);
  }
  rig.world.billboards.clear();
  glDeleteTextures(1, &texture);
}

// Without update the lights and shadow maps stay as they were; skipObjects leaves the objects'
// material slots alone; a world without lights still shows its ambient pass in both paths.
TEST_F(WorldRender, UpdateSkipAndNoLights) {
  hasFramebufferObjects = false;
  Rig rig;
  rig.buildQuietly();
  rig.glowPass();
  ASSERT_EQ(rig.world.lights.size(), 1u);
  rig.world.objects[rig.lightIndex]->lightSettings()->isLight = 0;
  rig.normalPass();  // update clear: the list keeps the light
  EXPECT_EQ(rig.world.lights.size(), 1u);
  for (Object3D* o : rig.world.objects) EXPECT_EQ(o->materialSlot, 0);
  EXPECT_TRUE(rig.world.render(&rig.camera, true, false, 1, true, rig.pool.get(), true, false,
                               false, true));
  for (Object3D* o : rig.world.objects) EXPECT_EQ(o->materialSlot, 0);

  // The next update drops the light: no light image is added, only the ambient pass remains.
  rig.glowPass();
  EXPECT_TRUE(rig.world.lights.empty());
  const TestImage glow = readBackBuffer(0, 0, kWidth / 2, kHeight / 2);
  const TestImage normal = rig.normalPass();
  writeTestPicture("world_without_lights", normal);
  const Probe p = probe(rig.camera, kWidth, kHeight);
  const float shadow = brightness(normal, p.shadow.x, p.shadow.y);
  for (const Point& lit : p.lit) {
    EXPECT_NEAR(brightness(normal, lit.x, lit.y), shadow, 25);  // no light, no shadow
    EXPECT_GT(brightness(normal, lit.x, lit.y), 15);           // but not black
  }
  const Point cube = projectPoint(rig.camera, Vec3(0, 0, -0.6f), kWidth / 2, kHeight / 2);
  EXPECT_GT(brightness(glow, cube.x, cube.y), 4);  // the dim green ambient of material slot 1
}

// The attenuation terms of one light as a pass set it up.
struct Attenuation {
  float constant = NAN, linear = NAN, quadratic = NAN;
};

// The light set-ups of GL_LIGHT0 in the order they were sent; each starts with its constant term.
std::vector<Attenuation> attenuationsSent(const GlCallRecorder& recorder) {
  std::vector<Attenuation> sent;
  for (const RecordedCall& call : recorder.calls()) {
    if (call.kind != RecordedCall::LightAttenuation) continue;
    EXPECT_EQ(call.values[0], GL_LIGHT0) << "only the first light is used";
    if (call.values[1] == GL_CONSTANT_ATTENUATION) sent.emplace_back();
    if (sent.empty()) {
      ADD_FAILURE() << "an attenuation term before a constant term";
      continue;
    }
    Attenuation& last = sent.back();
    float& term = call.values[1] == GL_CONSTANT_ATTENUATION ? last.constant
                  : call.values[1] == GL_LINEAR_ATTENUATION ? last.linear
                                                            : last.quadratic;
    term = call.value;
  }
  return sent;
}

void expectSetUps(const char* pass, const std::vector<Attenuation>& got, const std::vector<Attenuation>& want) {
  ASSERT_EQ(got.size(), want.size()) << pass << ": light set-ups";
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_FLOAT_EQ(got[k].constant, want[k].constant) << pass << ", set-up " << k << ": constant";
    EXPECT_FLOAT_EQ(got[k].linear, want[k].linear) << pass << ", set-up " << k << ": linear";
    EXPECT_FLOAT_EQ(got[k].quadratic, want[k].quadratic) << pass << ", set-up " << k << ": quadratic";
  }
}

// The light the world sets up for its lit passes (at the world origin) fades with the constant term
// ambientLightAttenuation, no linear term and the quadratic term 0.1. The passes set it up after
// the spot light (whose terms are the rig's: 0, 0.01, 0): the glow pass between its shadow map and
// its lighting pass when lit, the normal pass after the light's own image; an unlit glow pass not
// at all.
TEST_F(WorldRender, LitPassesSetUpTheAmbientLightsAttenuation) {
  hasFramebufferObjects = false;
  Rig rig;
  rig.buildQuietly();
  const Attenuation spot{0.0f, 0.01f, 0.0f};
  struct Case {
    const char* name;
    float ambientLightAttenuation;
    bool glowLit;
  };
  const Case cases[] = {{"scenes' value, glow pass lit", 6.0f, true},
                        {"world default, glow pass lit", 2.0f, true},
                        {"glow pass unlit", 6.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.world.ambientLightAttenuation = c.ambientLightAttenuation;
    const Attenuation ambient{c.ambientLightAttenuation, 0.0f, 0.1f};
    std::vector<Attenuation> glow, normal;
    {
      GlCallRecorder recorder;
      rig.glowPass(c.glowLit);
      glow = attenuationsSent(recorder);
      recorder.clear();
      rig.normalPass();
      normal = attenuationsSent(recorder);
    }
    expectSetUps("glow pass", glow, c.glowLit ? std::vector<Attenuation>{spot, ambient, spot}
                                              : std::vector<Attenuation>{spot, spot});
    expectSetUps("normal pass", normal, {spot, ambient});
  }
}

// The normal pass softens the light's shadow mask with a glow blur of the world's amount and pass
// count, spread 0.1 in x and y, no zoom, alpha scale 1, no colour and no fade: pass k of n shifts
// its taps by amount * 0.1 * k / n of the area both ways, the taps cover the whole area, and each
// carries the tap alpha 1.015625 / 4 (two thirds of it in the colour draw without separate
// blending). The first pass reads the raw mask, drawn at the low size into the slot two above the
// base.
TEST_F(WorldRender, ShadowMaskIsBlurredWithTheWorldsAmountAndPasses) {
  hasFramebufferObjects = false;
  Rig rig;
  rig.buildQuietly();
  struct Case {
    float amount;
    int passes;
  };
  const Case cases[] = {{0.1f, 3}, {0.35f, 2}, {0.2f, 5}};  // the world's defaults first
  const RenderTargetPool& pool = *rig.pool;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "amount " << c.amount << ", " << c.passes << " passes");
    rig.world.softShadowMaskBlurAmount = c.amount;
    rig.world.softShadowMaskBlurLoops = c.passes;
    rig.glowPass();
    std::vector<RecordedDraw> quads;
    {
      GlCallRecorder recorder;
      rig.normalPass();
      quads = singleQuads(recorder.draws());
    }
    const std::vector<RecordedBlurPass> blur = recordedBlurPasses(quads, pool.texMaxU, pool.texMaxV);
    ASSERT_EQ(blur.size(), static_cast<size_t>(c.passes));
    EXPECT_EQ(blur[0].input, pool.textureC[pool.baseSlot + 2]) << "the raw mask";
    const float tapAlpha = 1.015625f / 4 * (hasBlendFuncSeparate ? 1.0f : 0.666667f);
    for (int i = 0; i < c.passes; ++i) {
      SCOPED_TRACE("pass " + std::to_string(i));
      const float spread = c.amount * 0.1f * static_cast<float>(i + 1) / static_cast<float>(c.passes);
      EXPECT_NEAR(blur[i].spreadX, spread, 1e-5f);
      EXPECT_NEAR(blur[i].spreadY, spread, 1e-5f);
      EXPECT_NEAR(blur[i].inset, 0.0f, 1e-6f);
      const float colour[4] = {0, 0, 0, tapAlpha};
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(blur[i].colour[k], colour[k], 2e-6f) << "channel " << k;
    }
  }
}

// A child's stored matrix is its parent's times its own, whatever the order of their indices.
TEST_F(WorldRender, HierarchyStoresChildMatricesUnderTheParent) {
  Rig rig;
  const int parent = rig.world.newObject();
  const int child = rig.world.newObject();
  Object3D* p = rig.world.objects[parent];
  Object3D* c = rig.world.objects[child];
  p->position = Vec3(1, 0, 0);
  p->rotation = Vec3(0, 90, 0);
  c->position = Vec3(0, 0, 2);
  p->useStoredMatrix = 1;
  c->useStoredMatrix = 1;
  ASSERT_TRUE(rig.world.attachChild(parent, child));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  ASSERT_TRUE(rig.world.render(&rig.camera, false, true, 0, false, rig.pool.get(), true, true,
                               true, true));
  EXPECT_FALSE(rig.world.rootFlags[child]);
  // Turning (0, 0, 2) a quarter about y gives (2, 0, 0); then the parent's translation.
  EXPECT_NEAR(c->storedModelMatrix[12], 3.0f, 1e-5f);
  EXPECT_NEAR(c->storedModelMatrix[13], 0.0f, 1e-5f);
  EXPECT_NEAR(c->storedModelMatrix[14], 0.0f, 1e-5f);
  EXPECT_NEAR(p->storedModelMatrix[12], 1.0f, 1e-5f);
  // The modelview stack is back where it was.
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
}

}  // namespace
