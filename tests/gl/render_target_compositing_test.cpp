// Full-screen compositing of the render-target pool: the slot draw's area mapping and blend modes
// (with and without separate blending), refusal of bad slots, masked combination, the fades, the
// brighten and negative passes and the image draws.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/render_target_pool.h"
#include "engine/vec3.h"
#include "gl/render_target_test_helpers.h"

using namespace rt_test;

namespace {

const int kSize = 256;

class CompositingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(kSize, kSize));
    flags = std::make_unique<FlagScope>(false, true);
    pool = std::make_unique<RenderTargetPool>(256, 256, 128, 128, 256, 256, 128, 128, 4);
  }
  void TearDown() override {
    pool.reset();
    flags.reset();
  }
  TestImage centrePixelWindow(const std::string& picture) {
    TestImage image = readWindow();
    writeOpaquePicture(picture, image);
    return image;
  }
  std::unique_ptr<FlagScope> flags;
  std::unique_ptr<RenderTargetPool> pool;
};

}  // namespace

TEST_F(CompositingTest, DrawSlotShowsOnlyThePictureArea) {
  // 200 x 150 of the 256 x 256 texture hold the picture (green); the rest is red.
  RenderTargetPool partial(256, 256, 128, 128, 200, 150, 100, 75, 1);
  fillTexture(partial.textureA[0], 256, 256, [](int x, int y) {
    return (x < 200 && y < 150) ? Rgba{0, 1, 0, 1} : Rgba{1, 0, 0, 1};
  });
  partial.drawSlot(0, 0, nullptr, true, nullptr, nullptr, 1.0f);
  TestImage image = centrePixelWindow("compositing_area");
  for (auto xy : {std::pair{2, 2}, std::pair{250, 5}, std::pair{5, 250}, std::pair{250, 250}}) {
    EXPECT_TRUE(near(image.at(xy.first, xy.second), 0, 255, 0, 255, 3)) << xy.first << "," << xy.second;
  }
  // The state the draw leaves.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(integerState(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(CompositingTest, DrawSlotTextureScaleAndOffset) {
  // Quadrants: lower left red, lower right green, upper left blue, upper right white.
  fillTexture(pool->textureA[1], 256, 256, [](int x, int y) {
    if (y < 128) return x < 128 ? Rgba{1, 0, 0, 1} : Rgba{0, 1, 0, 1};
    return x < 128 ? Rgba{0, 0, 1, 1} : Rgba{1, 1, 1, 1};
  });
  const float half[2] = {0.5f, 0.5f};
  const float offset[2] = {0.5f, 0.5f};
  pool->drawSlot(1, 0, nullptr, true, half, nullptr, 1.0f);
  TestImage scaled = readWindow();
  EXPECT_TRUE(near(scaled.at(250, 5), 255, 0, 0, 255, 3));  // all of it the lower-left quadrant
  pool->drawSlot(1, 0, nullptr, true, half, offset, 1.0f);
  TestImage shifted = readWindow();
  EXPECT_TRUE(near(shifted.at(5, 250), 255, 255, 255, 255, 3));  // all the upper-right one
  pool->drawSlot(1, 0, nullptr, true, nullptr, offset, 1.0f);  // offset alone: ignored
  TestImage standard = centrePixelWindow("compositing_quadrants");
  EXPECT_TRUE(near(standard.at(5, 250), 255, 0, 0, 255, 3));
  EXPECT_TRUE(near(standard.at(250, 5), 255, 255, 255, 255, 3));
  // A scale vector shrinks the quad about the centre.
  clearTo({0, 0, 0, 1});
  const Vec3 shrink(0.5f, 0.5f, 1);
  pool->drawSlot(1, 0, &shrink, true, nullptr, nullptr, 1.0f);
  TestImage small = readWindow();
  EXPECT_TRUE(near(small.at(5, 5), 0, 0, 0, 255, 0));
  EXPECT_TRUE(near(small.at(70, 180), 255, 0, 0, 255, 3));
}

struct Colour {
  float r, g, b, a;
};

// Expected result of the slot draw's blend mode `mode` for source s over destination d.
Colour expectedBlend(int mode, bool separate, Colour s, Colour d) {
  auto mix = [](Colour x, Colour fx, Colour y, Colour fy) {
    return Colour{x.r * fx.r + y.r * fy.r, x.g * fx.g + y.g * fy.g, x.b * fx.b + y.b * fy.b,
                  x.a * fx.a + y.a * fy.a};
  };
  const Colour one{1, 1, 1, 1};
  const Colour sa{s.a, s.a, s.a, s.a};
  const Colour inv{1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
  switch (mode) {
    case 0: return s;
    case 1: {
      Colour c = mix(s, sa, d, inv);
      if (separate) c.a = s.a + d.a * (1 - s.a);
      return c;
    }
    case 2: return mix(s, one, d, one);
    case 3: return mix(s, s, d, d);
    case 4: return mix(s, d, d, s);
    case 5: return mix(s, sa, d, one);
    case 6: return mix(s, s, d, one);
    default: return d;  // the blend state set before, (ZERO, ONE), stays
  }
}

class DrawSlotBlendTest : public CompositingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DrawSlotBlendTest, EachBlendModeOnKnownColours) {
  const bool separate = GetParam();
  hasBlendFuncSeparate = separate;
  const Colour source{0.8f, 0.4f, 0.2f, 0.5f};
  const Colour destination{0.2f, 0.6f, 0.4f, 0.25f};
  fillFlat(pool->textureA[2], 256, 256, {source.r, source.g, source.b, source.a});
  for (int mode = 0; mode <= 7; ++mode) {
    clearTo({destination.r, destination.g, destination.b, destination.a});
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    pool->drawSlot(2, mode, nullptr, true, nullptr, nullptr, 1.0f);
    TestImage image = readWindow();
    const Colour want = expectedBlend(mode, separate, source, destination);
    EXPECT_TRUE(near(image.at(128, 128), byteOf(want.r), byteOf(want.g), byteOf(want.b),
                     byteOf(want.a), 3))
        << "mode " << mode << (separate ? " separate" : " combined");
  }
  // The alpha argument scales the image's alpha.
  clearTo({0, 0, 0, 0});
  pool->drawSlot(2, 1, nullptr, true, nullptr, nullptr, 0.5f);
  EXPECT_TRUE(near(readWindow().at(10, 10), byteOf(0.8f * 0.25f), byteOf(0.4f * 0.25f),
                   byteOf(0.2f * 0.25f), -1, 3));
}

INSTANTIATE_TEST_SUITE_P(BothBlendPaths, DrawSlotBlendTest, ::testing::Values(false, true));

TEST_F(CompositingTest, OperationsRefuseSlotsOutsideThePool) {
  fillFlat(pool->textureA[0], 256, 256, {1, 1, 1, 1});
  const std::vector<std::pair<const char*, std::function<void(int)>>> operations = {
      {"drawSlot", [&](int s) { pool->drawSlot(s, 2, nullptr, true, nullptr, nullptr, 1); }},
      {"combineMasked mask", [&](int s) { pool->combineMasked(s, 0, false, true); }},
      {"combineMasked source", [&](int s) { pool->combineMasked(0, s, true, true); }},
      {"crossfade", [&](int s) { pool->crossfade(0.5f, 0, s); }},
      {"blendSlot", [&](int s) { pool->blendSlot(s, 1, 0); }},
      {"brightenSlot", [&](int s) { pool->brightenSlot(s, 2, 1); }},
      {"drawNegative", [&](int s) { pool->drawNegative(s); }},
  };
  for (const auto& [name, operation] : operations) {
    for (int slot : {pool->count, 1000, -1}) {
      clearTo({0.25f, 0.5f, 0.75f, 1});
      glEnable(GL_LIGHTING);
      glEnable(GL_DEPTH_TEST);
      glBindTexture(GL_TEXTURE_2D, 0);
      const GLint projectionDepth = integerState(GL_PROJECTION_STACK_DEPTH);
      operation(slot);
      EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << name << " " << slot;
      EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << name << " " << slot;
      EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), 0) << name << " " << slot;
      EXPECT_EQ(integerState(GL_PROJECTION_STACK_DEPTH), projectionDepth) << name;
      EXPECT_TRUE(near(readWindow().at(100, 100), 64, 128, 191, 255, 1)) << name << " " << slot;
    }
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

TEST_F(CompositingTest, CombineMaskedWithAndWithoutInvert) {
  // Mask (1, 0.5, 0.25, 0.5) in slot 1, source (0.8, 0.8, 0.4, 1) in slot 2.
  fillFlat(pool->textureA[1], 256, 256, {1, 0.5f, 0.25f, 0.5f});
  fillFlat(pool->textureA[2], 256, 256, {0.8f, 0.8f, 0.4f, 1});
  struct Case {
    bool invert, additive;
    Colour want;
  };
  const Colour base{0.1f, 0.1f, 0.1f, 0.2f};
  const Case cases[] = {
      {false, false, {0.8f, 0.4f, 0.1f, 0.5f}},
      {true, false, {0.0f, 0.4f, 0.3f, 0.5f}},
      {false, true, {0.9f, 0.5f, 0.2f, 0.7f}},
      {true, true, {0.1f, 0.5f, 0.4f, 0.7f}},
  };
  for (const Case& c : cases) {
    clearTo({base.r, base.g, base.b, base.a});
    pool->combineMasked(1, 2, c.invert, c.additive);
    TestImage image = readWindow();
    EXPECT_TRUE(near(image.at(128, 128), byteOf(c.want.r), byteOf(c.want.g), byteOf(c.want.b),
                     byteOf(c.want.a), 3))
        << "invert " << c.invert << " additive " << c.additive;
    // What it leaves: unit 1 off and modulating, unit 0 selected and modulating, normal blending.
    EXPECT_EQ(integerState(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_EQ(integerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  }
  writeOpaquePicture("compositing_combine_masked", readWindow());
}

TEST_F(CompositingTest, CrossfadeAtZeroHalfAndOne) {
  fillFlat(pool->textureA[0], 256, 256, {1, 0, 0, 1});  // slotA red
  fillFlat(pool->textureA[3], 256, 256, {0, 0, 1, 1});  // slotB blue
  fillFlat(pool->textureC[3], 128, 128, {0, 1, 0, 1});  // never used: crossfade reads A only
  pool->lowRes = 1;
  glEnable(GL_TEXTURE_2D);  // the frame composition draws with texturing on
  // Over a target of alpha 0: slotB at x, then slotA at 1 - x weighted against the destination
  // alpha that the first draw left (x * x): red 1 - x, blue x * x * x.
  for (float x : {0.0f, 0.5f, 1.0f}) {
    clearTo({0, 0, 0, 0});
    pool->crossfade(x, 0, 3);
    TestImage image = readWindow();
    EXPECT_TRUE(near(image.at(128, 128), byteOf(1 - x), 0, byteOf(x * x * x), -1, 3)) << x;
  }
  pool->lowRes = 0;
}

TEST_F(CompositingTest, BlendSlotModes) {
  fillFlat(pool->textureA[1], 256, 256, {0.4f, 0.2f, 0.6f, 1});
  struct Case {
    int mode;
    float alpha;
    Colour want;
  };
  const Case cases[] = {
      {0, 0.5f, {0.6f, 0.4f, 0.8f, -1}},    // (ONE, ONE): the colour added whole
      {1, 0.5f, {0.4f, 0.2f, 0.6f, -1}},    // (ONE, ZERO): replaced
      {2, 0.5f, {0.3f, 0.2f, 0.4f, -1}},    // (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) at alpha 0.5
  };
  for (const Case& c : cases) {
    clearTo({0.2f, 0.2f, 0.2f, 1});
    glEnable(GL_TEXTURE_2D);
    pool->blendSlot(1, c.alpha, c.mode);
    EXPECT_TRUE(near(readWindow().at(128, 128), byteOf(c.want.r), byteOf(c.want.g),
                     byteOf(c.want.b), -1, 3))
        << "mode " << c.mode;
  }
}

TEST_F(CompositingTest, BrightenSlotMultipliesByTwiceTheGainPerPass) {
  fillTexture(pool->textureA[2], 256, 256, [](int x, int) {
    return x < 128 ? Rgba{0.05f, 0.1f, 0.02f, 1} : Rgba{0.2f, 0.2f, 0.2f, 1};
  });
  glEnable(GL_TEXTURE_2D);
  clearTo({0, 0, 0, 0});
  pool->brightenSlot(2, 3, 1.0f);
  TestImage image = centrePixelWindow("compositing_brighten");
  EXPECT_TRUE(near(image.at(60, 128), byteOf(0.4f), byteOf(0.8f), byteOf(0.16f), -1, 4));
  EXPECT_TRUE(near(image.at(200, 128), 255, 255, 255, -1, 0));  // saturated
  // Gain 0.5 keeps the image as it is (2 * 0.5), pass after pass.
  clearTo({0, 0, 0, 0});
  pool->brightenSlot(2, 2, 0.5f);
  EXPECT_TRUE(near(readWindow().at(60, 128), byteOf(0.05f), byteOf(0.1f), byteOf(0.02f), -1, 2));
  glDisable(GL_COLOR_MATERIAL);
}

TEST_F(CompositingTest, DrawNegativeGivesOneMinusTheImage) {
  fillTexture(pool->textureA[3], 256, 256, [](int x, int y) {
    return Rgba{x / 255.0f, y / 255.0f, 0.25f, 1};
  });
  clearTo({0, 0, 0, 1});
  pool->drawNegative(3);
  TestImage image = centrePixelWindow("compositing_negative");
  EXPECT_TRUE(near(image.at(10, 245), 245, 245, 191, -1, 2));  // window y 245 = texture row 10
  EXPECT_TRUE(near(image.at(200, 100), 55, 100, 191, -1, 2));
  EXPECT_EQ(integerState(GL_BLEND_SRC), GL_SRC_ALPHA);
}

TEST_F(CompositingTest, ImageDrawsPutTheFirstRowAtTheTop) {
  GLuint texture = 0, mask = 0;
  glGenTextures(1, &texture);
  glGenTextures(1, &mask);
  // A 64 x 64 image: first 32 rows red, the others blue (GL_CLAMP mixes the black border into the
  // outermost half texel, so the image is large enough for that not to matter).
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  fillTexture(texture, 64, 64, [](int, int y) { return y < 32 ? Rgba{1, 0, 0, 1} : Rgba{0, 0, 1, 1}; });
  glBindTexture(GL_TEXTURE_2D, mask);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  fillFlat(mask, 64, 64, {0, 0.5f, 0, 0});

  clearTo({0, 0, 0, 1});
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  pool->drawImage(texture, 0, 0, nullptr, 1.0f, nullptr, false);
  TestImage plain = readWindow();
  EXPECT_TRUE(near(plain.at(128, 20), 255, 0, 0, -1, 3));
  EXPECT_TRUE(near(plain.at(128, 236), 0, 0, 255, -1, 3));

  // Half size with a colour added; the mask adds its green on unit 1.
  clearTo({0, 0, 0, 1});
  const Vec3 size(0.5f, 0.5f, 0);
  const Vec3 colour(0, 0, 0.25f);
  pool->drawMaskedImage(texture, mask, 0, 0, &colour, 1.0f, &size, false, nullptr, nullptr);
  TestImage masked = centrePixelWindow("compositing_masked_image");
  EXPECT_TRUE(near(masked.at(20, 20), 0, 0, 0, -1, 0));
  EXPECT_TRUE(near(masked.at(128, 80), 255, 128, 64, -1, 3));
  EXPECT_TRUE(near(masked.at(128, 176), 0, 128, 255, -1, 3));
  EXPECT_EQ(integerState(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDeleteTextures(1, &texture);
  glDeleteTextures(1, &mask);
}

TEST_F(CompositingTest, VolumeSliceShowsTheSliceAtTheDepth) {
  GLuint volume = 0;
  glGenTextures(1, &volume);
  glBindTexture(GL_TEXTURE_3D, volume);
  // Four slices: black, red, green, blue.
  std::vector<uint8_t> texels(4 * 4 * 4 * 4, 0);
  for (int z = 0; z < 4; ++z) {
    for (int i = 0; i < 16; ++i) {
      uint8_t* p = &texels[(z * 16 + i) * 4];
      if (z > 0) p[z - 1] = 255;
      p[3] = 255;
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (int slice = 1; slice < 4; ++slice) {
    clearTo({0, 0, 0, 1});
    pool->drawVolumeSlice(volume, 0, nullptr, true, nullptr, (slice + 0.5f) / 4, nullptr);
    TestImage image = readWindow();
    EXPECT_TRUE(near(image.at(128, 128), slice == 1 ? 255 : 0, slice == 2 ? 255 : 0,
                     slice == 3 ? 255 : 0, -1, 0))
        << slice;
  }
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_3D));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glDeleteTextures(1, &volume);
}
