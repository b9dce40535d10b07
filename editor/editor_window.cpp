/*
 * Keeps every editor window in allWindows in creation order, where a window's pick number is
 * always its position plus one, and keeps that numbering right as windows are made and freed.
 * createWindow appends and numbers a window, and attachChild links it under a parent.
 * destroyWindow or destroyWindows unlink, renumber and free whole subtrees together with their
 * linked windows, and clear selectedWindow and currentWindow when those go. Small helpers queue
 * status messages, turn a zoom into a scale factor and format floats.
 */
#include "editor/editor_window.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_set>

#include "editor/editor_input.h"
#include "editor/editor_host.h"

std::vector<EditorWindow*> allWindows;
std::vector<EditorWindow*> topWindows;
std::vector<StatusMessage> statusMessages;
EditorWindow* selectedWindow = nullptr;
int pressedPickNumber = 0;

EditorWindow* createWindow(const std::string& title, float width, float height, float x, float y,
                           bool movable, bool scrollable, bool scalable, const Vec3& topColour,
                           float topAlpha, const Vec3& bottomColour, float bottomAlpha,
                           EditorHandler onPress, EditorHandler onHold, EditorHandler onRelease) {
  EditorWindow* w = new EditorWindow;
  w->title = title;
  w->width = width;
  w->height = height;
  w->x = x;
  w->y = y;
  w->contentWidth = width;
  w->contentHeight = height;
  w->movable = movable;
  w->scrollable = scrollable;
  w->scalable = scalable;
  w->topColour = topColour;
  w->topAlpha = topAlpha;
  w->bottomColour = bottomColour;
  w->bottomAlpha = bottomAlpha;
  w->onPress = onPress;
  w->onHold = onHold;
  w->onRelease = onRelease;
  allWindows.push_back(w);
  // The new size is the position plus one: the third window created gets pick number 3 and is
  // found by windowAt(2).
  w->pickNumber = static_cast<int>(allWindows.size());
  return w;
}

void attachChild(EditorWindow* parent, EditorWindow* child) {
  child->isChild = true;
  parent->children.push_back(child);
  child->parent = parent;
}

void destroyWindow(EditorWindow* w) {
  if (!w) return;
  if (w == selectedWindow) selectedWindow = nullptr;
  if (w == currentWindow) currentWindow = nullptr;
  auto it = std::find(allWindows.begin(), allWindows.end(), w);
  // Only windows still listed go further, so a window reached twice is left alone the second time.
  // One example is a linked window that is also a child and was already freed with the children.
  if (it == allWindows.end()) return;

  if (w->parent) {
    std::vector<EditorWindow*>& siblings = w->parent->children;
    auto self = std::find(siblings.begin(), siblings.end(), w);
    if (self != siblings.end()) siblings.erase(self);
  }
  // The children and the linked window are taken before the window goes, and detached from it, so
  // that destroying them never reads the freed parent.
  std::vector<EditorWindow*> doomed = w->children;
  for (EditorWindow* child : doomed) child->parent = nullptr;
  EditorWindow* linked = w->linkedWindow;
  // The linked pointer is checked against allWindows before it is read, so a linked window freed
  // earlier is never dereferenced.
  if (std::find(allWindows.begin(), allWindows.end(), linked) == allWindows.end()) linked = nullptr;
  if (linked && linked->parent == w) linked->parent = nullptr;

  size_t position = static_cast<size_t>(it - allWindows.begin());
  allWindows.erase(it);
  // Only windows behind the erased one move: erasing B from [A, B, C] leaves C at position 1 with
  // pick number 2.
  for (size_t i = position; i < allWindows.size(); ++i) allWindows[i]->pickNumber = static_cast<int>(i) + 1;
  delete w;

  for (EditorWindow* child : doomed) destroyWindow(child);
  destroyWindow(linked);
}

void destroyWindows(const std::vector<EditorWindow*>& windows) {
  // Membership is tested against this snapshot, so null and unknown pointers never enter the
  // doomed set, and the set makes repeats and shared subtrees count once.
  const std::unordered_set<EditorWindow*> present(allWindows.begin(), allWindows.end());
  // The windows that go: each given window with its subtree and its linked window.
  std::unordered_set<EditorWindow*> doomed;
  std::vector<EditorWindow*> pending;
  for (EditorWindow* w : windows) {
    if (present.count(w) != 0 && doomed.insert(w).second) pending.push_back(w);
  }
  while (!pending.empty()) {
    EditorWindow* w = pending.back();
    pending.pop_back();
    for (EditorWindow* child : w->children) {
      if (present.count(child) != 0 && doomed.insert(child).second) pending.push_back(child);
    }
    EditorWindow* linked = w->linkedWindow;
    if (present.count(linked) != 0 && doomed.insert(linked).second) pending.push_back(linked);
  }
  if (doomed.empty()) return;

  if (doomed.count(selectedWindow) != 0) selectedWindow = nullptr;
  if (doomed.count(currentWindow) != 0) currentWindow = nullptr;
  std::unordered_set<EditorWindow*> parents;
  for (EditorWindow* w : doomed) {
    // Only parents that survive need their children lists pruned; doomed parents are freed whole.
    if (w->parent && doomed.count(w->parent) == 0) parents.insert(w->parent);
  }
  auto gone = [&](EditorWindow* w) { return doomed.count(w) != 0; };
  for (EditorWindow* parent : parents) {
    std::vector<EditorWindow*>& children = parent->children;
    children.erase(std::remove_if(children.begin(), children.end(), gone), children.end());
  }
  allWindows.erase(std::remove_if(allWindows.begin(), allWindows.end(), gone), allWindows.end());
  // Every window is renumbered, since the removals can fall anywhere in the list.
  for (size_t i = 0; i < allWindows.size(); ++i) allWindows[i]->pickNumber = static_cast<int>(i) + 1;
  // Freeing comes last, after every read of the doomed windows' parent, children and linked
  // fields.
  for (EditorWindow* w : doomed) delete w;
}

void rebuildTopWindows() {
  topWindows.clear();
  for (EditorWindow* w : allWindows) {
    if (!w->isChild) topWindows.push_back(w);
  }
}

int windowIndexOf(const EditorWindow* window) {
  auto it = std::find(allWindows.begin(), allWindows.end(), window);
  // An absent window gives 0, the same result as the first window.
  return it == allWindows.end() ? 0 : static_cast<int>(it - allWindows.begin());
}

EditorWindow* windowAt(int i) {
  if (i < 0 || static_cast<size_t>(i) >= allWindows.size()) return nullptr;
  return allWindows[static_cast<size_t>(i)];
}

void showStatusMessage(const std::string& text, float durationSeconds) {
  statusMessages.push_back(StatusMessage{text, realTimeSeconds, durationSeconds});
}

float zoomScale(float zoom) {
  // A zoom that is not a number gives a factor of 1. For example a zoom of 0.25 gives 2, -0.5
  // gives 0.5 and 0.75 gives -2.
  if (std::isnan(zoom)) zoom = 0;
  // 1 - 2 * zoom is 0 only for a zoom of exactly 0.5, where the factor would be infinite: that
  // zoom takes the factor of the float just below 0.5 (2^24).
  if (zoom == 0.5f) zoom = std::nextafter(0.5f, 0.0f);
  return 1.0f / (1.0f - 2.0f * zoom);
}

std::string floatText(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}
