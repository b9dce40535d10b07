/*
 * Checks the column-major 4x4 matrix helpers against matrices built by rigidMatrix, whose inverses
 * and products are known in closed form, then checks the scalar helpers against tables of inputs
 * and expected results. The tests share no state, and rigidMatrix writes all 16 entries, so the
 * arrays it fills need no initialisation.
 */
#include "engine/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Rotation by `angle` about Z followed by a translation, column-major.
void rigidMatrix(float angle, float tx, float ty, float tz, float* m) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Column-major layout: the first column is (c, s, 0, 0), and the translation sits in entries 12
  // to 14.
  const float values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
  for (int i = 0; i < 16; ++i) m[i] = values[i];
}
}  // namespace

TEST(Matrix, MultiplyTransposeInvertRowsAndColumns) {
  float m[16];
  rigidMatrix(0.6f, 3, -2, 5, m);

  float inverse[16];
  invertRigidMatrix(m, inverse);
  float product[16];
  multiplyMatrices(m, inverse, product);
  // Indices with i % 5 == 0 are 0, 5, 10 and 15, the diagonal of the identity.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
  multiplyMatrices(inverse, m, product);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;

  // Order: a x b applies b first. Translation then rotation moves the translation.
  float rotation[16], translation[16];
  rigidMatrix(1.5707964f, 0, 0, 0, rotation);
  rigidMatrix(0, 1, 0, 0, translation);
  // The translation (1, 0, 0) is applied first and then rotated by 90 degrees about Z, which gives
  // (0, 1, 0). So entry 12 is about 0 and entry 13 is about 1.
  multiplyMatrices(rotation, translation, product);
  EXPECT_NEAR(product[12], 0, 1e-6f);
  EXPECT_NEAR(product[13], 1, 1e-6f);

  float counting[16], transposed[16], copy[16];
  for (int i = 0; i < 16; ++i) counting[i] = static_cast<float>(i);
  transposeMatrix(counting, transposed);
  copyMatrix(transposed, copy);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(copy[4 * i + j], counting[4 * j + i]);

  float row[4], column[4];
  // Row 1 of column-major storage takes every fourth entry from 1, giving 1, 5, 9, 13. Column 2 is
  // the contiguous entries 8 to 11.
  matrixRow(counting, row, 1);
  matrixColumn(counting, column, 2);
  const float expectedRow[4] = {1, 5, 9, 13};
  const float expectedColumn[4] = {8, 9, 10, 11};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(row[k], expectedRow[k]);
    EXPECT_EQ(column[k], expectedColumn[k]);
  }
}

TEST(Matrix, AngleOfCoversAllQuadrants) {
  struct Case {
    float y, x, expected;
  } cases[] = {
      {1, 0, 1.5707964f},   {0, 0, 1.5707964f},          {-1, 0, -1.5707964f},
      {0, -1, 3.14159265f}, {1, 1, 0.78539816f},          {-1, 1, -0.78539816f},
      {1, -1, 2.35619449f}, {-1, -1, 3.92699082f},        {0, 2, 0},
  };
  // The table shows results in (-pi/2, 3pi/2]: (-1, -1) gives 3.927, not -2.356, and (0, 0) gives
  // pi/2.
  for (const Case& c : cases) EXPECT_NEAR(angleOf(c.y, c.x), c.expected, 1e-6f) << c.y << "," << c.x;
  EXPECT_EQ(angleOf(1, 0), 1.5707964f);
}

TEST(Matrix, TwoLinkSolverReachesTheTarget) {
  float elbow = -1, base = -1;
  // The target lies at distance 3, beyond the reach of 2 of the two unit links, and both angles
  // come back exactly 0.
  solveTwoLinkAngles(3, 0, 1, 1, elbow, base);
  EXPECT_EQ(elbow, 0.0f);
  EXPECT_EQ(base, 0.0f);

  // Reachable targets: the chain's end lands on the target.
  struct Case {
    float x, y, l1, l2;
  } cases[] = {{1, 1, 1, 1}, {0.5f, 1.2f, 1, 0.8f}, {-1.1f, 0.4f, 1.5f, 0.7f}, {0.2f, -1.3f, 1, 1}};
  for (const Case& c : cases) {
    solveTwoLinkAngles(c.x, c.y, c.l1, c.l2, elbow, base);
    // Forward kinematics: the base angle places the first link, and base plus elbow places the
    // second.
    const float endX = c.l1 * std::cos(base) + c.l2 * std::cos(base + elbow);
    const float endY = c.l1 * std::sin(base) + c.l2 * std::sin(base + elbow);
    EXPECT_NEAR(endX, c.x, 1e-4f) << c.x << "," << c.y;
    EXPECT_NEAR(endY, c.y, 1e-4f) << c.x << "," << c.y;
  }

  // Too near (inside |l1 - l2|) and zero-length links give finite angles.
  solveTwoLinkAngles(0.1f, 0, 1, 2, elbow, base);
  // Target 0.1 is closer than |1 - 2|, and the elbow folds fully back to pi.
  EXPECT_FLOAT_EQ(elbow, 3.14159265f);
  EXPECT_TRUE(std::isfinite(base));
  solveTwoLinkAngles(0.5f, 0.5f, 0, 0, elbow, base);
  EXPECT_TRUE(std::isfinite(elbow));
  EXPECT_TRUE(std::isfinite(base));
}

TEST(Matrix, ZeroHelpersAndTruncatedQuotient) {
  EXPECT_EQ(returnZeroA(), 0.0f);
  EXPECT_EQ(returnZeroB(), 0.0f);
  struct Case {
    float a, b, expected;
  } cases[] = {
      {7.5f, 2, 4.5f},  {-7.5f, 2, -4.5f}, {7.5f, -2, 10.5f}, {1.5f, 2, 1.5f},
      {6, 3, 4},        {5, 0, 5},          {0, 0, 0},        {3e10f, 1, 0},
      {1e30f, 1e-30f, 1e30f},
  };
  // The cases fit a - trunc(a / b), for example 7.5 - trunc(3.75) = 4.5 and 7.5 - trunc(-3.75) =
  // 10.5. A zero divisor returns a, and so does 1e30 / 1e-30.
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(subtractTruncatedQuotient(c.a, c.b), c.expected) << c.a << "/" << c.b;
}
