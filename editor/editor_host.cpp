/*
 * Storage for the host pointers; each stays null until the program sets it.
 */
#include "editor/editor_host.h"

DemoApp* currentApp = nullptr;
KeyTracker* keyTracker = nullptr;
BitmapFont* editorFont = nullptr;
