// The grain image (pure bytes, no window) and the curve-grid painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/vec3.h"
#include "framework/curve_grid.h"
#include "framework/main_demo.h"
#include "framework/noise_overlay.h"

namespace {

constexpr size_t kNoiseBytes = kNoiseSize * kNoiseSize * 4;

std::vector<unsigned char> grainAt(int t) {
  std::vector<unsigned char> buffer(kNoiseBytes, 0xAB);
  fillGrainNoise(buffer.data(), t);
  return buffer;
}

// A curve-grid call with the settings the tests share; the tests change what they vary.
struct CurveGrid {
  int width = 64, height = 64, strokes = 1, seed = 5, byteOffset = 0;
  float brush = 1.0f, length = 60.0f, start = 0.0f, end = 0.999f, threshold = 0.0f;
  bool mirror = false;
  const unsigned char* source = nullptr;
  int sourceSize = 0;

  std::vector<unsigned char> paint(unsigned char fill = 0xCD) const {
    std::vector<unsigned char> buffer(byteOffset + static_cast<size_t>(width) * height * 4, fill);
    unsigned char* image = buffer.data();
    const Vec3 base(1, 1, 1), range(0, 0, 0);
    const float scale[2] = {1, 1};
    generateCurveGrid(nullptr, &image, byteOffset, width, height, strokes, brush, 0.0f, length, 0.0f,
                      0.3f, 0.0f, &base, &range, 1.0f, 0.0f, threshold, start, end, 1.0f, seed, nullptr,
                      mirror, source, source ? &sourceSize : nullptr, source ? &sourceSize : nullptr,
                      scale, false);
    return buffer;
  }
};

struct Box {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1, painted = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Bounding box of the texels whose alpha is not 0.
Box paintedBox(const std::vector<unsigned char>& image, int width, int height) {
  Box box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (image[(static_cast<size_t>(y) * width + x) * 4 + 3] == 0) continue;
      box.painted += 1;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

}  // namespace

TEST(Grain, SameTimeSameBytesNextTimeOthers) {
  std::vector<unsigned char> first = grainAt(100000);
  EXPECT_EQ(grainAt(100000), first);
  EXPECT_NE(grainAt(100001), first);
  EXPECT_NE(grainAt(99999), first);
  // Negative and extreme times are seeds like any other.
  EXPECT_EQ(grainAt(-5), grainAt(-5));
  EXPECT_NE(grainAt(0x7fffffff), grainAt(0x7ffffffe));
}

TEST(Grain, DeepBlueTexelsWithFaintAlpha) {
  for (int t : {0, 27800, 263500}) {
    std::vector<unsigned char> image = grainAt(t);
    int wrongColour = 0, maxAlpha = 0, nearZero = 0;
    for (size_t i = 0; i < kNoiseBytes; i += 4) {
      wrongColour += image[i] != 8 || image[i + 1] != 16 || image[i + 2] != 255;
      maxAlpha = std::max<int>(maxAlpha, image[i + 3]);
      nearZero += image[i + 3] < 8;
    }
    EXPECT_EQ(wrongColour, 0) << t;
    EXPECT_LE(maxAlpha, 31) << t;
    EXPECT_GE(maxAlpha, 30) << t;  // the top of the range is reached
    // r squared: half the texels have r below 0.7, which gives alpha below 16; a quarter below 8.
    EXPECT_GT(nearZero, kNoiseSize * kNoiseSize * 4 / 10) << t;
  }
}

TEST(Grain, CreationImageIsBlackWithAlphaUpTo127) {
  std::vector<unsigned char> image(kNoiseBytes, 0xAB);
  fillCreationNoise(image.data());
  int wrongColour = 0, maxAlpha = 0;
  for (size_t i = 0; i < kNoiseBytes; i += 4) {
    wrongColour += image[i] != 0 || image[i + 1] != 0 || image[i + 2] != 0;
    maxAlpha = std::max<int>(maxAlpha, image[i + 3]);
  }
  EXPECT_EQ(wrongColour, 0);
  EXPECT_EQ(maxAlpha, 127);
}

TEST(CurveGrid, NoStrokesWriteAllZeroBytesAfterTheOffset) {
  CurveGrid grid;
  grid.strokes = 0;
  grid.byteOffset = 12;
  std::vector<unsigned char> image = grid.paint();
  EXPECT_TRUE(std::all_of(image.begin(), image.begin() + 12, [](unsigned char b) { return b == 0xCD; }));
  EXPECT_TRUE(std::all_of(image.begin() + 12, image.end(), [](unsigned char b) { return b == 0; }));
}

TEST(CurveGrid, SameSeedSameImage) {
  CurveGrid grid;
  grid.strokes = 12;
  std::vector<unsigned char> first = grid.paint();
  EXPECT_GT(paintedBox(first, grid.width, grid.height).painted, 0);
  EXPECT_EQ(grid.paint(0x00), first);  // every byte is written
  grid.seed = 6;
  EXPECT_NE(grid.paint(), first);
}

TEST(CurveGrid, MirroredStrokeEndsWhereItBegan) {
  CurveGrid grid;
  grid.width = grid.height = 256;  // wide enough that the straight stroke does not wrap round
  Box straight = paintedBox(grid.paint(), grid.width, grid.height);
  grid.mirror = true;
  Box mirrored = paintedBox(grid.paint(), grid.width, grid.height);
  // The straight stroke paints a line tens of texels long; the mirrored one returns to its start, so
  // only one brush print (offsets of up to 4 x 0.5 texels, bilinear: at most 6 x 6 texels, which
  // may wrap round an edge) is painted.
  EXPECT_GT(std::max(straight.width(), straight.height()), 30);
  EXPECT_GT(straight.painted, 100);
  EXPECT_LE(mirrored.painted, 36);
  EXPECT_GT(mirrored.painted, 0);
}

TEST(CurveGrid, ThresholdAndSourceColour) {
  CurveGrid grid;
  grid.strokes = 4;
  grid.start = 0.5f;
  grid.threshold = 1.0f;  // (1 - r) must exceed 0.5: some strokes are left out, not all
  Box some = paintedBox(grid.paint(), grid.width, grid.height);
  grid.threshold = 0.0f;
  Box all = paintedBox(grid.paint(), grid.width, grid.height);
  EXPECT_LT(some.painted, all.painted);

  // A pure red source makes every stroke red.
  std::vector<unsigned char> red(8 * 8 * 4, 0);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  grid.source = red.data();
  grid.sourceSize = 8;
  std::vector<unsigned char> image = grid.paint();
  int redTexels = 0, otherColour = 0;
  for (size_t i = 0; i < image.size(); i += 4) {
    redTexels += image[i] > 0;
    otherColour += image[i + 1] != 0 || image[i + 2] != 0;
  }
  EXPECT_GT(redTexels, 0);
  EXPECT_EQ(otherColour, 0);
}

TEST(CurveGrid, NothingToPaintIntoIsLeftAlone) {
  unsigned char* none = nullptr;
  generateCurveGrid(nullptr, nullptr, 0, 64, 64, 3, 1, 0, 10, 0, 0, 0, nullptr, nullptr, 1, 0, 0, 0, 0.9f,
                    1, 1, nullptr, false, nullptr, nullptr, nullptr, nullptr, false);
  generateCurveGrid(nullptr, &none, 0, 64, 64, 3, 1, 0, 10, 0, 0, 0, nullptr, nullptr, 1, 0, 0, 0, 0.9f,
                    1, 1, nullptr, false, nullptr, nullptr, nullptr, nullptr, false);
  unsigned char byte = 7;
  unsigned char* one = &byte;
  generateCurveGrid(nullptr, &one, 0, 0, 64, 3, 1, 0, 10, 0, 0, 0, nullptr, nullptr, 1, 0, 0, 0, 0.9f, 1,
                    1, nullptr, false, nullptr, nullptr, nullptr, nullptr, false);
  EXPECT_EQ(byte, 7);
}

TEST(CurveGrid, NonPowerOfTwoSizesAndHugeValuesStayInside) {
  // Wrapping with size - 1 keeps every access inside, and huge lengths and brushes are bounded
  // (AddressSanitizer would report any access outside).
  CurveGrid grid;
  grid.width = 48;
  grid.height = 20;
  grid.strokes = 6;
  grid.length = 1e30f;
  EXPECT_NO_FATAL_FAILURE(grid.paint());
  grid.length = 40;
  grid.brush = -3;
  EXPECT_NO_FATAL_FAILURE(grid.paint());
}
