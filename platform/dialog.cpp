/*
 * Implements the shared part of the dialog layer: the in-memory canvas that painting blits into,
 * and the Dialog base. Dialog keeps one ControlState per template control and turns viewer actions
 * into kCommand messages for the procedure. Controls are found by a linear scan of ids, so the
 * first control with a given id wins. Check-box and combo-box calls ignore controls of other
 * kinds. Viewer actions update the state before sending, so the procedure reads the new mark or
 * selection.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace dialog {

namespace {

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

CanvasTarget::CanvasTarget(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  // Negative sizes are clamped to 0, which gives an empty canvas.
  canvas_.width = std::max(width, 0);
  canvas_.height = std::max(height, 0);
  canvas_.rgb.resize(static_cast<size_t>(canvas_.width) * canvas_.height * 3);
  for (size_t i = 0; i < canvas_.rgb.size(); i += 3) {
    canvas_.rgb[i] = red;
    canvas_.rgb[i + 1] = green;
    canvas_.rgb[i + 2] = blue;
  }
}

bool CanvasTarget::blit(int x, int y, int width, int height, const Bitmap& bitmap, int sourceX, int sourceY,
                        unsigned operation) {
  if (operation != kRasterCopy) return false;
  // Clip the part against the source bitmap, then against the canvas, moving both corners together.
  long long left = 0, top = 0, right = width, bottom = height;  // relative to the part's corner
  // Example: a 342 x 226 part at x = -10, y = 0 on a 300 x 200 canvas from source (0, 0) gives
  // left 10, right min(342, 342, 310) = 310 and bottom 200, so 300 pixels are copied per row.
  left = std::max({left, -static_cast<long long>(sourceX), -static_cast<long long>(x)});
  top = std::max({top, -static_cast<long long>(sourceY), -static_cast<long long>(y)});
  right = std::min({right, static_cast<long long>(bitmap.width) - sourceX, static_cast<long long>(canvas_.width) - x});
  bottom = std::min({bottom, static_cast<long long>(bitmap.height) - sourceY,
                     static_cast<long long>(canvas_.height) - y});
  // A bitmap whose pixel vector does not match its width and height is refused before any pixel is
  // read.
  if (bitmap.rgb.size() != static_cast<size_t>(bitmap.width) * bitmap.height * 3) return false;
  // A part that lies wholly outside the bitmap or the canvas still counts as success.
  if (right <= left || bottom <= top) return true;  // nothing of the part is on both
  for (long long row = top; row < bottom; ++row) {
    const uint8_t* from = &bitmap.rgb[static_cast<size_t>(((sourceY + row) * bitmap.width + sourceX + left) * 3)];
    uint8_t* to = &canvas_.rgb[static_cast<size_t>(((y + row) * canvas_.width + x + left) * 3)];
    // Rows are contiguous in both images, so each clipped row is one memcpy.
    std::memcpy(to, from, static_cast<size_t>(right - left) * 3);
    pixelsCopied_ += right - left;
  }
  return true;
}

Dialog::Dialog(const DialogTemplate& dialogTemplate, Procedure procedure)
    : template_(dialogTemplate), procedure_(procedure) {
  // Each state points into template_, the dialog's own copy, so these pointers stay valid only
  // while that control vector is not resized.
  states_.resize(template_.controls.size());
  for (size_t i = 0; i < states_.size(); ++i) states_[i].control = &template_.controls[i];
}

bool Dialog::send(unsigned message, uintptr_t wParam, intptr_t lParam) {
  // Without a procedure every message counts as unhandled.
  return procedure_ && procedure_(this, message, wParam, lParam);
}

Dialog::ControlState* Dialog::state(int id) {
  for (ControlState& s : states_) {
    if (s.control->id == id) return &s;
  }
  return nullptr;
}

const Dialog::ControlState* Dialog::state(int id) const {
  for (const ControlState& s : states_) {
    if (s.control->id == id) return &s;
  }
  return nullptr;
}

void Dialog::checkButton(int id, bool checked) {
  ControlState* s = state(id);
  if (s && s->control->kind == ControlKind::CheckBox) s->checked = checked;
}

bool Dialog::isButtonChecked(int id) const {
  const ControlState* s = state(id);
  return s && s->control->kind == ControlKind::CheckBox && s->checked;
}

int Dialog::comboAddString(int id, const std::string& text) {
  ControlState* s = state(id);
  if (!s || s->control->kind != ControlKind::ComboBox) return kNoItem;
  s->items.push_back(text);
  return static_cast<int>(s->items.size()) - 1;
}

int Dialog::comboSelectString(int id, int startAfter, const std::string& prefix) {
  ControlState* s = state(id);
  if (!s || s->control->kind != ControlKind::ComboBox || s->items.empty()) return kNoItem;
  const int count = static_cast<int>(s->items.size());
  // A startAfter out of range, such as kNoItem, starts at item 0; with 3 items and startAfter 1
  // the order tried is 2, 0, 1.
  const int first = startAfter >= 0 && startAfter < count ? startAfter + 1 : 0;
  for (int n = 0; n < count; ++n) {
    const int index = (first + n) % count;
    // An empty prefix matches the first item tried.
    if (startsWithIgnoringCase(s->items[static_cast<size_t>(index)], prefix)) {
      s->selection = index;
      return index;
    }
  }
  return kNoItem;
}

int Dialog::comboSelection(int id) const {
  const ControlState* s = state(id);
  return s ? s->selection : kNoItem;
}

int Dialog::comboCount(int id) const {
  const ControlState* s = state(id);
  return s ? static_cast<int>(s->items.size()) : 0;
}

std::string Dialog::comboItem(int id, int index) const {
  const ControlState* s = state(id);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return "";
  return s->items[static_cast<size_t>(index)];
}

std::string Dialog::controlText(int id, int maxCharacters) const {
  const ControlState* s = state(id);
  if (!s || maxCharacters <= 0) return "";
  // A combo box with no selection passes kNoItem to comboItem, which gives "".
  std::string text = s->control->kind == ControlKind::ComboBox ? comboItem(id, s->selection) : s->control->text;
  if (text.size() > static_cast<size_t>(maxCharacters)) text.resize(static_cast<size_t>(maxCharacters));
  return text;
}

void Dialog::endDialog(int result) {
  // Only records the result; the implementation running the dialog checks ended() after the
  // current message returns.
  ended_ = true;
  result_ = result;
}

void Dialog::pressControl(int id) {
  ControlState* s = state(id);
  if (!s) return;
  if (s->control->kind == ControlKind::CheckBox) {
    // The mark is toggled before the command is sent, so the procedure sees the new state.
    s->checked = !s->checked;
  } else if (s->control->kind != ControlKind::PushButton) {
    return;
  }
  send(kCommand, commandParam(id, kNotifyClicked), 0);
}

void Dialog::chooseItem(int id, int index) {
  ControlState* s = state(id);
  if (!s || s->control->kind != ControlKind::ComboBox) return;
  // Choosing the item that is already selected sends nothing.
  if (index < 0 || index >= static_cast<int>(s->items.size()) || index == s->selection) return;
  s->selection = index;
  send(kCommand, commandParam(id, kNotifySelectionChange), 0);
}

// kIdOk matches no template control here; the dialog ends only if the procedure handles it.
void Dialog::pressEnter() { send(kCommand, commandParam(kIdOk, kNotifyClicked), 0); }

void Dialog::pressEscape() { send(kCommand, commandParam(kIdCancel, kNotifyClicked), 0); }

}  // namespace dialog
