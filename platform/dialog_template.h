// Dialog templates: the description of a dialog window and its controls, read from the text form kept
// in resources/ (see resources/settings_dialog.dlg for the format), and their layout in pixels.
//
// Positions and sizes are in dialog units. The dialog's font is drawn with the base units of an
// 8-point sans font: one horizontal unit is 6/4 = 1.5 px, one vertical unit 13/8 = 1.625 px. Each
// coordinate and each size converts on its own and rounds to the nearest pixel (halves away from zero).
#pragma once

#include <string>
#include <vector>

namespace dialog {

enum class ControlKind {
  Static,      // "static": text or an image; with no text and no image it only fills its rectangle
  PushButton,  // "button" with "push-button"
  CheckBox,    // "button" with "auto-check-box": toggles itself when pressed
  GroupBox,    // "button" with "group-box": a frame, takes no input
  ComboBox,    // "combobox" with "drop-down-list": a field that opens a list of items
};

// A rectangle in pixels (or in dialog units before conversion).
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  std::string className;            // as written: "static", "button", "combobox"
  std::string text;
  std::vector<std::string> styles;  // as written, in order
  Rect units;                       // in dialog units

  bool hasStyle(const std::string& style) const;
  // Controls that take the focus and input: push buttons, check boxes and combo boxes.
  bool takesInput() const;
  // A control that takes input and has the style "tab-stop": Tab and Shift+Tab visit it.
  bool isTabStop() const;
};

struct DialogTemplate {
  int id = 0;
  std::string language;
  std::vector<std::string> styles;
  Rect units;  // position and size in dialog units
  std::string caption;
  int fontPoints = 0;
  int fontWeight = 0;
  bool fontItalic = false;
  std::string fontCharset;
  std::string fontFace;
  std::vector<ControlTemplate> controls;  // in template order

  bool hasStyle(const std::string& style) const;
  // The control with `id`, or null.
  const ControlTemplate* control(int id) const;
};

// Where Tab (`step` 1) or Shift+Tab (`step` -1) moves the focus from control `fromId`: the next or
// previous tab stop in template order, wrapping round. A control that is no tab stop (a check box
// focused by a click) counts from its own place; from no control (0), Tab finds the first tab stop
// and Shift+Tab the last. 0 when the dialog has no tab stop.
int nextTabStop(const DialogTemplate& dialog, int fromId, int step);

// Reads a template from its text form. On failure returns false and sets `error` to
// "line N: what is wrong"; `result` is then unspecified.
bool parseDialogTemplate(const std::string& text, DialogTemplate* result, std::string* error);

// Dialog units to pixels.
int horizontalUnitsToPixels(int units);
int verticalUnitsToPixels(int units);
Rect unitsToPixels(const Rect& units);
// The dialog's client area in pixels (its size converted; the position is not used: the dialog is
// centred on the screen).
Rect clientPixels(const DialogTemplate& dialog);

}  // namespace dialog
