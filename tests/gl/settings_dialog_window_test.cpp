// The settings dialog in a real window of this process, with a display-mode list of the test's own:
// the main thread runs the dialog while a second thread acts as the viewer (mouse
// clicks, keys) and takes screenshots, written under the test-picture folder. The test has an X
// server of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <SDL.h>

#include "framework/settings_dialog.h"
#include "framework/startup_settings.h"
#include "platform/dialog_window.h"
#include "support/run_program.h"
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

bool watchedProc(dialog::Dialog* d, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (abandon) {
    d->endDialog(kAbandoned);
    return true;
  }
  return settingsDialogProc(d, message, wParam, lParam);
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

// The label part of check box `id` (right of its square).
dialog::Rect labelOf(int id) {
  const dialog::Rect r = settingsControlRect(id);
  return {r.x + dialog::kCheckBoxSize + 1, r.y, r.width - dialog::kCheckBoxSize - 1, r.height};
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
    // Keys: Down twice, Up once: 1152x864. Tab three times reaches Fullscreen, Space switches it off.
    for (const char* key : {"Down", "Down", "Up", "Tab", "Tab", "Tab", "space"}) {
      ASSERT_TRUE(sendKey(window, "key", key));
    }
    // Escape, Enter and the close request do not end the dialog.
    ASSERT_TRUE(sendKey(window, "key", "Escape"));
    ASSERT_TRUE(sendKey(window, "key", "Return"));
    ASSERT_TRUE(sendCloseRequest(window));
    // The mouse switches Audio off.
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

TEST(SettingsDialogWindow, WorksWithoutFontAndBitmap) {
  Modes modes({{800, 600, 32, 60}, {1280, 720, 32, 60}});
  applyStartupDefaults();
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
  const char* display = getenv("DISPLAY");
  std::string saved = display ? display : "";
  setenv("DISPLAY", ":31999", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  testing::internal::CaptureStderr();
  int result = dialog::runDialogWindow(settingsDialogTemplate(), settingsDialogProc, withBitmaps());
  std::string err = testing::internal::GetCapturedStderr();
  setenv("DISPLAY", saved.c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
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
