// The settings dialog shown by the first program before the demo: the display mode, full screen,
// exact pixels and audio, then "Begin" or "End". It reads and writes the start-up settings of
// framework/startup_settings.h and clears useFramebufferObjects.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"

// Resource ids: the dialog template, its controls and its two bitmaps.
constexpr int kSettingsDialogId = 1000;
constexpr int kSettingsBeginId = 1004;       // push button "Begin": ends the dialog with 1
constexpr int kSettingsEndId = 1007;         // push button "End": ends the dialog with 0
constexpr int kSettingsModeListId = 1005;    // combo box of the 32-bit display modes
constexpr int kSettingsFullscreenId = 1006;  // check box "Fullscreen"
constexpr int kSettingsExactPixelsId = 1009; // check box "Exact pixels"
constexpr int kSettingsAudioId = 1011;       // check box "Audio"
constexpr int kSettingsBackgroundBitmapId = 1012;  // the dialog's background (342 x 226)
constexpr int kSettingsSpareBitmapId = 1013;       // the same picture, not shown

// The dialog procedure: initialisation (check boxes from the settings, the mode list, the preferred
// selections), the commands of the buttons, check boxes and mode list, and the background paint.
// True for what it handles; Enter and Escape (kIdOk, kIdCancel) are not handled, so only "Begin"
// and "End" end the dialog.
bool settingsDialogProc(dialog::Dialog* window, unsigned message, uintptr_t wParam, intptr_t lParam);

// Draws the whole of `bitmap` with its top-left corner at (x, y), or centred on (x, y) when
// `centred` (half its width and height subtracted, rounded toward zero). Operation 0 means copy.
// False when nothing could be drawn (no target, no bitmap, an operation other than copying).
bool blitBitmap(dialog::PaintTarget* target, int x, int y, const dialog::Bitmap* bitmap, unsigned operation,
                bool centred);
// Like blitBitmap, but copies a width x height part (0: the bitmap's full width or height) taken
// from the bitmap at the same (x, y) as the destination, after the centring.
bool blitBitmapPart(dialog::PaintTarget* target, int x, int y, const dialog::Bitmap* bitmap,
                    unsigned operation, bool centred, int width, int height);

// Reads a mode's text "<width>x<height>": true with both numbers when both are positive integers.
bool parseModeText(const std::string& text, int* width, int* height);

// Shows the settings dialog in a window and returns its result: 1 "Begin", 0 "End", -1 when it
// cannot be shown (no display, a damaged template), which the caller treats like "Begin", and
// dialog::kDialogStopped when a stop request (platform/stop_request.h) ended it.
int showSettingsDialog();
