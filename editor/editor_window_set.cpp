/*
 * Builds the parameter editor's fixed set of windows and runs the handlers of its lists, toggles,
 * scroll bar and help panel. buildEditorWindows creates the flow-chart area, the collapsible
 * filter, source, function and parameter lists and the help panel, and calls the toggle handlers
 * once to set their starting state. It then hides the top frames and rebuilds topWindows.
 * destroyEditorWindows frees everything and resets each global to the value the next build starts
 * from. layoutParameterList filters and stacks the parameter entries, scrollParameterList makes
 * the list's scroll follow its bar, and applyChartFilters decides which flow-chart blocks are
 * visible.
 */
#include "editor/editor_window_set.h"

#include <list>

#include "editor/editor_input.h"
#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "framework/demo_app.h"
#include "editor/editor_host.h"
#include "framework/scene.h"

EditorWindow *flowChartRoot, *flowChartTitle, *editingArea;
EditorWindow *filtersFrame, *filtersHeader, *allScenesToggle, *visibleScenesToggle, *selectedScenesToggle;
EditorWindow *sourceFrame, *sourceHeader, *functionFrame, *functionHeader;
EditorWindow *parameterFrame, *parameterList, *parameterHeader, *parameterScrollBar;
EditorWindow *inToggle, *outToggle, *visibleToggle;
EditorWindow *helpFrame, *helpScrollDownButton, *helpScrollUpButton, *helpTitle, *helpText;

// The list flags start true because the build toggles each list once, which collapses it; the show
// flags start false so the build's toggle calls turn All Scenes, In and Out on.
bool filtersListOpen = true, sourceListOpen = true, functionListOpen = true, parameterListOpen = true;
bool showAllScenes = false, showVisibleScenes = false, showSelectedScenes = false;
bool showInParameters = false, showOutParameters = false, showVisibleParameters = false;
std::vector<EditorWindow*> parameterListEntries;
int parameterListCount = 0;
// Vertical distance between parameter rows, also the unit of the list's scroll range.
float parameterRowSpacing = 34.0f;

const char* const kEditorHelpText =
    "F1:\n this info\n\n"
    "F2:\n scenes & timeline (TBD)\n\n"
    "F3:\n parameter editing\n\n"
    "F10:\n switch edit mode on/off\n\n"
    "\n\n"
    "General window handling specific keys:\n\n"
    "mouse left:\n move the selected window\n\n"
    "mouse middle:\n scroll the selected window\n (if scrollable)\n\n"
    "mouse right:\n scale/zoom the selected window\n (if scalable or zoomable)\n\n"
    "\n\n"
    "Demo timeline handling specific keys:\n\n"
    "arrows left/right:\n rewind timeline slowly \n\n"
    "arrows up/down:\n rewind time line faster\n\n"
    "p:\n pause/unpause\n\n"
    "\n\n"
    "Parameter editing flow chart \n and default value editing common keys:\n\n"
    "left ctrl + left shift + S:\n save all modifications to flow charts\n and to parameter default values\n\n"
    "left ctrl + left shift + L:\n load all\n\n"
    "\n\n"
    "Parameter default value\n editing specific keys:\n\n"
    "mouse left+move:\n modify parameter value\n\n"
    "left ctrl + R:\n reset single parameter to default value\n\n"
    "left ctrl + left shift + R:\n reset every parameter to default value\n\n"
    "z/x:\n select modifiable parameter \n\n"
    "\n\n"
    "Parameter flow chart\n editing specific keys:\n\n"
    "left shift + mouse left:\n modify flow chart value or open \n it's editing window\n\n"
    "left shift + left ctrl:\n drag the mouse to other block\n to make connection\n\n"
    "delete+mouse left:\n delete some flow chart block\n or connection\n\n"
    "mouse middle on the editing area:\n scroll\n\n"
    "mouse right on the editing area:\n zoom flow charts in/out\n\n"
    "\n\n";

namespace {

// Every window made through make uses these alphas for its top and bottom colours.
constexpr float kTopAlpha = 0.5f;
constexpr float kBottomAlpha = 0.85f;

const Vec3 kToggleOn(0.1f, 0.4f, 0.12f);
const Vec3 kToggleOff(0.1f, 0.1f, 0.12f);
const Vec3 kListFrameTop(0.1f, 0.1f, 0.2f), kListFrameBottom(0.1f, 0.1f, 0.225f);
const Vec3 kHeaderTop(0.2f, 0.2f, 0.2f), kHeaderBottom(0.2f, 0.2f, 0.225f);
const Vec3 kToggleTop(0.1f, 0.1f, 0.1f), kToggleBottom(0.1f, 0.1f, 0.125f);

// Creation flags for make; make always passes scalable as false.
struct WindowFlags {
  bool movable = false, scrollable = false;
};
constexpr WindowFlags kFixed{};
constexpr WindowFlags kMovable{true, false};
constexpr WindowFlags kScrollable{false, true};

// Wraps createWindow with the file's alphas and no release handler, then sets the text scale.
EditorWindow* make(const std::string& title, float w, float h, float x, float y, WindowFlags flags,
                   const Vec3& top, const Vec3& bottom, EditorHandler onPress = nullptr,
                   EditorHandler onHold = nullptr, float textScale = 1.0f) {
  EditorWindow* window = createWindow(title, w, h, x, y, flags.movable, flags.scrollable, false, top,
                                      kTopAlpha, bottom, kBottomAlpha, onPress, onHold, nullptr);
  window->textScale = textScale;
  return window;
}

// Integer halves of the startup size, so an odd width of 1279 gives 639.
int halfWidth() { return startupWidth / 2; }
int halfHeight() { return startupHeight / 2; }

// rfind starting at position 0 can only match at the start, so this tests a prefix without
// searching the rest of the text.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Empty when there is no current app, so the filters on visible scenes then match nothing.
std::list<Scene*> activeScenesNow() {
  if (!currentApp) return {};
  return currentApp->activeScenes(currentApp->currentTime());
}

// Shows `block` and its whole upstream, over blocks that the chart filter hid first: the walk stops
// at a block already shown, whose upstream the walk that showed it has shown, so charts that share
// an upstream walk it once between them.
void showWithUpstreamOfHidden(FlowChartBlock* block) {
  if (block->window->visible) return;
  block->window->visible = true;
  std::vector<FlowChartBlock*> pending{block};
  // An explicit stack walks the inputs depth first. Marking a block visible before pushing it
  // keeps any block from being pushed twice where inputs meet again.
  while (!pending.empty()) {
    FlowChartBlock* b = pending.back();
    pending.pop_back();
    for (FlowChartBlock* input : b->inputs) {
      if (input->window->visible) continue;
      input->window->visible = true;
      pending.push_back(input);
    }
  }
}

// One collapsible list: its frame, header, open flag and its sizes.
struct CollapsibleList {
  // The members are references to the global pointers and flags, so the constants below, made
  // before any window exists, read the windows that the build creates later.
  EditorWindow*& frame;
  EditorWindow*& header;
  bool& open;
  float openHeight;
  float collapsedScrollY;
};

int toggleList(const CollapsibleList& list) {
  // Returns before the open flag flips when either window is missing.
  if (!list.frame || !list.header) return 0;
  EditorWindow& frame = *list.frame;
  EditorWindow& header = *list.header;
  const bool wasOpen = list.open;
  list.open = !list.open;
  if (wasOpen) {
    const float oldHeight = frame.height;
    frame.height = 25;
    // Each list's collapsedScrollY is minus its header's y (header at 60, scroll -60 for the
    // filters list).
    frame.scrollY = list.collapsedScrollY;
    // For the 150-high filters frame, collapsing moves the centre up by 60 and reopening moves it
    // down by 60, so a round trip returns it to where it was.
    frame.y += oldHeight / 2 - 15;
    header.topColour = Vec3(0.1f, 0.1f, 0.12f);
    header.textColour = Vec3(0.5f, 0.5f, 0.5f);
  } else {
    frame.height = list.openHeight;
    frame.scrollY = 0;
    frame.y -= list.openHeight / 2 - 15;
    header.topColour = Vec3(0.5f, 0.5f, 0.52f);
    header.textColour = Vec3(1, 1, 1);
  }
  return 0;
}

void paintToggle(EditorWindow* toggle, bool on) {
  if (toggle) toggle->topColour = on ? kToggleOn : kToggleOff;
}

// Flips one parameter filter, recolours its toggle and lays the list out again at once.
int toggleParameterFilter(bool& flag, EditorWindow* toggle) {
  flag = !flag;
  paintToggle(toggle, flag);
  layoutParameterList();
  return 1;
}

// The three flow-chart filters: turning one on turns the other two off.
struct ChartFilter {
  bool& on;
  EditorWindow*& toggle;
};

// which is 0 for all, 1 for visible and 2 for selected scenes; the array binds to the globals anew
// on each call. Turning a filter on turns the others off, so at most one is on, and turning it off
// leaves none on. With All on, pressing Visible turns Visible on and paints All off.
int toggleChartFilter(int which) {
  ChartFilter filters[3] = {{showAllScenes, allScenesToggle},
                            {showVisibleScenes, visibleScenesToggle},
                            {showSelectedScenes, selectedScenesToggle}};
  ChartFilter& self = filters[which];
  self.on = !self.on;
  paintToggle(self.toggle, self.on);
  if (self.on) {
    for (int i = 0; i < 3; ++i) {
      if (i == which || !filters[i].on) continue;
      filters[i].on = false;
      paintToggle(filters[i].toggle, false);
      applyChartFilters();
    }
  }
  // The filters are applied again at the end whether or not another filter changed.
  applyChartFilters();
  return 1;
}

void addParameterTemplates() {
  if (!currentApp) return;
  const Vec3 top(0.2f, 0.22f, 0.2f), bottom(0.2f, 0.25f, 0.23f);
  for (Scene* scene : currentApp->allScenes()) {
    for (SceneParameter& parameter : scene->parameters) {
      // Each parameter gets two entries whose press creates a sink for "in." and a source for
      // "out.", both pointing at the parameter's target. For scene a and parameter b the title is
      // "in.a.\nb" and the id "in.a.b".
      for (const char* prefix : {"in.", "out."}) {
        EditorWindow* t = make(prefix + scene->name + ".\n" + parameter.name, 275, 32, 0, 0, kFixed, top,
                               bottom, startsWith(prefix, "in.") ? createParameterSink : createParameterSource,
                               nullptr, 0.5f);
        t->id = prefix + scene->name + "." + parameter.name;
        t->value = parameter.target;
        t->textCentred = true;
        t->textPosition = Vec3(0, 4, 0);
        parameterListEntries.push_back(t);
        // Kept in parameterListEntries, which layoutParameterList walks to show and place them.
        attachChild(parameterList, t);
      }
    }
  }
}

// A block button of the source and function lists: its title, id, place in the list and the block
// a press creates (null for none).
struct TemplateButton {
  const char* title;
  const char* id;
  float x, y;
  EditorHandler onPress;
  bool raisedText;  // two-line titles sit 4 units higher
};

// Template buttons are 46 by 26 with text at scale 0.4. A null onPress leaves a button with no
// press handler, and only the demotime button gets a value, the demo time.
void addTemplates(EditorWindow* frame, const std::vector<TemplateButton>& buttons) {
  const Vec3 top(0.125f, 0.125f, 0.125f), bottom(0.125f, 0.125f, 0.15f);
  for (const TemplateButton& button : buttons) {
    EditorWindow* t =
        make(button.title, 46, 26, button.x, button.y, kFixed, top, bottom, button.onPress, nullptr, 0.4f);
    t->id = button.id;
    if (button.raisedText) t->textPosition = Vec3(0, 4, 0);
    if (t->id == "demotime") t->value = &demoTimeSeconds;
    attachChild(frame, t);
  }
}

void buildHelpPanel() {
  const Vec3 top(0.4f, 0.4f, 0.5f), bottom(0.1f, 0.1f, 0.35f);
  helpFrame = make("", 550, 380, 0, 0, kMovable, top, bottom);
  // Both arrow buttons take presses with ignorePress and scroll the help text while held. The
  // upper one's text up vector is the reverse of the default, so its V is drawn flipped.
  helpScrollDownButton = make("V", 35, 20, 0, -170, kFixed, top, bottom, ignorePress, scrollHelpDown, 1.25f);
  helpScrollUpButton = make("V", 35, 20, 0, 150, kFixed, top, bottom, ignorePress, scrollHelpUp, 1.25f);
  helpScrollUpButton->textUp = Vec3(0, 1, 0);
  helpTitle = make("F1: quick info screen", 410, 20, 0, 175, kFixed, top, bottom);
  helpText = make(kEditorHelpText, 510, 300, 0, -10, kScrollable, top, bottom, nullptr, nullptr, 0.75f);
  helpText->listScroll = true;
  for (EditorWindow* w : {helpScrollDownButton, helpScrollUpButton, helpTitle, helpText}) attachChild(helpFrame, w);
}

// The open heights match the frames' creation heights, so reopening a list restores its size.
const CollapsibleList kFiltersList{filtersFrame, filtersHeader, filtersListOpen, 150, -60};
const CollapsibleList kSourceList{sourceFrame, sourceHeader, sourceListOpen, 86, -30};
const CollapsibleList kFunctionList{functionFrame, functionHeader, functionListOpen, 86, -30};
const CollapsibleList kParameterList{parameterFrame, parameterHeader, parameterListOpen, 296, -135};

}  // namespace

void buildEditorWindows() {
  const float w = static_cast<float>(startupWidth), h = static_cast<float>(startupHeight);
  const float hw = static_cast<float>(halfWidth()), hh = static_cast<float>(halfHeight());
  const Vec3 rootColour(0.25f, 0.265f, 0.35f);

  // The flow-chart editor.
  flowChartRoot = make("", w - 50, h - 50, 0, 0, kMovable, rootColour, rootColour);
  // The root is 50 smaller than the startup size and the editing area 100 smaller. The title's
  // centre is 15 below the root's top edge.
  flowChartTitle = make("F3: Param Flow Charts Edit", 410, 20, 0, (h - 50) / 2 - 15, kFixed, rootColour, rootColour);
  editingArea = make("", w - 100, h - 100, 0, 0, kScrollable, Vec3(0.85f, 0.88f, 0.92f), Vec3(0.65f, 0.68f, 0.72f));
  editingArea->zoom = 0;
  editingArea->zoomable = true;
  attachChild(flowChartRoot, flowChartTitle);
  attachChild(flowChartRoot, editingArea);

  // The flow-chart filters.
  filtersFrame = make("", 280, 150, -hw + 199, hh - 165, kMovable, kListFrameTop, kListFrameBottom);
  filtersHeader = make("Flow Chart Show Filters", 240, 20, 0, 60, kFixed, kHeaderTop, kHeaderBottom,
                       toggleFiltersList, nullptr, 0.6f);
  // With filtersListOpen starting true, this collapses the frame and gives the header its
  // collapsed colours.
  toggleList(kFiltersList);
  allScenesToggle = make("All Scenes", 100, 20, -65, 30, kFixed, kToggleTop, kToggleBottom,
                         toggleAllScenesFilter, nullptr, 0.5f);
  // Turns All Scenes on before the other two toggles exist; paintToggle skips null toggles, so
  // only this one is painted.
  toggleAllScenesFilter();
  visibleScenesToggle = make("Visible Scenes", 120, 20, 55, 30, kFixed, kToggleTop, kToggleBottom,
                             toggleVisibleScenesFilter, nullptr, 0.5f);
  selectedScenesToggle = make("Selected Scenes:", 220, 20, -5, 5, kFixed, kToggleTop, kToggleBottom,
                              toggleSelectedScenesFilter, nullptr, 0.5f);

  // The source and function lists.
  sourceFrame = make("", 152, 86, -hw + 135, hh - 97, kMovable, kListFrameTop, kListFrameBottom);
  sourceHeader = make("Add Source", 120, 20, 0, 30, kFixed, kHeaderTop, kHeaderBottom, toggleSourceList, nullptr, 0.6f);
  toggleList(kSourceList);
  functionFrame = make("", 152, 86, -hw + 300, hh - 97, kMovable, kListFrameTop, kListFrameBottom);
  functionHeader = make("Add Function", 120, 20, 0, 30, kFixed, kHeaderTop, kHeaderBottom, toggleFunctionList,
                        nullptr, 0.6f);
  toggleList(kFunctionList);

  // The parameter list.
  parameterFrame = make("", 340, 296, -hw + 560, hh - 202, kMovable, kListFrameTop, kListFrameBottom);
  parameterList = make("", 300, 225, 0, 10, kScrollable, kToggleTop, kToggleBottom);
  parameterList->listScroll = true;
  parameterHeader = make("Add Parameter", 180, 20, 0, 135, kFixed, kHeaderTop, kHeaderBottom, toggleParameterList,
                         nullptr, 0.6f);
  toggleList(kParameterList);
  const Vec3 barColour(0.4f, 0.4f, 0.4f);
  parameterScrollBar = make("", 20, 50, 160, 10, kMovable, barColour, Vec3(0.4f, 0.4f, 0.425f), nullptr,
                            scrollParameterList);
  inToggle = make("In", 30, 20, -135, -120, kFixed, kToggleTop, kToggleBottom, toggleShowInParameters, nullptr, 0.5f);
  // Turns In on, and likewise Out below. Each call also lays out the parameter list, which is
  // still empty here.
  toggleShowInParameters();
  outToggle = make("Out", 30, 20, -100, -120, kFixed, kToggleTop, kToggleBottom, toggleShowOutParameters, nullptr, 0.5f);
  toggleShowOutParameters();
  visibleToggle = make("Visible", 60, 20, -10, -120, kFixed, kToggleTop, kToggleBottom, toggleShowVisibleParameters,
                       nullptr, 0.5f);

  // The templates are added before the layout at the end, so that layout sees every entry.
  addParameterTemplates();
  for (EditorWindow* child : {filtersHeader, allScenesToggle, visibleScenesToggle, selectedScenesToggle}) {
    attachChild(filtersFrame, child);
  }
  attachChild(sourceFrame, sourceHeader);
  attachChild(functionFrame, functionHeader);
  for (EditorWindow* child : {parameterList, parameterHeader, parameterScrollBar, inToggle, outToggle, visibleToggle}) {
    attachChild(parameterFrame, child);
  }
  layoutParameterList();

  addTemplates(sourceFrame, {{"FLOAT", "float", -50, 5, createFloatBlock, false},
                             {"DEMO\n TIME", "demotime", 0, 5, createDemoTimeBlock, true},
                             {"TIME\n STEP", "timestep", 50, 5, nullptr, true},
                             {"SCENE\n TIME", "scenetime", -50, -25, nullptr, true},
                             {"SCENE\n START", "scenestart", 0, -25, nullptr, true},
                             {"SCENE\n END", "sceneend", 50, -25, nullptr, true}});
  addTemplates(functionFrame, {{"SUM", "sum", -50, 5, createSumBlock, false},
                               {"MUL", "mul", -50, -25, createMulBlock, false},
                               {"SIN", "sin", 0, 5, createSinBlock, false},
                               {"PULSE", "pulse", 50, 5, createPulseBlock, false}});

  buildHelpPanel();

  for (EditorWindow* hidden : {flowChartRoot, filtersFrame, sourceFrame, functionFrame, parameterFrame, helpFrame}) {
    hidden->visible = false;
  }
  // Rebuilt after every attachChild call, so it holds only the roots.
  rebuildTopWindows();
  selectedWindow = nullptr;
  templatePickNumber = 0;
}

void destroyEditorWindows() {
  // Blocks go first, since destroyWindow does not free their connections.
  deleteAllBlocks();
  while (!allWindows.empty()) {
    // Destroying a top-level window takes its subtree with it.
    EditorWindow* w = allWindows.front();
    while (w->parent) w = w->parent;
    // Each pass climbs from the first listed window to its root and frees that whole subtree, so
    // the loop ends with allWindows empty.
    destroyWindow(w);
  }
  topWindows.clear();
  statusMessages.clear();
  parameterListEntries.clear();
  for (EditorWindow** w : {&flowChartRoot, &flowChartTitle, &editingArea, &filtersFrame, &filtersHeader,
                           &allScenesToggle, &visibleScenesToggle, &selectedScenesToggle, &sourceFrame,
                           &sourceHeader, &functionFrame, &functionHeader, &parameterFrame, &parameterList,
                           &parameterHeader, &parameterScrollBar, &inToggle, &outToggle, &visibleToggle,
                           &helpFrame, &helpScrollDownButton, &helpScrollUpButton, &helpTitle, &helpText}) {
    *w = nullptr;
  }
  // Reset to the starting values that the next buildEditorWindows toggles from.
  filtersListOpen = sourceListOpen = functionListOpen = parameterListOpen = true;
  showAllScenes = showVisibleScenes = showSelectedScenes = false;
  showInParameters = showOutParameters = showVisibleParameters = false;
  parameterListCount = 0;
  selectedWindow = nullptr;
  currentBlock = nullptr;
  currentWindow = nullptr;
  wantedTemplateId.clear();
  loadedPulseIndices.clear();
}

int toggleFiltersList() { return toggleList(kFiltersList); }
int toggleSourceList() { return toggleList(kSourceList); }
int toggleFunctionList() { return toggleList(kFunctionList); }
int toggleParameterList() { return toggleList(kParameterList); }

int toggleShowInParameters() { return toggleParameterFilter(showInParameters, inToggle); }
int toggleShowOutParameters() { return toggleParameterFilter(showOutParameters, outToggle); }
int toggleShowVisibleParameters() { return toggleParameterFilter(showVisibleParameters, visibleToggle); }

int toggleAllScenesFilter() { return toggleChartFilter(0); }
int toggleVisibleScenesFilter() { return toggleChartFilter(1); }
int toggleSelectedScenesFilter() { return toggleChartFilter(2); }

void layoutParameterList() {
  // The active scenes are fetched only when the Visible filter needs them.
  const std::list<Scene*> active = showVisibleParameters ? activeScenesNow() : std::list<Scene*>();
  int count = 0;
  for (EditorWindow* entry : parameterListEntries) {
    // The filters look at the id's prefix: a title such as "out.bordersWithin.\n..." also contains
    // the letters "in." inside the scene's name.
    bool shown = (showInParameters && startsWith(entry->id, "in.")) ||
                 (showOutParameters && startsWith(entry->id, "out."));
    // With Visible on, an entry also needs an active scene's name in its title. With In and Out
    // both off, nothing shows.
    if (shown && showVisibleParameters) {
      bool ofActiveScene = false;
      for (const Scene* scene : active) ofActiveScene = ofActiveScene || contains(entry->title, scene->name);
      shown = ofActiveScene;
    }
    entry->visible = shown;
    if (shown) {
      // Shown entries take consecutive rows downward: the third shown entry gets y = -68. Hidden
      // entries keep their old y.
      entry->y = -parameterRowSpacing * static_cast<float>(count);
      ++count;
    }
  }
  parameterListCount = count;
  if (!parameterList || !parameterScrollBar) return;

  parameterList->scrollY = 0;
  parameterList->limitScrollY = true;
  parameterList->minScrollY = 0;
  parameterList->maxScrollY = static_cast<float>(count) * parameterRowSpacing;

  EditorWindow& bar = *parameterScrollBar;
  bar.limitX = true;
  bar.minX = bar.maxX = 160;
  bar.width = 20;
  // The bar is 230 scaled by 230 over the list's full height, capped at 230. Ten rows (340) give
  // about 155.6, and six rows or fewer give the full 230.
  bar.height = count == 0 ? 230.0f : std::min(230.0f, 230.0f / (count * parameterRowSpacing) * 230.0f);
  bar.limitY = true;
  bar.contentHeight = bar.height;
  // The bar's centre travels between height/2 - 105 and 125 - height/2: from -27.2 to 47.2 for ten
  // rows. It starts at the top.
  bar.minY = bar.height / 2 - 105;
  bar.maxY = 125 - bar.height / 2;
  bar.y = bar.maxY;
  scrollParameterList();
}

int scrollParameterList() {
  if (!parameterList || !parameterScrollBar) return 0;
  const EditorWindow& bar = *parameterScrollBar;
  // With 34-unit rows, top is 83. The scroll is 83 with the bar at its top and adds one row per
  // row beyond six at its bottom: ten rows reach 83 + 136 = 219.
  const float top = 2 * parameterRowSpacing + 15;
  // A bar with no travel, at six rows or fewer or an empty list, pins the scroll to top and avoids
  // a division by zero.
  if (bar.maxY - bar.minY <= 0.0001f) {
    parameterList->scrollY = top;
  } else {
    parameterList->scrollY = top + (bar.maxY - bar.y) / (bar.maxY - bar.minY) * parameterRowSpacing *
                                       static_cast<float>(parameterListCount - 6);
  }
  return 0;
}

int scrollHelpDown() {
  // Scrolls 200 units per second of real time while held, whatever the frame rate.
  if (helpText) helpText->scrollY += 200 * realDeltaSeconds;
  return 0;
}

int scrollHelpUp() {
  if (helpText) helpText->scrollY -= 200 * realDeltaSeconds;
  return 0;
}

// Press handlers with a fixed result, for windows that need one.
int ignorePress() { return 0; }
int acceptPress() { return 1; }

void applyChartFilters() {
  // With All Scenes on, every block is shown. Otherwise every block is hidden first, which lets
  // showWithUpstreamOfHidden stop at blocks that are already shown.
  if (showAllScenes) {
    for (FlowChartBlock* block : allBlocks) block->window->visible = true;
  } else {
    for (FlowChartBlock* block : allBlocks) block->window->visible = false;
    if (showVisibleScenes) {
      for (const Scene* scene : activeScenesNow()) {
        for (FlowChartBlock* sink : parameterSinks) {
          // A sink is matched by finding the scene's name anywhere in its title.
          if (contains(sink->window->title, scene->name)) showWithUpstreamOfHidden(sink);
        }
      }
    }
  }
  // Placement runs in every case, after visibility is settled.
  ChartLayout(allBlocks.size(), -25, 150, 0).placeCharts(parameterSinks);
}
