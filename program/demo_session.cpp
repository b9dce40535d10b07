/*
 * Holds one demo run from opening to exit: the constructor builds the demo, shows a loading frame
 * and runs the demo's init; startPlayback starts the clocks, key tracking and, given a script, the
 * editor; each frame is drawFrame then finishFrame. holdClock and setHeldClock pin the demo time,
 * by pausing the music channel or, without music, freezing the tick source. The session sets the
 * globals currentApp, editorFont and keyTracker, and its destructor clears them.
 */
#include "program/demo_session.h"

#include <SDL.h>

#include "editor/editor_host.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "engine/key_tracker.h"
#include "framework/loading_scene.h"
#include "framework/main_demo.h"
#include "framework/noise_overlay.h"
#include "framework/scene.h"
#include "framework/startup_settings.h"
#include "platform/music.h"
#include "platform/stop_request.h"
#include "program/demo_scenes.h"

const char* const kScriptPath = "velmora.scr";

namespace {

// The tick value that holdClock captures; frozenTicks hands it back as the timer's tick source, so
// time stands still until the source is cleared.
uint32_t frozenTickValue = 0;
uint32_t frozenTicks() { return frozenTickValue; }

}  // namespace

SessionSettings programSessionSettings() {
  SessionSettings settings;
  settings.width = startupWidth;
  settings.height = startupHeight;
  settings.exactPixels = startupExactPixels;
  settings.colorDepth = startupColorDepth;
  settings.fullscreen = startupFullscreen;
  settings.showCursor = false;
  settings.music = startupMusic;
  settings.letterbox = startupLetterbox;
  settings.wideDisplay = startupWideDisplay;
  return settings;
}

DemoSession::DemoSession(const SessionSettings& settings) {
  demo_ = new MainDemo(settings.width, settings.height, settings.width, settings.height,
                       settings.exactPixels, settings.colorDepth, settings.fullscreen, settings.showCursor,
                       settings.music);
  windowOpened = Clock::now();
  currentApp = demo_;
  // Stop requests are honoured between the slow steps of set-up, here and below, so a Ctrl+C
  // during loading ends the program before the next step starts.
  honourStopRequest();
  // Before any camera exists, so that every camera sees them.
  demo_->letterbox = settings.letterbox;
  demo_->wideDisplay = settings.wideDisplay;
  editorFont = demo_->currentFont();
  demo_->sceneList.assign(std::begin(kDemoScenes), std::end(kDemoScenes));
  demo_->onlyScene = settings.onlyScene;

  // The loading frame also leaves its projection current: the grain overlay is drawn under it.
  loading_ = new LoadingScene(demo_, "Loading");
  // Swapped at once so the loading frame is on screen while the demo's init runs.
  loading_->render(0, 0);
  SDL_GL_SwapBuffers();
  loadingShown = Clock::now();
  honourStopRequest();
  demo_->init();
  initDone = Clock::now();
}

DemoSession::~DemoSession() {
  if (editorBuilt_) destroyEditorWindows();
  delete keyTracker;
  keyTracker = nullptr;
  delete loading_;
  delete demo_;
  currentApp = nullptr;
  editorFont = nullptr;
  if (ticksFrozen_) Timer::setTickSource(nullptr);
}

void DemoSession::buildEditor() {
  if (editorBuilt_) return;
  buildEditorWindows();
  editorBuilt_ = true;
}

void DemoSession::startPlayback(const char* scriptPath) {
  realTimer_.start();
  counter_.previousRealMs = realTimer_.elapsed();
  if (scriptPath) buildEditor();
  honourStopRequest();
  keyTracker = new KeyTracker();
  if (scriptPath) ::loadScript(scriptPath);
  honourStopRequest();
  demo_->lengthMs = kDemoEndMs;
  demo_->start();
}

void DemoSession::loadScript(const char* scriptPath) {
  // The editor is built first; the call below is qualified to reach the free loadScript, since an
  // unqualified name here would find this member and recurse.
  buildEditor();
  ::loadScript(scriptPath);
}

void DemoSession::drawFrame() {
  MainDemo& demo = *demo_;
  const int realMs = realTimer_.elapsed();
  const int t = demo.currentTime();
  // While the clock is held, no rewind is applied, so the pinned time is not moved.
  if (!clockHeld_) applyRewind(rewind_, t, demo.timeOffsetMs);
  updateFrameTimes(counter_, realMs, t);
  updateNoiseTexture(demo, t);
  evaluateParameterSinks();
  SDL_PumpEvents();
  demo.renderFrame();
  drawNoiseOverlay(demo);
}

FrameEnd DemoSession::finishFrame() {
  MainDemo& demo = *demo_;
  if (demo.isPaused() && framesPerSecond > 50) SDL_Delay(10);
  keyTracker->update();
  // Past the demo's length the frame ends without handling keys or swapping buffers.
  if (demo.currentTime() > demo.lengthMs) return FrameEnd::Exit;
  applyFrameKeys(demo, *keyTracker, pauseKeyLatch_);
  SDL_GL_SwapBuffers();
  return quitRequested() ? FrameEnd::Exit : FrameEnd::Continue;
}

void DemoSession::holdClock() {
  clockHeld_ = true;
  if (demo_->musicLoaded) {
    music::channelSetPaused(demo_->musicChannel, true);
  } else {
    frozenTickValue = Timer::now();
    Timer::setTickSource(frozenTicks);
    ticksFrozen_ = true;
  }
}

void DemoSession::setHeldClock(int heldDemoMs, int deltaMs, bool sceneClocksFromSpanStart) {
  MainDemo& demo = *demo_;
  demo.seekTo(heldDemoMs);
  demo.previousTimeMs = heldDemoMs - deltaMs;
  // The loop's previous demo time, so that the frame's demo step is deltaMs too.
  demoTimeMs = heldDemoMs - deltaMs;
  if (!sceneClocksFromSpanStart) return;
  for (const SceneSpan& span : demo.spans) {
    if (span.startMs <= heldDemoMs && heldDemoMs < span.endMs) {
      // For example, heldDemoMs 5000, a span from 3000 and deltaMs 40 set the scene time to 1960,
      // one step behind its offset into the span.
      span.scene->time = heldDemoMs - span.startMs - deltaMs;
    }
  }
}
