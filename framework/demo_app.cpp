/*
 * Implements the DemoApp base: opening the window, checking OpenGL capabilities, choosing
 * drawing-area and render-target sizes, and running the demo clock with its music. The constructor
 * opens the video and shows one black frame. It then checks extensions, ending the process when a
 * required one is missing, and fixes the sizes. Only after that does it build the textures and
 * font and record the device context. The clock methods all go through readClock, which takes the
 * music channel position once music is loaded and the Timer otherwise, and through setClock, which
 * moves whichever of the two is in use. loadMusic creates the sound system on first use.
 */
#include "framework/demo_app.h"

#include <GL/glew.h>
#include <SDL.h>

#include <iostream>

#include "engine/camera.h"
#include "engine/capabilities.h"
#include "engine/fatal_exit.h"
#include "engine/render_target_pool.h"
#include "engine/video.h"
#include "engine/world.h"
#include "framework/scene.h"

// Null until a DemoApp constructor reaches its last step.
glcontext::DeviceContext deviceContext = nullptr;

namespace {

// Doubling stops here because 2^30 * 2 no longer fits in an int.
constexpr int kLargestSide = 1 << 30;

// 600 gives 1024, sizes of 1 or less give 1, and sizes above 2^30 get 2^30, which is below the
// size.
int smallestPowerOfTwoNotBelow(int size) {
  int p = 1;
  while (p < size && p < kLargestSide) p *= 2;
  return p;
}

// Compares against size / 2 so p is never doubled past size: for 600, 256 <= 300 doubles to 512,
// and 512 <= 300 stops there.
int largestPowerOfTwoNotAbove(int size) {
  if (size <= 0) return 0;
  int p = 1;
  while (p <= size / 2 && p < kLargestSide) p *= 2;
  return p;
}

// Writes the line for a missing extension followed by an empty line.
void reportMissing(const char* extension) {
  std::cout << extension << " not supported.\n" << "\n";
}

// Checks one extension; reports it when missing.
bool checkExtension(const char* glewName, const char* extension) {
  bool present = glewIsSupported(glewName);
  if (!present) reportMissing(extension);
  return present;
}

// The meshes draw with glDrawRangeElements (OpenGL 1.2) from vertex buffer objects on every driver,
// so without either the first mesh drawn would call an entry point the driver does not have. Ends
// the process, as a missing ARB_multitexture does, when one is missing.
void requireMeshDrawing() {
  // Both checks run and print before the single exit, so the report lists every missing item.
  bool complete = true;
  if (!glewIsSupported("GL_VERSION_1_2")) {
    // glGetString can return null; the message then names no version.
    const GLubyte* version = glGetString(GL_VERSION);
    std::cout << "OpenGL 1.2 not supported (the driver offers OpenGL "
              << (version ? reinterpret_cast<const char*>(version) : "of no known version") << ").\n\n";
    complete = false;
  }
  if (!checkExtension("GL_ARB_vertex_buffer_object", "ARB_vertex_buffer_object")) complete = false;
  if (complete) return;
  std::cout << "Sorry, OpenGL 1.2 with ARB_vertex_buffer_object is definitely required to run this "
               "demonstration.\n";
  fatalExit(kExitOpenGlLacking);
}

}  // namespace

// Example: an 800 x 600 area in an 800 x 600 window gives 1024 x 1024 targets and no stretch with
// exact pixels; without exact pixels the area shrinks to 512 x 512 and is stretched to the window.
RenderTargetSize computeRenderTargetSize(int areaWidth, int areaHeight, int windowWidth,
                                         int windowHeight, bool exactPixels) {
  RenderTargetSize s;
  if (exactPixels) {
    s.areaWidth = areaWidth;
    s.areaHeight = areaHeight;
    s.targetWidth = smallestPowerOfTwoNotBelow(areaWidth);
    s.targetHeight = smallestPowerOfTwoNotBelow(areaHeight);
  } else {
    s.targetWidth = largestPowerOfTwoNotAbove(areaWidth);
    s.targetHeight = largestPowerOfTwoNotAbove(areaHeight);
    s.areaWidth = s.targetWidth;
    s.areaHeight = s.targetHeight;
  }
  s.targetHalfWidth = s.targetWidth / 2;
  s.targetHalfHeight = s.targetHeight / 2;
  s.stretchToWindow = s.areaWidth != windowWidth || s.areaHeight != windowHeight;
  return s;
}

int clampSeekTime(long long targetMs, int lengthMs, bool* clamped) {
  long long t = targetMs;
  if (lengthMs != 0 && t > lengthMs) t = lengthMs;
  if (t < 0) t = 0;
  // With lengthMs 0 a long long target beyond the int range is limited here, so the cast below
  // keeps its value.
  if (t > 0x7fffffff) t = 0x7fffffff;
  // Compares against the input: 90000 with lengthMs 60000 returns 60000 and sets clamped, and -500
  // returns 0 and sets it too.
  if (clamped) *clamped = t != targetMs;
  return static_cast<int>(t);
}

DemoApp::DemoApp(const std::string& captionText, int windowW, int windowH, int areaW, int areaH,
                 bool exactPixels, int depth, bool fullscreenMode, bool cursorShown, bool musicWanted)
    : caption(captionText),
      areaWidth(areaW),
      areaHeight(areaH),
      windowWidth(windowW),
      windowHeight(windowH),
      textures(nullptr),
      colorDepth(depth),
      fullscreen(fullscreenMode),
      showCursor(cursorShown),
      stretchToWindow(false),
      targetWidth(1),
      targetHeight(1),
      targetHalfWidth(0),
      targetHalfHeight(0),
      viewWidth(0),
      viewHeight(0),
      viewHalfWidth(0),
      viewHalfHeight(0),
      font(nullptr),
      altFont(nullptr),
      useAltFont(false),
      renderTargets(nullptr),
      soundSystemCreated(false),
      soundSystem(nullptr),
      musicEnabled(musicWanted),
      music(nullptr),
      musicChannel(nullptr),
      musicLoaded(false),
      lengthMs(0),
      started(false),
      paused(false),
      timeMs(0),
      previousTimeMs(0),
      deltaMs(0),
      timeOffsetMs(0),
      realSceneCount(0),
      virtualSceneCount(0),
      letterbox(true),
      wideDisplay(false) {
  // Returns with only the initializer values: no window, no textures, and deviceContext untouched.
  if (areaW < 0 || areaH < 0) return;

  timeOffsetMs = 0;
  initVideo(caption, windowWidth, windowHeight, areaWidth, areaHeight, colorDepth, fullscreen, showCursor);
  if (!videoIsOpen()) {
    // initVideo has written why; without a context no OpenGL call may follow.
    fatalExit(kExitNoVideo);
  }

  // One black frame is shown before the extension report is printed.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SDL_GL_SwapBuffers();

  // Both need the open context: the checks call into GLEW, and fixSizes sets the viewport.
  checkExtensions();
  fixSizes(exactPixels);

  timeMs = previousTimeMs = deltaMs = 0;
  realSceneCount = virtualSceneCount = 0;
  lengthMs = 0;
  soundSystemCreated = musicLoaded = started = paused = false;

  createTexturesAndDefaultFont();
  useAltFont = false;

  deviceContext = glcontext::currentDeviceContext();
}

void DemoApp::checkExtensions() {
  hasDepthTexture = checkExtension("GL_ARB_depth_texture", "ARB_depth_texture");
  hasShadowCompare = checkExtension("GL_ARB_shadow", "ARB_shadow");
  checkExtension("GL_ARB_texture_rectangle", "ARB_texture_rectangle");
  useRectangleTextures = false;

  // Missing framebuffer objects bring only a warning; the flag is cleared here but never set.
  bool framebufferObjects = glewIsSupported("GL_EXT_framebuffer_object");
  if (!framebufferObjects) {
    useFramebufferObjects = false;
    std::cout << "WARNING: EXT_framebuffer_object not supported.\n";
  }
  hasFramebufferObjects = framebufferObjects;
  useVertexBufferObjects = true;
  useDisplayLists = false;
  GLint attachments = 0;
  // Stays 0, and is printed as 0, when there are no framebuffer objects.
  if (framebufferObjects) glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &attachments);
  std::cout << "maximum fbo color attachments: " << attachments << "\n";

  hasBlendFuncSeparate = checkExtension("GL_EXT_blend_func_separate", "EXT_blend_func_separate");
  hasVertexProgram = checkExtension("GL_ARB_vertex_program", "ARB_vertex_program");
  hasFragmentProgram = checkExtension("GL_ARB_fragment_program", "ARB_fragment_program");
  hasTextureEnvCombine = checkExtension("GL_EXT_texture_env_combine", "EXT_texture_env_combine");

  // Missing multitexturing ends the process here, before requireMeshDrawing runs.
  if (glewIsSupported("GL_ARB_multitexture")) {
    hasMultitexture = true;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    textureUnitCount = units;
    std::cout << "Number of texture units supported " << textureUnitCount << "\n";
    // The world's passes use units 0 to 3: say so now when there are fewer.
    World::checkTextureUnits(textureUnitCount);
  } else {
    reportMissing("ARB_multitexture");
    hasMultitexture = false;
    std::cout << "Sorry, multitexturing support is definitely required to run this demonstration.\n";
    fatalExit(kExitOpenGlLacking);
  }
  // Runs last, so every optional extension has been reported before any exit for mesh drawing.
  requireMeshDrawing();
}

void DemoApp::fixSizes(bool exactPixels) {
  RenderTargetSize s = computeRenderTargetSize(areaWidth, areaHeight, windowWidth, windowHeight, exactPixels);
  areaWidth = s.areaWidth;
  areaHeight = s.areaHeight;
  targetWidth = s.targetWidth;
  targetHeight = s.targetHeight;
  stretchToWindow = s.stretchToWindow;
  // The viewport covers the area, which may be smaller than the window; the final picture is
  // stretched later when stretchToWindow is set.
  glViewport(0, 0, areaWidth, areaHeight);
  viewWidth = areaWidth;
  viewHeight = areaHeight;
  viewHalfWidth = areaWidth / 2;
  viewHalfHeight = areaHeight / 2;
  targetHalfWidth = s.targetHalfWidth;
  targetHalfHeight = s.targetHalfHeight;
  std::cout << "Screen effective area size: " << viewWidth << ", " << viewHeight << std::endl;
  std::cout << "Screen effective area low size: " << viewHalfWidth << ", " << viewHalfHeight << std::endl;
  std::cout << "Render-target size: " << targetWidth << ", " << targetHeight << std::endl;
}

DemoApp::~DemoApp() {
  if (soundSystemCreated) ::music::systemRelease(soundSystem);
  soundSystemCreated = false;
  musicLoaded = false;
  // Scenes are deleted through their virtual destructors, once each (the first entry per id).
  for (int id = 0; id < realSceneCount + virtualSceneCount; ++id) {
    for (const SceneEntry& entry : scenes) {
      if (entry.id == id) {
        delete entry.scene;
        break;
      }
    }
  }
  // Deleted before deleteTexturesAndFonts and quitVideo, while the OpenGL context still exists.
  delete renderTargets;
  renderTargets = nullptr;
  for (Camera* camera : cameras) delete camera;
  cameras.clear();
  deleteTexturesAndFonts();
  if (videoIsOpen()) quitVideo();
}

int DemoApp::init() { return 0; }

BitmapFont* DemoApp::currentFont() { return useAltFont ? altFont : font; }

int DemoApp::readClock() {
  if (musicLoaded) {
    unsigned int position = 0;
    // An unreadable position keeps the latest reading.
    if (::music::channelGetPosition(musicChannel, &position) != ::music::Ok) return lastClockMs;
    // A position above the int range reads as the int maximum.
    lastClockMs = position > 0x7fffffffu ? 0x7fffffff : static_cast<int>(position);
    return lastClockMs;
  }
  lastClockMs = clock.elapsed();
  return lastClockMs;
}

int DemoApp::currentTime() {
  timeMs = readClock();
  return timeMs;
}

int DemoApp::start() {
  // loadMusic starts the channel paused at 0, so starting means unpausing it.
  if (musicLoaded) {
    ::music::channelSetPaused(musicChannel, false);
  } else {
    clock.start();
  }
  // Equal values make the first frame's deltaMs count from this reading.
  timeMs = previousTimeMs = readClock();
  started = true;
  return 0;
}

int DemoApp::pause() {
  // timeMs is not touched; while paused, readClock keeps returning the pause reading.
  if (musicLoaded) {
    ::music::channelSetPaused(musicChannel, true);
  } else {
    clock.pause();
  }
  paused = true;
  return 0;
}

int DemoApp::resume() {
  // Read before unpausing, so previousTimeMs is the frozen time and the next frame's deltaMs
  // covers only the time since resume.
  timeMs = previousTimeMs = readClock();
  if (musicLoaded) {
    ::music::channelSetPaused(musicChannel, false);
  } else {
    clock.resume();
  }
  paused = false;
  return 0;
}

bool DemoApp::isPaused() { return paused; }

bool DemoApp::isStarted() { return started; }

void DemoApp::setClock(int ms) {
  // lastClockMs follows, so a failed music read right after the move still reports the new time.
  timeMs = lastClockMs = ms;
  if (musicLoaded) {
    ::music::channelSetPosition(musicChannel, static_cast<unsigned int>(ms));
  } else {
    // Measured from the pause tick while paused, so the clock reads `ms` at once and after resume.
    clock.setElapsed(ms);
  }
}

int DemoApp::seek(int delta) {
  // The sum is formed in long long so a large delta cannot overflow: a reading of 1000 with delta
  // -5000 gives 0. The reading excludes timeOffsetMs.
  setClock(clampSeekTime(static_cast<long long>(readClock()) + delta, lengthMs));
  return 1;
}

bool DemoApp::seekTo(int ms) {
  bool clamped = false;
  setClock(clampSeekTime(ms, lengthMs, &clamped));
  return !clamped;
}

bool DemoApp::createSoundSystem() {
  // A second call leaves the existing system alone.
  if (soundSystemCreated) return false;
  ::music::systemCreate(&soundSystem);
  ::music::systemInit(soundSystem, 10);
  soundSystemCreated = true;
  return true;
}

bool DemoApp::loadMusic(const std::string& path, ::music::Result* result) {
  ::music::Result ignored;
  ::music::Result& r = result ? *result : ignored;
  r = ::music::Ok;
  // The system is created even when music is already loaded; that case then returns false with
  // result Ok.
  if (!soundSystemCreated) createSoundSystem();
  if (musicLoaded) return false;
  r = ::music::systemCreateStream(soundSystem, path.c_str(), &music);
  if (r != ::music::Ok) return false;
  r = ::music::systemPlaySound(soundSystem, music, true, &musicChannel);
  if (r != ::music::Ok) return false;
  unsigned int length = 0;
  ::music::soundGetLength(music, &length);
  // Set only after the stream plays, so any failure above leaves the Timer as the clock.
  musicLoaded = true;
  lengthMs = length > 0x7fffffffu ? 0x7fffffff : static_cast<int>(length);
  const char* deviceFailure = "";
  // Warns only when the query succeeds and gives a non-empty reason; the music still becomes the
  // clock.
  if (::music::systemGetDeviceFailure(soundSystem, &deviceFailure) == ::music::Ok && *deviceFailure) {
    std::cout << "WARNING: The music plays silently: the sound device cannot be opened ("
              << deviceFailure << ").\n" << std::flush;
  }
  return true;
}

int DemoApp::getSpectrum(float* values, int count, int channelOffset, int windowType) {
  return ::music::systemGetSpectrum(soundSystem, values, count, channelOffset, windowType);
}

TextureManager* DemoApp::textureManager() { return textures; }

std::string DemoApp::getCaption() { return caption; }
