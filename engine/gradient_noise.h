// Seeded three-dimensional gradient noise (quintic fade, twelve edge gradients, hashing through two
// shuffled permutation tables) and its octave sums.
//
// The tables come from the process-wide generator: construction reseeds it with the seed and
// leaves it after exactly 3 * 2^log2Size draws, which later random numbers of the caller depend
// on. The lattice cell of a coordinate is its value truncated toward zero and the fraction is the
// absolute distance from it, so the noise is mirrored about each coordinate plane across the
// cells next to it. The lattice repeats every 2^log2Size units. The noise is 0 at every lattice
// point. Evaluation allocates nothing; the sums use the generator's own work point, so a generator
// is not shared between concurrent evaluations.
#pragma once

#include <vector>

#include "engine/vec3.h"

class GradientNoise {
 public:
  int size;  // n = 2^log2Size, the period of the lattice
  int mask;  // n - 1
  std::vector<Vec3> vectorBlock;  // 2n zero vectors; kept for layout, nothing reads it
  std::vector<int> gradientIndex;  // per hash value: gradient number times 3 (0, 3, ..., 33)
  std::vector<int> permutationA;   // shuffled permutation of 0 .. n-1
  std::vector<int> permutationB;   // shuffled permutation of 0 .. n-1
  Vec3 workPoint;                  // the point being summed by fractalSum and turbulence

  // Builds the tables from engineSrand(seed) and 3n draws: one gradient per lattice hash value,
  // then per position j one swap in permutation A and one in permutation B. log2Size is used
  // within 0 .. 20 (the scenes use 5 and 6); values outside are clamped to that range.
  GradientNoise(int log2Size, unsigned int seed);

  // The noise at p, in about [-1, 1]. A point with a coordinate that is not finite gives 0.
  float noise(const Vec3& p) const;
  // Sum over i = 0 .. octaves-1 of noise(p * 2^i) * 0.5^i (0 for no octaves).
  float fractalSum(const Vec3& p, int octaves);
  // The same sum of the absolute values of the terms.
  float turbulence(const Vec3& p, int octaves);

 private:
  int latticeIndex(float truncated) const;
  float gradientDot(int i, int j, int k, float fx, float fy, float fz) const;
  float octaveSum(const Vec3& p, int octaves, bool absolute);
};
