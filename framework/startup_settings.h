// The start-up settings: written by the program entry (defaults, command line) and the settings
// dialog, read when the demo object is built and by the editor's window geometry.
#pragma once

extern bool startupFullscreen;   // default true; "-fullscreen"
extern bool startupMusic;        // default true; "-nomusic", "-music"
extern bool startupExactPixels;  // default true
extern int startupColorDepth;    // 32
extern int startupWidth;         // 800; "-res:"
extern int startupHeight;        // 600; "-res:"
extern bool startupWideDisplay;  // default false
extern bool startupLetterbox;    // default true

// Puts every start-up setting back to its default.
void applyStartupDefaults();
