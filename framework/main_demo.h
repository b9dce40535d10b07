// The concrete demo: the application base with the caption "Velmora", whose init loads every texture
// the scenes use, creates the grain texture and the render-target pool, builds and registers the
// scenes, places them on the timeline and opens the music.
//
// The scenes themselves come from above: the program gives the demo its list of scenes (keys in
// registration order, each with the function that builds that scene) before init; a key without a
// function registers nothing, and its timeline rows then add nothing either (DemoApp::scheduleScene
// ignores unknown ids).
#pragma once

#include <string>
#include <vector>

#include "framework/demo_app.h"

class MainDemo;

// Builds one timeline scene for the demo under its key.
using SceneFactory = Scene* (*)(MainDemo* demo, const std::string& key);

struct DemoSceneEntry {
  const char* key;       // the timeline key, also used by the script file
  SceneFactory create;   // null: the key registers no scene
};

struct DemoSpan {
  const char* key;
  int startMs;
  int endMs;
};

constexpr int kDemoSceneCount = 11;
// The timeline in scheduling order; each span ends where the next begins, the last at 256.5 s.
extern const DemoSpan kDemoTimeline[kDemoSceneCount];

constexpr int kNoiseSize = 256;  // the grain texture is kNoiseSize x kNoiseSize texels

// The music file the demo plays.
extern const char* const kMusicPath;  // "./music/velmora.mp3"

class MainDemo : public DemoApp {
 public:
  // Opens the window through DemoApp with the caption "Velmora"; noiseBuffer stays null.
  MainDemo(int windowWidth, int windowHeight, int areaWidth, int areaHeight, bool exactPixels,
           int colorDepth, bool fullscreen, bool showCursor, bool musicEnabled);
  // Frees noiseBuffer, then the application base.
  ~MainDemo() override;

  // Loads the textures (with mipmaps), creates the grain texture, the cube map "cubemap.bill" and a
  // pool of 10 render-target slots, registers and schedules the scenes and opens the music (a warning
  // line and the millisecond clock when it cannot be opened). Prints "demo init start." and
  // "start.". Leaves the viewport over the area and blending on. Result 0. Between its steps (after
  // each texture and each scene) a pending stop request ends the program (honourStopRequest).
  int init() override;

  // Builds and registers every scene of sceneList that has a factory, in list order, honouring a
  // pending stop request after each.
  void registerScenes();
  // Schedules every row of kDemoTimeline for the registered scene of that key (rows whose key names
  // no registered scene add nothing).
  void scheduleTimeline();

  // The scenes init builds, in registration order: the program's list of the demo's scenes
  // (program/demo_scenes.h). Empty: init builds no scene.
  std::vector<DemoSceneEntry> sceneList;
  unsigned char* noiseBuffer;  // kNoiseSize x kNoiseSize texels of 4 bytes, owned; null before init
  // When not empty, registerScenes builds only the scene of this key (scene tests and the frame-time
  // benchmark, which need one scene without the cost of building all eleven). Empty in the programs.
  std::string onlyScene;

  MainDemo(const MainDemo&) = delete;
  MainDemo& operator=(const MainDemo&) = delete;

 private:
  void loadTextures();
};
