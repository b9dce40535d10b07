// Render-target pool: sizes and texture-coordinate maxima, copy mode's copies, framebuffer mode's
// binding stack (read back through the framebuffer and renderbuffer bindings) and its limits.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/render_target_pool.h"
#include "gl/render_target_test_helpers.h"

using namespace rt_test;

namespace {

const int kSize = 256;

class RenderTargetPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(openTestWindow(kSize, kSize)); }
};

struct BoundTargets {
  GLint framebuffer;
  GLint renderbuffer;
};

BoundTargets boundTargets() {
  return {integerState(GL_FRAMEBUFFER_BINDING_EXT), integerState(GL_RENDERBUFFER_BINDING_EXT)};
}

}  // namespace

TEST_F(RenderTargetPoolTest, SizesCountsAndTextureCoordinateMaxima) {
  FlagScope flags(false, true);
  RenderTargetPool exact(1024, 1024, 512, 512, 800, 600, 400, 300, 1);
  EXPECT_FLOAT_EQ(exact.texMaxU, 0.78125f);
  EXPECT_FLOAT_EQ(exact.texMaxV, 0.5859375f);
  EXPECT_FLOAT_EQ(exact.lowTexMaxU, 0.78125f);
  EXPECT_FLOAT_EQ(exact.lowTexMaxV, 0.5859375f);
  EXPECT_FLOAT_EQ(exact.texelU, 1.0f / 800);
  EXPECT_FLOAT_EQ(exact.lowTexelV, 1.0f / 300);
  EXPECT_EQ(exact.fullHalfWidth, 512);
  EXPECT_EQ(exact.lowHalfHeight, 256);

  RenderTargetPool whole(256, 256, 128, 128, 256, 256, 128, 128, 12);
  EXPECT_EQ(whole.count, 10);
  EXPECT_FLOAT_EQ(whole.texMaxU, 1.0f);
  EXPECT_FLOAT_EQ(whole.texMaxV, 1.0f);
  for (int i = 0; i < whole.count; ++i) {
    EXPECT_NE(whole.textureA[i], 0u);
    EXPECT_NE(whole.textureD[i], 0u);
    EXPECT_EQ(whole.savedTextureB[i], whole.textureB[i]);
  }
  // Textures of the right sizes.
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, whole.textureC[9]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 128);
  glBindTexture(GL_TEXTURE_2D, whole.textureB[0]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 256);

  // restoreTextures puts back names that a caller overwrote.
  const unsigned int original = whole.textureA[3];
  whole.textureA[3] = 77;
  whole.restoreTextures();
  EXPECT_EQ(whole.textureA[3], original);

  RenderTargetPool none(256, 256, 128, 128, 256, 256, 128, 128, 0);
  EXPECT_EQ(none.count, 0);
  RenderTargetPool negative(256, 256, 128, 128, 256, 256, 128, 128, -3);
  EXPECT_EQ(negative.count, 0);
}

TEST_F(RenderTargetPoolTest, CopyModeBeginAndEndChangeNoState) {
  FlagScope flags(false, true);
  RenderTargetPool pool(256, 256, 128, 128, 256, 256, 128, 128, 4);
  glViewport(3, 5, 100, 90);
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, pool.textureB[1]);
  const BoundTargets before = boundTargets();
  const GLint attribDepth = integerState(GL_ATTRIB_STACK_DEPTH);
  pool.lowRes = 1;
  pool.begin(2, true, false, true);
  pool.begin(3, false, true);
  pool.rebind();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 3);
  EXPECT_EQ(viewport[3], 90);
  EXPECT_EQ(integerState(GL_ATTRIB_STACK_DEPTH), attribDepth);
  pool.end();
  pool.end();
  pool.end();  // unbalanced: ignored
  EXPECT_EQ(pool.levelCount, 0);
  EXPECT_EQ(boundTargets().framebuffer, before.framebuffer);
  EXPECT_EQ(boundTargets().renderbuffer, before.renderbuffer);
  EXPECT_EQ(integerState(GL_ATTRIB_STACK_DEPTH), attribDepth);
  EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(pool.textureB[1]));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// A picture in the back buffer whose every texel differs from its neighbours' in a way the copy
// must keep: red = x, green = y, blue = 200.
static void drawCoordinatePicture() {
  std::vector<uint8_t> pixels(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint8_t* p = &pixels[(y * kSize + x) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 200;
      p[3] = 255;
    }
  }
  glWindowPos2i(0, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

TEST_F(RenderTargetPoolTest, CopyFromScreenCopiesTheSizeLowResSelects) {
  FlagScope flags(false, true);
  RenderTargetPool pool(256, 256, 128, 128, 256, 256, 128, 128, 3);
  fillFlat(pool.textureA[1], 256, 256, {0, 0, 0, 0});
  drawCoordinatePicture();

  // Low size: texture C gets the lower-left 128 x 128; blending stays off; A stays untouched.
  glDisable(GL_BLEND);
  pool.lowRes = 1;
  pool.copyFromScreen(1);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(pool.textureC[1]));
  std::vector<uint8_t> low = readTexture(pool.textureC[1], 128, 128);
  EXPECT_TRUE(near(texel(low, 128, 0, 0), 0, 0, 200, 255, 0));
  EXPECT_TRUE(near(texel(low, 128, 127, 5), 127, 5, 200, 255, 0));
  EXPECT_TRUE(near(texel(low, 128, 40, 127), 40, 127, 200, 255, 0));
  std::vector<uint8_t> untouched = readTexture(pool.textureA[1], 256, 256);
  EXPECT_TRUE(near(texel(untouched, 256, 10, 10), 0, 0, 0, 0, 0));

  // Full size: texture A gets all 256 x 256 and blending is left enabled.
  pool.lowRes = 0;
  pool.copyFromScreen(1);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  std::vector<uint8_t> full = readTexture(pool.textureA[1], 256, 256);
  EXPECT_TRUE(near(texel(full, 256, 255, 255), 255, 255, 200, 255, 0));
  EXPECT_TRUE(near(texel(full, 256, 200, 17), 200, 17, 200, 255, 0));

  // A slot outside the pool is ignored (no write outside the arrays, nothing bound).
  glBindTexture(GL_TEXTURE_2D, 0);
  pool.copyFromScreen(3);
  pool.copyFromScreen(-1);
  EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(RenderTargetPoolTest, FramebufferModeBindingStack) {
  if (!glewIsSupported("GL_EXT_framebuffer_object")) GTEST_SKIP() << "no framebuffer objects";
  FlagScope flags(true, true);
  RenderTargetPool pool(256, 256, 128, 128, 256, 256, 128, 128, 5);
  EXPECT_EQ(boundTargets().framebuffer, 0);
  EXPECT_EQ(boundTargets().renderbuffer, 0);
  const GLint attribDepth = integerState(GL_ATTRIB_STACK_DEPTH);

  pool.lowRes = 1;
  pool.begin(3, true, false, true);
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferC[3]));
  EXPECT_EQ(boundTargets().renderbuffer, static_cast<GLint>(pool.depthBufferLow[3]));
  EXPECT_EQ(integerState(GL_ATTRIB_STACK_DEPTH), attribDepth + 1);

  pool.lowRes = 0;
  pool.begin(4, false, true, true);
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferB[4]));
  EXPECT_EQ(boundTargets().renderbuffer, 0);

  // rebind after someone else bound a framebuffer of their own.
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  pool.rebind();
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferB[4]));

  // The first end re-binds slot 3's low framebuffer (as it was begun); the depth buffer follows
  // the current lowRes.
  pool.lowRes = 1;
  pool.end();
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferC[3]));
  EXPECT_EQ(boundTargets().renderbuffer, static_cast<GLint>(pool.depthBufferLow[3]));
  pool.end();
  EXPECT_EQ(boundTargets().framebuffer, 0);
  EXPECT_EQ(boundTargets().renderbuffer, 0);
  EXPECT_EQ(integerState(GL_ATTRIB_STACK_DEPTH), attribDepth);
  pool.end();  // empty stack: nothing
  EXPECT_EQ(pool.levelCount, 0);
  EXPECT_EQ(integerState(GL_ATTRIB_STACK_DEPTH), attribDepth);
}

TEST_F(RenderTargetPoolTest, FramebufferModeDrawsIntoTheSlotTexture) {
  if (!glewIsSupported("GL_EXT_framebuffer_object")) GTEST_SKIP() << "no framebuffer objects";
  FlagScope flags(true, true);
  RenderTargetPool pool(256, 256, 128, 128, 256, 256, 128, 128, 3);
  clearTo({0, 0, 1, 1});  // the window
  pool.lowRes = 0;
  pool.begin(2, true, false);
  glViewport(0, 0, 256, 256);
  clearTo({1, 0, 0, 1});
  pool.lowRes = 1;
  pool.begin(1, false, true);  // nested: slot 1's texture D
  glViewport(0, 0, 128, 128);
  clearTo({0, 1, 0, 0.5f});
  pool.end();
  pool.lowRes = 0;
  pool.end();
  // The window kept its blue; the textures got their clears; the viewport is the window's again.
  TestImage window = readWindow();
  EXPECT_TRUE(near(window.at(100, 100), 0, 0, 255, 255, 0));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kSize);
  EXPECT_TRUE(near(texel(readTexture(pool.textureA[2], 256, 256), 256, 255, 255), 255, 0, 0, 255, 0));
  EXPECT_TRUE(near(texel(readTexture(pool.textureD[1], 128, 128), 128, 127, 0), 0, 255, 0, 128, 1));
}

TEST_F(RenderTargetPoolTest, ElevenNestedLevelsAndBadSlotsAreRefused) {
  if (!glewIsSupported("GL_EXT_framebuffer_object")) GTEST_SKIP() << "no framebuffer objects";
  FlagScope flags(true, true);
  RenderTargetPool pool(64, 64, 32, 32, 64, 64, 32, 32, 10);
  const GLint attribDepth = integerState(GL_ATTRIB_STACK_DEPTH);
  for (int i = 0; i < 10; ++i) pool.begin(i, true, false);
  EXPECT_EQ(pool.levelCount, 10);
  pool.begin(5, false, true);  // the 11th: refused, target unchanged
  EXPECT_EQ(pool.levelCount, 10);
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferA[9]));
  pool.end();  // pairs with the refused begin
  EXPECT_EQ(pool.levelCount, 10);
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferA[9]));
  pool.end();
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferA[8]));
  for (int i = 0; i < 9; ++i) pool.end();
  EXPECT_EQ(boundTargets().framebuffer, 0);
  EXPECT_EQ(integerState(GL_ATTRIB_STACK_DEPTH), attribDepth);

  // A slot outside the pool keeps the current target and still pairs with its end.
  pool.begin(2, false, false);
  pool.begin(10, true, true);
  pool.begin(-1, true, true);
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferA[2]));
  pool.end();
  pool.end();
  EXPECT_EQ(boundTargets().framebuffer, static_cast<GLint>(pool.framebufferA[2]));
  pool.end();
  EXPECT_EQ(boundTargets().framebuffer, 0);
  EXPECT_EQ(pool.levelCount, 0);
}

TEST(RenderTargetPoolDeathTest, IncompleteFramebufferEndsWithAMessageAndAnErrorCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!openTestWindow(kSize, kSize)) std::exit(100);
        if (!glewIsSupported("GL_EXT_framebuffer_object")) std::exit(101);
        useFramebufferObjects = true;
        // Textures of zero size make every framebuffer incomplete.
        RenderTargetPool pool(0, 0, 0, 0, 256, 256, 128, 128, 2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(RenderTargetPool::kIncompleteFramebufferExitCode),
      "render target framebuffer is incomplete");
}
