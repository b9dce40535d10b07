// The editor's fixed set of windows, built at start-up after the scenes have registered: the
// flow-chart editor with its editing area (parent of every block window), four collapsible tool
// lists ("Flow Chart Show Filters", "Add Source", "Add Function", "Add Parameter") holding the block
// template windows, and the help panel. Also the list toggles, the parameter list's filters and
// layout, the flow-chart filters and the scroll handlers.
//
// The set uses startupWidth and startupHeight for its geometry and `currentApp` for the scenes (a
// template pair for every registered scene parameter) and for which scenes are active. Everything
// starts hidden; nothing in the running program draws it. Free of OpenGL. Main thread only.
#pragma once

#include <string>
#include <vector>

struct EditorWindow;

// The windows of the set, in creation order (null before the build).
extern EditorWindow *flowChartRoot, *flowChartTitle, *editingArea;
extern EditorWindow *filtersFrame, *filtersHeader, *allScenesToggle, *visibleScenesToggle, *selectedScenesToggle;
extern EditorWindow *sourceFrame, *sourceHeader, *functionFrame, *functionHeader;
extern EditorWindow *parameterFrame, *parameterList, *parameterHeader, *parameterScrollBar;
extern EditorWindow *inToggle, *outToggle, *visibleToggle;
extern EditorWindow *helpFrame, *helpScrollDownButton, *helpScrollUpButton, *helpTitle, *helpText;

// Open flags of the four lists (true before the build; the build collapses all four).
extern bool filtersListOpen, sourceListOpen, functionListOpen, parameterListOpen;
// Flow-chart filters: at most one is on ("All Scenes" after the build).
extern bool showAllScenes, showVisibleScenes, showSelectedScenes;
// Parameter list filters ("In" and "Out" on after the build).
extern bool showInParameters, showOutParameters, showVisibleParameters;
extern std::vector<EditorWindow*> parameterListEntries;  // sink and source templates, in order
extern int parameterListCount;                           // entries shown
extern float parameterRowSpacing;                        // 34

// The help panel's text.
extern const char* const kEditorHelpText;

// Builds the whole set in its fixed order and sets templatePickNumber to 0.
void buildEditorWindows();
// Deletes every block and every window and puts the set's state back as before the build (for
// tests and tools that build the set more than once in a process).
void destroyEditorWindows();

int toggleFiltersList();
int toggleSourceList();
int toggleFunctionList();
int toggleParameterList();
int toggleShowInParameters();
int toggleShowOutParameters();
int toggleShowVisibleParameters();
int toggleAllScenesFilter();
int toggleVisibleScenesFilter();
int toggleSelectedScenesFilter();

// Shows the parameter templates the filters select ("In": ids starting with "in.", "Out": ids
// starting with "out.", "Visible": of a scene active now), stacks them 34 apart and sizes the
// scroll bar and the list scroll to them.
void layoutParameterList();
// Shows the block windows the flow-chart filter selects and lays out each shown chart.
void applyChartFilters();
// Hold handlers: the parameter list follows its scroll bar; the help text scrolls by 200 units per
// second of real time.
int scrollParameterList();
int scrollHelpDown();
int scrollHelpUp();
int ignorePress();  // returns 0
int acceptPress();  // returns 1
