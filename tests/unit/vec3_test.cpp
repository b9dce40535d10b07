/*
 * Tests Vec3 arithmetic, dot and cross products, indexing, normalisation and setLength, rotations
 * about coordinate axes and arbitrary directions, projection, the zero guard on division, and its
 * three-float plain layout.
 */
#include "engine/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {
// A quarter turn, so each rotation below should land exactly on another axis.
constexpr float kHalfPi = 1.57079632679f;

void expectNear(const Vec3& got, float x, float y, float z, float tolerance = 1e-6f) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
  EXPECT_NEAR(got.z, z, tolerance);
}
}  // namespace

TEST(Vec3, ArithmeticProductsAndComponentAccess) {
  Vec3 a(1, 2, 3);
  const Vec3 b(4, -5, 6);
  expectNear(a + b, 5, -3, 9);
  expectNear(a - b, -3, 7, -3);
  expectNear(a * 2.0f, 2, 4, 6);
  expectNear(2.0f * a, 2, 4, 6);
  expectNear(b / 2.0f, 2, -2.5f, 3);
  EXPECT_FLOAT_EQ(a.dot(b), 4 - 10 + 18);
  // Expected components written out as y1z2 - z1y2, z1x2 - x1z2, x1y2 - y1x2.
  expectNear(a.cross(b), 2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4);
  expectNear(Vec3(1, 0, 0).cross(Vec3(0, 1, 0)), 0, 0, 1);
  EXPECT_FLOAT_EQ(b.lengthSquared(), 77);
  EXPECT_FLOAT_EQ(Vec3(3, 4, 0).length(), 5);

  a += b;
  expectNear(a, 5, -3, 9);
  a -= b;
  a *= 3.0f;
  expectNear(a, 3, 6, 9);
  a /= 3.0f;
  expectNear(a, 1, 2, 3);
  a[1] = 7;
  EXPECT_EQ(a.y, 7);
  EXPECT_EQ(a[2], 3);
  // Self-assignment through a reference leaves the values unchanged.
  Vec3& self = a;
  a = self;
  expectNear(a, 1, 7, 3);
  a.set(-1, -2, -3);
  expectNear(a, -1, -2, -3);
  expectNear(Vec3(), 0, 0, 0);
}

TEST(Vec3, NormalisationAndSetLength) {
  expectNear(Vec3(0, 0, 0).normalized(), 0, 0, 0);
  expectNear(Vec3(3, 4, 0).normalized(), 0.6f, 0.8f, 0);
  expectNear(Vec3(3, 4, 0).normalized(1.0f), 0.6f, 0.8f, 0);

  Vec3 zero;
  zero.setLength(2);
  expectNear(zero, 0, 0, 0);
  Vec3 v(0, 0, 5);
  Vec3& returned = v.setLength(2);
  EXPECT_EQ(&returned, &v);
  // setLength scales by the new length over the old length plus 1e-6: 5 * 2 / (5 + 1e-6); the same
  // offset keeps a zero vector at zero.
  EXPECT_FLOAT_EQ(v.z, static_cast<float>(10.0 / (5 + 1e-6)));
  EXPECT_EQ(v.x, 0);
}

TEST(Vec3, RotationsAboutCoordinateAxes) {
  // About X the turn is the opposite way from Y and Z.
  expectNear(Vec3(0, 1, 0).rotateAroundAxis(0, kHalfPi), 0, 0, -1);
  expectNear(Vec3(0, 0, 1).rotateAroundAxis(1, kHalfPi), 1, 0, 0);
  expectNear(Vec3(1, 0, 0).rotateAroundAxis(2, kHalfPi), 0, 1, 0);
  // The component on the axis is untouched and lengths are kept.
  const Vec3 v(0.3f, -1.2f, 2.5f);
  for (int axis = 0; axis < 3; ++axis) {
    const Vec3 r = v.rotateAroundAxis(axis, 0.7f);
    EXPECT_FLOAT_EQ(r[axis], v[axis]);
    EXPECT_NEAR(r.length(), v.length(), 1e-5f);
  }
  // An unknown axis leaves the vector as it is.
  expectNear(v.rotateAroundAxis(3, 0.7f), v.x, v.y, v.z);
  expectNear(v.rotateAroundAxis(-1, 0.7f), v.x, v.y, v.z);
}

TEST(Vec3, RotationAboutAnArbitraryDirectionIsRightHanded) {
  expectNear(Vec3(1, 0, 0).rotateAround(Vec3(0, 0, 1), kHalfPi), 0, 1, 0);
  expectNear(Vec3(0, 1, 0).rotateAround(Vec3(1, 0, 0), kHalfPi), 0, 0, 1);
  // A unit diagonal axis: a third of a turn cycles the coordinate axes.
  const float s = 1.0f / std::sqrt(3.0f);
  // 2.0943951 is two thirds of pi, a third of a turn, which maps x to y about the diagonal.
  expectNear(Vec3(1, 0, 0).rotateAround(Vec3(s, s, s), 2.0943951f), 0, 1, 0, 1e-5f);
  // Agrees with the coordinate-axis form about Z.
  const Vec3 v(0.3f, -1.2f, 2.5f);
  const Vec3 a = v.rotateAround(Vec3(0, 0, 1), 0.4f);
  const Vec3 b = v.rotateAroundAxis(2, 0.4f);
  expectNear(a, b.x, b.y, b.z, 1e-5f);
}

TEST(Vec3, ProjectionAndDivisionByZero) {
  expectNear(Vec3(2, 3, 4).projectOnto(Vec3(0, 2, 0)), 0, 3, 0);
  // Perpendicular vectors project to zero, and projecting onto a zero vector also gives zero
  // rather than dividing by zero.
  expectNear(Vec3(1, 1, 0).projectOnto(Vec3(1, -1, 0)), 0, 0, 0);
  expectNear(Vec3(2, 3, 4).projectOnto(Vec3()), 0, 0, 0);
  // Dividing by zero yields the zero vector, both for the operator and for the compound form.
  expectNear(Vec3(2, 3, 4) / 0.0f, 0, 0, 0);
  Vec3 v(1, 2, 3);
  v /= 0.0f;
  expectNear(v, 0, 0, 0);
}

// Checked at compile time, so a change to the type's layout fails the build.
static_assert(std::is_trivially_copyable<Vec3>::value, "vectors are copied as plain bytes");
static_assert(sizeof(Vec3) == 3 * sizeof(float), "three floats, no padding");
