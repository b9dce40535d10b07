// The flow field of the rolling scenes: its three warps at chosen points, the amplitude times the
// generators' fractal sums at the warped point, and that it leaves the random generator alone.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gradient_noise.h"
#include "engine/random.h"
#include "scenes/scene_borders_rollin.h"
#include "scenes/scene_borders_rollout.h"
#include "scenes/scene_borders_rollus.h"

namespace {

// These refer to the scenes' static fields, not copies; sceneOf and the branches below tell the
// fields apart only by address.
const FlowField& kRollin = SceneBordersRollin::kFlowField;
const FlowField& kRollout = SceneBordersRollout::kFlowField;
const FlowField& kRollus = SceneBordersRollus::kFlowField;

// Labels a case in failure messages; any field that is neither Rollin nor Rollout is reported as
// Rollus.
const char* sceneOf(const FlowField& field) {
  return &field == &kRollin ? "Rollin" : &field == &kRollout ? "Rollout" : "Rollus";
}

// One check: the field, the point, index and time passed to warp, and the warped point it should
// return.
struct FlowCase {
  const FlowField& field;
  Vec3 point;
  int index;
  float time;
  Vec3 sample;  // worked out by hand from the warp's formulas
};

const FlowCase kCases[] = {
    {kRollin, {0, 0, 0}, 0, 0, {10.123000f, 10.0f, 10.0f}},
    {kRollin, {1, 2, 3}, 5, 2, {10.196386f, 10.036369f, 10.036f}},
    {kRollin, {-0.375f, 0.25f, -0.1875f}, 196, 30, {11.405533f, 10.487865f, 9.997750f}},
    {kRollout, {0, 0, 0}, 0, 0, {10.0f, 10.0f, 10.0f}},
    {kRollout, {1, 2, 3}, 5, 2, {10.087443f, 10.024f, 10.036f}},
    {kRollout, {-1, 24.5f, 1}, 450, 25, {10.967057f, 10.294f, 10.012f}},
    {kRollus, {0, 0, 0}, 0, 0, {10.0f, 13.3f, 10.0f}},
    {kRollus, {1, 2, 3}, 5, 2, {10.0424f, 12.202627f, 15.240096f}},
    {kRollus, {-1.0164f, 3.96f, 1.32f}, 320, 20, {10.265364f, 9.695502f, 13.134950f}},
};

}  // namespace

TEST(RollingFlow, WarpsAndSumsAtChosenPoints) {
  // The rolling scenes' generators: Rollin and Rollout seed 100, 101, 102; Rollus 108080, 15421, 13542.
  GradientNoise a0(6, 100), a1(6, 101), a2(6, 102);
  GradientNoise b0(6, 108080), b1(6, 15421), b2(6, 13542);
  // The x, y and z generators of each seed set, in the order noise[0] to noise[2] is read below.
  GradientNoise* const rolling[3] = {&a0, &a1, &a2};
  GradientNoise* const finale[3] = {&b0, &b1, &b2};

  for (const FlowCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << sceneOf(c.field) << " at index " << c.index);
    const Vec3 warped = c.field.warp(c.point, c.index, c.time);
    EXPECT_NEAR(warped.x, c.sample.x, 2e-5);
    EXPECT_NEAR(warped.y, c.sample.y, 2e-5);
    EXPECT_NEAR(warped.z, c.sample.z, 2e-5);

    // Rollus takes the second seed set and amplitude 6.5; Rollin and Rollout share the first set
    // and 12.5.
    GradientNoise* const* noise = &c.field == &kRollus ? finale : rolling;
    const float amplitude = &c.field == &kRollus ? 6.5f : 12.5f;
    EXPECT_EQ(c.field.amplitude, amplitude);
    // The 99s are overwritten, so the checks below show that carry stores the warped point in
    // sample.
    Vec3 sample(99, 99, 99);
    Vec3 point = c.point;
    // Seeding 4711 before carry and again afterwards must give the same next draw; any draw inside
    // carry would shift the sequence.
    engineSrand(4711);
    c.field.carry(noise, sample, point, c.index, c.time);
    const int next = engineRand();
    engineSrand(4711);
    EXPECT_EQ(next, engineRand()) << "the field draws no random numbers";
    EXPECT_EQ(sample.x, warped.x);
    EXPECT_EQ(sample.y, warped.y);
    EXPECT_EQ(sample.z, warped.z);
    // carry replaces point with the amplitude times each generator's fractal sum at the warped
    // point; y passes 7 where x and z pass 6.
    EXPECT_NEAR(point.x, amplitude * noise[0]->fractalSum(warped, 6), 1e-5);
    EXPECT_NEAR(point.y, amplitude * noise[1]->fractalSum(warped, 7), 1e-5);
    EXPECT_NEAR(point.z, amplitude * noise[2]->fractalSum(warped, 6), 1e-5);
  }
}

TEST(RollingFlow, IndexMovesOnlyTheFirstTwoVariantsAndTimeMovesAll) {
  const Vec3 p(0.5f, -1.0f, 0.25f);
  struct Expect {
    const FlowField& field;
    bool followsIndex;
  };
  for (Expect e : {Expect{kRollin, true}, {kRollout, true}, {kRollus, false}}) {
    SCOPED_TRACE(sceneOf(e.field));
    // Index 3 against 4 at time 1: Rollin and Rollout must change x or y, and Rollus neither. Time
    // 1 against 2 must change x in all three.
    const Vec3 a = e.field.warp(p, 3, 1.0f);
    const Vec3 b = e.field.warp(p, 4, 1.0f);
    const Vec3 later = e.field.warp(p, 3, 2.0f);
    EXPECT_EQ(a.x != b.x || a.y != b.y, e.followsIndex);
    EXPECT_NE(a.x, later.x);
  }
}
