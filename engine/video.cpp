#include "engine/video.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

SDL_Rect** videoModeList = nullptr;

namespace {

bool windowOpen = false;

Uint32 videoModeFlags(int width, bool fullscreen) {
  if (fullscreen) return SDL_FULLSCREEN | SDL_DOUBLEBUF | SDL_OPENGL | SDL_HWSURFACE;
  if (width == 1) return SDL_NOFRAME | SDL_OPENGL | SDL_HWSURFACE;
  return SDL_DOUBLEBUF | SDL_OPENGL | SDL_HWSURFACE;
}

// OpenGL windows exist only through SDL's X11 driver. Unless the user chose a driver, that driver
// is the only one tried, so that without an X display SDL_Init fails plainly instead of falling
// back to a text-mode driver that writes terminal escape codes to standard output. SDL reads the
// choice from the environment, which is set here once, as the program starts, before any thread
// exists: a change of the environment while another thread reads it (Xlib does whenever it opens a
// display) can make that thread walk a freed array.
[[maybe_unused]] const bool x11DriverChosen = setenv("SDL_VIDEODRIVER", "x11", 0) == 0;

// SDL_Init, tried a few times: an X server that is still closing a client's earlier connection
// (a program's probe window, say) can drop a new connection at once, and that passes in moments.
//
// SDL's crash handler ("parachute") is left out: it calls SDL_Quit inside the signal handler, which
// can deadlock in Xlib and leave a frozen full-screen window; without it a fatal signal ends the
// process at once with its default action. The ordinary exit paths still shut SDL down.
bool initSdl() {
  constexpr int kAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) >= 0) return true;
    if (attempt == kAttempts) return false;
    SDL_Delay(50);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker: the OpenGL driver that the first window loaded stays loaded until the
// process ends. Closing the display (SDL_Quit) otherwise unloads Mesa's driver, and the blocks it
// keeps through its own static data would then look leaked when the check runs at exit.
void keepGlDriverLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* list) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("_dri.so") != std::string::npos || name.find("libgallium") != std::string::npos) {
          static_cast<std::vector<std::string>*>(list)->push_back(name);
        }
        return 0;
      },
      &drivers);
  // Never closed: the handle only marks the loaded object as not to be unloaded.
  for (const std::string& name : drivers) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void keepGlDriverLoaded() {}
#endif

// Why no window system could be reached, for the SDL_Init failure message: empty unless the X11
// driver found no display.
std::string missingDisplayText() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::string(driver) != "x11") return "";
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return " (no X display: DISPLAY is not set)";
  return std::string(" (no X display could be opened at DISPLAY=") + display + ")";
}

}  // namespace

int initVideo(const std::string& caption, int width, int height, int areaWidth, int areaHeight,
              int colorDepth, bool fullscreen, bool showCursor) {
  windowOpen = false;
  if (!initSdl()) {
    std::cerr << "Error: Failed to initialize sdl: " << SDL_GetError() << missingDisplayText() << std::endl;
    return kVideoNoSdl;
  }
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

  videoModeList = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_HWSURFACE);

  if (!SDL_SetVideoMode(width, height, 0, videoModeFlags(width, fullscreen))) {
    std::cerr << "Error: Unable to create OpenGL screen:" << SDL_GetError() << std::endl;
    SDL_Quit();
    videoModeList = nullptr;
    return kVideoNoWindow;
  }
  // The extension entry points belong to this context.
  glewInit();
  keepGlDriverLoaded();
  windowOpen = true;

  if (!showCursor) SDL_ShowCursor(SDL_DISABLE);
  SDL_WM_SetCaption(caption.c_str(), nullptr);

  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glDepthFunc(GL_LESS);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_LIGHTING);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<float>(width) / static_cast<float>(height), static_cast<double>(0.1f),
                 1000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return kVideoOk;
}

bool videoIsOpen() { return windowOpen; }

void quitVideo() {
  windowOpen = false;
  videoModeList = nullptr;
  SDL_Quit();
}
