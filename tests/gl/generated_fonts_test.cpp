// The generated font images drawn through BitmapFont with the program's own grids: a character
// lands centred in its glyph quad, and a line of text reads as separate, evenly spaced glyphs.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/bitmap_font.h"
#include "engine/texture_manager.h"
#include "framework/loading_scene.h"
#include "support/gl_test_window.h"

namespace {

constexpr int kSize = 256;

struct FontCase {
  const char* file;
  bool mipmaps;
  FontDesc (*grid)(int width, int height);
  float boxW, boxH;  // glyph box in texels
};
const FontCase kFonts[] = {{"fonge3bb.png", true, defaultFontDesc, 58, 54},
                           {"font2.png", false, loadingFontDesc, 38, 55}};

// Screen-pixel projection with y down, so an `up` of (0, 1, 0) writes lines downwards and glyphs
// stand upright.
void pixelProjection() {
  resetTestGlState();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kSize, kSize, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

struct Ink {
  int x0 = kSize, y0 = kSize, x1 = -1, y1 = -1;
  int count = 0;
};
// Writes the picture with opaque alpha (the cleared background has alpha 0).
void writePicture(const std::string& name, TestImage image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  writeTestPicture(name, image);
}

// The font image's name without ".png".
std::string shortName(const char* file) { return std::string(file, std::strlen(file) - 4); }

Ink inkOf(const TestImage& image, int threshold) {
  Ink ink;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y)[0] <= threshold) continue;
      ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
      ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
      ++ink.count;
    }
  }
  return ink;
}

class GeneratedFonts : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(kSize, kSize));
    textures = std::make_unique<TextureManager>();
    testing::internal::CaptureStdout();
    font.reset(loadFontImage(textures.get(), std::string(VELMORA_RUN_DIR) + "/images/" + GetParam().file,
                             GetParam().mipmaps, GetParam().grid));
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(textures->find("basicOutputFont"), nullptr) << printed;
  }
  std::unique_ptr<TextureManager> textures;
  std::unique_ptr<BitmapFont> font;
};

}  // namespace

TEST_P(GeneratedFonts, ACharacterIsCentredInItsGlyphQuad) {
  // Three screen pixels per texel: the quad is the glyph box scaled by 3.
  const float quadW = GetParam().boxW * 3, quadH = GetParam().boxH * 3;
  for (char ch : {'H', 'O', '8'}) {
    pixelProjection();
    font->setPlacement(Vec3(kSize / 2.0f, kSize / 2.0f, 0), Vec3(1, 0, 0), Vec3(0, 1, 0));
    font->setMetrics(quadW, quadH, quadW, quadH);
    font->setColour(1, 1, 1);
    font->setAlpha(1);
    font->setCursor(0, 0);
    font->drawText(std::string(1, ch), true);  // one centred character: its quad centre is the position
    const TestImage image = readWindow();
    writePicture("generated_font_" + shortName(GetParam().file) + "_" + ch, image);
    const Ink ink = inkOf(image, 128);
    ASSERT_GT(ink.count, 100) << ch;
    EXPECT_NEAR((ink.x0 + ink.x1 + 1) / 2.0f, kSize / 2.0f, 4.0f) << ch;
    EXPECT_NEAR((ink.y0 + ink.y1 + 1) / 2.0f, kSize / 2.0f, 4.0f) << ch;
    // Upright and of a sensible size: taller than half the quad, inside the quad.
    EXPECT_GT(ink.y1 - ink.y0, quadH * 0.45f) << ch;
    EXPECT_GE(ink.x0, kSize / 2 - quadW / 2) << ch;
    EXPECT_LE(ink.x1, kSize / 2 + quadW / 2) << ch;
    EXPECT_GE(ink.y0, kSize / 2 - quadH / 2) << ch;
    EXPECT_LE(ink.y1, kSize / 2 + quadH / 2) << ch;
  }
  // 'T' is upright: its bar is at the top (the widest ink row lies in the upper part).
  pixelProjection();
  font->setCursor(0, 0);
  font->drawText("T", true);
  const TestImage image = readWindow();
  const Ink ink = inkOf(image, 128);
  int widestRow = -1, widest = 0;
  for (int y = ink.y0; y <= ink.y1; ++y) {
    int n = 0;
    for (int x = 0; x < kSize; ++x) n += image.at(x, y)[0] > 128;
    if (n > widest) widest = n, widestRow = y;
  }
  EXPECT_LT(widestRow, (ink.y0 + ink.y1) / 2);
}

TEST_P(GeneratedFonts, ALineOfTextShowsSeparateGlyphs) {
  pixelProjection();
  const float scale = 0.5f;
  font->setPlacement(Vec3(kSize / 2.0f, kSize / 2.0f, 0), Vec3(1, 0, 0), Vec3(0, 1, 0));
  font->setMetrics(GetParam().boxW * scale, GetParam().boxH * scale, 30 * scale, 60 * scale);
  font->setColour(1, 1, 1);
  font->setCursor(0, 0);
  font->drawText("IIIIII", true);
  const TestImage image = readWindow();
  writePicture("generated_font_" + shortName(GetParam().file) + "_line", image);
  // Six bright vertical strokes along the middle row, evenly spaced by the advance.
  std::vector<int> starts;
  bool inside = false;
  for (int x = 0; x < kSize; ++x) {
    bool lit = image.at(x, kSize / 2)[0] > 128;
    if (lit && !inside) starts.push_back(x);
    inside = lit;
  }
  ASSERT_EQ(starts.size(), 6u);
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 30 * scale, 1.0f);
}

// The loading frame as the program draws it, from the run folder: "Loading..." reads left to right.
TEST(GeneratedLoadingFont, TheLoadingFrameShowsItsWord) {
  ASSERT_TRUE(openTestWindow(320, 240));
  resetTestGlState();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(VELMORA_RUN_DIR);
  loadingPhase = 0;
  {
    LoadingScene scene(nullptr, "Loading");
    scene.render(0, 0);
  }
  std::filesystem::current_path(previous);
  const TestImage image = readWindow();
  writePicture("generated_font_loading_frame", image);
  // Ten glyphs side by side from x = 20 to 160: ink in every 20-pixel band of that stretch, none to
  // its right, and all of it in the middle third of the height.
  int bandsWithInk = 0, inkTop = 240, inkBottom = 0;
  for (int band = 0; band < 7; ++band) {
    bool ink = false;
    for (int y = 0; y < 240; ++y) {
      for (int x = 20 + band * 20; x < 40 + band * 20; ++x) {
        if (image.at(x, y)[0] <= 100) continue;
        ink = true;
        inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
      }
    }
    bandsWithInk += ink;
  }
  EXPECT_EQ(bandsWithInk, 7);
  EXPECT_GT(inkTop, 80);
  EXPECT_LT(inkBottom, 160);
}

INSTANTIATE_TEST_SUITE_P(Both, GeneratedFonts, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                           return std::string(info.param.mipmaps ? "Default" : "Loading");
                         });
