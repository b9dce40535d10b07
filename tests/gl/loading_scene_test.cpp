// The loading screen: one frame drawn from font images the test makes itself. A font of colour-coded
// blocks lets the test read the letters' order from the picture; a font rendered from DejaVu Sans
// gives a picture a person can read.
#include "framework/loading_scene.h"

#include <GL/glew.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/png_file.h"
#include "support/gl_test_window.h"
#include "working_folder.h"

namespace {

constexpr int kImageSize = 1024;


// The loading font's layout in pixels: 16 cells a row from character 32, step 62.4 x 57, first
// centre (43, 37), glyph box 38 x 55. `paint` draws one character into its box, given the box's
// upper left corner.
using GlyphPainter = std::function<void(std::vector<uint8_t>& image, char ch, int left, int top)>;

void writeLoadingFont(const GlyphPainter& paint) {
  std::vector<uint8_t> image(kImageSize * kImageSize * 4, 0);
  for (int ch = 33; ch < 127; ++ch) {
    const int index = ch - 32;
    const float centreX = 43.0f + (index % 16) * 62.4f;
    const float centreY = 37.0f + (index / 16) * 57.0f;
    paint(image, static_cast<char>(ch), static_cast<int>(centreX - 19.0f),
          static_cast<int>(centreY - 27.5f));
  }
  ASSERT_EQ(writePngRgba("images/font2.png", kImageSize, kImageSize, image.data()), 0);
}

void fillRect(std::vector<uint8_t>& image, int left, int top, int width, int height,
              const uint8_t rgb[3]) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      uint8_t* t = &image[(static_cast<size_t>(y) * kImageSize + x) * 4];
      t[0] = rgb[0];
      t[1] = rgb[1];
      t[2] = rgb[2];
      t[3] = 255;
    }
  }
}

// Colour codes of the characters of the loading text.
const std::string kCodedChars = "Loadng.i";
const uint8_t kCodes[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 0},
                              {0, 255, 255}, {255, 128, 0}, {255, 255, 255}, {255, 0, 255}};

// A narrow upright block in the character's colour: tall for letters, a small square low in the
// box for the dot.
void paintCodedBlock(std::vector<uint8_t>& image, char ch, int left, int top) {
  const size_t code = kCodedChars.find(ch);
  if (code == std::string::npos) return;
  if (ch == '.') {
    fillRect(image, left + 17, top + 40, 4, 6, kCodes[code]);
  } else {
    fillRect(image, left + 17, top + 8, 4, 40, kCodes[code]);
  }
}

// The character whose colour code is nearest to a drawn pixel's hue; 0 for a dark pixel.
char classify(const uint8_t* px) {
  const int peak = std::max({px[0], px[1], px[2]});
  if (peak < 48) return 0;
  char best = 0;
  float bestDistance = 1e9f;
  for (size_t i = 0; i < kCodedChars.size(); ++i) {
    float distance = 0;
    for (int k = 0; k < 3; ++k) {
      const float d = px[k] / static_cast<float>(peak) - kCodes[i][k] / 255.0f;
      distance += d * d;
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = kCodedChars[i];
    }
  }
  return best;
}

// The characters of the picture from left to right: each run of at least two neighbouring columns
// that share their most frequent character is one glyph (single columns where two glyphs' filtered
// edges overlap are ignored).
std::string readLeftToRight(const TestImage& image) {
  std::vector<char> columns(image.width, 0);
  for (int x = 0; x < image.width; ++x) {
    int counts[256] = {};
    for (int y = 0; y < image.height; ++y) {
      const char c = classify(image.at(x, y));
      if (c) ++counts[static_cast<unsigned char>(c)];
    }
    int most = 1;  // a column needs two pixels of one character
    for (int c = 1; c < 256; ++c) {
      if (counts[c] > most) {
        most = counts[c];
        columns[x] = static_cast<char>(c);
      }
    }
  }
  std::string text;
  for (int x = 0; x < image.width;) {
    int end = x;
    while (end < image.width && columns[end] == columns[x]) ++end;
    if (columns[x] && end - x >= 2 && (text.empty() || text.back() != columns[x] || columns[x] == '.')) {
      text += columns[x];
    }
    x = end;
  }
  return text;
}

// The picture as a person sees it: alpha made opaque (the loading frame clears alpha to 0).
TestImage opaque(TestImage image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

class LoadingSceneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(openTestWindow(320, 240)); }
};

}  // namespace

TEST_F(LoadingSceneTest, FrameReadsLoadingLeftToRight) {
  WorkingFolder folder("loading_scene/coded");
  writeLoadingFont(paintCodedBlock);
  LoadingScene scene(nullptr, "Loading");
  ASSERT_NE(scene.textures->find("basicOutputFont"), nullptr);
  EXPECT_EQ(scene.name, "Loading");

  const float phaseBefore = loadingPhase;
  scene.render(0, 0);
  const TestImage image = readWindow();
  writeTestPicture("loading_frame_coded", opaque(image));
  EXPECT_EQ(readLeftToRight(image), "Loading...");
  EXPECT_FLOAT_EQ(loadingPhase, phaseBefore + 0.15f);
  // Upright: the dots sit low, level with the letters' lower part.
  double dotRows = 0, dots = 0, letterRows = 0, letters = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const char c = classify(image.at(x, y));
      if (c == '.') dotRows += y, ++dots;
      if (c && c != '.') letterRows += y, ++letters;
    }
  }
  ASSERT_GT(dots, 0);
  ASSERT_GT(letters, 0);
  EXPECT_GT(dotRows / dots, letterRows / letters + 5);

  // The text sits at z = sin(loadingPhase) * 2.3 - 12 in front of the camera; the letters are grey
  // (the wobble's 0.5 .. 1.0) and nothing is left of the alpha test.
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_NEAR(m[14], std::sin(loadingPhase) * 2.3f - 12.0f, 1e-5f);
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  // A later frame moves the text by another 0.15 of phase.
  scene.render(40, 40);
  EXPECT_FLOAT_EQ(loadingPhase, phaseBefore + 0.30f);
  EXPECT_EQ(readLeftToRight(readWindow()), "Loading...");
}

TEST_F(LoadingSceneTest, FrameFromARenderedFont) {
  WorkingFolder folder("loading_scene/dejavu");
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* ttf = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 44);
  ASSERT_NE(ttf, nullptr);
  writeLoadingFont([ttf](std::vector<uint8_t>& image, char ch, int left, int top) {
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface* glyph = TTF_RenderGlyph_Blended(ttf, static_cast<Uint16>(ch), white);
    if (!glyph) return;
    SDL_LockSurface(glyph);
    // The loading text sets its letters 12.7 texels apart: squeeze the rendered glyph (font height
    // tall, advance wide) to 30 % of its width, averaging the covered source columns, and centre it
    // in the 38 x 55 box.
    const int squeezedWidth = std::max(1, glyph->w * 3 / 10);
    const int offsetX = left + (38 - squeezedWidth) / 2;
    const int offsetY = top + (55 - glyph->h) / 2;
    for (int y = 0; y < glyph->h; ++y) {
      for (int x = 0; x < squeezedWidth; ++x) {
        const int ix = offsetX + x, iy = offsetY + y;
        if (ix < left || ix >= left + 38 || iy < top || iy >= top + 55) continue;
        const int from = x * glyph->w / squeezedWidth;
        const int to = std::max(from + 1, (x + 1) * glyph->w / squeezedWidth);
        int coverage = 0;
        for (int sx = from; sx < to; ++sx) {
          const Uint32 pixel = *reinterpret_cast<const Uint32*>(
              static_cast<const uint8_t*>(glyph->pixels) + y * glyph->pitch + sx * 4);
          Uint8 r, g, b, a;
          SDL_GetRGBA(pixel, glyph->format, &r, &g, &b, &a);
          coverage += a;
        }
        uint8_t* t = &image[(static_cast<size_t>(iy) * kImageSize + ix) * 4];
        t[0] = t[1] = t[2] = 255;
        t[3] = static_cast<uint8_t>(coverage / (to - from));
      }
    }
    SDL_UnlockSurface(glyph);
    SDL_FreeSurface(glyph);
  });
  TTF_CloseFont(ttf);
  TTF_Quit();

  LoadingScene scene(nullptr, "Loading");
  scene.render(0, 0);
  const TestImage image = readWindow();
  writeTestPicture("loading_frame_dejavu", opaque(image));
  // Grey letters across the middle of the picture; the rest black.
  int lit = 0, minX = image.width, maxX = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* px = image.at(x, y);
      EXPECT_EQ(px[0], px[1]);
      EXPECT_EQ(px[1], px[2]);
      if (px[0] > 64) {
        ++lit;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  }
  EXPECT_GT(lit, 200);
  EXPECT_GT(maxX - minX, image.width / 3);
}

// The same frame from the font image the data generator makes for the demo: it must read "Loading..."
// too (a picture to look at, and a check that the image fits the grid).
TEST_F(LoadingSceneTest, FrameFromTheDemosFontImage) {
  const std::string generated = std::string(VELMORA_RUN_DIR) + "/images/font2.png";
  ASSERT_TRUE(std::filesystem::exists(generated)) << "no generated data at " << generated;
  WorkingFolder folder("loading_scene/generated");
  std::filesystem::copy_file(generated, "images/font2.png");
  LoadingScene scene(nullptr, "Loading");
  ASSERT_NE(scene.textures->find("basicOutputFont"), nullptr);
  scene.render(0, 0);
  const TestImage image = readWindow();
  writeTestPicture("loading_frame_generated", opaque(image));
  int lit = 0;
  for (size_t i = 0; i < image.rgba.size(); i += 4) lit += image.rgba[i] > 64;
  EXPECT_GT(lit, 200);
}

TEST_F(LoadingSceneTest, MissingFontImageDrawsNothing) {
  WorkingFolder folder("loading_scene/missing");
  testing::internal::CaptureStdout();
  LoadingScene scene(nullptr, "Loading");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: font image ./images/font2.png not loaded: File open failed: No such file or directory.\n");
  ASSERT_NE(scene.font, nullptr);
  EXPECT_EQ(scene.textures->find("basicOutputFont"), nullptr);
  scene.render(0, 0);
  const TestImage image = readWindow();
  for (size_t i = 0; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 0);
}

TEST(LoadingFonts, GridsFollowTheImageSize) {
  const FontDesc square = loadingFontDesc(1024, 1024);
  const FontDesc wide = loadingFontDesc(2048, 1024);
  EXPECT_EQ(square.textureName, "basicOutputFont");
  EXPECT_EQ(square.firstChar, 32);
  EXPECT_EQ(square.columns, 16);
  EXPECT_EQ(square.rows, 9);
  EXPECT_FLOAT_EQ(square.glyphTexWidth, 38.0f / 1024);
  EXPECT_FLOAT_EQ(square.texOffsetY, 37.0f / 1024);
  EXPECT_FLOAT_EQ(square.cellStepX, 62.4f / 1024);
  EXPECT_FLOAT_EQ(wide.glyphTexWidth, square.glyphTexWidth / 2);
  EXPECT_FLOAT_EQ(wide.texOffsetX, square.texOffsetX / 2);
  EXPECT_FLOAT_EQ(wide.cellStepX, square.cellStepX / 2);
  EXPECT_FLOAT_EQ(wide.cellStepY, square.cellStepY);

  const FontDesc basic = defaultFontDesc(2048, 1024);
  EXPECT_EQ(basic.rows, 14);
  EXPECT_FLOAT_EQ(basic.glyphTexWidth, 58.0f / 2048);
  EXPECT_FLOAT_EQ(basic.glyphTexHeight, 54.0f / 1024);
  EXPECT_FLOAT_EQ(basic.texOffsetX, 39.0f / 2048);
  EXPECT_FLOAT_EQ(basic.texOffsetY, 30.0f / 1024);
  EXPECT_FLOAT_EQ(basic.cellStepX, 80.0f / 2048);
  EXPECT_FLOAT_EQ(basic.cellStepY, 58.5f / 1024);
}

TEST_F(LoadingSceneTest, LoadingThreadEndsAtOnceWithoutASecondContext) {
  const Uint32 before = SDL_GetTicks();
  EXPECT_EQ(loadingThread(nullptr), 0);
  SDL_Thread* thread = startLoadingThread(nullptr);
  ASSERT_NE(thread, nullptr);
  int result = -1;
  SDL_WaitThread(thread, &result);
  EXPECT_EQ(result, 0);
  EXPECT_LT(SDL_GetTicks() - before, 1000u);
}
