// The flow-chart editor's input handlers and the state they share with the drawing.
//
// The running program delivers no input to the editor: nothing sets the mouse globals,
// dragDistance or pressedPickNumber, and nothing calls these handlers. They are the editor's
// operations, called as functions (the handler pointers of the block and panel windows point at
// them). Keys are read from `keyTracker` (a duration above 0 means held); without a key tracker no
// key counts as held. Free of OpenGL. Main thread only.
#pragma once

struct EditorWindow;
struct FlowChartBlock;

// SDL key symbols the handlers read.
constexpr int kKeyLeftControl = 306;
constexpr int kKeyLeftShift = 304;
constexpr int kKeyDelete = 127;

extern float drawDepth;       // z of the next thing drawn
extern bool pickingMode;      // draw for OpenGL selection around the mouse
extern int mouseX, mouseY;    // window pixels, y down
extern bool labelsHidden;     // window texts and curve labels are not drawn
extern int dragDistance;      // mouse movement since the press
extern EditorWindow* currentWindow;   // the window of the last press (cleared when destroyed)
extern FlowChartBlock* currentBlock;  // the block of the last press (cleared when deleted)
extern int pressPickNumber, releasePickNumber;
extern int dragMode;          // 1: a value drag or an opened panel; 0: a connection drag
extern float dragStartValue;  // the dragged value at the press

// selectedWindow = currentWindow = the window of pressedPickNumber; currentBlock = its block
// (unchanged when it has none); pressPickNumber = pressedPickNumber. Returns 1.
int selectPickedWindow();

// Press handlers of the block windows: left control starts a connection drag (status message, 0);
// shift opens a PULSE's properties below it or starts a FLOAT value drag (0); delete deletes the
// block (1). Otherwise 1.
int pressPulseBlock();
int pressSinBlock();
int pressMulBlock();
int pressSumBlock();
int pressDemoTimeBlock();
int pressFloatBlock();
int pressSourceBlock();
int pressSinkBlock();

// The properties panel's close button: hides the window's closeTarget. Returns 1.
int closePropertiesWindow();
// Press on a PULSE value window: starts a drag of its value. Returns 0.
int selectPulseValue();
// Hold: the PULSE value = start value + dragResponse(dragDistance); its title shows it. Returns 0.
int dragPulseValue();
// Hold: while a FLOAT drag runs, constant = dragDistance * step + start value. Returns 0.
int dragFloatValue();
// Release: after a connection drag, links the pressed block into the block under the mouse, or
// queues why not ("Maximum outputs (", "Maximum inputs (", "Connection NOT possible!"). A release
// with no pressed block (deleted, or not a block) does nothing. Returns 0.
int dropConnection();

// The change a drag of `distance` makes: 0.01 * distance below 100, else (0.01 * |distance|)^5
// with the sign of the distance.
float dragResponse(float distance);
