// Drawing primitives of the dialog window on an SDL software surface: filled and framed rectangles,
// the focus rectangle, text in a TrueType font, a check mark and arrow glyphs. Everything is clipped
// to the surface; text is clipped to the rectangle it is given.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace dialog {

struct Colour {
  uint8_t red, green, blue;
};

// The look of the controls.
namespace palette {
constexpr Colour kFace = {212, 208, 200};
constexpr Colour kFacePressed = {184, 180, 172};
constexpr Colour kFrame = {64, 64, 64};
constexpr Colour kShadow = {128, 128, 128};
constexpr Colour kWindow = {255, 255, 255};
constexpr Colour kText = {0, 0, 0};
constexpr Colour kHighlight = {10, 36, 106};
constexpr Colour kHighlightText = {255, 255, 255};
}  // namespace palette

enum class Align { Left, Centre };

class Painter {
 public:
  // `font` may be null: text is then not drawn.
  Painter(SDL_Surface* surface, TTF_Font* font) : surface_(surface), font_(font) {}

  void fill(const Rect& r, Colour c);
  // A one-pixel frame just inside `r`.
  void frame(const Rect& r, Colour c);
  // A dotted one-pixel frame just inside `r` (every other pixel), as keyboard focus shows.
  void dottedFrame(const Rect& r, Colour c);
  // One line of text, vertically centred in `r`, starting `inset` pixels inside its left edge or
  // centred; clipped to `r`. Returns the rectangle the text covers (empty without a font or text).
  Rect text(const std::string& text, const Rect& r, Align align, Colour c, int inset = 0);
  // A tick filling most of the square `box`.
  void checkMark(const Rect& box, Colour c);
  // A small solid triangle centred in `r`, pointing down (or up).
  void arrow(const Rect& r, bool down, Colour c);
  // Copies an RGB canvas to the surface at (0, 0).
  void canvas(const Bitmap& bitmap);

 private:
  SDL_Surface* surface_;
  TTF_Font* font_;
};

}  // namespace dialog
