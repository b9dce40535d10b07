// DemoApp's scene registry, timeline, effect list and cameras. The per-frame composition that reads
// them is in demo_frame.cpp.
#include <string>

#include "engine/camera.h"
#include "framework/demo_app.h"
#include "framework/scene.h"

namespace {

// Virtual scene names are kept to this many characters.
constexpr size_t kVirtualNameLimit = 255;

}  // namespace

// The id is the number of real scenes registered before this one, so the first real scene gets 0.
int DemoApp::addScene(Scene* scene) {
  int id = realSceneCount;
  scenes.push_back(SceneEntry{id, scene});
  realSceneCount += 1;
  return id;
}

// The new id follows the real ones: with 3 real scenes and 1 virtual scene already added it is 4,
// and the name starts "virtual1".
int DemoApp::addVirtualScene(int idA, int idB) {
  std::string name = "virtual" + std::to_string(virtualSceneCount);
  // An id that names no registered scene adds nothing to the name.
  for (int id : {idA, idB}) {
    // -1 means no source scene and is skipped without a lookup.
    if (id == -1) continue;
    if (Scene* scene = sceneById(id)) name += "_" + scene->name;
  }
  // The cut comes after the source names are appended, so long names can be cut off midway.
  if (name.size() > kVirtualNameLimit) name.resize(kVirtualNameLimit);
  VirtualScene* scene = new VirtualScene(this, name);
  int id = realSceneCount + virtualSceneCount;
  scenes.push_back(SceneEntry{id, scene});
  virtualSceneCount += 1;
  return id;
}

int DemoApp::addEffect(const std::string& name, int idA, int idB, int startMs, int endMs,
                       const std::list<float>* params, int extra) {
  // The effect's output is a new virtual scene whose id is also returned; the source ids are
  // stored as given, even ones that name no scene.
  int id = addVirtualScene(idA, idB);
  Effect effect;
  effect.name = name;
  if (params) effect.params = *params;
  effect.sceneA = idA;
  effect.sceneB = idB;
  effect.startMs = startMs;
  effect.endMs = endMs;
  effect.virtualSceneId = id;
  effect.extra = extra;
  effects.push_back(effect);
  return id;
}

// An id that names no scene schedules nothing; the result is 0 either way.
int DemoApp::scheduleScene(int id, int startMs, int endMs) {
  if (Scene* scene = sceneById(id)) spans.push_back(SceneSpan{scene, startMs, endMs});
  return 0;
}

// The pointer is scheduled without checking that it is registered.
int DemoApp::scheduleSceneObject(Scene* scene, int startMs, int endMs) {
  spans.push_back(SceneSpan{scene, startMs, endMs});
  return 0;
}

Scene* DemoApp::sceneById(int id) {
  // Ids outside 0 .. real + virtual count - 1 are refused before the linear search.
  if (id < 0 || id >= realSceneCount + virtualSceneCount) return nullptr;
  for (const SceneEntry& entry : scenes) {
    if (entry.id == id) return entry.scene;
  }
  return nullptr;
}

// Linear search by pointer; -1 when the scene is not registered.
int DemoApp::sceneId(Scene* scene) {
  for (const SceneEntry& entry : scenes) {
    if (entry.scene == scene) return entry.id;
  }
  return -1;
}

// The first registered scene with that name wins; null entries are skipped.
Scene* DemoApp::findScene(const std::string& name) {
  for (const SceneEntry& entry : scenes) {
    if (entry.scene && entry.scene->name == name) return entry.scene;
  }
  return nullptr;
}

std::list<Scene*> DemoApp::allScenes() {
  std::list<Scene*> result;
  for (const SceneEntry& entry : scenes) result.push_back(entry.scene);
  return result;
}

std::list<Scene*> DemoApp::activeScenes(int t) {
  std::list<Scene*> result;
  for (const SceneSpan& span : spans) {
    // Spans are half-open: one from 1000 to 2000 is active at t = 1000 but not at t = 2000, and a
    // scene in two overlapping spans is listed twice.
    if (span.startMs <= t && t < span.endMs) result.push_back(span.scene);
  }
  return result;
}

std::list<Scene*> DemoApp::activeRealScenes(int t) {
  std::list<Scene*> result;
  for (Scene* scene : activeScenes(t)) {
    // An unregistered scene (from scheduleSceneObject) gets -1 from sceneId, which is below
    // realSceneCount, so it is listed here as real.
    if (sceneId(scene) < realSceneCount) result.push_back(scene);
  }
  return result;
}

std::list<Scene*> DemoApp::activeVirtualScenes(int t) {
  std::list<Scene*> result;
  for (Scene* scene : activeScenes(t)) {
    if (sceneId(scene) >= realSceneCount) result.push_back(scene);
  }
  return result;
}

std::list<Effect*> DemoApp::activeEffects(int t) {
  std::list<Effect*> result;
  for (Effect& effect : effects) {
    if (effect.startMs <= t && t < effect.endMs) result.push_back(&effect);
  }
  return result;
}

Camera* DemoApp::createCamera(const std::string& name, float fov, float nearPlane, float farPlane,
                              float aspect) {
  // An aspect of 0 is taken from the window: 1280 x 720 gives about 1.78, and a zero height gives
  // 1.
  if (aspect == 0) {
    aspect = windowHeight != 0 ? static_cast<float>(windowWidth) / static_cast<float>(windowHeight) : 1.0f;
  }
  // A taken name gives null and creates nothing.
  if (findCamera(name)) return nullptr;
  // The picture is shown in a band three quarters of the window high.
  if (letterbox && !wideDisplay) aspect *= 1.333f;
  Camera* camera = new Camera(name, fov, aspect, nearPlane, farPlane, static_cast<float>(viewWidth),
                              static_cast<float>(viewHeight), static_cast<float>(viewHalfWidth),
                              static_cast<float>(viewHalfHeight));
  cameras.push_back(camera);
  return camera;
}

Camera* DemoApp::findCamera(const std::string& name) {
  for (Camera* camera : cameras) {
    if (camera->name == name) return camera;
  }
  return nullptr;
}

// Returns -1 when no camera has that name; cameraAt accepts the indices this returns.
int DemoApp::cameraIndex(const std::string& name) {
  for (size_t i = 0; i < cameras.size(); ++i) {
    if (cameras[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

Camera* DemoApp::cameraAt(int index) {
  if (index < 0 || index >= static_cast<int>(cameras.size())) return nullptr;
  return cameras[index];
}
