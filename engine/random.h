// The process-wide pseudo-random generator.
//
// Every scene, the noise tables, the grain texture and the mesh shatter reseed and draw from this one
// generator, and the pictures depend on its exact sequence:
//     state = state * 214013 + 2531011   (32-bit unsigned arithmetic)
//     result = (state >> 16) & 0x7FFF    (0 .. 32767)
// Seeding sets the state to the seed; the state starts as if seeded with 1, so the first five results
// are 41, 18467, 6334, 26500, 19169. Nothing else in the project keeps random state, and the C
// library's generator is never used.
#pragma once

constexpr int kRandomMax = 32767;

// Sets the generator's state to `seed`.
void engineSrand(unsigned int seed);

// Advances the generator and returns the next value in 0 .. kRandomMax.
int engineRand();

// Next generator value divided by 32767: a float in [0, 1] (exactly 0 for 0 and 1 for 32767).
float randomUnit();

// (next generator value / 32767 - 0.5) * 2: a float in [-1, 1].
float randomSigned();
