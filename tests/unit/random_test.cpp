/*
 * Checks engineRand after engineSrand: seed 1 yields a fixed sequence, and reseeding replays
 * identical values.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

TEST(Random, SeedOneGivesTheKnownSequence) {
  engineSrand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(engineRand(), value);
}

TEST(Random, ReseedingRepeatsTheSequenceAndStaysInRange) {
  engineSrand(12345);
  int first[100];
  for (int& v : first) v = engineRand();
  engineSrand(12345);
  // Each replayed value must match the stored one and lie between 0 and kRandomMax.
  for (int v : first) {
    int again = engineRand();
    EXPECT_EQ(again, v);
    EXPECT_GE(again, 0);
    EXPECT_LE(again, kRandomMax);
  }
}
