// The script file: the writer's exact text, load and save round trips (also of the demo's own
// data/velmora.scr), the reader's rules, hostile scripts, and saving that never loses the old file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "support/editor_scenes.h"
#include "support/gl_test_window.h"

namespace {

std::string folder() {
  const std::string path = testOutputDir() + "/script_file";
  std::filesystem::create_directories(path);
  return path;
}

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = folder() + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ScriptLoadResult loadText(const std::string& text, const std::string& name = "test.scr") {
  return loadScript(writeFile(name, text));
}

bool refused(const ScriptLoadResult& result, const std::string& part) {
  for (const std::string& line : result.refusals) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string allRefusals(const ScriptLoadResult& result) {
  std::string text;
  for (const std::string& line : result.refusals) text += line + "\n";
  return text;
}

const char* const kDefaults = "parameter_defaults {\n}\n";
const char kJunk[] = "\0\xff\x01 ( ) [ ] pulse[ } { = ,,,";

}  // namespace

TEST(ScriptWriter, WritesTheExactText) {
  EditorTestWorld world({"performe"}, 3);
  ParameterScene& scene = world.scene("performe");
  scene.value("cameraZoom") = 0.123456789f;

  wantedTemplateId = "pulse";
  createPulseBlock();
  wantedTemplateId = "in.performe.cameraZoom";
  createParameterSink();
  wantedTemplateId = "sum";
  createSumBlock();
  wantedTemplateId = "demotime";
  createDemoTimeBlock();
  const std::vector<float> two{2};
  pulseLoadValues = &two;
  wantedTemplateId = "float";
  createFloatBlock();
  pulseLoadValues = nullptr;
  linkBlocks(demoTimeBlocks[0], sumBlocks[0]);
  linkBlocks(floatBlocks[0], sumBlocks[0]);
  linkBlocks(sumBlocks[0], parameterSinks[0]);
  wantedTemplateId = "in.performe.cameraFOV";
  createParameterSink();
  wantedTemplateId = "demotime";
  createDemoTimeBlock();
  linkBlocks(demoTimeBlocks[1], pulseBlocks[0]);
  linkBlocks(pulseBlocks[0], parameterSinks[1]);
  wantedTemplateId = "in.performe.cameraRoll";
  createParameterSink();  // no input: left out

  EXPECT_EQ(scriptText(),
            "parameter_defaults {\n"
            " performe.cameraZoom = ( 0.123457 )\n"
            " performe.cameraFOV = ( 75 )\n"
            " performe.cameraRoll = ( 0 )\n"
            "}\n"
            "pulses {\n"
            " pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n"
            "}\n"
            "parameters {\n"
            " in.performe.cameraZoom = sum ( demotime (  ) , float ( 2 )  )  \n"
            " in.performe.cameraFOV = pulse[ 0 ] ( demotime (  )  )  \n"
            "}\n");

  const std::string path = folder() + "/written.scr";
  std::filesystem::remove(path);
  ASSERT_TRUE(saveScript(path));
  EXPECT_EQ(readFile(path), scriptText());
  EXPECT_EQ((std::filesystem::status(path).permissions() & std::filesystem::perms::owner_read),
            std::filesystem::perms::owner_read);
}

TEST(ScriptReader, TheDemosScriptLoadsWholeAndSavesBackUnchanged) {
  EditorTestWorld world(demoSceneKeys());
  const std::string path = std::string(VELMORA_SOURCE_DIR) + "/data/velmora.scr";
  const std::string original = readFile(path);
  ASSERT_FALSE(original.empty());
  ScriptLoadResult result = loadScript(path);
  EXPECT_TRUE(result.opened);
  EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
  EXPECT_EQ(scriptText(), original);
  EXPECT_FALSE(pulseBlocks.empty());
  EXPECT_EQ(parameterSinks.size(), 36u);

  // Loading the same file again replaces everything by the same charts.
  const size_t windows = allWindows.size();
  result = loadScript(path);
  EXPECT_TRUE(result.refusals.empty());
  EXPECT_EQ(allWindows.size(), windows);
  EXPECT_EQ(scriptText(), original);
  for (size_t i = 0; i < allWindows.size(); ++i) ASSERT_EQ(allWindows[i]->pickNumber, static_cast<int>(i) + 1);

  // Every chart drives its parameter: the glow swells on the beats of the opening scene.
  demoTimeSeconds = 60.0f / 128 * 8 + 0.04f;
  evaluateParameterSinks();
  EXPECT_GT(world.scene("performe").value("glowBlurAmount"), 0.5f);
  demoTimeSeconds = 60.0f / 128 * 8 + 0.4f;
  evaluateParameterSinks();
  EXPECT_NEAR(world.scene("performe").value("glowBlurAmount"), 0.4f, 1e-6f);
  demoTimeSeconds = 0;
}

TEST(ScriptReader, ScenesThatAreNotBuiltAreSkippedWithoutHarm) {
  EditorTestWorld world({"bordersWithin"});
  ScriptLoadResult result = loadScript(std::string(VELMORA_SOURCE_DIR) + "/data/velmora.scr");
  EXPECT_TRUE(result.opened);
  EXPECT_TRUE(refused(result, "no parameter performe.cameraZoom"));
  EXPECT_TRUE(refused(result, "no parameter sink in.performe.glowBlurAmount"));
  ASSERT_EQ(parameterSinks.size(), 3u);
  EXPECT_EQ(parameterSinks[0]->typeName, "in.bordersWithin.glowBlurAmount");
  EXPECT_EQ(pulseBlocks.size(), 29u);
  // Only the charts of the built scene were made: three charts of a sum and two floats each,
  // driven by two pulses (the beat pulse is shared), each with its own demotime block.
  EXPECT_EQ(demoTimeBlocks.size(), 2u);
  EXPECT_EQ(sumBlocks.size(), 3u);
  EXPECT_EQ(floatBlocks.size(), 6u);
}

TEST(ScriptReader, RoundTripOfChartsMadeInTheEditor) {
  EditorTestWorld world({"performe", "bordersWithin"});
  // One DEMO TIME block feeds two sinks: it comes back as one copy per consumer.
  wantedTemplateId = "demotime";
  createDemoTimeBlock();
  for (const char* id : {"in.performe.cameraZoom", "in.bordersWithin.cameraZoom"}) {
    wantedTemplateId = id;
    createParameterSink();
    linkBlocks(demoTimeBlocks[0], parameterSinks.back());
  }
  const std::vector<float> settings{0.5f, 0.25f, 0.125f, 3, 4, 1.5f};
  pulseLoadValues = &settings;
  wantedTemplateId = "pulse";
  createPulseBlock();
  pulseLoadValues = nullptr;
  world.scene("bordersWithin").value("glowBlurAlpha") = 0.75f;
  const std::string path = folder() + "/editor.scr";
  ASSERT_TRUE(saveScript(path));
  const std::string first = readFile(path);

  world.scene("bordersWithin").value("glowBlurAlpha") = 1;
  ScriptLoadResult result = loadScript(path);
  EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
  EXPECT_EQ(demoTimeBlocks.size(), 2u);
  ASSERT_EQ(pulseBlocks.size(), 1u);
  EXPECT_EQ(pulseBlocks[0]->params, settings);
  EXPECT_EQ(world.scene("bordersWithin").value("glowBlurAlpha"), 0.75f);
  EXPECT_EQ(world.scene("bordersWithin").findParameter("glowBlurAlpha")->defaultValue, 0.75f);
  ASSERT_TRUE(saveScript(path));
  EXPECT_EQ(readFile(path), first);
}

TEST(ScriptReader, WordRules) {
  EditorTestWorld world({"performe", "bordersWithin"});
  // The number after "pulse[" is not used: the first entry is PULSE number 0.
  ScriptLoadResult result = loadText("parameter_defaults {\n bordersWithin.cameraFOV = ( 60 )\n}\n"
                                     "pulses {\n pulse[ 7 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n"
                                     "parameters {\n"
                                     " in.performe.cameraZoom = pulse[ 0 ] ( demotime ( ) ) \n"
                                     " in.performe.cameraFOV = pulse[ 0 ] ( sum ( ) ) \n"
                                     " in.performe.cameraRoll = float ( 2 ) \n"
                                     "}\n");
  EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
  ASSERT_EQ(pulseBlocks.size(), 1u);
  EXPECT_EQ(pulseBlocks[0]->window->index, 0);
  EXPECT_EQ(world.scene("bordersWithin").value("cameraFOV"), 60);
  EXPECT_EQ(world.scene("bordersWithin").findParameter("cameraFOV")->defaultValue, 60);
  // Both sinks share the PULSE; the second argument list made nothing.
  ASSERT_EQ(parameterSinks.size(), 3u);
  EXPECT_EQ(parameterSinks[0]->inputs[0], pulseBlocks[0]);
  EXPECT_EQ(parameterSinks[1]->inputs[0], pulseBlocks[0]);
  EXPECT_EQ(pulseBlocks[0]->outputs.size(), 2u);
  EXPECT_EQ(pulseBlocks[0]->inputs.size(), 1u);
  EXPECT_TRUE(sumBlocks.empty());
  ASSERT_EQ(floatBlocks.size(), 1u);
  EXPECT_EQ(floatBlocks[0]->constant, 2);
  EXPECT_EQ(floatBlocks[0]->window->title, "2");
  EXPECT_EQ(pulseLoadValues, nullptr);

  // The last word, with nothing after it, is not read: this default is not applied.
  result = loadText("parameter_defaults {\n performe.cameraZoom = ( 5");
  EXPECT_EQ(world.scene("performe").value("cameraZoom"), 0);
  result = loadText("parameter_defaults {\n performe.cameraZoom = ( 5 )");
  EXPECT_EQ(world.scene("performe").value("cameraZoom"), 5);
}

struct HostileCase {
  const char* name;
  std::string text;
  const char* refusal;  // part of a refusal line, or null for none
  size_t sinks, pulses, sums;
};

TEST(ScriptReader, HostileScriptsLoadWhatTheyCan) {
  EditorTestWorld world({"performe"});
  std::string deep = std::string(kDefaults) + "pulses {\n}\nparameters {\n in.performe.cameraZoom = ";
  for (int i = 0; i < 10000; ++i) deep += "sum ( ";
  for (int i = 0; i < 10000; ++i) deep += ") ";
  deep += "\n in.performe.cameraFOV = float ( 5 ) \n}\n";
  std::string deepUnclosed = std::string(kDefaults) + "pulses {\n}\nparameters {\n in.performe.cameraZoom = ";
  for (int i = 0; i < 10000; ++i) deepUnclosed += "mul ( ";

  const std::string charts = std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n";
  const HostileCase cases[] = {
      {"empty", "", nullptr, 0, 0, 0},
      {"blanks only", " \n\t \n", nullptr, 0, 0, 0},
      {"no defaults section",
       "pulses {\n pulse[ 0 ] = ( 1, 1, 1, 0, 0, 4 )\n}\nparameters {\n in.performe.cameraZoom = pulse[ 0 ] "
       "( demotime ( ) ) \n}\n",
       nullptr, 1, 1, 0},
      {"charts only", "parameters {\n in.performe.cameraZoom = sum ( ) \n}\n", nullptr, 1, 0, 1},
      {"unknown default", "parameter_defaults {\n nothing.cameraZoom = ( 3 )\n}\n", "no parameter nothing.cameraZoom",
       0, 0, 0},
      {"unknown sink", charts + "parameters {\n in.nothing.x = sum ( sum ( ) ) \n in.performe.cameraZoom = sum ( ) \n}\n",
       "no parameter sink in.nothing.x", 1, 1, 1},
      {"source id as sink", charts + "parameters {\n out.performe.cameraZoom = sum ( ) \n}\n",
       "no parameter sink out.performe.cameraZoom", 0, 1, 0},
      {"unknown source",
       charts + "parameters {\n in.performe.cameraZoom = sum ( out.nothing.x ( sum ( ) ) , float ( 1 ) ) \n}\n",
       "no parameter source out.nothing.x", 1, 1, 1},
      {"unknown block", charts + "parameters {\n in.performe.cameraZoom = cosine ( sum ( ) ) \n}\n",
       "unknown block cosine", 1, 1, 0},
      {"no block name", charts + "parameters {\n in.performe.cameraZoom = ( sum ( ) ) \n}\n",
       "without a block name", 1, 1, 0},
      {"lone commas", std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 1 , , , , , )\n}\n",
       "PULSE entry with 1 of its six numbers", 0, 0, 0},
      {"numbers glued together", std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 1,2,3,4,5,6 )\n}\n",
       "PULSE entry with 1 of its six numbers", 0, 0, 0},
      {"huge pulse number", charts + "parameters {\n in.performe.cameraZoom = pulse[ 1e30 ] ( sum ( ) ) \n}\n",
       "out of range", 1, 1, 0},
      {"missing pulse number", charts + "parameters {\n in.performe.cameraZoom = pulse[ 3 ] ( sum ( ) ) \n}\n",
       "no PULSE number 3", 1, 1, 0},
      {"self-referencing pulse",
       charts + "parameters {\n in.performe.cameraZoom = pulse[ 0 ] ( pulse[ 0 ] ( sum ( ) ) ) \n}\n",
       "would feed itself", 1, 1, 0},
      {"pulse through a sum into itself",
       charts + "parameters {\n in.performe.cameraZoom = pulse[ 0 ] ( sum ( pulse[ 0 ] ( ) ) ) \n}\n",
       "would feed itself", 1, 1, 1},
      {"second input of a sine", charts + "parameters {\n in.performe.cameraZoom = sin ( sum ( ) , sum ( ) ) \n}\n",
       "takes no further input", 1, 1, 1},
      {"input of a constant", charts + "parameters {\n in.performe.cameraZoom = float ( sum ( ) ) \n}\n",
       "takes no further input", 1, 1, 0},
      {"10,000-deep nesting", deep, "nested deeper than 100", 2, 0, 100},
      {"10,000-deep and cut off", deepUnclosed, "nested deeper than 100", 1, 0, 0},
      {"cut off inside a chart", charts + "parameters {\n in.performe.cameraZoom = sum ( demotime (", nullptr, 1, 1, 1},
      {"cut off inside a pulse entry", std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 1, 2, 3 \n",
       "PULSE entry with 3 of its six numbers", 0, 0, 0},
      {"binary junk", std::string(kJunk, sizeof(kJunk) - 1), nullptr, 0, 0, 0},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptLoadResult result = loadText(c.text, "hostile.scr");
    EXPECT_TRUE(result.opened);
    if (c.refusal) {
      EXPECT_TRUE(refused(result, c.refusal)) << allRefusals(result);
    } else {
      EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
    }
    EXPECT_EQ(parameterSinks.size(), c.sinks);
    EXPECT_EQ(pulseBlocks.size(), c.pulses);
    EXPECT_EQ(sumBlocks.size(), c.sums);
    EXPECT_EQ(pulseLoadValues, nullptr);
    demoTimeSeconds = 0.5f;
    evaluateParameterSinks();
    for (float v : world.scene("performe").values) EXPECT_TRUE(std::isfinite(v));
    scriptText();
    demoTimeSeconds = 0;
  }
  // The refusal names the file and the line.
  ScriptLoadResult result = loadText(charts + "parameters {\n in.performe.cameraZoom = cosine ( ) \n}\n", "lines.scr");
  ASSERT_EQ(result.refusals.size(), 1u);
  EXPECT_EQ(result.refusals[0], folder() + "/lines.scr:7: unknown block cosine; it is skipped");
  // What the deep script still read after the deep chart.
  loadText(deep);
  evaluateParameterSinks();
  EXPECT_EQ(world.scene("performe").value("cameraFOV"), 5);
}

TEST(ScriptReader, MissingOrUnreadableFilesMakeNothing) {
  EditorTestWorld world({"performe"});
  loadText("parameters {\n in.performe.cameraZoom = sum ( ) \n}\n");
  ASSERT_EQ(parameterSinks.size(), 1u);
  for (const std::string& path : {folder() + "/no such file.scr", folder()}) {
    testing::internal::CaptureStdout();
    ScriptLoadResult result = loadScript(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(result.opened);
    EXPECT_TRUE(result.refusals.empty());
    EXPECT_TRUE(allBlocks.empty());
  }
  EXPECT_EQ(world.scene("performe").value("cameraFOV"), 75);
}

TEST(ScriptReader, ReadsWithoutTheWindowSet) {
  // Without template windows the reader still sets defaults and makes nothing else.
  MainDemo* demo = new MainDemo(800, 600, -1, -1, true, 32, false, true, false);
  demo->addScene(new ParameterScene("performe"));
  currentApp = demo;
  ScriptLoadResult result = loadScript(std::string(VELMORA_SOURCE_DIR) + "/data/velmora.scr");
  EXPECT_TRUE(result.opened);
  EXPECT_TRUE(allBlocks.empty());
  EXPECT_TRUE(allWindows.empty());
  EXPECT_TRUE(refused(result, "no PULSE template"));
  currentApp = nullptr;
  delete demo;
}

TEST(ScriptWriter, AFailedSaveLeavesTheOldFile) {
  EditorTestWorld world(demoSceneKeys());
  const std::string dir = folder() + "/failed-save";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/velmora.scr";
  writeFile("failed-save/velmora.scr", "old contents\n");

  // A file-size limit makes the write fail part way.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 4000;  // the script is about 9000 bytes
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  testing::internal::CaptureStdout();
  const bool saved = saveScript(path);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(saved);
  EXPECT_NE(out.find("ERROR: script file " + path + " not saved"), std::string::npos) << out;
  EXPECT_EQ(readFile(path), "old contents\n");
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);  // no temporary file left behind

  // No folder to write into.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(saveScript(dir + "/missing/velmora.scr"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("not saved"), std::string::npos);

  EXPECT_TRUE(saveScript(path));
  EXPECT_EQ(readFile(path), scriptText());
}

TEST(ScriptFile, TheBuildCopiesItIntoTheRunFolder) {
  EXPECT_EQ(readFile(std::string(VELMORA_RUN_DIR) + "/velmora.scr"),
            readFile(std::string(VELMORA_SOURCE_DIR) + "/data/velmora.scr"));
}
