/*
 * A 32-bit linear congruential generator keeps its whole state in one file-local word; each float
 * helper consumes exactly one draw.
 */
#include "engine/random.h"

#include <cstdint>

namespace {
uint32_t generatorState = 1;
}

void engineSrand(unsigned int seed) { generatorState = seed; }

int engineRand() {
  generatorState = generatorState * 214013u + 2531011u;
  return static_cast<int>((generatorState >> 16) & 0x7FFFu);
}

float randomUnit() { return static_cast<float>(engineRand() / 32767.0); }

float randomSigned() { return static_cast<float>((engineRand() / 32767.0 - 0.5) * 2.0); }
