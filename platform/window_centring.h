// Centring SDL's video window on the screen.
#pragma once

// Moves the open SDL video window (not full-screen) to the middle of its screen and gives a window
// manager that position, as SDL's X11 driver does for a window opened with SDL_VIDEO_CENTERED set.
// The variable itself is not used: setting it changes the process's environment, which another thread
// may be reading at that moment (Xlib reads DISPLAY and XAUTHORITY when it opens a display), and
// glibc may free the array that thread walks. Does nothing without an X11 window.
void centreVideoWindow();
