// What the editor reads from the program that runs it: the running demo object, the key tracker,
// the font for its drawing, the start-up window size and the per-frame time values. The program
// sets them; with none set (tests, tools) the editor builds no scene templates, reads no keys and
// draws no text.
#pragma once

#include "framework/frame_times.h"
#include "framework/startup_settings.h"

class BitmapFont;
class DemoApp;
class KeyTracker;

// The running demo object; null before it is built.
extern DemoApp* currentApp;
// The key tracker of the frame loop; null before the loop is set up.
extern KeyTracker* keyTracker;
// The demo object's current font, taken right after construction (used by the editor's drawing).
extern BitmapFont* editorFont;
