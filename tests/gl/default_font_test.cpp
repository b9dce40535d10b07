// The application base's texture registry and default font: "./images/fonge3bb.png" loaded as
// "basicOutputFont" with a mipmap chain and a grid that follows the image size; a missing image is
// named on standard output and gives a font that draws nothing.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/bitmap_font.h"
#include "engine/png_file.h"
#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "support/gl_test_window.h"
#include "hold_display.h"
#include "working_folder.h"

namespace {


// The demo app is built only after the test has prepared its working folder, because the
// constructor loads the font image and prints any load error at that point.
DemoApp* makeDemo() { return new DemoApp("font test", 64, 64, 64, 64, true, 32, false, true, false); }

}  // namespace

TEST(DefaultFont, LoadsTheFontImageWithMipmaps) {
  WorkingFolder folder("default_font/present");
  std::vector<uint8_t> texels(256 * 128 * 4, 255);
  // A plain white 256 x 128 RGBA image is enough, since only the texture's size and mipmap chain
  // are checked; a return of 0 means the write succeeded.
  ASSERT_EQ(writePngRgba("images/fonge3bb.png", 256, 128, texels.data()), 0);

  // Standard output is captured only around the constructor, so that any load error it prints can
  // be checked.
  testing::internal::CaptureStdout();
  DemoApp* app = makeDemo();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;

  ASSERT_NE(app->textures, nullptr);
  ASSERT_EQ(app->textures->records.size(), 1u);
  TextureRecord* record = app->textures->find("basicOutputFont");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->fileName, "./images/fonge3bb.png");
  EXPECT_EQ(record->minFilter, static_cast<GLenum>(GL_LINEAR_MIPMAP_LINEAR));
  EXPECT_EQ(record->magFilter, static_cast<GLenum>(GL_LINEAR));
  glBindTexture(GL_TEXTURE_2D, record->id);
  GLint smallest = 0;
  // The width halves at each level: 256 becomes 1 at level 8, so a width of 1 there shows that the
  // whole mipmap chain was built.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 8, GL_TEXTURE_WIDTH, &smallest);
  EXPECT_EQ(smallest, 1);  // 256 x 128 down to 1 x 1

  ASSERT_NE(app->font, nullptr);
  EXPECT_EQ(app->currentFont(), app->font);
  EXPECT_EQ(app->altFont, nullptr);
  EXPECT_EQ(app->font->textures, app->textures);
  EXPECT_EQ(app->font->desc.textureName, "basicOutputFont");
  // These values are fractions of the 256 x 128 image, so the glyph grid scales with the image
  // size.
  EXPECT_EQ(app->font->desc.rows, 14);
  EXPECT_FLOAT_EQ(app->font->desc.glyphTexWidth, 58.0f / 256);
  EXPECT_FLOAT_EQ(app->font->desc.cellStepY, 58.5f / 128);
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 1);
  delete app;
}

TEST(DefaultFont, MissingImageIsNamedAndDrawsNothing) {
  WorkingFolder folder("default_font/missing");
  testing::internal::CaptureStdout();
  DemoApp* app = makeDemo();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: font image ./images/fonge3bb.png not loaded: "
                     "File open failed: No such file or directory.\n"),
            std::string::npos)
      << out;
  ASSERT_NE(app->font, nullptr);
  // A failed load leaves no texture record behind.
  EXPECT_TRUE(app->textures->records.empty());

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  app->font->setPlacement(Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, -1, 0));
  app->font->setMetrics(0.5f, 0.5f, 0.5f, 0.5f);
  app->font->drawText("Hello\nworld", true);
  EXPECT_EQ(app->font->line, 1);
  const TestImage image = readBackBuffer(0, 0, 64, 64);
  // Each pixel's red byte must stay at the cleared 0.
  for (size_t i = 0; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 0);
  delete app;
}
