/*
 * Drives the settings dialog. showSettingsDialog parses the compiled-in template and runs a window
 * with settingsDialogProc, which hands initialisation, commands and painting to helpers that read
 * and write the global start-up settings. Initialisation fills the mode list with 32-bit display
 * modes and preselects a preferred size. Choosing another mode parses the selected text into
 * width, height and the wide flag. Painting copies the background bitmap through blitBitmap, which
 * shares blitFrom with blitBitmapPart.
 */
#include "framework/settings_dialog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

#include "engine/capabilities.h"
#include "framework/startup_settings.h"
#include "framework/resources.h"
#include "platform/dialog_window.h"

namespace {

// At most this many characters of the mode list's text are read.
constexpr int kModeTextLength = 30;
// Wider than this (width / height) is a wide display.
constexpr float kWideRatio = 1.34f;

// One piece of a mode's text as an integer, read like "%d": leading blanks, a sign, digits, and
// anything after them ignored. 0 when there is no number or it does not fit an int.
int leadingInteger(const std::string& piece) {
  // errno is cleared first so that a value left from an earlier call is not taken as overflow.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(piece.c_str(), &end, 10);
  // end at the start means no digits: " 12abc" gives 12, "abc" gives 0, and a value beyond int
  // range gives 0.
  if (end == piece.c_str() || errno != 0 || value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

void initialise(dialog::Dialog* window) {
  window->checkButton(kSettingsFullscreenId, startupFullscreen);
  window->checkButton(kSettingsExactPixelsId, startupExactPixels);
  window->checkButton(kSettingsAudioId, startupMusic);
  // Cleared every time the dialog opens, whatever it was before.
  useFramebufferObjects = false;

  // Each 32-bit resolution once, in the order the display lists them.
  std::set<std::string> added;
  dialog::DisplayMode mode;
  // The set drops repeats, so 800x600 listed at two refresh rates becomes one item.
  for (int i = 0; dialog::enumDisplayMode(i, &mode); ++i) {
    if (mode.bitsPerPixel != 32) continue;
    const std::string text = std::to_string(mode.width) + "x" + std::to_string(mode.height);
    if (added.insert(text).second) window->comboAddString(kSettingsModeListId, text);
  }

  // 800x576 wins over 800x600 when the display has both; either replaces the command line's size.
  if (window->comboSelectString(kSettingsModeListId, dialog::kNoItem, "800x600") != dialog::kNoItem) {
    startupWideDisplay = false;
    startupWidth = 800;
    startupHeight = 600;
  }
  // This check runs second, so when both sizes exist 800x576 ends up selected with the wide flag;
  // when neither exists, nothing is selected and the command line's size stays.
  if (window->comboSelectString(kSettingsModeListId, dialog::kNoItem, "800x576") != dialog::kNoItem) {
    startupWideDisplay = true;
    startupWidth = 800;
    startupHeight = 576;
  }
}

void modeChosen(dialog::Dialog* window) {
  int width = 0, height = 0;
  // A text that is not two positive numbers changes nothing.
  if (!parseModeText(window->controlText(kSettingsModeListId, kModeTextLength), &width, &height)) return;
  startupWidth = width;
  startupHeight = height;
  // 1280x720 gives 1.78, which is wide; 1024x768 gives 1.33, which is not; 800x576 gives 1.39,
  // which is wide.
  startupWideDisplay = static_cast<float>(width) / static_cast<float>(height) > kWideRatio;
}

bool command(dialog::Dialog* window, int id, int notification) {
  switch (id) {
    case kSettingsBeginId:
      // Other notifications from the button are left unhandled by returning false.
      if (notification != dialog::kNotifyClicked) return false;
      window->endDialog(1);
      return true;
    case kSettingsEndId:
      if (notification != dialog::kNotifyClicked) return false;
      window->endDialog(0);
      return true;
    case kSettingsModeListId:
      if (notification != dialog::kNotifySelectionChange) return false;
      modeChosen(window);
      return true;
    case kSettingsFullscreenId:
      // The check boxes flip their setting on any command without looking at the notification; the
      // marks were set from these settings at initialisation, so both stay in step while each
      // click sends one command.
      startupFullscreen = !startupFullscreen;
      return true;
    case kSettingsExactPixelsId:
      startupExactPixels = !startupExactPixels;
      return true;
    case kSettingsAudioId:
      startupMusic = !startupMusic;
      return true;
    default:
      return false;
  }
}

void paint(dialog::Dialog* window) {
  dialog::PaintTarget* target = window->beginPaint();
  // loadBitmap gives null for a missing bitmap; blitBitmap then returns false and only the canvas
  // fill shows. The bitmap is freed before endPaint.
  std::unique_ptr<dialog::Bitmap> background = window->loadBitmap(kSettingsBackgroundBitmapId);
  blitBitmap(target, 0, 0, background.get(), dialog::kRasterCopy, false);
  background.reset();
  window->endPaint(target);
}

bool blitFrom(dialog::PaintTarget* target, int x, int y, const dialog::Bitmap* bitmap, unsigned operation,
              bool centred, int width, int height, bool sourceAtDestination) {
  if (!target || !bitmap) return false;
  if (operation == 0) operation = dialog::kRasterCopy;
  if (centred) {
    // Integer division rounds toward zero: a width of 342 moves x left by 171, and a width of 5
    // moves it by 2.
    x -= bitmap->width / 2;
    y -= bitmap->height / 2;
  }
  if (width == 0) width = bitmap->width;
  if (height == 0) height = bitmap->height;
  // With sourceAtDestination the part is taken at the same (x, y) as the destination after
  // centring; otherwise it starts at the bitmap's corner.
  return target->blit(x, y, width, height, *bitmap, sourceAtDestination ? x : 0, sourceAtDestination ? y : 0,
                      operation);
}

}  // namespace

bool parseModeText(const std::string& text, int* width, int* height) {
  // Without an 'x', cross is npos: the whole text becomes the width and the height is forced to 0,
  // so "1024" fails while "1024x768" gives 1024 and 768.
  const size_t cross = text.find('x');
  const int w = leadingInteger(text.substr(0, cross));
  const int h = cross == std::string::npos ? 0 : leadingInteger(text.substr(cross + 1));
  // On failure the outputs are left untouched.
  if (w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

bool settingsDialogProc(dialog::Dialog* window, unsigned message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case dialog::kInitDialog:
      initialise(window);
      return true;
    case dialog::kCommand:
      // The id comes from the low 16 bits of wParam and the notification from the high 16 bits.
      return command(window, dialog::commandId(wParam), dialog::commandNotification(wParam));
    case dialog::kPaint:
      paint(window);
      return true;
    default:
      return false;
  }
}

bool blitBitmap(dialog::PaintTarget* target, int x, int y, const dialog::Bitmap* bitmap, unsigned operation,
                bool centred) {
  // Zero sizes make blitFrom use the bitmap's full width and height.
  return blitFrom(target, x, y, bitmap, operation, centred, 0, 0, false);
}

bool blitBitmapPart(dialog::PaintTarget* target, int x, int y, const dialog::Bitmap* bitmap,
                    unsigned operation, bool centred, int width, int height) {
  return blitFrom(target, x, y, bitmap, operation, centred, width, height, true);
}

int showSettingsDialog() {
  const char* text = dialogTemplateResource(kSettingsDialogId);
  dialog::DialogTemplate dialogTemplate;
  // "missing" is the reported reason only when there is no template text, since parsing is skipped
  // then.
  std::string error = "missing";
  if (!text || !dialog::parseDialogTemplate(text, &dialogTemplate, &error)) {
    std::cerr << "Error: dialog template " << kSettingsDialogId << " is damaged: " << error << std::endl;
    return -1;
  }
  dialog::WindowOptions options;
  options.bitmapFolder = kBitmapResourceFolder;
  // The folder lets the window's loadBitmap find bitmapN.bmp files relative to the run folder.
  return dialog::runDialogWindow(dialogTemplate, settingsDialogProc, options);
}
