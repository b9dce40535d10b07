// The base class of everything the timeline shows, and its named float parameters.
//
// A scene has a name (its timeline key), its own millisecond clock that the scene advances in
// `render`, the blend mode the frame composition draws its render-target slot with, and a list of
// named parameters. A parameter binds a name to a float the scene reads while rendering; the script
// file sets defaults by name and the flow charts write the float every frame.
#pragma once

#include <list>
#include <string>

class DemoApp;

struct SceneParameter {
  std::string name;     // unique within its scene by convention ("cameraZoom", "glowBlurAmount", ...)
  float* target;        // the float the scene reads; lives in the scene or one of its objects
  float defaultValue;   // the target's value at registration (bit for bit); the script reader sets it
  float step;           // editing increment
  int optionA;          // stored only (0 everywhere in this program)
  int optionB;          // stored only (0 everywhere in this program)
};

class Scene {
 public:
  explicit Scene(const std::string& name);
  virtual ~Scene();

  // Draws the scene for demo time `demoTimeMs` (including the end-of-demo rewind offset) after the
  // frame composition has begun and cleared the scene's slot; `deltaMs` is the frame's time step
  // (negative while the shown time runs backwards). The base version does nothing.
  virtual void render(int demoTimeMs, int deltaMs);

  // Appends a parameter whose default is the float currently at `target`. Duplicates are allowed.
  // `target` must stay valid as long as the scene lives (a null target records a default of 0).
  void addParameter(const std::string& name, float* target, float step, int optionA, int optionB);
  // The first parameter whose name equals `name` exactly (case-sensitive); null when none.
  SceneParameter* findParameter(const std::string& name);

  std::string name;
  int time;                               // the scene's own clock in ms, advanced by the scene
  std::list<SceneParameter> parameters;   // in registration order; pointers to elements stay valid
  int compositeMode;                      // drawSlot blend mode; 0 means mode 1
};

// A scene without content that stands for an effect's output in the scene registry.
class VirtualScene : public Scene {
 public:
  VirtualScene(DemoApp* app, const std::string& name);
  ~VirtualScene() override;
  void render(int demoTimeMs, int deltaMs) override;

  DemoApp* app;  // not owned
};
