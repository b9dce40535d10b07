// A fixed workload for the frame benchmark, shaped like one of the demo's scenes: a backdrop, a ring
// of 100 boxes and a grid of 256 cube meshes (each run batched, with stored matrices), three halos,
// 200 particles with glow copies and one shadow-casting spot light, drawn as the demo's scenes draw
// a frame (half-size glow pass, glow blur, normal pass, glow composited on top), with the pass probe
// called after each pass.
//
// It is not part of the demo and follows no scene's art: its content never changes, so its figures
// measure the engine and the frame composition alone and stay comparable while the scenes change.
// For that its pass sequence and its spot light are written out here, on purpose, rather than
// taken from the scenes' recipe (scenes/scene_recipe.cpp), which draws the same passes with the
// same light today: a change to the recipe must not move this baseline.
// It needs the demo's run folder (models/cube.a3d and the registered textures).
#pragma once

#include <vector>

#include "engine/vec3.h"
#include "engine/world.h"
#include "framework/scene.h"

class Camera;
class DemoApp;

class ReferenceScene : public Scene {
 public:
  // Builds the content with the demo's camera list, textures and window size; the key is "reference".
  explicit ReferenceScene(DemoApp* app);
  // Frees the world's objects and billboards (the world itself frees only its containers).
  ~ReferenceScene() override;
  void render(int demoTimeMs, int deltaMs) override;

  ReferenceScene(const ReferenceScene&) = delete;
  ReferenceScene& operator=(const ReferenceScene&) = delete;

 private:
  DemoApp* app;
  World world;
  Camera* camera;
  int lightIndex = -1;
  std::vector<int> gridIndices;     // object index of each grid cube (negative: mesh not loaded)
  std::vector<Vec3> gridBase;       // each grid cube's position at construction
  int haloCount = 0;                // billboards 0 .. haloCount-1 are halos, the rest particles
};
