// The two font images: white glyphs (alpha = coverage) of DejaVu Sans Bold in fixed grids.
//
// Each printable ASCII character c (32 .. 126) sits in cell index c - 32, cell (index % 16,
// index / 16). Its glyph is centred horizontally on the cell centre (the letters of the loading text
// are fitted to their frame, below) and stands on a common baseline placed so that capital letters
// are centred vertically; no ink leaves the cell's glyph box, which is exactly the texture rectangle
// the font draws for the character.
#include <cmath>
#include <iostream>
#include <vector>

#include "tools/datagen.h"

namespace {

// A character drawn at its own width and moved sideways in its box.
struct LetterFit {
  char ch;
  int emWidth;  // FreeType pixel width in place of the grid's
  float shift;  // texels to the right of the centred place
};

struct FontGrid {
  const char* file;
  int width, height;           // image size in pixels
  float offsetX, offsetY;      // centre of the first cell
  float stepX, stepY;          // distance between cell centres
  float boxW, boxH;            // glyph box around each centre
  int emWidth, emHeight;       // FreeType pixel sizes
  std::vector<LetterFit> fits;  // characters that differ from the grid's sizes and centring
};

// The loading-screen font draws one text only: "Loading..." in its single frame, where each glyph
// stands at its own depth and turn (the wobble depends on the column alone at time 0) and the
// letters' quads, 1.5 units wide, follow each other 0.5 units apart. Seen through that frame's
// projection a texel of "d" is half again as wide as one of "g", and the letters' centres fall
// unevenly ("o", "a" and "d" crowd, gaps open after "L" and "i"). Each letter of the word is
// therefore rendered at a width that gives every letter the same screen width per texel (about
// 2.8 pixels at 800 x 600), and moved inside its box so that the gaps between neighbouring letters
// come out equal, the gap from "g" to the first dot included (the three dots share one image; the
// frame itself spaces them). Values measured from the frame's layout; the generated-font test draws
// that frame and checks the gaps.
const std::vector<LetterFit> kLoadingFits = {
    {'L', 12, -2.95f}, {'o', 14, -7.15f}, {'a', 13, 0.65f}, {'d', 12, 7.3f},
    {'i', 13, 5.05f},  {'n', 16, -1.95f}, {'g', 18, -1.3f},  {'.', 17, 0.0f},
};

// The default font (editor and scene text) and the loading-screen font. The loading font's quads
// are drawn wider than its box, so its glyphs are rendered narrower to look right on screen.
const FontGrid kGrids[] = {
    {"fonge3bb.png", 2048, 1024, 39.0f, 30.0f, 80.0f, 58.5f, 58.0f, 54.0f, 34, 42, {}},
    {"font2.png", 1024, 1024, 43.0f, 37.0f, 62.4f, 57.0f, 38.0f, 55.0f, 14, 42, kLoadingFits},
};

const LetterFit* fitOf(const FontGrid& grid, char ch) {
  for (const LetterFit& fit : grid.fits) {
    if (fit.ch == ch) return &fit;
  }
  return nullptr;
}

// Copies the coverage into the image, keeping only the part inside the box [x0, x1) x [y0, y1);
// returns how many inked pixels fell outside.
int stampClipped(Image& image, const Coverage& glyph, int left, int top, int x0, int y0, int x1, int y1) {
  int clipped = 0;
  Coverage inside = glyph;
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      int px = left + x, py = top + y;
      uint8_t& v = inside.values[size_t(y) * glyph.width + x];
      if (v && (px < x0 || py < y0 || px >= x1 || py >= y1)) {
        ++clipped;
        v = 0;
      }
    }
  }
  stampCoverageAt(image, inside, left, top, 1.0f);
  return clipped;
}

// The coverage moved right by `fraction` of a pixel (0 .. 1), one column wider: each column takes its
// share of the column to its left.
Coverage shiftedRight(const Coverage& glyph, float fraction) {
  Coverage moved = glyph;
  moved.width = glyph.width + 1;
  moved.values.assign(size_t(moved.width) * moved.height, 0);
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < moved.width; ++x) {
      const float own = x < glyph.width ? glyph.values[size_t(y) * glyph.width + x] : 0.0f;
      const float left = x > 0 ? glyph.values[size_t(y) * glyph.width + x - 1] : 0.0f;
      moved.values[size_t(y) * moved.width + x] = uint8_t(std::lround(own * (1 - fraction) + left * fraction));
    }
  }
  return moved;
}

bool renderGrid(const FontGrid& grid, const std::string& folder, const std::string& fontPath) {
  Image image(grid.width, grid.height, 4);
  // Transparent white background, so filtering at glyph edges does not darken the colour.
  for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 255;
  const Coverage capital = renderText(fontPath, "H", grid.emWidth, grid.emHeight);
  if (capital.height == 0) {
    std::cerr << "velmora_datagen: cannot render with " << fontPath << "\n";
    return false;
  }
  int clipped = 0;
  for (int c = 33; c < 127; ++c) {
    const int index = c - 32, column = index % 16, row = index / 16;
    const float cx = grid.offsetX + column * grid.stepX, cy = grid.offsetY + row * grid.stepY;
    const LetterFit* fit = fitOf(grid, char(c));
    Coverage glyph =
        renderText(fontPath, std::string(1, char(c)), fit ? fit->emWidth : grid.emWidth, grid.emHeight);
    if (glyph.height == 0) continue;
    const float baselineY = cy + capital.height * 0.5f;
    int left = int(std::lround(cx - glyph.width * 0.5f));
    if (fit) {
      const float whole = std::floor(fit->shift);
      left += int(whole);
      if (fit->shift > whole) glyph = shiftedRight(glyph, fit->shift - whole);
    }
    const int top = int(std::lround(baselineY)) - glyph.baseline;
    const int x0 = int(std::ceil(cx - grid.boxW * 0.5f)), x1 = int(std::floor(cx + grid.boxW * 0.5f));
    const int y0 = int(std::ceil(cy - grid.boxH * 0.5f)), y1 = int(std::floor(cy + grid.boxH * 0.5f));
    clipped += stampClipped(image, glyph, left, top, x0 + 1, y0 + 1, x1 - 1, y1 - 1);
  }
  if (clipped) std::cerr << "velmora_datagen: " << clipped << " glyph pixels clipped in " << grid.file << "\n";
  return writePng(folder + "/" + grid.file, image);
}

}  // namespace

int generateFonts(const std::string& folder, const std::string& fontPath) {
  for (const FontGrid& grid : kGrids) {
    if (!renderGrid(grid, folder, fontPath)) return 1;
  }
  return 0;
}
