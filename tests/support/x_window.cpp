#include "support/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "support/run_program.h"

namespace {

// Opens the display named by DISPLAY for the length of one call. A busy X server may drop a new
// connection that follows a closed one at once, so opening is tried a few times.
Display* openDisplay() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

struct DisplayConnection {
  Display* display = openDisplay();
  ~DisplayConnection() {
    if (display) XCloseDisplay(display);
  }
};

bool windowPid(Display* display, Window window, Atom pidAtom, pid_t* pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success) {
    return false;
  }
  bool found = data && type == XA_CARDINAL && format == 32 && count == 1;
  if (found) *pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return found;
}

}  // namespace

std::vector<unsigned long> windowsOfProcess(pid_t pid) {
  std::vector<unsigned long> result;
  DisplayConnection c;
  if (!c.display) return result;
  Atom pidAtom = XInternAtom(c.display, "_NET_WM_PID", True);
  if (pidAtom == None) return result;
  Window root = DefaultRootWindow(c.display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(c.display, root, &root, &parent, &children, &count)) return result;
  for (unsigned int i = 0; i < count; ++i) {
    pid_t owner = 0;
    if (windowPid(c.display, children[i], pidAtom, &owner) && owner == pid) result.push_back(children[i]);
  }
  if (children) XFree(children);
  return result;
}

unsigned long waitForWindow(pid_t pid, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<unsigned long> windows = windowsOfProcess(pid);
    if (!windows.empty()) return windows.back();
    if (std::chrono::steady_clock::now() > deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

WindowSize windowSize(unsigned long window) {
  WindowSize size;
  DisplayConnection c;
  if (!c.display) return size;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(c.display, window, &attributes)) {
    size.width = attributes.width;
    size.height = attributes.height;
  }
  return size;
}

bool sendCloseRequest(unsigned long window) {
  DisplayConnection c;
  if (!c.display) return false;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(c.display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(c.display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Status sent = XSendEvent(c.display, window, False, NoEventMask, &event);
  XSync(c.display, False);
  return sent != 0;
}

bool sendKey(unsigned long window, const std::string& action, const std::string& keyName) {
  ProgramLaunch launch;
  launch.path = "xdotool";
  launch.arguments = {action, "--window", std::to_string(window), keyName};
  // xdotool fails before it sends anything when its connection is dropped (see openDisplay).
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (runCommand(launch, 10000).exitCode == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
