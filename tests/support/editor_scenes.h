// Test support for the parameter editor: small scenes that register the camera and glow parameters
// the demo's scenes register, a windowless demo object holding them as `currentApp`, and the
// editor's window set built on it and torn down again.
#pragma once

#include <string>
#include <vector>

#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "editor/editor_host.h"
#include "framework/main_demo.h"
#include "framework/scene.h"

// The fifteen parameters of a demo scene, in registration order, with their registered values.
struct RegisteredParameter {
  const char* name;
  float value;
  float step;
};
inline const std::vector<RegisteredParameter>& demoSceneParameters() {
  static const std::vector<RegisteredParameter> parameters = {
      {"cameraZoom", 0.0f, 0.0025f},      {"cameraFOV", 75.0f, 0.25f},          {"cameraRoll", 0.0f, 0.5f},
      {"cameraPitch", 0.0f, 0.5f},        {"cameraYaw", 0.0f, 0.5f},            {"cameraLookAtRoll", 0.0f, 0.5f},
      {"cameraLookAtPitch", 0.0f, 0.5f},  {"cameraLookAtYaw", 0.0f, 0.5f},      {"glowFadeOut", 0.0f, 0.001f},
      {"glowBlurAmount", 0.45f, 0.01f},   {"glowBlurMode", 0.0f, 1.0f},         {"glowBlurZoom", 0.0f, 0.005f},
      {"glowBlurZoomPowBase", 1.5f, 0.005f}, {"glowBlurZoomPow", 1.0f, 0.005f}, {"glowBlurAlpha", 1.0f, 0.005f}};
  return parameters;
}

// A scene that registers the fifteen parameters on floats of its own.
class ParameterScene : public Scene {
 public:
  explicit ParameterScene(const std::string& key, size_t count = 15) : Scene(key), values(count) {
    const std::vector<RegisteredParameter>& registered = demoSceneParameters();
    for (size_t i = 0; i < count; ++i) {
      const RegisteredParameter& parameter = registered[i % registered.size()];
      values[i] = parameter.value;
      addParameter(parameter.name, &values[i], parameter.step, 0, 0);
    }
  }
  float& value(const std::string& name) { return *findParameter(name)->target; }

  std::vector<float> values;  // sized once, so the parameters' targets stay put
};

// A windowless demo object with the given scenes registered (and the demo's timeline scheduled),
// made `currentApp`, with the editor's window set built on it at startupWidth x startupHeight.
class EditorTestWorld {
 public:
  explicit EditorTestWorld(const std::vector<std::string>& keys, size_t parametersPerScene = 15) {
    demo = new MainDemo(800, 600, -1, -1, true, 32, false, true, false);
    for (const std::string& key : keys) demo->addScene(new ParameterScene(key, parametersPerScene));
    demo->scheduleTimeline();
    currentApp = demo;
    buildEditorWindows();
  }
  ~EditorTestWorld() {
    destroyEditorWindows();
    currentApp = nullptr;
    delete demo;
  }
  ParameterScene& scene(const std::string& key) { return *static_cast<ParameterScene*>(demo->findScene(key)); }

  EditorTestWorld(const EditorTestWorld&) = delete;
  EditorTestWorld& operator=(const EditorTestWorld&) = delete;

  MainDemo* demo;
};

// The eleven timeline keys of the demo, in registration order.
inline std::vector<std::string> demoSceneKeys() {
  return {"performe",      "bordersWithin",   "bordersWithout", "bordersWithme",
          "bordersWithyou", "bordersWithus",  "bordersWiththem", "bordersMeetus",
          "bordersRolin",  "bordersRolout",   "bordersRollus"};
}
