/*
 * Holds the editor's mouse state and the block press, drag and drop handlers. A press first runs
 * selectPickedWindow to take the window and block under pressedPickNumber. Held keys then choose
 * the drag: left control sets dragMode 0 for connecting, left shift sets dragMode 1 for value
 * dragging (or opens a pulse block's panel), and delete removes the block. Drag handlers write
 * dragStartValue plus a function of dragDistance, and dropConnection links the block left in
 * currentBlock to the one released on.
 */
#include "editor/editor_input.h"

#include <cmath>
#include <string>
#include <vector>

#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "engine/key_tracker.h"
#include "editor/editor_host.h"

float drawDepth = 10.0f;
bool pickingMode = false;
int mouseX = 0, mouseY = 0;
bool labelsHidden = false;
int dragDistance = 0;
EditorWindow* currentWindow = nullptr;
FlowChartBlock* currentBlock = nullptr;
int pressPickNumber = 0, releasePickNumber = 0;
int dragMode = 0;
float dragStartValue = 0.0f;

namespace {

// Returns false without a key tracker, so then no key counts as held.
bool held(int key) { return keyTracker && keyTracker->keyDuration(key) > 0; }

// There is no separator: title "Sin" with index 3 gives "Sin3".
std::string titleWithIndex(const EditorWindow* w) {
  return w->index != -1 ? w->title + std::to_string(w->index) : w->title;
}

enum class PressKind { kPulse, kFloat, kOther, kClearsPress };

// The press handlers' common course for a block of list `list`.
int pressBlock(std::vector<FlowChartBlock*>& list, PressKind kind) {
  selectPickedWindow();
  // Control wins over shift and delete. It sets dragMode 0, which is the only mode in which
  // dropConnection acts.
  if (held(kKeyLeftControl)) {
    dragMode = 0;
    if (currentBlock) {
      showStatusMessage("Drag the mouse to make\n " + titleWithIndex(currentBlock->window) +
                            " output to the block.",
                        4.0f);
    }
    return 0;
  }
  if (kind == PressKind::kPulse && held(kKeyLeftShift)) {
    dragMode = 1;
    if (currentBlock && currentBlock->window->linkedWindow) {
      const EditorWindow* block = currentBlock->window;
      EditorWindow* panel = block->linkedWindow;
      panel->visible = true;
      panel->x = block->x;
      // The panel is placed under the block with a 5-unit gap: block y 100 and height 40 with
      // panel height 60 put it at y 45.
      panel->y = block->y - panel->height / 2 - block->height / 2 - 5;
    }
    return 0;
  }
  if (kind == PressKind::kFloat && held(kKeyLeftShift)) {
    dragMode = 1;
    if (currentBlock) dragStartValue = currentBlock->constant;
    return 0;
  }
  // Delete is reached only without control, and for pulse and float blocks only without shift. A
  // plain press leaves dragMode as it was.
  if (held(kKeyDelete) && currentWindow) {
    deleteBlockOfWindow(list, currentWindow);
    if (kind == PressKind::kFloat || kind == PressKind::kClearsPress) pressPickNumber = 0;
  }
  return 1;
}

}  // namespace

int selectPickedWindow() {
  // Pick numbers are window indices plus one.
  selectedWindow = currentWindow = windowAt(pressedPickNumber - 1);
  pressPickNumber = pressedPickNumber;
  // If no block owns the window, currentBlock keeps the block from an earlier press;
  // dropConnection checks that block's window for this.
  for (FlowChartBlock* block : allBlocks) {
    if (block->window == currentWindow) {
      currentBlock = block;
      break;
    }
  }
  return 1;
}

int pressPulseBlock() { return pressBlock(pulseBlocks, PressKind::kPulse); }
int pressSinBlock() { return pressBlock(sinBlocks, PressKind::kOther); }
int pressMulBlock() { return pressBlock(mulBlocks, PressKind::kOther); }
int pressSumBlock() { return pressBlock(sumBlocks, PressKind::kOther); }
int pressDemoTimeBlock() { return pressBlock(demoTimeBlocks, PressKind::kClearsPress); }
int pressFloatBlock() { return pressBlock(floatBlocks, PressKind::kFloat); }
int pressSourceBlock() { return pressBlock(parameterSources, PressKind::kClearsPress); }
int pressSinkBlock() { return pressBlock(parameterSinks, PressKind::kClearsPress); }

int closePropertiesWindow() {
  selectPickedWindow();
  if (currentWindow && currentWindow->closeTarget) currentWindow->closeTarget->visible = false;
  return 1;
}

int selectPulseValue() {
  selectPickedWindow();
  dragMode = 1;
  if (currentWindow && currentWindow->value) dragStartValue = *currentWindow->value;
  return 0;
}

float dragResponse(float distance) {
  // Linear below 100 (50 gives 0.5), then the fifth power of distance / 100, which meets the
  // linear part at 100 (1) and gives 32 at 200, keeping the sign.
  if (std::fabs(distance) < 100) return 0.01f * distance;
  const float magnitude = std::pow(0.01f * std::fabs(distance), 5.0f);
  return distance < 0 ? -magnitude : magnitude;
}

int dragPulseValue() {
  if (!currentWindow || !currentWindow->value) return 0;
  const float value = dragStartValue + dragResponse(static_cast<float>(dragDistance));
  *currentWindow->value = value;
  currentWindow->title = currentWindow->labelPrefix + " " + floatText(value);
  return 0;
}

int dragFloatValue() {
  if (dragMode != 1 || !currentBlock) return 0;
  // For example, distance 30 with step 0.1 from 2 gives 5.
  currentBlock->constant = dragDistance * currentBlock->step + dragStartValue;
  currentBlock->window->title = floatText(currentBlock->constant);
  return 0;
}

int dropConnection() {
  if (dragMode != 0) return 0;
  releasePickNumber = pressedPickNumber;
  EditorWindow* sourceWindow = windowAt(pressPickNumber - 1);
  EditorWindow* targetWindow = windowAt(releasePickNumber - 1);
  FlowChartBlock* target = nullptr;
  for (FlowChartBlock* block : allBlocks) {
    if (block->window == targetWindow) {
      target = block;
      break;
    }
  }
  // Dropping on the pressed window itself, or on a window no block owns, does nothing.
  if (targetWindow == sourceWindow || !target) return 0;
  // The press did not leave a block to connect from (it was deleted, or the press was elsewhere).
  FlowChartBlock* source = currentBlock;
  if (!sourceWindow || !source || source->window != sourceWindow) return 0;

  std::string message;
  // A limit of -1 means unlimited. Outputs are checked before inputs, so only one message shows.
  if (source->maxOutputs != -1 && static_cast<int>(source->outputs.size()) >= source->maxOutputs) {
    message = "Maximum outputs (" + std::to_string(source->maxOutputs) + ") \n of block " +
              source->window->title + " already used.";
  } else if (target->maxInputs != -1 && static_cast<int>(target->inputs.size()) >= target->maxInputs) {
    message = "Maximum inputs (" + std::to_string(target->maxInputs) + ") \n of block " +
              target->window->title + " already used.";
  } else {
    bool found = false;
    // isUpstream reports through found, and any find refuses the link.
    isUpstream(found, source, target, nullptr);
    if (found) {
      message = "Connection NOT possible!";
    } else {
      linkBlocks(source, target);
      message = "Connection between " + std::to_string(pressPickNumber) + " and " +
                std::to_string(releasePickNumber);
    }
  }
  showStatusMessage(message, 2.0f);
  return 0;
}
