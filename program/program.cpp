#include "program/program.h"

#include <SDL.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "editor/editor_host.h"
#include "engine/capabilities.h"
#include "engine/fatal_exit.h"
#include "engine/key_tracker.h"
#include "engine/standard_descriptors.h"
#include "framework/demo_app.h"
#include "framework/main_demo.h"
#include "framework/settings_dialog.h"
#include "platform/music.h"
#include "platform/stop_request.h"
#include "program/demo_session.h"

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

// Undoes a full-screen mode switch and closes audio on every way out of the process.
void releaseOnExit() {
  // The X teardown inside SDL_Quit can wait for ever (a full-screen window someone else unmapped),
  // so a stop signal from here on must end the process at once. Our own ways out note that before
  // any exit handler runs (exitProgram, fatalExit); an exit from inside a library (Xlib's, when the
  // connection to the display is lost) has run the later-registered handlers by now.
  noteStopUnderway();
  if (currentApp && currentApp->soundSystemCreated) {
    currentApp->soundSystemCreated = false;
    currentApp->musicLoaded = false;
    music::systemRelease(currentApp->soundSystem);
  }
  SDL_Quit();
}

}  // namespace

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

void exitProgram() {
  // Exit handlers registered after releaseOnExit run before it (the blocks', Mesa's): a stop signal
  // while any of them runs must end the process at once as well.
  noteStopUnderway();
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

void installExitPath() {
  // SIGINT and SIGTERM take the exit path, at whatever stage they come (SDL, initialised later,
  // leaves them to us).
  installStopRequestHandlers(exitProgram);
  setBeforeFatalExit(noteStopUnderway);
  atexit(releaseOnExit);
}

void runProgram(const std::string& commandLine, bool withSettings) {
  openClosedStandardDescriptors();
  installExitPath();
  applyStartupDefaults();
  useFramebufferObjects = false;
  applyCommandLine(commandLine);

  if (withSettings) {
    // The display probe: opens a frameless 1 x 1 window, checks the extensions and reports sizes.
    { MainDemo probe(1, 1, 1, 1, startupExactPixels, 32, false, false, startupMusic); }
    honourStopRequest();
    // The settings dialog: "End" (0) takes the exit path; "Begin", and a dialog that could not be
    // shown (-1), go on with the settings it left. A stop request ends the dialog and the program.
    const int choice = showSettingsDialog();
    honourStopRequest();
    if (choice == 0) exitProgram();
  }

  // The session lives in this frame until the process ends, as the demo object does.
  DemoSession session(programSessionSettings());
  session.startPlayback(kScriptPath);
  for (;;) {
    session.drawFrame();
    if (session.finishFrame() == FrameEnd::Exit) exitProgram();
  }
}
