// Test support: finding and driving a program's window on the X display (under Xvfb there may be no
// window manager, so everything goes to the window directly).
#pragma once

#include <string>
#include <sys/types.h>

#include <functional>
#include "support/gl_test_window.h"
#include <vector>

struct WindowSize {
  int width = 0;
  int height = 0;
};

// Where a top-level window lies on the screen, and the position it gives the window manager in its
// size hints (USPosition).
struct WindowPlacement {
  int x = 0, y = 0;
  bool positionHinted = false;
  int hintedX = 0, hintedY = 0;
};

// The top-level windows whose _NET_WM_PID is `pid` (SDL sets it on its window), in stacking order.
std::vector<unsigned long> windowsOfProcess(pid_t pid);
// Polls for a window of `pid` for up to `timeoutMs`; 0 when none appears.
unsigned long waitForWindow(pid_t pid, int timeoutMs);
// The window's size; zeros when it does not exist.
WindowSize windowSize(unsigned long window);
// The window's placement; zeros when it does not exist.
WindowPlacement windowPlacement(unsigned long window);
// The mapped top-level windows that cover the whole screen (a full-screen SDL window), in stacking
// order. Another test's windows are among them on a shared display: use it on a display of the
// test's own.
std::vector<unsigned long> fullScreenWindows();
// Unmaps the window, as another client can (xdotool windowunmap); false when it does not exist.
bool unmapWindow(unsigned long window);
// True while the window is mapped; false when it is unmapped or does not exist.
bool windowMapped(unsigned long window);
// Sends the window manager's close request (WM_DELETE_WINDOW), as a window's close button does.
bool sendCloseRequest(unsigned long window);
// Key events sent to the window ("key" for a press and a release, "keydown" or "keyup") of a key
// named as X names its keysyms ("Escape", "Up", "space"); false when the window or the key does
// not exist, each event being sent at most once.
bool sendKey(unsigned long window, const std::string& action, const std::string& keyName);

// The window's pixels as the X server holds them (top row first, alpha 255); empty when the window
// does not exist or is not mapped.
TestImage captureWindow(unsigned long window);
// Captures the window until `wanted` holds for the picture (or `timeoutMs` passes) and returns the
// last capture.
TestImage waitForPicture(unsigned long window, const std::function<bool(const TestImage&)>& wanted,
                         int timeoutMs);
// The window's title (WM_NAME); empty when it has none or does not exist.
std::string windowTitle(unsigned long window);
// Polls for a top-level window of `pid` titled `title` for up to `timeoutMs`; 0 when none appears.
unsigned long waitForWindowTitled(pid_t pid, const std::string& title, int timeoutMs);
// Moves the pointer to (x, y) inside the window and clicks the left button there; false when the
// window does not exist, each event being sent at most once.
bool clickAt(unsigned long window, int x, int y);
