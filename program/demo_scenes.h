// The concrete demo's list of scenes: the eleven timeline keys in registration order (ids 0 .. 10),
// each with the function that builds its scene class.
#pragma once

#include <string>

#include "framework/main_demo.h"

// A factory for any scene class whose constructor takes (demo, key).
template <class SceneClass>
Scene* makeScene(MainDemo* demo, const std::string& key) {
  return new SceneClass(demo, key);
}

extern const DemoSceneEntry kDemoScenes[kDemoSceneCount];
