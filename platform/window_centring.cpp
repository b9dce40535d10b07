/*
 * Centres SDL's X11 window by hand while holding SDL's display lock: it keeps the window's
 * existing size hints, adds the centred position as a user-set one, moves the window there and
 * syncs before unlocking.
 */
#include "platform/window_centring.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

void centreVideoWindow() {
  const SDL_Surface* screen = SDL_GetVideoSurface();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!screen || SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) return;
  info.info.x11.lock_func();
  Display* display = info.info.x11.display;
  const Window window = info.info.x11.wmwindow;
  const int screenNumber = DefaultScreen(display);
  // As SDL does it: the position hint first, then the move.
  XSizeHints hints = {};
  long supplied = 0;
  if (!XGetWMNormalHints(display, window, &hints, &supplied)) hints.flags = 0;
  // For example, a 640-wide window on a 1920-wide screen gets x = (1920 - 640) / 2 = 640.
  hints.x = (DisplayWidth(display, screenNumber) - screen->w) / 2;
  hints.y = (DisplayHeight(display, screenNumber) - screen->h) / 2;
  hints.flags |= USPosition;
  XSetWMNormalHints(display, window, &hints);
  XMoveWindow(display, window, hints.x, hints.y);
  XSync(display, False);
  info.info.x11.unlock_func();
}
