/*
 * Tests boxOutsideClipVolume, which tells whether a box given by its lo and hi corners lies wholly
 * outside one plane of the view under a modelview and a projection. It also tests
 * outsideClipVolume, which does the same for a list of eye-space points. Both run against a fixed
 * 90-degree perspective and translations built here in column order.
 */
#include "engine/clip_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// gluPerspective(90 degrees, aspect 1, near 1, far 101): at eye depth -d the view spans x, y in
// -d .. d.
void perspective(float* m) {
  // With n = 1 and f = 101 the depth terms are (f + n) / (n - f) = -1.02 and 2fn / (n - f) =
  // -2.02, and the -1 in element 11 makes clip w equal to minus eye z.
  const float n = 1, f = 101;
  const float values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (n - f), -1,
                            0, 0, 2 * f * n / (n - f), 0};
  for (int i = 0; i < 16; ++i) m[i] = values[i];
}

void translation(float x, float y, float z, float* m) {
  // The offset sits in elements 12 to 14, the column order OpenGL reads.
  const float values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  for (int i = 0; i < 16; ++i) m[i] = values[i];
}

}  // namespace

TEST(ClipVolume, OnlyBoxesWhollyOutsideOnePlaneAreClippedAway) {
  float projection[16];
  perspective(projection);
  float identity[16];
  translation(0, 0, 0, identity);
  struct Case {
    const char* what;
    float lo[3], hi[3];
    bool outside;
  };
  // At depth -10 the view spans x from -10 to 10, so a box starting at 10.0005 is outside the
  // right plane by only 0.0005 and is kept, while one at 10.05 is clipped. A box from -40 to 40
  // crosses both side planes, so it lies wholly outside neither.
  const Case cases[] = {
      {"in the middle of the view", {-1, -1, -11}, {1, 1, -9}, false},
      {"left of the view", {-30, -1, -11}, {-12, 1, -9}, true},
      {"right of the view", {12, -1, -11}, {30, 1, -9}, true},
      {"below the view", {-1, -30, -11}, {1, -12, -9}, true},
      {"above the view", {-1, 12, -11}, {1, 30, -9}, true},
      {"behind the eye", {-1, -1, 2}, {1, 1, 5}, true},
      {"between the eye and the near plane", {-0.1f, -0.1f, -0.9f}, {0.1f, 0.1f, -0.5f}, true},
      {"beyond the far plane", {-1, -1, -140}, {1, 1, -120}, true},
      {"reaching across the left border", {-30, -1, -11}, {-9.9f, 1, -9}, false},
      {"reaching through the near plane", {-1, -1, -3}, {1, 1, 2}, false},
      {"outside left and right but not one plane", {-40, -1, -11}, {40, 1, -9}, false},
      // Outside the right plane by less than the margin: kept.
      {"a hair outside the right border", {10.0005f, -1, -10}, {11, 1, -10}, false},
      {"clearly outside the right border", {10.05f, -1, -10}, {11, 1, -10}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(boxOutsideClipVolume(identity, projection, c.lo, c.hi), c.outside);
  }
}

TEST(ClipVolume, ModelviewPointsAndUnknownInputs) {
  float projection[16];
  perspective(projection);
  const float lo[3] = {-1, -1, -1};
  const float hi[3] = {1, 1, 1};
  float modelview[16];
  translation(0, 0, -10, modelview);
  EXPECT_FALSE(boxOutsideClipVolume(modelview, projection, lo, hi));
  // The shift puts the box at x 19 to 21 and depth -9 to -11, where the view reaches at most x 11,
  // so it lies wholly right of the view.
  translation(20, 0, -10, modelview);
  EXPECT_TRUE(boxOutsideClipVolume(modelview, projection, lo, hi));

  // Eye-space points: a rectangle in front of the eye, left of the view and across it.
  const double left[4][3] = {{-30, -1, -10}, {-20, -1, -10}, {-30, 1, -10}, {-20, 1, -10}};
  const double across[2][3] = {{-30, 0, -10}, {30, 0, -10}};
  EXPECT_TRUE(outsideClipVolume(projection, left, 4));
  EXPECT_FALSE(outsideClipVolume(projection, across, 2));
  // With a count of 0 no point is outside, so the answer is false.
  EXPECT_FALSE(outsideClipVolume(projection, left, 0));

  // A NaN point or a modelview that makes w zero or negative counts as drawn.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double withNan[2][3] = {{-30, -1, -10}, {nan, 0, -10}};
  EXPECT_FALSE(outsideClipVolume(projection, withNan, 2));
  float projective[16];
  translation(20, 0, -10, projective);
  // Element 15 of -1 makes the modelview send the origin to (20, 0, -10) with w -1.
  projective[15] = -1;
  const double point[1][3] = {{0, 0, 0}};
  EXPECT_FALSE(outsideClipVolume(projective, projection, point, 1));
}
