// The dialog layer without a window: reading templates, the combo box's calls and notifications,
// what the viewer's actions send, and where the parts of a combo box are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog_memory.h"
#include "platform/dialog_window.h"

namespace {

const char* const kTemplate = R"(# a test dialog
dialog 7
style visible,caption
rect 0 0 100 60
caption "Test"
font 8 0 0 default "Sans"
control 10 combobox "" drop-down-list,tab-stop 4 4 60 50
control 11 button "Go" push-button 4 40 30 12
control 12 button "Flag" auto-check-box 40 40 30 10
control 13 button "Frame" group-box 0 0 100 60
control 14 static "Hi" icon 70 4 20 8
)";

dialog::DialogTemplate testTemplate() {
  dialog::DialogTemplate t;
  std::string error;
  EXPECT_TRUE(dialog::parseDialogTemplate(kTemplate, &t, &error)) << error;
  return t;
}

// What the procedure was sent, as "message id notification" lines.
std::vector<std::string> received;
bool checkedWhenNotified = false;

bool recordingProc(dialog::Dialog* d, unsigned message, uintptr_t wParam, intptr_t) {
  received.push_back(std::to_string(message) + " " + std::to_string(dialog::commandId(wParam)) + " " +
                     std::to_string(dialog::commandNotification(wParam)));
  if (message == dialog::kCommand && dialog::commandId(wParam) == 12) checkedWhenNotified = d->isButtonChecked(12);
  return true;
}

std::string command(int id, int notification) {
  return std::to_string(dialog::kCommand) + " " + std::to_string(id) + " " + std::to_string(notification);
}

}  // namespace

TEST(DialogTemplate, RefusesDamagedText) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 0: no \"dialog\""},
      {"dialog 1\n", "line 1: no \"rect\""},
      {"caption \"x\"\ndialog 1\n", "line 1: \"caption\" before \"dialog\""},
      {"dialog 1\ndialog 2\n", "line 2: a second \"dialog\""},
      {"dialog one\n", "line 1: \"dialog\" needs an id"},
      {"dialog 1\nrect 0 0 -5 10\n", "line 2: \"rect\" needs x, y, width and height"},
      {"dialog 1\nrect 0 0 99999 10\n", "line 2: \"rect\" needs x, y, width and height"},
      {"dialog 1\ncaption \"open\n", "line 2: a quoted text is not closed"},
      {"dialog 1\nfont 8 0 2 default \"Sans\"\n", "line 2: \"font\" needs points, weight, italic 0 or 1, character set and face"},
      {"dialog 1\ncontrol 5 slider \"\" x 0 0 1 1\n", "line 2: control 5: unknown class or styles"},
      {"dialog 1\ncontrol 5 button \"\" push-button,auto-check-box 0 0 1 1\n", "line 2: control 5: unknown class or styles"},
      {"dialog 1\ncontrol 5 combobox \"\" simple 0 0 1 1\n", "line 2: control 5: unknown class or styles"},
      {"dialog 1\ncontrol 5 static \"\" icon 0 0 1 1\ncontrol 5 static \"\" icon 0 0 1 1\n",
       "line 3: control 5 appears twice"},
      {"dialog 1\ncontrol 5 static \"\" icon 0 0 1\n", "line 2: unknown or malformed line \"control\""},
      {"dialog 1\nwobble\n", "line 2: unknown or malformed line \"wobble\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dialog::DialogTemplate t;
    std::string error;
    EXPECT_FALSE(dialog::parseDialogTemplate(c.text, &t, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(DialogTemplate, UnitsToPixelsRoundHalvesUp) {
  // 1.5 px across and 1.625 px down per unit.
  const int units[] = {0, 1, 2, 3, 4, 5, 8, 13, 76, 137, -1, -3};
  const int across[] = {0, 2, 3, 5, 6, 8, 12, 20, 114, 206, -2, -5};
  const int down[] = {0, 2, 3, 5, 7, 8, 13, 21, 124, 223, -2, -5};
  for (size_t i = 0; i < std::size(units); ++i) {
    EXPECT_EQ(dialog::horizontalUnitsToPixels(units[i]), across[i]) << units[i];
    EXPECT_EQ(dialog::verticalUnitsToPixels(units[i]), down[i]) << units[i];
  }
}

TEST(DialogTemplate, TabStops) {
  // The test template's one tab stop is the combo box: Tab keeps the focus there, from anywhere.
  const dialog::DialogTemplate t = testTemplate();
  for (int from : {0, 10, 11, 12, 14}) {
    EXPECT_EQ(dialog::nextTabStop(t, from, 1), 10) << from;
    EXPECT_EQ(dialog::nextTabStop(t, from, -1), 10) << from;
  }
  // Without tab stops (a "tab-stop" on a control that takes no input does not count) there is none.
  dialog::DialogTemplate none;
  std::string error;
  ASSERT_TRUE(dialog::parseDialogTemplate(
      "dialog 8\nrect 0 0 50 20\ncontrol 1 button \"Go\" push-button 0 0 20 10\n"
      "control 2 static \"\" icon,tab-stop 20 0 20 10\n",
      &none, &error))
      << error;
  EXPECT_EQ(dialog::nextTabStop(none, 1, 1), 0);
  EXPECT_EQ(dialog::nextTabStop(none, 0, -1), 0);
}

TEST(DialogLayer, ComboBoxCalls) {
  received.clear();
  dialog::MemoryDialog d(testTemplate(), recordingProc);
  for (const char* item : {"800x600", "1024x768", "800X576", "640x480", "800x600"}) d.comboAddString(10, item);
  EXPECT_EQ(d.comboCount(10), 5);
  EXPECT_EQ(d.comboSelection(10), dialog::kNoItem);
  EXPECT_EQ(d.controlText(10, 30), "");  // nothing selected yet
  // The start of an item, in any case; from after `startAfter`, wrapping round.
  EXPECT_EQ(d.comboSelectString(10, dialog::kNoItem, "800x5"), 2);
  EXPECT_EQ(d.comboSelectString(10, dialog::kNoItem, "800x6"), 0);
  EXPECT_EQ(d.comboSelectString(10, 0, "800x6"), 4);
  EXPECT_EQ(d.comboSelectString(10, 4, "800x6"), 0);
  EXPECT_EQ(d.comboSelectString(10, dialog::kNoItem, ""), 0);
  EXPECT_EQ(d.comboSelectString(10, dialog::kNoItem, "1024X"), 1);
  EXPECT_EQ(d.controlText(10, 30), "1024x768");
  EXPECT_EQ(d.controlText(10, 4), "1024");
  // Not found: the selection stays.
  EXPECT_EQ(d.comboSelectString(10, dialog::kNoItem, "768"), dialog::kNoItem);
  EXPECT_EQ(d.comboSelection(10), 1);
  // Other controls have no items.
  EXPECT_EQ(d.comboAddString(11, "x"), dialog::kNoItem);
  EXPECT_EQ(d.comboSelectString(11, dialog::kNoItem, "x"), dialog::kNoItem);
  EXPECT_EQ(d.controlText(11, 30), "Go");
  EXPECT_EQ(d.controlText(99, 30), "");
  // None of that notified the procedure.
  EXPECT_TRUE(received.empty());

  // The viewer's choice notifies, once per change.
  d.chooseItem(10, 3);
  d.chooseItem(10, 3);
  d.chooseItem(10, 5);   // no such item
  d.chooseItem(10, -1);
  EXPECT_EQ(received, std::vector<std::string>{command(10, dialog::kNotifySelectionChange)});
  EXPECT_EQ(d.controlText(10, 30), "640x480");
}

TEST(DialogLayer, ViewerActionsSendCommands) {
  received.clear();
  dialog::MemoryDialog d(testTemplate(), recordingProc);
  EXPECT_TRUE(d.initialise());
  d.pressControl(12);
  EXPECT_TRUE(checkedWhenNotified);  // the mark toggles before the notification
  d.pressControl(12);
  EXPECT_FALSE(checkedWhenNotified);
  d.pressControl(11);
  d.pressControl(13);  // a group box, a static and a combo box take no press
  d.pressControl(14);
  d.pressControl(10);
  d.pressEnter();
  d.pressEscape();
  const std::vector<std::string> expected = {
      std::to_string(dialog::kInitDialog) + " 0 0",
      command(12, dialog::kNotifyClicked),
      command(12, dialog::kNotifyClicked),
      command(11, dialog::kNotifyClicked),
      command(dialog::kIdOk, dialog::kNotifyClicked),
      command(dialog::kIdCancel, dialog::kNotifyClicked),
  };
  EXPECT_EQ(received, expected);
  EXPECT_FALSE(d.ended());
  // checkButton applies to check boxes only.
  d.checkButton(11, true);
  EXPECT_FALSE(d.isButtonChecked(11));
  d.checkButton(12, true);
  EXPECT_TRUE(d.isButtonChecked(12));
  d.endDialog(42);
  EXPECT_TRUE(d.ended());
  EXPECT_EQ(d.result(), 42);
}

TEST(DialogLayer, ComboGeometry) {
  // The settings dialog's combo box: 165 x 124 px at (90, 72).
  const dialog::Rect control = {90, 72, 165, 124};
  const struct {
    int items;
    int rows;
    bool scrollBar;
  } cases[] = {{0, 1, false}, {1, 1, false}, {6, 6, false}, {7, 6, true}, {40, 6, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    dialog::ComboGeometry g = dialog::comboGeometry(control, c.items);
    EXPECT_EQ(g.field, (dialog::Rect{90, 72, 165, dialog::kComboFieldHeight}));
    EXPECT_EQ(g.visibleRows, c.rows);
    EXPECT_EQ(g.scrollBar, c.scrollBar);
    EXPECT_EQ(g.list.y, g.field.y + g.field.height);
    EXPECT_LE(g.list.y + g.list.height, control.y + control.height);  // inside the control's height
    EXPECT_EQ(g.row(0).y, g.list.y + 1);
    EXPECT_EQ(g.row(c.rows - 1).y + dialog::kListItemHeight, g.list.y + g.list.height - 1);
    if (c.scrollBar) {
      EXPECT_EQ(g.row(0).x + g.row(0).width, g.upArrow.x);  // rows end where the bar starts
      // The thumb runs from the top of the track to its bottom.
      EXPECT_EQ(g.thumb(0, c.items).y, g.track.y);
      const dialog::Rect last = g.thumb(c.items - c.rows, c.items);
      EXPECT_EQ(last.y + last.height, g.track.y + g.track.height);
      EXPECT_GE(last.height, 8);
    } else {
      EXPECT_EQ(g.thumb(0, c.items), dialog::Rect());
    }
  }
}
