/*
 * Drives the settings dialog through the control rectangles its parsed template gives. It finds
 * the window by caption, clicks or keys at control centres, and judges captured pictures by
 * counting pixels inside those rectangles.
 */
#include "support/settings_dialog_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/resources.h"
#include "framework/settings_dialog.h"
#include "platform/dialog_window.h"
#include "support/x_window.h"

const dialog::DialogTemplate& settingsDialogTemplate() {
  // This is parsed once, on the first call. A missing resource or a parse error fails the current
  // test and leaves an empty template for every later call.
  static const dialog::DialogTemplate parsed = [] {
    dialog::DialogTemplate t;
    std::string error;
    const char* text = dialogTemplateResource(kSettingsDialogId);
    EXPECT_TRUE(text && dialog::parseDialogTemplate(text, &t, &error)) << error;
    return t;
  }();
  return parsed;
}

dialog::Rect settingsControlRect(int id) {
  const dialog::ControlTemplate* control = settingsDialogTemplate().control(id);
  EXPECT_NE(control, nullptr) << id;
  // An unknown id fails the test and gives an empty rectangle instead of stopping.
  return control ? dialog::unitsToPixels(control->units) : dialog::Rect();
}

unsigned long waitForSettingsDialog(pid_t pid, int timeoutMs) {
  return waitForWindowTitled(pid, settingsDialogTemplate().caption, timeoutMs);
}

bool pressSettingsBeginWithKeys(unsigned long window) {
  return sendKey(window, "key", "Tab") && sendKey(window, "key", "space");
}

bool clickSettingsControl(unsigned long window, int id) {
  dialog::Rect r = settingsControlRect(id);
  if (settingsDialogTemplate().control(id)->kind == dialog::ControlKind::ComboBox) {
    r = dialog::comboGeometry(r, 0).field;
  }
  // The centre uses integer division: a rectangle at x 10 with width 75 is clicked at x 47.
  return clickAt(window, r.x + r.width / 2, r.y + r.height / 2);
}

int countPixels(const TestImage& image, const dialog::Rect& r,
                const std::function<bool(int red, int green, int blue)>& test) {
  int count = 0;
  // Bounds are clamped to the image, so a rectangle at x -5 with width 10 reads only columns 0 to
  // 4, and one wholly outside counts 0.
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, image.height); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, image.width); ++x) {
      const uint8_t* p = image.at(x, y);
      if (test(p[0], p[1], p[2])) ++count;
    }
  }
  return count;
}

int darkPixels(const TestImage& image, const dialog::Rect& r) {
  return countPixels(image, r, [](int red, int green, int blue) { return red < 96 && green < 96 && blue < 96; });
}

int pixelsOfColour(const TestImage& image, const dialog::Rect& r, int red, int green, int blue) {
  return countPixels(image, r, [&](int pr, int pg, int pb) {
    return std::abs(pr - red) <= 8 && std::abs(pg - green) <= 8 && std::abs(pb - blue) <= 8;
  });
}

bool settingsDialogDrawn(const TestImage& image) {
  const dialog::Rect r = settingsControlRect(kSettingsBeginId);
  // More than half the button must match. For 75 by 23 pixels that is over 1725 / 2 = 862, so at
  // least 863.
  return pixelsOfColour(image, r, 212, 208, 200) > r.width * r.height / 2;
}

bool checkBoxTicked(const TestImage& image, int id) {
  const dialog::Rect r = settingsControlRect(id);
  const int size = dialog::kCheckBoxSize;
  // Inside the square's frame.
  const dialog::Rect inside = {r.x + 2, r.y + (r.height - size) / 2 + 2, size - 4, size - 4};
  // More than 6 dark pixels count as a tick.
  return darkPixels(image, inside) > 6;
}
