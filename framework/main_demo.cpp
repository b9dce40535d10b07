#include "framework/main_demo.h"

#include <GL/glew.h>

#include <iostream>
#include <vector>

#include "engine/capabilities.h"
#include "engine/render_target_pool.h"
#include "engine/texture_manager.h"
#include "engine/vec3.h"
#include "framework/noise_overlay.h"
#include "framework/scene.h"
#include "platform/music.h"
#include "platform/stop_request.h"

const DemoSpan kDemoTimeline[kDemoSceneCount] = {
    {"performe", 0, 26500},
    {"bordersWithout", 26500, 44800},
    {"bordersWithin", 44800, 75000},
    {"bordersWithme", 75000, 101000},
    {"bordersWiththem", 101000, 120000},
    {"bordersWithus", 120000, 135000},
    {"bordersMeetus", 135000, 165000},
    {"bordersWithyou", 165000, 187300},
    {"bordersRolin", 187300, 217500},
    {"bordersRolout", 217500, 232500},
    {"bordersRollus", 232500, 256500},
};

const char* const kMusicPath = "./music/velmora.mp3";

namespace {

struct TextureFile {
  const char* name;
  const char* file;
  bool unitScale;  // loaded with the colour scale (1, 1, 1), which leaves the pixels as they are
};

const TextureFile kTextureFiles[] = {
    {"tarvish", "./images/tarvish.png", false},
    {"planartexture", "./images/tarvishnoiseb.png", false},
    {"solidnoisebump", "./images/solidnoisebump.png", false},
    {"black", "./images/black.png", false},
    {"white", "./images/white.png", false},
    {"bill", "./images/bill.png", true},
    {"billbig", "./images/billbig.png", true},
    {"bill_d2ch", "./images/bill_d2c_holes.png", true},
    {"corvane", "./images/corvane.png", true},
    {"ek", "./images/ek.png", true},
    {"zeph", "./images/ZEPH512.png", true},
    {"mustis2", "./images/noisis2.png", true},
    {"mustis5", "./images/noisis5.png", true},
    {"zephb", "./images/ZEPH512b.png", true},
    {"oj", "./images/oj.png", true},
    {"uz", "./images/uz.png", true},
};

constexpr int kRenderTargetSlots = 10;

// Re-sends level 0 of one 2D image target of the bound texture, so that GL_GENERATE_MIPMAP rebuilds
// the smaller levels from it.
void resendLevelZero(GLenum imageTarget) {
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(imageTarget, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(imageTarget, 0, GL_TEXTURE_HEIGHT, &height);
  if (width <= 0 || height <= 0) return;
  std::vector<unsigned char> texels(static_cast<size_t>(width) * height * 4);
  GLint packAlignment = 4, unpackAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGetTexImage(imageTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexSubImage2D(imageTarget, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
}

// Builds the mipmap chain of the texture bound to `target` (GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP).
// glGenerateMipmapEXT belongs to the framebuffer-object extension; without it OpenGL builds the
// levels itself when level 0 is sent again with GL_GENERATE_MIPMAP on.
void buildMipmaps(GLenum target) {
  if (hasFramebufferObjects && glGenerateMipmapEXT) {
    glGenerateMipmapEXT(target);
    return;
  }
  glTexParameteri(target, GL_GENERATE_MIPMAP, GL_TRUE);
  if (target == GL_TEXTURE_CUBE_MAP) {
    for (int face = 0; face < 6; ++face) resendLevelZero(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
  } else {
    resendLevelZero(target);
  }
}

}  // namespace

MainDemo::MainDemo(int windowW, int windowH, int areaW, int areaH, bool exactPixels, int depth,
                   bool fullscreenMode, bool cursorShown, bool musicWanted)
    : DemoApp("Velmora", windowW, windowH, areaW, areaH, exactPixels, depth, fullscreenMode, cursorShown,
              musicWanted),
      noiseBuffer(nullptr) {}

MainDemo::~MainDemo() {
  delete[] noiseBuffer;
  noiseBuffer = nullptr;
}

void MainDemo::loadTextures() {
  const Vec3 unit(1, 1, 1);
  for (const TextureFile& file : kTextureFiles) {
    int result = textures->loadPng(file.file, file.name, file.unitScale ? &unit : nullptr, nullptr,
                                   false, nullptr, 1.0f, 0, false);
    // A texture that did not load is not bound: its mipmaps are left alone rather than rebuilding
    // whatever texture happens to be bound. The scenes then draw with the unknown name.
    if (result == kTextureOk) {
      buildMipmaps(GL_TEXTURE_2D);
    } else {
      reportTextureNotLoaded("image", textures->lastFailure());
    }
    honourStopRequest();
  }
}

void MainDemo::registerScenes() {
  for (const DemoSceneEntry& entry : sceneList) {
    if (!onlyScene.empty() && onlyScene != entry.key) continue;
    if (entry.create) addScene(entry.create(this, entry.key));
    honourStopRequest();
  }
}

void MainDemo::scheduleTimeline() {
  for (const DemoSpan& span : kDemoTimeline) {
    Scene* scene = findScene(span.key);
    scheduleScene(scene ? sceneId(scene) : -1, span.startMs, span.endMs);
  }
}

int MainDemo::init() {
  // Progress lines are flushed at once, so that they show while the program runs.
  std::cout << "demo init start.\n" << std::flush;
  // A stop requested while the demo loads ends the program between two steps (a texture, a scene).
  loadTextures();
  createNoiseTexture(*this);
  honourStopRequest();

  // Only the +Z face shows the billboard image.
  const std::vector<std::string> faces = {"./images/black.png", "./images/black.png",
                                          "./images/black.png", "./images/black.png",
                                          "./images/bill.png",  "./images/black.png"};
  const Vec3 unit(1, 1, 1);
  const int cubeResult =
      textures->loadPng("./images/bill.png", "cubemap.bill", &unit, nullptr, true, &faces, 1.0f, 0, false);
  if (cubeResult == kTextureOk) {
    buildMipmaps(GL_TEXTURE_CUBE_MAP);
  } else {
    reportTextureNotLoaded("cube map face", textures->lastFailure());
  }
  honourStopRequest();

  renderTargets = new RenderTargetPool(targetWidth, targetHeight, targetHalfWidth, targetHalfHeight,
                                       viewWidth, viewHeight, viewHalfWidth, viewHalfHeight,
                                       kRenderTargetSlots);
  honourStopRequest();
  registerScenes();
  scheduleTimeline();

  ::music::Result musicResult = ::music::Ok;
  if (musicEnabled && !loadMusic(kMusicPath, &musicResult)) {
    musicEnabled = false;
    std::cout << "WARNING: Music file " << kMusicPath << " not found.\n";
    // A file that is there but cannot be played says why.
    if (musicResult != ::music::ErrFileNotFound && musicResult != ::music::Ok) {
      std::cout << "WARNING: " << kMusicPath << " cannot be played: " << ::music::resultText(musicResult)
                << ".\n";
    }
    std::cout << std::flush;
  }
  honourStopRequest();

  std::cout << "start.\n" << std::flush;
  glViewport(0, 0, areaWidth, areaHeight);
  glEnable(GL_BLEND);
  return 0;
}
