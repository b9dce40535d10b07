// The textures and credit images, painted from code (tileable noise, radial spots, text).
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

#include "engine/random.h"
#include "tools/datagen.h"

namespace {

uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

// Value noise in [0, 1] on a lattice of `period` cells per image side, so it tiles with the image.
float tiledNoise(float x, float y, int period, uint32_t seed) {
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const float fx = x - ix, fy = y - iy;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto lattice = [&](int cx, int cy) {
    uint32_t px = uint32_t(((cx % period) + period) % period), py = uint32_t(((cy % period) + period) % period);
    return (hash3(px, py, seed) & 0xFFFF) / 65535.0f;
  };
  const float a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Octave sum of tiledNoise over an image of `size` pixels, starting with `period` cells; [0, 1].
float tiledFbm(float x, float y, int size, int period, int octaves, uint32_t seed) {
  float sum = 0, amplitude = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    float scale = float(period) / size;
    sum += tiledNoise(x * scale, y * scale, period, seed + o) * amplitude;
    total += amplitude;
    amplitude *= 0.5f;
    period *= 2;
  }
  return sum / total;
}

uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

void fill(Image& image, const std::function<float(int, int, int)>& value) {
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint8_t* p = image.at(x, y);
      for (int c = 0; c < image.channels; ++c) p[c] = toByte(value(x, y, c));
    }
  }
}

// Mid-grey surface with blotches and scratches, tileable: a grey value per pixel in [0, 1].
std::vector<float> scratchedSurface(int size) {
  std::vector<float> grey(size_t(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float blotch = tiledFbm(float(x), float(y), size, 4, 5, 11);
      float fine = tiledFbm(float(x), float(y), size, 32, 3, 23);
      grey[size_t(y) * size + x] = 0.38f + (blotch - 0.5f) * 0.45f + (fine - 0.5f) * 0.12f;
    }
  }
  // Scratches: short straight strokes, wrapped around the edges, some lighter, some darker.
  engineSrand(4711);
  for (int s = 0; s < 90; ++s) {
    float x = randomUnit() * size, y = randomUnit() * size;
    float angle = randomUnit() * 6.283185f, length = 8 + randomUnit() * 50;
    float shade = randomUnit() < 0.6f ? 0.22f : -0.18f;
    float dx = std::cos(angle), dy = std::sin(angle);
    for (float t = 0; t < length; t += 0.5f) {
      int px = (int(std::floor(x + dx * t)) % size + size) % size;
      int py = (int(std::floor(y + dy * t)) % size + size) % size;
      float fade = std::sin(3.14159f * t / length);
      float& g = grey[size_t(py) * size + px];
      g = std::clamp(g + shade * fade * 0.5f, 0.0f, 1.0f);
    }
  }
  return grey;
}

// Radial falloff from 1 at the centre to exactly 0 at and beyond `radius` pixels.
float radial(int x, int y, int size, float radius, float power) {
  float dx = x + 0.5f - size * 0.5f, dy = y + 0.5f - size * 0.5f;
  float r = std::sqrt(dx * dx + dy * dy) / radius;
  return r >= 1 ? 0.0f : std::pow(1 - r, power);
}

// Light text lines centred on (cx, cy) of an RGBA image on alpha 0; the lines' heights in pixels and
// a horizontal squeeze (for images shown stretched) are given per line.
struct TextLine {
  std::string text;
  int height;
  float offsetY;
};
void drawLines(Image& image, const std::string& fontPath, const std::vector<TextLine>& lines, float cx,
               float cy, float squeeze) {
  for (const TextLine& line : lines) {
    Coverage c = renderText(fontPath, line.text, int(line.height * squeeze), line.height);
    stampCoverage(image, c, cx, cy + line.offsetY, 1.0f);
  }
}

// Adds a soft bluish glow around the bright parts of an RGB image (two passes of a separable box
// blur of the red channel), for the additive title, and scales the result by `level`.
void addGlow(Image& image, int radius, float strength, float level) {
  const int w = image.width, h = image.height;
  std::vector<float> a(size_t(w) * h), b(size_t(w) * h);
  for (int i = 0; i < w * h; ++i) a[size_t(i)] = image.pixels[size_t(i) * 3] / 255.0f;
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += a[size_t(y) * w + std::clamp(x + k, 0, w - 1)];
        b[size_t(y) * w + x] = sum / (2 * radius + 1);
      }
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += b[size_t(std::clamp(y + k, 0, h - 1)) * w + x];
        a[size_t(y) * w + x] = sum / (2 * radius + 1);
      }
    }
  }
  const float tint[3] = {0.7f, 0.8f, 1.0f};
  for (int i = 0; i < w * h; ++i) {
    for (int c = 0; c < 3; ++c) {
      uint8_t& p = image.pixels[size_t(i) * 3 + c];
      p = toByte((p / 255.0f + a[size_t(i)] * strength * tint[c]) * level);
    }
  }
}

bool save(const std::string& folder, const char* name, const Image& image) {
  return writePng(folder + "/" + name + ".png", image);
}

}  // namespace

int generateImages(const std::string& folder, const std::string& fontPath) {
  const int surface = 256;
  std::vector<float> grey = scratchedSurface(surface);

  Image tarvish(surface, surface, 3);
  fill(tarvish, [&](int x, int y, int c) {
    const float tint[3] = {1.02f, 1.0f, 0.96f};
    return grey[size_t(y) * surface + x] * tint[c] + 0.1f;
  });
  if (!save(folder, "tarvish", tarvish)) return 1;

  Image noisy(surface, surface, 3);
  fill(noisy, [&](int x, int y, int) {
    float grain = (hash3(uint32_t(x), uint32_t(y), 77) & 0xFF) / 255.0f - 0.5f;
    float cloud = tiledFbm(float(x), float(y), surface, 8, 4, 31) - 0.5f;
    return grey[size_t(y) * surface + x] + 0.1f + grain * 0.22f + cloud * 0.3f;
  });
  if (!save(folder, "tarvishnoiseb", noisy)) return 1;

  Image bump(surface, surface, 3);
  fill(bump, [&](int x, int y, int) {
    float n = tiledFbm(float(x), float(y), surface, 16, 5, 53);
    return 0.5f + (n - 0.5f) * 1.9f;
  });
  if (!save(folder, "solidnoisebump", bump)) return 1;

  const int spot = 128;
  if (!save(folder, "black", Image(spot, spot, 3))) return 1;
  Image white(16, 16, 3);
  std::fill(white.pixels.begin(), white.pixels.end(), 255);
  if (!save(folder, "white", white)) return 1;
  Image bill(spot, spot, 3);
  fill(bill, [&](int x, int y, int) { return radial(x, y, spot, spot * 0.5f, 2.2f); });
  if (!save(folder, "bill", bill)) return 1;

  const int halo = 256;
  Image billbig(halo, halo, 3);
  fill(billbig, [&](int x, int y, int) { return radial(x, y, halo, halo * 0.5f - 1, 1.6f); });
  if (!save(folder, "billbig", billbig)) return 1;

  // Like billbig, with a bright ring and five dark holes.
  Image holes(halo, halo, 3);
  fill(holes, [&](int x, int y, int) {
    float base = radial(x, y, halo, halo * 0.5f - 1, 1.6f);
    float dx = x + 0.5f - halo * 0.5f, dy = y + 0.5f - halo * 0.5f;
    float r = std::sqrt(dx * dx + dy * dy);
    float ring = std::exp(-std::pow((r - 78) / 6, 2.0f)) * 0.6f;
    float mask = 1;
    for (int h = 0; h < 5; ++h) {
      float a = h * 1.2566f + 0.4f, hr = 40 + 9 * h;
      float hx = dx - std::cos(a) * hr, hy = dy - std::sin(a) * hr;
      float d = std::sqrt(hx * hx + hy * hy) / (10 + 2 * h);
      mask *= std::clamp(d * d - 0.2f, 0.0f, 1.0f);
    }
    return base <= 0 ? 0.0f : (base + ring * base * 2) * mask;
  });
  if (!save(folder, "bill_d2c_holes", holes)) return 1;

  // Opening credits: shown on quads three times as wide as high, so the text is squeezed to 2/3.
  Image corvane(512, 256, 4);
  drawLines(corvane, fontPath, {{"corvane", 110, -10}, {"...........", 40, 62}}, 256, 128, 2.0f / 3.0f);
  if (!save(folder, "corvane", corvane)) return 1;
  Image ek(512, 256, 4);
  drawLines(ek, fontPath, {{"ek", 150, -16}, {"with velmora", 40, 78}}, 256, 128, 2.0f / 3.0f);
  if (!save(folder, "ek", ek)) return 1;

  // Title: inside u 0.3 .. 0.7, v 0.4 .. 0.6 of a black 512x512 image. The b variant glows and is
  // dim: the scenes add it 25 times over, tinted (0.22, 0.3, 0.5) at alpha 0.5 plus a grey copy at
  // 0.015, about (3.1, 4.1, 6.6) times its level, so a fifth keeps the letters from burning out.
  Image title(512, 512, 3);
  Coverage word = renderText(fontPath, "VELMORA", 36, 52);
  stampCoverage(title, word, 256, 256, 1.0f);
  if (!save(folder, "ZEPH512", title)) return 1;
  addGlow(title, 8, 1.2f, 0.2f);
  if (!save(folder, "ZEPH512b", title)) return 1;

  // Particles: white, alpha a soft blob with a noisy outline, 0 at the borders.
  const char* particleNames[2] = {"noisis2", "noisis5"};
  for (int k = 0; k < 2; ++k) {
    Image blob(64, 64, 4);
    fill(blob, [&](int x, int y, int c) {
      if (c < 3) return 1.0f;
      float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
      float angle = std::atan2(dy, dx) / 6.283185f + 0.5f;
      float edge = 14 + 12 * tiledFbm(angle * 64, 0.5f, 64, 5 + 2 * k, 3, 101 + k);
      float inner = tiledFbm(float(x), float(y), 64, 8, 2, 131 + k);
      float r = std::sqrt(dx * dx + dy * dy);
      float a = std::clamp((edge - r) / 8, 0.0f, 1.0f) * (0.6f + 0.4f * inner);
      return r >= 30 ? 0.0f : a;
    });
    if (!save(folder, particleNames[k], blob)) return 1;
  }

  // Credits of one scene: light text inside u 0.31 .. 0.69, v 0.39 .. 0.61.
  Image oj(512, 512, 4);
  drawLines(oj, fontPath, {{"MUSIC", 40, -20}, {"synthesised in code", 16, 22}}, 256, 256, 1.0f);
  if (!save(folder, "oj", oj)) return 1;
  Image uz(512, 512, 4);
  drawLines(uz, fontPath, {{"CODE", 40, -20}, {"velmora engine", 16, 22}}, 256, 256, 1.0f);
  if (!save(folder, "uz", uz)) return 1;
  return 0;
}
