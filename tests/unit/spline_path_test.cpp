/*
 * Tests a path through control points: addPoint stores positions with zero tangents,
 * computeTangents derives each tangent from its neighbours and resets the measured length and
 * start parameter, and evaluate maps a parameter, wrapped or clamped, to one cubic Bezier segment.
 * Handles are each segment's end points offset by their tangents and are kept in p0 to p3 after
 * every evaluation. computeLength must run after computeTangents, because parameterAfter, advance
 * and resample all divide distances by the stored length. Paths with fewer than three points are
 * left untouched.
 */
#include "engine/spline_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
void expectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// The path is taken by non-const reference because evaluate stores the segment's handles in it,
// which the tests then read.
Vec3 at(SplinePath& path, float t) {
  Vec3 out;
  path.evaluate(out, t);
  return out;
}

// Open straight path (0,0,0) - (1,0,0) - (2,0,0), tangents unnormalised at scale 1.
SplinePath straightLine() {
  // Tangents come out as (1,0,0) at both ends and (2,0,0) in the middle, from one-sided
  // differences at the ends and P2 - P0 inside.
  SplinePath path(false);
  path.addPoint(0, 0, 0);
  path.addPoint(Vec3(1, 0, 0));
  path.addPoint(2, 0, 0);
  path.computeTangents(false, 1.0f);
  return path;
}

// Closed unit square (0,0,0) (1,0,0) (1,1,0) (0,1,0).
SplinePath square(float tangentScale) {
  // Closed, so the first and last points' tangents use the neighbours across the wrap.
  SplinePath path(true);
  path.addPoint(0, 0, 0);
  path.addPoint(1, 0, 0);
  path.addPoint(1, 1, 0);
  path.addPoint(0, 1, 0);
  path.computeTangents(false, tangentScale);
  return path;
}
}  // namespace

TEST(SplinePath, ConstructionAndPoints) {
  SplinePath path(true);
  EXPECT_TRUE(path.closed);
  EXPECT_TRUE(path.loop);
  EXPECT_EQ(path.pointCount, 0);
  // At least 1000 slots are reserved at construction, before any point is added.
  EXPECT_GE(path.points.capacity(), 1000u);
  path.addPoint(1, 2, 3);
  EXPECT_EQ(path.pointCount, 1);
  // A new point's tangent stays zero until computeTangents runs.
  expectNear(path.tangents[0], Vec3());
  SplinePath open(false);
  EXPECT_FALSE(open.closed);
  EXPECT_FALSE(open.loop);
}

TEST(SplinePath, TangentsFromNeighbours) {
  SplinePath open = straightLine();
  expectNear(open.tangents[0], Vec3(1, 0, 0));
  expectNear(open.tangents[1], Vec3(2, 0, 0));
  expectNear(open.tangents[2], Vec3(1, 0, 0));

  SplinePath closed = square(1.0f);
  expectNear(closed.tangents[0], Vec3(1, -1, 0));  // P1 - P3
  expectNear(closed.tangents[3], Vec3(-1, -1, 0));  // P0 - P2
  // P2 - P0 = (1,1,0) - (0,0,0).
  expectNear(closed.tangents[1], Vec3(1, 1, 0));

  // Normalised tangents have the scale as length; computeTangents resets length and startT.
  closed.length = 5;
  closed.startT = 0.5f;
  closed.computeTangents(true, 0.05f);
  for (const Vec3& t : closed.tangents) EXPECT_NEAR(t.length(), 0.05f, 1e-6f);
  EXPECT_EQ(closed.length, 0.0f);
  EXPECT_EQ(closed.startT, 0.0f);
  EXPECT_TRUE(closed.normaliseTangents);
  EXPECT_EQ(closed.tangentScale, 0.05f);

  // Fewer than 3 points: only the stored values change.
  SplinePath two(false);
  two.addPoint(0, 0, 0);
  two.addPoint(1, 0, 0);
  // With two points the tangents stay zero, yet the scale passed in is still stored.
  two.computeTangents(false, 3.0f);
  expectNear(two.tangents[0], Vec3());
  EXPECT_EQ(two.tangentScale, 3.0f);
}

TEST(SplinePath, EvaluationOfOpenAndClosedPaths) {
  SplinePath open = straightLine();
  // Three points give two segments of half the parameter each, so 0.5 is the middle point.
  expectNear(at(open, 0.5f), Vec3(1, 0, 0));
  // The parameter wraps modulo 1 even on an open path: 1.0 lands on the start and 2.5 on 0.5.
  expectNear(at(open, 1.0f), at(open, 0.0f));
  expectNear(at(open, 0.0f), Vec3(0, 0, 0));
  expectNear(at(open, 2.5f), at(open, 0.5f));
  // Bezier handles: start + tangent, end - tangent.
  at(open, 0.25f);
  expectNear(open.p0, Vec3(0, 0, 0));
  expectNear(open.p1, Vec3(1, 0, 0));
  expectNear(open.p2, Vec3(-1, 0, 0));
  expectNear(open.p3, Vec3(1, 0, 0));
  Vec3 segment;
  open.segmentPoint(segment, 0.5f);
  // The handle at -1 makes the curve overshoot backwards before it reaches P1.
  expectNear(segment, Vec3(0.125f, 0, 0));  // 0.125*1 + 0.375*(-1) + 0.375*1 + 0.125*0

  // A closed path of four points has four segments; 0.75 starts the one back to the first point.
  SplinePath closed = square(0.5f);
  // Four segments of a quarter each, so each quarter mark lands on the next point.
  expectNear(at(closed, 0.25f), Vec3(1, 0, 0));
  expectNear(at(closed, 0.5f), Vec3(1, 1, 0));
  expectNear(at(closed, 0.75f), Vec3(0, 1, 0));
  // 0.875 lies in the last segment, which runs from P3 back to P0.
  at(closed, 0.875f);
  expectNear(closed.p0, Vec3(0, 1, 0));
  expectNear(closed.p3, Vec3(0, 0, 0));
  expectNear(at(closed, 1.0f), Vec3(0, 0, 0));
}

TEST(SplinePath, NegativeAndInvalidParametersStayInsideThePath) {
  SplinePath closed = square(0.5f);
  // On a closed path a negative parameter wraps forwards: -0.25 is read as 0.75.
  expectNear(at(closed, -0.25f), at(closed, 0.75f));
  expectNear(at(closed, -0.875f), at(closed, 0.125f));
  // A tiny negative parameter wraps to about 1, which on a closed path is the start point again.
  expectNear(at(closed, -1e-9f), Vec3(0, 0, 0));
  SplinePath open = straightLine();
  // On an open path a negative parameter or NaN lands on the start rather than wrapping.
  expectNear(at(open, -0.3f), Vec3(0, 0, 0));
  expectNear(at(open, -7.5f), Vec3(0, 0, 0));
  expectNear(at(open, std::nanf("")), Vec3(0, 0, 0));

  // Fewer than 3 points leave the output as it was.
  SplinePath two(true);
  two.addPoint(0, 0, 0);
  two.addPoint(1, 1, 1);
  two.computeTangents(true, 1.0f);
  // Preset so an unchanged result shows that evaluate writes nothing with only two points.
  Vec3 out(7, 8, 9);
  two.evaluate(out, 0.5f);
  expectNear(out, Vec3(7, 8, 9));
}

TEST(SplinePath, SteppingAlongThePath) {
  SplinePath open = straightLine();
  // Length is set by hand so that parameterAfter(1) is startT + 1 / 4 = 0.25.
  open.length = 4;
  EXPECT_FLOAT_EQ(open.parameterAfter(1), 0.25f);
  // On an open path the result is clamped to 1.
  EXPECT_EQ(open.parameterAfter(100), 1.0f);
  Vec3 out;
  // Advancing by 2 moves startT by 2 / 4 to 0.5 and writes the point there, the middle point.
  open.advance(out, 2);
  EXPECT_FLOAT_EQ(open.startT, 0.5f);
  expectNear(out, Vec3(1, 0, 0));
  open.advance(out, 10);
  EXPECT_EQ(open.startT, 1.0f);

  SplinePath closed = square(0.5f);
  closed.length = 2;
  closed.startT = 0.75f;
  // 0.75 + 1 / 2 = 1.25 is not clamped on a loop; evaluating it gives the 0.25 point.
  EXPECT_FLOAT_EQ(closed.parameterAfter(1), 1.25f);  // loop: wraps in evaluate
  closed.advance(out, 1);
  expectNear(out, at(closed, 0.25f));

  SplinePath unmeasured = straightLine();
  unmeasured.startT = 0.3f;
  // With a zero length, left by computeTangents, the parameter stays where it is instead of
  // dividing by zero.
  EXPECT_EQ(unmeasured.parameterAfter(1), 0.3f);
}

TEST(SplinePath, LengthAccumulatesAndRecommendsSamples) {
  SplinePath open = straightLine();
  int samples = 0;
  open.computeLength(&samples);
  // Chords of at most about 0.03 along the curve (whose full-length handles make it double back);
  // the final chord to the end is not counted, so the result is a little short of a fine sum.
  float fine = 0;
  // The reference sum stops one step short of t = 1, as computeLength does.
  Vec3 previous = at(open, 0);
  for (int i = 1; i < 100000; ++i) {
    const Vec3 current = at(open, i / 100000.0f);
    fine += (current - previous).length();
    previous = current;
  }
  EXPECT_LT(open.length, fine);
  EXPECT_GT(open.length, fine - 0.04f);
  // r = 768^(1/3) = 9.1577, shortest spacing 1: s = trunc(r * length), then the next multiple of 3.
  const int s = static_cast<int>(std::pow(768.0, static_cast<double>(1.0f / 3.0f)) * open.length);
  EXPECT_EQ(samples, s - s % 3 + 3);
  EXPECT_EQ(samples % 3, 0);

  const float once = open.length;
  int given = 40;
  // A nonzero sample count is kept as given, and the length is added to the stored one, so a
  // second call doubles it.
  open.computeLength(&given);
  EXPECT_EQ(given, 40);
  EXPECT_FLOAT_EQ(open.length, 2 * once);
  open.computeTangents(false, 1.0f);
  EXPECT_EQ(open.length, 0.0f);
}

TEST(SplinePath, CoincidentPointsAndShortPathsAreGuarded) {
  // The repeated point makes a zero chord and a zero tangent; the guard keeps the length finite
  // and the samples a positive multiple of the four points.
  SplinePath doubled(false);
  doubled.addPoint(0, 0, 0);
  doubled.addPoint(0, 0, 0);
  doubled.addPoint(1, 0, 0);
  doubled.addPoint(2, 0, 0);
  doubled.computeTangents(true, 0.3f);
  int samples = 0;
  doubled.computeLength(&samples);
  EXPECT_GT(samples, 0);
  EXPECT_EQ(samples % 4, 0);
  EXPECT_TRUE(std::isfinite(doubled.length));

  // All points coincide, so the length is 0 and the rounding gives 0 - 0 + 3 = 3 samples.
  SplinePath allSame(true);
  for (int i = 0; i < 3; ++i) allSame.addPoint(0, 0, 0);
  allSame.computeTangents(true, 1.0f);
  samples = 0;
  allSame.computeLength(&samples);
  EXPECT_EQ(allSame.length, 0.0f);
  EXPECT_EQ(samples, 3);

  SplinePath two(false);
  two.addPoint(0, 0, 0);
  two.addPoint(1, 0, 0);
  samples = 0;
  two.computeLength(&samples);
  EXPECT_EQ(two.length, 0.0f);
  SplinePath dest(false);
  // With a zero-length source, resample adds no points to the destination.
  two.resample(dest, &samples);
  EXPECT_EQ(dest.pointCount, 0);
}

TEST(SplinePath, ResampleSpacesPointsEvenly) {
  SplinePath closed(true);
  for (int i = 0; i < 8; ++i) {
    // Eight points a quarter of pi apart on a circle of radius 3.
    const float a = i * 0.785398163f;
    closed.addPoint(3 * std::cos(a), 3 * std::sin(a), 0);
  }
  closed.computeTangents(true, 1.0f);
  SplinePath dest(true);
  int samples = 0;
  closed.resample(dest, &samples);
  ASSERT_GT(dest.pointCount, 10);
  EXPECT_NEAR(dest.pointCount, samples, 2);
  const float target = closed.length / samples;
  // The last chord is skipped because the final resampled point may fall short of the end.
  for (int i = 1; i + 1 < dest.pointCount; ++i) {
    EXPECT_NEAR((dest.points[i] - dest.points[i - 1]).length(), target, 0.11f) << i;
  }
  EXPECT_TRUE(dest.normaliseTangents);
  // The destination's tangent scale is the source scale times 8 source points, divided by the
  // sample count.
  EXPECT_FLOAT_EQ(dest.tangentScale, 8 * 1.0f / samples);

  // Long chords: a 5% step change jumps across the 0.2 window, so the step wanders before it
  // settles; the points still come out evenly.
  SplinePath wide(false);
  wide.addPoint(0, 0, 0);
  wide.addPoint(300, 0, 0);
  wide.addPoint(600, 0, 0);
  wide.computeTangents(false, 1.0f);
  SplinePath wideDest(false);
  // A nonzero count is kept, so the 600-long line is cut into steps of about 200.
  int few = 3;
  wide.resample(wideDest, &few);
  ASSERT_GE(wideDest.pointCount, 2);
  EXPECT_LE(wideDest.pointCount, 4);
  const float wideTarget = wide.length / few;
  EXPECT_NEAR((wideDest.points[1] - wideDest.points[0]).length(), wideTarget, 0.1f);
}
