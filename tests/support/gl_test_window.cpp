/*
 * Keeps one OpenGL window for the whole test process in file-scope state, reads its back buffer
 * into top-row-first RGBA images, and writes images as PNG files. openTestWindow has to succeed
 * before the other GL calls, because resetTestGlState and readWindow take their viewport and read
 * size from the width and height it stores. Opening again at the same size keeps the surface and
 * context and only resets state. A new size goes through SDL_SetVideoMode and glewInit again.
 * writeTestPicture joins the output folder, the picture's name and writePngFile.
 */
#include "support/gl_test_window.h"

#include <GL/glew.h>
#include <SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>

namespace {
// Together with the two sizes below, this decides whether openTestWindow can reuse the window; it
// becomes null again when SDL_SetVideoMode fails.
SDL_Surface* testSurface = nullptr;
int currentWidth = 0;
int currentHeight = 0;
}  // namespace

bool openTestWindow(int width, int height) {
  if (testSurface && width == currentWidth && height == currentHeight) {
    resetTestGlState();
    return true;
  }
  // A busy X server now and then drops a fresh connection: try a few times before giving up.
  for (int attempt = 0; !SDL_WasInit(SDL_INIT_VIDEO); ++attempt) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_NOPARACHUTE) >= 0) break;
    if (attempt == 3) {
      std::fprintf(stderr, "test window: SDL_Init failed: %s\n", SDL_GetError());
      return false;
    }
    SDL_Delay(200);
  }
  // These attributes must be set before SDL_SetVideoMode, because that call creates the context
  // from them.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  testSurface = SDL_SetVideoMode(width, height, 0, SDL_OPENGL);
  if (!testSurface) {
    std::fprintf(stderr, "test window: SDL_SetVideoMode failed: %s\n", SDL_GetError());
    return false;
  }
  // glewInit needs the context that was just made current, and it must run again for every new
  // context.
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    std::fprintf(stderr, "test window: glewInit failed\n");
    return false;
  }
  // These sizes are recorded for resetTestGlState's viewport and for readWindow's rectangle.
  currentWidth = width;
  currentHeight = height;
  resetTestGlState();
  return true;
}

void resetTestGlState() {
  // Before the first successful open both sizes are 0, so the viewport is empty.
  glViewport(0, 0, currentWidth, currentHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  // Clearing here means each test starts from black colour and depth 1.0, whatever the previous
  // test drew.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TestImage readBackBuffer(int x, int y, int width, int height) {
  TestImage image;
  image.width = width;
  image.height = height;
  // The buffer holds 4 bytes per pixel; for example, 320 x 240 gives 307200 bytes.
  std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
  glReadBuffer(GL_BACK);
  // With an alignment of 1, rows are packed at exactly width * 4 bytes, which the row copy below
  // relies on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  image.rgba.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(width) * 4;
  // glReadPixels returns the bottom row first, so output row r comes from source row height - 1 -
  // r. For height 3, output row 0 takes source row 2.
  for (int r = 0; r < height; ++r) {
    std::copy(bottomUp.begin() + (height - 1 - r) * row, bottomUp.begin() + (height - r) * row,
              image.rgba.begin() + r * row);
  }
  return image;
}

// The rectangle comes from the size stored by the last successful openTestWindow.
TestImage readWindow() { return readBackBuffer(0, 0, currentWidth, currentHeight); }

bool writePngFile(const std::string& path, int width, int height, int channels,
                  const std::vector<uint8_t>& pixels) {
  // The table is indexed by channel count; entry 0 is never used because 0 channels is rejected
  // below.
  static const int colorTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                    PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA};
  if (channels < 1 || channels > 4) return false;
  // This check guarantees that every row read by png_write_row lies inside `pixels`.
  if (pixels.size() < static_cast<size_t>(width) * height * channels) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng jumps back here when any later png_* call fails, which lands in this cleanup and
  // returns false.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  // Every sample is 8 bits, without interlacing.
  png_set_IHDR(png, info, width, height, 8, colorTypes[channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int r = 0; r < height; ++r) {
    // Rows go out in the given order (top first); row r starts r * width * channels bytes in.
    png_write_row(png, pixels.data() + static_cast<size_t>(r) * width * channels);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose may flush buffered data, so its result decides success.
  return std::fclose(file) == 0;
}

std::string testOutputDir() {
  // This overload of create_directories throws on failure rather than returning an error.
  std::filesystem::create_directories(VELMORA_TEST_OUTPUT_DIR);
  return VELMORA_TEST_OUTPUT_DIR;
}

std::string writeTestPicture(const std::string& name, const TestImage& image) {
  std::string path = testOutputDir() + "/" + name + ".png";
  // The result of writePngFile is not checked; the path is returned either way.
  writePngFile(path, image.width, image.height, 4, image.rgba);
  return path;
}
