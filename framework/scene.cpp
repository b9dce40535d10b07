/*
 * Gives each scene its name, a zeroed clock and composite mode, and a parameter list searched
 * linearly by name; the base and virtual scenes draw nothing.
 */
#include "framework/scene.h"

Scene::Scene(const std::string& sceneName) : name(sceneName), time(0), compositeMode(0) {}

Scene::~Scene() {}

void Scene::render(int, int) {}

void Scene::addParameter(const std::string& parameterName, float* target, float step, int optionA,
                         int optionB) {
  // The default is read once here, so later writes through target do not change it.
  parameters.push_back(SceneParameter{parameterName, target, target ? *target : 0.0f, step, optionA, optionB});
}

SceneParameter* Scene::findParameter(const std::string& parameterName) {
  for (SceneParameter& parameter : parameters) {
    // With duplicate names the earliest registered parameter wins.
    if (parameter.name == parameterName) return &parameter;
  }
  return nullptr;
}

VirtualScene::VirtualScene(DemoApp* demo, const std::string& sceneName) : Scene(sceneName), app(demo) {}

VirtualScene::~VirtualScene() {}

void VirtualScene::render(int, int) {}
