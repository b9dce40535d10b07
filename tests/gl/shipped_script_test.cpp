// The demo's own script file with the demo's real scenes: every entry it holds names a parameter of
// a built scene, it lists every parameter the scenes register, and loading and saving it gives the
// file back unchanged; its charts drive the parameters on the beat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/editor_host.h"
#include "editor/editor_window.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "framework/frame_times.h"
#include "framework/main_demo.h"
#include "framework/scene.h"
#include "hold_display.h"
#include "program/demo_scenes.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

float parameterValue(const std::string& key, const std::string& name) {
  return *currentApp->findScene(key)->findParameter(name)->target;
}

}  // namespace

TEST(ShippedScript, LoadsWholeWithTheRealScenesAndSavesBackUnchanged) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(VELMORA_RUN_DIR);  // the scenes read their meshes from ./models
  MainDemo* demo = new MainDemo(320, 240, 320, 240, true, 32, false, true, false);
  testing::internal::CaptureStdout();
  demo->sceneList.assign(std::begin(kDemoScenes), std::end(kDemoScenes));
  demo->registerScenes();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(demo->allScenes().size(), static_cast<size_t>(kDemoSceneCount));
  currentApp = demo;
  buildEditorWindows();

  const std::string path = std::string(VELMORA_SOURCE_DIR) + "/data/velmora.scr";
  const std::string original = readFile(path);
  ASSERT_FALSE(original.empty());
  ScriptLoadResult result = loadScript(path);
  EXPECT_TRUE(result.opened);
  std::string refusals;
  for (const std::string& line : result.refusals) refusals += line + "\n";
  EXPECT_EQ(refusals, "");
  EXPECT_EQ(result.readError, "");
  EXPECT_EQ(pulseBlocks.size(), 29u);
  EXPECT_EQ(parameterSinks.size(), 36u);
  EXPECT_EQ(scriptText(), original);

  // Loading it again replaces everything by the same charts.
  const size_t windows = allWindows.size();
  result = loadScript(path);
  EXPECT_TRUE(result.refusals.empty());
  EXPECT_EQ(allWindows.size(), windows);
  EXPECT_EQ(scriptText(), original);
  for (size_t i = 0; i < allWindows.size(); ++i) ASSERT_EQ(allWindows[i]->pickNumber, static_cast<int>(i) + 1);

  // The glow of the opening scene swells on the beats (128 per minute) and falls back between them:
  // 0.4 plus 0.12 times a PULSE that is 1 from 0.02 s to 0.06 s after each beat and 0 after 0.36 s.
  demoTimeSeconds = 60.0f / 128 * 8 + 0.04f;
  evaluateParameterSinks();
  EXPECT_NEAR(parameterValue("performe", "glowBlurAmount"), 0.52f, 1e-5f);
  demoTimeSeconds = 60.0f / 128 * 8 + 0.4f;
  evaluateParameterSinks();
  EXPECT_NEAR(parameterValue("performe", "glowBlurAmount"), 0.4f, 1e-6f);
  demoTimeSeconds = 0;

  destroyEditorWindows();
  currentApp = nullptr;
  delete demo;
  std::filesystem::current_path(previous);
}
