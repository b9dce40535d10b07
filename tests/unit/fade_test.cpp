#include "engine/fade.h"

#include <gtest/gtest.h>

TEST(Fade, ConstructorDefaults) {
  Fade f;
  EXPECT_EQ(f.start, 0.0f);
  EXPECT_EQ(f.length, 0.0f);
  EXPECT_EQ(f.lengthScale, 1.0f);
}

TEST(Fade, ZeroLengthIsAStep) {
  Fade f;
  f.start = 2;
  EXPECT_EQ(f.smoothIn(2, 1, 1), 0.0f);
  EXPECT_EQ(f.smoothIn(2.0001f, 1, 1), 1.0f);
  EXPECT_EQ(f.smoothOut(2, 1, 1), 1.0f);
  EXPECT_EQ(f.smoothOut(2.0001f, 1, 1), 0.0f);
  EXPECT_EQ(f.linearIn(2), 0.0f);
  EXPECT_EQ(f.linearIn(2.0001f), 1.0f);
}

TEST(Fade, RampValuesAndShape) {
  Fade f;
  f.start = 1;
  f.length = 2;
  EXPECT_FLOAT_EQ(f.smoothIn(2, 1, 1), 0.5f);
  EXPECT_FLOAT_EQ(f.smoothOut(2, 1, 1), 0.5f);
  // power 2 delays the rise: u^2 = 0.25.
  EXPECT_NEAR(f.smoothIn(2, 1, 2), 0.14644661f, 1e-6f);
  // freq 2 rises and falls again within the ramp.
  EXPECT_NEAR(f.smoothIn(2, 2, 1), 1.0f, 1e-6f);
  EXPECT_LE(f.smoothIn(2, 2, 1), 1.0f);
  EXPECT_FLOAT_EQ(f.linearIn(1.5f), 0.25f);
  EXPECT_FLOAT_EQ(f.linearOut(1.5f), 0.75f);
  EXPECT_EQ(f.linearOut(1), 1.0f);
  EXPECT_EQ(f.linearOut(3.01f), 0.0f);
}

TEST(Fade, BoundariesAtStartAndScaledEnd) {
  Fade f;
  f.start = 1;
  f.length = 2;
  // At start exactly: the envelope has not begun.
  EXPECT_EQ(f.smoothIn(1, 1, 1), 0.0f);
  EXPECT_EQ(f.smoothOut(1, 1, 1), 1.0f);
  // At start + length exactly the ramp formula is used: with freq 2 it has fallen back to 0,
  // while just past the end the final value 1 is reported.
  EXPECT_NEAR(f.smoothIn(3, 2, 1), 0.0f, 1e-6f);
  EXPECT_EQ(f.smoothIn(3.0001f, 2, 1), 1.0f);

  // lengthScale moves only the end test; u still divides by length.
  f.lengthScale = 0.5f;
  EXPECT_FLOAT_EQ(f.smoothIn(2, 1, 1), 0.5f);
  EXPECT_FLOAT_EQ(f.smoothOut(2, 1, 1), 0.5f);
  EXPECT_EQ(f.smoothIn(2.001f, 1, 1), 1.0f);
  EXPECT_EQ(f.smoothOut(2.001f, 1, 1), 0.0f);
  f.lengthScale = 2;
  EXPECT_NEAR(f.smoothIn(5, 1, 1), 0.0f, 1e-6f);  // u = 2: a full cosine turn
  EXPECT_EQ(f.smoothIn(5.001f, 1, 1), 1.0f);
  // linear envelopes ignore lengthScale.
  EXPECT_EQ(f.linearIn(3.001f), 1.0f);
}

TEST(Fade, InOutEnvelope) {
  Fade f;
  f.start = 0;
  f.length = 1;
  f.outStart = 3;
  f.outLength = 1;
  EXPECT_EQ(f.smoothInOut(0, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(f.smoothInOut(0.5f, 1, 1), 0.5f);
  for (float t : {1.0f, 1.5f, 2.0f, 3.0f}) EXPECT_FLOAT_EQ(f.smoothInOut(t, 1, 1), 1.0f) << t;
  EXPECT_FLOAT_EQ(f.smoothInOut(3.5f, 1, 1), 0.5f);
  EXPECT_EQ(f.smoothInOut(4.01f, 1, 1), 0.0f);
  EXPECT_EQ(f.smoothInOut(10, 1, 1), 0.0f);
}
