// The settings dialog's bitmaps: its background picture, written twice (bitmap1012.bmp is shown,
// bitmap1013.bmp is an identical spare), as 24-bit uncompressed BMP files of 342 x 226 pixels.
//
// The dialog's window is 342 x 223 pixels; its controls cover the middle band (the mode list's field
// at y 72-93 right of x 90, the switches' panel at y 93-129) and the bottom (the buttons at y 197-218).
// The picture puts the title above them and the demo's motifs (a receding grid, soft halos) around.
#include <algorithm>
#include <cmath>

#include "engine/random.h"
#include "tools/datagen.h"

namespace {

constexpr int kWidth = 342;
constexpr int kHeight = 226;

struct Rgb {
  float r, g, b;
};

// Adds `amount` of colour `c` to the pixel (light adds up, clamped later).
void addLight(std::vector<Rgb>& picture, int x, int y, Rgb c, float amount) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || amount <= 0) return;
  Rgb& p = picture[size_t(y) * kWidth + x];
  p.r += c.r * amount;
  p.g += c.g * amount;
  p.b += c.b * amount;
}

// A soft round glow: falls off as a squared cosine to zero at `radius`.
void halo(std::vector<Rgb>& picture, float cx, float cy, float radius, Rgb c, float strength) {
  for (int y = int(cy - radius); y <= int(cy + radius) + 1; ++y) {
    for (int x = int(cx - radius); x <= int(cx + radius) + 1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
      if (d >= 1) continue;
      float f = std::cos(d * 1.5707963f);
      addLight(picture, x, y, c, strength * f * f);
    }
  }
}

// Text coverage laid over the picture, centred at (cx, cy), with a blurred glow of `glow` under it.
void glowingText(std::vector<Rgb>& picture, const Coverage& text, float cx, float cy, Rgb colour, Rgb glow) {
  if (text.width == 0) return;
  const int left = int(std::lround(cx - text.width * 0.5f)), top = int(std::lround(cy - text.height * 0.5f));
  constexpr int kBlur = 6;
  for (int y = -kBlur; y < text.height + kBlur; ++y) {
    for (int x = -kBlur; x < text.width + kBlur; ++x) {
      // A box blur of the coverage, weighted toward the middle.
      float sum = 0, weight = 0;
      for (int dy = -kBlur; dy <= kBlur; dy += 2) {
        for (int dx = -kBlur; dx <= kBlur; dx += 2) {
          int sx = x + dx, sy = y + dy;
          float w = 1.0f / (1 + dx * dx + dy * dy);
          weight += w;
          if (sx >= 0 && sy >= 0 && sx < text.width && sy < text.height) {
            sum += w * text.values[size_t(sy) * text.width + sx] / 255.0f;
          }
        }
      }
      addLight(picture, left + x, top + y, glow, 1.6f * sum / weight);
    }
  }
  for (int y = 0; y < text.height; ++y) {
    for (int x = 0; x < text.width; ++x) {
      float a = text.values[size_t(y) * text.width + x] / 255.0f;
      int px = left + x, py = top + y;
      if (a <= 0 || px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
      Rgb& p = picture[size_t(py) * kWidth + px];
      p.r = p.r * (1 - a) + colour.r * a;
      p.g = p.g * (1 - a) + colour.g * a;
      p.b = p.b * (1 - a) + colour.b * a;
    }
  }
}

std::vector<Rgb> paintBackground(const std::string& fontPath) {
  std::vector<Rgb> picture(size_t(kWidth) * kHeight);
  // A deep blue-violet night, lighter toward the horizon at y 150.
  for (int y = 0; y < kHeight; ++y) {
    float t = y / float(kHeight - 1);
    float horizon = std::exp(-std::pow((y - 150) / 40.0f, 2.0f));
    for (int x = 0; x < kWidth; ++x) {
      picture[size_t(y) * kWidth + x] = {0.03f + 0.05f * t + 0.10f * horizon, 0.035f + 0.03f * t + 0.07f * horizon,
                                         0.09f + 0.07f * t + 0.16f * horizon};
    }
  }
  // A floor grid receding to the horizon: lines of constant depth and lines to a vanishing point.
  const float vanishX = kWidth / 2.0f, horizonY = 150;
  for (int y = int(horizonY) + 1; y < kHeight; ++y) {
    float depth = 600.0f / (y - horizonY);  // distance of the floor seen at row y
    float rowLine = std::fabs(depth / 12.0f - std::round(depth / 12.0f));
    for (int x = 0; x < kWidth; ++x) {
      float across = (x - vanishX) * depth / 600.0f;  // floor coordinate across
      float columnLine = std::fabs(across / 0.9f - std::round(across / 0.9f));
      float fade = std::min(1.0f, (y - horizonY) / 60.0f);
      float line = std::max(rowLine < 0.04f ? 1.0f : 0.0f, columnLine < 0.05f ? 1.0f : 0.0f);
      addLight(picture, x, y, {0.25f, 0.45f, 0.9f}, 0.35f * line * fade);
    }
  }
  // Halos: a large one behind the title, smaller ones scattered over the floor.
  halo(picture, kWidth / 2.0f, 34, 150, {0.35f, 0.3f, 0.9f}, 0.35f);
  halo(picture, kWidth / 2.0f, horizonY, 120, {0.9f, 0.45f, 0.7f}, 0.22f);
  engineSrand(1012);
  for (int i = 0; i < 14; ++i) {
    float x = randomUnit() * kWidth, y = horizonY - 10 + randomUnit() * 80;
    float radius = 6 + randomUnit() * 14;
    halo(picture, x, y, radius, {0.8f, 0.85f, 1.0f}, 0.25f + randomUnit() * 0.35f);
  }
  // Fine grain, so the flat areas do not band.
  for (Rgb& p : picture) {
    float grain = (randomUnit() - 0.5f) * 0.025f;
    p.r += grain;
    p.g += grain;
    p.b += grain;
  }
  // The title, the credit under it, and the label beside the mode list.
  glowingText(picture, renderText(fontPath, "VELMORA", 30, 34), kWidth / 2.0f, 30, {0.97f, 0.97f, 1.0f},
              {0.35f, 0.55f, 1.0f});
  glowingText(picture, renderText(fontPath, "corvane", 11, 12), kWidth / 2.0f, 56, {0.75f, 0.78f, 0.9f},
              {0.2f, 0.25f, 0.5f});
  Coverage label = renderText(fontPath, "mode", 10, 11);
  glowingText(picture, label, 84 - label.width * 0.5f, 82, {0.85f, 0.87f, 0.95f}, {0.1f, 0.15f, 0.35f});
  return picture;
}

// Writes a bottom-up 24-bit BMP file (BITMAPINFOHEADER, no compression, rows padded to 4 bytes).
bool writeBmp(const std::string& path, const std::vector<Rgb>& picture) {
  const int rowBytes = (kWidth * 3 + 3) / 4 * 4;
  const uint32_t imageBytes = uint32_t(rowBytes) * kHeight;
  std::vector<uint8_t> file;
  auto put16 = [&](uint32_t v) { file.push_back(uint8_t(v)), file.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  file.push_back('B');
  file.push_back('M');
  put32(14 + 40 + imageBytes);  // file size
  put32(0);                     // reserved
  put32(14 + 40);               // offset of the pixels
  put32(40);                    // info header size
  put32(kWidth);
  put32(kHeight);  // positive: the bottom row first
  put16(1);        // planes
  put16(24);       // bits per pixel
  put32(0);        // no compression
  put32(imageBytes);
  put32(2835);  // 72 dpi, in pixels per metre
  put32(2835);
  put32(0);  // colours used
  put32(0);  // important colours
  auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (int y = kHeight - 1; y >= 0; --y) {
    size_t start = file.size();
    for (int x = 0; x < kWidth; ++x) {
      const Rgb& p = picture[size_t(y) * kWidth + x];
      file.push_back(byte(p.b));
      file.push_back(byte(p.g));
      file.push_back(byte(p.r));
    }
    file.resize(start + size_t(rowBytes), 0);
  }
  return writeWholeFile(path, file);
}

}  // namespace

int generateBitmaps(const std::string& folder, const std::string& fontPath) {
  const std::vector<Rgb> picture = paintBackground(fontPath);
  if (!writeBmp(folder + "/bitmap1012.bmp", picture)) return 1;
  if (!writeBmp(folder + "/bitmap1013.bmp", picture)) return 1;
  return 0;
}
