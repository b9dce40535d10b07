// Object3D as a light under Xvfb: applyLight, shadow-map creation and rendering with and without
// framebuffer objects, and a lit mesh with its shadow.
#include <GL/glew.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "object3d_shapes.h"
#include "support/gl_test_window.h"

using namespace meshtest;

namespace {

// Each test gets a 256 by 256 window with all four texture units reset, vertex buffer objects on
// and display lists off; the global hasFramebufferObjects is saved here because tests overwrite
// it, and TearDown restores it and turns every fixed-function light and lighting off so that later
// tests start unlit.
class Object3DLight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(256, 256));
    resetAllUnits();
    savedFbo = hasFramebufferObjects;
    useVertexBufferObjects = true;
    useDisplayLists = false;
  }
  void TearDown() override {
    hasFramebufferObjects = savedFbo;
    useVertexBufferObjects = false;
    for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    glDisable(GL_LIGHTING);
  }
  bool savedFbo = false;
};

// The position read back is the eye-space one: GL multiplies it by the modelview matrix in effect
// when glLightfv set it.
void lightPosition(GLenum light, float out[4]) { glGetLightfv(light, GL_POSITION, out); }

TEST_F(Object3DLight, ApplyLightSelectsAndAdvancesTheLightNumber) {
  struct Case {
    const char* what;
    bool isLight;
    bool positional;
    int index;
    GLenum expectLight;
    int expectIndex;
  };
  // The rows show how the index moves: 0 becomes 1 and 7 becomes 8, while 8 falls back to
  // GL_LIGHT0 and stays 8, -2 uses GL_LIGHT0 and becomes -1, and an object that is not a light
  // leaves the index as it was.
  const Case cases[] = {
      {"not a light", false, true, 3, 0, 3},
      {"first light", true, true, 0, GL_LIGHT0, 1},
      {"fourth light", true, true, 3, GL_LIGHT3, 4},
      {"eighth light", true, true, 7, GL_LIGHT7, 8},
      {"ninth light reuses light 0", true, true, 8, GL_LIGHT0, 8},
      {"negative index uses light 0", true, true, -2, GL_LIGHT0, -1},
      {"directional", true, false, 1, GL_LIGHT1, 2},
  };
  for (const Case& c : cases) {
    resetAllUnits();
    // All eight lights are switched on and given the marker position 9 first, so the checks below
    // can tell which light applyLight wrote and which ones it switched off.
    for (int i = 0; i < 8; ++i) glEnable(GL_LIGHT0 + i);
    glDisable(GL_LIGHTING);
    const float marker[4] = {9, 9, 9, 1};
    for (int i = 0; i < 8; ++i) glLightfv(GL_LIGHT0 + i, GL_POSITION, marker);
    Object3D o;
    LightSettings s;
    s.isLight = c.isLight;
    s.positional = c.positional;
    // With the position (1, 2, 3) this offset gives the expected light position (1, 3, 3).
    s.offset = Vec3(0, 1, 0);
    s.spotCutoff = 45;
    o.setLightSettings(s);
    o.position = Vec3(1, 2, 3);
    int index = c.index;
    o.applyLight(index);
    EXPECT_EQ(index, c.expectIndex) << c.what;
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), c.isLight ? GL_TRUE : GL_FALSE) << c.what;
    if (!c.isLight) {
      float p[4];
      lightPosition(GL_LIGHT3, p);
      EXPECT_EQ(p[0], 9.0f) << c.what;
      continue;
    }
    float p[4];
    lightPosition(c.expectLight, p);
    EXPECT_EQ(p[0], 1.0f) << c.what;
    EXPECT_EQ(p[1], 3.0f) << c.what;  // position + offset
    // A w of 1 makes the light positional; a w of 0 makes it directional.
    EXPECT_EQ(p[3], c.positional ? 1.0f : 0.0f) << c.what;
    float cutoff = 0;
    glGetLightfv(c.expectLight, GL_SPOT_CUTOFF, &cutoff);
    EXPECT_EQ(cutoff, 45.0f) << c.what;
    // Index 0 turns the other seven lights off; other indices leave them alone.
    for (int i = 1; i < 8; ++i)
      EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i), c.index == 0 ? GL_FALSE : GL_TRUE) << c.what << i;
  }
}

// Where the view matrix puts a point (the eye of a look-at goes to the origin).
Vec3 viewOf(const float* m, const Vec3& p) {
  // m is column-major, as GL stores it, so m[12..14] is the translation; the fourth row is ignored
  // because view matrices from a look-at keep it at (0, 0, 0, 1).
  return Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
              m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

TEST_F(Object3DLight, ShadowMapCreationWithAndWithoutFramebuffers) {
  // The flag decides whether createShadowMap makes a framebuffer object, so each pass checks that
  // a framebuffer name exists only when the flag is true.
  for (bool fbo : {false, true}) {
    hasFramebufferObjects = fbo;
    Object3D o;
    LightSettings s;
    s.isLight = 1;
    s.castsShadow = 1;
    s.shadowMapSize = 128;
    s.offset = Vec3(0, 2, 0);
    s.spotDirection = Vec3(0, -1, -1);
    o.setLightSettings(s);
    o.position = Vec3(1, 5, 2);
    o.createShadowMap();
    const LightSettings& l = *o.lightSettings();
    EXPECT_TRUE(glIsTexture(l.depthTexture)) << fbo;
    EXPECT_EQ(l.framebuffer != 0, fbo);
    GLint width = 0;
    // This reads the texture still bound to GL_TEXTURE_2D, so it relies on createShadowMap leaving
    // the depth texture bound.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 128);
    GLint fb = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
    EXPECT_EQ(fb, 0);
    // The first view looks from the position, the one of applyLight from position + offset.
    EXPECT_LT(viewOf(l.lightView, o.position).length(), 1e-4f);
    // l refers into the object's settings, so the view that applyLight rebuilds is visible through
    // it without reading it again.
    int index = 0;
    o.applyLight(index);
    EXPECT_LT(viewOf(l.lightView, o.position + s.offset).length(), 1e-4f);
    // Looking along the spot direction: a point ahead lies on the view's -z axis.
    Vec3 ahead = viewOf(l.lightView, o.position + s.offset + Vec3(0, -1, -1));
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, -std::sqrt(2.0f), 1e-4f);
    // The projection is the light's perspective (60 degrees, aspect 1): m[5] = 1 / tan(30).
    EXPECT_NEAR(l.lightProjection[5], 1.0f / std::tan(30.0f * 3.14159265f / 180.0f), 1e-4f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << fbo;
  }
}

// Shadow casters are drawn into the depth map only: the colour buffer keeps its contents.
TEST_F(Object3DLight, ShadowPassWritesDepthButNoColour) {
  for (bool fbo : {false, true}) {
    hasFramebufferObjects = fbo;
    resetAllUnits();
    // A blue clear colour means any colour written during the shadow pass shows up as a blue
    // channel below 255.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Object3D light;
    LightSettings s;
    s.isLight = 1;
    s.castsShadow = 1;
    s.shadowMapSize = 64;
    s.spotDirection = Vec3(0, 0, -1);
    light.setLightSettings(s);
    light.createShadowMap();
    Object3D box;
    addBoxGeometry(box, 1.0f);
    box.position = Vec3(0, 0, -5);
    prepare(box);

    int index = 0;
    light.applyLight(index);
    // The order matters: applyLight builds the light's view from its current position first, then
    // the pass is begun, its depth cleared, the casters drawn with pass 4 and the pass ended.
    light.beginShadowPass();
    glClear(GL_DEPTH_BUFFER_BIT);
    box.draw(4, true, 0, true);
    light.endShadowPass();

    TestImage image = readWindow();
    for (int y = 0; y < 256; y += 32)
      for (int x = 0; x < 256; x += 32)
        ASSERT_EQ(pixel(image, x, y).b, 255) << "colour written at " << x << "," << y << " fbo "
                                             << fbo;
    // The buffer holds 64 by 64 floats to match shadowMapSize; index 32 * 64 + 32 is the texel in
    // row 32, column 32 at the map's centre, and index 0 is a corner.
    std::vector<float> depth(64 * 64);
    glBindTexture(GL_TEXTURE_2D, light.lightSettings()->depthTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    // Back faces of the box (front faces are culled) lie at distance 6: depth well below 1 in
    // the middle of the map; the corners see nothing.
    EXPECT_LT(depth[32 * 64 + 32], 0.999f) << fbo;
    EXPECT_GT(depth[32 * 64 + 32], 0.9f) << fbo;
    EXPECT_EQ(depth[0], 1.0f) << fbo;
    // After rendering at 64 by 64, the pass must put the viewport back to the window's width of
    // 256.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 256);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << fbo;
  }
}

// A floor lit by a spot light from the upper right, a box above it casting its shadow to the left.
TEST_F(Object3DLight, LitMeshWithShadowMap) {
  for (bool fbo : {false, true}) {
    hasFramebufferObjects = fbo;
    resetAllUnits();
    const Vec3 lightAt(4, 9, 0);
    Object3D light, floor, box;
    LightSettings s;
    s.isLight = 1;
    s.castsShadow = 1;
    s.shadowMapSize = 256;
    // The spot points from (4, 9, 0) towards the origin: (-4, -9, 0) divided by sqrt(97), about
    // (-0.41, -0.91, 0).
    s.spotDirection = (Vec3(0, 0, 0) - lightAt).normalized();
    s.spotCutoff = 50;
    s.spotExponent = 2;
    // Black ambient light leaves shadowed floor nearly black, which the check that the shadow is
    // under a third of the lit brightness depends on.
    for (float& a : s.ambient) a = 0;
    s.ambient[3] = 1;
    light.setLightSettings(s);
    light.position = lightAt;
    // The shadow map is created with unit 1 active and texturing on there, the unit it is bound to
    // in the lit pass; that state is undone before the meshes are prepared on unit 0.
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    light.createShadowMap();
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);

    Material m;
    m.colourScale = Vec3(0.8f, 0.8f, 0.8f);
    for (Object3D* o : {&floor, &box}) o->setMaterial(m);
    addFloorGeometry(floor, 4.0f, 24);
    addBoxGeometry(box, 0.75f);
    box.position = Vec3(0, 2.5f, 0);
    box.rotation = Vec3(0, 20, 0);
    prepare(floor);
    prepare(box);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1, 0.5, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 7, 9, 0, 0, 0, 0, 1, 0);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    int index = 0;
    light.applyLight(index);
    light.beginShadowPass();
    glClear(GL_DEPTH_BUFFER_BIT);
    for (Object3D* o : {&floor, &box}) o->draw(4, true, 0, true);
    light.endShadowPass();

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Colour material lets the white vertex colours, scaled by the material, serve as ambient and
    // diffuse colour under the spot light.
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // In MODULATE mode the shadow map's result multiplies the lit colour on unit 1;
    // unbindShadowMap is also called with unit 1 active, and the check below expects texture
    // generation for q to be off after it.
    light.bindShadowMap();
    glActiveTextureARB(GL_TEXTURE0_ARB);
    // The first applyLight advanced the index to 1; resetting it to 0 uses GL_LIGHT0 again, now
    // under the camera's modelview.
    index = 0;
    light.applyLight(index);
    for (Object3D* o : {&floor, &box}) o->draw(2, true, 0, true);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    light.unbindShadowMap();
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_Q));

    TestImage image = readWindow();
    writePicture(std::string("object3d_shadow_") + (fbo ? "fbo" : "copy"), image);
    // The box's centre projected from the light onto the floor, and a lit point mirrored at x = 0.
    const Vec3 b = box.position;
    // With the light at height 9 and the box centre at 2.5, k = 9 / 6.5, about 1.385, so the
    // shadow lands at about (-1.54, 0, 0), and the lit comparison point is at (1.54, 0, 0).
    const float k = lightAt.y / (lightAt.y - b.y);
    const Vec3 shadow = lightAt + (b - lightAt) * k;
    int sx, sy, lx, ly, fx, fy;
    // The height of 256 turns GL's bottom-up window y into the image's top-row-first row.
    project(shadow.x, 0, shadow.z, 256, sx, sy);
    project(-shadow.x, 0, shadow.z, 256, lx, ly);
    project(0, 0, 3, 256, fx, fy);
    Rgb inShadow = pixel(image, sx, sy), lit = pixel(image, lx, ly), front = pixel(image, fx, fy);
    EXPECT_GT(lit.sum(), 150) << fbo;
    EXPECT_GT(front.sum(), 150) << fbo;
    EXPECT_LT(inShadow.sum(), lit.sum() / 3) << fbo << " shadow at " << sx << "," << sy;
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
  }
}

}  // namespace
