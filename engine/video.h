// Opening and closing the SDL window with its OpenGL context.
#pragma once

#include <string>

struct SDL_Rect;

// The full-screen hardware video modes SDL reported at the latest initVideo (SDL's own list: null
// for none, (SDL_Rect**)-1 for "any size"). Nothing reads it; kept for diagnostics.
extern SDL_Rect** videoModeList;

// Results of initVideo.
constexpr int kVideoOk = 1;
constexpr int kVideoNoSdl = 0;      // SDL_Init failed; reported on standard error
constexpr int kVideoNoWindow = 2;   // SDL_SetVideoMode failed; reported on standard error, SDL shut down

// Initialises SDL (timer and video) and opens the window: full screen, or a frameless single-buffered
// 1-by-height probe window when width is 1, or a double-buffered window of width x height; always
// with an OpenGL context (RGBA 8 bits each, no depth or stencil size requested) and GLEW initialised
// on it. Hides the cursor when `showCursor` is false and sets the caption. Leaves the initial GL
// state: clear colour (0,0,0,1), clear depth 1, depth test on (GL_LESS), smooth shading, lighting on,
// colour material (front and back, ambient and diffuse) on, back faces culled, projection
// gluPerspective(45, width/height, 0.1, 1000), modelview identity and the matrix mode at modelview.
// The area sizes and colour depth are accepted for the caller's convenience and ignored.
int initVideo(const std::string& caption, int width, int height, int areaWidth, int areaHeight,
              int colorDepth, bool fullscreen, bool showCursor);

// True between a successful initVideo and quitVideo: an OpenGL context is current.
bool videoIsOpen();

// Shuts SDL down (closes the window and undoes a full-screen mode switch).
void quitVideo();
