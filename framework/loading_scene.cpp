#include "framework/loading_scene.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <iostream>

#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "platform/gl_context.h"

float loadingPhase = 0.0f;

namespace {

const char* const kFontTextureName = "basicOutputFont";
const char* const kDefaultFontPath = "./images/fonge3bb.png";
const char* const kLoadingFontPath = "./images/font2.png";
constexpr float kTwoPi = 6.283184f;

// A grid of 16 columns from character 32 whose pixel layout is scaled to a width x height image.
FontDesc pixelGrid(int width, int height, int rows, float glyphW, float glyphH, float firstX,
                   float firstY, float stepX, float stepY) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  FontDesc desc;
  desc.textureName = kFontTextureName;
  desc.firstChar = 32;
  desc.columns = 16;
  desc.rows = rows;
  desc.glyphTexWidth = glyphW / w;
  desc.glyphTexHeight = glyphH / h;
  desc.texOffsetX = firstX / w;
  desc.texOffsetY = firstY / h;
  desc.cellStepX = stepX / w;
  desc.cellStepY = stepY / h;
  return desc;
}

}  // namespace

FontDesc defaultFontDesc(int width, int height) {
  return pixelGrid(width, height, 14, 58.0f, 54.0f, 39.0f, 30.0f, 80.0f, 58.5f);
}

FontDesc loadingFontDesc(int width, int height) {
  return pixelGrid(width, height, 9, 38.0f, 55.0f, 43.0f, 37.0f, 62.4f, 57.0f);
}

BitmapFont* loadFontImage(TextureManager* textures, const std::string& path, bool buildMipmaps,
                          FontDesc (*grid)(int width, int height)) {
  const int code = textures->loadPng(path, kFontTextureName, nullptr, nullptr, false, nullptr,
                                     1.0f, 0, buildMipmaps);
  // The record this load made (an earlier record of the same name would shadow it, but each font
  // has a registry of its own or is the first texture of the shared one).
  const TextureRecord* record = code == kTextureOk ? textures->find(kFontTextureName) : nullptr;
  if (!record) {
    reportTextureNotLoaded("font image", textures->lastFailure());
    // The grid of a 1 x 1 image: its texture is not registered, so the font draws nothing.
    FontDesc desc = grid(1, 1);
    desc.textureName.clear();
    return new BitmapFont(textures, desc);
  }
  return new BitmapFont(textures, grid(record->width, record->height));
}

// The application base's texture registry and default font (constructor and destructor steps).
void DemoApp::createTexturesAndDefaultFont() {
  textures = new TextureManager();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  font = loadFontImage(textures, kDefaultFontPath, true, defaultFontDesc);
  // The font applies its record's modes when it draws: sample the mipmap chain.
  if (TextureRecord* record = textures->find(kFontTextureName)) {
    record->minFilter = GL_LINEAR_MIPMAP_LINEAR;
  }
}

void DemoApp::deleteTexturesAndFonts() {
  delete textures;
  textures = nullptr;
  delete font;
  delete altFont;
  font = nullptr;
  altFont = nullptr;
}

LoadingScene::LoadingScene(DemoApp* demo, const std::string& sceneName)
    : Scene(sceneName), app(demo), font(nullptr), textures(new TextureManager()) {
  font = loadFontImage(textures, kLoadingFontPath, false, loadingFontDesc);
}

LoadingScene::~LoadingScene() {
  delete textures;
  delete font;
}

void LoadingScene::render(int demoTimeMs, int /*deltaMs*/) {
  const float s = static_cast<float>(demoTimeMs) / 1000.0f;
  loadingPhase += 0.15f;

  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<double>(1.333f), static_cast<double>(0.1f), 1000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, std::sin(loadingPhase) * 2.3f - 12.0f);

  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);

  font->setPlacement(Vec3(-2.0f, 3.84f, 0.0f), Vec3(1.0f, 0.0f, -0.5f), Vec3(0.0f, -1.0f, 0.0f));
  font->setColour(1.0f, 1.0f, 1.0f);
  font->setAlpha(1.0f);
  font->setMetrics(1.2f, 0.6f, -0.4f, 0.6f);
  font->setCursor(1, 6);
  // Stored reversed: the negative advance writes from right to left, so the screen reads
  // "Loading..." from left to right.
  const std::string text = std::string("...gnidaoL") + "\n";
  const float param = static_cast<float>(2.0 * std::pow(static_cast<double>(s), 1.1));
  font->drawText(text, true, 0.0f, 0.0f, 1.25f, 2.0f, glyphWobble, param, 0);
  glMatrixMode(GL_MODELVIEW);
}

void glyphWobble(float p, float c, float /*line*/) {
  const float w = std::sin(kTwoPi * std::cos(0.5f * p + 0.2f * c));
  const float g = 0.75f - 0.25f * w;
  glColor3f(g, g, g);
  glTranslatef(0.0f, 0.0f, w);
  glRotatef(12.0f * std::sin(kTwoPi * std::cos(c + 0.25f * p)), 0.13f, 1.0f, 0.0f);
}

SDL_Thread* startLoadingThread(DemoApp* app) { return SDL_CreateThread(loadingThread, app); }

int loadingThread(void* demo) {
  DemoApp* app = static_cast<DemoApp*>(demo);
  glcontext::RenderContext context = glcontext::createRenderContext(deviceContext);
  if (!context || !glcontext::makeContextCurrent(deviceContext, context)) return 0;
  LoadingScene* scene = new LoadingScene(app, "Loading");
  for (int k = 0; k <= 1000; ++k) {
    scene->render(k * 40, 40);
    glFlush();
    SDL_GL_SwapBuffers();
    SDL_Delay(40);
  }
  delete scene;
  return 0;
}
