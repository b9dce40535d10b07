// SplinePath::draw: lit line segments along the path, seen through a camera.
#include "engine/spline_path.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "support/gl_test_window.h"

namespace {
constexpr int kSize = 256;

// Looks from (0,0,-10) at the origin; at z = 0 one world unit is 128 / (10 tan 22.5) = 30.9 px.
Camera frontCamera() {
  Camera camera("front", 45, 1, 1, 100, kSize, kSize, kSize / 2, kSize / 2);
  camera.position = Vec3(0, 0, -10);
  camera.look = Vec3(0, 0, 10);
  return camera;
}

bool lit(const TestImage& image, int x, int y) {
  const uint8_t* p = image.at(x, y);
  return p[0] > 100;
}

// Number of lit pixels in column x.
int litInColumn(const TestImage& image, int x) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) count += lit(image, x, y) ? 1 : 0;
  return count;
}

// Whether any pixel within `radius` of (x, y) is lit.
bool litNear(const TestImage& image, int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (lit(image, x + dx, y + dy)) return true;
  return false;
}

class SplinePathDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(kSize, kSize));
    resetTestGlState();
    glClear(GL_COLOR_BUFFER_BIT);
  }
};
}  // namespace

TEST_F(SplinePathDraw, OpenPathIsAHorizontalLineWithABulgeAtItsStart) {
  SplinePath path(false);
  for (float x : {-3.0f, -1.0f, 1.0f, 3.0f}) path.addPoint(x, 0, 0);
  path.computeTangents(true, 0.6f);
  Camera camera = frontCamera();
  // Phase 0 starts ten samples before the path: those parameters stay at the start point.
  path.draw(&camera, Vec3(1, 0.3f, 0.2f), 1, 100, 2, 0, 3, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  const TestImage image = readWindow();
  writeTestPicture("spline_path_open", image);

  // World +x appears on the left. The line runs along the middle row from x = -3 (right, pixel
  // 221, the start) to about x = 2.4 (pixel 54): the samples run from ten before the start to
  // ten before the end.
  const int middle = kSize / 2;
  for (int x : {60, 90, 128, 170, 215}) EXPECT_TRUE(litNear(image, x, middle, 1)) << x;
  EXPECT_FALSE(litNear(image, 40, middle, 3));
  EXPECT_FALSE(litNear(image, 235, middle, 3));
  for (int x = 0; x < kSize; x += 8) {
    EXPECT_FALSE(lit(image, x, middle - 20)) << x;
    EXPECT_FALSE(lit(image, x, middle + 20)) << x;
  }
  // The first twenty segments bulge (ten of them at the start point itself): the line is
  // thicker near its start than in its middle.
  int thickStart = 0;
  for (int x = 205; x < 225; ++x) thickStart = std::max(thickStart, litInColumn(image, x));
  const int thickMiddle = litInColumn(image, 128);
  EXPECT_GE(thickMiddle, 2);
  EXPECT_GT(thickStart, thickMiddle + 2);
  // Colour keeps its hue (brightened, red saturated).
  const uint8_t* p = image.at(128, middle);
  EXPECT_GT(p[0], p[1]);
  EXPECT_GT(p[1], p[2] / 2);
}

TEST_F(SplinePathDraw, ClosedPathIsAFullCircleFromAWrappedStart) {
  SplinePath path(true);
  for (int i = 0; i < 16; ++i) {
    const float a = i * 0.3926990817f;
    path.addPoint(3 * std::cos(a), 3 * std::sin(a), 0);
  }
  path.computeTangents(true, 0.4f);
  Camera camera = frontCamera();
  path.draw(&camera, Vec3(1, 1, 0.2f), 1, 64, 1.5f, 0, 0, 0);
  const TestImage image = readWindow();
  writeTestPicture("spline_path_closed", image);

  const float pixelsPerUnit = 128.0f / (10.0f * std::tan(22.5f * 3.14159265f / 180.0f));
  for (int k = 0; k < 24; ++k) {
    const float a = k * 6.2831853f / 24;
    const int x = static_cast<int>(std::lround(128 - 3 * std::cos(a) * pixelsPerUnit));
    const int y = static_cast<int>(std::lround(128 - 3 * std::sin(a) * pixelsPerUnit));
    EXPECT_TRUE(litNear(image, x, y, 3)) << "angle step " << k;
  }
  EXPECT_FALSE(litNear(image, 128, 128, 20));
  EXPECT_FALSE(litNear(image, 10, 10, 5));
}

// A closed circle of radius 3 in the plane z = 0, so every segment is drawn and every sample has
// the same depth along the camera's look vector.
SplinePath flatCircle() {
  SplinePath path(true);
  for (int i = 0; i < 16; ++i) {
    const float a = i * 0.3926990817f;
    path.addPoint(3 * std::cos(a), 3 * std::sin(a), 0);
  }
  path.computeTangents(true, 0.4f);
  return path;
}

// The width of segment number `counter` (counted from 2 for the first drawn) is w0 swelling by
// (bulge + w0) / 10 a segment up to segment 10 and shrinking back by as much up to 19, then w0;
// the line width set is that times the depth scale -768 / (6 depth + 1), depth = (sample +
// camera position) . look, clamped to [0.01, 100]. With N segments the last one drawn is number N,
// so the width left set after the drawing is the last segment's. Expected values worked out by hand.
TEST_F(SplinePathDraw, LineWidthFollowsTheBulgeAndTheDepthScale) {
  struct Row {
    int segments;
    float width, bulge;
    float cameraZ, lookZ;  // depth = cameraZ * lookZ for samples at z = 0
    float lineWidth;
  };
  const Row rows[] = {
      {3, 2, -1, -10, 10, 2.948915f},    // rising: w0 + (bulge + w0) * 0.3, scale 768 / 599
      {5, 2, 3, -10, 10, 5.769616f},     // rising: 2 + 5 * 0.5
      {10, 2, 3, -10, 10, 8.974958f},    // the peak 2 w0 + bulge
      {13, 2, 3, -10, 10, 7.051753f},    // falling: 7 - 5 * 0.3
      {19, 2, 3, -10, 10, 3.205342f},    // falling: 7 - 5 * 0.9
      {20, 2, 3, -10, 10, 2.564274f},    // past the bulge: w0
      {40, 1.5f, 0, -2, 5, 19.525424f},  // depth -10: scale 768 / 59
      {40, 1.5f, 0, -1, 1, 150.0f},      // depth -1: scale 153.6 clamped to 100
      {40, 3, 0, 1, 1, 0.03f},           // depth 1: a negative scale clamped to 0.01
  };
  SplinePath path = flatCircle();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.segments << " segments, width " << row.width << ", bulge "
                                    << row.bulge << ", depth " << row.cameraZ * row.lookZ);
    Camera camera("depth", 45, 1, 0.1f, 100, kSize, kSize, kSize / 2, kSize / 2);
    camera.position = Vec3(0, 0, row.cameraZ);
    camera.look = Vec3(0, 0, row.lookZ);
    path.draw(&camera, Vec3(1, 1, 1), 1, static_cast<float>(row.segments), row.width, 0, row.bulge, 0);
    GLfloat lineWidth = 0;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_NEAR(lineWidth, row.lineWidth, row.lineWidth * 1e-5f);
  }
}

// The widths on screen: phase 0.25 draws 39 segments from t = 1/39 round to t = 1, so the bottom
// of the circle (t = 0.75) is drawn at w0 and its top (t = 0.25, segments 10 and 11) at 2 w0 and
// 1.9 w0, times the scale 768 / 599 of depth -100. Without blending a smoothed line writes its
// coverage into alpha: summed across the line it is the line's width in pixels.
TEST_F(SplinePathDraw, DrawnThicknessFollowsTheWidth) {
  SplinePath path = flatCircle();
  Camera camera = frontCamera();
  const float w0 = 4;
  path.draw(&camera, Vec3(1, 1, 1), 1, 40, w0, 0, 0, 0.25f);
  const TestImage image = readWindow();
  writeTestPicture("spline_path_widths", image);
  const float base = w0 * 768.0f / 599.0f;
  float bottomCoverage = 0;
  for (int y = kSize / 2; y < kSize; ++y) {
    if (lit(image, kSize / 2, y)) bottomCoverage += image.at(kSize / 2, y)[3] / 255.0f;
  }
  EXPECT_NEAR(bottomCoverage, base, 0.4f);
  int topRows = 0;
  for (int y = 0; y < kSize / 2; ++y) topRows += lit(image, kSize / 2, y) ? 1 : 0;
  EXPECT_GE(topRows, 1.9f * base);
  EXPECT_LE(topRows, 2 * base + 2);
}

TEST_F(SplinePathDraw, TooFewSegmentsDrawNothing) {
  SplinePath path(false);
  for (float x : {-3.0f, 0.0f, 3.0f}) path.addPoint(x, 0, 0);
  path.computeTangents(true, 0.5f);
  Camera camera = frontCamera();
  path.draw(&camera, Vec3(1, 1, 1), 1, 1, 2, 0, 0, 0.5f);
  const TestImage image = readWindow();
  for (int x = 0; x < kSize; x += 4) EXPECT_FALSE(lit(image, x, kSize / 2)) << x;
}

TEST_F(SplinePathDraw, EndBrightnessIsWidthTimesThreeTenthsOverTheBaseWidth) {
  // Past the bulge every segment has the base width w0, so the last colour set is the colour
  // times (w0 * 0.3 / w0 + 1), evaluated left to right. For w0 = 27.75 that differs in the last
  // bit from w0 * (0.3 / w0) + 1.
  SplinePath path(false);
  for (float x : {-3.0f, -1.0f, 1.0f, 3.0f}) path.addPoint(x, 0, 0);
  path.computeTangents(true, 0.6f);
  Camera camera = frontCamera();
  volatile float w0 = 27.75f;  // kept out of constant folding
  const float expected = w0 * 0.3f / w0 + 1.0f;
  ASSERT_NE(expected, w0 * (0.3f / w0) + 1.0f);
  path.draw(&camera, Vec3(1, 1, 1), 1, 64, w0, 0, 0, 0.5f);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0], expected);
  EXPECT_EQ(colour[3], expected);
}
