// The settings dialog in a real window of this process, with a display-mode list of the test's own:
// the main thread runs the dialog while a second thread acts as the viewer (mouse
// clicks, keys) and takes screenshots, written under the test-picture folder. The test has an X
// server of its own, and starts two more (of depth 24 and 16) for the screen's own modes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <thread>

#include <SDL.h>

#include "framework/settings_dialog.h"
#include "framework/startup_settings.h"
#include "platform/dialog_window.h"
#include "support/font_config.h"
#include "support/run_program.h"
#include "support/scoped_environment.h"
#include "support/settings_dialog_driver.h"
#include "support/x_server.h"
#include "support/x_window.h"

namespace {

// Clicks and screenshots need a screen of the test's own.
const bool privateDisplayInUse = usePrivateDisplay(1024, 768);

constexpr int kTimeoutMs = 30000;
const std::string kBitmapFolder = std::string(VELMORA_RUN_DIR) + "/resources";

// When the viewer thread gives up, the dialog ends at its next message with this result.
std::atomic<bool> abandon{false};
constexpr int kAbandoned = -2;

// What the screen offered ("<width>x<height>@<bits>") and what the mode list held once the dialog
// was set up.
std::vector<std::string> modesOffered, modesListed;

bool watchedProc(dialog::Dialog* d, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (abandon) {
    d->endDialog(kAbandoned);
    return true;
  }
  const bool handled = settingsDialogProc(d, message, wParam, lParam);
  if (message == dialog::kInitDialog) {
    modesOffered.clear();
    modesListed.clear();
    dialog::DisplayMode m;
    for (int i = 0; dialog::enumDisplayMode(i, &m); ++i) {
      modesOffered.push_back(std::to_string(m.width) + "x" + std::to_string(m.height) + "@" +
                             std::to_string(m.bitsPerPixel));
    }
    for (int i = 0; i < d->comboCount(kSettingsModeListId); ++i) modesListed.push_back(d->comboItem(kSettingsModeListId, i));
  }
  return handled;
}

// Runs the settings dialog on this thread while `viewer` acts on its window from another one.
// Returns the dialog's result.
int runWithViewer(const dialog::WindowOptions& options, const std::function<void(unsigned long)>& viewer) {
  abandon = false;
  std::thread thread([&] {
    unsigned long window = waitForSettingsDialog(getpid(), kTimeoutMs);
    EXPECT_NE(window, 0u) << "the dialog window did not appear";
    if (window) viewer(window);
    if (::testing::Test::HasFailure()) {
      // Whatever failed, the dialog must not wait forever: the close request reaches the procedure.
      abandon = true;
      SDL_Event quit;
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  int result = dialog::runDialogWindow(settingsDialogTemplate(), watchedProc, options);
  thread.join();
  return result;
}

dialog::WindowOptions withBitmaps() {
  dialog::WindowOptions options;
  options.bitmapFolder = kBitmapFolder;
  return options;
}

std::vector<dialog::DisplayMode> manyModes() {
  std::vector<dialog::DisplayMode> modes;
  const int sizes[][2] = {{1600, 1200}, {1280, 1024}, {1280, 960}, {1280, 800}, {1280, 720}, {1152, 864},
                          {1024, 768}, {800, 600},   {800, 576},  {720, 480},  {640, 480}};
  for (const auto& s : sizes) {
    modes.push_back({s[0], s[1], 32, 60});
    modes.push_back({s[0], s[1], 16, 60});  // not listed
    modes.push_back({s[0], s[1], 32, 75});  // listed once
  }
  return modes;
}

class Modes {
 public:
  explicit Modes(std::vector<dialog::DisplayMode> modes) : modes_(std::move(modes)) {
    dialog::substituteDisplayModes(&modes_);
  }
  ~Modes() { dialog::substituteDisplayModes(nullptr); }

 private:
  std::vector<dialog::DisplayMode> modes_;
};

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

dialog::Rect shrink(const dialog::Rect& r, int by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

// Pixels inside `r` (which lies within both pictures) whose colour differs between them.
int differingPixels(const TestImage& a, const TestImage& b, const dialog::Rect& r) {
  int count = 0;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      if (!std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y))) ++count;
    }
  }
  return count;
}

// The label part of check box `id` (right of its square).
dialog::Rect labelOf(int id) {
  const dialog::Rect r = settingsControlRect(id);
  return {r.x + dialog::kCheckBoxSize + 1, r.y, r.width - dialog::kCheckBoxSize - 1, r.height};
}

const int kCheckBoxIds[] = {kSettingsFullscreenId, kSettingsExactPixelsId, kSettingsAudioId};

// The dialog's picture once it has been drawn and left alone for a moment.
TestImage settledPicture(unsigned long window) {
  waitForPicture(window, [](const TestImage& i) { return settingsDialogDrawn(i); }, kTimeoutMs);
  settle();
  return captureWindow(window);
}

// Which control shows the keyboard focus: the mode field by its highlight, a push button by its
// dotted frame 3 px inside its edge, a check box by its dotted frame along its top row. 0 when none
// does, -1 when several do.
int focusedControl(const TestImage& i) {
  std::vector<int> found;
  const dialog::Rect field = dialog::comboGeometry(settingsControlRect(kSettingsModeListId), 0).field;
  if (pixelsOfColour(i, field, 10, 36, 106) > 100) found.push_back(kSettingsModeListId);
  for (int id : {kSettingsBeginId, kSettingsEndId}) {
    const dialog::Rect r = settingsControlRect(id);
    if (darkPixels(i, {r.x + 3, r.y + 3, r.width - 6, 1}) > r.width / 4) found.push_back(id);
  }
  for (int id : kCheckBoxIds) {
    const dialog::Rect r = settingsControlRect(id);
    if (darkPixels(i, {r.x, r.y, r.width, 1}) > 5) found.push_back(id);
  }
  return found.size() == 1 ? found[0] : (found.empty() ? 0 : -1);
}

// Waits until the focus shows on control `id`; the picture.
TestImage focusOn(unsigned long window, int id) {
  TestImage i = waitForPicture(window, [&](const TestImage& p) { return focusedControl(p) == id; }, kTimeoutMs);
  EXPECT_EQ(focusedControl(i), id);
  return i;
}

bool pressTab(unsigned long window, bool shift) {
  if (!shift) return sendKey(window, "key", "Tab");
  return sendKey(window, "keydown", "Shift_L") && sendKey(window, "key", "Tab") && sendKey(window, "keyup", "Shift_L");
}

// The smallest rectangle around the pixels of `r` for which `test` holds; empty when there are none.
dialog::Rect boundsOf(const TestImage& image, const dialog::Rect& r,
                      const std::function<bool(const uint8_t* pixel, int x, int y)>& test) {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, image.height); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, image.width); ++x) {
      if (!test(image.at(x, y), x, y)) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return left > right ? dialog::Rect() : dialog::Rect{left, top, right - left + 1, bottom - top + 1};
}

// Text ink at half coverage or more: light text on the highlight, dark text on white or the face.
bool lightInk(const uint8_t* p, int, int) { return p[0] > (10 + 255) / 2; }
bool darkInk(const uint8_t* p, int, int) { return p[0] < 128; }

// True when `inner` lies inside `frame` with at least one clear pixel between it and each of the
// frame's lines.
::testing::AssertionResult clearOfFrame(const dialog::Rect& inner, const dialog::Rect& frame) {
  const bool clear = inner.width > 0 && frame.width > 0 && inner.x >= frame.x + 2 && inner.y >= frame.y + 2 &&
                     inner.x + inner.width <= frame.x + frame.width - 2 &&
                     inner.y + inner.height <= frame.y + frame.height - 2;
  if (clear) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "text at (" << inner.x << ", " << inner.y << ") " << inner.width << " x "
                                       << inner.height << ", frame at (" << frame.x << ", " << frame.y << ") "
                                       << frame.width << " x " << frame.height;
}

}  // namespace

TEST(SettingsDialogWindow, MouseAndKeyboardChooseTheSettings) {
  Modes modes(manyModes());
  applyStartupDefaults();
  const dialog::Rect comboRect = settingsControlRect(kSettingsModeListId);
  const dialog::ComboGeometry list = dialog::comboGeometry(comboRect, 11);
  ASSERT_TRUE(list.scrollBar);
  ASSERT_EQ(list.visibleRows, 6);
  std::string error;
  std::unique_ptr<dialog::Bitmap> background = dialog::loadBmpFile(kBitmapFolder + "/bitmap1012.bmp", &error);
  ASSERT_NE(background, nullptr) << error;

  int result = runWithViewer(withBitmaps(), [&](unsigned long window) {
    EXPECT_EQ(windowTitle(window), "Corvane - Velmora");
    WindowSize size = windowSize(window);
    EXPECT_EQ(size.width, 342);
    EXPECT_EQ(size.height, 223);

    // The first picture: the background bitmap, the three switches on, 800x576 chosen.
    TestImage first = waitForPicture(window, [](const TestImage& i) { return settingsDialogDrawn(i); },
                                     kTimeoutMs);
    writeTestPicture("settings_dialog_window_opened", first);
    ASSERT_EQ(first.width, 342);
    // Once drawn, centred on the 1024 x 768 screen, and so asked of a window manager.
    const WindowPlacement placement = windowPlacement(window);
    EXPECT_EQ((std::vector<int>{placement.x, placement.y}), (std::vector<int>{341, 272}));
    EXPECT_TRUE(placement.positionHinted);
    EXPECT_EQ((std::vector<int>{placement.hintedX, placement.hintedY}), (std::vector<int>{341, 272}));
    for (auto [x, y] : {std::pair{5, 5}, {171, 20}, {330, 150}, {20, 185}, {300, 60}}) {
      const uint8_t* p = first.at(x, y);
      const uint8_t* b = &background->rgb[(size_t(y) * background->width + x) * 3];
      EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{b[0], b[1], b[2]})) << x << "," << y;
    }
    for (int id : {kSettingsFullscreenId, kSettingsExactPixelsId, kSettingsAudioId}) {
      EXPECT_TRUE(checkBoxTicked(first, id)) << id;
      EXPECT_GT(darkPixels(first, labelOf(id)), 25) << "no label text on " << id;
    }
    for (int id : {kSettingsBeginId, kSettingsEndId}) {
      const dialog::Rect r = shrink(settingsControlRect(id), 2);
      EXPECT_GT(pixelsOfColour(first, r, 212, 208, 200), r.width * r.height / 2) << id;
      EXPECT_GT(darkPixels(first, r), 25) << "no button text on " << id;
    }
    // The mode list has the focus: its text is white on the highlight.
    const dialog::Rect field = shrink(list.field, 3);
    EXPECT_GT(pixelsOfColour(first, field, 10, 36, 106), 100);
    EXPECT_GT(pixelsOfColour(first, field, 255, 255, 255), 20);

    // A click on the field opens the list at the chosen item (the sixth row shows 800x576).
    ASSERT_TRUE(clickSettingsControl(window, kSettingsModeListId));
    TestImage open = waitForPicture(
        window, [&](const TestImage& i) { return pixelsOfColour(i, list.row(5), 10, 36, 106) > 100; }, kTimeoutMs);
    writeTestPicture("settings_dialog_window_list", open);
    EXPECT_GT(pixelsOfColour(open, list.row(5), 10, 36, 106), 100);
    EXPECT_GT(darkPixels(open, list.row(0)), 15);  // unlit rows show their text in black
    EXPECT_GT(pixelsOfColour(open, list.track, 212, 208, 200), 20);  // the scroll bar

    // Three clicks on the up arrow bring the first item in view; the fifth row is 1280x720.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(clickAt(window, list.upArrow.x + 8, list.upArrow.y + 8));
    settle();
    ASSERT_TRUE(clickAt(window, list.row(4).x + 20, list.row(4).y + 7));
    settle();
    // Keys: Down twice, Up once: 1152x864. The mouse switches Fullscreen off.
    for (const char* key : {"Down", "Down", "Up"}) ASSERT_TRUE(sendKey(window, "key", key));
    ASSERT_TRUE(clickSettingsControl(window, kSettingsFullscreenId));
    // Escape, Enter and the close request do not end the dialog.
    ASSERT_TRUE(sendKey(window, "key", "Escape"));
    ASSERT_TRUE(sendKey(window, "key", "Return"));
    ASSERT_TRUE(sendCloseRequest(window));
    // And Audio.
    ASSERT_TRUE(clickSettingsControl(window, kSettingsAudioId));
    TestImage chosen = waitForPicture(
        window,
        [](const TestImage& i) {
          return !checkBoxTicked(i, kSettingsAudioId) && !checkBoxTicked(i, kSettingsFullscreenId);
        },
        kTimeoutMs);
    writeTestPicture("settings_dialog_window_chosen", chosen);
    ASSERT_GT(chosen.width, 0);
    EXPECT_FALSE(checkBoxTicked(chosen, kSettingsFullscreenId));
    EXPECT_TRUE(checkBoxTicked(chosen, kSettingsExactPixelsId));
    EXPECT_FALSE(checkBoxTicked(chosen, kSettingsAudioId));
    // The list is closed again: the background shows where its rows were.
    int changed = 0;
    for (int y = list.row(5).y; y < list.row(5).y + list.row(5).height; ++y) {
      for (int x = list.row(5).x; x < list.row(5).x + list.row(5).width; ++x) {
        const uint8_t* p = chosen.at(x, y);
        const uint8_t* b = &background->rgb[(size_t(y) * background->width + x) * 3];
        if (p[0] != b[0] || p[1] != b[1] || p[2] != b[2]) ++changed;
      }
    }
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(windowsOfProcess(getpid()).empty());

    ASSERT_TRUE(clickSettingsControl(window, kSettingsBeginId));
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(startupWidth, 1152);
  EXPECT_EQ(startupHeight, 864);
  EXPECT_FALSE(startupWideDisplay);
  EXPECT_FALSE(startupFullscreen);
  EXPECT_TRUE(startupExactPixels);
  EXPECT_FALSE(startupMusic);
  // The window is gone and SDL's video is shut down, so the demo's OpenGL window can open.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_TRUE(windowsOfProcess(getpid()).empty());
}

// Tab and Shift+Tab visit the mode list, Begin and End alone; a check box takes the focus only from
// a click, and Tab moves on from it to the tab stop after it, Shift+Tab to the one before.
TEST(SettingsDialogWindow, TabVisitsOnlyTheModeListBeginAndEnd) {
  Modes modes(manyModes());
  applyStartupDefaults();
  int result = runWithViewer(withBitmaps(), [&](unsigned long window) {
    focusOn(window, kSettingsModeListId);
    const struct {
      bool shift;
      int focus;
    } steps[] = {{false, kSettingsBeginId},     {false, kSettingsEndId}, {false, kSettingsModeListId},
                 {true, kSettingsEndId},        {true, kSettingsBeginId}, {true, kSettingsModeListId},
                 {false, kSettingsBeginId}};
    for (const auto& step : steps) {
      ASSERT_TRUE(pressTab(window, step.shift));
      focusOn(window, step.focus);
    }
    ASSERT_TRUE(clickSettingsControl(window, kSettingsFullscreenId));
    focusOn(window, kSettingsFullscreenId);
    ASSERT_TRUE(pressTab(window, false));
    focusOn(window, kSettingsModeListId);
    ASSERT_TRUE(clickSettingsControl(window, kSettingsAudioId));
    focusOn(window, kSettingsAudioId);
    ASSERT_TRUE(pressTab(window, true));
    focusOn(window, kSettingsEndId);
    // Space presses the focused "End".
    ASSERT_TRUE(sendKey(window, "key", "space"));
  });
  EXPECT_EQ(result, 0);
  // Only the clicks switched anything.
  EXPECT_FALSE(startupFullscreen);
  EXPECT_TRUE(startupExactPixels);
  EXPECT_FALSE(startupMusic);
}

// The focus frame keeps a clear pixel between itself and the text: in the mode field, whose text
// also stays where the open list shows the same item, and on each check box.
TEST(SettingsDialogWindow, FocusFramesKeepClearOfTheText) {
  Modes modes(manyModes());
  applyStartupDefaults();
  const dialog::ComboGeometry list = dialog::comboGeometry(settingsControlRect(kSettingsModeListId), 11);
  int result = runWithViewer(withBitmaps(), [&](unsigned long window) {
    // The focused field: text in the highlight's colour inside a dotted frame of the same colour
    // along the highlight's edge.
    const TestImage field = settledPicture(window);
    writeTestPicture("settings_dialog_window_focus_field", field);
    const dialog::Rect highlight = boundsOf(field, list.field, [](const uint8_t* p, int, int) {
      return std::abs(p[0] - 10) <= 8 && std::abs(p[1] - 36) <= 8 && std::abs(p[2] - 106) <= 8;
    });
    ASSERT_GT(highlight.width, 0);
    EXPECT_GT(countPixels(field, {highlight.x, highlight.y, highlight.width, 1},
                          [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }),
              highlight.width / 3)
        << "no focus frame along the highlight's top";
    const dialog::Rect inside = {highlight.x + 1, highlight.y + 1, highlight.width - 2, highlight.height - 2};
    const dialog::Rect fieldText = boundsOf(field, inside, lightInk);
    EXPECT_TRUE(clearOfFrame(fieldText, highlight));

    // Space opens the list at the chosen item (800x576, the ninth, in the sixth row); its text starts
    // in the same column as the field's, and so does the field's own while the list is open.
    ASSERT_TRUE(sendKey(window, "key", "space"));
    waitForPicture(window, [&](const TestImage& i) { return pixelsOfColour(i, list.row(5), 10, 36, 106) > 100; },
                   kTimeoutMs);
    settle();
    const TestImage open = captureWindow(window);
    writeTestPicture("settings_dialog_window_focus_list", open);
    const dialog::Rect rowText = boundsOf(open, list.row(5), lightInk);
    const dialog::Rect openFieldText = boundsOf(open, inside, darkInk);
    ASSERT_GT(rowText.width, 0);
    EXPECT_EQ(rowText.x, fieldText.x);
    EXPECT_EQ(rowText.width, fieldText.width);
    EXPECT_EQ(openFieldText.x, fieldText.x);
    EXPECT_EQ(openFieldText.width, fieldText.width);
    ASSERT_TRUE(sendKey(window, "key", "space"));

    // Each check box, focused by a click and then left with Tab: the frame is what differs between
    // the two pictures, the text what the second shows.
    for (int id : kCheckBoxIds) {
      SCOPED_TRACE(id);
      const dialog::Rect r = settingsControlRect(id);
      ASSERT_TRUE(clickSettingsControl(window, id));
      focusOn(window, id);
      settle();
      const TestImage focused = captureWindow(window);
      writeTestPicture("settings_dialog_window_focus_" + std::to_string(id), focused);
      ASSERT_TRUE(pressTab(window, false));
      focusOn(window, kSettingsModeListId);
      settle();
      const TestImage left = captureWindow(window);
      const dialog::Rect frame = boundsOf(focused, r, [&](const uint8_t* p, int x, int y) {
        const uint8_t* q = left.at(x, y);
        return p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
      });
      const dialog::Rect label = {r.x + dialog::kCheckBoxSize, r.y, r.width - dialog::kCheckBoxSize, r.height};
      EXPECT_TRUE(clearOfFrame(boundsOf(left, label, darkInk), frame));
    }
    ASSERT_TRUE(clickSettingsControl(window, kSettingsBeginId));
  });
  EXPECT_EQ(result, 1);
}

// Only 32-bit modes are listed. SDL offers an X screen's size at the bits per pixel of its depth:
// 32 for a screen of depth 24, 16 for one of depth 16, whose mode list so stays empty.
TEST(SettingsDialogWindow, ListsOnlyTheScreensThirtyTwoBitModes) {
  const struct {
    int depth;
    std::vector<std::string> offered, listed;
  } cases[] = {{24, {"1024x768@32"}, {"1024x768"}}, {16, {"1024x768@16"}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    PrivateXServer server(1024, 768, c.depth);
    ASSERT_TRUE(server.started());
    ScopedEnvironment display("DISPLAY", server.display());
    applyStartupDefaults();
    int result = runWithViewer(withBitmaps(), [&](unsigned long window) {
      settledPicture(window);
      // The open list shows the listed size in its first row, or an empty row.
      const dialog::ComboGeometry list =
          dialog::comboGeometry(settingsControlRect(kSettingsModeListId), static_cast<int>(c.listed.size()));
      ASSERT_TRUE(sendKey(window, "key", "space"));
      const TestImage open = waitForPicture(
          window, [&](const TestImage& i) { return darkPixels(i, {list.list.x, list.list.y, list.list.width, 1}) > 100; },
          kTimeoutMs);
      writeTestPicture("settings_dialog_window_depth" + std::to_string(c.depth), open);
      EXPECT_EQ(darkPixels(open, list.row(0)) > 10, !c.listed.empty());
      ASSERT_TRUE(sendKey(window, "key", "space"));
      ASSERT_TRUE(clickSettingsControl(window, kSettingsEndId));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(modesOffered, c.offered);
    EXPECT_EQ(modesListed, c.listed);
    // Neither 800x600 nor 800x576: the size stays.
    EXPECT_EQ(startupWidth, 800);
    EXPECT_EQ(startupHeight, 600);
  }
}

// DejaVu Sans found through fontconfig in a folder of its own under another name draws the same
// dialog as the file at the fixed path, which is used when fontconfig knows no font. When
// fontconfig answers with another face (DejaVu Serif under another path), that face draws the text
// although the fixed path's file is there.
TEST(SettingsDialogWindow, FindsTheFontThroughFontconfig) {
  Modes modes(manyModes());
  auto firstPicture = [&](const dialog::WindowOptions& options, TestImage* picture) {
    applyStartupDefaults();
    testing::internal::CaptureStdout();
    int result = runWithViewer(options, [&](unsigned long window) {
      *picture = settledPicture(window);
      ASSERT_TRUE(clickSettingsControl(window, kSettingsEndId));
    });
    EXPECT_EQ(result, 0);
    return testing::internal::GetCapturedStdout();
  };
  TestImage fixedPath, elsewhere;
  {
    ScopedEnvironment config("FONTCONFIG_FILE", writeFontConfig("none", {}));
    EXPECT_EQ(firstPicture(withBitmaps(), &fixedPath), "");
  }
  ScopedEnvironment config("FONTCONFIG_FILE",
                           writeFontConfig("elsewhere", {{kSystemDejaVuSans, "not/dejavu/Face.ttf"}}));
  dialog::WindowOptions options = withBitmaps();
  options.fontPath = "/nonexistent/DejaVuSans.ttf";
  EXPECT_EQ(firstPicture(options, &elsewhere), "");
  writeTestPicture("settings_dialog_window_fontconfig", elsewhere);
  for (int id : {kSettingsBeginId, kSettingsEndId}) {
    EXPECT_GT(darkPixels(elsewhere, shrink(settingsControlRect(id), 2)), 25) << "no text on " << id;
  }
  EXPECT_TRUE(elsewhere.rgba == fixedPath.rgba) << "the two fonts draw different dialogs";

  TestImage serif;
  ScopedEnvironment serifConfig("FONTCONFIG_FILE",
                                writeFontConfig("serif", {{kSystemDejaVuSerif, "another/Face.ttf"}}));
  EXPECT_EQ(firstPicture(withBitmaps(), &serif), "");
  writeTestPicture("settings_dialog_window_fontconfig_serif", serif);
  for (int id : {kSettingsBeginId, kSettingsEndId}) {
    const dialog::Rect text = shrink(settingsControlRect(id), 2);
    EXPECT_GT(darkPixels(serif, text), 25) << "no text on " << id;
    EXPECT_GT(differingPixels(serif, fixedPath, text), 25) << "the fixed path's face on " << id;
  }
}

TEST(SettingsDialogWindow, WorksWithoutFontAndBitmap) {
  Modes modes({{800, 600, 32, 60}, {1280, 720, 32, 60}});
  applyStartupDefaults();
  // Fontconfig knows no font and the fixed path has none.
  ScopedEnvironment config("FONTCONFIG_FILE", writeFontConfig("no-fonts", {}));
  dialog::WindowOptions options;
  options.fontPath = "/nonexistent/DejaVuSans.ttf";
  options.bitmapFolder = "/nonexistent";
  testing::internal::CaptureStdout();
  int result = runWithViewer(options, [&](unsigned long window) {
    TestImage plain = waitForPicture(window, [](const TestImage& i) { return settingsDialogDrawn(i); },
                                     kTimeoutMs);
    writeTestPicture("settings_dialog_window_plain", plain);
    // The plain face colour where the bitmap would be, and no text on the buttons.
    EXPECT_EQ(pixelsOfColour(plain, {0, 0, 342, 60}, 212, 208, 200), 342 * 60);
    EXPECT_EQ(darkPixels(plain, shrink(settingsControlRect(kSettingsBeginId), 2)), 0);
    // Still working: Down chooses 1280x720 in the focused mode list, the mouse switches Audio off,
    // then "End".
    ASSERT_TRUE(sendKey(window, "key", "Down"));
    ASSERT_TRUE(clickSettingsControl(window, kSettingsAudioId));
    waitForPicture(window, [](const TestImage& i) { return !checkBoxTicked(i, kSettingsAudioId); }, kTimeoutMs);
    ASSERT_TRUE(clickSettingsControl(window, kSettingsEndId));
  });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(startupMusic);
  EXPECT_EQ(startupWidth, 1280);
  EXPECT_TRUE(startupWideDisplay);
  EXPECT_NE(out.find("WARNING: Dialog font /nonexistent/DejaVuSans.ttf not loaded: "), std::string::npos) << out;
  EXPECT_EQ(countOccurrences(out, "WARNING: Dialog bitmap /nonexistent/bitmap1012.bmp not loaded: "), 1) << out;
}

TEST(SettingsDialogWindow, NoDisplayMeansNoDialog) {
  testing::internal::CaptureStderr();
  int result = 0;
  {
    ScopedEnvironment display("DISPLAY", ":31999");
    ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    result = dialog::runDialogWindow(settingsDialogTemplate(), settingsDialogProc, withBitmaps());
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(err.find("Error: Unable to open the dialog window: "), 0u) << err;
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// The generator's two bitmaps: 342 x 226, 24 bits per pixel, uncompressed, the same picture.
TEST(SettingsDialogBitmaps, TwoIdenticalUncompressed24BitPictures) {
  std::unique_ptr<dialog::Bitmap> shown, spare;
  for (auto [id, bitmap] : {std::pair{1012, &shown}, {1013, &spare}}) {
    const std::string path = kBitmapFolder + "/bitmap" + std::to_string(id) + ".bmp";
    std::string error;
    *bitmap = dialog::loadBmpFile(path, &error);
    ASSERT_NE(*bitmap, nullptr) << path << ": " << error;
    EXPECT_EQ((*bitmap)->width, 342);
    EXPECT_EQ((*bitmap)->height, 226);
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char header[34] = {};
    EXPECT_EQ(fread(header, 1, sizeof header, file), sizeof header);
    fclose(file);
    EXPECT_EQ(header[28] | header[29] << 8, 24);                                    // bits per pixel
    EXPECT_EQ(header[30] | header[31] << 8 | header[32] << 16 | header[33] << 24, 0);  // no compression
  }
  EXPECT_EQ(shown->rgb, spare->rgb);
}
