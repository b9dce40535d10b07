// The script file: the writer's exact text, load and save round trips, the reader's rules (headings,
// linking, refusal lines, line ends, read errors), hostile scripts, what big scripts cost, and saving
// that never loses the old file. (The demo's own data/velmora.scr with the real scenes: a GL test.)
#include <gtest/gtest.h>

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "editor/script_words.h"
#include "engine/random.h"
#include "support/allocation_watch.h"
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

// Whether any block lies upstream of itself.
bool chartsHoldACycle() {
  enum Mark { kUnseen, kOnPath, kDone };
  std::unordered_map<const FlowChartBlock*, Mark> marks;
  for (const FlowChartBlock* start : allBlocks) {
    if (marks[start] != kUnseen) continue;
    // Depth first with an explicit stack: (block, next input to look at).
    std::vector<std::pair<const FlowChartBlock*, size_t>> path{{start, 0}};
    marks[start] = kOnPath;
    while (!path.empty()) {
      auto& [block, next] = path.back();
      if (next == block->inputs.size()) {
        marks[block] = kDone;
        path.pop_back();
        continue;
      }
      const FlowChartBlock* input = block->inputs[next++];
      if (marks[input] == kOnPath) return true;
      if (marks[input] == kUnseen) {
        marks[input] = kOnPath;
        path.emplace_back(input, 0);
      }
    }
  }
  return false;
}

const char* const kDefaults = "parameter_defaults {\n}\n";
// The two sections after the defaults, empty: a file of defaults needs them to be whole.
const char* const kNoCharts = "pulses {\n}\nparameters {\n}\n";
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

TEST(ScriptReader, ScenesThatAreNotBuiltAreSkippedWithoutHarm) {
  EditorTestWorld world({"bordersWithin"});
  ScriptLoadResult result = loadScript(std::string(VELMORA_SOURCE_DIR) + "/data/velmora.scr");
  EXPECT_TRUE(result.opened);
  EXPECT_TRUE(refused(result, "no parameter performe.cameraZoom"));
  // The ten other scenes' 152 defaults and 33 charts are refused: 100 lines, then one for the rest.
  ASSERT_EQ(result.refusals.size(), 101u);
  EXPECT_EQ(result.refusals.back(), std::string(VELMORA_SOURCE_DIR) + "/data/velmora.scr: 85 further refusals not listed");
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
  const std::string twoPulses = std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n"
                                                        " pulse[ 1 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n";
  const HostileCase cases[] = {
      {"empty", "", nullptr, 0, 0, 0},
      {"blanks only", " \n\t \n", nullptr, 0, 0, 0},
      {"unknown default", "parameter_defaults {\n nothing.cameraZoom = ( 3 )\n}\n", "no parameter nothing.cameraZoom",
       0, 0, 0},
      {"unknown sink", charts + "parameters {\n in.nothing.x = sum ( sum ( ) ) \n in.performe.cameraZoom = sum ( ) \n}\n",
       "no parameter sink in.nothing.x", 1, 1, 1},
      {"unknown source id as sink", charts + "parameters {\n out.nothing.x = sum ( ) \n}\n",
       "no parameter sink out.nothing.x", 0, 1, 0},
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
      {"10,000-deep nesting", deep, "nested deeper than 1000 levels", 2, 0, 1000},
      {"10,000-deep and cut off", deepUnclosed, "nested deeper than 1000 levels", 1, 0, 0},
      {"a PULSE fed by a PULSE that it feeds",
       std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n"
                " pulse[ 1 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\nparameters {\n"
                " in.performe.cameraZoom = pulse[ 0 ] ( sum ( pulse[ 1 ] ( mul ( pulse[ 0 ] ( ) ) ) ) ) \n}\n",
       "PULSE number 0 would feed itself", 1, 2, 1},
      {"a PULSE's list opened again after the PULSE it feeds",
       twoPulses + "parameters {\n in.performe.cameraZoom = pulse[ 0 ] ( pulse[ 1 ] ( demotime (  )  )  )\n"
                   " in.performe.cameraFOV = sum ( pulse[ 1 ] (  ) ( pulse[ 0 ] (  )  )  )\n}\n",
       nullptr, 2, 2, 1},
      {"a PULSE's list opened again after the PULSE that feeds it",
       twoPulses + "parameters {\n in.performe.cameraZoom = pulse[ 1 ] ( pulse[ 0 ] (  ) )\n"
                   " in.performe.cameraFOV = sum ( pulse[ 0 ] (  ) ( pulse[ 1 ] (  ) ) )\n}\n",
       nullptr, 2, 2, 1},
      {"one constant chart", std::string(kDefaults) + "pulses {\n}\nparameters {\n in.performe.cameraRoll = float ( 1 ) \n}\n",
       nullptr, 1, 0, 0},
      {"cut off inside a chart", charts + "parameters {\n in.performe.cameraZoom = sum ( demotime (", nullptr, 1, 1, 1},
      {"cut off inside a pulse entry", std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 1, 2, 3 \n",
       "PULSE entry with 3 of its six numbers", 0, 0, 0},
      {"binary junk", std::string(kJunk, sizeof(kJunk) - 1), "without the section heading parameter_defaults", 0, 0,
       0},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Loaded once more in a process of its own that ends as the program does, through exit() with the
    // charts loaded: whatever the reader made must still be reachable then, also on every refusal
    // path (the sanitized build checks for leaks at exit and fails the process on one).
    EXPECT_EXIT(
        {
          testing::internal::CaptureStdout();
          loadText(c.text, "hostile-exit.scr");
          std::exit(0);
        },
        testing::ExitedWithCode(0), "")
        << "blocks lost at exit";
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
    EXPECT_FALSE(chartsHoldACycle());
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

namespace {

// A chain of `sums` SUM blocks into `consumer`, each feeding the one before; the last of them
// (`consumer` when there are none), for the chain's input.
FlowChartBlock* sumsInto(FlowChartBlock* consumer, int sums) {
  for (int i = 0; i < sums; ++i) {
    wantedTemplateId = "sum";
    createSumBlock();
    linkBlocks(sumBlocks.back(), consumer);
    consumer = sumBlocks.back();
  }
  return consumer;
}

// A sink of the template `sinkId` over a chain of `sums` SUM blocks: the chain's last block (the
// sink when there are none), for the chart's deepest block.
FlowChartBlock* sinkOverSums(const char* sinkId, int sums) {
  wantedTemplateId = sinkId;
  createParameterSink();
  return sumsInto(parameterSinks.back(), sums);
}

}  // namespace

// The reader goes as deep as the writer writes: a chart whose deepest block lies kMaxChartDepth
// levels below its sink is written, read back whole and written again the same; one level deeper,
// the writer leaves the deepest block out and the reader skips it, and both say so in the same words.
TEST(ScriptReader, AChartAtTheDepthLimitReadsBackWhole) {
  EditorTestWorld world({"performe"});
  auto chartOfDepth = [](int depth) {
    deleteAllBlocks();
    FlowChartBlock* consumer = sinkOverSums("in.performe.cameraZoom", depth - 1);
    wantedTemplateId = "demotime";
    createDemoTimeBlock();
    linkBlocks(demoTimeBlocks.back(), consumer);
  };
  auto zoomAt = [&](float time) {
    demoTimeSeconds = time;
    world.scene("performe").value("cameraZoom") = -1;
    evaluateParameterSinks();
    demoTimeSeconds = 0;
    return world.scene("performe").value("cameraZoom");
  };

  for (int depth : {150, kMaxChartDepth}) {
    SCOPED_TRACE(depth);
    chartOfDepth(depth);
    const std::string path = folder() + "/deep.scr";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(saveScript(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string written = readFile(path);
    ScriptLoadResult result = loadScript(path);
    EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
    EXPECT_EQ(sumBlocks.size(), static_cast<size_t>(depth - 1));
    EXPECT_EQ(scriptText(), written);
    EXPECT_EQ(zoomAt(2.5f), 2.5f);
  }

  chartOfDepth(kMaxChartDepth + 1);
  const std::string path = folder() + "/too-deep.scr";
  testing::internal::CaptureStdout();
  ASSERT_TRUE(saveScript(path));
  const std::string words = "expression nested deeper than " + std::to_string(kMaxChartDepth) + " levels";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            path + ": in.performe.cameraZoom: " + words + "; the deeper part is not written\n");
  EXPECT_EQ(readFile(path).find("demotime"), std::string::npos);
  // The same chart as text, one level deeper than the writer goes.
  std::string text = std::string(kDefaults) + "pulses {\n}\nparameters {\n in.performe.cameraZoom = ";
  for (int level = 1; level <= kMaxChartDepth; ++level) text += "sum ( ";
  text += "demotime ( ) ";
  for (int level = 1; level <= kMaxChartDepth; ++level) text += ") ";
  text += "\n}\n";
  ScriptLoadResult result = loadText(text, "too-deep.scr");
  ASSERT_EQ(result.refusals.size(), 1u);
  EXPECT_EQ(result.refusals[0], folder() + "/too-deep.scr:6: " + words + "; the deeper part is skipped");
  EXPECT_EQ(sumBlocks.size(), static_cast<size_t>(kMaxChartDepth));
  EXPECT_TRUE(demoTimeBlocks.empty());
}

// A PULSE is written whole at every use, but read at its first use only. A later use deeper than the
// writer goes leaves out nothing the file gives back: no line. A first use that deep loses the
// PULSE's input for every chart that uses it, and each gets a line; so does a chart using a PULSE
// that the file first names inside the list of such a later use, which the reader skips.
TEST(ScriptWriter, NamesEveryChartThatDoesNotReadBackWhole) {
  EditorTestWorld world({"performe"});
  const std::string path = folder() + "/deep-pulse.scr";
  const char* const zoom = "in.performe.cameraZoom";
  const char* const fov = "in.performe.cameraFOV";
  const char* const roll = "in.performe.cameraRoll";
  const std::string cut = path + ": " + zoom + ": expression nested deeper than 1000 levels; the deeper part is not written\n";
  auto withoutInputs = [&](const char* sink, int pulse) {
    return path + ": " + sink + ": PULSE " + std::to_string(pulse) +
           " reads back without all its inputs (its first use is cut at the depth limit or in a list the reader skips)\n";
  };
  struct Chart {
    const char* sink;
    int sums;   // a chain of SUMs
    int pulse;  // over this PULSE
  };
  const struct {
    const char* name;
    std::vector<Chart> charts;  // in file order
    std::string printed;
    std::vector<size_t> pulseInputs;  // read back
  } cases[] = {
      {"a later use at the depth limit", {{zoom, 0, 0}, {fov, kMaxChartDepth - 1, 0}}, "", {1, 1}},
      {"the first use at the depth limit", {{zoom, kMaxChartDepth - 1, 0}, {fov, 0, 0}},
       cut + withoutInputs(fov, 0), {0, 0}},
      {"a PULSE first written inside a skipped list, then used",
       {{zoom, kMaxChartDepth - 1, 0}, {fov, 0, 0}, {roll, 0, 1}},
       cut + withoutInputs(fov, 0) + withoutInputs(roll, 1), {0, 0}},
      {"that PULSE used first", {{roll, 0, 1}, {zoom, kMaxChartDepth - 1, 0}, {fov, 0, 0}},
       cut + withoutInputs(fov, 0), {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    deleteAllBlocks();
    // PULSE 0 over PULSE 1 over the demo time.
    wantedTemplateId = "pulse";
    createPulseBlock();
    createPulseBlock();
    wantedTemplateId = "demotime";
    createDemoTimeBlock();
    linkBlocks(demoTimeBlocks[0], pulseBlocks[1]);
    linkBlocks(pulseBlocks[1], pulseBlocks[0]);
    for (const Chart& chart : c.charts) linkBlocks(pulseBlocks[chart.pulse], sinkOverSums(chart.sink, chart.sums));

    testing::internal::CaptureStdout();
    ASSERT_TRUE(saveScript(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    const std::string written = readFile(path);
    const ScriptLoadResult result = loadScript(path);
    EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
    ASSERT_EQ(pulseBlocks.size(), 2u);
    EXPECT_EQ(pulseBlocks[0]->inputs.size(), c.pulseInputs[0]);
    EXPECT_EQ(pulseBlocks[1]->inputs.size(), c.pulseInputs[1]);
    if (c.printed.empty()) {
      EXPECT_EQ(scriptText(), written);
    }
  }
}

namespace {

// A chart to any depth as one number: the kinds, PULSE numbers and constants of its blocks and the
// order of every block's inputs. Shared blocks are hashed once.
size_t chartHash(const FlowChartBlock* block, std::unordered_map<const FlowChartBlock*, size_t>& known) {
  if (const auto found = known.find(block); found != known.end()) return found->second;
  size_t hash = std::hash<std::string>()(block->typeName + " " + std::to_string(block->window->index) + " " +
                                         (block->typeName == "float" ? block->window->title : ""));
  for (const FlowChartBlock* input : block->inputs) hash = hash * 1000003u ^ chartHash(input, known);
  known[block] = hash;
  return hash;
}

std::vector<size_t> sinkChartHashes() {
  std::unordered_map<const FlowChartBlock*, size_t> known;
  std::vector<size_t> hashes;
  for (const FlowChartBlock* sink : parameterSinks) hashes.push_back(chartHash(sink, known));
  return hashes;
}

}  // namespace

// Random charts over three PULSEs that feed one another, some of them as deep as the depth limit or
// one level deeper, written and read back: the writer names exactly the charts that do not come
// back the same, however the uses of the PULSEs fall in the file.
TEST(ScriptWriter, NamesExactlyTheChartsThatDoNotReadBackTheSame) {
  EditorTestWorld world({"performe"});
  const char* const sinkIds[] = {"in.performe.cameraZoom", "in.performe.cameraFOV",  "in.performe.cameraRoll",
                                 "in.performe.cameraPitch", "in.performe.cameraYaw", "in.performe.glowFadeOut"};
  const int chainLengths[] = {0, 1, kMaxChartDepth - 2, kMaxChartDepth - 1, kMaxChartDepth - 1, kMaxChartDepth};
  const int sinkPulses[] = {0, 0, 0, 1, 1, 2};
  // The engine's generator, as everywhere else: the rounds are the same on every run.
  engineSrand(46);
  auto pick = [](int count) { return engineRand() % count; };
  int lost = 0, lostThroughAPulse = 0, rounds = 0;
  for (; rounds < 40; ++rounds) {
    deleteAllBlocks();
    std::string charts;  // what this round made, for a failure
    wantedTemplateId = "pulse";
    for (int i = 0; i < 3; ++i) createPulseBlock();
    // PULSE i takes PULSE i + 1 or the demo time, through a chain; no cycle.
    for (int i = 0; i < 3; ++i) {
      const bool demoTime = i == 2 || pick(6) == 0;
      const int sums = demoTime ? pick(2) * chainLengths[pick(6)] : pick(2);
      charts += "PULSE " + std::to_string(i) + ": " + std::to_string(sums) + " SUMs over " +
                (demoTime ? "the demo time" : "PULSE " + std::to_string(i + 1)) + "\n";
      if (demoTime) {
        wantedTemplateId = "demotime";
        createDemoTimeBlock();
      }
      linkBlocks(demoTime ? demoTimeBlocks.back() : pulseBlocks[i + 1], sumsInto(pulseBlocks[i], sums));
    }
    for (const char* sinkId : sinkIds) {
      const int pulse = sinkPulses[pick(6)];
      const int sums = chainLengths[pick(6)];
      charts += std::string(sinkId) + ": " + std::to_string(sums) + " SUMs over PULSE " + std::to_string(pulse) + "\n";
      linkBlocks(pulseBlocks[pulse], sinkOverSums(sinkId, sums));
    }
    SCOPED_TRACE(charts);
    const std::vector<size_t> before = sinkChartHashes();
    std::vector<std::string> lines;
    const std::string text = scriptText(&lines);
    testing::internal::CaptureStdout();
    loadText(text, "random-charts.scr");
    testing::internal::GetCapturedStdout();
    const std::vector<size_t> after = sinkChartHashes();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      const std::string named = std::string(sinkIds[i]) + ": ";
      const auto line = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(named, 0) == 0; });
      EXPECT_EQ(line != lines.end(), after[i] != before[i]) << sinkIds[i];
      lost += after[i] != before[i];
      lostThroughAPulse += line != lines.end() && line->find("PULSE") != std::string::npos;
    }
  }
  // The rounds hold both kinds of loss, and charts that come back whole.
  EXPECT_GT(lostThroughAPulse, 0);
  EXPECT_GT(lost, lostThroughAPulse);
  EXPECT_LT(lost, rounds * 6);
}

// A sink is made from any template window its id names: an "out." id drives its parameter as the
// "in." id does, and is written back as it was read. An id that names no template makes no sink.
TEST(ScriptReader, AnOutIdMakesASinkOfItsParameter) {
  EditorTestWorld world({"performe"});
  const std::string charts = "parameters {\n out.performe.cameraRoll = float ( 9 )  \n}\n";
  ScriptLoadResult result = loadText(std::string(kDefaults) + "pulses {\n}\n" + charts);
  EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
  ASSERT_EQ(parameterSinks.size(), 1u);
  EXPECT_EQ(parameterSinks[0]->typeName, "out.performe.cameraRoll");
  evaluateParameterSinks();
  EXPECT_EQ(world.scene("performe").value("cameraRoll"), 9);
  EXPECT_NE(scriptText().find(charts), std::string::npos) << scriptText();
}

namespace {

// A script of `charts` charts that all share PULSE 0, whose upstream is a SUM of `charts` constants.
std::string sharedPulseScript(int charts) {
  std::string text = std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n";
  text += "parameters {\n in.performe.cameraZoom = pulse[ 0 ] ( sum ( float ( 0.5 ) ";
  for (int i = 1; i < charts; ++i) text += ", float ( 0.5 ) ";
  text += " )  )  \n";
  for (int i = 1; i < charts; ++i) text += " in.performe.cameraFOV = pulse[ 0 ] (  )  \n";
  return text + "}\n";
}

}  // namespace

// A PULSE used again links the same block however large its upstream: the work of reading grows in
// step with the file, here counted in allocations (four times the file, about four times as many),
// where a walk over the upstream for every use would grow with its square.
TEST(ScriptReader, ReadingChartsThatShareAPulseCostsInStepWithTheFile) {
  EditorTestWorld world({"performe"});
  size_t allocations[2] = {0, 0};
  const int sizes[2] = {250, 1000};
  for (int i = 0; i < 2; ++i) {
    const std::string path = writeFile("shared.scr", sharedPulseScript(sizes[i]));
    loadScript("/dev/null");
    AllocationWatch watch;
    ScriptLoadResult result = loadScript(path);
    allocations[i] = watch.count();
    if (!watch.watching()) GTEST_SKIP() << "allocations are counted only in the sanitized build";
    EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
    ASSERT_EQ(pulseBlocks.size(), 1u);
    EXPECT_EQ(pulseBlocks[0]->outputs.size(), static_cast<size_t>(sizes[i]));
    EXPECT_EQ(pulseBlocks[0]->inputs.size(), 1u);
  }
  EXPECT_LT(allocations[1], 6 * allocations[0]) << allocations[0] << " then " << allocations[1];
}

// Each heading opens its section only after the section before it: words before the defaults
// heading are not read, "pulses" counts only inside the defaults and "parameters" only inside the
// PULSE settings.
TEST(ScriptReader, HeadingsCountOnlyInTheirPlace) {
  EditorTestWorld world({"performe"});
  const std::string defaults = "parameter_defaults {\n performe.cameraZoom = ( 0.5 )\n}\n";
  const std::string pulses = "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n";
  const std::string charts = "parameters {\n in.performe.cameraFOV = pulse[ 0 ] ( demotime ( ) ) \n}\n";
  const struct {
    const char* name;
    std::string text;
    float zoom;  // cameraZoom after loading (0: the default was not read)
    size_t pulses, sinks;
  } cases[] = {
      {"the three sections", defaults + pulses + charts, 0.5f, 1, 1},
      {"a title line naming the sections first",
       "velmora demo script - parameters and pulses\n" + defaults + pulses + charts, 0.5f, 1, 1},
      {"no defaults heading", pulses + charts, 0, 0, 0},
      {"the other sections before the defaults", pulses + charts + defaults, 0.5f, 0, 0},
      {"charts without the pulses heading", defaults + charts, 0.5f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.scene("performe").value("cameraZoom") = 0;
    loadText(c.text);
    EXPECT_EQ(world.scene("performe").value("cameraZoom"), c.zoom);
    EXPECT_EQ(pulseBlocks.size(), c.pulses);
    EXPECT_EQ(parameterSinks.size(), c.sinks);
  }
}

// Out of place, a word holding a heading is an ordinary word: "pulses" and "parameter_defaults" inside
// the PULSE settings or the charts (here in scene keys), "parameters" inside the defaults.
TEST(ScriptReader, HeadingWordsOutOfPlaceAreOrdinaryWords) {
  EditorTestWorld world({"parameters", "pulses", "parameter_defaults"});
  ScriptLoadResult result = loadText(
      "parameter_defaults {\n parameters.cameraZoom = ( 3 )\n}\n"
      "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n pulses parameter_defaults {\n"
      " pulse[ 1 ] = ( 0.5, 0.5, 0.25, 0, 0, 2 )\n}\n"
      "parameters {\n in.pulses.cameraZoom = out.parameter_defaults.cameraFOV (  )  \n"
      " in.parameter_defaults.cameraRoll = pulse[ 1 ] ( demotime (  )  )  \n"
      " pulses parameter_defaults \n"
      " in.pulses.cameraRoll = float ( 4 )  \n}\n");
  EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
  EXPECT_EQ(world.scene("parameters").value("cameraZoom"), 3);
  ASSERT_EQ(pulseBlocks.size(), 2u);
  EXPECT_EQ(pulseBlocks[1]->params[kPulseRaise], 0.5f);
  ASSERT_EQ(parameterSinks.size(), 3u);
  EXPECT_EQ(parameterSinks[0]->inputs, std::vector<FlowChartBlock*>{parameterSources.at(0)});
  EXPECT_EQ(parameterSinks[1]->inputs, std::vector<FlowChartBlock*>{pulseBlocks[1]});
  evaluateParameterSinks();
  EXPECT_EQ(world.scene("pulses").value("cameraZoom"), 75);
  EXPECT_EQ(world.scene("pulses").value("cameraRoll"), 4);
}

// A misspelt heading leaves the rest of the file to the section before it, read as ever; one line,
// after any other, names the file, the line it ends on and the heading it never found.
TEST(ScriptReader, AFileEndingWithoutASectionHeadingNamesIt) {
  EditorTestWorld world({"performe"});
  auto script = [](const char* defaultsHeading, const char* pulsesHeading, const char* chartsHeading,
                   const std::string& moreDefaults = "") {
    return std::string(defaultsHeading) + " {\n performe.cameraZoom = ( 0.5 )\n" + moreDefaults + "}\n" +
           pulsesHeading + " {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n" + chartsHeading +
           " {\n in.performe.cameraFOV = pulse[ 0 ] ( demotime ( ) ) \n}\n";
  };
  std::string unknownDefaults;
  for (int i = 0; i < 150; ++i) unknownDefaults += " nothing.x = ( 1 )\n";
  const std::string path = folder() + "/headings.scr";
  const struct {
    const char* name;
    std::string text;
    std::string line;  // the heading line, empty for none
    float zoom;        // cameraZoom after loading (0: the default was not read)
    size_t pulses, sinks;
  } cases[] = {
      {"the three headings", script("parameter_defaults", "pulses", "parameters"), "", 0.5f, 1, 1},
      {"parameter_defualts", script("parameter_defualts", "pulses", "parameters"),
       path + ":9: the file ends without the section heading parameter_defaults; nothing in it is used", 0, 0, 0},
      {"pulsse", script("parameter_defaults", "pulsse", "parameters"),
       path + ":9: the file ends without the section heading pulses; all after parameter_defaults is read as "
              "parameter defaults",
       0.5f, 0, 0},
      {"paramters", script("parameter_defaults", "pulses", "paramters"),
       path + ":9: the file ends without the section heading parameters; all after pulses is read as PULSE settings",
       0.5f, 1, 0},
      {"pulsse after more than a hundred refusals",
       script("parameter_defaults", "pulsse", "parameters", unknownDefaults),
       path + ":159: the file ends without the section heading pulses; all after parameter_defaults is read as "
              "parameter defaults",
       0.5f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.scene("performe").value("cameraZoom") = 0;
    testing::internal::CaptureStdout();
    const ScriptLoadResult result = loadText(c.text, "headings.scr");
    const std::string printed = testing::internal::GetCapturedStdout();
    size_t headingLines = 0;
    for (const std::string& line : result.refusals) headingLines += line.find("section heading") != std::string::npos;
    EXPECT_EQ(headingLines, c.line.empty() ? 0u : 1u) << allRefusals(result);
    if (!c.line.empty()) {
      EXPECT_EQ(result.refusals.empty() ? "" : result.refusals.back(), c.line);
      EXPECT_EQ(printed.substr(printed.size() - std::min(printed.size(), c.line.size() + 1)), c.line + "\n");
    }
    EXPECT_EQ(world.scene("performe").value("cameraZoom"), c.zoom);
    EXPECT_EQ(pulseBlocks.size(), c.pulses);
    EXPECT_EQ(parameterSinks.size(), c.sinks);
  }
}

// A heading that is the file's last word, with no line end after it, is not processed, but it is in
// the file and nothing after it is lost: the heading line names the next heading the file lacks, as
// with a line end after it, and none once the charts' heading is there. A heading word out of its
// place, misspelt or in a number word still leaves its heading missing.
TEST(ScriptReader, AHeadingThatIsTheLastWordIsInTheFile) {
  EditorTestWorld world({"performe"});
  const std::string path = folder() + "/last-heading.scr";
  const std::string missingPulses =
      "the file ends without the section heading pulses; all after parameter_defaults is read as parameter defaults";
  const std::string missingCharts =
      "the file ends without the section heading parameters; all after pulses is read as PULSE settings";
  const std::string missingDefaults = "the file ends without the section heading parameter_defaults; nothing in it is used";
  const struct {
    std::string text;  // ends in its last word
    std::vector<std::string> lines;
  } cases[] = {
      {"parameter_defaults", {path + ":1: " + missingPulses}},
      {"parameter_defaults {\n performe.cameraZoom = ( 0.5 )\n}\npulses", {path + ":4: " + missingCharts}},
      {"parameter_defaults { } pulses{", {path + ":1: " + missingCharts}},
      {"parameter_defaults {\n}\npulses {\n}\nparameters", {}},
      {"parameter_defaults {\n}\npulses {\n pulse[ 0 ] = ( 0.25, 0.5 parameters",
       {path + ":4: PULSE entry with 2 of its six numbers makes no block; later PULSE numbers move up by one"}},
      {"pulses", {path + ":1: " + missingDefaults}},
      {"parameter_defualts", {path + ":1: " + missingDefaults}},
      {"parameter_defaults {\n}\n2pulses", {path + ":3: " + missingPulses}},  // a number word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testing::internal::CaptureStdout();
    const ScriptLoadResult result = loadText(c.text, "last-heading.scr");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.refusals, c.lines);
    testing::internal::CaptureStdout();
    const ScriptLoadResult withLineEnd = loadText(c.text + "\n", "last-heading.scr");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(withLineEnd.refusals, c.lines);
  }
}

// Every block of an argument list becomes an input of the list's owner, also where the owner uses
// only its first input; a PULSE met first as a second argument gets its own input there.
TEST(ScriptReader, EveryArgumentIsLinked) {
  EditorTestWorld world({"performe"});
  const std::string charts =
      "parameters {\n"
      " in.performe.cameraZoom = sin ( float ( 1 ) , pulse[ 0 ] ( demotime (  )  )  )  \n"
      " in.performe.cameraFOV = pulse[ 0 ] ( demotime (  )  )  \n"
      " in.performe.cameraRoll = pulse[ 1 ] ( float ( 0.5 ) , float ( 7 )  )  \n"
      "}\n";
  ScriptLoadResult result = loadText(std::string(kDefaults) +
                                     "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n"
                                     " pulse[ 1 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n" + charts);
  EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
  ASSERT_EQ(sinBlocks.size(), 1u);
  ASSERT_EQ(pulseBlocks.size(), 2u);
  EXPECT_EQ(sinBlocks[0]->inputs, (std::vector<FlowChartBlock*>{floatBlocks[0], pulseBlocks[0]}));
  ASSERT_EQ(pulseBlocks[0]->inputs.size(), 1u);
  EXPECT_EQ(pulseBlocks[0]->inputs[0]->typeName, "demotime");
  EXPECT_EQ(pulseBlocks[0]->outputs, (std::vector<FlowChartBlock*>{sinBlocks[0], parameterSinks[1]}));
  EXPECT_EQ(pulseBlocks[1]->inputs.size(), 2u);

  // With the defaults a PULSE is 1 from 0.25 to 0.75 of every 2 s; the sine and the PULSE read their
  // first input only: sin(1), PULSE at 0.5 s, PULSE at 0.5 (not at 7, where it would be 0).
  demoTimeSeconds = 0.5f;
  evaluateParameterSinks();
  demoTimeSeconds = 0;
  EXPECT_FLOAT_EQ(world.scene("performe").value("cameraZoom"), 0.841470985f);
  EXPECT_FLOAT_EQ(world.scene("performe").value("cameraFOV"), 1.0f);
  EXPECT_FLOAT_EQ(world.scene("performe").value("cameraRoll"), 1.0f);

  // Written back, the charts read the same again.
  const std::string written = scriptText();
  EXPECT_NE(written.find(charts), std::string::npos) << written;
  loadText(written);
  EXPECT_EQ(scriptText(), written);
}

// A PULSE's inputs are read at its first use only, however the brackets after it stand: a list of it
// opened again, like a later use's list, links nothing, while the PULSE itself is linked at every
// use (twice into one SUM here). What is read is written back the same and reads back the same.
TEST(ScriptReader, APulseTakesItsInputsAtItsFirstUseOnly) {
  EditorTestWorld world({"performe"});
  const std::string pulses = std::string(kDefaults) + "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n"
                                                      " pulse[ 1 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n"
                                                      " pulse[ 2 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n";
  const struct {
    const char* charts;
    std::vector<size_t> pulseInputs;  // of PULSE 0, 1, 2
    size_t sumInputs;                 // of the one SUM
  } cases[] = {
      {" in.performe.cameraZoom = sum ( pulse[ 2 ] ( demotime (  ) ) , pulse[ 2 ] (  ) )\n", {0, 0, 1}, 2},
      {" in.performe.cameraZoom = sum ( pulse[ 2 ] ( demotime (  ) ) ( demotime (  ) ) )\n", {0, 0, 1}, 2},
      {" in.performe.cameraZoom = pulse[ 0 ] ( pulse[ 1 ] ( demotime (  )  )  )\n"
       " in.performe.cameraFOV = sum ( pulse[ 1 ] (  ) ( pulse[ 0 ] (  )  )  )\n",
       {1, 1, 0}, 2},
      {" in.performe.cameraZoom = pulse[ 1 ] ( pulse[ 0 ] (  ) )\n"
       " in.performe.cameraFOV = sum ( pulse[ 0 ] (  ) ( pulse[ 1 ] (  ) ) )\n",
       {0, 1, 0}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charts);
    const ScriptLoadResult result = loadText(pulses + "parameters {\n" + c.charts + "}\n");
    EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
    EXPECT_FALSE(chartsHoldACycle());
    ASSERT_EQ(pulseBlocks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(pulseBlocks[i]->inputs.size(), c.pulseInputs[i]) << "PULSE " << i;
    ASSERT_EQ(sumBlocks.size(), 1u);
    EXPECT_EQ(sumBlocks[0]->inputs.size(), c.sumInputs);
    const std::string written = scriptText();
    loadText(written);
    EXPECT_EQ(scriptText(), written);
  }
}

// A refused word is shown short and escaped, and a file's refusals stop after a hundred lines.
TEST(ScriptReader, RefusalsShowAShortEscapedWordAndStopAfterAHundred) {
  EditorTestWorld world({"performe"});
  const std::string longWord(100000, 'x');
  const std::string junk = std::string("in.") + '\0' + "\x01\x7f\xe9\\";
  ScriptLoadResult result = loadText(
      "parameter_defaults {\n " + longWord + " = ( 1 )\n " + junk + " = ( 1 )\n}\n" + kNoCharts, "words.scr");
  ASSERT_EQ(result.refusals.size(), 2u);
  EXPECT_EQ(result.refusals[0],
            folder() + "/words.scr:2: no parameter " + std::string(60, 'x') + "... (100000 bytes); its default is ignored");
  EXPECT_EQ(result.refusals[1], folder() + "/words.scr:3: no parameter in.\\x00\\x01\\x7f\\xe9\\x5c; its default is ignored");

  std::string many = "parameter_defaults {\n";
  for (int i = 0; i < 150; ++i) many += " nothing.x" + std::to_string(i) + " = ( 1 )\n";
  many += std::string("}\n") + kNoCharts;
  testing::internal::CaptureStdout();
  result = loadText(many, "many.scr");
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result.refusals.size(), 101u);
  EXPECT_EQ(result.refusals[99], folder() + "/many.scr:101: no parameter nothing.x99; its default is ignored");
  EXPECT_EQ(result.refusals[100], folder() + "/many.scr: 50 further refusals not listed");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 101);
}

// Lines end at LF, at CR and at CR LF together.
TEST(ScriptReader, LineNumbersCountEveryKindOfLineEnd) {
  EditorTestWorld world({"performe"});
  for (const char* end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    const std::string e = end;
    ScriptLoadResult result =
        loadText("parameter_defaults {" + e + e + " nothing.x = ( 1 )" + e + "}" + e + kNoCharts, "ends.scr");
    ASSERT_EQ(result.refusals.size(), 1u);
    EXPECT_EQ(result.refusals[0], folder() + "/ends.scr:3: no parameter nothing.x; its default is ignored");
  }
  // LF CR is two line ends, CR CR LF two.
  ScriptLoadResult result =
      loadText(std::string("parameter_defaults {\n\r\r\n nothing.x = ( 1 )\n}\n") + kNoCharts, "ends.scr");
  ASSERT_EQ(result.refusals.size(), 1u);
  EXPECT_EQ(result.refusals[0], folder() + "/ends.scr:4: no parameter nothing.x; its default is ignored");
}

namespace {

// Serves `text`, then fails as a file's buffer does when the system reports a read error.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text) : text_(std::move(text)) {
    setg(&text_[0], &text_[0], &text_[0] + text_.size());
  }

 protected:
  int_type underflow() override {
    throw std::ios_base::failure("read failed", std::error_code(EIO, std::system_category()));
  }

 private:
  std::string text_;
};

}  // namespace

// A read error ends the words as the end of the file would: the words before it are kept, the word
// it cut off is dropped, and the reason and line are kept for the message; unlike the end of the
// file, it does not count as having read the file to its end.
TEST(ScriptWords, AReadErrorEndsTheWordsAndKeepsThoseBefore) {
  FailingBuffer buffer("parameter_defaults {\r performe.cameraZoom = ( 0.5 )\n cut");
  std::istream in(&buffer);
  ScriptWords words(in);
  std::vector<std::string> read;
  std::string word;
  int line = 0;
  bool reachedEnd = false;
  while (words.next(word, line, reachedEnd)) read.push_back(word);
  EXPECT_EQ(read, (std::vector<std::string>{"parameter_defaults", "{", "performe.cameraZoom", "=", "(", "0.5", ")"}));
  EXPECT_TRUE(words.readFailed());
  EXPECT_EQ(words.failure(), "Input/output error");
  EXPECT_EQ(words.line(), 3);
  EXPECT_FALSE(words.next(word, line, reachedEnd));
  // The reader names a section heading missing only when the words ran to the end of the file.
  EXPECT_FALSE(words.reachedFileEnd());
  std::istringstream whole("parameter_defaults {\n cut");
  ScriptWords wholeWords(whole);
  while (wholeWords.next(word, line, reachedEnd)) {
  }
  EXPECT_TRUE(wholeWords.reachedFileEnd());
}

// A script file that fails to read (here one linked to the process's own memory, whose first page
// is not mapped) gives one line naming it and the reason, and nothing else.
TEST(ScriptReader, AReadErrorIsNamedWithItsReason) {
  EditorTestWorld world({"performe"});
  const std::string path = folder() + "/memory.scr";
  std::filesystem::remove(path);
  ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
  testing::internal::CaptureStdout();
  ScriptLoadResult result = loadScript(path);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.readError,
            "ERROR: script file " + path + " not read past line 1: Input/output error; what was read before it is used");
  EXPECT_EQ(out, result.readError + "\n");
  EXPECT_TRUE(result.refusals.empty());
  EXPECT_TRUE(allBlocks.empty());
}

// AddressSanitizer's count of the bytes in use, when the program runs with it.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// Bytes the heap holds for the program now.
size_t heldBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// What a loaded set of charts is, block by block in allBlocks order, and what it gives.
struct ChartSnapshot {
  std::vector<std::string> blocks;  // kind, place, pick number, index, title, settings, inputs, links
  std::vector<float> values;        // every parameter after evaluating at a few demo times
  size_t windows = 0;
};

ChartSnapshot snapshot(EditorTestWorld& world) {
  ChartSnapshot s;
  auto position = [](const FlowChartBlock* b) {
    return std::find(allBlocks.begin(), allBlocks.end(), b) - allBlocks.begin();
  };
  for (const FlowChartBlock* b : allBlocks) {
    std::ostringstream text;
    const EditorWindow& w = *b->window;
    text << b->typeName << " at " << w.x << "," << w.y << " pick " << w.pickNumber << " index " << w.index
         << " title " << w.title << " constant " << b->constant << " visible " << w.visible << " params";
    for (float p : b->params) text << " " << p;
    text << " inputs";
    for (const FlowChartBlock* input : b->inputs) text << " " << position(input);
    text << " outputs";
    for (const FlowChartBlock* output : b->outputs) text << " " << position(output);
    text << " links";
    for (const BlockConnection* c : w.connections) text << " " << c->pickNumber << ">" << c->target->pickNumber;
    s.blocks.push_back(text.str());
  }
  for (float t : {0.1f, 0.5f, 1.3f, 2.7f}) {
    demoTimeSeconds = t;
    evaluateParameterSinks();
    for (const char* key : {"performe", "bordersWithin"}) {
      for (float v : world.scene(key).values) s.values.push_back(v);
    }
  }
  demoTimeSeconds = 0;
  s.windows = allWindows.size();
  return s;
}

}  // namespace

// The reader makes its blocks all at once; the charts, their layout, pick numbers and values are
// those of the same charts made one block at a time as the editor makes them.
TEST(ScriptReader, ChartsReadAtOnceEqualChartsMadeOneByOne) {
  EditorTestWorld world({"performe", "bordersWithin"});
  auto make = [](const char* id, int (*create)(), std::vector<FlowChartBlock*>& list,
                 const std::vector<float>* values = nullptr) {
    wantedTemplateId = id;
    pulseLoadValues = values;
    EXPECT_EQ(create(), 0);
    pulseLoadValues = nullptr;
    return list.back();
  };
  const std::vector<float> beat{0.02f, 0.04f, 0.3f, 0, 56, 0.46875f}, slow{0.5f, 0.25f, 0.125f, 1, 0, 1.5f};
  const std::vector<float> c04{0.4f}, c012{0.12f}, c1{1};
  FlowChartBlock* pulse0 = make("pulse", createPulseBlock, pulseBlocks, &beat);
  FlowChartBlock* pulse1 = make("pulse", createPulseBlock, pulseBlocks, &slow);
  // in.performe.cameraZoom = sum ( float ( 0.4 ) , mul ( pulse[ 0 ] ( demotime ( ) ) , float ( 0.12 ) ) )
  FlowChartBlock* sink = make("in.performe.cameraZoom", createParameterSink, parameterSinks);
  FlowChartBlock* sum = make("sum", createSumBlock, sumBlocks);
  linkBlocks(sum, sink);
  linkBlocks(make("float", createFloatBlock, floatBlocks, &c04), sum);
  FlowChartBlock* mul = make("mul", createMulBlock, mulBlocks);
  linkBlocks(mul, sum);
  linkBlocks(pulse0, mul);
  linkBlocks(make("demotime", createDemoTimeBlock, demoTimeBlocks), pulse0);
  linkBlocks(make("float", createFloatBlock, floatBlocks, &c012), mul);
  // in.performe.cameraFOV = sin ( mul ( out.performe.cameraZoom ( ) , pulse[ 1 ] ( sum ( demotime ( ) ,
  // float ( 1 ) ) ) ) )
  sink = make("in.performe.cameraFOV", createParameterSink, parameterSinks);
  FlowChartBlock* sine = make("sin", createSinBlock, sinBlocks);
  linkBlocks(sine, sink);
  mul = make("mul", createMulBlock, mulBlocks);
  linkBlocks(mul, sine);
  linkBlocks(make("out.performe.cameraZoom", createParameterSource, parameterSources), mul);
  linkBlocks(pulse1, mul);
  sum = make("sum", createSumBlock, sumBlocks);
  linkBlocks(sum, pulse1);
  linkBlocks(make("demotime", createDemoTimeBlock, demoTimeBlocks), sum);
  linkBlocks(make("float", createFloatBlock, floatBlocks, &c1), sum);
  // in.bordersWithin.cameraRoll = pulse[ 0 ] ( demotime ( ) ), the PULSE shared
  linkBlocks(pulse0, make("in.bordersWithin.cameraRoll", createParameterSink, parameterSinks));
  applyChartFilters();
  const std::string text = scriptText();
  const ChartSnapshot oneByOne = snapshot(world);

  ScriptLoadResult result = loadText(text);
  EXPECT_TRUE(result.refusals.empty()) << allRefusals(result);
  const ChartSnapshot atOnce = snapshot(world);
  EXPECT_EQ(atOnce.blocks, oneByOne.blocks);
  EXPECT_EQ(atOnce.values, oneByOne.values);
  EXPECT_EQ(atOnce.windows, oneByOne.windows);
}

// What loaded charts hold grows with the file and stays small: 20,000 charts in a 1.2 MB file would
// hold under 100 MB, so a chart of a sink and a constant holds under 5,000 bytes.
TEST(ScriptReader, ALoadedChartHoldsLittleMemory) {
  EditorTestWorld world(demoSceneKeys());
  std::vector<std::string> sinkIds;
  for (const std::string& key : demoSceneKeys()) {
    for (const SceneParameter& p : world.scene(key).parameters) sinkIds.push_back("in." + key + "." + p.name);
  }
  constexpr int kCharts = 2000;
  std::string text = std::string(kDefaults) + "pulses {\n}\nparameters {\n";
  for (int i = 0; i < kCharts; ++i) text += " " + sinkIds[i % sinkIds.size()] + " = float ( 0.5 )  \n";
  text += "}\n";
  const std::string path = writeFile("big.scr", text);
  const size_t before = heldBytes();
  ScriptLoadResult result = loadScript(path);
  const size_t after = heldBytes();
  EXPECT_TRUE(result.refusals.empty());
  ASSERT_EQ(parameterSinks.size(), static_cast<size_t>(kCharts));
  EXPECT_LT((after - before) / kCharts, 5000u);
}

TEST(ScriptReader, MissingOrUnreadableFilesMakeNothing) {
  EditorTestWorld world({"performe"});
  loadText(std::string(kDefaults) + "pulses {\n}\nparameters {\n in.performe.cameraZoom = sum ( ) \n}\n");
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
  ScriptLoadResult result = loadText("parameter_defaults {\n performe.cameraZoom = ( -0.4 )\n}\n"
                                     "pulses {\n pulse[ 0 ] = ( 0.25, 0.5, 0.25, 0, 0, 2 )\n}\n"
                                     "parameters {\n in.performe.cameraFOV = pulse[ 0 ] ( demotime ( ) ) \n}\n");
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(static_cast<ParameterScene*>(demo->findScene("performe"))->value("cameraZoom"), -0.4f);
  EXPECT_TRUE(allBlocks.empty());
  EXPECT_TRUE(allWindows.empty());
  EXPECT_TRUE(refused(result, "no PULSE template"));
  EXPECT_TRUE(refused(result, "no parameter sink in.performe.cameraFOV"));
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
