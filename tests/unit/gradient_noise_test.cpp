/*
 * Tests for GradientNoise. Constructing it from an exponent and a seed fills a gradient-offset
 * table and two permutation tables from the engine's global generator. The tests check that
 * noise() returns fixed golden values, is zero on lattice points, mirrors around zero and repeats
 * with the table size. fractalSum and turbulence should add octaves at doubling frequency and
 * halving weight. Construction consumes engineRand draws, so the tests reseed and replay that
 * sequence to check it.
 */
#include "engine/gradient_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/random.h"

TEST(GradientNoise, ConstructionDrawsThreeNumbersPerLatticeValueInOrder) {
  GradientNoise noise(5, 1234);
  // An exponent of 5 gives 2^5 = 32 entries, and the mask is size - 1 so indices wrap with a
  // bitwise and.
  EXPECT_EQ(noise.size, 32);
  EXPECT_EQ(noise.mask, 31);
  // The generator is left after exactly 96 draws: the next value is the 97th of the sequence.
  const int next = engineRand();
  // Reseeding and discarding 96 values replays construction, so a match proves exactly 32 × 3
  // draws were taken.
  engineSrand(1234);
  for (int i = 0; i < 96; ++i) engineRand();
  EXPECT_EQ(next, engineRand());

  // The first entries of the tables for this seed (gradient offsets, then the two shuffles).
  const int gradients[] = {0, 27, 15, 30, 12, 3};
  const int shuffledA[] = {14, 9, 21, 12, 5, 29};
  const int shuffledB[] = {3, 15, 29, 17, 21, 12};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(noise.gradientIndex[i], gradients[i]) << i;
    EXPECT_EQ(noise.permutationA[i], shuffledA[i]) << i;
    EXPECT_EQ(noise.permutationB[i], shuffledB[i]) << i;
  }
  // Both tables stay permutations of 0 .. n-1.
  std::vector<int> seenA(32, 0), seenB(32, 0);
  for (int i = 0; i < 32; ++i) {
    ++seenA[noise.permutationA[i]];
    ++seenB[noise.permutationB[i]];
    // Each offset is a multiple of 3 between 0 and 33, so it selects one of 12 consecutive
    // triples.
    EXPECT_EQ(noise.gradientIndex[i] % 3, 0);
    EXPECT_LE(noise.gradientIndex[i], 33);
  }
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(seenA[i], 1);
    EXPECT_EQ(seenB[i], 1);
  }
}

TEST(GradientNoise, GoldenValues) {
  GradientNoise small(5, 1234);
  struct Case {
    float x, y, z, expected;
  } cases[] = {
      {0.3f, 0.7f, 0.1f, -0.3298099935054779f},
      {1.25f, 2.5f, 3.75f, -0.7107267379760742f},
      {-5.6f, 17.2f, 40.9f, -0.31205904483795166f},
      {10.123f, 0.5f, -2.25f, -0.6052185297012329f},
  };
  // EXPECT_FLOAT_EQ tolerates a few ULPs, so these golden values pin the algorithm and the table
  // contents for seed 1234.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(small.noise(Vec3(c.x, c.y, c.z)), c.expected) << c.x;
  EXPECT_FLOAT_EQ(small.fractalSum(Vec3(0.37f, 1.91f, 2.53f), 6), -0.5363742709159851f);

  GradientNoise large(6, 77);
  EXPECT_EQ(large.size, 64);
  EXPECT_FLOAT_EQ(large.noise(Vec3(3.3f, 45.6f, 7.8f)), 0.11238892376422882f);
  EXPECT_FLOAT_EQ(large.fractalSum(Vec3(0.1234f, 0.5678f, 0.9012f), 8), 0.39699986577033997f);
}

TEST(GradientNoise, ZeroAtLatticePointsAndMirroredNearZero) {
  GradientNoise noise(5, 99);
  const float lattice[][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 7, -1}, {31, 32, 33}, {-100, 250, 17}};
  // Integer coordinates must give exactly zero, including negative ones and ones past the table
  // size.
  for (const auto& p : lattice) EXPECT_EQ(noise.noise(Vec3(p[0], p[1], p[2])), 0.0f);

  // Inside (-1, 0) the cell at 0 is used with the positive fraction, in every coordinate.
  const float inside[][3] = {{0.3f, 0.6f, 0.2f}, {0.85f, 0.15f, 0.55f}, {0.5f, 0.25f, 0.75f}};
  for (const auto& p : inside) {
    const float value = noise.noise(Vec3(p[0], p[1], p[2]));
    EXPECT_NE(value, 0.0f);
    EXPECT_EQ(noise.noise(Vec3(-p[0], p[1], p[2])), value);
    EXPECT_EQ(noise.noise(Vec3(p[0], -p[1], p[2])), value);
    EXPECT_EQ(noise.noise(Vec3(p[0], p[1], -p[2])), value);
    EXPECT_EQ(noise.noise(Vec3(-p[0], -p[1], -p[2])), value);
  }
}

TEST(GradientNoise, SameSeedSameValuesAndPeriodN) {
  GradientNoise a(5, 4242);
  GradientNoise b(5, 4242);
  GradientNoise other(5, 4243);
  int differing = 0;
  for (int i = 0; i < 50; ++i) {
    const Vec3 p(i * 0.37f, i * 0.59f + 1.0f, 20.0f - i * 0.23f);
    EXPECT_EQ(a.noise(p), b.noise(p));
    if (a.noise(p) != other.noise(p)) ++differing;
  }
  // A neighbouring seed should change nearly every sample, here more than 40 of 50.
  EXPECT_GT(differing, 40);

  // Coordinates with exact binary fractions keep their fractions when n is added.
  const Vec3 points[] = {Vec3(0.25f, 1.5f, 2.375f), Vec3(5.75f, 9.125f, 0.625f), Vec3(-3.5f, -0.25f, -7.75f)};
  for (const Vec3& p : points) {
    const float value = a.noise(p);
    // The shift goes away from zero so the point stays on the same side, since the cell choice
    // mirrors at zero: -0.25 uses fraction 0.25, but -0.25 + 32 = 31.75 would use 0.75.
    const float sx = p.x < 0 ? -32.0f : 32.0f, sy = p.y < 0 ? -32.0f : 32.0f, sz = p.z < 0 ? -32.0f : 32.0f;
    EXPECT_EQ(a.noise(p + Vec3(sx, 0, 0)), value);
    EXPECT_EQ(a.noise(p + Vec3(0, sy, 0)), value);
    EXPECT_EQ(a.noise(p + Vec3(0, 0, sz)), value);
  }
}

TEST(GradientNoise, OctaveSums) {
  GradientNoise noise(6, 5);
  const Vec3 p(1.3f, 2.7f, 0.4f);
  // Zero octaves add nothing and give exactly zero.
  EXPECT_EQ(noise.fractalSum(p, 0), 0.0f);
  EXPECT_EQ(noise.fractalSum(p, 1), noise.noise(p));
  // The second octave samples at twice the frequency with half the weight.
  const float two = noise.noise(p) + noise.noise(p * 2.0f) * 0.5f;
  EXPECT_EQ(noise.fractalSum(p, 2), two);
  EXPECT_EQ(noise.turbulence(p, 2), std::fabs(noise.noise(p)) + std::fabs(noise.noise(p * 2.0f) * 0.5f));
  // workPoint keeps the frequency one step past the last octave, so two octaves leave it at 4 × p.
  EXPECT_EQ(noise.workPoint.x, p.x * 4.0f);
}

TEST(GradientNoise, FarAndInvalidPointsStayDefined) {
  GradientNoise noise(5, 3);
  // Huge magnitudes in either sign give the same result as x = 0.
  EXPECT_EQ(noise.noise(Vec3(1e12f, 0.5f, 0.5f)), noise.noise(Vec3(0, 0.5f, 0.5f)));
  EXPECT_EQ(noise.noise(Vec3(-3e9f, 0.5f, 0.5f)), noise.noise(Vec3(0, 0.5f, 0.5f)));
  // NaN input yields exactly zero instead of an undefined value.
  EXPECT_EQ(noise.noise(Vec3(std::nanf(""), 0.5f, 0.5f)), 0.0f);
  GradientNoise tiny(0, 3);
  // An exponent of 0 gives a single-entry table.
  EXPECT_EQ(tiny.size, 1);
  EXPECT_TRUE(std::isfinite(tiny.noise(Vec3(0.5f, 0.5f, 0.5f))));
}
