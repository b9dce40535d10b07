/*
 * Paints a seeded random set of soft brush strokes into four float maps (red, green, blue, alpha)
 * and writes them as four-byte texels. A first pass draws each stroke's start, heading and length
 * from the process-wide generator. It can also pick the stroke's colour from a source image, then
 * builds an 8-point SplinePath. A second pass builds one brush kernel, walks each path from
 * startParameter to endParameter in steps of about one pixel and splats the kernel bilinearly,
 * wrapping at the image edges. Every stroke takes its draws in a fixed order after
 * engineSrand(seed), so reordering any draw changes which value feeds which quantity.
 */
#include "framework/curve_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/random.h"
#include "engine/spline_path.h"
#include "engine/vec3.h"

namespace {

// Control points per stroke; the mirror blend divides by 7, one less than this.
constexpr int kStrokePoints = 8;
constexpr int kLargestBrushRadius = 256;     // pixels; keeps the kernel and the work bounded
// Caps the painted distance so the truncate(distance) + 2 samples per stroke stay bounded.
constexpr float kLongestStroke = 1 << 20;    // pixels between the painted ends

// Truncation toward zero that stays defined for values outside the int range (they saturate) and
// for values that are not finite (0).
int truncate(float value) {
  if (!std::isfinite(value)) return 0;
  // 2147483520 is the largest float below 2^31, so everything from there up saturates to the int
  // maximum.
  if (value >= 2147483520.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(value);
}

float nextUnit() { return static_cast<float>(engineRand()) / kRandomMax; }

// A NaN input gives 0, because std::max(0.0f, NaN) returns its first argument.
float clampUnit(float value) { return std::min(1.0f, std::max(0.0f, value)); }

}  // namespace

void generateCurveGrid(void* /*unused*/, unsigned char** image, int byteOffset, int width, int height,
                       int strokeCount, float brushSize, float spreadJitter, float lengthBase,
                       float lengthRange, float angleBase, float angleRange, const Vec3* colourBase,
                       const Vec3* colourRange, float alphaBase, float alphaRange, float thresholdRange,
                       float startParameter, float endParameter, float falloffPower, int seed,
                       const float* alphaMask, bool mirror, const unsigned char* sourceImage,
                       const int* sourceWidth, const int* sourceHeight, const float* sourceScale,
                       bool useBrightness) {
  if (!image || !*image || width <= 0 || height <= 0) return;
  // Wrapping masks: any index & (width - 1) lies in 0 .. width - 1, e.g. width 256 turns column -3
  // into 253 and column 256 into 0.
  const int maskX = width - 1;
  const int maskY = height - 1;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const bool withSource = sourceImage && sourceWidth && sourceHeight && *sourceWidth > 0 && *sourceHeight > 0;
  const Vec3 base = colourBase ? *colourBase : Vec3(1, 1, 1);
  const Vec3 range = colourRange ? *colourRange : Vec3(0, 0, 0);
  const float scaleU = sourceScale ? sourceScale[0] : 1.0f;
  const float scaleV = sourceScale ? sourceScale[1] : 1.0f;
  // A negative count paints nothing instead of sizing the vectors below zero.
  strokeCount = std::max(0, strokeCount);

  engineSrand(static_cast<unsigned int>(seed));
  const size_t texels = static_cast<size_t>(width) * height;
  std::vector<float> red(texels, 0.0f), green(texels, 0.0f), blue(texels, 0.0f), alpha(texels, 0.0f);
  // White by default, so without a source image the stroke colour is colourBase + r * colourRange
  // alone.
  std::vector<Vec3> strokeColours(strokeCount, Vec3(1, 1, 1));
  std::vector<SplinePath> curves;
  curves.reserve(strokeCount);

  for (int s = 0; s < strokeCount; ++s) {
    curves.emplace_back(false);
    SplinePath& curve = curves.back();
    // r1 is drawn before r2 and feeds y while r2 feeds x; swapping the draws would move every
    // stroke.
    float r1 = static_cast<float>(engineRand());
    float r2 = static_cast<float>(engineRand());
    Vec3 p(r2 / kRandomMax * w, r1 / kRandomMax * h, 0);
    float angle = nextUnit() * angleRange + angleBase;
    float length = nextUnit() * lengthRange + lengthBase;

    if (withSource) {
      const int sw = *sourceWidth, sh = *sourceHeight;
      // Maps the start point into the source image, tiled by the scale and the mask: y at h / 2
      // with sh 64 gives row 32, or row 0 with scaleV 2.
      int row = truncate(p.y / h * sh * scaleV) & (sh - 1);
      int column = truncate(p.x / w * sw * scaleU) & (sw - 1);
      const unsigned char* texel = sourceImage + (static_cast<size_t>(row) * sw + column) * 4;
      // Dividing by 256 keeps each channel below 1 (255 gives about 0.996).
      strokeColours[s] = Vec3(texel[0] / 256.0f, texel[1] / 256.0f, texel[2] / 256.0f);
    }

    Vec3 points[kStrokePoints];
    for (int j = 0; j < kStrokePoints; ++j) {
      points[j] = p;
      p.z += 18.285715f;
      // Each point is stored before advancing, so offsets along the heading are running sums of j
      // / 16 * length: with length 16 they are 0, 0, 1, 3, 6, 10, 15 and 21 pixels.
      float d = (j / 8.0f) * length * 0.5f;
      // Angle 0 heads along +y and angle pi / 2 along +x.
      p.x += std::sin(angle) * d;
      p.y += std::cos(angle) * d;
    }
    for (int j = 0; j < kStrokePoints; ++j) {
      Vec3 point = points[j];
      if (mirror) {
        // Bends the stroke back: the last point lands on the first.
        float k = j / 7.0f;
        // Points j and 7 - j get the same blend (j = 3 gives 4/7 p3 + 3/7 p4, as does j = 4), so
        // the path runs out and back and ends at points[0].
        point = points[j] * (1 - k) + points[kStrokePoints - 1 - j] * k;
      }
      curve.addPoint(point);
    }
    curve.computeTangents(true, 0.05f);
  }

  // brushSize 2.6 gives radius 10 and a 21 x 21 kernel; radius 0 gives a single texel of weight 1.
  const int radius = std::min(kLargestBrushRadius, std::max(0, truncate(brushSize * 4)));
  const int diameter = 2 * radius + 1;
  std::vector<float> kernel(static_cast<size_t>(diameter) * diameter);
  for (int u = -radius; u <= radius; ++u) {
    for (int v = -radius; v <= radius; ++v) {
      // e falls from 1 at the centre to 0 at distance radius + 0.5; the cosine turns it into a
      // smooth bell, and falloffPower 0 makes the kernel flat.
      float e = std::max(0.0f, 1.0f - std::sqrt(static_cast<float>(u * u + v * v)) / (diameter * 0.5f));
      kernel[(u + radius) * diameter + (v + radius)] =
          std::pow(std::cos((1 - e) * 0.5f * static_cast<float>(M_PI)), falloffPower);
    }
  }

  for (int s = 0; s < strokeCount; ++s) {
    SplinePath& curve = curves[s];
    Vec3 a, b;
    curve.evaluate(a, startParameter);
    curve.evaluate(b, endParameter);
    Vec3 span = b - a;
    float distance = span.length();
    if (!std::isfinite(distance)) distance = 0;
    distance = std::min(distance, kLongestStroke);
    // With distance 3.4, n = 3 and step = span / 4, giving five samples from a to b with the last
    // one weighted 0.4; distance 0 paints only a, since the second sample gets weight 0.
    const int n = truncate(distance);
    const int steps = n + 2;
    const float fraction = distance - n;
    const Vec3 step = span / static_cast<float>(n + 1);

    const Vec3& source = strokeColours[s];
    Vec3 colour;
    for (int k = 0; k < 3; ++k) {
      colour[k] = (engineRand() * range[k] / kRandomMax + base[k]) * source[k];
    }
    const float strokeAlpha = engineRand() * alphaRange / kRandomMax + alphaBase;
    const float spread = nextUnit() * spreadJitter + 0.5f;
    const float brightness = useBrightness ? source.y : 1.0f;
    float weight = 1.0f;
    // All six draws of the stroke come before this test, so a skipped stroke leaves the later
    // strokes' values unchanged. The negated comparison also skips NaN. Example: startParameter
    // 0.2 with r * thresholdRange 0.4 and brightness 1 gives 0.2 < 0.6, so the stroke is painted.
    if (!(startParameter < (1 - engineRand() * thresholdRange / kRandomMax) * brightness)) continue;

    Vec3 p = a;
    for (int k = 0; k < steps; ++k) {
      if (k == n + 1) weight = fraction;
      for (int u = -radius; u <= radius; ++u) {
        for (int v = -radius; v <= radius; ++v) {
          float qx = p.x + u * spread;
          float qy = p.y + v * spread;
          int ix = truncate(qx);
          int iy = truncate(qy);
          // The fractions split each splat over four texels: qx 10.3 puts 0.7 of it on column 10
          // and 0.3 on column 11.
          float fx = qx - ix;
          float fy = qy - iy;
          float brush = weight * kernel[(u + radius) * diameter + (v + radius)];
          // For power-of-two sizes ((i & mask) + 1) & mask equals (i + 1) & mask, without overflowing
          // at the int limit.
          const int xs[2] = {ix & maskX, ((ix & maskX) + 1) & maskX};
          const int ys[2] = {iy & maskY, ((iy & maskY) + 1) & maskY};
          const float wx[2] = {1 - fx, fx};
          const float wy[2] = {1 - fy, fy};
          for (int cy = 0; cy < 2; ++cy) {
            for (int cx = 0; cx < 2; ++cx) {
              size_t at = static_cast<size_t>(ys[cy]) * width + xs[cx];
              float g = wx[cx] * wy[cy] * brush;
              red[at] += colour.x * g;
              green[at] += colour.y * g;
              blue[at] += colour.z * g;
              alpha[at] += strokeAlpha * g;
            }
          }
        }
      }
      p += step;
    }
  }

  unsigned char* out = *image + byteOffset;
  for (size_t k = 0; k < texels; ++k) {
    // The mask scales alpha only, never the colour channels.
    float a = alphaMask ? alpha[k] * alphaMask[k] : alpha[k];
    // Values are clamped and then truncated, so 0.999 gives 254 and only 1 itself gives 255.
    out[k * 4 + 0] = static_cast<unsigned char>(clampUnit(red[k]) * 255);
    out[k * 4 + 1] = static_cast<unsigned char>(clampUnit(green[k]) * 255);
    out[k * 4 + 2] = static_cast<unsigned char>(clampUnit(blue[k]) * 255);
    out[k * 4 + 3] = static_cast<unsigned char>(clampUnit(a) * 255);
  }
}
