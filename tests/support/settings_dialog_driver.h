// Test support: finding the first program's settings dialog on the X display and operating it as a
// viewer does, at the places the dialog template gives its controls.
#pragma once

#include <sys/types.h>

#include <functional>

#include "platform/dialog_template.h"
#include "support/gl_test_window.h"

// The settings dialog's template, read from the resources compiled into the programs.
const dialog::DialogTemplate& settingsDialogTemplate();
// The pixel rectangle of control `id` in the dialog's client area.
dialog::Rect settingsControlRect(int id);
// Polls for the settings dialog window of `pid` (by its caption); 0 when it does not appear.
unsigned long waitForSettingsDialog(pid_t pid, int timeoutMs);
// Presses "Begin" with the keyboard, as the dialog opens: Tab moves the focus from the mode list to
// it, Space presses it. Keys go to the window itself, so other windows on the screen do not matter.
bool pressSettingsBeginWithKeys(unsigned long window);
// Clicks the middle of control `id` (for a combo box: of its field); false when the window does not exist.
bool clickSettingsControl(unsigned long window, int id);

// Pixels of `image` inside `r` for which `test(red, green, blue)` holds.
int countPixels(const TestImage& image, const dialog::Rect& r,
                const std::function<bool(int red, int green, int blue)>& test);
// Dark pixels (text, frames, ticks): every channel below 96.
int darkPixels(const TestImage& image, const dialog::Rect& r);
// Pixels within 8 of the colour in every channel.
int pixelsOfColour(const TestImage& image, const dialog::Rect& r, int red, int green, int blue);
// True once the dialog has been drawn: the "Begin" button shows its face colour.
bool settingsDialogDrawn(const TestImage& image);
// True when the square of check box `id` shows a tick.
bool checkBoxTicked(const TestImage& image, int id);
