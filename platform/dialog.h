// The dialog layer: modal dialogs made from a template (platform/dialog_template.h) and driven by a
// dialog procedure, as the settings dialog expects of its platform.
//
// A `Dialog` holds the state of its controls (check marks, combo-box items and selection) and calls
// its procedure with the messages below. It has two implementations: a real window on the screen
// (platform/dialog_window.h) and an in-memory one for tests (platform/dialog_memory.h). What the
// viewer does (press a button, choose an item, press Enter or Escape, close the window) goes through
// the same calls in both, so the procedure sees the same messages.
//
// Rules the procedure can rely on:
// - kInitDialog comes first, once; kPaint whenever the dialog's background must be drawn (the
//   controls are drawn over it afterwards).
// - kCommand: wParam holds the control id in its low 16 bits and the notification in the high 16
//   bits (commandParam); lParam is 0. A check box has already toggled its mark when its
//   kNotifyClicked arrives. A combo box sends kNotifySelectionChange after the viewer chose another
//   item; selections made by the procedure itself send nothing.
// - Enter sends kCommand with kIdOk, Escape and the window's close request send it with kIdCancel;
//   the dialog ends only when the procedure calls endDialog.
// - The procedure returns true for what it handled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog_template.h"

namespace dialog {

enum Message : unsigned {
  kInitDialog = 1,
  kCommand = 2,
  kPaint = 3,
};

// Notifications (high word of a command's wParam).
constexpr int kNotifyClicked = 0;          // a button was pressed
constexpr int kNotifySelectionChange = 1;  // a combo box's selection was changed by the viewer

// Command ids of the keyboard: Enter and Escape (and the close request).
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Results of the combo-box calls when nothing fits.
constexpr int kNoItem = -1;

inline uintptr_t commandParam(int id, int notification) {
  return (static_cast<uintptr_t>(notification & 0xFFFF) << 16) | static_cast<uintptr_t>(id & 0xFFFF);
}
inline int commandId(uintptr_t wParam) { return static_cast<int>(wParam & 0xFFFF); }
inline int commandNotification(uintptr_t wParam) { return static_cast<int>((wParam >> 16) & 0xFFFF); }

// A 24-bit bitmap: 3 bytes per pixel (red, green, blue), rows top first.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Reads a 24-bit uncompressed BMP file; null (with the reason in `error`) when it is missing,
// unreadable or another kind of image.
std::unique_ptr<Bitmap> loadBmpFile(const std::string& path, std::string* error);

// Raster operations of a blit: only copying is drawn.
constexpr unsigned kRasterCopy = 0x00CC0020;

// Where the procedure paints during kPaint.
class PaintTarget {
 public:
  virtual ~PaintTarget() = default;
  // Copies the width x height part of `bitmap` that starts at (sourceX, sourceY) to (x, y), clipped
  // to the bitmap and to the target. False (nothing drawn) for an operation other than kRasterCopy.
  virtual bool blit(int x, int y, int width, int height, const Bitmap& bitmap, int sourceX, int sourceY,
                    unsigned operation) = 0;
};

// A paint target that is a bitmap of its own (the dialog's client area): both implementations paint
// into one; the window then shows it under its controls.
class CanvasTarget : public PaintTarget {
 public:
  // A width x height canvas filled with (red, green, blue).
  CanvasTarget(int width, int height, uint8_t red, uint8_t green, uint8_t blue);
  bool blit(int x, int y, int width, int height, const Bitmap& bitmap, int sourceX, int sourceY,
            unsigned operation) override;
  const Bitmap& canvas() const { return canvas_; }
  // Pixels copied by blits so far.
  long long pixelsCopied() const { return pixelsCopied_; }

 private:
  Bitmap canvas_;
  long long pixelsCopied_ = 0;
};

// One display mode as the enumeration reports it.
struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int refreshRate = 0;  // 0: not known
};

// Mode `index` (0, 1, 2, ...) of the screen; false past the last one. The modes come from SDL's lists
// of full-screen modes for 8, 15, 16, 24 and 32 bits per pixel, in that order, each mode with the
// depth whose list it is on, while a dialog window is open (none otherwise), unless a list is
// substituted. An X screen of depth 24 has its modes at 32 bits per pixel, one of depth 16 at 16.
bool enumDisplayMode(int index, DisplayMode* mode);
// Substitutes `modes` for the screen's list (null: the screen's list again). The list must outlive
// its use.
void substituteDisplayModes(const std::vector<DisplayMode>* modes);
// The screen's size before a dialog window opened (the window implementation notes it): the one mode
// offered when SDL accepts any size.
void setScreenSize(int width, int height);

class Dialog;
using Procedure = bool (*)(Dialog* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

class Dialog {
 public:
  Dialog(const DialogTemplate& dialogTemplate, Procedure procedure);
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  const DialogTemplate& dialogTemplate() const { return template_; }

  // Calls the procedure; its answer.
  bool send(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);

  // Check boxes (ignored for other controls; unchecked when unknown).
  void checkButton(int id, bool checked);
  bool isButtonChecked(int id) const;

  // Combo boxes. addString appends an item and returns its index (kNoItem for another control).
  // selectString selects the first item after `startAfter` (kNoItem: from the first), wrapping round
  // to the start, whose text begins with `prefix` in any case of letters; returns its index, or
  // kNoItem with the selection unchanged. No notification is sent.
  int comboAddString(int id, const std::string& text);
  int comboSelectString(int id, int startAfter, const std::string& prefix);
  int comboSelection(int id) const;
  int comboCount(int id) const;
  std::string comboItem(int id, int index) const;

  // A control's text, at most `maxCharacters` characters: a combo box's selected item ("" when
  // none), any other control's label.
  std::string controlText(int id, int maxCharacters) const;

  // Ends the dialog with `result` once the current message returns.
  void endDialog(int result);
  bool ended() const { return ended_; }
  int result() const { return result_; }

  // Painting, for the procedure's kPaint: the target, and a bitmap resource (null when missing).
  virtual PaintTarget* beginPaint() = 0;
  virtual void endPaint(PaintTarget* target) = 0;
  virtual std::unique_ptr<Bitmap> loadBitmap(int resourceId) = 0;

  // What the viewer does. pressControl: a check box toggles, then notifies; a push button notifies;
  // other controls do nothing. chooseItem: selects item `index` of a combo box and notifies when
  // the selection changed. pressEnter sends kIdOk; pressEscape, also for the window's close
  // request, sends kIdCancel.
  void pressControl(int id);
  void chooseItem(int id, int index);
  void pressEnter();
  void pressEscape();

 protected:
  struct ControlState {
    const ControlTemplate* control = nullptr;
    bool checked = false;
    std::vector<std::string> items;
    int selection = kNoItem;
  };
  ControlState* state(int id);
  const ControlState* state(int id) const;
  std::vector<ControlState>& states() { return states_; }

 private:
  DialogTemplate template_;
  Procedure procedure_;
  std::vector<ControlState> states_;  // in template order
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace dialog
