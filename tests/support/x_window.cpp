#include "support/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

XErrorHandler previousErrorHandler = nullptr;

// Windows of other clients can go away between listing them and asking about them (a program's
// probe window does): such a request fails with BadWindow, which must not end the test program as
// Xlib's default handler would. Every other error goes to the handler that was there before.
unsigned long vanishedWindowErrors = 0;

int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) {
    ++vanishedWindowErrors;
    return 0;
  }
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

WindowPlacement windowPlacement(unsigned long window) {
  WindowPlacement placement;
  DisplayConnection c;
  if (!c.display) return placement;
  Window child = None;
  if (!XTranslateCoordinates(c.display, window, DefaultRootWindow(c.display), 0, 0, &placement.x, &placement.y,
                             &child)) {
    return {};
  }
  XSizeHints hints = {};
  long supplied = 0;
  if (XGetWMNormalHints(c.display, window, &hints, &supplied) && (hints.flags & USPosition)) {
    placement.positionHinted = true;
    placement.hintedX = hints.x;
    placement.hintedY = hints.y;
  }
  return placement;
}

std::vector<unsigned long> fullScreenWindows() {
  std::vector<unsigned long> result;
  DisplayConnection c;
  if (!c.display) return result;
  Window root = DefaultRootWindow(c.display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(c.display, root, &root, &parent, &children, &count)) return result;
  const int screenWidth = DisplayWidth(c.display, DefaultScreen(c.display));
  const int screenHeight = DisplayHeight(c.display, DefaultScreen(c.display));
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(c.display, children[i], &attributes) && attributes.map_state == IsViewable &&
        attributes.x <= 0 && attributes.y <= 0 && attributes.x + attributes.width >= screenWidth &&
        attributes.y + attributes.height >= screenHeight) {
      result.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return result;
}

bool unmapWindow(unsigned long window) {
  DisplayConnection c;
  if (!c.display) return false;
  const unsigned long errorsBefore = vanishedWindowErrors;
  XUnmapWindow(c.display, window);
  XSync(c.display, False);
  return vanishedWindowErrors == errorsBefore;
}

bool windowMapped(unsigned long window) {
  DisplayConnection c;
  XWindowAttributes attributes;
  return c.display && XGetWindowAttributes(c.display, window, &attributes) && attributes.map_state != IsUnmapped;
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

namespace {

// Input events are sent straight to the window that would receive them, as a display without a
// window manager delivers them, and each at most once: an event that reached the window must not be
// sent again because of a late error. Each carries a time of its own, a few milliseconds after the
// last one: SDL takes a release followed by a press of the same key at the same time for the
// keyboard's auto-repeat and drops both, which would swallow the second of two quick presses.
struct InputEvent {
  int type;
  long mask;
  unsigned int state;
  unsigned int detail;  // key code or button
};

bool sendInputEvents(Display* display, Window target, int x, int y, const std::vector<InputEvent>& events) {
  static Time lastTime = 0;
  Window root = DefaultRootWindow(display), child = None;
  int rootX = 0, rootY = 0;
  if (!XTranslateCoordinates(display, target, root, x, y, &rootX, &rootY, &child)) return false;
  const unsigned long errorsBefore = vanishedWindowErrors;
  for (const InputEvent& e : events) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const Time now = static_cast<Time>(ms.count() & 0xffffffff);
    lastTime = lastTime != 0 && now < lastTime + 5 ? lastTime + 5 : now;
    // Key, button and motion events share these fields.
    XEvent event = {};
    event.xkey.type = e.type;
    event.xkey.display = display;
    event.xkey.window = target;
    event.xkey.root = root;
    event.xkey.subwindow = None;
    event.xkey.time = lastTime;
    event.xkey.x = x;
    event.xkey.y = y;
    event.xkey.x_root = rootX;
    event.xkey.y_root = rootY;
    event.xkey.state = e.state;
    event.xkey.same_screen = True;
    if (e.type == MotionNotify) {
      event.xmotion.is_hint = NotifyNormal;
    } else if (e.type == ButtonPress || e.type == ButtonRelease) {
      event.xbutton.button = e.detail;
    } else {
      event.xkey.keycode = e.detail;
    }
    if (!XSendEvent(display, target, True, e.mask, &event)) return false;
  }
  XSync(display, False);
  return vanishedWindowErrors == errorsBefore;
}

}  // namespace

bool sendKey(unsigned long window, const std::string& action, const std::string& keyName) {
  const bool press = action == "key" || action == "keydown";
  const bool release = action == "key" || action == "keyup";
  if (!press && !release) return false;
  DisplayConnection c;
  if (!c.display) return false;
  const KeySym symbol = XStringToKeysym(keyName.c_str());
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(c.display, symbol);
  if (!code) return false;
  std::vector<InputEvent> events;
  if (press) events.push_back({KeyPress, KeyPressMask, 0, code});
  if (release) events.push_back({KeyRelease, KeyReleaseMask, 0, code});
  return sendInputEvents(c.display, window, 1, 1, events);
}

TestImage waitForPicture(unsigned long window, const std::function<bool(const TestImage&)>& wanted,
                         int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    TestImage image = captureWindow(window);
    if ((image.width > 0 && wanted(image)) || std::chrono::steady_clock::now() > deadline) return image;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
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
  DisplayConnection c;
  if (!c.display) return false;
  // The innermost window at the point takes the click (SDL draws into a child of its top-level
  // window), with the point in its own coordinates.
  Window target = window;
  int tx = x, ty = y;
  for (;;) {
    Window next = None, unused = None;
    int nx = 0, ny = 0;
    if (!XTranslateCoordinates(c.display, target, target, tx, ty, &nx, &ny, &next)) return false;
    if (next == None) break;
    if (!XTranslateCoordinates(c.display, target, next, tx, ty, &nx, &ny, &unused)) return false;
    target = next;
    tx = nx;
    ty = ny;
  }
  // The pointer goes there too, as a viewer's would; SDL places a click where the last motion was.
  XWarpPointer(c.display, None, target, 0, 0, 0, 0, tx, ty);
  XSync(c.display, False);
  return sendInputEvents(c.display, target, tx, ty,
                         {{MotionNotify, PointerMotionMask, 0, 0},
                          {ButtonPress, ButtonPressMask, 0, Button1},
                          {ButtonRelease, ButtonReleaseMask, Button1Mask, Button1}});
}
