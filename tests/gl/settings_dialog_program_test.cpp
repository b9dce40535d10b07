// The first program's settings dialog, operated with keys and mouse clicks on the test display: it appears after
// the display probe, "End" ends the program before the demo's window exists, Escape, Enter and the
// close request leave it open, and its choices (audio, the display mode) reach the demo. The test
// has an X server of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/settings_dialog.h"
#include "platform/dialog.h"
#include "platform/dialog_window.h"
#include "support/program_run_bounds.h"
#include "support/run_program.h"
#include "support/scratch_files.h"
#include "support/settings_dialog_driver.h"
#include "support/x_server.h"
#include "support/x_window.h"

namespace {

// Clicks and screenshots need a screen of the test's own, of the size ./check's display has.
const bool privateDisplayInUse = usePrivateDisplay(1024, 768);

const char* const kMusicWarning = "WARNING: Music file ./music/velmora.mp3 not found.\n";

// A run folder of the test's own: the generated data linked in, without the music (so a demo that
// wants music warns) and, unless `withResources`, without the dialog's bitmaps.
std::string runFolder(const std::string& name, bool withResources) {
  std::string folder = scratchFilePath(name + "-" + std::to_string(getpid()));
  mkdir(folder.c_str(), 0755);
  for (const char* entry : {"images", "models", "velmora.scr", "resources"}) {
    if (!withResources && std::string(entry) == "resources") continue;
    std::string source = std::string(VELMORA_RUN_DIR) + "/" + entry;
    if (access(source.c_str(), F_OK) == 0) symlink(source.c_str(), (folder + "/" + entry).c_str());
  }
  return folder;
}

ProgramLaunch velmora(const std::string& name, bool withResources = true) {
  ProgramLaunch launch;
  launch.path = std::string(VELMORA_BIN_DIR) + "/velmora";
  launch.workingDirectory = runFolder(name, withResources);
  launch.environment = {"SDL_AUDIODRIVER=dummy"};
  return launch;
}

// Waits for the probe's report and then the dialog's window.
unsigned long waitForDialog(RunningProgram& program) {
  EXPECT_TRUE(program.started());
  EXPECT_TRUE(program.waitForOutput("Render-target size: ", 1, kProgramWindowTimeoutMs)) << program.outputSoFar();
  unsigned long window = waitForSettingsDialog(program.pid(), kProgramWindowTimeoutMs);
  EXPECT_NE(window, 0u) << program.outputSoFar();
  return window;
}

// After "Begin": waits until the demo has loaded and its window is there, and returns the window.
unsigned long waitForDemo(RunningProgram& program) {
  // "demo init start.\n" holds "start.\n" too: the second one is the end of the loading.
  EXPECT_TRUE(program.waitForOutput("start.\n", 2, kProgramStartTimeoutMs)) << program.outputSoFar();
  unsigned long window = waitForWindowTitled(program.pid(), "Velmora", kProgramWindowTimeoutMs);
  EXPECT_NE(window, 0u);
  return window;
}

}  // namespace

TEST(SettingsDialogProgram, AppearsAndEndEndsBeforeTheDemo) {
  RunningProgram program(velmora("dialog-end"));
  unsigned long window = waitForDialog(program);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(windowTitle(window), "Corvane - Velmora");
  WindowSize size = windowSize(window);
  EXPECT_EQ(size.width, 342);
  EXPECT_EQ(size.height, 223);
  std::string error;
  std::unique_ptr<dialog::Bitmap> background =
      dialog::loadBmpFile(std::string(VELMORA_RUN_DIR) + "/resources/bitmap1012.bmp", &error);
  ASSERT_NE(background, nullptr) << error;
  TestImage picture = waitForPicture(
      window, [](const TestImage& i) { return settingsDialogDrawn(i); }, kProgramWindowTimeoutMs);
  writeTestPicture("settings_dialog_program", picture);
  // The title area is the bitmap's; the switches are on; the buttons carry their text.
  int differing = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 342; ++x) {
      const uint8_t* p = picture.at(x, y);
      const uint8_t* b = &background->rgb[(size_t(y) * background->width + x) * 3];
      if (p[0] != b[0] || p[1] != b[1] || p[2] != b[2]) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  for (int id : {kSettingsFullscreenId, kSettingsExactPixelsId, kSettingsAudioId}) {
    EXPECT_TRUE(checkBoxTicked(picture, id)) << id;
  }
  for (int id : {kSettingsBeginId, kSettingsEndId}) {
    const dialog::Rect r = settingsControlRect(id);
    EXPECT_GT(darkPixels(picture, {r.x + 2, r.y + 2, r.width - 4, r.height - 4}), 25) << id;
  }

  ASSERT_TRUE(clickSettingsControl(window, kSettingsEndId));
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Only the probe reported; the demo was never built.
  EXPECT_EQ(countOccurrences(result.out, "Render-target size: "), 1) << result.out;
  EXPECT_NE(result.out.find("Screen effective area size: 1, 1\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("demo init start."), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("WARNING"), std::string::npos) << result.out;
}

TEST(SettingsDialogProgram, EscapeEnterAndCloseLeaveItOpen) {
  // Without its bitmaps the dialog says so and shows a plain background.
  RunningProgram program(velmora("dialog-keys", false));
  unsigned long window = waitForDialog(program);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(sendKey(window, "key", "Escape"));
  ASSERT_TRUE(sendKey(window, "key", "Return"));
  ASSERT_TRUE(sendCloseRequest(window));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(program.running());
  EXPECT_EQ(waitForSettingsDialog(program.pid(), 1000), window);
  TestImage picture = captureWindow(window);
  writeTestPicture("settings_dialog_program_plain", picture);
  EXPECT_EQ(pixelsOfColour(picture, {0, 0, 342, 60}, 212, 208, 200), 342 * 60);
  ASSERT_TRUE(clickSettingsControl(window, kSettingsEndId));
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(countOccurrences(result.out, "WARNING: Dialog bitmap ./resources/bitmap1012.bmp not loaded: "), 1)
      << result.out;
  EXPECT_EQ(result.out.find("demo init start."), std::string::npos) << result.out;
}

// "Begin" as it stands starts the demo with music (it warns that the file is missing); with Audio
// switched off first, it runs on the millisecond clock and never looks for the file.
TEST(SettingsDialogProgram, AudioSwitchReachesTheDemo) {
  for (bool audioOff : {false, true}) {
    SCOPED_TRACE(audioOff ? "audio off" : "audio on");
    RunningProgram program(velmora(audioOff ? "dialog-audio-off" : "dialog-audio-on"));
    unsigned long window = waitForDialog(program);
    ASSERT_NE(window, 0u);
    if (audioOff) {
      ASSERT_TRUE(clickSettingsControl(window, kSettingsAudioId));
      waitForPicture(
          window, [](const TestImage& i) { return !checkBoxTicked(i, kSettingsAudioId); }, kProgramWindowTimeoutMs);
    }
    ASSERT_TRUE(clickSettingsControl(window, kSettingsBeginId));
    unsigned long demo = waitForDemo(program);
    ASSERT_NE(demo, 0u);
    ASSERT_TRUE(sendKey(demo, "key", "Escape"));
    ProgramResult result = program.wait(kProgramEndTimeoutMs);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(countOccurrences(result.out, kMusicWarning), audioOff ? 0 : 1) << result.out;
    // The probe and the demo reported; Xvfb's one mode is not 800x600, so the demo keeps 800 x 600.
    EXPECT_EQ(countOccurrences(result.out, "Render-target size: "), 2) << result.out;
    EXPECT_NE(result.out.find("Screen effective area size: 800, 600\n"), std::string::npos) << result.out;
  }
}

// The test display offers one mode, its own size: choosing it in the drop-down list opens the demo
// at that size.
TEST(SettingsDialogProgram, ChosenModeSizesTheDemoWindow) {
  RunningProgram program(velmora("dialog-mode"));
  unsigned long window = waitForDialog(program);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(clickSettingsControl(window, kSettingsModeListId));
  const dialog::ComboGeometry list = dialog::comboGeometry(settingsControlRect(kSettingsModeListId), 1);
  TestImage open = waitForPicture(
      window, [&](const TestImage& i) { return darkPixels(i, list.row(0)) > 15; }, kProgramWindowTimeoutMs);
  writeTestPicture("settings_dialog_program_list", open);
  ASSERT_TRUE(clickAt(window, list.row(0).x + 20, list.row(0).y + 7));
  ASSERT_TRUE(clickSettingsControl(window, kSettingsBeginId));
  unsigned long demo = waitForDemo(program);
  ASSERT_NE(demo, 0u);
  WindowSize size = windowSize(demo);
  EXPECT_EQ(size.width, 1024);
  EXPECT_EQ(size.height, 768);
  sendKey(demo, "key", "Escape");
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Screen effective area size: 1024, 768\n"), std::string::npos) << result.out;
}

// The chosen size is not checked against the screen: with "-res:1280" standing (the display's one
// mode is neither 800x600 nor 800x576), "Begin" asks for a full screen of 1280 x 1024 on a
// 1024 x 768 display, and the program ends with its message and code 3.
TEST(SettingsDialogProgram, FullScreenSizeTheScreenLacksEndsWithCodeThree) {
  ProgramLaunch launch = velmora("dialog-too-big");
  launch.arguments = {"-res:1280"};
  RunningProgram program(launch);
  unsigned long window = waitForDialog(program);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(pressSettingsBeginWithKeys(window));
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
  EXPECT_NE(result.err.find("Error: Unable to create OpenGL screen:"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("demo init start."), std::string::npos) << result.out;
}
