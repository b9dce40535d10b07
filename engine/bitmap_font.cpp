/*
 * Draws text as quads cut from a grid texture of glyphs, laid out along the font's `right` and
 * `up` vectors from `position`. The setters only store placement, metrics, colour and cursor;
 * `drawText` sets the GL state once through `beginDrawing`, maps each character to its grid cell
 * with `cellOf`, and sends each glyph through `drawGlyph`. Column and line stay in the members, so
 * the next call goes on from where this one stopped. Without a separate blend function each glyph
 * is drawn twice: colour first, then alpha.
 */
#include "engine/bitmap_font.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "engine/capabilities.h"

namespace {

// Characters of each line of `text` (a newline ends a line and does not count).
std::vector<int> lineLengths(const std::string& text) {
  std::vector<int> lengths(1, 0);
  for (char ch : text) {
    if (ch == '\n') {
      lengths.push_back(0);
    } else {
      ++lengths.back();
    }
  }
  return lengths;
}

bool separateBlending() { return hasBlendFuncSeparate && glBlendFuncSeparateEXT != nullptr; }

}  // namespace

BitmapFont::BitmapFont(TextureManager* textureRegistry, const FontDesc& grid)
    : textures(textureRegistry),
      desc(grid),
      glyphWidth(0.1f),
      glyphHeight(0.05f),
      advance(0.11f),
      lineHeight(0.06f),
      right(1.0f, 0.0f, 0.0f),
      up(0.0f, 1.0f, 0.0f),
      position(0.0f, 0.0f, 0.0f),
      colour(1.0f, 1.0f, 1.0f),
      alpha(1.0f),
      line(0),
      column(0) {}

void BitmapFont::setPlacement(const Vec3& newPosition, const Vec3& newRight, const Vec3& newUp) {
  position = newPosition;
  right = newRight;
  up = newUp;
}

void BitmapFont::setMetrics(float width, float height, float newAdvance, float newLineHeight) {
  glyphWidth = width;
  glyphHeight = height;
  advance = newAdvance;
  lineHeight = newLineHeight;
}

void BitmapFont::setColour(float r, float g, float b) { colour.set(r, g, b); }

void BitmapFont::setColour(const Vec3& rgb) { colour = rgb; }

void BitmapFont::setColourAlpha(float r, float g, float b, float a) {
  colour.set(r, g, b);
  alpha = a;
}

void BitmapFont::setAlpha(float a) { alpha = a; }

void BitmapFont::setCursor(int newColumn, int newLine) {
  column = newColumn;
  line = newLine;
}

void BitmapFont::setColumn(int newColumn) { column = newColumn; }

void BitmapFont::setLine(int newLine) { line = newLine; }

GlyphCell BitmapFont::cellOf(char ch) const {
  GlyphCell cell{false, 0.0f, 0.0f};
  if (desc.columns < 1) return cell;
  // Both characters are read as signed char. With firstChar ' ' (32), 'A' (65) gives index 33,
  // which is column 1, row 2 of a 16-column grid; '\t' (9) gives -23, which wraps past 0x80000000.
  const uint32_t index = static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(ch)) -
                                               static_cast<int>(static_cast<signed char>(desc.firstChar)));
  const uint32_t columns = static_cast<uint32_t>(desc.columns);
  const uint32_t cellColumn = index % columns;
  const uint32_t cellRow = index / columns;
  // A character before the first cell wraps to a huge index: never in the grid.
  cell.inGrid = index < 0x80000000u &&
                (desc.rows <= 0 || cellRow < static_cast<uint32_t>(desc.rows));
  // u and v are the centre of the glyph in the texture, since drawGlyph spreads half a glyph
  // either side of them. They are computed even for cells outside the grid; a rows value of 0 or
  // below means rows are unbounded.
  cell.u = static_cast<float>(cellColumn) * desc.cellStepX + desc.texOffsetX;
  cell.v = static_cast<float>(cellRow) * desc.cellStepY + desc.texOffsetY;
  return cell;
}

void BitmapFont::beginDrawing(int blendMode) {
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  if (blendMode == 0) {
    if (separateBlending()) {
      // Colour blends over the background as usual, while destination alpha becomes srcA + dstA(1
      // - srcA). A blendMode other than 0 or 1 leaves the blend function as it was.
      glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  } else if (blendMode == 1) {
    glBlendFunc(GL_SRC_COLOR, GL_DST_ALPHA);
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  textures->applyParameters(desc.textureName);
  glColor4f(colour.x, colour.y, colour.z, alpha);
  glEnable(GL_COLOR_MATERIAL);
}

void BitmapFont::drawGlyph(const GlyphCell& cell, const Vec3& centre, float scaleX, float scaleY,
                           GlyphCallback glyphCallback, float param, int blendMode) {
  glPushMatrix();
  glTranslatef(centre.x, centre.y, centre.z);
  if (glyphCallback) {
    // The callback runs after the translation inside the pushed matrix, so any matrix change it
    // makes applies to this glyph alone.
    glyphCallback(param, static_cast<float>(column), static_cast<float>(line));
  }
  const Vec3 hr = right * (scaleX * glyphWidth * 0.5f);
  const Vec3 hu = up * (scaleY * glyphHeight * 0.5f);
  const float halfU = desc.glyphTexWidth * 0.5f;
  const float halfV = desc.glyphTexHeight * 0.5f;
  // The corners run bottom-left, top-left, top-right, bottom-right, matching texU and texV, so
  // texture v rises along `up`.
  const Vec3 corners[4] = {Vec3() - hr - hu, Vec3() - hr + hu, hr + hu, hr - hu};
  const float texU[4] = {cell.u - halfU, cell.u - halfU, cell.u + halfU, cell.u + halfU};
  const float texV[4] = {cell.v - halfV, cell.v + halfV, cell.v + halfV, cell.v - halfV};
  const bool twoPasses = !separateBlending();
  for (int pass = 0; pass < (twoPasses ? 2 : 1); ++pass) {
    if (twoPasses) {
      // Colour first with the destination alpha kept, then the alpha channel alone.
      const GLboolean colourPass = pass == 0 ? GL_TRUE : GL_FALSE;
      // Pass 0 writes RGB with SRC_ALPHA and keeps alpha masked. Pass 1 writes alpha alone with
      // ONE, which yields the same alpha as the separate function. For blendMode 1 both passes
      // keep beginDrawing's function.
      glColorMask(colourPass, colourPass, colourPass, colourPass ? GL_FALSE : GL_TRUE);
      if (blendMode == 0) {
        glBlendFunc(pass == 0 ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
    }
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      glTexCoord2f(texU[k], texV[k]);
      glVertex3f(corners[k].x, corners[k].y, corners[k].z);
    }
    glEnd();
  }
  glPopMatrix();
}

void BitmapFont::drawText(const std::string& text, bool centred, float x, float advanceOverride,
                          float scaleX, float scaleY, GlyphCallback glyphCallback, float param,
                          int blendMode) {
  const bool drawable = textures && textures->find(desc.textureName);
  if (drawable) beginDrawing(blendMode);
  // An override of 0 falls back to the font's own advance.
  const float step = advanceOverride != 0.0f ? advanceOverride : advance;
  const std::vector<int> lengths = lineLengths(text);
  size_t textLine = 0;
  // n is the length of the current line. slot = x + column - (n - 1) / 2, so with column starting
  // at 0 and x 0, "abc" centred lands at slots -1, 0, 1 around `position`.
  int n = centred ? lengths[0] : 0;
  for (char ch : text) {
    if (ch == ' ') {
      ++column;
      continue;
    }
    if (ch == '\n') {
      ++line;
      column = 0;
      ++textLine;
      n = centred ? lengths[textLine] : 0;
      continue;
    }
    const GlyphCell cell = cellOf(ch);
    if (drawable && cell.inGrid) {
      const float slot = x + static_cast<float>(column) - static_cast<float>(n - 1) * 0.5f;
      // The offset along right and up is summed first, then added to the position.
      const Vec3 offset = right * (scaleX * step * slot) + up * (static_cast<float>(line) * lineHeight);
      const Vec3 centre = position + offset;
      drawGlyph(cell, centre, scaleX, scaleY, glyphCallback, param, blendMode);
    }
    ++column;
  }
  // Only the alpha test and colour mask are restored; blending, texturing and colour material stay
  // enabled.
  if (drawable) {
    glDisable(GL_ALPHA_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
}
