// Bitmap-font text: the layout measured through a glyph callback that reads the translation each
// glyph is drawn at, and the pixels of a small synthetic glyph grid drawn with both blending paths.
#include "engine/bitmap_font.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/capabilities.h"
#include "support/gl_test_window.h"

namespace {

struct GlyphSeen {
  float x, y, z;  // translation of the modelview matrix when the callback runs
  float param, column, line;
};
std::vector<GlyphSeen> seen;

void recordGlyph(float param, float column, float line) {
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  seen.push_back({m[12], m[13], m[14], param, column, line});
}

// Records, then turns and moves the matrix: only this glyph may be affected.
void recordAndDisturb(float param, float column, float line) {
  recordGlyph(param, column, line);
  glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
  glTranslatef(5.0f, 5.0f, 5.0f);
}

// A 64 x 32 RGBA glyph grid of 4 x 2 cells of 16 x 16 pixels from character 'A'. Cell (c, r): red
// 40 + 50c, green 50 + 100r, blue 255 in the cell's upper half (first file rows) and 0 in the lower
// half, alpha 255, except the cell's two leftmost columns, which are transparent.
std::vector<uint8_t> glyphGrid() {
  std::vector<uint8_t> texels(64 * 32 * 4, 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* t = &texels[(y * 64 + x) * 4];
      const int c = x / 16, r = y / 16;
      t[0] = static_cast<uint8_t>(40 + 50 * c);
      t[1] = static_cast<uint8_t>(50 + 100 * r);
      t[2] = (y % 16) < 8 ? 255 : 0;
      t[3] = (x % 16) < 2 ? 0 : 255;
    }
  }
  return texels;
}

FontDesc gridDesc() {
  FontDesc desc;
  desc.textureName = "grid";
  desc.firstChar = 'A';
  desc.columns = 4;
  desc.rows = 2;
  desc.glyphTexWidth = 16.0f / 64;
  desc.glyphTexHeight = 16.0f / 32;
  desc.texOffsetX = 8.0f / 64;
  desc.texOffsetY = 8.0f / 32;
  desc.cellStepX = 16.0f / 64;
  desc.cellStepY = 16.0f / 32;
  return desc;
}

class BitmapFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(64, 64));
    const std::vector<uint8_t> texels = glyphGrid();
    textures.createFromMemory(texels.data(), "grid", 64, 32, 4);
    TextureRecord* record = textures.find("grid");
    record->minFilter = GL_NEAREST;
    record->magFilter = GL_NEAREST;
    seen.clear();
  }
  void TearDown() override { hasBlendFuncSeparate = false; }
  TextureManager textures;
};

}  // namespace

TEST_F(BitmapFontTest, LayoutPlacesGlyphCentres) {
  struct Case {
    const char* name;
    std::string text;
    bool centred;
    float x, advance, scaleX;
    int startColumn, startLine;
    std::vector<std::pair<float, float>> centres;  // along right, along up
    int endColumn, endLine;
  };
  const std::vector<Case> cases = {
      {"two letters", "AB", false, 0, 0, 1, 0, 0, {{0.055f, 0}, {0.165f, 0}}, 2, 0},
      {"centred with a space", "A B", true, 0, 0, 1, 0, 0, {{-0.11f, 0}, {0.11f, 0}}, 3, 0},
      {"centred lines", "AB\nCD", true, 0, 0, 1, 0, 0,
       {{-0.055f, 0}, {0.055f, 0}, {-0.055f, 0.06f}, {0.055f, 0.06f}}, 2, 1},
      {"centred lines of different length", "ABC\nD", true, 0, 0, 1, 0, 0,
       {{-0.11f, 0}, {0, 0}, {0.11f, 0}, {0, 0.06f}}, 1, 1},
      {"newline resets the column", "A\nB", false, 0, 0, 1, 5, 2,
       {{0.605f, 0.12f}, {0.055f, 0.18f}}, 1, 3},
      {"advance 0 falls back", "AB", false, 0, 0, 1, 0, 0, {{0.055f, 0}, {0.165f, 0}}, 2, 0},
      {"advance replaces", "AB", false, 0, 0.2f, 1, 0, 0, {{0.1f, 0}, {0.3f, 0}}, 2, 0},
      {"scaleX and x offset", "AB", false, 1, 0, 2, 0, 0, {{0.33f, 0}, {0.55f, 0}}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapFont font(&textures, gridDesc());
    font.setCursor(c.startColumn, c.startLine);
    seen.clear();
    glLoadIdentity();
    font.drawText(c.text, c.centred, c.x, c.advance, c.scaleX, 1.0f, recordGlyph, 0.5f, 0);
    ASSERT_EQ(seen.size(), c.centres.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_NEAR(seen[i].x, c.centres[i].first, 1e-5f) << "glyph " << i;
      EXPECT_NEAR(seen[i].y, c.centres[i].second, 1e-5f) << "glyph " << i;
      EXPECT_EQ(seen[i].param, 0.5f);
    }
    EXPECT_EQ(font.column, c.endColumn);
    EXPECT_EQ(font.line, c.endLine);
  }
}

TEST_F(BitmapFontTest, PlacementVectorsAndCallbackArguments) {
  BitmapFont font(&textures, gridDesc());
  font.setPlacement(Vec3(1, 2, 3), Vec3(0, 0, 2), Vec3(0, -1, 0));
  font.setMetrics(0.1f, 0.05f, 0.5f, 0.25f);
  font.setCursor(1, 2);
  glLoadIdentity();
  font.drawText("AB", false, 0, 0, 1, 1, recordAndDisturb, 7.0f, 0);
  ASSERT_EQ(seen.size(), 2u);
  // Column 1 and 2 of line 2: right * 0.5 * (column + 0.5), up * 0.5.
  EXPECT_NEAR(seen[0].x, 1.0f, 1e-5f);
  EXPECT_NEAR(seen[0].y, 1.5f, 1e-5f);
  EXPECT_NEAR(seen[0].z, 3.0f + 2.0f * 0.5f * 1.5f, 1e-5f);
  // The first glyph's callback turned and moved the matrix; the second glyph does not see it.
  EXPECT_NEAR(seen[1].x, 1.0f, 1e-5f);
  EXPECT_NEAR(seen[1].z, 3.0f + 2.0f * 0.5f * 2.5f, 1e-5f);
  EXPECT_EQ(seen[0].column, 1.0f);
  EXPECT_EQ(seen[1].column, 2.0f);
  EXPECT_EQ(seen[1].line, 2.0f);
  EXPECT_EQ(seen[1].param, 7.0f);
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 0.0f);  // the matrix is popped after each glyph
}

TEST_F(BitmapFontTest, OffsetIsSummedBeforeItIsAddedToThePosition) {
  // Along x: position 1, half an advance of 2^-24 along right, one line of 2^-24 along up. Each
  // term alone is half a float step at 1 and rounds away; their sum is a whole step.
  const float tiny = std::ldexp(1.0f, -24);
  BitmapFont font(&textures, gridDesc());
  font.setPlacement(Vec3(1, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 0));
  font.setMetrics(0.1f, 0.05f, 2.0f * tiny, tiny);
  font.setCursor(0, 1);
  glLoadIdentity();
  font.drawText("A", false, 0, 0, 1, 1, recordGlyph, 0, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].x, std::nextafter(1.0f, 2.0f));
}

TEST_F(BitmapFontTest, GridCellsAndCharactersOutsideIt) {
  BitmapFont font(&textures, gridDesc());
  const GlyphCell g = font.cellOf('G');  // index 6: column 2, row 1
  EXPECT_TRUE(g.inGrid);
  EXPECT_FLOAT_EQ(g.u, 2 * 16.0f / 64 + 8.0f / 64);
  EXPECT_FLOAT_EQ(g.v, 16.0f / 32 + 8.0f / 32);
  EXPECT_FALSE(font.cellOf('@').inGrid);                     // before the first cell
  EXPECT_FALSE(font.cellOf('I').inGrid);                     // past 4 x 2 cells
  EXPECT_FALSE(font.cellOf(static_cast<char>(0xC4)).inGrid);  // a negative byte
  // Characters outside the grid draw nothing but take their slot.
  font.drawText("A@B", false, 0, 0, 1, 1, recordGlyph, 0, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].column, 2.0f);
}

TEST_F(BitmapFontTest, DrawsTheRightCellsUprightWithBothBlendingPaths) {
  for (bool separate : {true, false}) {
    SCOPED_TRACE(separate ? "separate blending" : "two passes");
    hasBlendFuncSeparate = separate;
    resetTestGlState();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    BitmapFont font(&textures, gridDesc());
    // Glyph boxes of 16 x 16 pixels; B at x 0..15, G at x 16..31, rows 8..23 from the top.
    font.setPlacement(Vec3(-1.0f, 0.5f, 0.0f), Vec3(1, 0, 0), Vec3(0, -1, 0));
    font.setMetrics(0.5f, 0.5f, 0.5f, 0.5f);
    font.drawText("BG");
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);

    const TestImage image = readWindow();
    writeTestPicture(separate ? "bitmap_font_separate" : "bitmap_font_two_passes", image);
    struct Probe {
      int x, y;
      uint8_t r, g, b, a;
    };
    const Probe probes[] = {
        {8, 10, 90, 50, 255, 255},    // B (cell column 1, row 0), upper half
        {8, 21, 90, 50, 0, 255},      // B, lower half
        {24, 10, 140, 150, 255, 255}, // G (cell column 2, row 1), upper half
        {24, 21, 140, 150, 0, 255},   // G, lower half
        {0, 12, 0, 0, 0, 0},          // transparent columns of B's cell
        {17, 12, 0, 0, 0, 0},         // and of G's
        {40, 12, 0, 0, 0, 0},         // nothing drawn beyond
        {8, 4, 0, 0, 0, 0},           // nor above
    };
    for (const Probe& p : probes) {
      const uint8_t* px = image.at(p.x, p.y);
      EXPECT_NEAR(px[0], p.r, 1) << p.x << "," << p.y;
      EXPECT_NEAR(px[1], p.g, 1) << p.x << "," << p.y;
      EXPECT_NEAR(px[2], p.b, 1) << p.x << "," << p.y;
      EXPECT_NEAR(px[3], p.a, 1) << p.x << "," << p.y;
    }
  }
}

TEST_F(BitmapFontTest, MissingGlyphTextureDrawsNothing) {
  FontDesc desc = gridDesc();
  desc.textureName = "not loaded";
  BitmapFont font(&textures, desc);
  resetTestGlState();
  glEnable(GL_ALPHA_TEST);
  font.drawText("AB\nC", false, 0, 0, 1, 1, recordGlyph, 0, 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_EQ(font.column, 1);
  EXPECT_EQ(font.line, 1);
  const TestImage image = readWindow();
  for (size_t i = 0; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 0);
}

TEST_F(BitmapFontTest, BlendModesSetTheBlendFunction) {
  struct Case {
    bool separate;
    int blendMode;
    GLint src, dst, srcAlpha, dstAlpha;  // after drawing one glyph
  };
  const Case cases[] = {
      {true, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      {false, 0, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},  // alpha pass last
      {true, 1, GL_SRC_COLOR, GL_DST_ALPHA, GL_SRC_COLOR, GL_DST_ALPHA},
      {false, 1, GL_SRC_COLOR, GL_DST_ALPHA, GL_SRC_COLOR, GL_DST_ALPHA},
      {true, 7, GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_SRC_COLOR},  // other modes keep the function
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blendMode) + (c.separate ? " separate" : " two passes"));
    hasBlendFuncSeparate = c.separate;
    resetTestGlState();
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    BitmapFont font(&textures, gridDesc());
    font.drawText("A", false, 0, 0, 1, 1, nullptr, 0, c.blendMode);
    GLint src = 0, dst = 0, srcAlpha = 0, dstAlpha = 0, envMode = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(src, c.src);
    EXPECT_EQ(dst, c.dst);
    EXPECT_EQ(srcAlpha, c.srcAlpha);
    EXPECT_EQ(dstAlpha, c.dstAlpha);
    EXPECT_EQ(envMode, GL_MODULATE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  }
}
