// Both programs start the concrete demo up to the frame loop on the generated data: the progress
// lines, the music file only when music is wanted, the warning and the millisecond clock when it is
// missing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/mp3_fixture.h"
#include "support/run_program.h"
#include "support/settings_dialog_driver.h"
#include "support/x_window.h"

namespace {

constexpr int kTimeoutMs = 300000;
const char* const kWarning = "WARNING: Music file ./music/velmora.mp3 not found.\n";

enum class Music { kGenerated, kMissing, kTrap };

// A run folder of the test's own with the generated images, models and script. Music: the generated
// file, none, or a named pipe in its place: a program that touches it either blocks on it and never
// gets to "start.", or refuses it with the warning.
std::string runFolder(const std::string& name, Music music) {
  std::string folder = scratchFilePath(name + "-" + std::to_string(getpid()));
  mkdir(folder.c_str(), 0755);
  for (const char* entry : {"images", "models", "velmora.scr", "resources"}) {
    std::string source = std::string(VELMORA_RUN_DIR) + "/" + entry;
    if (access(source.c_str(), F_OK) == 0) symlink(source.c_str(), (folder + "/" + entry).c_str());
  }
  if (music == Music::kGenerated) {
    symlink((std::string(VELMORA_RUN_DIR) + "/music").c_str(), (folder + "/music").c_str());
  } else if (music == Music::kTrap) {
    mkdir((folder + "/music").c_str(), 0755);
    EXPECT_EQ(mkfifo((folder + "/music/velmora.mp3").c_str(), 0644), 0);
  }
  return folder;
}

ProgramLaunch launchOf(const std::string& program, std::vector<std::string> arguments, Music music) {
  ProgramLaunch launch;
  launch.path = std::string(VELMORA_BIN_DIR) + "/" + program;
  launch.arguments = std::move(arguments);
  launch.workingDirectory = runFolder(program + "-" + launch.arguments.front(), music);
  launch.environment = {"SDL_AUDIODRIVER=dummy"};
  return launch;
}

// Waits for "start." and the window, then presses Escape (or holds Up to run the demo to its end).
ProgramResult runToStart(RunningProgram& program, const std::string& keyAction, const std::string& key) {
  EXPECT_TRUE(program.started());
  EXPECT_TRUE(program.waitForOutput("start.\n", 2, kTimeoutMs)) << program.outputSoFar();
  unsigned long window = waitForWindow(program.pid(), kTimeoutMs);
  EXPECT_NE(window, 0u);
  if (window) sendKey(window, keyAction, key);
  return program.wait(kTimeoutMs);
}

// The text between "demo init start.\n" and "start.\n" (the loading output), or "<missing>",
// without the shadow-map size each scene's light reports as it is made.
std::string loadingOutput(const std::string& out) {
  const std::string begin = "demo init start.\n";
  size_t from = out.find(begin);
  if (from == std::string::npos) return "<missing>";
  from += begin.size();
  size_t to = out.find("start.\n", from);
  if (to == std::string::npos) return "<missing>";
  std::string loading = out.substr(from, to - from);
  const std::string shadowLine = "final shadowmap size is ";
  for (size_t at; (at = loading.find(shadowLine)) != std::string::npos;)
    loading.erase(at, loading.find('\n', at) + 1 - at);
  return loading;
}

}  // namespace

TEST(MainDemoEndToEnd, NoMusicTouchesNoMusicFile) {
  for (const char* program : {"velmora_direct", "velmora"}) {
    SCOPED_TRACE(program);
    RunningProgram running(launchOf(program, {"-nomusic", "-res:320"}, Music::kTrap));
    if (std::string(program) == "velmora") {
      // The settings dialog comes first: "Begin" goes on with the command line's settings.
      unsigned long dialogWindow = waitForSettingsDialog(running.pid(), kTimeoutMs);
      ASSERT_NE(dialogWindow, 0u);
      ASSERT_TRUE(pressSettingsBeginWithKeys(dialogWindow));
    }
    ProgramResult result = runToStart(running, "key", "Escape");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Everything the demo uses is there: nothing is reported while loading, and only once.
    EXPECT_EQ(loadingOutput(result.out), "") << result.out;
    EXPECT_EQ(countOccurrences(result.out, "demo init start.\n"), 1) << result.out;
    EXPECT_EQ(result.out.find("WARNING"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("ERROR"), std::string::npos) << result.out;
  }
}

TEST(MainDemoEndToEnd, MissingMusicWarnsAndRunsOnTheClock) {
  RunningProgram running(launchOf("velmora_direct", {"-res:320"}, Music::kMissing));
  // Holding Up seeks 1.5 s per frame: on the millisecond clock the demo reaches its end and quits.
  ProgramResult result = runToStart(running, "keydown", "Up");
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(loadingOutput(result.out), kWarning) << result.out;
}

TEST(MainDemoEndToEnd, GeneratedMusicPlays) {
  RunningProgram running(launchOf("velmora_direct", {"-res:320"}, Music::kGenerated));
  ProgramResult result = runToStart(running, "key", "Escape");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(loadingOutput(result.out), "") << result.out;
  EXPECT_EQ(result.out.find("WARNING"), std::string::npos) << result.out;
}
