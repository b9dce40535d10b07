// The pool's further effects, drawn as pixel quads under an orthographic projection that maps the
// full half-sizes onto the window. Each case checks a property the effect must have and writes its
// picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "engine/render_target_pool.h"
#include "gl/render_target_test_helpers.h"

using namespace rt_test;

namespace {

const int kSize = 256;

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(kSize, kSize));
    flags = std::make_unique<FlagScope>(false, true);
    pool = std::make_unique<RenderTargetPool>(256, 256, 128, 128, 256, 256, 128, 128, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-128, 128, -128, 128, 0.1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    modelviewDepth = integerState(GL_MODELVIEW_STACK_DEPTH);
    projectionDepth = integerState(GL_PROJECTION_STACK_DEPTH);
  }
  void TearDown() override {
    if (pool) {
      EXPECT_EQ(integerState(GL_MODELVIEW_STACK_DEPTH), modelviewDepth) << "a matrix left pushed";
      EXPECT_EQ(integerState(GL_PROJECTION_STACK_DEPTH), projectionDepth) << "a matrix left pushed";
    }
    pool.reset();
    flags.reset();
  }
  TestImage picture(const std::string& name) {
    TestImage image = readWindow();
    writeOpaquePicture("effects_" + name, image);
    return image;
  }
  // A white vertical line, 8 texels wide, in the middle of black.
  void fillLine(GLuint texture, int size) {
    fillTexture(texture, size, size, [size](int x, int) {
      return (x >= size / 2 - 4 && x < size / 2 + 4) ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1};
    });
  }
  static int litColumns(const TestImage& image, int row) {
    int lit = 0;
    for (int x = 0; x < image.width; ++x) lit += image.at(x, row)[0] > 20 ? 1 : 0;
    return lit;
  }

  std::unique_ptr<FlagScope> flags;
  std::unique_ptr<RenderTargetPool> pool;
  GLint modelviewDepth = 0;
  GLint projectionDepth = 0;
};

}  // namespace

TEST_F(EffectsTest, ScreenMultiplyAndMultiply) {
  fillFlat(pool->textureA[0], 256, 256, {0.5f, 1, 0.8f, 1});
  fillFlat(pool->textureA[1], 256, 256, {0.4f, 0.2f, 0.6f, 1});
  clearTo({0.2f, 0.4f, 0.6f, 1});
  // B*B + D*(1 - B), then times A.
  pool->blendScreenMultiply(0, 1);
  EXPECT_TRUE(near(picture("screen_multiply").at(128, 128), byteOf(0.14f), byteOf(0.36f),
                   byteOf(0.48f), -1, 3));
  clearTo({0.2f, 0.4f, 0.6f, 1});
  pool->multiplySlot(0);
  EXPECT_TRUE(near(readWindow().at(5, 250), byteOf(0.1f), byteOf(0.4f), byteOf(0.48f), -1, 3));
}

TEST_F(EffectsTest, DrawSlotOverClearedAndFillColourFollowLowRes) {
  fillFlat(pool->textureA[2], 256, 256, {0.8f, 0.6f, 0.4f, 1});
  fillFlat(pool->textureC[2], 128, 128, {0.2f, 0.8f, 0.2f, 1});
  glClearColor(0, 0, 0, 0);
  pool->drawSlotOverCleared(2, 0.5f);
  EXPECT_TRUE(near(readWindow().at(5, 5), byteOf(0.4f), byteOf(0.3f), byteOf(0.2f), -1, 3));
  pool->lowRes = 1;  // texture C as the low pixel quad: the middle half only
  pool->drawSlotOverCleared(2, 1.0f);
  TestImage low = picture("over_cleared_low");
  EXPECT_TRUE(near(low.at(128, 128), byteOf(0.2f), byteOf(0.8f), byteOf(0.2f), -1, 3));
  EXPECT_TRUE(near(low.at(20, 20), 0, 0, 0, -1, 0));

  clearTo({0, 0, 1, 1});
  pool->fillColour(0.5f, 1, 0, 0);
  TestImage fill = picture("fill_low");
  EXPECT_TRUE(near(fill.at(128, 128), 128, 0, 128, -1, 2));
  EXPECT_TRUE(near(fill.at(20, 20), 0, 0, 255, -1, 0));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  pool->lowRes = 0;
}

TEST_F(EffectsTest, TwoSlotsAddTheirGreyAndBlendOnDestinationAlphaOrColour) {
  fillFlat(pool->textureA[0], 256, 256, {0.2f, 0.2f, 0.2f, 1});  // slotA
  fillFlat(pool->textureA[1], 256, 256, {0.4f, 0, 0, 1});        // slotB
  clearTo({0, 0, 0, 0});
  // slotB + 0.2 at alpha 1 over nothing, then (slotA + 0.1) * 0.5 + destination * its alpha 1.
  pool->drawTwoSlotsAlpha(0, 1, 0.5f, 1, 0.1f, 0.2f);
  EXPECT_TRUE(near(picture("two_slots_alpha").at(128, 128), byteOf(0.75f), byteOf(0.35f),
                   byteOf(0.35f), -1, 3));
  clearTo({0, 0, 0, 0});
  // The same, with the destination weighted by its own colour in the second draw.
  pool->drawTwoSlotsColour(0, 1, 0.5f, 1, 0.1f, 0.2f);
  EXPECT_TRUE(near(readWindow().at(128, 128), byteOf(0.51f), byteOf(0.19f), byteOf(0.19f), -1, 3));
  // The second slot as a low-size quad: outside the middle only slotA shows.
  clearTo({0, 0, 0, 0});
  pool->secondLowResQuad = 1;
  pool->drawTwoSlotsAlpha(0, 1, 1, 1, 0, 0);
  TestImage mixed = readWindow();
  EXPECT_TRUE(near(mixed.at(10, 10), byteOf(0.2f), byteOf(0.2f), byteOf(0.2f), -1, 3));
  EXPECT_TRUE(near(mixed.at(128, 128), byteOf(0.6f), byteOf(0.2f), byteOf(0.2f), -1, 3));
  pool->secondLowResQuad = 0;
}

TEST_F(EffectsTest, OffsetGhostIsHalfTransparentAndMoved) {
  fillTexture(pool->textureA[3], 256, 256,
              [](int x, int) { return x < 128 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1}; });
  clearTo({0, 0, 0, 1});
  pool->drawOffsetGhost(3);
  TestImage image = picture("offset_ghost");
  EXPECT_TRUE(near(image.at(60, 128), 128, 128, 128, -1, 2));
  EXPECT_TRUE(near(image.at(126, 128), 128, 128, 128, -1, 2));
  EXPECT_TRUE(near(image.at(127, 128), 0, 0, 0, -1, 2));  // the edge moved one pixel left
}

TEST_F(EffectsTest, BlurCrossfadeEndsOnTheSharpSecondSlot) {
  fillFlat(pool->textureA[0], 256, 256, {0.5f, 0.2f, 0.1f, 1});
  fillTexture(pool->textureA[1], 256, 256, [](int x, int y) {
    return ((x / 16 + y / 16) % 2) ? Rgba{0.9f, 0.9f, 0.9f, 1} : Rgba{0, 0, 0.3f, 1};
  });
  // The passes weight the target by its own alpha: a target cleared to alpha 1 keeps every tap.
  glClearColor(0, 0, 0, 1);
  pool->blurCrossfade(1, 0, 1);
  TestImage end = picture("blur_crossfade_1");
  const std::vector<uint8_t> sharp = readTexture(pool->textureA[1], 256, 256);
  for (auto [x, y] : {std::pair{8, 8}, std::pair{24, 8}, std::pair{100, 200}, std::pair{250, 3}}) {
    const uint8_t* want = texel(sharp, 256, x, 255 - y);
    EXPECT_TRUE(near(end.at(x, y), want[0], want[1], want[2], -1, 2)) << x << "," << y;
  }
  // At 0: slotA's blur (zero shift), its seven passes of four taps at 0.25390625 brightening it a
  // little; nothing of slotB.
  pool->blurCrossfade(0, 0, 1);
  TestImage start = picture("blur_crossfade_0");
  const uint8_t* centre = start.at(128, 128);
  EXPECT_GE(centre[0], byteOf(0.5f));
  EXPECT_LE(centre[0], byteOf(0.7f));
  EXPECT_LE(centre[2], byteOf(0.2f));
  // Half way: both blurred; the checker's contrast is gone.
  pool->blurCrossfade(0.5f, 0, 1);
  TestImage half = picture("blur_crossfade_half");
  EXPECT_LT(std::abs(int(half.at(8, 8)[0]) - int(half.at(24, 8)[0])), 60);
}

TEST_F(EffectsTest, StripBlurDisplacesStripsByTheirWeights) {
  fillLine(pool->textureA[2], 256);
  const float flat[2] = {0, 0};
  clearTo({0, 0, 0, 0});
  // Fewer than two strips: nothing drawn (no division by zero).
  clearTo({0.1f, 0.2f, 0.3f, 1});
  pool->stripBlur(2, 1, 1, 1, 0, 1, 1, 1, 1, flat);
  pool->stripBlur(2, 1, 1, 1, 0, 1, 1, 1, 0, flat);
  EXPECT_TRUE(near(readWindow().at(128, 128), 26, 51, 77, -1, 1));

  // Two strips, zero weights: a single undisplaced strip per tap.
  glClearColor(0, 0, 0, 1);
  pool->stripBlur(2, 1, 1, 1, 0, 1, 1, 1, 2, flat);
  TestImage still = readWindow();
  EXPECT_GE(still.at(128, 128)[0], 250);
  EXPECT_EQ(litColumns(still, 128), 8);

  // Five strips with the weight growing to the middle: the line spreads there, not at the ends.
  const float bulge[5] = {0, 0.5f, 1, 0.5f, 0};
  pool->stripBlur(2, 2, 4, 0, 0, 1, 1, 1, 5, bulge);
  TestImage bent = picture("strip_blur");
  EXPECT_GT(litColumns(bent, 128), 3 * litColumns(bent, 254));
}

TEST_F(EffectsTest, DirectionalSmearPilesStretchedPasses) {
  fillLine(pool->textureA[1], 256);
  clearTo({0, 0, 0, 1});
  // One pass has no stretch: the image itself, black plus texture.
  pool->directionalSmear(1, 1, 1, 0, 0, 0.3f, 1, 1);
  TestImage single = readWindow();
  EXPECT_EQ(litColumns(single, 128), 8);
  clearTo({0, 0, 0, 1});
  pool->directionalSmear(1, 5, 0.6f, 0, 0, 0.1f, 0.5f, 0);
  TestImage smear = picture("directional_smear");
  EXPECT_GT(litColumns(smear, 128), 16);
}

TEST_F(EffectsTest, SpinZoomTrailKeepsAMinimumAlpha) {
  fillLine(pool->textureA[0], 256);
  auto run = [&](float alpha) {
    clearTo({0, 0, 0, 1});
    pool->spinZoomTrail(0, 0.01f, 0, 1, 1, 20, 10, alpha);
    return readWindow();
  };
  const TestImage floor = run(-5);  // pass alpha max(0.2, ...) = 0.2
  writeOpaquePicture("effects_spin_zoom_trail_floor", floor);
  EXPECT_EQ(floor.rgba, run(-1).rgba);
  int lit = 0;
  for (size_t i = 0; i < floor.rgba.size(); i += 4) lit += floor.rgba[i] > 10 ? 1 : 0;
  EXPECT_GT(lit, 500);
  const TestImage strong = run(0.3f);
  writeOpaquePicture("effects_spin_zoom_trail", strong);
  EXPECT_NE(strong.rgba, floor.rgba);
}

// The first and last pixel brighter than half along a row (`alongRow`) or a column; -1 when none.
std::pair<int, int> brightSpan(const TestImage& image, int index, bool alongRow) {
  int first = -1, last = -1;
  const int length = alongRow ? image.width : image.height;
  for (int k = 0; k < length; ++k) {
    const uint8_t* p = alongRow ? image.at(k, index) : image.at(index, k);
    if (p[0] <= 127) continue;
    if (first < 0) first = k;
    last = k;
  }
  return {first, last};
}

// Pass i (of n) draws the previous picture stretched by 1 + 2u about a shifted centre, u and v
// following s = (i + 1) L / n and a = -(s / 1.13^i - 0.1 L) i, so the passes compose into one
// linear map per axis. The expected band edges (pixels, from the left and from the top) are that
// composition worked out by hand for a white cross whose bands cover texels 124 .. 131: 1.1 or 1.2
// in place of 1.13, or 0.2 L in place of 0.1 L, moves an edge by 7 pixels or more.
TEST_F(EffectsTest, DirectionalSmearComposesItsPassesExactly) {
  struct Row {
    int passes;
    float length, angle, skew, scaleU, scaleV;
    float left, right, top, bottom;
  };
  const Row rows[] = {
      {3, 0.3f, 0, 0, 0, 0, 96.56f, 159.44f, 96.56f, 159.44f},
      {3, 0.2f, 0, 0.5f, 0.3f, 0, 50.11f, 72.05f, 103.63f, 152.37f},
      {4, 0.2f, -0.3f, 1.0f, -0.3f, 0, 185.59f, 207.91f, 42.20f, 213.80f},
      {3, 0.2f, 0, 1.0f, 0, -0.3f, 117.03f, 138.97f, 50.11f, 72.05f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.passes << " passes, length " << row.length << ", angle "
                                    << row.angle << ", skew " << row.skew);
    fillTexture(pool->textureA[1], 256, 256, [](int x, int y) {
      const bool band = (x >= 124 && x < 132) || (y >= 124 && y < 132);
      return band ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1};
    });
    clearTo({0, 0, 0, 1});
    pool->directionalSmear(1, row.passes, 1, row.angle, row.skew, row.length, row.scaleU, row.scaleV);
    const TestImage image = picture("directional_smear_" + std::to_string(&row - rows));
    // Alpha 1: every pass replaces the picture, so only the composed stretch shows. Pixel k covers
    // [k, k + 1): an edge at e makes the first bright pixel the one whose centre passes e.
    const auto across = brightSpan(image, 4, true);
    const auto down = brightSpan(image, 4, false);
    EXPECT_NEAR(across.first + 0.5f, row.left, 1.5f);
    EXPECT_NEAR(across.second + 0.5f, row.right, 1.5f);
    EXPECT_NEAR(down.first + 0.5f, row.top, 1.5f);
    EXPECT_NEAR(down.second + 0.5f, row.bottom, 1.5f);
    const int midX = static_cast<int>((row.left + row.right) / 2);
    const int midY = static_cast<int>((row.top + row.bottom) / 2);
    EXPECT_TRUE(near(image.at(midX, 4), 255, 255, 255, -1, 2));
    EXPECT_TRUE(near(image.at(4, midY), 255, 255, 255, -1, 2));
    EXPECT_TRUE(near(image.at(row.left > 40 ? 4 : 250, row.top > 40 ? 4 : 250), 0, 0, 0, -1, 2));
  }
}

// Each pass maps its texture onto a square of half-size 332.8 Z (Z = 1.05^(k zoom zoomRate) for
// pass k = 1 .. 9) turned by spin (t + 0.1) 103 radians, shifted, and squeezed to half height. A
// small white patch of the slot's image lands where the first pass puts it; placed far enough out,
// no later pass brings it back into view, so the final picture is the first pass alone: the patch
// at its place in the pass's alpha a = max(0.2, alpha + 0.2 + (zoom - 1.6) 0.18) over black. The
// expected places (pixels from the left and from the top) are worked out by hand from the corner
// formulas; 320 for 332.8 or 100 for 103 moves a patch by 3 pixels or more.
TEST_F(EffectsTest, SpinZoomTrailPlacesItsFirstPassExactly) {
  struct Row {
    float spin, zoom, zoomRate, shiftX, shiftY, alpha;
    int patchX, patchY;  // lower left texel of a 6 x 6 patch (rows from the bottom)
    float x, y;          // expected centre of the patch in the picture
    int brightness;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 0, 0.5f, 208, 84, 21.40f, 20.10f, 105},
      {0.305009f, 0, 0, 0, 0, 1.0f, 208, 84, 234.60f, 235.90f, 233},  // a half turn
      {0.05f, 0, 0, 0, 0, 0.3f, 216, 132, 27.31f, 20.56f, 54},
      {0, 3, 1, 0, 0, 0, 196, 160, 233.34f, 21.15f, 115},
      {0, 0, 0, 40, -30, -5, 36, 176, 231.10f, 233.45f, 51},  // alpha at its floor of 0.2
      {0.04f, 2, 1.5f, -30, 20, 0.4f, 208, 124, 49.64f, 20.52f, 171},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "spin " << row.spin << ", zoom " << row.zoom << " x "
                                    << row.zoomRate << ", shift " << row.shiftX << " "
                                    << row.shiftY << ", alpha " << row.alpha);
    fillTexture(pool->textureA[0], 256, 256, [&row](int x, int y) {
      const bool patch = x >= row.patchX && x < row.patchX + 6 && y >= row.patchY && y < row.patchY + 6;
      return patch ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1};
    });
    clearTo({0, 0, 0, 1});
    pool->spinZoomTrail(0, row.spin, 0, row.zoom, row.zoomRate, row.shiftX, row.shiftY, row.alpha);
    const TestImage image = picture("spin_zoom_trail_" + std::to_string(&row - rows));
    double sum = 0, sumX = 0, sumY = 0;
    int peak = 0, stray = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const int v = image.at(x, y)[0];
        if (v <= 4) continue;
        if (std::abs(x + 0.5f - row.x) > 16 || std::abs(y + 0.5f - row.y) > 16) ++stray;
        sum += v;
        sumX += v * (x + 0.5);
        sumY += v * (y + 0.5);
        peak = std::max(peak, v);
      }
    }
    ASSERT_GT(sum, 0);
    EXPECT_NEAR(sumX / sum, row.x, 1.0);
    EXPECT_NEAR(sumY / sum, row.y, 1.0);
    EXPECT_NEAR(peak, row.brightness, 3);
    EXPECT_EQ(stray, 0);
  }
}

TEST_F(EffectsTest, RippleTransitionRevealsTheSecondSlotInsideTheRadius) {
  fillFlat(pool->textureA[0], 256, 256, {1, 0.5f, 0, 1});  // slotA orange
  fillFlat(pool->textureA[1], 256, 256, {0, 0.4f, 1, 1});  // slotB blue
  glDepthMask(GL_TRUE);
  auto run = [&](float radius) {
    clearTo({0, 0, 0, 1});  // over destination alpha 1 the two surfaces crossfade
    pool->rippleTransition(0, 1, 0, 0, 1, 2, 0.3f, radius, 1);
    return readWindow();
  };
  EXPECT_TRUE(near(run(0).at(128, 128), 255, 128, 0, -1, 3));
  EXPECT_TRUE(near(run(2).at(128, 128), 0, 102, 255, -1, 3));
  // Radius 0.6: the reveal is 1.1 * 0.6 = 0.66 in the middle and 0 from r = 0.6 outwards.
  const TestImage middle = run(0.6f);
  writeOpaquePicture("effects_ripple", middle);
  EXPECT_TRUE(near(middle.at(128, 128), byteOf(0.34f), byteOf(0.17f + 0.264f), byteOf(0.66f), -1, 4));
  EXPECT_TRUE(near(middle.at(12, 128), 255, 128, 0, -1, 3));
  EXPECT_TRUE(near(middle.at(128, 5), 0, 0, 0, -1, 0));  // above the grid: nothing drawn
  // The projection's aspect is 4/3: the grid's right end (x = 0.48) stops short of the window's
  // edge (x = 0.5 at z = -1), where an aspect of 1 would stretch it beyond.
  EXPECT_TRUE(near(middle.at(254, 128), 0, 0, 0, -1, 0));
  EXPECT_TRUE(near(middle.at(245, 128), 255, 128, 0, -1, 3));
  EXPECT_EQ(integerState(GL_DEPTH_FUNC), GL_LESS);
  glDisable(GL_DEPTH_TEST);
}

TEST_F(EffectsTest, EffectsRefuseSlotsOutsideThePool) {
  clearTo({0.2f, 0.4f, 0.6f, 1});
  const float weights[3] = {0, 1, 0};
  for (int bad : {4, -1, 1000}) {
    pool->blendScreenMultiply(bad, 0);
    pool->blendScreenMultiply(0, bad);
    pool->multiplySlot(bad);
    pool->drawSlotOverCleared(bad, 1);
    pool->drawTwoSlotsAlpha(bad, 0, 1, 1, 0, 0);
    pool->drawTwoSlotsColour(0, bad, 1, 1, 0, 0);
    pool->drawOffsetGhost(bad);
    pool->blurCrossfade(0.5f, bad, 0);
    pool->stripBlur(bad, 2, 1, 1, 0, 1, 1, 1, 3, weights);
    pool->directionalSmear(bad, 2, 1, 0, 0, 0.2f, 1, 1);
    pool->spinZoomTrail(bad, 0, 0, 1, 1, 0, 0, 1);
    pool->rippleTransition(0, bad, 0, 0, 1, 1, 0, 0.5f, 1);
  }
  EXPECT_TRUE(near(readWindow().at(128, 128), 51, 102, 153, 255, 1));
}
