// Text drawn as textured quads cut from a grid of glyphs in a registry texture.
//
// The text is laid out along two free vectors, `right` and `up`, from `position`, so the same code
// draws flat screen text, tilted text and text in a scene's world. A glyph callback may move, turn or
// colour each glyph. The cursor (`column`, `line`) persists between calls: drawText starts at it and
// leaves it after the last character.
//
// Texture rows: row 0 is the first row of the font image, and a glyph's lower texture edge (v - th/2)
// is drawn at -up. Callers that want upright glyphs on screen therefore pass an `up` that points
// down the screen (the direction from one line to the next).
#pragma once

#include <string>

#include "engine/texture_manager.h"
#include "engine/vec3.h"

// The glyph grid of a font image, in texture coordinates.
struct FontDesc {
  std::string textureName;     // the glyph texture in the registry
  int firstChar = 32;          // character code of the first cell (taken as a signed byte)
  int columns = 16;            // cells per grid row
  int rows = 0;                // grid rows; cells beyond columns * rows are not drawn (0: no limit)
  float glyphTexWidth = 0.0f;  // size of one glyph
  float glyphTexHeight = 0.0f;
  float texOffsetX = 0.0f;     // centre of the first cell
  float texOffsetY = 0.0f;
  float cellStepX = 0.0f;      // distance between neighbouring cells
  float cellStepY = 0.0f;
};

// Called for each drawn glyph with the modelview matrix already moved to the glyph's centre (and
// pushed: changes last for this glyph only). Arguments: the caller's param, the glyph's column and
// line.
using GlyphCallback = void (*)(float param, float column, float line);

// Where a character's cell lies in the grid.
struct GlyphCell {
  bool inGrid;  // false for characters before the first cell or past the grid (nothing is drawn)
  float u;      // centre of the cell in texture coordinates
  float v;
};

class BitmapFont {
 public:
  // Stores the registry (not owned; it must outlive the font) and copies the grid.
  BitmapFont(TextureManager* textures, const FontDesc& desc);

  // The three vectors are stored as given (not normalised: their lengths scale the layout).
  void setPlacement(const Vec3& position, const Vec3& right, const Vec3& up);
  void setMetrics(float glyphWidth, float glyphHeight, float advance, float lineHeight);
  void setColour(float r, float g, float b);
  void setColour(const Vec3& rgb);
  void setColourAlpha(float r, float g, float b, float a);
  void setAlpha(float a);
  void setCursor(int column, int line);
  void setColumn(int column);
  void setLine(int line);

  // The cell of character `ch`: index = (ch - firstChar) over signed bytes, as an unsigned 32-bit
  // number; cell column = index mod columns, cell row = index div columns.
  GlyphCell cellOf(char ch) const;

  // Draws `text` from the cursor. A space takes a slot without drawing; a newline moves to column 0
  // of the next line. Glyph centre = position + right * (scaleX * a * (x + column - (n - 1) / 2))
  // + up * (line * lineHeight), where a is `advance` (0: the font's advance) and n is the length of
  // the current line of the text when `centred` (every character but the newline counts), else 0.
  // The quad spans scaleX * glyphWidth along right and scaleY * glyphHeight along up.
  // blendMode 0: alpha blending (with separate blending where `hasBlendFuncSeparate`, else each glyph
  // is drawn twice: colour with alpha writes off, then alpha alone); 1: glBlendFunc(GL_SRC_COLOR,
  // GL_DST_ALPHA); other values keep the current blend function.
  // Leaves behind: modelview matrix mode, lighting off, blending, GL_TEXTURE_2D and
  // GL_COLOR_MATERIAL on, texture environment GL_MODULATE, the glyph texture bound, alpha test off,
  // all colour-mask channels on. When the glyph texture is not in the registry nothing is drawn and
  // no GL state changes; the cursor still moves.
  void drawText(const std::string& text, bool centred = false, float x = 0.0f,
                float advance = 0.0f, float scaleX = 1.0f, float scaleY = 1.0f,
                GlyphCallback glyphCallback = nullptr, float param = 0.0f, int blendMode = 0);

  TextureManager* textures;  // not owned
  FontDesc desc;
  float glyphWidth;   // world units along right
  float glyphHeight;  // world units along up
  float advance;      // distance between neighbouring characters along right
  float lineHeight;   // distance between lines along up
  Vec3 right;
  Vec3 up;
  Vec3 position;      // origin of column 0, line 0
  Vec3 colour;
  float alpha;
  int line;
  int column;

 private:
  void beginDrawing(int blendMode);
  void drawGlyph(const GlyphCell& cell, const Vec3& centre, float scaleX, float scaleY,
                 GlyphCallback glyphCallback, float param, int blendMode);
};
