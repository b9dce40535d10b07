/*
 * Reads the line-based template text and derives tab order and pixel layout from it.
 * parseDialogTemplate splits each line with splitWords, dispatches on the first word, checks
 * numbers with readInt and maps each control's class and styles to a ControlKind, rejecting
 * unknown combinations and duplicate ids. The unit conversions all go through scaleRounded.
 */
#include "platform/dialog_template.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace dialog {

namespace {

// Splits a line into words; a word in double quotes may hold blanks (no escapes). False when a quote
// is not closed.
bool splitWords(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      // A quoted word runs to the next quote with nothing escaped, so "a"b yields the two words a
      // and b.
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      words->push_back(line.substr(i + 1, end - i - 1));
      quoted->push_back(true);
      i = end + 1;
      continue;
    }
    // Only blank, tab and carriage return end an unquoted word; a quote inside it stays part of
    // the word.
    size_t end = line.find_first_of(" \t\r", i);
    if (end == std::string::npos) end = line.size();
    words->push_back(line.substr(i, end - i));
    quoted->push_back(false);
    i = end;
  }
  return true;
}

bool readInt(const std::string& word, int minimum, int* value) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  // The whole word must be a number: "12px" stops at p and fails, as does anything below minimum,
  // above 32767 or out of range for long.
  if (errno != 0 || *end != '\0' || v < minimum || v > 32767) return false;
  *value = static_cast<int>(v);
  return true;
}

std::vector<std::string> splitStyles(const std::string& word) {
  std::vector<std::string> styles;
  std::stringstream stream(word);
  std::string style;
  // Empty pieces are dropped, so "a,,b," gives a and b.
  while (std::getline(stream, style, ',')) {
    if (!style.empty()) styles.push_back(style);
  }
  return styles;
}

// Reads words[first] to words[first + 3] without a bounds check; callers have already checked the
// word count. Positions may be negative, sizes not.
bool readRect(const std::vector<std::string>& words, size_t first, Rect* rect) {
  return readInt(words[first], -32768, &rect->x) && readInt(words[first + 1], -32768, &rect->y) &&
         readInt(words[first + 2], 0, &rect->width) && readInt(words[first + 3], 0, &rect->height);
}

bool hasStyleIn(const std::vector<std::string>& styles, const std::string& style) {
  return std::find(styles.begin(), styles.end(), style) != styles.end();
}

// The kind a class and its styles make; false for a combination this layer does not draw.
bool controlKind(const ControlTemplate& c, ControlKind* kind) {
  if (c.className == "static") {
    *kind = ControlKind::Static;
    return true;
  }
  if (c.className == "combobox") {
    *kind = ControlKind::ComboBox;
    return c.hasStyle("drop-down-list");
  }
  if (c.className != "button") return false;
  // Exactly one of the three button styles must be present; a button with none, or with both
  // push-button and group-box, is rejected.
  int kinds = 0;
  if (c.hasStyle("push-button")) *kind = ControlKind::PushButton, ++kinds;
  if (c.hasStyle("auto-check-box")) *kind = ControlKind::CheckBox, ++kinds;
  if (c.hasStyle("group-box")) *kind = ControlKind::GroupBox, ++kinds;
  return kinds == 1;
}

// x * numerator / denominator, rounded to the nearest integer with halves away from zero.
int scaleRounded(int x, int numerator, int denominator) {
  // Negative products are rounded on their magnitude: 5 * 6 / 4 = 7.5 gives 8 and -5 gives -8.
  long long product = static_cast<long long>(x) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

}  // namespace

bool ControlTemplate::hasStyle(const std::string& style) const { return hasStyleIn(styles, style); }

bool ControlTemplate::takesInput() const {
  return kind == ControlKind::PushButton || kind == ControlKind::CheckBox || kind == ControlKind::ComboBox;
}

bool ControlTemplate::isTabStop() const { return takesInput() && hasStyle("tab-stop"); }

bool DialogTemplate::hasStyle(const std::string& style) const { return hasStyleIn(styles, style); }

const ControlTemplate* DialogTemplate::control(int controlId) const {
  for (const ControlTemplate& c : controls) {
    if (c.id == controlId) return &c;
  }
  return nullptr;
}

int nextTabStop(const DialogTemplate& dialog, int fromId, int step) {
  const std::vector<ControlTemplate>& controls = dialog.controls;
  const int count = static_cast<int>(controls.size());
  const int direction = step < 0 ? -1 : 1;
  // When fromId is not found the search starts at the opposite end, so the first step lands on
  // index 0 going forward or count - 1 going back. With no controls neither loop runs and the
  // result is 0.
  int from = direction > 0 ? count - 1 : 0;  // from no control: just before the first, or after the last
  for (int i = 0; i < count; ++i) {
    if (controls[static_cast<size_t>(i)].id == fromId) from = i;
  }
  for (int n = 1; n <= count; ++n) {
    // The double modulo keeps backward steps in range: from index 0 of three controls, n = 1 gives
    // (-1 % 3 + 3) % 3 = 2. The last step, n = count, comes back to the start, so a lone tab stop
    // returns itself.
    const ControlTemplate& c = controls[static_cast<size_t>(((from + direction * n) % count + count) % count)];
    if (c.isTabStop()) return c.id;
  }
  return 0;
}

bool parseDialogTemplate(const std::string& text, DialogTemplate* result, std::string* error) {
  *result = DialogTemplate();
  std::stringstream stream(text);
  std::string line;
  int lineNumber = 0;
  bool sawDialog = false, sawRect = false;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (std::getline(stream, line)) {
    ++lineNumber;
    std::vector<std::string> words;
    std::vector<bool> quoted;
    if (!splitWords(line, &words, &quoted)) return fail("a quoted text is not closed");
    // An unquoted word always has at least one character, so words[0][0] exists; a quoted first
    // word skips the test and may be empty.
    if (words.empty() || (!quoted[0] && words[0][0] == '#')) continue;
    const std::string& key = words[0];
    const size_t count = words.size();
    // Every line before "dialog", even a known key, is an error, so "dialog" must be the first
    // line that is not a comment.
    if (key != "dialog" && !sawDialog) return fail("\"" + key + "\" before \"dialog\"");
    if (key == "dialog") {
      if (sawDialog) return fail("a second \"dialog\"");
      if (count != 2 || !readInt(words[1], 0, &result->id)) return fail("\"dialog\" needs an id");
      sawDialog = true;
    } else if (key == "language" && count == 2) {
      result->language = words[1];
    } else if (key == "style" && count == 2) {
      result->styles = splitStyles(words[1]);
    } else if (key == "rect" && count == 5) {
      if (!readRect(words, 1, &result->units)) return fail("\"rect\" needs x, y, width and height");
      sawRect = true;
    } else if (key == "caption" && count == 2 && quoted[1]) {
      result->caption = words[1];
    } else if (key == "font" && count == 6 && quoted[5]) {
      // italic is read with minimum 0 and capped at 1 by hand, since readInt's upper bound is
      // 32767.
      int italic = 0;
      if (!readInt(words[1], 1, &result->fontPoints) || !readInt(words[2], 0, &result->fontWeight) ||
          !readInt(words[3], 0, &italic) || italic > 1) {
        return fail("\"font\" needs points, weight, italic 0 or 1, character set and face");
      }
      result->fontItalic = italic == 1;
      result->fontCharset = words[4];
      result->fontFace = words[5];
    } else if (key == "control" && count == 9 && quoted[3]) {
      ControlTemplate c;
      if (!readInt(words[1], 0, &c.id)) return fail("a control needs an id");
      c.className = words[2];
      c.text = words[3];
      c.styles = splitStyles(words[4]);
      if (!readRect(words, 5, &c.units)) return fail("a control needs x, y, width and height");
      if (!controlKind(c, &c.kind)) return fail("control " + words[1] + ": unknown class or styles");
      if (result->control(c.id)) return fail("control " + words[1] + " appears twice");
      result->controls.push_back(c);
    } else {
      return fail("unknown or malformed line \"" + key + "\"");
    }
  }
  // Reported with the number of the last line read, since lineNumber is left at the line count.
  if (!sawDialog) return fail("no \"dialog\"");
  if (!sawRect) return fail("no \"rect\"");
  return true;
}

// 1.5 px per horizontal unit: 10 units give 15 px, 3 units give 4.5, rounded to 5.
int horizontalUnitsToPixels(int units) { return scaleRounded(units, 6, 4); }

// 1.625 px per vertical unit: 8 units give 13 px, 4 units give 6.5, rounded to 7.
int verticalUnitsToPixels(int units) { return scaleRounded(units, 13, 8); }

Rect unitsToPixels(const Rect& units) {
  // Each field rounds separately, so x + width in pixels may differ from the converted right edge:
  // x 1 and width 1 give 2 + 2 = 4 px, while 2 units give 3 px.
  return {horizontalUnitsToPixels(units.x), verticalUnitsToPixels(units.y),
          horizontalUnitsToPixels(units.width), verticalUnitsToPixels(units.height)};
}

Rect clientPixels(const DialogTemplate& dialog) {
  return {0, 0, horizontalUnitsToPixels(dialog.units.width), verticalUnitsToPixels(dialog.units.height)};
}

}  // namespace dialog
