// Test support for everything that draws.
//
// A process has one SDL window; `openTestWindow` opens it with an OpenGL context (double-buffered,
// RGBA 8 bits, 24-bit depth) and initialises GLEW, or resizes it (which makes a new context: textures
// and buffers made before are gone). Pixels are read from the back buffer before any swap: front-buffer
// reads return zeros under Xvfb. Pictures go to VELMORA_TEST_OUTPUT_DIR so a person can look at them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // top row first, 4 bytes per pixel

  // Pixel (x, y) with y counted from the top row; returns a pointer to its 4 bytes.
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Opens or resizes the test window; false (with a message) when there is no display.
bool openTestWindow(int width, int height);

// Puts the GL state back to a plain default: identity matrices, viewport over the window, no
// blending, lighting, depth test, culling or texturing on unit 0, colour white, clear to black.
void resetTestGlState();

// Reads a rectangle of the back buffer (x, y from the bottom left, as glReadPixels counts) and
// returns it top row first.
TestImage readBackBuffer(int x, int y, int width, int height);

// Reads the whole window's back buffer.
TestImage readWindow();

// Writes an image as an RGBA PNG file under the test-picture folder; returns the full path.
std::string writeTestPicture(const std::string& name, const TestImage& image);

// Writes a PNG file with libpng. `pixels` holds rows top first, `channels` bytes per pixel
// (1 grey, 2 grey-alpha, 3 RGB, 4 RGBA) at 8 bits per sample. Returns false on failure.
bool writePngFile(const std::string& path, int width, int height, int channels,
                  const std::vector<uint8_t>& pixels);

// The test-picture folder, as an absolute path.
std::string testOutputDir();
