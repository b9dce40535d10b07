// A procedural painting generator: strokes of a round soft brush along short random curves, summed
// into float maps and written as an image of four-byte texels (red, green, blue, alpha). Nothing in
// the running program calls it.
#pragma once

struct Vec3;

// Paints `strokeCount` strokes into a width x height image and writes it at (*image) + byteOffset,
// 4 bytes per texel, rows one after another. Reseeds the process-wide generator with `seed`.
//
// width and height (and the source size) are meant to be powers of two: positions wrap with the bit
// mask size - 1, which keeps every access inside the buffers for any positive size. Nothing is
// written when the size is not positive or the image is null. The caller's buffer must hold
// byteOffset + width * height * 4 bytes.
//
// Each stroke starts at a random point, heads at angleBase + r * angleRange (radians) for
// lengthBase + r * lengthRange pixels along 8 points whose spacing grows; `mirror` bends it back so
// that it ends where it began. The part from path parameter startParameter to endParameter is
// painted with a brush of radius trunc(brushSize * 4) pixels whose falloff is raised to
// falloffPower, spread by 0.5 + r * spreadJitter, in the colour colourBase + r * colourRange (per
// channel; null pointers count as (1, 1, 1) and (0, 0, 0)) times the source image's colour at the
// start point (sourceImage with its size and sourceScale[2], or white without one), alpha
// alphaBase + r * alphaRange (times alphaMask[texel] when given: width * height floats). A stroke is
// painted only when startParameter < (1 - r * thresholdRange) * b, where b is the source colour's
// green with useBrightness and 1 otherwise. Channels are clamped to 0 .. 1 before conversion.
// `unused` is not read.
void generateCurveGrid(void* unused, unsigned char** image, int byteOffset, int width, int height,
                       int strokeCount, float brushSize, float spreadJitter, float lengthBase,
                       float lengthRange, float angleBase, float angleRange, const Vec3* colourBase,
                       const Vec3* colourRange, float alphaBase, float alphaRange, float thresholdRange,
                       float startParameter, float endParameter, float falloffPower, int seed,
                       const float* alphaMask, bool mirror, const unsigned char* sourceImage,
                       const int* sourceWidth, const int* sourceHeight, const float* sourceScale,
                       bool useBrightness);
