/*
 * Computes numbers over TestImage pixels for picture checks. The region loops clamp the rectangle
 * to the image, so parts outside it are skipped, and an empty overlap gives 0. differenceMask
 * produces the masks that bestVerticalShift compares under every vertical shift in its range.
 */
#include "support/picture_measures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double regionLevel(const TestImage& image, const PictureRegion& r) {
  double sum = 0;
  long n = 0;
  // n counts pixels, so the sum of three channels is divided by 3n; a 2 x 2 white region gives
  // 3060 / 12 = 255.
  for (int y = std::max(0, r.y); y < std::min(image.height, r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(image.width, r.x + r.width); ++x, ++n)
      for (int c = 0; c < 3; ++c) sum += image.at(x, y)[c];
  return n ? sum / (3.0 * n) : 0;
}

double tintResidual(const TestImage& with, const TestImage& without, float c, float a, float pictureAlpha,
                    const PictureRegion& r) {
  double sum = 0;
  long n = 0;
  for (int y = std::max(0, r.y); y < std::min(with.height, r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(with.width, r.x + r.width); ++x, ++n)
      for (int ch = 0; ch < 3; ++ch)
        sum += std::fabs(with.at(x, y)[ch] - (255.0 * c * a + (1.0 - a) * without.at(x, y)[ch]) * pictureAlpha);
  return n ? sum / (3.0 * n) : 0;
}

std::vector<uint8_t> differenceMask(const TestImage& a, const TestImage& b, int threshold) {
  // The mask takes a's size, and b is read at the same coordinates, so b must be at least as large
  // as a.
  std::vector<uint8_t> mask(static_cast<size_t>(a.width) * a.height, 0);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > threshold) mask[static_cast<size_t>(y) * a.width + x] = 1;
  return mask;
}

int bestVerticalShift(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to, int width, int height,
                      int maxShift) {
  int best = 0;
  long bestOverlap = -1;
  for (int dy = -maxShift; dy <= maxShift; ++dy) {
    long overlap = 0;
    // These bounds keep row y + dy inside the mask; with height 10 and dy = -3, rows 3 to 9 map
    // onto rows 0 to 6.
    for (int y = std::max(0, -dy); y < std::min(height, height - dy); ++y) {
      const uint8_t* a = &from[static_cast<size_t>(y) * width];
      const uint8_t* b = &to[static_cast<size_t>(y + dy) * width];
      for (int x = 0; x < width; ++x) overlap += a[x] & b[x];
    }
    // Because the comparison is strict, a tie keeps the earlier, more negative shift. Starting
    // bestOverlap at -1 means -maxShift is taken even when nothing overlaps.
    if (overlap > bestOverlap) {
      bestOverlap = overlap;
      best = dy;
    }
  }
  return best;
}
