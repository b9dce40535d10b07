// The flow-chart editor's input handlers, called as functions with the keys and pick numbers the
// editor's input code would set: selecting, deleting, the PULSE properties panel, value drags and
// connections with each of their messages.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_input.h"
#include "editor/editor_window.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "engine/key_tracker.h"
#include "support/editor_scenes.h"

namespace {

// A key-state table of kSymbolCount entries, all zero, handed to the fixture's KeyTracker. The
// tests steer single keys through hold, not through this table.
const uint8_t* noKeys() {
  static uint8_t keys[KeyTracker::kSymbolCount] = {};
  return keys;
}

// Sets wantedTemplateId so that `create` builds that template's block. It returns the newest entry
// of `list` when `create` returns 0, and null otherwise. The tests dereference the result without
// checking it, so a failed create stops the test there.
FlowChartBlock* make(const std::string& id, int (*create)(), std::vector<FlowChartBlock*>& list) {
  wantedTemplateId = id;
  return create() == 0 ? list.back() : nullptr;
}

// Each test gets a fresh world holding the one scene "performe". dragMode, dragDistance and
// statusMessages are globals, so the constructor resets them; otherwise values left by an earlier
// test would leak into this one.
struct EditorInput : testing::Test {
  EditorTestWorld world{{"performe"}};
  EditorInput() {
    keyTracker = new KeyTracker(noKeys);
    dragMode = 0;
    dragDistance = 0;
    statusMessages.clear();
  }
  // The pointer is nulled after the delete so that no code running after the test reaches a freed
  // tracker.
  ~EditorInput() override {
    delete keyTracker;
    keyTracker = nullptr;
  }
  // Writes the tracker's duration directly: 20 marks the key as held and -20 as released.
  void hold(int key, bool held) { keyTracker->durations[key] = held ? 20 : -20; }
  // A press on `window` as the input code would deliver it.
  int press(EditorWindow* window) {
    // The press handler learns which window was hit from pressedPickNumber, so it must be set
    // before onPress runs.
    pressedPickNumber = window->pickNumber;
    return window->onPress();
  }
  // A connection drag from `from` dropped on `to`.
  std::string connect(FlowChartBlock* from, EditorWindow* to) {
    // A press with left Control starts the connection drag. Control is released before the drop,
    // and the messages are cleared, so only the drop's own message is returned, or "" when it
    // posts none.
    hold(kKeyLeftControl, true);
    press(from->window);
    hold(kKeyLeftControl, false);
    statusMessages.clear();
    pressedPickNumber = to->pickNumber;
    dropConnection();
    return statusMessages.empty() ? "" : statusMessages.back().text;
  }
};

}  // namespace

TEST_F(EditorInput, APressSelectsTheBlock) {
  FlowChartBlock* sum = make("sum", createSumBlock, sumBlocks);
  EXPECT_EQ(press(sum->window), 1);
  EXPECT_EQ(selectedWindow, sum->window);
  EXPECT_EQ(currentWindow, sum->window);
  EXPECT_EQ(currentBlock, sum);
  EXPECT_EQ(pressPickNumber, sum->window->pickNumber);

  // A press on a window that is no block keeps the current block.
  pressedPickNumber = editingArea->pickNumber;
  selectPickedWindow();
  EXPECT_EQ(currentWindow, editingArea);
  EXPECT_EQ(currentBlock, sum);
}

TEST_F(EditorInput, ControlStartsAConnectionDragWithAMessage) {
  FlowChartBlock* pulse = make("pulse", createPulseBlock, pulseBlocks);
  hold(kKeyLeftControl, true);
  // dragMode starts at 1 so the test shows that the Control press resets it to 0.
  dragMode = 1;
  EXPECT_EQ(press(pulse->window), 0);
  EXPECT_EQ(dragMode, 0);
  ASSERT_EQ(statusMessages.size(), 1u);
  EXPECT_EQ(statusMessages[0].text, "Drag the mouse to make\n PULSE0 output to the block.");
  EXPECT_EQ(statusMessages[0].durationSeconds, 4);
}

TEST_F(EditorInput, ShiftOpensThePulsePanelBelowTheBlock) {
  FlowChartBlock* pulse = make("pulse", createPulseBlock, pulseBlocks);
  pulse->window->x = 30;
  pulse->window->y = 100;
  hold(kKeyLeftShift, true);
  EXPECT_EQ(press(pulse->window), 0);
  EditorWindow* panel = pulse->window->linkedWindow;
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(panel->x, 30);
  // With the block at y = 100, the panel lands at 100 - 150 - 16 - 5 = -71.
  EXPECT_EQ(panel->y, 100 - 150 - 16 - 5);
  EXPECT_EQ(dragMode, 1);

  // Its close button hides it again.
  EditorWindow* close = panel->children[1];
  EXPECT_EQ(press(close), 1);
  EXPECT_FALSE(panel->visible);
  EXPECT_TRUE(pulse->window->visible);
}

TEST_F(EditorInput, DraggingValues) {
  FlowChartBlock* pulse = make("pulse", createPulseBlock, pulseBlocks);
  // The panel's third child is the Raise field, whose title shows kPulseRaise.
  EditorWindow* raise = pulse->window->linkedWindow->children[2];
  const struct {
    int distance;
    float value;
    const char* title;
  } drags[] = {{50, 0.75f, "Raise:\n 0.75"}, {-50, -0.25f, "Raise:\n -0.25"}, {200, 32.25f, "Raise:\n 32.25"}};
  for (const auto& drag : drags) {
    EXPECT_EQ(press(raise), 0);  // each press starts from the value as it is now
    // Both the parameter and dragStartValue are reset after the press, so every row starts from
    // the same base value.
    pulse->params[kPulseRaise] = 0.25f;
    dragStartValue = 0.25f;
    dragDistance = drag.distance;
    raise->onHold();
    EXPECT_FLOAT_EQ(pulse->params[kPulseRaise], drag.value);
    EXPECT_EQ(raise->title, drag.title);
  }

  const std::vector<float> three{3};
  // The float block loads its constant from pulseLoadValues while it is created. Clearing the
  // pointer afterwards keeps later creations from reading the local vector.
  pulseLoadValues = &three;
  FlowChartBlock* constant = make("float", createFloatBlock, floatBlocks);
  pulseLoadValues = nullptr;
  hold(kKeyLeftShift, true);
  EXPECT_EQ(press(constant->window), 0);
  EXPECT_EQ(dragStartValue, 3);
  // 3 + dragResponse(-150) = 1.5, which implies dragResponse(-150) is -1.5.
  dragDistance = -150;
  constant->window->onHold();
  EXPECT_FLOAT_EQ(constant->constant, 1.5f);
  EXPECT_EQ(constant->window->title, "1.5");
  // Without a value drag running, holding changes nothing.
  dragMode = 0;
  dragDistance = 500;
  constant->window->onHold();
  EXPECT_FLOAT_EQ(constant->constant, 1.5f);
}

TEST_F(EditorInput, DeletePressDeletesTheBlock) {
  FlowChartBlock* first = make("demotime", createDemoTimeBlock, demoTimeBlocks);
  FlowChartBlock* second = make("demotime", createDemoTimeBlock, demoTimeBlocks);
  FlowChartBlock* sum = make("sum", createSumBlock, sumBlocks);
  // first feeds sum, so deleting first must also remove it from sum's inputs.
  linkBlocks(first, sum);
  hold(kKeyDelete, true);
  EXPECT_EQ(press(first->window), 1);
  ASSERT_EQ(demoTimeBlocks.size(), 1u);
  EXPECT_EQ(demoTimeBlocks[0], second);
  EXPECT_TRUE(sum->inputs.empty());
  // The pick number is cleared, so the following dropConnection links nothing.
  EXPECT_EQ(pressPickNumber, 0);
  EXPECT_EQ(currentBlock, nullptr);
  EXPECT_EQ(currentWindow, nullptr);
  // A release after that press connects nothing.
  dragMode = 0;
  pressedPickNumber = sum->window->pickNumber;
  dropConnection();
  EXPECT_TRUE(sum->inputs.empty());

  // PULSE, SIN, MUL and SUM keep the pressed number.
  FlowChartBlock* sin = make("sin", createSinBlock, sinBlocks);
  const int number = sin->window->pickNumber;
  press(sin->window);
  EXPECT_TRUE(sinBlocks.empty());
  EXPECT_EQ(pressPickNumber, number);
  // Delete is released so that later presses in this test do not delete blocks.
  hold(kKeyDelete, false);
}

TEST_F(EditorInput, DroppingAConnection) {
  FlowChartBlock* sink = make("in.performe.cameraZoom", createParameterSink, parameterSinks);
  FlowChartBlock* sin = make("sin", createSinBlock, sinBlocks);
  FlowChartBlock* sum = make("sum", createSumBlock, sumBlocks);
  FlowChartBlock* time = make("demotime", createDemoTimeBlock, demoTimeBlocks);

  const std::string made = connect(sum, sin->window);
  EXPECT_EQ(made, "Connection between " + std::to_string(sum->window->pickNumber) + " and " +
                      std::to_string(sin->window->pickNumber));
  ASSERT_EQ(sin->inputs.size(), 1u);
  EXPECT_EQ(sin->inputs[0], sum);
  EXPECT_EQ(sum->outputs[0], sin);
  ASSERT_EQ(sum->window->connections.size(), 1u);
  EXPECT_EQ(statusMessages.back().durationSeconds, 2);

  EXPECT_EQ(connect(time, sin->window), "Maximum inputs (1) \n of block SIN already used.");
  // The sink allows 0 outputs, and its block name is broken across two lines inside the message.
  EXPECT_EQ(connect(sink, sum->window), "Maximum outputs (0) \n of block in.performe.\ncameraZoom already used.");
  EXPECT_EQ(connect(sin, sum->window), "Connection NOT possible!");
  EXPECT_EQ(connect(sin, sin->window), "");            // onto itself
  EXPECT_EQ(connect(sin, editingArea), "");            // onto no block
  EXPECT_EQ(connect(sin, sink->window), "Connection between " + std::to_string(sin->window->pickNumber) + " and " +
                                             std::to_string(sink->window->pickNumber));
  EXPECT_EQ(sink->inputs[0], sin);

  // A value drag is no connection drag.
  dragMode = 1;
  pressedPickNumber = sum->window->pickNumber;
  statusMessages.clear();
  dropConnection();
  EXPECT_TRUE(statusMessages.empty());

  // The response to a drag distance is odd: 200 gives 32 and -200 gives -32.
  EXPECT_FLOAT_EQ(dragResponse(50), 0.5f);
  EXPECT_FLOAT_EQ(dragResponse(200), 32);
  EXPECT_FLOAT_EQ(dragResponse(-200), -32);
}
