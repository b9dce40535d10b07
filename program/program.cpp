#include "program/program.h"

#include <SDL.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "engine/capabilities.h"
#include "engine/key_tracker.h"
#include "engine/timer.h"
#include "framework/demo_app.h"
#include "framework/loading_scene.h"
#include "framework/main_demo.h"
#include "framework/noise_overlay.h"
#include "framework/settings_dialog.h"
#include "platform/music.h"

bool startupFullscreen = true;
bool startupMusic = true;
bool startupExactPixels = true;
int startupColorDepth = 32;
int startupWidth = 800;
int startupHeight = 600;
bool startupWideDisplay = false;
bool startupLetterbox = true;

DemoApp* currentApp = nullptr;
KeyTracker* keyTracker = nullptr;
LoadingScene* loadingScene = nullptr;
BitmapFont* editorFont = nullptr;

int realTimeMs = 0;
int realDeltaMs = 0;
float realTimeSeconds = 0;
float realDeltaSeconds = 0;
int demoTimeMs = 0;
int previousDemoTimeMs = 0;
int demoDeltaMs = 0;
float demoTimeSeconds = 0;
float demoDeltaSeconds = 0;
int framesPerSecond = 0;

namespace {

constexpr int kDefaultResolutionCode = 800600;

struct Resolution {
  int code;
  int width;
  int height;
};

const Resolution kResolutions[] = {
    {256, 256, 192},        {320, 320, 240},        {640, 640, 480},        {800, 800, 600},
    {1024, 1024, 768},      {1280, 1280, 1024},     {256144, 256, 144},     {256192, 256, 192},
    {320240, 320, 240},     {640360, 640, 360},     {640400, 640, 400},     {640480, 640, 480},
    {704480, 704, 480},     {720480, 720, 480},     {800450, 800, 450},     {800500, 800, 500},
    {800600, 800, 600},     {854480, 854, 480},     {1024576, 1024, 576},   {1024640, 1024, 640},
    {1024768, 1024, 768},   {1280720, 1280, 720},   {1280800, 1280, 800},   {12801024, 1280, 1024},
};

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Seek keys in the order they are acted on: Up, Down, Right, Left.
struct SeekKey {
  int symbol;
  int deltaMs;
};
const SeekKey kSeekKeys[] = {{273, 1500}, {274, -1500}, {275, 100}, {276, -100}};
constexpr int kPauseKey = 112;  // 'p'

// Undoes a full-screen mode switch and closes audio on every way out of the process.
void releaseOnExit() {
  if (currentApp && currentApp->soundSystemCreated) {
    currentApp->soundSystemCreated = false;
    currentApp->musicLoaded = false;
    music::systemRelease(currentApp->soundSystem);
  }
  SDL_Quit();
}

// One pass of the frame loop.
struct FrameLoop {
  MainDemo& demo;
  Timer realTimer;
  FrameCounter counter;
  RewindState rewind;
  bool pauseKeyLatch = false;

  explicit FrameLoop(MainDemo& app) : demo(app) {}

  void runFrame() {
    int realMs = realTimer.elapsed();
    int t = demo.currentTime();
    applyRewind(rewind, t, demo.timeOffsetMs);
    updateFrameTimes(counter, realMs, t);
    updateNoiseTexture(demo, t);
    evaluateParameterSinks();
    SDL_PumpEvents();
    demo.renderFrame();
    drawNoiseOverlay(demo);
    if (demo.isPaused() && framesPerSecond > 50) SDL_Delay(10);
    keyTracker->update();
    if (demo.currentTime() > demo.lengthMs) exitProgram();
    for (const SeekKey& key : kSeekKeys) {
      if (keyTracker->keyDuration(key.symbol) > 0) demo.seek(key.deltaMs);
    }
    if (pauseKeyToggles(pauseKeyLatch, keyTracker->keyDuration(kPauseKey))) {
      if (demo.isPaused()) {
        demo.resume();
      } else {
        demo.pause();
      }
    }
    SDL_GL_SwapBuffers();
    if (quitRequested()) exitProgram();
  }
};

}  // namespace

void applyStartupDefaults() {
  startupFullscreen = true;
  startupMusic = true;
  startupExactPixels = true;
  startupColorDepth = 32;
  startupWidth = 800;
  startupHeight = 600;
  startupWideDisplay = false;
  startupLetterbox = true;
}

int resolutionCodeFromCommandLine(const std::string& commandLine) {
  size_t at = commandLine.find("-res:");
  if (at == std::string::npos) return kDefaultResolutionCode;
  size_t i = at + 5;
  while (i < commandLine.size() && std::isspace(static_cast<unsigned char>(commandLine[i]))) ++i;
  bool negative = false;
  if (i < commandLine.size() && (commandLine[i] == '+' || commandLine[i] == '-')) {
    negative = commandLine[i] == '-';
    ++i;
  }
  if (i >= commandLine.size() || !std::isdigit(static_cast<unsigned char>(commandLine[i]))) {
    return kDefaultResolutionCode;
  }
  long long value = 0;
  for (; i < commandLine.size() && std::isdigit(static_cast<unsigned char>(commandLine[i])); ++i) {
    value = value * 10 + (commandLine[i] - '0');
    if (value > INT_MAX) return -1;  // no code is that large: an unknown code
  }
  return static_cast<int>(negative ? -value : value);
}

void resolutionSize(int code, int* width, int* height) {
  for (const Resolution& r : kResolutions) {
    if (r.code == code) {
      *width = r.width;
      *height = r.height;
      return;
    }
  }
  *width = 512;
  *height = 384;
}

void applyCommandLine(const std::string& commandLine) {
  if (contains(commandLine, "-nomusic")) startupMusic = false;
  if (contains(commandLine, "-music")) startupMusic = true;
  if (contains(commandLine, "-fullscreen")) startupFullscreen = true;
  resolutionSize(resolutionCodeFromCommandLine(commandLine), &startupWidth, &startupHeight);
}

void applyRewind(RewindState& state, int t, int& timeOffsetMs) {
  if (t > kRewindStartMs && !state.triggered) {
    state.triggered = true;
    state.rewinding = true;
  }
  if (!state.rewinding) return;
  long long v = 36LL * (kRewindStartMs - static_cast<long long>(t));
  if (t + v > kRewindTargetMs - 1) {
    timeOffsetMs = static_cast<int>(v);
  } else {
    state.rewinding = false;
    timeOffsetMs = kRewindTargetMs - t;
  }
}

bool pauseKeyToggles(bool& latch, int duration) {
  if (duration > 0) {
    bool toggle = !latch;
    latch = true;
    return toggle;
  }
  if (duration < 0) latch = false;
  return false;
}

void updateFrameTimes(FrameCounter& counter, int realMs, int demoMs) {
  realTimeMs = realMs;
  previousDemoTimeMs = demoTimeMs;
  realDeltaMs = realMs - counter.previousRealMs;
  realTimeSeconds = realMs / 1000.0f;
  realDeltaSeconds = realDeltaMs / 1000.0f;
  demoTimeMs = demoMs;

  counter.accumulatedMs += realDeltaMs;
  counter.frames += 1;
  demoDeltaMs = demoMs - previousDemoTimeMs;
  demoTimeSeconds = demoMs / 1000.0f;
  demoDeltaSeconds = demoDeltaMs / 1000.0f;
  counter.previousRealMs = realMs;
  if (counter.accumulatedMs > 999) {
    framesPerSecond = counter.frames;
    counter.frames = 0;
    counter.accumulatedMs = 0;
  }
}

bool quitRequested() {
  // Every pending event is read: leaving events queued lets mouse motion fill SDL's bounded queue
  // until a close or an Escape press is lost.
  bool quit = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) quit = true;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) quit = true;
  }
  return quit;
}

void exitProgram() {
  if (keyTracker) {
    delete keyTracker;
    keyTracker = nullptr;
  }
  std::cout.flush();
  exit(0);
}

std::string joinArguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

void runProgram(const std::string& commandLine, bool withSettings) {
  atexit(releaseOnExit);
  applyStartupDefaults();
  useFramebufferObjects = false;
  applyCommandLine(commandLine);

  if (withSettings) {
    // The display probe: opens a frameless 1 x 1 window, checks the extensions and reports sizes.
    { MainDemo probe(1, 1, 1, 1, startupExactPixels, 32, false, false, startupMusic); }
    // The settings dialog: "End" (0) takes the exit path; "Begin", and a dialog that could not be
    // shown (-1), go on with the settings it left.
    if (showSettingsDialog() == 0) exitProgram();
  }

  MainDemo demo(startupWidth, startupHeight, startupWidth, startupHeight, startupExactPixels,
                startupColorDepth, startupFullscreen, false, startupMusic);
  currentApp = &demo;
  demo.letterbox = startupLetterbox;
  demo.wideDisplay = startupWideDisplay;
  editorFont = demo.currentFont();
  // One frame of the loading screen (the scene is kept until the process ends).
  loadingScene = new LoadingScene(currentApp, "Loading");
  loadingScene->render(0, 0);
  SDL_GL_SwapBuffers();
  demo.init();

  FrameLoop loop(demo);
  loop.realTimer.start();
  loop.counter.previousRealMs = loop.realTimer.elapsed();
  buildEditorWindows();
  keyTracker = new KeyTracker();
  loadScript("velmora.scr");
  demo.lengthMs = kDemoEndMs;
  demo.start();

  for (;;) loop.runFrame();
}
