// Billboards under Xvfb: where the quads land under a rotated camera, their depth writes per pass,
// the glow copies and the state a bracket leaves behind.
#include "engine/billboard.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera.h"
#include "object3d_shapes.h"
#include "support/gl_test_window.h"

namespace {

constexpr int kSize = 200;

class BillboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(kSize, kSize));
    meshtest::resetAllUnits();
    const uint8_t white[4] = {255, 255, 255, 255};
    texture = meshtest::makeTexture(white, white, 8);
    camera.position = Vec3(0, 0, -8);
    camera.look = Vec3(0, 0, 8);
    // A view with rotation before and after the look-at, so the modelview has no simple form.
    camera.roll = 25;
    camera.yaw = 10;
    camera.lookAtPitch = 15;
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override { glDeleteTextures(1, &texture); }

  // A white square of half size 0.25 at `position`, blended over the picture.
  void dress(Billboard& b, const Vec3& position, const Vec3& colour) {
    b.texture = texture;
    b.position = position;
    b.colour = colour;
    b.size = Vec3(0.25f, 0.25f, 0);
    b.blendMode = 1;
  }

  // The camera's stored modelview and projection matrices as GLU takes them.
  void cameraMatrices(GLdouble* mv, GLdouble* pr) {
    for (int i = 0; i < 16; ++i) {
      mv[i] = camera.modelviewMatrix[i];
      pr[i] = camera.projectionMatrix[i];
    }
  }

  // Pixel position (x from the left, y from the top) where the camera's full view puts p.
  void project(const Vec3& p, double& x, double& y) {
    GLdouble mv[16], pr[16];
    cameraMatrices(mv, pr);
    const GLint vp[4] = {0, 0, kSize, kSize};
    GLdouble z;
    gluProject(p.x, p.y, p.z, mv, pr, vp, &x, &y, &z);
    y = kSize - y;
  }

  Camera camera{"billboard.test", 60, 1, 0.1f, 100, kSize, kSize, kSize / 2, kSize / 2};
  GLuint texture = 0;
};

// Centre and extent of the pixels whose channel `c` is above 128.
struct Blob {
  double x = 0, y = 0;
  int count = 0, minX = kSize, maxX = -1, minY = kSize, maxY = -1;
};
Blob findBlob(const TestImage& image, int c) {
  Blob b;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y)[c] <= 128) continue;
      b.x += x + 0.5;
      b.y += y + 0.5;
      ++b.count;
      b.minX = std::min(b.minX, x);
      b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y);
      b.maxY = std::max(b.maxY, y);
    }
  }
  if (b.count) {
    b.x /= b.count;
    b.y /= b.count;
  }
  return b;
}

float depthAt(int x, int yFromTop) {
  float depth = 0;
  glReadPixels(x, kSize - 1 - yFromTop, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth;
}

TEST_F(BillboardTest, QuadsLandWhereTheFullViewPutsTheirPositions) {
  // The first billboard lends its matrices to the second, which was made without any.
  Billboard red(&camera, true);
  dress(red, Vec3(1.5f, -1.0f, 2.0f), Vec3(1, 0, 0));
  Billboard green(&camera, false);
  dress(green, Vec3(-2.0f, 1.2f, -1.0f), Vec3(0, 1, 0));
  EXPECT_EQ(green.matrixA, nullptr);

  camera.beginView();
  GLint depthBefore = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
  Billboard::begin(red);
  Billboard::draw(red, red, 0);
  Billboard::draw(green, red, 0);
  Billboard::end(red);
  GLint depthAfter = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
  EXPECT_EQ(depthAfter, depthBefore);
  Camera::endView();
  const TestImage image = readWindow();
  writeTestPicture("billboards_rotated_view", image);

  for (int c : {0, 1}) {
    SCOPED_TRACE(c);
    const Blob blob = findBlob(image, c);
    ASSERT_GT(blob.count, 20);
    double x, y;
    project(c == 0 ? red.position : green.position, x, y);
    EXPECT_NEAR(blob.x, x, 1.0);
    EXPECT_NEAR(blob.y, y, 1.0);
    // Parallel to the screen: a square quad stays a square, unturned by the roll.
    EXPECT_NEAR(blob.maxX - blob.minX, blob.maxY - blob.minY, 1);
  }
  // A bracket started on a billboard without matrices gets them made for it.
  Billboard::begin(green);
  Billboard::end(green);
  EXPECT_NE(green.matrixA, nullptr);
}

TEST_F(BillboardTest, DepthIsWrittenOnlyInTheShadowPass) {
  Billboard particle(&camera, true);
  dress(particle, Vec3(0, 0, 0), Vec3(1, 1, 1));
  Billboard halo(&camera, true);
  dress(halo, Vec3(0, 0, 0), Vec3(1, 1, 1));
  particle.depthWrite = true;
  struct Case {
    Billboard* billboard;
    int pass;
    bool writesDepth;
  };
  const Case cases[] = {{&particle, 0, false}, {&particle, 1, true}, {&halo, 1, false},
                        {&halo, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depthWrite " << c.billboard->depthWrite << " pass " << c.pass);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera.beginView();
    Billboard::begin(*c.billboard);
    Billboard::draw(*c.billboard, *c.billboard, c.pass);
    Billboard::end(*c.billboard);
    Camera::endView();
    double x, y;
    project(c.billboard->position, x, y);
    EXPECT_GT(readWindow().at(int(x), int(y))[0], 200);  // drawn in every case
    if (c.writesDepth) {
      EXPECT_LT(depthAt(int(x), int(y)), 1.0f);
    } else {
      EXPECT_EQ(depthAt(int(x), int(y)), 1.0f);
    }
    // The bracket leaves depth writes on, whatever the pass did.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
  }
}

TEST_F(BillboardTest, GlowCopiesAndBlendModes) {
  // Additive, faint: one quad adds alpha * colour, nine glow copies add nine times 0.75 of it.
  Billboard plain(&camera, true);
  dress(plain, Vec3(0, 0, 0), Vec3(1, 1, 1));
  plain.blendMode = 0;
  plain.alpha = 0.04f;
  Billboard glow(&camera, true);
  dress(glow, Vec3(0, 0, 0), Vec3(1, 1, 1));
  glow.blendMode = 0;
  glow.alpha = 0.04f;
  glow.glow = true;
  glow.glowSpread = 0;
  auto drawOne = [&](Billboard& b) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera.beginView();
    Billboard::begin(b);
    Billboard::draw(b, b, 0);
    Billboard::end(b);
    Camera::endView();
    return readWindow();
  };
  double x, y;
  camera.beginView();
  Camera::endView();
  project(Vec3(0, 0, 0), x, y);
  const int one = drawOne(plain).at(int(x), int(y))[0];
  const int nine = drawOne(glow).at(int(x), int(y))[0];
  EXPECT_NEAR(one, 10, 1);
  EXPECT_NEAR(nine, 9 * one * 0.75, 6);  // each copy is rounded to 8 bits on its own
  // With a spread the copies sit on a 3 x 3 grid and the sprite grows by the spread.
  glow.alpha = 1.0f;
  glow.glowSpread = 0.2f;
  const TestImage spreadImage = drawOne(glow);
  writeTestPicture("billboard_glow_spread", spreadImage);
  const Blob spread = findBlob(spreadImage, 0);
  plain.alpha = 1.0f;
  const Blob single = findBlob(drawOne(plain), 0);
  // 0.5 * spread = 0.1 units each way, about 2 pixels at this distance.
  EXPECT_GE(spread.maxX - spread.minX, single.maxX - single.minX + 3);
  EXPECT_GT(spread.count, single.count * 3 / 2);

  // Mode 2 keeps the blend function in force; after the bracket the environment is GL_ADD.
  Billboard keep(&camera, true);
  dress(keep, Vec3(0, 0, 0), Vec3(1, 1, 1));
  keep.blendMode = 2;
  camera.beginView();
  Billboard::begin(keep);
  glBlendFunc(GL_ONE, GL_ZERO);
  Billboard::draw(keep, keep, 0);
  GLint source = 0;
  glGetIntegerv(GL_BLEND_SRC, &source);
  EXPECT_EQ(source, GL_ONE);
  Billboard::end(keep);
  Camera::endView();
  GLint env = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(env, GL_ADD);
  glGetIntegerv(GL_BLEND_SRC, &source);
  EXPECT_EQ(source, GL_SRC_ALPHA);
}

TEST_F(BillboardTest, BillboardsReachingIntoTheViewByASliverAreDrawn) {
  // Billboards wholly outside the view are not sent; one whose quad (or glow copy) reaches a
  // couple of pixels into the view must still show there, on every side, and the bracket's
  // colour is the last billboard's whether it was sent or not.
  camera.roll = 0;
  camera.yaw = 0;
  camera.lookAtPitch = 0;
  camera.beginView();
  Camera::endView();
  double cx, cy, edgeX, edgeY;
  project(Vec3(0, 0, 0), cx, cy);
  project(Vec3(0.25f, 0.25f, 0), edgeX, edgeY);
  const double half = std::fabs(edgeX - cx);  // the quad's half size in pixels
  ASSERT_GT(half, 2.0);
  GLdouble mv[16], pr[16];
  cameraMatrices(mv, pr);
  const GLint vp[4] = {0, 0, kSize, kSize};
  GLdouble winX, winY, winZ;
  gluProject(0, 0, 0, mv, pr, vp, &winX, &winY, &winZ);

  struct Case {
    int side;       // 0 left, 1 right, 2 bottom, 3 top of the window
    double inside;  // pixels by which the quad's inner edge lies inside the view
    float spread;   // glow spread (0: one plain quad)
    bool seen;
  };
  const float spreadOfThreePixels = static_cast<float>(2 * 0.25 * (3 + 2) / half);
  const Case cases[] = {
      {0, 2, 0, true},   {1, 2, 0, true},  {2, 2, 0, true},  {3, 2, 0, true},
      {0, -2, 0, false}, {1, -3, 0, false}, {2, -2, 0, false}, {3, -3, 0, false},
      // The plain quad would stay 2 pixels outside; its glow copies reach 3 pixels in.
      {1, -2, spreadOfThreePixels, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " inside " << c.inside << " spread "
                                    << c.spread);
    // Window position of the centre: the inner edge `inside` pixels from the border.
    double x = kSize / 2.0, y = kSize / 2.0;
    const double offset = c.inside - half;
    if (c.side == 0) x = offset;
    if (c.side == 1) x = kSize - offset;
    if (c.side == 2) y = offset;
    if (c.side == 3) y = kSize - offset;
    GLdouble px, py, pz;
    ASSERT_TRUE(gluUnProject(x, y, winZ, mv, pr, vp, &px, &py, &pz));
    Billboard b(&camera, true);
    dress(b, Vec3(float(px), float(py), float(pz)), Vec3(1, 0, 0));
    b.glow = c.spread > 0;
    b.glowSpread = c.spread;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera.beginView();
    Billboard::begin(b);
    Billboard::draw(b, b, 0);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], b.glow ? 0.75f : 1.0f);
    Billboard::end(b);
    Camera::endView();
    const Blob blob = findBlob(readWindow(), 0);
    if (c.seen) {
      EXPECT_GT(blob.count, 0);
    } else {
      EXPECT_EQ(blob.count, 0);
    }
  }
  // Behind the eye: nothing.
  Billboard behind(&camera, true);
  dress(behind, Vec3(0, 0, -12), Vec3(1, 0, 0));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  camera.beginView();
  Billboard::begin(behind);
  Billboard::draw(behind, behind, 0);
  Billboard::end(behind);
  Camera::endView();
  EXPECT_EQ(findBlob(readWindow(), 0).count, 0);
}

}  // namespace
