/*
 * Builds seeded lattice tables once and evaluates gradient noise from them. The constructor draws
 * a gradient choice per hash value and shuffles two permutations with the process-wide generator.
 * noise truncates each coordinate to a lattice cell and hashes the cell's eight corners through
 * the permutations to pick gradients. It dots each gradient with the offset to the point and
 * blends the eight results with the quintic fade. octaveSum calls noise repeatedly on the shared
 * work point; fractalSum and turbulence only choose signed or absolute terms.
 */
#include "engine/gradient_noise.h"

#include <cmath>
#include <utility>

#include "engine/random.h"

namespace {
// The twelve edge gradients, three integers each; a table offset is the gradient number times 3.
const int kGradients[36] = {0, 1,  1,  0, 1, -1, 0, -1, 1,  0,  -1, -1, 1,  0, 1,  1,  0, -1,
                            -1, 0, 1, -1, 0, -1, 1, 1,  0, 1, -1, 0,  -1, 1, 0, -1, -1, 0};

constexpr int kMaxLog2Size = 20;

// 6t^5 - 15t^4 + 10t^3 in Horner form: 0 at t = 0 and 1 at t = 1, with flat first and second
// derivatives at both ends, so blends meet smoothly at cell faces; t = 0.5 gives 0.5.
float quinticFade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
}  // namespace

GradientNoise::GradientNoise(int log2Size, unsigned int seed) {
  if (log2Size < 0) log2Size = 0;
  if (log2Size > kMaxLog2Size) log2Size = kMaxLog2Size;
  // Clamping keeps the shift within int, and mask then has all low bits set, so & mask is the
  // residue modulo size even for negative ints (-1 & 31 = 31 for size 32).
  size = 1 << log2Size;
  mask = size - 1;
  const size_t room = static_cast<size_t>(size) * 2;
  vectorBlock.assign(room, Vec3());
  gradientIndex.assign(room, 0);
  permutationA.assign(room, 0);
  permutationB.assign(room, 0);

  engineSrand(seed);
  for (int i = 0; i < size; ++i) {
    // The draws come in a fixed order, n here and then n pairs in the shuffle, so one seed always
    // gives the same tables.
    gradientIndex[i] = (engineRand() % 12) * 3;
    permutationA[i] = i;
    permutationB[i] = i;
  }
  for (int j = 0; j < size; ++j) {
    // Each swap picks a position 0 .. n-1, and since both tables start as the identity they stay
    // permutations of 0 .. n-1.
    const int a = engineRand() & mask;
    std::swap(permutationA[a], permutationA[j]);
    const int b = engineRand() & mask;
    std::swap(permutationB[b], permutationB[j]);
  }
}

// The non-negative residue modulo n of a whole number given as a float (two's complement
// and-mask, as integer arithmetic on the truncated coordinate would give).
int GradientNoise::latticeIndex(float truncated) const {
  // Below 2^31 in magnitude the cast to int is defined; for size 32, -3.0 gives -3 & 31 = 29.
  if (std::fabs(truncated) < 2147483648.0f) return static_cast<int>(truncated) & mask;
  // Beyond the int range the residue comes from the exact float remainder.
  return static_cast<int>(std::fmod(truncated, static_cast<float>(size))) & mask;
}

float GradientNoise::gradientDot(int i, int j, int k, float fx, float fy, float fz) const {
  // Nested lookups hash the corner: k picks from B, j is added to pick from A, i is added to pick
  // the gradient. Every sum is masked, so x + 1 = n wraps to 0 and the noise repeats every n
  // units.
  const int h = gradientIndex[(i + permutationA[(j + permutationB[k & mask]) & mask]) & mask];
  const int* g = &kGradients[h];
  return g[0] * fx + g[1] * fy + g[2] * fz;
}

float GradientNoise::noise(const Vec3& p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0.0f;
  const float tx = std::trunc(p.x);
  const float ty = std::trunc(p.y);
  const float tz = std::trunc(p.z);
  const int x = latticeIndex(tx);
  const int y = latticeIndex(ty);
  const int z = latticeIndex(tz);
  // For p.x = -0.25, tx is -0 and fx is 0.25, the same as for 0.25.
  const float fx = std::fabs(p.x - tx);
  const float fy = std::fabs(p.y - ty);
  const float fz = std::fabs(p.z - tz);

  // Each corner's gradient is dotted with the vector from that corner to the point, whose
  // far-corner component is the fraction minus 1. At a lattice point the fractions are 0, so only
  // d000 weighs in and it is 0.
  const float d000 = gradientDot(x, y, z, fx, fy, fz);
  const float d100 = gradientDot(x + 1, y, z, fx - 1.0f, fy, fz);
  const float d010 = gradientDot(x, y + 1, z, fx, fy - 1.0f, fz);
  const float d110 = gradientDot(x + 1, y + 1, z, fx - 1.0f, fy - 1.0f, fz);
  const float d001 = gradientDot(x, y, z + 1, fx, fy, fz - 1.0f);
  const float d101 = gradientDot(x + 1, y, z + 1, fx - 1.0f, fy, fz - 1.0f);
  const float d011 = gradientDot(x, y + 1, z + 1, fx, fy - 1.0f, fz - 1.0f);
  const float d111 = gradientDot(x + 1, y + 1, z + 1, fx - 1.0f, fy - 1.0f, fz - 1.0f);

  const float u = quinticFade(fx);
  const float v = quinticFade(fy);
  const float w = quinticFade(fz);

  const float e00 = d000 * (1.0f - u) + d100 * u;
  const float e10 = d010 * (1.0f - u) + d110 * u;
  const float e01 = d001 * (1.0f - u) + d101 * u;
  const float e11 = d011 * (1.0f - u) + d111 * u;
  const float y0 = e00 * (1.0f - v) + e10 * v;
  const float y1 = e01 * (1.0f - v) + e11 * v;
  return y0 * (1.0f - w) + y1 * w;
}

float GradientNoise::octaveSum(const Vec3& p, int octaves, bool absolute) {
  // workPoint is a member, so this is not const. Two octaves give noise(p) + 0.5 * noise(2p), and
  // zero or negative octaves give 0.
  workPoint = p;
  float amplitude = 1.0f;
  float sum = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    const float term = noise(workPoint) * amplitude;
    sum += absolute ? std::fabs(term) : term;
    workPoint *= 2.0f;
    amplitude *= 0.5f;
  }
  return sum;
}

float GradientNoise::fractalSum(const Vec3& p, int octaves) { return octaveSum(p, octaves, false); }

float GradientNoise::turbulence(const Vec3& p, int octaves) { return octaveSum(p, octaves, true); }
