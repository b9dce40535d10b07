// The loading screen and the two font images of the program.
//
// The application base owns the shared texture registry and the default font "basicOutputFont" from
// "./images/fonge3bb.png" (editor labels, one scene's greetings). The loading screen has its own
// registry holding only a second image under the same name, "./images/font2.png", and draws the
// word Loading and three dots in wobbling grey letters. The program entry shows exactly one frame
// of it before the demo loads its resources. A thread that would animate it during loading exists
// but nothing starts it.
#pragma once

#include <SDL.h>

#include <string>

#include "engine/bitmap_font.h"
#include "framework/scene.h"

class DemoApp;
class TextureManager;

// Advanced by 0.15 on every LoadingScene::render; makes the text bob from call to call. 0 at start.
extern float loadingPhase;

// The glyph grids of the two font images for a loaded texture of width x height pixels: the cell
// layout is fixed in pixels, so the texture coordinates follow the image size.
//   default font: 16 x 14 cells from character 32, step 80 x 58.5, first centre (39, 30), glyph 58 x 54
//   loading font: 16 x 9 cells from character 32, step 62.4 x 57, first centre (43, 37), glyph 38 x 55
FontDesc defaultFontDesc(int width, int height);
FontDesc loadingFontDesc(int width, int height);

// Loads `path` as "basicOutputFont" into `textures` (with a mipmap chain when `buildMipmaps`) and
// makes a font on it with the grid `grid` gives for the loaded size. When the image does not load,
// prints a line naming the file and returns a font that draws nothing (its texture is not in the
// registry). The font does not own the registry.
BitmapFont* loadFontImage(TextureManager* textures, const std::string& path, bool buildMipmaps,
                          FontDesc (*grid)(int width, int height));

class LoadingScene : public Scene {
 public:
  // Makes its own registry and loads "./images/font2.png" into it (needs a current GL context).
  LoadingScene(DemoApp* app, const std::string& name);
  // Deletes the registry (and with it the font texture), then the font.
  ~LoadingScene() override;

  // One frame of "Loading..." for demo time `demoTimeMs` (the delta is not used): clears colour
  // and depth, sets its own projection and modelview matrices, and leaves texturing, blending,
  // back-face culling and colour material on, lighting and depth test off, modelview matrix mode.
  void render(int demoTimeMs, int deltaMs) override;

  DemoApp* app;              // not owned
  BitmapFont* font;          // owned
  TextureManager* textures;  // owned; holds only "basicOutputFont"
};

// The loading text's glyph callback: greys, lifts and turns each glyph by its column and param.
void glyphWobble(float param, float column, float line);

// Starts loadingThread on `app` (nothing in the program calls this).
SDL_Thread* startLoadingThread(DemoApp* app);

// Body of the loading thread (`demo` is the DemoApp): makes its own OpenGL context on the window's
// device context and draws 1001 frames of a loading scene 40 ms apart. Where no second context can
// be made (this platform) it ends at once. Returns 0.
int loadingThread(void* demo);
