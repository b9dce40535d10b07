// Bitmap files and the display-mode enumeration of the dialog layer.
#include <SDL.h>

#include "platform/dialog.h"

namespace dialog {

namespace {

const std::vector<DisplayMode>* substitutedModes = nullptr;
int screenWidth = 0, screenHeight = 0;

// The depths SDL can be asked for, in the order their modes are enumerated.
constexpr int kModeDepths[] = {8, 15, 16, 24, 32};

// The channel value of a pixel under `mask` and `shift`, widened to 8 bits.
uint8_t channel(Uint32 pixel, Uint32 mask, Uint8 shift, Uint8 loss) {
  return static_cast<uint8_t>(((pixel & mask) >> shift) << loss);
}

}  // namespace

std::unique_ptr<Bitmap> loadBmpFile(const std::string& path, std::string* error) {
  SDL_Surface* surface = SDL_LoadBMP(path.c_str());
  if (!surface) {
    *error = SDL_GetError();
    return nullptr;
  }
  const SDL_PixelFormat* f = surface->format;
  if (f->BitsPerPixel != 24 || f->palette) {
    *error = "not a 24-bit bitmap";
    SDL_FreeSurface(surface);
    return nullptr;
  }
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = surface->w;
  bitmap->height = surface->h;
  bitmap->rgb.resize(static_cast<size_t>(surface->w) * surface->h * 3);
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      const Uint8* p = row + x * 3;
      Uint32 pixel = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (p[0] | p[1] << 8 | p[2] << 16)
                                                     : (p[2] | p[1] << 8 | p[0] << 16);
      uint8_t* out = &bitmap->rgb[(static_cast<size_t>(y) * surface->w + x) * 3];
      out[0] = channel(pixel, f->Rmask, f->Rshift, f->Rloss);
      out[1] = channel(pixel, f->Gmask, f->Gshift, f->Gloss);
      out[2] = channel(pixel, f->Bmask, f->Bshift, f->Bloss);
    }
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return bitmap;
}

void substituteDisplayModes(const std::vector<DisplayMode>* modes) { substitutedModes = modes; }

void setScreenSize(int width, int height) {
  screenWidth = width;
  screenHeight = height;
}

bool enumDisplayMode(int index, DisplayMode* mode) {
  if (index < 0) return false;
  if (substitutedModes) {
    if (static_cast<size_t>(index) >= substitutedModes->size()) return false;
    *mode = (*substitutedModes)[static_cast<size_t>(index)];
    return true;
  }
  // SDL lists modes only while a window is open, one depth at a time: the sizes it offers in full
  // screen for pixels of that many bits (none for a depth the screen cannot show).
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen) return false;
  int seen = 0;
  for (const int bits : kModeDepths) {
    SDL_PixelFormat format = *screen->format;
    format.BitsPerPixel = static_cast<Uint8>(bits);
    format.BytesPerPixel = static_cast<Uint8>((bits + 7) / 8);
    SDL_Rect** modes = SDL_ListModes(&format, SDL_FULLSCREEN);
    if (!modes) continue;
    if (modes == reinterpret_cast<SDL_Rect**>(-1)) {
      // Any size goes: the screen's own size is the one mode to offer.
      if (screenWidth <= 0 || screenHeight <= 0) continue;
      if (seen++ == index) {
        *mode = {screenWidth, screenHeight, bits, 0};
        return true;
      }
      continue;
    }
    for (int i = 0; modes[i]; ++i) {
      if (seen++ == index) {
        *mode = {modes[i]->w, modes[i]->h, bits, 0};
        return true;
      }
    }
  }
  return false;
}

}  // namespace dialog
