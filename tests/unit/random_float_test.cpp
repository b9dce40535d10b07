/*
 * Checks that randomUnit and randomSigned turn the generator's next integer into a float on [0, 1]
 * and [-1, 1], with the ends exact and one value drawn per call.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

// Seeds whose next generator value is 32767 and 0.
constexpr unsigned int kSeedGivingMax = 4028364353u;
constexpr unsigned int kSeedGivingZero = 2708534849u;

TEST(RandomFloat, EndsOfTheRangeAreExact) {
  engineSrand(kSeedGivingMax);
  EXPECT_EQ(randomUnit(), 1.0f);
  engineSrand(kSeedGivingZero);
  EXPECT_EQ(randomUnit(), 0.0f);
  engineSrand(kSeedGivingMax);
  EXPECT_EQ(randomSigned(), 1.0f);
  engineSrand(kSeedGivingZero);
  EXPECT_EQ(randomSigned(), -1.0f);
}

TEST(RandomFloat, EachCallDrawsOneValueOfTheSequence) {
  engineSrand(1);
  EXPECT_FLOAT_EQ(randomUnit(), 41 / 32767.0f);
  EXPECT_FLOAT_EQ(randomSigned(), static_cast<float>((18467 / 32767.0 - 0.5) * 2));
  // Seed 1 gives 41, 18467 and 6334; the two float calls took the first two values, so 6334 comes
  // next.
  EXPECT_EQ(engineRand(), 6334);
}
