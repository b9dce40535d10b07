// Measures of scene pictures for checks of what a viewer must see: the level of a region, how well a
// picture matches another seen through a tint quad, and how far a pattern moved up or down between
// two pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "support/gl_test_window.h"

// A rectangle of a picture, y counted from the top.
struct PictureRegion {
  int x, y, width, height;
};

// Mean of the colour channels over a region (0 .. 255).
double regionLevel(const TestImage& image, const PictureRegion& region);

// Mean over the region's pixels and colour channels of how far `with` lies from `without` seen
// through a tint quad of grey level c and alpha a drawn over an opaque scene picture: the quad
// makes the colour 255 c a + (1 - a) without, and the frame composition lays the picture on the
// black window by its alpha `pictureAlpha` (a^2 + (1 - a) after the quad alone, which blends alpha
// alike).
double tintResidual(const TestImage& with, const TestImage& without, float c, float a, float pictureAlpha,
                    const PictureRegion& region);

// Per pixel, 1 where the two pictures differ by more than `threshold` in some colour channel.
std::vector<uint8_t> differenceMask(const TestImage& a, const TestImage& b, int threshold);

// The vertical shift dy (within +-maxShift rows) that best lays `from` onto `to`, that is the
// shift for which most set pixels of `from` at row y are set in `to` at row y + dy. Negative: the
// pattern moved up. Both masks are width x height.
int bestVerticalShift(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to, int width, int height,
                      int maxShift);
