// Flow-chart blocks: the block functions (the PULSE envelope with its defaults and edge values),
// evaluation into scene parameters, links and their pick numbers, deletion, and the guards against
// cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <list>

#include "editor/editor_input.h"
#include "editor/editor_window.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "engine/spline_path.h"
#include "engine/timer.h"
#include "support/allocation_watch.h"
#include "support/editor_scenes.h"
#include "support/scratch_files.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

FlowChartBlock* make(const std::string& id) {
  wantedTemplateId = id;
  struct Kind {
    const char* id;
    int (*create)();
    std::vector<FlowChartBlock*>* list;
  };
  const Kind kinds[] = {{"pulse", createPulseBlock, &pulseBlocks}, {"sin", createSinBlock, &sinBlocks},
                        {"mul", createMulBlock, &mulBlocks},       {"sum", createSumBlock, &sumBlocks},
                        {"demotime", createDemoTimeBlock, &demoTimeBlocks},
                        {"float", createFloatBlock, &floatBlocks}};
  for (const Kind& k : kinds) {
    if (id == k.id) return k.create() == 0 ? k.list->back() : nullptr;
  }
  if (id.rfind("in.", 0) == 0) return createParameterSink() == 0 ? parameterSinks.back() : nullptr;
  return createParameterSource() == 0 ? parameterSources.back() : nullptr;
}

FlowChartBlock* constant(float value) {
  const std::vector<float> values{value};
  pulseLoadValues = &values;
  FlowChartBlock* block = make("float");
  pulseLoadValues = nullptr;
  return block;
}

FlowChartBlock* pulse(std::vector<float> params) {
  pulseLoadValues = &params;
  FlowChartBlock* block = make("pulse");
  pulseLoadValues = nullptr;
  return block;
}

struct FlowChart : testing::Test {
  EditorTestWorld world{{"performe", "bordersWithin"}};
  void TearDown() override {
    demoTimeSeconds = 0;
    Timer::setTickSource(nullptr);
  }
};

uint32_t fixedTicks() { return 1000000; }

struct PulseCase {
  std::vector<float> params;  // Raise, Up, Lower, Start, Repeats, Delta
  float x;
  float expected;
};

}  // namespace

TEST_F(FlowChart, PulseEnvelope) {
  const std::vector<float> d = {0.25f, 0.5f, 0.25f, 0, 0, 2};
  const float half = std::sqrt(0.5f);
  const PulseCase cases[] = {
      // The defaults: period 2, up over 0.25, held to 0.75, down by 1.0, then 0 until 2.
      {d, -0.5f, 0}, {d, 0, 0}, {d, 0.125f, half}, {d, 0.25f, 1}, {d, 0.5f, 1}, {d, 0.75f, 1},
      {d, 0.875f, half}, {d, 1.0f, 0}, {d, 1.5f, 0}, {d, 2.25f, 1}, {d, 1000.5f, 1},
      // Delta 0 gives 0 everywhere.
      {{0.25f, 0.5f, 0.25f, 0, 0, 0}, 0.5f, 0}, {{0.25f, 0.5f, 0.25f, 0, 0, 0}, 3, 0},
      // Two repeats of Delta 2 from 10: nothing before 10 or after 14.
      {{0.25f, 0.5f, 0.25f, 10, 2, 2}, 9.9f, 0}, {{0.25f, 0.5f, 0.25f, 10, 2, 2}, 10.5f, 1},
      {{0.25f, 0.5f, 0.25f, 10, 2, 2}, 12.5f, 1}, {{0.25f, 0.5f, 0.25f, 10, 2, 2}, 14.5f, 0},
      // Raise + Up + Lower above Delta: the period is their sum.
      {{1, 1, 1, 0, 0, 2}, 1.5f, 1}, {{1, 1, 1, 0, 0, 2}, 3.5f, half},
      // What must never reach a parameter as inf or NaN: 0.
      {{-1, 0, 0, 0, 0, -1}, 0.5f, 0}, {{0, 0, 0, 0, 0, -2}, 0.5f, 0},
      {{kInf, 0.5f, 0.25f, 0, 0, 2}, 0.5f, 0}, {{0.25f, kNaN, 0.25f, 0, 0, 2}, 0.5f, 0},
      {{0.25f, 0.5f, 0.25f, 0, 1e30f, 2}, 0.5f, 0}, {{0.25f, 0.5f, 0.25f, 0, -1e30f, 2}, 0.5f, 0},
      {d, kInf, 0}, {d, kNaN, 0}, {d, 1e30f, 0},
  };
  for (const PulseCase& c : cases) {
    FlowChartBlock block;
    block.params = c.params;
    const float v = evalPulse({c.x}, block);
    EXPECT_NEAR(v, c.expected, 1e-5f) << "x " << c.x << " params " << c.params[0] << " " << c.params[1] << " "
                                      << c.params[2] << " " << c.params[3] << " " << c.params[4] << " "
                                      << c.params[5];
  }
}

TEST_F(FlowChart, BlockValues) {
  demoTimeSeconds = 1.5f;
  FlowChartBlock* mul = make("mul");
  FlowChartBlock* sum = make("sum");
  FlowChartBlock* sin = make("sin");
  FlowChartBlock* pulseBlock = make("pulse");
  FlowChartBlock* time = make("demotime");
  FlowChartBlock* two = constant(2);
  FlowChartBlock* plainFloat = make("float");
  EXPECT_EQ(evaluateBlock(mul), 1);  // a product of nothing
  EXPECT_EQ(evaluateBlock(sum), 0);  // a sum of nothing
  EXPECT_EQ(evaluateBlock(sin), 0);  // no input: the sine of 0
  EXPECT_EQ(evaluateBlock(pulseBlock), 0);
  EXPECT_EQ(evaluateBlock(time), 1.5f);
  EXPECT_EQ(evaluateBlock(two), 2);
  EXPECT_EQ(two->window->title, "2");
  EXPECT_EQ(evaluateBlock(plainFloat), 0);
  EXPECT_EQ(pulseBlock->params, (std::vector<float>{0.25f, 0.5f, 0.25f, 0, 0, 2}));

  linkBlocks(time, mul);
  linkBlocks(two, mul);
  EXPECT_EQ(evaluateBlock(mul), 3);
  linkBlocks(mul, sum);
  linkBlocks(constant(0.25f), sum);
  EXPECT_EQ(evaluateBlock(sum), 3.25f);
  linkBlocks(sum, sin);
  EXPECT_FLOAT_EQ(evaluateBlock(sin), std::sin(3.25f));

  // The kinds' fixed fields.
  EXPECT_EQ(pulseBlock->window->title, "PULSE");
  EXPECT_EQ(pulseBlock->window->index, 0);
  EXPECT_EQ(time->window->title, "DEMO\n TIME");
  EXPECT_EQ(time->window->value, &demoTimeSeconds);
  EXPECT_EQ(time->window->textScale, 0.55f);
  EXPECT_EQ(mul->maxInputs, -1);
  EXPECT_EQ(sin->maxInputs, 1);
  EXPECT_EQ(sum->window->parent, editingArea);
  EXPECT_EQ(allBlocks.size(), 8u);
}

TEST_F(FlowChart, SinksWriteTheirParameters) {
  ParameterScene& scene = world.scene("bordersWithin");
  demoTimeSeconds = 1.5f;
  FlowChartBlock* amount = make("in.bordersWithin.glowBlurAmount");
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->typeName, "in.bordersWithin.glowBlurAmount");
  EXPECT_EQ(amount->window->title, "in.bordersWithin.\nglowBlurAmount");
  EXPECT_EQ(amount->maxOutputs, 0);
  FlowChartBlock* sum = make("sum");
  linkBlocks(make("demotime"), sum);
  linkBlocks(constant(2), sum);
  linkBlocks(sum, amount);

  // A source after the sink reads this frame's value; one before it reads the previous value.
  FlowChartBlock* zoom = make("in.bordersWithin.cameraZoom");
  linkBlocks(make("out.bordersWithin.glowBlurAmount"), zoom);
  // A sink without input leaves its parameter alone.
  make("in.bordersWithin.cameraFOV");
  EXPECT_EQ(make("in.noScene.cameraZoom"), nullptr);

  evaluateParameterSinks();
  EXPECT_EQ(scene.value("glowBlurAmount"), 3.5f);
  EXPECT_EQ(scene.value("cameraZoom"), 3.5f);
  EXPECT_EQ(scene.value("cameraFOV"), 75);
  EXPECT_EQ(parameterSinks.size(), 3u);
  EXPECT_EQ(parameterSinks[2]->window->index, 2);
}

TEST_F(FlowChart, ASharedPulseGivesEveryConsumerTheSameValue) {
  ParameterScene& scene = world.scene("performe");
  demoTimeSeconds = 0.125f;
  FlowChartBlock* p = make("pulse");
  linkBlocks(make("demotime"), p);
  linkBlocks(p, make("in.performe.glowBlurAmount"));
  linkBlocks(p, make("in.performe.glowBlurAlpha"));
  evaluateParameterSinks();
  EXPECT_FLOAT_EQ(scene.value("glowBlurAmount"), std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(scene.value("glowBlurAlpha"), std::sqrt(0.5f));
}

TEST_F(FlowChart, ConnectionPickNumbersAreNeverShared) {
  FlowChartBlock* a = make("sum");
  FlowChartBlock* b = make("sum");
  BlockConnection* first = connectBlocks(a->window, b->window);
  EXPECT_EQ(first->pickNumber, 100000);
  EXPECT_EQ(findConnectionByPickId(100000), first);
  EXPECT_EQ(first->curve->pointCount, 6);
  destroyConnection(first, true);
  EXPECT_TRUE(a->window->connections.empty());
  BlockConnection* second = connectBlocks(a->window, b->window);
  EXPECT_EQ(second->pickNumber, 100000);  // reused
  BlockConnection* third = connectBlocks(a->window, b->window);
  BlockConnection* fourth = connectBlocks(a->window, b->window);
  EXPECT_EQ(third->pickNumber, 100001);
  EXPECT_EQ(fourth->pickNumber, 100002);
  destroyConnection(third, true);
  BlockConnection* fifth = connectBlocks(a->window, b->window);
  BlockConnection* sixth = connectBlocks(a->window, b->window);
  EXPECT_EQ(fifth->pickNumber, 100001);
  EXPECT_EQ(sixth->pickNumber, 100003);
  std::vector<int> numbers;
  for (const BlockConnection* c : a->window->connections) numbers.push_back(c->pickNumber);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
}

TEST_F(FlowChart, DisconnectUnlinksBothBlocks) {
  FlowChartBlock* a = make("demotime");
  FlowChartBlock* b = make("sum");
  linkBlocks(a, b);
  ASSERT_EQ(a->window->connections.size(), 1u);
  disconnectBlocks(a->window->connections.front());
  EXPECT_TRUE(a->window->connections.empty());
  EXPECT_TRUE(a->outputs.empty());
  EXPECT_TRUE(b->inputs.empty());
  EXPECT_TRUE(connectionPickIds.empty());
}

TEST_F(FlowChart, DeletingASecondPulseRenumbersTheThird) {
  FlowChartBlock* p0 = make("pulse");
  FlowChartBlock* p1 = make("pulse");
  FlowChartBlock* p2 = make("pulse");
  FlowChartBlock* sink = make("in.performe.glowBlurAmount");
  linkBlocks(p1, sink);
  linkBlocks(make("demotime"), p1);
  const size_t windowsBefore = allWindows.size();
  currentBlock = p1;
  deleteBlockOfWindow(pulseBlocks, p1->window);
  // The block window and its panel (frame, title bar, close button, six values, curve) went.
  EXPECT_EQ(allWindows.size(), windowsBefore - 11);
  for (size_t i = 0; i < allWindows.size(); ++i) ASSERT_EQ(allWindows[i]->pickNumber, static_cast<int>(i) + 1);
  ASSERT_EQ(pulseBlocks.size(), 2u);
  EXPECT_EQ(pulseBlocks[0], p0);
  EXPECT_EQ(p0->window->index, 0);
  EXPECT_EQ(p2->window->index, 1);
  EXPECT_TRUE(sink->inputs.empty());
  EXPECT_TRUE(demoTimeBlocks[0]->outputs.empty());
  EXPECT_TRUE(demoTimeBlocks[0]->window->connections.empty());
  EXPECT_EQ(currentBlock, nullptr);
  EXPECT_EQ(allBlocks.size(), 4u);
}

TEST_F(FlowChart, ThePulsePanelShowsAndEditsTheSettings) {
  FlowChartBlock* p = pulse({0.1f, 0.2f, 0.3f, 4, 5, 6});
  EditorWindow* frame = p->window->linkedWindow;
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->visible);
  EXPECT_EQ(frame->parent, editingArea);
  ASSERT_EQ(frame->children.size(), 9u);
  EXPECT_EQ(frame->children[0]->title, "Properties of PULSE");
  EXPECT_EQ(frame->children[0]->indexSource, &p->window->index);
  EXPECT_EQ(frame->children[1]->closeTarget, frame);
  EXPECT_EQ(frame->children[1]->linkedWindow, nullptr);
  EXPECT_EQ(frame->children[2]->title, "Raise:\n 0.1");
  EXPECT_EQ(frame->children[7]->title, "Delta:\n 6");
  EXPECT_EQ(frame->children[7]->value, &p->params[5]);
  EXPECT_EQ(frame->children[8]->ownerBlock, p);
  EXPECT_EQ(frame->children[8]->customDraw != nullptr, true);
}

TEST_F(FlowChart, CyclesAreFoundAndCannotHangLayoutOrEvaluation) {
  FlowChartBlock* a = make("sum");
  FlowChartBlock* b = make("mul");
  FlowChartBlock* c = make("sum");
  linkBlocks(a, b);
  linkBlocks(b, c);
  // isUpstream(found, block to become an input, receiver): found means the link closes a cycle.
  bool found = false;
  isUpstream(found, c, a, nullptr);
  EXPECT_TRUE(found);
  isUpstream(found, make("demotime"), a, nullptr);
  EXPECT_FALSE(found);
  isUpstream(found, a, c, nullptr);
  EXPECT_FALSE(found);

  // A cycle made behind the checks' back: evaluation, visibility and layout still end.
  linkBlocks(c, a);
  linkBlocks(a, make("in.bordersWithin.cameraZoom"));
  evaluateParameterSinks();
  EXPECT_TRUE(std::isfinite(world.scene("bordersWithin").value("cameraZoom")));
  a->window->visible = false;
  applyChartFilters();  // "All Scenes": every block shown and laid out
  EXPECT_TRUE(a->window->visible);
  Timer::setTickSource(fixedTicks);
  world.demo->clock.seek(50000);  // bordersWithin's span
  showAllScenes = false;
  showVisibleScenes = true;
  applyChartFilters();
  EXPECT_TRUE(a->window->visible && b->window->visible && c->window->visible);
}

TEST_F(FlowChart, DeeplySharedPulsesEvaluateOncePerBlock) {
  // Each PULSE feeds a SUM twice, which feeds the next PULSE: 2^40 paths, 40 blocks.
  demoTimeSeconds = 0.5f;
  FlowChartBlock* previous = make("demotime");
  for (int level = 0; level < 40; ++level) {
    FlowChartBlock* p = pulse({0, 10, 0, 0, 0, 20});  // 1 from 0 to 10
    linkBlocks(previous, p);
    FlowChartBlock* sum = make("sum");
    linkBlocks(p, sum);
    linkBlocks(p, sum);
    previous = sum;
  }
  FlowChartBlock* sink = make("in.performe.cameraRoll");
  linkBlocks(previous, sink);
  evaluateParameterSinks();
  EXPECT_EQ(world.scene("performe").value("cameraRoll"), 2);
  applyChartFilters();
}

namespace {

// Counts the evaluations of the SUM blocks it is set on.
int sumEvaluations = 0;
float countedSum(const std::vector<float>& values, const FlowChartBlock& block) {
  ++sumEvaluations;
  return evalSum(values, block);
}

// Every parameter of the scenes, by scene key and parameter name, bit for bit.
std::vector<std::vector<float>> parameterValues(EditorTestWorld& world, const std::vector<std::string>& keys) {
  std::vector<std::vector<float>> values;
  for (const std::string& key : keys) values.push_back(world.scene(key).values);
  return values;
}

// The frame's evaluation against the reference, one chart alone after the other: both from the
// same parameter values, and the same values must come out (compared as bits: NaN and -0 too).
void expectChartByChartValues(EditorTestWorld& world, const std::vector<std::string>& keys) {
  const std::vector<std::vector<float>> before = parameterValues(world, keys);
  for (const FlowChartBlock* sink : parameterSinks) {
    if (!sink->inputs.empty()) *sink->window->value = evaluateBlock(sink);
  }
  const std::vector<std::vector<float>> expected = parameterValues(world, keys);
  for (size_t i = 0; i < keys.size(); ++i) world.scene(keys[i]).values = before[i];
  evaluateParameterSinks();
  const std::vector<std::vector<float>> actual = parameterValues(world, keys);
  for (size_t i = 0; i < keys.size(); ++i) {
    for (size_t k = 0; k < actual[i].size(); ++k) {
      EXPECT_EQ(std::memcmp(&actual[i][k], &expected[i][k], sizeof(float)), 0)
          << keys[i] << " parameter " << k << ": " << actual[i][k] << " against " << expected[i][k];
    }
  }
}

}  // namespace

// N charts on one PULSE fed by a sum of N constants: one frame evaluates the SUM once, not once per
// chart, so the frame's work grows in step with the blocks (N per chart would grow with N squared).
TEST_F(FlowChart, AFrameEvaluatesAPulseSharedByEveryChartOnce) {
  demoTimeSeconds = 0.5f;
  const std::vector<std::string> sinks = {"in.performe.cameraZoom", "in.performe.cameraFOV",
                                          "in.bordersWithin.cameraRoll", "in.bordersWithin.glowBlurAmount"};
  for (int charts : {250, 1000}) {
    SCOPED_TRACE(charts);
    deleteAllBlocks();
    FlowChartBlock* p = pulse({0, 10, 0, 0, 0, 20});
    FlowChartBlock* sum = make("sum");
    sum->evaluate = countedSum;
    for (int i = 0; i < charts; ++i) linkBlocks(constant(0.001f * static_cast<float>(i)), sum);
    linkBlocks(sum, p);
    for (int i = 0; i < charts; ++i) linkBlocks(p, make(sinks[static_cast<size_t>(i) % sinks.size()]));
    sumEvaluations = 0;
    evaluateParameterSinks();
    EXPECT_EQ(sumEvaluations, 1);
    EXPECT_EQ(world.scene("performe").value("cameraZoom"), evaluateBlock(parameterSinks.front()));
  }
}

// A chart that reaches a shared PULSE so deep that its upstream is cut short is evaluated alone;
// the charts after it still evaluate the PULSE's SUM once between them.
TEST_F(FlowChart, AChartCutShortLeavesTheOthersSharingAPulse) {
  FlowChartBlock* p = pulse({0, 10, 0, 0, 0, 20});
  FlowChartBlock* sum = make("sum");
  sum->evaluate = countedSum;
  for (int i = 0; i < 3; ++i) linkBlocks(constant(1), sum);
  linkBlocks(sum, p);
  FlowChartBlock* chain = p;  // the PULSE at depth 999, its SUM's constants past the limit
  for (int level = 0; level < kMaxChartDepth - 2; ++level) {
    FlowChartBlock* next = make("mul");
    linkBlocks(chain, next);
    chain = next;
  }
  linkBlocks(chain, make("in.performe.cameraZoom"));
  for (const char* sink : {"in.performe.cameraFOV", "in.performe.cameraRoll", "in.bordersWithin.cameraRoll"}) {
    linkBlocks(p, make(sink));
  }
  demoTimeSeconds = 0.5f;
  expectChartByChartValues(world, {"performe", "bordersWithin"});
  sumEvaluations = 0;
  evaluateParameterSinks();
  EXPECT_EQ(sumEvaluations, 2);
}

// pulse[ 1 ] over 995 nested SINs is chart 1; chart 2 reaches it past the depth limit through
// pulse[ 0 ], a SUM of N constants and ten nested SINs; every later chart reads pulse[ 0 ], so it too
// reaches past the limit and is evaluated alone. The frame surveys no link twice: a later chart
// finds pulse[ 0 ] cut short as deep as it reaches it and does not walk its N constants again.
TEST_F(FlowChart, ASharedBlockCutShortIsNotSurveyedAgainByEveryChart) {
  constexpr int kCharts = 300;
  const auto sinChain = [](FlowChartBlock* from, int levels) {
    for (int level = 0; level < levels; ++level) {
      FlowChartBlock* next = make("sin");
      linkBlocks(from, next);
      from = next;
    }
    return from;
  };
  FlowChartBlock* p1 = pulse({0.05f, 0.1f, 0.8f, 0, 14, 1.875f});
  linkBlocks(sinChain(make("demotime"), 995), p1);
  linkBlocks(p1, make("in.performe.cameraZoom"));
  FlowChartBlock* p0 = pulse({0.02f, 0.04f, 0.3f, 0, 56, 0.46875f});
  FlowChartBlock* sum = make("sum");
  sum->evaluate = countedSum;
  for (int i = 0; i < kCharts; ++i) linkBlocks(constant(0.001f * static_cast<float>(i)), sum);
  linkBlocks(sinChain(p1, 10), sum);
  linkBlocks(sum, p0);
  const std::vector<std::string> sinks = {"in.performe.cameraFOV", "in.bordersWithin.cameraRoll",
                                          "in.bordersWithin.glowBlurAmount"};
  for (int i = 0; i < kCharts - 1; ++i) linkBlocks(p0, make(sinks[static_cast<size_t>(i) % sinks.size()]));
  size_t links = 0;
  for (const FlowChartBlock* block : allBlocks) links += block->inputs.size();

  demoTimeSeconds = 0.3f;
  expectChartByChartValues(world, {"performe", "bordersWithin"});
  sumEvaluations = 0;
  evaluateParameterSinks();
  EXPECT_EQ(sumEvaluations, kCharts - 1);  // each chart through pulse[ 0 ] alone
  // Each chart's sink, and each link once.
  EXPECT_LE(surveyedBlocksOfLastFrame(), parameterSinks.size() + links);
}

// Where the frame's evaluation may not use a shared block's value again: a parameter source in its
// upstream reads what an earlier sink of the frame wrote; a chart reaches the shared block so deep
// that its evaluation is cut short there; a chart has cut short a block in the shared block's
// upstream before it reaches the shared block. Every case gives what evaluating the charts one by
// one gives.
TEST_F(FlowChart, AFrameGivesTheValuesOfEvaluatingChartByChart) {
  const std::vector<std::string> keys = {"performe", "bordersWithin"};
  ParameterScene& scene = world.scene("performe");
  demoTimeSeconds = 0.5f;

  // shared = FOV source + 1, read by a chart before the sink that writes FOV and by one after it.
  FlowChartBlock* shared = make("sum");
  linkBlocks(make("out.performe.cameraFOV"), shared);
  linkBlocks(constant(1), shared);
  linkBlocks(shared, make("in.performe.cameraZoom"));
  FlowChartBlock* fov = make("in.performe.cameraFOV");
  linkBlocks(constant(5), fov);
  linkBlocks(shared, make("in.performe.cameraRoll"));
  // A source that no sink writes keeps its shared block's value for the frame.
  FlowChartBlock* steady = make("sum");
  steady->evaluate = countedSum;
  linkBlocks(make("out.performe.cameraPitch"), steady);
  linkBlocks(steady, make("in.bordersWithin.cameraYaw"));
  linkBlocks(steady, make("in.bordersWithin.cameraPitch"));

  // deep = 1 + (1 + 1), reached at depth 1 and at depth 999, where its own inputs' inputs lie past
  // the limit and read 0; then at depth 1 again.
  FlowChartBlock* deep = make("sum");
  FlowChartBlock* inner = make("sum");
  linkBlocks(constant(1), inner);
  linkBlocks(constant(1), inner);
  linkBlocks(constant(1), deep);
  linkBlocks(inner, deep);
  linkBlocks(deep, make("in.bordersWithin.glowFadeOut"));
  FlowChartBlock* chain = deep;
  for (int level = 0; level < kMaxChartDepth - 2; ++level) {
    FlowChartBlock* next = make("mul");
    linkBlocks(chain, next);
    chain = next;
  }
  linkBlocks(chain, make("in.bordersWithin.glowBlurZoom"));
  linkBlocks(deep, make("in.bordersWithin.glowBlurAlpha"));
  // A chart that cuts `inner` short first (at depth 1000) and then reaches `deep` at depth 2: deep
  // takes the value its inner has in this chart, 1 + 0.
  FlowChartBlock* both = make("sum");
  chain = inner;
  for (int level = 0; level < kMaxChartDepth - 2; ++level) {
    FlowChartBlock* next = make("mul");
    linkBlocks(chain, next);
    chain = next;
  }
  linkBlocks(chain, both);
  linkBlocks(deep, both);
  linkBlocks(both, make("in.bordersWithin.glowBlurMode"));

  scene.value("cameraFOV") = 75;
  expectChartByChartValues(world, keys);
  EXPECT_EQ(scene.value("cameraZoom"), 76);  // the FOV of the frame before
  EXPECT_EQ(scene.value("cameraRoll"), 6);   // the FOV the sink before it wrote
  EXPECT_EQ(world.scene("bordersWithin").value("glowFadeOut"), 3);
  EXPECT_EQ(world.scene("bordersWithin").value("glowBlurZoom"), 1);  // cut short
  EXPECT_EQ(world.scene("bordersWithin").value("glowBlurAlpha"), 3);
  EXPECT_EQ(world.scene("bordersWithin").value("glowBlurMode"), 1);
  scene.value("cameraFOV") = 75;
  sumEvaluations = 0;
  evaluateParameterSinks();
  EXPECT_EQ(sumEvaluations, 1);
  EXPECT_EQ(scene.value("cameraRoll"), 6);

  // The same charts with the depth-limited ones first.
  std::rotate(parameterSinks.begin(), parameterSinks.end() - 3, parameterSinks.end());
  expectChartByChartValues(world, keys);
  EXPECT_EQ(world.scene("bordersWithin").value("glowBlurZoom"), 1);
  EXPECT_EQ(world.scene("bordersWithin").value("glowBlurAlpha"), 3);
  EXPECT_EQ(world.scene("bordersWithin").value("glowBlurMode"), 1);
}

// A chart that takes a shared PULSE's value without walking its upstream must still give what it
// gives alone: there the walk through pulse[ 0 ] keeps pulse[ 1 ]'s value, and the second use of
// pulse[ 1 ], 600 levels down, takes it instead of being cut at the depth limit. Chains of SIN and
// of SUM, at a few demo times.
TEST_F(FlowChart, AChartReachingTheDepthLimitGivesItsValueAlone) {
  struct Case {
    const char* chain;
    float seconds;
  };
  const Case cases[] = {{"sin", 0.1f}, {"sum", 0.1f}, {"sum", 0.5f}, {"sum", 0.7f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chain) + " at " + std::to_string(c.seconds) + " s");
    const auto nested = [&c](int levels, const std::string& inner) {
      std::string text;
      for (int i = 0; i < levels; ++i) text += std::string(c.chain) + " ( ";
      text += inner;
      for (int i = 0; i < levels; ++i) text += " ) ";
      return text;
    };
    const std::string path = scratchFilePath("depth-limit.scr");
    std::ofstream(path) << "parameter_defaults {\n}\npulses {\n"
                           " pulse[ 0 ] = ( 0.02, 0.04, 0.3, 0, 56, 0.46875 )\n"
                           " pulse[ 1 ] = ( 0.05, 0.1, 0.8, 0, 14, 1.875 )\n"
                           "}\nparameters {\n"
                           " in.performe.cameraZoom = pulse[ 0 ] ( pulse[ 1 ] ( "
                        << nested(500, "demotime (  ) ") << " ) ) \n"
                        << " in.performe.cameraFOV = sum ( pulse[ 0 ] (  ) , " << nested(600, "pulse[ 1 ] (  ) ")
                        << " ) \n}\n";
    ASSERT_TRUE(loadScript(path).refusals.empty());
    ASSERT_EQ(parameterSinks.size(), 2u);
    demoTimeSeconds = c.seconds;
    expectChartByChartValues(world, {"performe"});
  }
}

// 300 charts share a PULSE whose upstream is 2,000 constants: the chart after them shares nothing
// and is placed whole all the same; so is one SUM of more constants than the allowance for repeats.
TEST_F(FlowChart, EveryChartThatSharesNoBlockIsPlacedWhole) {
  FlowChartBlock* p = pulse({0, 10, 0, 0, 0, 20});
  FlowChartBlock* sum = make("sum");
  for (int i = 0; i < 2000; ++i) linkBlocks(constant(1), sum);
  linkBlocks(sum, p);
  for (int i = 0; i < 300; ++i) linkBlocks(p, make("in.performe.cameraZoom"));
  FlowChartBlock* four = constant(4);
  FlowChartBlock* roll = make("in.performe.cameraRoll");
  linkBlocks(four, roll);
  applyChartFilters();  // "All Scenes"
  // Sink at x 150, its input 280 / 2 + 80 further left, in the sink's row.
  EXPECT_EQ(four->window->x, 150 - 140 - 80);
  EXPECT_EQ(four->window->y, roll->window->y);
  EXPECT_LT(roll->window->y, -25 * 300);

  deleteAllBlocks();
  FlowChartBlock* wide = nullptr;
  const int constants = 200001;
  {
    BlockCreationBatch batch;
    wide = make("sum");
    for (int i = 0; i < constants; ++i) linkBlocks(constant(1), wide);
    linkBlocks(wide, make("in.performe.cameraFOV"));
  }
  applyChartFilters();
  int placed = 0;
  for (const FlowChartBlock* input : wide->inputs) placed += input->window->x == -172.5f;
  EXPECT_EQ(placed, constants);
  EXPECT_EQ(wide->inputs.back()->window->y, -25.0f * 2 * (constants - 1));
}

// A SUM whose last input, after 2,200,001 others, starts a chain of 997 SINs: each SIN lies
// 2,200,001 rows below the one before it, the last 2.2 billion rows down. The other inputs are one
// PULSE again and again, pushed straight into the SUM's inputs (all that a layout reads), as
// 2.2 million links would take long under the sanitizers.
TEST_F(FlowChart, ABlockBillionsOfRowsDownIsPlacedBelowItsChart) {
  constexpr int64_t kLastInput = 2200001;
  FlowChartBlock* sum = make("sum");
  FlowChartBlock* p = pulse({0, 10, 0, 0, 0, 20});
  linkBlocks(p, sum);
  sum->inputs.insert(sum->inputs.end(), kLastInput - 1, p);
  std::vector<FlowChartBlock*> chain{make("sin")};
  linkBlocks(chain.back(), sum);
  for (int level = 1; level < 997; ++level) {
    chain.push_back(make("sin"));
    linkBlocks(chain.back(), chain[chain.size() - 2]);
  }
  linkBlocks(sum, make("in.performe.cameraZoom"));
  applyChartFilters();  // "All Scenes"
  float above = sum->window->y;
  for (size_t level = 0; level < chain.size(); ++level) {
    ASSERT_LT(chain[level]->window->y, above) << "SIN " << level;
    above = chain[level]->window->y;
  }
  EXPECT_FLOAT_EQ(chain.back()->window->y, -25 * 998 * 2200001.0f);  // row + column = 998 x 2,200,001
}

// N charts on one PULSE fed by a SUM of N constants, every chart of the scene that is on, shown
// by "Visible Scenes": the filter marks the shared upstream once, not again for every chart, so
// four times the charts take about four times the allocations, not sixteen.
TEST_F(FlowChart, VisibleScenesMarkASharedUpstreamOnce) {
  Timer::setTickSource(fixedTicks);
  world.demo->clock.seek(50000);
  const std::list<Scene*> active = currentApp->activeScenes(currentApp->currentTime());
  ASSERT_EQ(active.size(), 1u);
  ASSERT_EQ(active.front()->name, "bordersWithin");
  const int charts[2] = {500, 2000};
  size_t allocations[2] = {};
  for (int i = 0; i < 2; ++i) {
    deleteAllBlocks();
    FlowChartBlock* sum = nullptr;
    {
      BlockCreationBatch batch;
      FlowChartBlock* p = pulse({0, 10, 0, 0, 0, 20});
      sum = make("sum");
      for (int k = 0; k < charts[i]; ++k) linkBlocks(constant(1), sum);
      linkBlocks(sum, p);
      for (int k = 0; k < charts[i]; ++k) linkBlocks(p, make("in.bordersWithin.cameraZoom"));
    }
    showAllScenes = false;
    showVisibleScenes = true;
    AllocationWatch watch;
    applyChartFilters();
    allocations[i] = watch.count();
    if (!watch.watching()) GTEST_SKIP() << "allocations are counted only in the sanitized build";
    for (const FlowChartBlock* block : allBlocks) ASSERT_TRUE(block->window->visible) << block->typeName;
  }
  EXPECT_LT(allocations[1], 6 * allocations[0]) << allocations[0] << " then " << allocations[1];
}

// "Visible Scenes" shows the charts of the scenes active now, each with its whole upstream, and
// nothing else, whatever was shown before: here every block, then a shared PULSE's input hidden
// alone, as the editor can hide a single window.
TEST_F(FlowChart, VisibleScenesShowsWhatItSelectsWhateverWasShownBefore) {
  Timer::setTickSource(fixedTicks);
  world.demo->clock.seek(50000);  // bordersWithin's span
  FlowChartBlock* time = make("demotime");
  FlowChartBlock* sum = make("sum");
  FlowChartBlock* p = pulse({0, 10, 0, 0, 0, 20});
  FlowChartBlock* shownSink = make("in.bordersWithin.cameraZoom");
  linkBlocks(time, sum);
  linkBlocks(sum, p);
  linkBlocks(p, shownSink);
  FlowChartBlock* sine = make("sin");
  linkBlocks(p, sine);
  linkBlocks(sine, make("in.performe.cameraZoom"));
  applyChartFilters();  // "All Scenes"
  sum->window->visible = false;

  showAllScenes = false;
  showVisibleScenes = true;
  applyChartFilters();
  const std::vector<const FlowChartBlock*> shown = {time, sum, p, shownSink};
  for (const FlowChartBlock* block : allBlocks) {
    const bool expected = std::find(shown.begin(), shown.end(), block) != shown.end();
    EXPECT_EQ(block->window->visible, expected) << block->typeName;
  }
}

// Chart 1 reaches X at depth 1000, so X's input B lies past the depth limit there; chart 2 spends
// the allowance for repeats (2^40 paths through 40 shared PULSEs); chart 3 reaches X again at depth
// 1, a repeat the allowance no longer pays for. B, two levels below chart 3's sink, is placed all
// the same: as X's input, beside X where chart 1 left it.
TEST_F(FlowChart, ABlockWithinTheDepthLimitIsPlacedAfterTheAllowanceIsSpent) {
  FlowChartBlock* b = constant(2);
  FlowChartBlock* x = make("sin");
  linkBlocks(b, x);
  FlowChartBlock* chain = x;
  for (int level = 1; level < kMaxChartDepth; ++level) {
    FlowChartBlock* next = make("mul");
    linkBlocks(chain, next);
    chain = next;
  }
  linkBlocks(chain, make("in.performe.cameraZoom"));
  FlowChartBlock* previous = make("demotime");
  for (int level = 0; level < 40; ++level) {
    FlowChartBlock* p = pulse({0, 10, 0, 0, 0, 20});
    linkBlocks(previous, p);
    FlowChartBlock* sum = make("sum");
    linkBlocks(p, sum);
    linkBlocks(p, sum);
    previous = sum;
  }
  linkBlocks(previous, make("in.performe.cameraFOV"));
  linkBlocks(x, make("in.performe.cameraRoll"));
  applyChartFilters();  // "All Scenes"
  EXPECT_LT(x->window->x, -100000);  // where chart 1 put it, 1000 levels left of the sinks
  EXPECT_EQ(b->window->x, x->window->x - 0.5f * x->window->width - 80);
  EXPECT_EQ(b->window->y, x->window->y);
}
