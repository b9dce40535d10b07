/*
 * Defines the probe pointer, null at start, so markScenePass calls nothing until the benchmark or
 * a test sets it.
 */
#include "scenes/scene_pass_probe.h"

ScenePassProbe scenePassProbe = nullptr;
