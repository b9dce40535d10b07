// Text rendering with FreeType for the font images and the credit images.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "tools/datagen.h"

// Returns the result untouched when FreeType, the face or the pixel size fails, or when no glyph
// leaves ink; otherwise a tight crop of the text's 8-bit coverage, with its baseline row.
Coverage renderText(const std::string& fontPath, const std::string& text, int emWidth, int emHeight) {
  Coverage result;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return result;
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, FT_UInt(emWidth), FT_UInt(emHeight)) != 0) {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return result;
  }
  // Lay the glyphs out on a canvas with generous margins, then crop to the ink.
  const int ascent = int(face->size->metrics.ascender >> 6);
  // FreeType gives the descender as a negative 26.6 fixed-point value, so it is negated, and the
  // shift by 6 turns it into whole pixels.
  const int descent = int(-face->size->metrics.descender >> 6);
  const int margin = emWidth + 4;
  // A first pass sums the advances only to size the canvas; a character that fails to load adds
  // nothing here and is skipped when drawing.
  int penWidth = 0;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0) penWidth += int(face->glyph->advance.x >> 6);
  }
  const int canvasW = penWidth + 2 * margin, canvasH = ascent + descent + 2 * margin;
  std::vector<uint8_t> canvas(size_t(canvasW) * canvasH, 0);
  int pen = margin;
  const int baseline = margin + ascent;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bitmap = g->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned col = 0; col < bitmap.width; ++col) {
        // bitmap_top counts up from the baseline, so rows go down from baseline minus it.
        int x = pen + g->bitmap_left + int(col), y = baseline - g->bitmap_top + int(row);
        if (x < 0 || y < 0 || x >= canvasW || y >= canvasH) continue;
        uint8_t& dst = canvas[size_t(y) * canvasW + x];
        // Taking the maximum keeps overlapping glyph edges from erasing each other's ink.
        dst = std::max(dst, bitmap.buffer[row * bitmap.pitch + col]);
      }
    }
    pen += int(g->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // The bounds start inverted so any inked pixel tightens them; x1 still -1 means an empty canvas.
  int x0 = canvasW, y0 = canvasH, x1 = -1, y1 = -1;
  for (int y = 0; y < canvasH; ++y) {
    for (int x = 0; x < canvasW; ++x) {
      if (!canvas[size_t(y) * canvasW + x]) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return result;
  result.width = x1 - x0 + 1;
  result.height = y1 - y0 + 1;
  // Baseline measured from the cropped top row.
  result.baseline = baseline - y0;
  result.values.resize(size_t(result.width) * result.height);
  for (int y = 0; y < result.height; ++y) {
    std::copy_n(&canvas[size_t(y + y0) * canvasW + x0], result.width, &result.values[size_t(y) * result.width]);
  }
  return result;
}

void stampCoverage(Image& image, const Coverage& coverage, float cx, float cy, float opacity) {
  // Centres the coverage on (cx, cy): width 41 at cx 100 gives left lround(79.5) = 80.
  stampCoverageAt(image, coverage, int(std::lround(cx - coverage.width * 0.5f)),
                  int(std::lround(cy - coverage.height * 0.5f)), opacity);
}

void stampCoverageAt(Image& image, const Coverage& coverage, int left, int top, float opacity) {
  for (int y = 0; y < coverage.height; ++y) {
    for (int x = 0; x < coverage.width; ++x) {
      int px = left + x, py = top + y;
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      float a = coverage.values[size_t(y) * coverage.width + x] / 255.0f * opacity;
      uint8_t* p = image.at(px, py);
      if (image.channels == 4) {
        // White over whatever alpha is there: the colour of text images is white everywhere.
        p[0] = p[1] = p[2] = 255;
        // Alpha is composited over what is there: a = 0.5 over 0 gives 128, and 255 stays 255.
        p[3] = uint8_t(std::lround(255.0f * (a + p[3] / 255.0f * (1.0f - a))));
      } else {
        // Without alpha, each channel only rises toward the text's white, never darkens.
        for (int c = 0; c < 3; ++c) p[c] = std::max(p[c], uint8_t(std::lround(a * 255.0f)));
      }
    }
  }
}

bool canRenderWith(const std::string& fontPath) { return renderText(fontPath, "H", 32, 32).height != 0; }
