// The glow blur in both pool modes (copy, framebuffer) and both blend paths (separate, combined):
// the gain of a pass, which second textures the passes ping-pong through, the zoom quantisation,
// the zoom power guard and a visible blur whose energy follows the tap alpha.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

#include "engine/render_target_pool.h"
#include "gl/render_target_test_helpers.h"

using namespace rt_test;

namespace {

const int kSize = 256;
const float kTapSum = 1.015625f;  // four taps at the tap alpha with amount 0 or alphaScale 1

class GlowTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(kSize, kSize));
    framebuffers = std::get<0>(GetParam());
    separate = std::get<1>(GetParam());
    if (framebuffers && !glewIsSupported("GL_EXT_framebuffer_object")) {
      GTEST_SKIP() << "no framebuffer objects";
    }
    flags = std::make_unique<FlagScope>(framebuffers, separate);
    pool = std::make_unique<RenderTargetPool>(256, 256, 128, 128, 256, 256, 128, 128, 6);
  }
  void TearDown() override {
    pool.reset();
    flags.reset();
  }
  std::string name(const std::string& base) const {
    return base + "_" + modeName(framebuffers) + (separate ? "_separate" : "_combined");
  }
  // The RGB gain of one pass's four taps at tap alpha A * 4 = tapSum.
  float colourGain(float tapSum) const { return separate ? tapSum : tapSum * 0.666667f; }

  bool framebuffers = false;
  bool separate = true;
  std::unique_ptr<FlagScope> flags;
  std::unique_ptr<RenderTargetPool> pool;
};

float rounded(float v) { return std::round(std::min(1.0f, std::max(0.0f, v)) * 255) / 255; }

// What four taps of an 8-bit input add: each tap, (input + colour) times the tap's colour alpha, is
// blended into the 8-bit target on its own and so rounded on its own; the colour and its alpha
// are 8-bit values as well.
float fourTaps(float input, float colour, float tapColourAlpha) {
  return 4 * rounded((rounded(input) + rounded(colour)) * rounded(tapColourAlpha));
}

}  // namespace

TEST_P(GlowTest, GainOfOnePassOnAFlatImage) {
  fillFlat(pool->textureA[1], 256, 256, {0.2f, 0.2f, 0.2f, 1});
  const Rgba marker{0, 1, 0, 1};
  for (int slot : {1, 2}) fillFlat(pool->textureB[slot], 256, 256, marker);
  struct Case {
    float amount, alphaScale, fadeOut, red;
  };
  // amount 0: tap alpha 1.015625 / 4, no colour; amount 0.5 with fade and colour: tap alpha
  // (1 - 0.5*0.4) * (0.5 + 0.5*0.5) * 1.015625 / 4 and 0.5 * red added to every texel.
  for (const Case& c : {Case{0, 1, 0, 0}, Case{0.5f, 0.5f, 0.4f, 0.2f}}) {
    clearTo({0, 0, 0, 0});
    pool->glowBlur(1, c.amount, 1, 0.1f, 0.1f, c.alphaScale, c.red, 0, 0, c.fadeOut, 0, true, 0,
                   1.5f, 1);
    const float tapSum =
        (1 - c.amount * c.fadeOut) * ((1 - c.amount) + c.amount * c.alphaScale) * kTapSum;
    // Copy mode adds onto the caller's content (0); framebuffer mode first puts the source there.
    const float start = framebuffers ? 0.2f : 0.0f;
    const float red = start + colourGain(tapSum) * (0.2f + c.amount * c.red);
    const float green = start + colourGain(tapSum) * 0.2f;
    TestImage image = readWindow();
    EXPECT_TRUE(near(image.at(128, 128), byteOf(red), byteOf(green), byteOf(green),
                     byteOf((framebuffers ? 1.0f : 0.0f) + tapSum), 3))
        << "amount " << c.amount;
  }
  // A single pass writes no intermediate texture.
  for (int slot : {1, 2}) {
    EXPECT_TRUE(near(textureTexel(pool->textureB[slot], 256, 256, 7, 7).data(), 0, 255, 0, 255, 0));
  }
  // The state it leaves.
  EXPECT_EQ(integerState(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(integerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(integerState(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
  EXPECT_EQ(integerState(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
  GLint env = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  EXPECT_EQ(env, GL_MODULATE);
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(depthMask);
  GLboolean colourMask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  EXPECT_TRUE(colourMask[0] && colourMask[1] && colourMask[2] && colourMask[3]);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(integerState(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_EQ(integerState(GL_FRAMEBUFFER_BINDING_EXT), 0);
}

TEST_P(GlowTest, PassesPingPongBetweenTheSecondTexturesOfTwoSlots) {
  // Source slot 2, six passes, low size: passes 0, 2, 4 write slot 3's D and passes 1, 3 slot 2's
  // D. Each pass multiplies (input + 0.05) by the pass gain, so every texture's final value tells
  // which pass wrote it last.
  const float value = 0.1f;
  const Rgba marker{0, 1, 0, 1};
  fillFlat(pool->textureC[2], 128, 128, {value, value, value, 1});
  for (int slot : {1, 2, 3, 4}) {
    fillFlat(pool->textureD[slot], 128, 128, marker);
    fillFlat(pool->textureB[slot], 256, 256, marker);
  }
  pool->lowRes = 1;
  glViewport(0, 0, 128, 128);
  clearTo({0, 0, 0, 0});
  pool->glowBlur(2, 0.5f, 6, 0, 0, 1, 0.1f, 0.1f, 0.1f, 0, 0, true, 0, 1.5f, 1);
  TestImage window = readBackBuffer(0, 0, 128, 128);
  writeOpaquePicture(name("glow_parity"), window);

  const float tapAlpha = colourGain(kTapSum) / 4;
  float pass[6];
  float input = value;
  for (int i = 0; i < 5; ++i) {
    pass[i] = fourTaps(input, 0.05f, tapAlpha);
    input = pass[i];
  }
  // The last pass draws on the previous pass's result (copy mode: the back buffer holds it;
  // framebuffer mode: the input is copied over the target first).
  pass[5] = pass[4] + fourTaps(pass[4], 0.05f, tapAlpha);

  auto centre = [](GLuint texture) { return textureTexel(texture, 128, 128, 64, 64); };
  EXPECT_TRUE(near(centre(pool->textureD[3]).data(), byteOf(pass[4]), byteOf(pass[4]), byteOf(pass[4]), 255, 3));
  EXPECT_TRUE(near(centre(pool->textureD[2]).data(), byteOf(pass[3]), byteOf(pass[3]), byteOf(pass[3]), 255, 3));
  EXPECT_TRUE(near(window.at(64, 64), byteOf(pass[5]), byteOf(pass[5]), byteOf(pass[5]), 255, 3));
  // Untouched: the neighbours' scratch textures and, under lowRes, every full-size one.
  for (int slot : {1, 4}) EXPECT_TRUE(near(centre(pool->textureD[slot]).data(), 0, 255, 0, 255, 0)) << slot;
  for (int slot : {1, 2, 3, 4}) {
    EXPECT_TRUE(near(texel(readTexture(pool->textureB[slot], 256, 256), 256, 9, 9), 0, 255, 0, 255, 0))
        << slot;
  }
  EXPECT_TRUE(near(centre(pool->textureC[2]).data(), byteOf(value), byteOf(value), byteOf(value), 255, 0));
  pool->lowRes = 0;
}

TEST_P(GlowTest, ZoomIsQuantisedAndAZeroZoomClearsEachPass) {
  // Source 0.1 over a caller picture of 0.3, two passes. With a quantised zoom of 0 the first pass
  // starts from a cleared target; otherwise copy mode keeps the caller's picture under it.
  fillFlat(pool->textureA[1], 256, 256, {0.1f, 0.1f, 0.1f, 1});
  auto run = [&](float zoom) {
    clearTo({0.3f, 0.3f, 0.3f, 1});
    pool->glowBlur(1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, true, zoom, 1.5f, 1);
    return readWindow();
  };
  const float tapAlpha = colourGain(kTapSum) / 4;
  const float cleared = fourTaps(0.1f, 0, tapAlpha);
  const TestImage belowStep = run(0.00009f);  // quantised to 0
  EXPECT_TRUE(near(belowStep.at(128, 128), byteOf(cleared + fourTaps(cleared, 0, tapAlpha)), -1,
                   -1, -1, 3));

  const TestImage step = run(0.0001f);
  const TestImage justBelowNext = run(0.00019f);  // quantised to 0.0001 as well
  const float kept = framebuffers ? cleared : rounded(0.3f) + cleared;
  EXPECT_TRUE(near(step.at(128, 128), byteOf(kept + fourTaps(kept, 0, tapAlpha)), -1, -1, -1, 3));
  EXPECT_EQ(step.rgba, justBelowNext.rgba);
}

TEST_P(GlowTest, ZoomPowerBaseAtOrBelowZeroStaysFinite) {
  // A square in the middle, so that the zoom's magnification shows.
  fillTexture(pool->textureA[1], 256, 256, [](int x, int y) {
    const bool inside = x >= 96 && x < 160 && y >= 96 && y < 160;
    return inside ? Rgba{0.4f, 0.4f, 0.4f, 1} : Rgba{0, 0, 0, 1};
  });
  auto run = [&](float zoom, float base) {
    clearTo({0, 0, 0, 0});
    pool->glowBlur(1, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, true, zoom, base, 1);
    return readWindow();
  };
  const TestImage noZoom = run(0, 1);
  const TestImage unitBase = run(0.05f, 1);
  EXPECT_NE(noZoom.rgba, unitBase.rgba);  // the zoom magnifies
  // Base 0 or below counts as no power term: the same picture as base 1.
  EXPECT_EQ(run(0.05f, 0).rgba, unitBase.rgba);
  EXPECT_EQ(run(0.05f, -2).rgba, unitBase.rgba);
  writeOpaquePicture(name("glow_zoom"), unitBase);
}

TEST_P(GlowTest, BlurSpreadsASmallSquareAndKeepsItsEnergy) {
  const int lo = 120, hi = 136;  // a 16 x 16 square of 0.5 grey on black
  fillTexture(pool->textureA[1], 256, 256, [&](int x, int y) {
    const bool inside = x >= lo && x < hi && y >= lo && y < hi;
    return inside ? Rgba{0.5f, 0.5f, 0.5f, 1} : Rgba{0, 0, 0, 1};
  });
  clearTo({0, 0, 0, 0});
  pool->glowBlur(1, 1, 4, 0.1f, 0.1f, 1, 0, 0, 0, 0, 0, true, 0, 1.5f, 1);
  TestImage image = readWindow();
  writeOpaquePicture(name("glow_square"), image);

  double energy = 0;
  int lit = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      energy += image.at(x, y)[0];
      if (image.at(x, y)[0] > 0) ++lit;
    }
  }
  // Each pass multiplies the total by the colour gain; the last pass adds onto the previous one.
  const double gain = colourGain(kTapSum);
  const double original = 16.0 * 16.0 * 0.5 * 255;
  const double expected = original * gain * gain * gain * (1 + gain);
  // Every tap is rounded into the 8-bit target on its own, which lifts the faint tails a little.
  EXPECT_NEAR(energy / expected, 1.0, 0.1);
  EXPECT_GT(lit, 16 * 16 * 4);                       // spread well beyond the square
  EXPECT_GT(image.at(128, 128 + 8 + 12)[0], 0);      // 12 pixels above its edge
  EXPECT_EQ(image.at(128, 128 + 8 + 40)[0], 0);      // but not arbitrarily far
  EXPECT_LT(image.at(128, 128)[0], byteOf(0.5f * gain * gain * gain * (1 + gain)) - 10);
}

TEST_P(GlowTest, NoPassesAndBadSlotsDrawNothing) {
  fillFlat(pool->textureA[1], 256, 256, {1, 1, 1, 1});
  clearTo({0.2f, 0.4f, 0.6f, 1});
  pool->glowBlur(1, 0, 0, 0.1f, 0.1f, 1, 0, 0, 0, 0, 0, true, 0, 1.5f, 1);
  EXPECT_EQ(integerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);  // state set and restored
  pool->glowBlur(5, 0, 2, 0.1f, 0.1f, 1, 0, 0, 0, 0, 0, true, 0, 1.5f, 1);   // writes slot 6
  pool->glowBlur(-1, 0, 2, 0.1f, 0.1f, 1, 0, 0, 0, 0, 0, true, 0, 1.5f, 1);
  pool->glowBlur(600, 0, 1, 0.1f, 0.1f, 1, 0, 0, 0, 0, 0, true, 0, 1.5f, 1);
  pool->glowBlur(6, 0, 1, 0.1f, 0.1f, 1, 0, 0, 0, 0, 0, true, 0, 1.5f, 1);
  EXPECT_TRUE(near(readWindow().at(128, 128), 51, 102, 153, 255, 1));
}

// A single pass reads only the source slot, so the pool's last slot may be blurred that way: its
// four taps land on the caller's target (copy mode adds them, framebuffer mode first puts the source
// there).
TEST_P(GlowTest, ASinglePassMayBlurTheLastSlot) {
  fillFlat(pool->textureA[5], 256, 256, {0.2f, 0.2f, 0.2f, 1});
  clearTo({0, 0, 0, 0});
  pool->glowBlur(5, 0, 1, 0.1f, 0.1f, 1, 0, 0, 0, 0, 0, true, 0, 1.5f, 1);
  const float grey = (framebuffers ? 0.2f : 0.0f) + colourGain(kTapSum) * 0.2f;
  EXPECT_TRUE(near(readWindow().at(128, 128), byteOf(grey), byteOf(grey), byteOf(grey),
                   byteOf((framebuffers ? 1.0f : 0.0f) + kTapSum), 3));
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndBlendPaths, GlowTest,
    ::testing::Combine(::testing::Bool(), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
      return modeName(std::get<0>(info.param)) +
             (std::get<1>(info.param) ? "_separate" : "_combined");
    });
