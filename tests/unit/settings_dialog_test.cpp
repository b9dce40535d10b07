// The settings dialog's procedure on the in-memory dialog: the mode list and its preferred
// selections, the mode rule, the check boxes, "Begin" and "End", the commands it leaves alone, the
// background paint and the two blit operations; the template's layout in pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/capabilities.h"
#include "framework/resources.h"
#include "framework/settings_dialog.h"
#include "framework/startup_settings.h"
#include "platform/dialog_memory.h"

using dialog::DisplayMode;
using dialog::MemoryDialog;

namespace {

// Parses the settings template once, on first call, through a static initialiser, so every test
// reads the same object; a missing resource or a parse failure is recorded as a non-fatal failure
// and yields a default-constructed template, which makes the later checks fail rather than crash.
const dialog::DialogTemplate& settingsTemplate() {
  static const dialog::DialogTemplate parsed = [] {
    dialog::DialogTemplate t;
    std::string error;
    // The resource text may be null, so the short-circuiting && keeps the parser from ever
    // receiving a null pointer.
    const char* text = dialogTemplateResource(kSettingsDialogId);
    EXPECT_NE(text, nullptr);
    EXPECT_TRUE(text && dialog::parseDialogTemplate(text, &t, &error)) << error;
    return t;
  }();
  return parsed;
}

// Substitutes a display-mode list for the length of a test.
class Modes {
 public:
  // Hands the address of its own member to the dialog code, so the list stays valid exactly as
  // long as this object lives; tests declare it before the MemoryDialog so the dialog is destroyed
  // first.
  explicit Modes(std::vector<DisplayMode> modes) : modes_(std::move(modes)) {
    dialog::substituteDisplayModes(&modes_);
  }
  // Passing nullptr ends the substitution when the object leaves scope, so one test's list does
  // not reach the next.
  ~Modes() { dialog::substituteDisplayModes(nullptr); }

 private:
  std::vector<DisplayMode> modes_;
};

// Defaults of 32 bits and 60 Hz give a mode the list accepts; the mode-list cases below show
// 16-bit entries are dropped.
DisplayMode mode(int width, int height, int bits = 32, int rate = 60) { return {width, height, bits, rate}; }

// Reads every combo entry in order, so a test compares the whole list, order and duplicates
// included, in one check.
std::vector<std::string> items(const MemoryDialog& d) {
  std::vector<std::string> result;
  for (int i = 0; i < d.comboCount(kSettingsModeListId); ++i) result.push_back(d.comboItem(kSettingsModeListId, i));
  return result;
}

// A bitmap whose pixels tell where they are: (x, y, x ^ y).
dialog::Bitmap patterned(int width, int height) {
  // Each channel is truncated to uint8_t, so coordinates wrap at 256: pixel (300, 5) stores 44, 5
  // and 44 ^ 5 = 41.
  dialog::Bitmap b;
  b.width = width;
  b.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      b.rgb.push_back(uint8_t(x));
      b.rgb.push_back(uint8_t(y));
      b.rgb.push_back(uint8_t(x ^ y));
    }
  }
  return b;
}

// Rows are packed at three bytes per pixel with no padding; the size_t cast widens before
// multiplying. Pixel (2, 1) of a 5-wide bitmap starts at byte (1 * 5 + 2) * 3 = 21.
const uint8_t* pixel(const dialog::Bitmap& b, int x, int y) { return &b.rgb[(size_t(y) * b.width + x) * 3]; }

// The start-up settings as the command line "-res:1280720" leaves them.
void commandLineSettings() {
  // Resetting to defaults first keeps settings changed by earlier tests from leaking in; only the
  // size then differs from the defaults.
  applyStartupDefaults();
  startupWidth = 1280;
  startupHeight = 720;
}

}  // namespace

TEST(SettingsDialogTemplate, ControlsInPixels) {
  const dialog::DialogTemplate& t = settingsTemplate();
  EXPECT_EQ(t.id, 1000);
  EXPECT_EQ(t.caption, "Corvane - Velmora");
  // The 228 x 137 dialog units become the 342 x 223 pixel client area, the bound every control is
  // checked against below.
  EXPECT_EQ(t.units, (dialog::Rect{6, 5, 228, 137}));
  EXPECT_EQ(dialog::clientPixels(t), (dialog::Rect{0, 0, 342, 223}));
  EXPECT_TRUE(t.hasStyle("centre"));
  EXPECT_TRUE(t.hasStyle("caption"));
  EXPECT_FALSE(t.hasStyle("system-menu"));  // so no close box
  EXPECT_EQ(t.fontPoints, 8);
  EXPECT_EQ(t.fontFace, "MS Sans Serif");

  // Rows are in template order; only the mode list and the two buttons carry tab-stop, which the
  // tab-order test depends on.
  const struct {
    int id;
    dialog::ControlKind kind;
    const char* text;
    bool tabStop;
    dialog::Rect pixels;
  } expected[] = {
      {1003, dialog::ControlKind::Static, "", false, {51, 101, 246, 28}},
      {1012, dialog::ControlKind::GroupBox, "", false, {51, 93, 246, 36}},
      {1005, dialog::ControlKind::ComboBox, "", true, {90, 72, 165, 124}},
      {1004, dialog::ControlKind::PushButton, "Begin", true, {3, 197, 165, 21}},
      {1007, dialog::ControlKind::PushButton, "End", true, {174, 197, 165, 21}},
      {1006, dialog::ControlKind::CheckBox, "Fullscreen", false, {60, 107, 75, 15}},
      {1009, dialog::ControlKind::CheckBox, "Exact pixels", false, {210, 107, 78, 15}},
      {1011, dialog::ControlKind::CheckBox, "Audio", false, {147, 107, 54, 15}},
  };
  // ASSERT, not EXPECT, so the loop never indexes past the parsed controls.
  ASSERT_EQ(t.controls.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const dialog::ControlTemplate& c = t.controls[i];
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.id, expected[i].id);  // template order
    EXPECT_EQ(c.kind, expected[i].kind);
    EXPECT_EQ(c.text, expected[i].text);
    EXPECT_EQ(c.hasStyle("tab-stop"), expected[i].tabStop);
    EXPECT_EQ(dialog::unitsToPixels(c.units), expected[i].pixels);
    // Every control lies inside the client area.
    const dialog::Rect& p = expected[i].pixels;
    // The bound is written out as 342 x 223 to match clientPixels above, so it must change
    // together with the template's size.
    EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= 342 && p.y + p.height <= 223);
  }
}

// Tab and Shift+Tab visit the tab stops alone: the mode list, Begin and End, round and round. A check
// box focused by a click hands the focus on to the tab stop after it (Tab) or before it (Shift+Tab).
TEST(SettingsDialogTemplate, TabVisitsOnlyTheModeListBeginAndEnd) {
  // A from value of 0 means no control has the focus: a step of 1 reaches the first tab stop, a
  // step of -1 the last. The check boxes follow End in template order, so Tab from Fullscreen
  // wraps round to the mode list and Shift+Tab reaches End.
  const struct {
    int from, step, to;
  } cases[] = {
      {0, 1, kSettingsModeListId},  {0, -1, kSettingsEndId},
      {kSettingsModeListId, 1, kSettingsBeginId},  {kSettingsBeginId, 1, kSettingsEndId},
      {kSettingsEndId, 1, kSettingsModeListId},    {kSettingsModeListId, -1, kSettingsEndId},
      {kSettingsEndId, -1, kSettingsBeginId},      {kSettingsBeginId, -1, kSettingsModeListId},
      {kSettingsFullscreenId, 1, kSettingsModeListId},  {kSettingsFullscreenId, -1, kSettingsEndId},
      {kSettingsExactPixelsId, 1, kSettingsModeListId}, {kSettingsAudioId, 1, kSettingsModeListId},
      {kSettingsAudioId, -1, kSettingsEndId},
  };
  for (const auto& c : cases) {
    // The message prints the starting id and the step, since SCOPED_TRACE is not used here.
    EXPECT_EQ(dialog::nextTabStop(settingsTemplate(), c.from, c.step), c.to) << c.from << " " << c.step;
  }
}

// Worked case: with 800x600 at index 1 and no 800x576, index 1 is selected and the size becomes
// 800x600. With 800x576 present it is selected even though 800x600 comes first, its 800/576 =
// 1.389 ratio sets the wide flag, and the second 800x600 at 75 Hz is not listed again.
TEST(SettingsDialog, ModeListAndPreferredSelection) {
  const struct {
    const char* name;
    std::vector<DisplayMode> modes;
    std::vector<std::string> items;
    int selection;
    int width, height;
    bool wide;
  } cases[] = {
      {"one resolution at three rates is listed once",
       {mode(1024, 768, 32, 60), mode(1024, 768, 32, 75), mode(1024, 768, 32, 85), mode(1280, 1024)},
       {"1024x768", "1280x1024"}, -1, 1280, 720, false},
      {"16-bit modes are not listed, even 800x600",
       {mode(800, 600, 16), mode(640, 480), mode(800, 576, 16), mode(1280, 720, 16)},
       {"640x480"}, -1, 1280, 720, false},
      {"800x600 replaces the command line",
       {mode(1280, 720), mode(800, 600), mode(640, 480)},
       {"1280x720", "800x600", "640x480"}, 1, 800, 600, false},
      {"800x576 wins over 800x600",
       {mode(800, 600), mode(1024, 768), mode(800, 576), mode(800, 600, 32, 75)},
       {"800x600", "1024x768", "800x576"}, 2, 800, 576, true},
      {"neither: the command line's size stays", {mode(1024, 768), mode(1280, 720)},
       {"1024x768", "1280x720"}, -1, 1280, 720, false},
      {"no modes at all", {}, {}, -1, 1280, 720, false},
      {"enumeration order is kept", {mode(640, 480), mode(1280, 1024), mode(320, 240), mode(640, 480, 32, 72)},
       {"640x480", "1280x1024", "320x240"}, -1, 1280, 720, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each iteration builds its own Modes and dialog, so the dialog is destroyed before its mode
    // list at the end of the loop body.
    Modes modes(c.modes);
    commandLineSettings();
    MemoryDialog d(settingsTemplate(), settingsDialogProc);
    EXPECT_TRUE(d.initialise());
    EXPECT_EQ(items(d), c.items);
    EXPECT_EQ(d.comboSelection(kSettingsModeListId), c.selection);
    EXPECT_EQ(startupWidth, c.width);
    EXPECT_EQ(startupHeight, c.height);
    EXPECT_EQ(startupWideDisplay, c.wide);
    // Initialisation alone must never end the dialog, whatever the mode list.
    EXPECT_FALSE(d.ended());
  }
}

// Each pass sets Exact pixels opposite to the other two switches, so a box wired to the wrong
// setting fails in one of the passes.
TEST(SettingsDialog, InitialisationTakesTheSwitchesAndClearsFramebufferObjects) {
  Modes modes({mode(800, 600)});
  for (bool on : {false, true}) {
    applyStartupDefaults();
    startupFullscreen = on;
    startupExactPixels = !on;
    startupMusic = on;
    // Set true before each initialisation so the check below shows that initialising clears it.
    useFramebufferObjects = true;
    MemoryDialog d(settingsTemplate(), settingsDialogProc);
    d.initialise();
    EXPECT_EQ(d.isButtonChecked(kSettingsFullscreenId), on);
    EXPECT_EQ(d.isButtonChecked(kSettingsExactPixelsId), !on);
    EXPECT_EQ(d.isButtonChecked(kSettingsAudioId), on);
    EXPECT_FALSE(useFramebufferObjects);
  }
}

// 800x576 sits at index 2 behind 1280x720, yet initialisation selects it; choosing each entry in
// turn then shows the wide flag switching on and off: index 0 sets it and index 1 clears it.
TEST(SettingsDialog, ChosenModeSetsSizeAndWideDisplay) {
  Modes modes({mode(1280, 720), mode(1024, 768), mode(800, 576), mode(640, 480), mode(800, 600)});
  applyStartupDefaults();
  MemoryDialog d(settingsTemplate(), settingsDialogProc);
  d.initialise();
  ASSERT_EQ(d.comboSelection(kSettingsModeListId), 2);  // 800x576
  const struct {
    int index;
    int width, height;
    bool wide;
  } choices[] = {
      {0, 1280, 720, true},   // 1.78
      {1, 1024, 768, false},  // 1.333
      {2, 800, 576, true},    // 1.389
      {3, 640, 480, false},
      {4, 800, 600, false},
  };
  for (const auto& c : choices) {
    SCOPED_TRACE(c.index);
    // chooseItem goes through the dialog procedure, so each choice updates the start-up size and
    // the wide flag at once.
    d.chooseItem(kSettingsModeListId, c.index);
    EXPECT_EQ(startupWidth, c.width);
    EXPECT_EQ(startupHeight, c.height);
    EXPECT_EQ(startupWideDisplay, c.wide);
  }
  EXPECT_FALSE(d.ended());
}

// Worked cases: a trailing "x32" is ignored and spaces before a number are accepted, while a zero,
// a sign, a missing number or a value too large for an int is rejected.
TEST(SettingsDialog, ModeTextThatIsNotTwoPositiveNumbersChangesNothing) {
  const struct {
    const char* text;
    bool valid;
    int width, height;
  } texts[] = {
      {"1024x768", true, 1024, 768},   {"1280x720x32", true, 1280, 720}, {" 640x 480", true, 640, 480},
      {"800x0", false, 0, 0},          {"0x600", false, 0, 0},           {"x600", false, 0, 0},
      {"800x", false, 0, 0},           {"800", false, 0, 0},             {"", false, 0, 0},
      {"widexhigh", false, 0, 0},      {"-800x600", false, 0, 0},        {"800x-600", false, 0, 0},
      {"99999999999x600", false, 0, 0},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.text);
    // Seeded with -1 and checked only for valid texts, so a rejected text places no demand on the
    // outputs.
    int width = -1, height = -1;
    EXPECT_EQ(parseModeText(t.text, &width, &height), t.valid);
    if (t.valid) {
      EXPECT_EQ(width, t.width);
      EXPECT_EQ(height, t.height);
    }
  }
  // Through the dialog: a display that reports a zero height leaves the settings as they were (no
  // division by zero in the wide rule).
  Modes modes({mode(1280, 720), mode(800, 0), mode(0, 600)});
  commandLineSettings();
  // Set true beforehand so any write by the rule would show as a change.
  startupWideDisplay = true;
  MemoryDialog d(settingsTemplate(), settingsDialogProc);
  d.initialise();
  // Indices 1 and 2 are the zero-height and zero-width modes; neither may touch the size or the
  // wide flag.
  for (int index : {1, 2}) {
    d.chooseItem(kSettingsModeListId, index);
    EXPECT_EQ(startupWidth, 1280);
    EXPECT_EQ(startupHeight, 720);
    EXPECT_TRUE(startupWideDisplay);
  }
}

TEST(SettingsDialog, CheckBoxesFlipTheirSettings) {
  // An empty mode list keeps mode selection out of the check-box test.
  Modes modes({});
  applyStartupDefaults();
  MemoryDialog d(settingsTemplate(), settingsDialogProc);
  d.initialise();
  const struct {
    int id;
    bool* setting;
  } boxes[] = {{kSettingsFullscreenId, &startupFullscreen},
               {kSettingsExactPixelsId, &startupExactPixels},
               {kSettingsAudioId, &startupMusic}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.id);
    // The defaults turn on all three switches; each box is put back to true at the end of its pass
    // so the next one starts the same way.
    ASSERT_TRUE(*b.setting);
    d.pressControl(b.id);
    EXPECT_FALSE(*b.setting);
    EXPECT_FALSE(d.isButtonChecked(b.id));
    d.pressControl(b.id);
    EXPECT_TRUE(*b.setting);
    EXPECT_TRUE(d.isButtonChecked(b.id));
    // A raw click command is handled (the send returns true) and flips the setting once more, the
    // same as a press.
    EXPECT_TRUE(d.send(dialog::kCommand, dialog::commandParam(b.id, dialog::kNotifyClicked)));
    EXPECT_FALSE(*b.setting);
    *b.setting = true;
  }
  EXPECT_FALSE(d.ended());
}

TEST(SettingsDialog, BeginAndEndEndTheDialog) {
  Modes modes({mode(800, 600)});
  const struct {
    int id;
    int result;
  } buttons[] = {{kSettingsBeginId, 1}, {kSettingsEndId, 0}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    applyStartupDefaults();
    MemoryDialog d(settingsTemplate(), settingsDialogProc);
    d.initialise();
    // Another notification than a click is not theirs to handle.
    EXPECT_FALSE(d.send(dialog::kCommand, dialog::commandParam(b.id, 5)));
    EXPECT_FALSE(d.ended());
    d.pressControl(b.id);
    EXPECT_TRUE(d.ended());
    EXPECT_EQ(d.result(), b.result);
  }
}

TEST(SettingsDialog, EnterEscapeAndOtherCommandsAreNotHandled) {
  Modes modes({mode(800, 600), mode(640, 480)});
  applyStartupDefaults();
  MemoryDialog d(settingsTemplate(), settingsDialogProc);
  d.initialise();
  EXPECT_FALSE(d.send(dialog::kCommand, dialog::commandParam(dialog::kIdOk, dialog::kNotifyClicked)));
  EXPECT_FALSE(d.send(dialog::kCommand, dialog::commandParam(dialog::kIdCancel, dialog::kNotifyClicked)));
  d.pressEnter();
  d.pressEscape();
  // The mode list's other notifications, the group box, the picture and unknown ids.
  EXPECT_FALSE(d.send(dialog::kCommand, dialog::commandParam(kSettingsModeListId, 7)));
  // 1012 is the group box and 1003 the static picture from the template table above.
  EXPECT_FALSE(d.send(dialog::kCommand, dialog::commandParam(1012, dialog::kNotifyClicked)));
  EXPECT_FALSE(d.send(dialog::kCommand, dialog::commandParam(1003, dialog::kNotifyClicked)));
  EXPECT_FALSE(d.send(dialog::kCommand, dialog::commandParam(4242, dialog::kNotifyClicked)));
  EXPECT_FALSE(d.send(99));  // an unknown message
  EXPECT_FALSE(d.ended());
  // The size comes from initialisation picking 800x600 at index 0; it shows that none of the
  // unhandled commands chose a mode.
  EXPECT_EQ(startupWidth, 800);
  EXPECT_EQ(startupHeight, 600);
}

TEST(SettingsDialog, PaintShowsTheBackgroundBitmap) {
  Modes modes({});
  applyStartupDefaults();
  MemoryDialog d(settingsTemplate(), settingsDialogProc);
  // The bitmap is three rows taller than the client area, and the spare bitmap is added only to
  // show it is never requested.
  d.addBitmap(kSettingsBackgroundBitmapId, patterned(342, 226));
  d.addBitmap(kSettingsSpareBitmapId, patterned(8, 8));
  // The background colour 9, 9, 9 is covered everywhere by the bitmap, so the checks below read
  // bitmap pixels.
  EXPECT_TRUE(d.paint(9, 9, 9));
  EXPECT_EQ(d.bitmapsRequested(), std::vector<int>{kSettingsBackgroundBitmapId});
  EXPECT_EQ(d.paintsBegun(), 1);
  EXPECT_EQ(d.paintsEnded(), 1);
  // The bitmap's top 223 rows fill the 342 x 223 client area, at (0, 0) and not centred.
  EXPECT_EQ(d.pixelsCopied(), 342 * 223);
  // Corners and centre: (341, 222) must read uint8_t(341) = 85, then 222 and 85 ^ 222 = 139.
  for (auto [x, y] : {std::pair{0, 0}, {341, 0}, {0, 222}, {341, 222}, {170, 111}}) {
    const uint8_t* p = pixel(d.canvas(), x, y);
    EXPECT_EQ(p[0], uint8_t(x));
    EXPECT_EQ(p[1], uint8_t(y));
    EXPECT_EQ(p[2], uint8_t(x ^ y));
  }
}

// No bitmap is added, so painting still succeeds and pairs its begin and end, copies nothing, and
// leaves the fill colour; its three distinct channels would catch swapped channels.
TEST(SettingsDialog, PaintWithoutTheBitmapLeavesThePlainBackground) {
  applyStartupDefaults();
  MemoryDialog d(settingsTemplate(), settingsDialogProc);
  EXPECT_TRUE(d.paint(9, 8, 7));
  EXPECT_EQ(d.paintsEnded(), 1);
  EXPECT_EQ(d.pixelsCopied(), 0);
  const uint8_t* p = pixel(d.canvas(), 100, 100);
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(p[1], 8);
  EXPECT_EQ(p[2], 7);
}

// Worked cases on a 5 x 4 bitmap: centring at (6, 5) lands at (6 - 5/2, 5 - 4/2) = (4, 3). At (-2,
// -1) only 3 x 3 = 9 pixels are visible and canvas (0, 0) shows bitmap (2, 1). A centred part at
// (4, 3) subtracts half of the whole bitmap, not of the part, landing at (2, 1) and reading from
// (2, 1). A part at (1, 2) with size 0 copies the remaining 4 x 2 = 8 pixels.
TEST(BlitBitmap, PlacementCentringPartsAndOperations) {
  const dialog::Bitmap bitmap = patterned(5, 4);
  // (canvas 12 x 10) call -> where pixel (0, 0) of the drawn part lands and which bitmap pixel it is.
  const struct {
    const char* name;
    bool part;
    int x, y;
    unsigned operation;
    bool centred;
    int width, height;
    bool drawn;
    long long pixels;
    int landX, landY, fromX, fromY;
  } cases[] = {
      {"whole, 0 means copy", false, 3, 2, 0, false, 0, 0, true, 20, 3, 2, 0, 0},
      {"whole, copy", false, 3, 2, dialog::kRasterCopy, false, 0, 0, true, 20, 3, 2, 0, 0},
      {"whole, centred: half the size off, rounded toward zero", false, 6, 5, 0, true, 0, 0, true, 20, 4, 3, 0, 0},
      {"whole, clipped at the canvas's corner", false, -2, -1, 0, false, 0, 0, true, 9, 0, 0, 2, 1},
      {"whole, another operation draws nothing", false, 3, 2, 0x00EE0086, false, 0, 0, false, 0, 0, 0, 0, 0},
      {"part, from the same place as the destination", true, 1, 1, 0, false, 2, 2, true, 4, 1, 1, 1, 1},
      {"part, 0 means the full width and height", true, 1, 2, 0, false, 0, 0, true, 8, 1, 2, 1, 2},
      {"part, centred, then the source moves with it", true, 4, 3, 0, true, 3, 1, true, 3, 2, 1, 2, 1},
      {"part, beyond the bitmap copies nothing", true, 6, 6, 0, false, 2, 2, true, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh canvas per case, so pixelsCopied counts only that case's call.
    dialog::CanvasTarget canvas(12, 10, 200, 201, 202);
    bool drawn = c.part ? blitBitmapPart(&canvas, c.x, c.y, &bitmap, c.operation, c.centred, c.width, c.height)
                        : blitBitmap(&canvas, c.x, c.y, &bitmap, c.operation, c.centred);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(canvas.pixelsCopied(), c.pixels);
    // Only cases that copy pixels have a landing pixel to inspect; the third channel is not
    // checked.
    if (c.pixels > 0) {
      const uint8_t* p = pixel(canvas.canvas(), c.landX, c.landY);
      EXPECT_EQ(p[0], c.fromX);
      EXPECT_EQ(p[1], c.fromY);
    }
  }
  dialog::CanvasTarget canvas(4, 4, 0, 0, 0);
  // A null bitmap or a null target reports nothing drawn.
  EXPECT_FALSE(blitBitmap(&canvas, 0, 0, nullptr, 0, false));
  EXPECT_FALSE(blitBitmap(nullptr, 0, 0, &bitmap, 0, false));
}
