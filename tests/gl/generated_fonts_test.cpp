// The generated font images drawn through BitmapFont with the program's own grids: a character
// lands centred in its glyph quad, and a line of text reads as separate, evenly spaced glyphs.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

namespace {

// The loading frame as the program draws it first, from the run folder, at the program's default
// window size.
TestImage drawFirstLoadingFrame(int width, int height) {
  EXPECT_TRUE(openTestWindow(width, height));
  resetTestGlState();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(VELMORA_RUN_DIR);
  loadingPhase = 0;
  {
    LoadingScene scene(nullptr, "Loading");
    scene.render(0, 0);
  }
  std::filesystem::current_path(previous);
  return readWindow();
}

// A glyph as the picture shows it: a run of columns with ink, and the rows its ink spans.
struct InkRun {
  int left, right;  // columns [left, right)
  int top, bottom;  // rows [top, bottom)
};

// The runs of columns that hold a pixel brighter than `threshold`, left to right.
std::vector<InkRun> inkRuns(const TestImage& image, int threshold) {
  std::vector<InkRun> runs;
  for (int x = 0; x < image.width; ++x) {
    int top = image.height, bottom = 0;
    for (int y = 0; y < image.height; ++y) {
      if (image.at(x, y)[0] <= threshold) continue;
      top = std::min(top, y);
      bottom = y + 1;
    }
    if (bottom == 0) continue;
    if (runs.empty() || runs.back().right != x) runs.push_back({x, x, top, bottom});
    InkRun& run = runs.back();
    run.right = x + 1;
    run.top = std::min(run.top, top);
    run.bottom = std::max(run.bottom, bottom);
  }
  return runs;
}

}  // namespace

// "Loading..." reads as ten separate glyphs: the seven letters evenly spaced (the gap from "g" to
// the first dot as wide as those between the letters), the dots evenly spaced, and each letter of
// its own shape: "L", "d" and "i" rise above the others, "g" hangs below them.
TEST(GeneratedLoadingFont, TheLoadingFrameShowsEvenlySpacedLetters) {
  const TestImage image = drawFirstLoadingFrame(800, 600);
  writePicture("generated_font_loading_frame", image);
  const std::vector<InkRun> runs = inkRuns(image, 60);
  std::string layout;
  for (const InkRun& run : runs) {
    layout += "[" + std::to_string(run.left) + ", " + std::to_string(run.right) + ") rows [" +
              std::to_string(run.top) + ", " + std::to_string(run.bottom) + ")\n";
  }
  ASSERT_EQ(runs.size(), 10u) << "glyphs that touch or overlap merge into one run:\n" << layout;

  std::vector<int> gaps;
  for (size_t i = 1; i < runs.size(); ++i) gaps.push_back(runs[i].left - runs[i - 1].right);
  const int narrowest = *std::min_element(gaps.begin(), gaps.begin() + 7);
  const int widest = *std::max_element(gaps.begin(), gaps.begin() + 7);
  EXPECT_GE(narrowest, 10) << layout;
  EXPECT_LE(widest - narrowest, 3) << layout;
  EXPECT_LE(std::abs(gaps[8] - gaps[7]), 3) << layout;
  EXPECT_LE(gaps[7], widest + 6) << layout;

  // Letters of a legible size, each at least 12 pixels wide ("i" 6) and at most 40, and the five
  // lower-case letters of one x-height as wide as each other within a third: the frame turns the
  // glyphs by different angles, which the glyph widths make up for.
  const std::string letters = "Loading";
  int narrowLetter = 1000, wideLetter = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    const int width = runs[i].right - runs[i].left;
    EXPECT_GE(width, letters[i] == 'i' ? 6 : 12) << letters[i] << "\n" << layout;
    EXPECT_LE(width, 40) << letters[i] << "\n" << layout;
    if (std::string("oadng").find(letters[i]) == std::string::npos) continue;
    narrowLetter = std::min(narrowLetter, width);
    wideLetter = std::max(wideLetter, width);
  }
  EXPECT_LE(wideLetter * 3, narrowLetter * 4) << layout;
  // Shapes: ascenders rise at least 8 rows above the x-height, the descender of "g" hangs at least
  // 8 rows below the baseline, and the dots sit on the baseline.
  const InkRun &L = runs[0], &o = runs[1], &a = runs[2], &d = runs[3], &i = runs[4], &n = runs[5],
               &g = runs[6];
  for (const InkRun* tall : {&L, &d, &i}) {
    for (const InkRun* small : {&o, &a, &n}) EXPECT_LT(tall->top + 8, small->top) << layout;
  }
  for (const InkRun* other : {&L, &o, &a, &d, &i, &n}) EXPECT_GT(g.bottom, other->bottom + 8) << layout;
  for (size_t dot = 7; dot < 10; ++dot) {
    EXPECT_LT(runs[dot].right - runs[dot].left, 14) << layout;
    EXPECT_GT(runs[dot].top, n.top + 10) << layout;
    EXPECT_NEAR(runs[dot].bottom, n.bottom, 6) << layout;
  }
  // The text stays in the middle band of the picture.
  for (const InkRun& run : runs) {
    EXPECT_GT(run.top, 200) << layout;
    EXPECT_LT(run.bottom, 400) << layout;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, GeneratedFonts, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                           return std::string(info.param.mipmaps ? "Default" : "Loading");
                         });
