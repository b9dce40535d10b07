#include "support/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/run_program.h"

namespace {

XErrorHandler previousErrorHandler = nullptr;

// Windows of other clients can go away between listing them and asking about them (a program's
// probe window does): such a request fails with BadWindow, which must not end the test program as
// Xlib's default handler would. Every other error goes to the handler that was there before.
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

// Opens the display named by DISPLAY for the length of one call. A busy X server may drop a new
// connection that follows a closed one at once, so opening is tried a few times.
Display* openDisplay() {
  // (Installed again whenever someone else, SDL say, has put another handler in place.)
  XErrorHandler old = XSetErrorHandler(ignoreVanishedWindows);
  if (old != ignoreVanishedWindows) previousErrorHandler = old;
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

// Polls the windows of `pid` until one (the topmost first) satisfies `wanted`; 0 after `timeoutMs`.
unsigned long pollForWindow(pid_t pid, const std::function<bool(unsigned long)>& wanted, int timeoutMs);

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

namespace {

unsigned long pollForWindow(pid_t pid, const std::function<bool(unsigned long)>& wanted, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<unsigned long> windows = windowsOfProcess(pid);
    for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
      if (wanted(*w)) return *w;
    }
    if (std::chrono::steady_clock::now() > deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

unsigned long waitForWindow(pid_t pid, int timeoutMs) {
  return pollForWindow(pid, [](unsigned long) { return true; }, timeoutMs);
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

std::string windowTitle(unsigned long window) {
  DisplayConnection c;
  if (!c.display) return "";
  char* name = nullptr;
  std::string title;
  if (XFetchName(c.display, window, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

unsigned long waitForWindowTitled(pid_t pid, const std::string& title, int timeoutMs) {
  return pollForWindow(pid, [&](unsigned long window) { return windowTitle(window) == title; }, timeoutMs);
}

TestImage captureWindow(unsigned long window) {
  TestImage image;
  DisplayConnection c;
  if (!c.display) return image;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(c.display, window, &attributes) || attributes.map_state != IsViewable) return image;
  XImage* x = XGetImage(c.display, window, 0, 0, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!x) return image;
  // Each channel's mask gives its place in the pixel value.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (!mask) return uint8_t(0);
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long value = (pixel & mask) >> shift, maximum = mask >> shift;
    return static_cast<uint8_t>(value * 255 / maximum);
  };
  image.width = attributes.width;
  image.height = attributes.height;
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  for (int py = 0; py < image.height; ++py) {
    for (int px = 0; px < image.width; ++px) {
      unsigned long pixel = XGetPixel(x, px, py);
      uint8_t* out = &image.rgba[(static_cast<size_t>(py) * image.width + px) * 4];
      out[0] = channel(pixel, x->red_mask);
      out[1] = channel(pixel, x->green_mask);
      out[2] = channel(pixel, x->blue_mask);
      out[3] = 255;
    }
  }
  XDestroyImage(x);
  return image;
}

bool clickAt(unsigned long window, int x, int y) {
  ProgramLaunch launch;
  launch.path = "xdotool";
  launch.arguments = {"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
                      "click", "1"};
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (runCommand(launch, 10000).exitCode == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
