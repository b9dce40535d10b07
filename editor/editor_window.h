// The parameter editor's one kind of object: a window with a two-colour background, a text, child
// windows, scrolling and zooming of its children, up to three input handlers and, for flow-chart
// blocks, a value pointer and outgoing connections. Also the connection record, the global window
// lists and the status-message queue.
//
// Distances are pixels; a window's position is its centre relative to the centre of its parent's
// content, y up. Every window is made by createWindow and lives in `allWindows`, whose order gives
// the pick numbers (position + 1). The program builds the windows and keeps them as data (block
// titles, indexes and value pointers, template ids); nothing in the running program draws them or
// delivers input to them. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/vec3.h"

class SplinePath;
struct EditorWindow;
struct FlowChartBlock;

// An input handler: no arguments, an int result (what it returns is the handler's own business).
using EditorHandler = int (*)();
// Extra drawing of a window after its connection curves.
using EditorDrawHook = void (*)(EditorWindow* window);

// One flow-chart link as its source block's window holds it.
struct BlockConnection {
  SplinePath* curve = nullptr;      // owned; six points from the source's right edge to the target
  EditorWindow* source = nullptr;   // the producing block's window (holds this record)
  EditorWindow* target = nullptr;   // the consuming block's window
  int pickNumber = 0;               // selection name, from 100000 up
  bool active = true;
};

struct EditorWindow {
  std::string title;        // text drawn in the window
  std::string labelPrefix;  // what a value window puts before its value when the value changes
  std::string id;           // template id ("float", "in.<scene>.<parameter>", ...)
  int index = -1;           // drawn after the title with a "."; -1 = none
  int* indexSource = nullptr;  // when set, index is copied from it before drawing (not owned)
  float width = 0, height = 0;  // the window's frame (its viewport)
  float x = 0, y = 0;           // position
  bool limitX = false;
  float minX = 0, maxX = 0;
  bool limitY = false;
  float minY = 0, maxY = 0;
  float contentWidth = 0, contentHeight = 0;  // size of the background in the window's own units
  float scrollX = 0, scrollY = 0;             // offset of the text, children and curves
  bool limitScrollX = false;
  float minScrollX = 0, maxScrollX = 0;
  bool limitScrollY = false;
  float minScrollY = 0, maxScrollY = 0;
  float zoom = 0;           // children are scaled by 1 / (1 - 2 * zoom) (see zoomScale)
  bool movable = false;
  bool scrollable = false;
  bool listScroll = false;
  bool reservedA = false;   // never set
  bool scalable = false;
  bool zoomable = false;
  bool reservedB = false;   // never set
  Vec3 bottomColour;
  float bottomAlpha = 1;
  Vec3 topColour;           // also the colour of the window's outgoing connection curves
  float topAlpha = 1;
  std::vector<EditorWindow*> children;  // drawn in order; destroyed with the window
  EditorWindow* parent = nullptr;
  bool visible = true;
  bool isChild = false;
  int pickNumber = 0;       // position in allWindows + 1
  // Written by the parent's drawing: the screen rectangle that clips the window, the screen offset of
  // the parent's content and the summed zoom of the ancestors.
  float clipLeft = 0, clipRight = 0, clipBottom = 0, clipTop = 0;
  float offsetX = 0, offsetY = 0;
  float inheritedZoom = 0;
  EditorHandler onPress = nullptr;
  EditorHandler onHold = nullptr;
  EditorHandler onRelease = nullptr;
  float textScale = 1;
  bool textCentred = true;
  Vec3 textColour{1, 1, 1};
  float textAlpha = 1;
  Vec3 textPosition;        // relative to the window centre; z is replaced by the drawing depth
  Vec3 textRight{1, 0, 0};
  Vec3 textUp{0, -1, 0};
  float* value = nullptr;   // the float the window shows, reads or writes (not owned)
  std::vector<BlockConnection*> connections;  // outgoing flow-chart links, owned
  EditorWindow* linkedWindow = nullptr;       // a block's properties panel, destroyed with it
  EditorWindow* closeTarget = nullptr;        // what a close button hides
  EditorDrawHook customDraw = nullptr;
  FlowChartBlock* ownerBlock = nullptr;       // the block a curve panel plots
};

struct StatusMessage {
  std::string text;
  float startSeconds;     // realTimeSeconds when queued
  float durationSeconds;
};

extern std::vector<EditorWindow*> allWindows;   // every window, in creation order
extern std::vector<EditorWindow*> topWindows;   // windows not attached to a parent (rebuildTopWindows)
extern std::vector<StatusMessage> statusMessages;
extern EditorWindow* selectedWindow;            // picked at the last press, or null
extern int pressedPickNumber;                   // pick number under the mouse at the last press/release

// A new window appended to allWindows with the given geometry, flags, colours and handlers; every
// other field as in the record above (contentWidth/Height = width/height, pickNumber = count).
EditorWindow* createWindow(const std::string& title, float width, float height, float x, float y,
                           bool movable, bool scrollable, bool scalable, const Vec3& topColour,
                           float topAlpha, const Vec3& bottomColour, float bottomAlpha,
                           EditorHandler onPress, EditorHandler onHold, EditorHandler onRelease);
// Marks `child` as a child and appends it to `parent`'s children.
void attachChild(EditorWindow* parent, EditorWindow* child);
// Frees `window`, then its children (in order) and its linked window, each the same way; removes each
// from its parent's children and from allWindows and renumbers the pick numbers behind it. Clears
// selectedWindow and the editor's current window when they go. Connections are not freed (the block
// code releases them first); topWindows is not rebuilt. Null and unknown windows are ignored.
void destroyWindow(EditorWindow* window);
// Destroys each of `windows` as destroyWindow does, in one pass over allWindows whatever their
// number. Null, unknown and repeated windows are ignored.
void destroyWindows(const std::vector<EditorWindow*>& windows);
// topWindows := the windows of allWindows that are not children, in allWindows order.
void rebuildTopWindows();
// 0-based position in allWindows; 0 when absent.
int windowIndexOf(const EditorWindow* window);
// The window at 0-based position i of allWindows; null when out of range.
EditorWindow* windowAt(int i);
// Queues a status message stamped with realTimeSeconds.
void showStatusMessage(const std::string& text, float durationSeconds);

// The scale factor of a zoom, 1 / (1 - 2 * zoom): negative above 0.5 (the children are drawn
// mirrored). A zoom of exactly 0.5, where it would divide by zero, gives the factor of the float just
// below 0.5 (2^24); a zoom that is not a number counts as 0.
float zoomScale(float zoom);

// A float as standard stream formatting writes it (6 significant digits): 2, 0.45, 0.123457, 1e+30.
std::string floatText(double value);
