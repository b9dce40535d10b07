// Helpers of the render-target tests: filling and reading slot textures, colour checks.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/capabilities.h"
#include "support/gl_test_window.h"

namespace rt_test {

struct Rgba {
  float r, g, b, a;
};

inline uint8_t toByte(float v) {
  if (v <= 0) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Uploads a width x height picture computed per texel (x, y from the texture's first row, which is
// the bottom of a rendered picture) into a 2D texture.
inline void fillTexture(GLuint texture, int width, int height,
                        const std::function<Rgba(int, int)>& colourAt) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba c = colourAt(x, y);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = toByte(c.r);
      p[1] = toByte(c.g);
      p[2] = toByte(c.b);
      p[3] = toByte(c.a);
    }
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

inline void fillFlat(GLuint texture, int width, int height, Rgba c) {
  fillTexture(texture, width, height, [c](int, int) { return c; });
}

// The texture's level 0, bottom row first, 4 bytes per texel.
inline std::vector<uint8_t> readTexture(GLuint texture, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Texel (x, y) of a texture read with readTexture (y from the bottom row).
inline const uint8_t* texel(const std::vector<uint8_t>& pixels, int width, int x, int y) {
  return &pixels[(static_cast<size_t>(y) * width + x) * 4];
}

// One texel (x, y from the bottom row) of a texture's level 0.
inline std::array<uint8_t, 4> textureTexel(GLuint texture, int width, int height, int x, int y) {
  const std::vector<uint8_t> pixels = readTexture(texture, width, height);
  const uint8_t* p = texel(pixels, width, x, y);
  return {p[0], p[1], p[2], p[3]};
}

// True when every channel is within `tolerance` of the expected bytes (a negative expected value
// skips that channel). Prints what differs.
inline ::testing::AssertionResult near(const uint8_t* got, int r, int g, int b, int a,
                                       int tolerance = 2) {
  const int want[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) {
    if (want[i] >= 0 && std::abs(static_cast<int>(got[i]) - want[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "got (" << int(got[0]) << ", " << int(got[1]) << ", " << int(got[2]) << ", "
             << int(got[3]) << "), want (" << r << ", " << g << ", " << b << ", " << a << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

inline int byteOf(float v) { return toByte(v); }

inline GLint integerState(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Sets the capability flags the pool reads and restores them when the scope ends.
struct FlagScope {
  bool savedFbo = useFramebufferObjects;
  bool savedSeparate = hasBlendFuncSeparate;
  FlagScope(bool framebuffers, bool separate) {
    useFramebufferObjects = framebuffers;
    hasBlendFuncSeparate = separate;
  }
  ~FlagScope() {
    useFramebufferObjects = savedFbo;
    hasBlendFuncSeparate = savedSeparate;
  }
};

// Clears colour (and depth) of the current target to the given colour.
inline void clearTo(Rgba c) {
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Writes the picture with alpha forced to opaque, so that a viewer shows the colour channels.
inline void writeOpaquePicture(const std::string& name, TestImage image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  writeTestPicture(name, image);
}

inline std::string modeName(bool framebuffers) { return framebuffers ? "fbo" : "copy"; }

}  // namespace rt_test
