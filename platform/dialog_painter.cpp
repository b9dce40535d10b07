/*
 * Draws everything through fill, which skips empty rectangles and clamps coordinates into SDL
 * 1.2's 16-bit rectangle fields. Text is rendered by SDL_ttf into a temporary surface, blitted
 * under a clip that is restored afterwards, and freed; canvas wraps a bitmap's bytes in a borrowed
 * surface for a single blit.
 */
#include "platform/dialog_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

namespace dialog {

namespace {

// SDL_Rect has 16-bit fields; clamping keeps large values from wrapping, so a width of 70000
// becomes 65535 rather than 4464.
SDL_Rect toSdl(const Rect& r) {
  SDL_Rect s;
  s.x = static_cast<Sint16>(std::clamp(r.x, -32768, 32767));
  s.y = static_cast<Sint16>(std::clamp(r.y, -32768, 32767));
  s.w = static_cast<Uint16>(std::clamp(r.width, 0, 65535));
  s.h = static_cast<Uint16>(std::clamp(r.height, 0, 65535));
  return s;
}

}  // namespace

void Painter::fill(const Rect& r, Colour c) {
  if (r.width <= 0 || r.height <= 0) return;
  SDL_Rect s = toSdl(r);
  SDL_FillRect(surface_, &s, SDL_MapRGB(surface_->format, c.red, c.green, c.blue));
}

void Painter::frame(const Rect& r, Colour c) {
  fill({r.x, r.y, r.width, 1}, c);
  fill({r.x, r.y + r.height - 1, r.width, 1}, c);
  fill({r.x, r.y, 1, r.height}, c);
  fill({r.x + r.width - 1, r.y, 1, r.height}, c);
}

void Painter::dottedFrame(const Rect& r, Colour c) {
  for (int x = r.x; x < r.x + r.width; x += 2) {
    fill({x, r.y, 1, 1}, c);
    fill({x, r.y + r.height - 1, 1, 1}, c);
  }
  for (int y = r.y; y < r.y + r.height; y += 2) {
    fill({r.x, y, 1, 1}, c);
    fill({r.x + r.width - 1, y, 1, 1}, c);
  }
}

Rect Painter::text(const std::string& text, const Rect& r, Align align, Colour c, int inset) {
  if (!font_ || text.empty() || r.width <= 0 || r.height <= 0) return {};
  SDL_Color colour = {c.red, c.green, c.blue, 0};
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font_, text.c_str(), colour);
  if (!rendered) return {};
  Rect placed;
  placed.width = rendered->w;
  placed.height = rendered->h;
  // Offsets go negative when the text is larger than r: 100 px of text centred in 80 px starts at
  // r.x - 10, and the clip below cuts the overflow.
  placed.x = align == Align::Centre ? r.x + (r.width - rendered->w) / 2 : r.x + inset;
  placed.y = r.y + (r.height - rendered->h) / 2;
  SDL_Rect clip = toSdl(r);
  SDL_Rect previous;
  // The previous clip is restored afterwards so the text's clip does not limit later fills.
  SDL_GetClipRect(surface_, &previous);
  SDL_SetClipRect(surface_, &clip);
  SDL_Rect target = toSdl(placed);
  SDL_BlitSurface(rendered, nullptr, surface_, &target);
  SDL_SetClipRect(surface_, &previous);
  SDL_FreeSurface(rendered);
  return placed;
}

void Painter::checkMark(const Rect& box, Colour c) {
  // A tick of three-pixel-thick strokes: down from the left third, then up to the right.
  const int size = std::min(box.width, box.height);
  // For a 13 px box: left is x + 2, bottom y + 9 and step 2, so the falling stroke covers 3
  // columns and the rising one 13 - 4 - 2 = 7, that is 8 columns.
  const int left = box.x + size / 5, bottom = box.y + size * 3 / 4, step = size / 5;
  for (int i = 0; i <= step; ++i) fill({left + i, bottom - step + i - 2, 1, 3}, c);
  const int rising = size - 2 * (size / 5) - step;
  for (int i = 0; i <= rising; ++i) fill({left + step + i, bottom - i - 2, 1, 3}, c);
}

void Painter::arrow(const Rect& r, bool down, Colour c) {
  constexpr int kHalfWidth = 3;
  // Four rows of 1, 3, 5 and 7 px (reversed when pointing down), with (height - 4) / 2 rows left
  // above them.
  const int cx = r.x + r.width / 2, top = r.y + (r.height - (kHalfWidth + 1)) / 2;
  for (int i = 0; i <= kHalfWidth; ++i) {
    const int half = down ? kHalfWidth - i : i;
    fill({cx - half, top + i, 2 * half + 1, 1}, c);
  }
}

void Painter::canvas(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  // The canvas is red, green, blue bytes in memory order.
  const Uint32 red = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0x0000FF : 0xFF0000;
  const Uint32 blue = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0xFF0000 : 0x0000FF;
  SDL_Surface* source = SDL_CreateRGBSurfaceFrom(const_cast<uint8_t*>(bitmap.rgb.data()), bitmap.width,
                                                 bitmap.height, 24, bitmap.width * 3, red, 0x00FF00, blue, 0);
  if (!source) return;
  SDL_BlitSurface(source, nullptr, surface_, nullptr);
  SDL_FreeSurface(source);
}

}  // namespace dialog
