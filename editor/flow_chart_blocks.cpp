// Making and deleting flow-chart blocks, each with its window (and a PULSE's properties panel).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>

#include "editor/editor_draw.h"
#include "editor/editor_input.h"
#include "editor/editor_window.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "engine/spline_path.h"

std::vector<FlowChartBlock*> pulseBlocks, sinBlocks, mulBlocks, sumBlocks, demoTimeBlocks, floatBlocks,
    parameterSources, parameterSinks, allBlocks;
std::string wantedTemplateId;
const std::vector<float>* pulseLoadValues = nullptr;
int templatePickNumber = 0;
std::vector<int> loadedPulseIndices;

namespace {

// The open batch's index: the first window of every id when it opened; null when no batch is open.
std::unordered_map<std::string, EditorWindow*>* batchTemplates = nullptr;

const std::vector<float> kPulseDefaults = {0.25f, 0.5f, 0.25f, 0.0f, 0.0f, 2.0f};

// What distinguishes the kinds when their windows are made.
struct BlockKind {
  const char* title;  // null: taken from the template or the constant
  int maxInputs;
  int maxOutputs;
  BlockFunction evaluate;
  float width, height;
  float textScale;
  Vec3 textPosition;
  EditorHandler onPress;
  EditorHandler onHold;
  std::vector<FlowChartBlock*>* list;
};

// Every list that holds blocks: the kinds' lists and allBlocks.
std::array<std::vector<FlowChartBlock*>*, 9> blockLists() {
  return {&pulseBlocks, &sinBlocks, &mulBlocks, &sumBlocks, &demoTimeBlocks, &floatBlocks, &parameterSources,
          &parameterSinks, &allBlocks};
}

// The program ends through exit() with its charts loaded, and the block lists, which hold the only
// pointers to the blocks, go with the other globals after the exit handlers. A handler hands them
// to a holder that is never destroyed, so that the blocks (with their windows and connections) stay
// reachable to the end without being freed one by one: a script of millions of blocks would
// otherwise hold the exit up for seconds.
void keepBlocksAtExit() {
  static auto* const kept = new std::vector<std::vector<FlowChartBlock*>>;
  for (std::vector<FlowChartBlock*>* list : blockLists()) kept->push_back(std::move(*list));
}

// The steps every creator shares; `title` is the window's text. Null when there is no template.
FlowChartBlock* makeBlock(const BlockKind& kind, const std::string* title, const std::string& typeName,
                          EditorWindow** templateOut) {
  EditorWindow* t = findTemplateWindow();
  if (!t) return nullptr;
  // Registered with the first block, after the block lists were made, so it runs before they go.
  static const bool exitHandlerRegistered = std::atexit(keepBlocksAtExit) == 0;
  (void)exitHandlerRegistered;
  FlowChartBlock* block = new FlowChartBlock;
  block->maxInputs = kind.maxInputs;
  block->maxOutputs = kind.maxOutputs;
  std::string text = kind.title ? std::string(kind.title) : (title ? *title : t->title);
  block->window = createWindow(text, kind.width, kind.height, 0, 0, true, false, false, t->topColour,
                               t->topAlpha, t->bottomColour, t->bottomAlpha, kind.onPress, kind.onHold,
                               dropConnection);
  block->typeName = typeName;
  block->evaluate = kind.evaluate;
  block->window->textScale = kind.textScale;
  block->window->textPosition = kind.textPosition;
  *templateOut = t;
  return block;
}

// The last steps: into the kind's list, into the editing area at the point it shows at its centre.
int finishBlock(FlowChartBlock* block, std::vector<FlowChartBlock*>& list) {
  list.push_back(block);
  if (editingArea) {
    attachChild(editingArea, block->window);
    const float shrink = 1.0f - 2.0f * editingArea->zoom;
    block->window->x = -editingArea->scrollX * shrink;
    block->window->y = -editingArea->scrollY * shrink;
  }
  if (!batchTemplates) rebuildAllBlocks();
  return 0;
}

const BlockKind kPulse{"PULSE", 1, -1, evalPulse, 95, 32, 0.65f, Vec3(), pressPulseBlock, nullptr, &pulseBlocks};
const BlockKind kSin{"SIN", 1, -1, evalSin, 45, 26, 0.65f, Vec3(), pressSinBlock, nullptr, &sinBlocks};
const BlockKind kMul{"MUL", -1, -1, evalMul, 45, 26, 0.65f, Vec3(), pressMulBlock, nullptr, &mulBlocks};
const BlockKind kSum{"SUM", -1, -1, evalSum, 45, 26, 0.65f, Vec3(), pressSumBlock, nullptr, &sumBlocks};
const BlockKind kDemoTime{"DEMO\n TIME", 0, -1, nullptr, 45, 32, 0.55f, Vec3(0, 7, 0), pressDemoTimeBlock,
                          nullptr, &demoTimeBlocks};
const BlockKind kFloat{nullptr, 0, -1, nullptr, 75, 20, 0.65f, Vec3(), pressFloatBlock, dragFloatValue,
                       &floatBlocks};
const BlockKind kSource{nullptr, 0, -1, nullptr, 340, 40, 0.65f, Vec3(0, 9, 0), pressSourceBlock, nullptr,
                        &parameterSources};
const BlockKind kSink{nullptr, 1, 0, nullptr, 280, 40, 0.65f, Vec3(0, 9, 0), pressSinkBlock, nullptr,
                      &parameterSinks};

int createPlainBlock(const BlockKind& kind, const char* typeName) {
  EditorWindow* t = nullptr;
  FlowChartBlock* block = makeBlock(kind, nullptr, typeName, &t);
  if (!block) return 1;
  return finishBlock(block, *kind.list);
}

int createParameterBlock(const BlockKind& kind) {
  EditorWindow* t = nullptr;
  FlowChartBlock* block = makeBlock(kind, nullptr, "", &t);
  if (!block) return 1;
  block->window->value = t->value;
  block->window->id = t->id;
  block->typeName = t->id;
  block->window->index = static_cast<int>(kind.list->size());
  return finishBlock(block, *kind.list);
}

EditorWindow* panelWindow(const EditorWindow* t, const std::string& title, float w, float h, float x,
                          float y, EditorHandler onPress, EditorHandler onHold) {
  return createWindow(title, w, h, x, y, false, false, false, t->topColour, t->topAlpha, t->bottomColour,
                      t->bottomAlpha, onPress, onHold, nullptr);
}

// The hidden properties panel of a PULSE: title bar, close button, the six values and the curve.
void buildPulsePanel(FlowChartBlock* block, const EditorWindow* t) {
  static const char* const kLabels[6] = {"Raise:\n", "Up:\n", "Lower:\n", "Start:\n", "Repeats:\n", "Delta:\n"};
  static const float kPositions[6][2] = {{-115, 100}, {0, 100}, {115, 100}, {-115, 60}, {0, 60}, {115, 60}};

  EditorWindow* frame = panelWindow(t, "", 400, 300, 0, 0, nullptr, nullptr);
  frame->movable = true;
  frame->visible = false;
  if (editingArea) attachChild(editingArea, frame);
  block->window->linkedWindow = frame;

  EditorWindow* titleBar = panelWindow(t, "Properties of PULSE", 370, 28, 0, 130, nullptr, nullptr);
  titleBar->indexSource = &block->window->index;
  attachChild(frame, titleBar);

  // The close button hides the frame through closeTarget; it links nothing, so destroying the
  // panel never reaches the frame twice.
  EditorWindow* close = panelWindow(t, "X", 20, 20, 185, 130, closePropertiesWindow, nullptr);
  close->closeTarget = frame;
  close->textScale = 0.5f;
  attachChild(frame, close);

  for (int i = 0; i < 6; ++i) {
    EditorWindow* v = panelWindow(t, std::string(kLabels[i]) + " " + floatText(block->params[i]), 100, 36,
                                  kPositions[i][0], kPositions[i][1], selectPulseValue, dragPulseValue);
    v->labelPrefix = kLabels[i];
    v->value = &block->params[static_cast<size_t>(i)];
    v->textScale = 0.65f;
    v->textPosition = Vec3(0, 5, 0);
    attachChild(frame, v);
  }

  EditorWindow* curve = panelWindow(t, "", 370, 70, 0, -75, nullptr, nullptr);
  curve->scrollable = true;
  curve->customDraw = drawPulseCurve;
  curve->ownerBlock = block;
  attachChild(frame, curve);
}

}  // namespace

EditorWindow* findTemplateWindow() {
  if (templatePickNumber != 0) return windowAt(templatePickNumber - 1);
  // Windows made since the batch opened are block windows: their ids, when they have one, are
  // those of earlier templates, so the index still names the first window of each id.
  if (batchTemplates) {
    auto found = batchTemplates->find(wantedTemplateId);
    return found == batchTemplates->end() ? nullptr : found->second;
  }
  for (EditorWindow* w : allWindows) {
    if (w->id == wantedTemplateId) return w;
  }
  return nullptr;
}

BlockCreationBatch::BlockCreationBatch() {
  batchTemplates = new std::unordered_map<std::string, EditorWindow*>;
  for (EditorWindow* w : allWindows) batchTemplates->emplace(w->id, w);
}

BlockCreationBatch::~BlockCreationBatch() {
  delete batchTemplates;
  batchTemplates = nullptr;
  rebuildAllBlocks();
}

int createPulseBlock() {
  EditorWindow* t = nullptr;
  FlowChartBlock* block = makeBlock(kPulse, nullptr, "pulse", &t);
  if (!block) return 1;
  block->window->index = static_cast<int>(pulseBlocks.size());
  const std::vector<float>& values =
      pulseLoadValues && pulseLoadValues->size() >= 6 ? *pulseLoadValues : kPulseDefaults;
  block->params.assign(values.begin(), values.begin() + 6);
  buildPulsePanel(block, t);
  return finishBlock(block, pulseBlocks);
}

int createSinBlock() { return createPlainBlock(kSin, "sin"); }
int createMulBlock() { return createPlainBlock(kMul, "mul"); }
int createSumBlock() { return createPlainBlock(kSum, "sum"); }

int createDemoTimeBlock() {
  EditorWindow* t = nullptr;
  FlowChartBlock* block = makeBlock(kDemoTime, nullptr, "demotime", &t);
  if (!block) return 1;
  block->window->value = t->value;
  return finishBlock(block, demoTimeBlocks);
}

int createFloatBlock() {
  const float constant = pulseLoadValues && !pulseLoadValues->empty() ? pulseLoadValues->front() : 0.0f;
  const std::string title = floatText(constant);
  EditorWindow* t = nullptr;
  FlowChartBlock* block = makeBlock(kFloat, &title, "float", &t);
  if (!block) return 1;
  block->constant = constant;
  block->step = 0.01f;
  return finishBlock(block, floatBlocks);
}

int createParameterSource() { return createParameterBlock(kSource); }
int createParameterSink() { return createParameterBlock(kSink); }

void rebuildAllBlocks() {
  allBlocks.clear();
  for (auto* list : {&parameterSinks, &parameterSources, &floatBlocks, &demoTimeBlocks, &sinBlocks,
                     &pulseBlocks, &sumBlocks, &mulBlocks}) {
    allBlocks.insert(allBlocks.end(), list->begin(), list->end());
  }
}

namespace {

void eraseAll(std::vector<FlowChartBlock*>& list, const FlowChartBlock* block) {
  list.erase(std::remove(list.begin(), list.end(), block), list.end());
}

}  // namespace

void deleteBlock(FlowChartBlock* block) {
  for (FlowChartBlock* input : block->inputs) {
    std::vector<BlockConnection*>& list = input->window->connections;
    auto c = std::find_if(list.begin(), list.end(),
                          [&](const BlockConnection* k) { return k->target == block->window; });
    if (c != list.end()) destroyConnection(*c, true);
  }
  for (BlockConnection* c : block->window->connections) destroyConnection(c, false);
  block->window->connections.clear();
  for (FlowChartBlock* input : block->inputs) eraseAll(input->outputs, block);
  for (FlowChartBlock* output : block->outputs) eraseAll(output->inputs, block);
  if (currentBlock == block) currentBlock = nullptr;
  destroyWindow(block->window);
  delete block;
}

void deleteBlockOfWindow(std::vector<FlowChartBlock*>& list, EditorWindow* window) {
  auto it = std::find_if(list.begin(), list.end(), [&](const FlowChartBlock* b) { return b->window == window; });
  if (it == list.end()) return;
  size_t position = static_cast<size_t>(it - list.begin());
  deleteBlock(*it);
  list.erase(list.begin() + static_cast<long>(position));
  for (size_t i = position; i < list.size(); ++i) {
    if (list[i]->window->index > 0) list[i]->window->index -= 1;
  }
  rebuildAllBlocks();
}

void deleteAllBlocks() {
  // All at once, at a cost in step with their number; the same outcome as deleteBlock on each.
  rebuildAllBlocks();
  std::vector<EditorWindow*> windows;
  windows.reserve(allBlocks.size());
  for (FlowChartBlock* block : allBlocks) {
    for (BlockConnection* c : block->window->connections) {
      delete c->curve;
      delete c;
    }
    block->window->connections.clear();
    windows.push_back(block->window);
    if (currentBlock == block) currentBlock = nullptr;
  }
  destroyWindows(windows);
  for (FlowChartBlock* block : allBlocks) delete block;
  for (std::vector<FlowChartBlock*>* list : blockLists()) list->clear();
  connectionPickIds.clear();
  freeConnectionPickIds.clear();
}
