// Both programs start the concrete demo up to the frame loop on the generated data: the progress
// lines, the music file only when music is wanted, the warning and the millisecond clock when it is
// missing. Where a test has many cases, one runs as a child and the others run the demo's init in
// this process.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/timer.h"
#include "framework/main_demo.h"
#include "hold_display.h"
#include "support/mp3_fixture.h"
#include "support/program_run_bounds.h"
#include "support/scratch_files.h"
#include "support/run_program.h"
#include "support/settings_dialog_driver.h"
#include "support/x_window.h"

namespace {

const char* const kWarning = "WARNING: Music file ./music/velmora.mp3 not found.\n";

// The tick source of the demo clock in the cases that run in this process.
uint32_t ticksNow = 0;
uint32_t testTicks() { return ticksNow; }

enum class Music { kGenerated, kMissing, kTrap, kFolder, kTruncated, kText };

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
  } else if (music != Music::kMissing) {
    mkdir((folder + "/music").c_str(), 0755);
    const std::string file = folder + "/music/velmora.mp3";
    if (music == Music::kTrap) {
      EXPECT_EQ(mkfifo(file.c_str(), 0644), 0);
    } else if (music == Music::kFolder) {
      mkdir(file.c_str(), 0755);
    } else if (music == Music::kText) {
      EXPECT_TRUE(writeBytes(file, {'I', 'D', '3', ' ', 'n', 'o', 't', '\n'}));
    } else if (music == Music::kTruncated) {
      std::vector<unsigned char> mp3 = encodeToneMp3(3.0, 44100, 2);
      mp3.resize(mp3.size() / 2);
      EXPECT_TRUE(writeBytes(file, mp3));
    }
  }
  return folder;
}

// Replaces the images/ link of a run folder with a folder of links to each generated image, and puts
// a named pipe in place of each of `pipes`.
void pipesInImages(const std::string& folder, const std::vector<std::string>& pipes) {
  const std::string images = folder + "/images", source = std::string(VELMORA_RUN_DIR) + "/images";
  unlink(images.c_str());
  mkdir(images.c_str(), 0755);
  if (DIR* dir = opendir(source.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name[0] != '.') symlink((source + "/" + name).c_str(), (images + "/" + name).c_str());
    }
    closedir(dir);
  }
  for (const std::string& name : pipes) {
    unlink((images + "/" + name).c_str());
    EXPECT_EQ(mkfifo((images + "/" + name).c_str(), 0644), 0);
  }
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
  EXPECT_TRUE(program.waitForOutput("start.\n", 2, kProgramStartTimeoutMs)) << program.outputSoFar();
  unsigned long window = waitForWindow(program.pid(), kProgramWindowTimeoutMs);
  EXPECT_NE(window, 0u);
  if (window) sendKey(window, keyAction, key);
  return program.wait(keyAction == "keydown" ? kRunToTheEndTimeoutMs : kProgramEndTimeoutMs);
}

// Waits for `awaited` on the program's output and for its window, lets it play for 1.5 s, then presses
// Escape: the program must still be running then and end with exit code 0.
ProgramResult playsUntilEscape(RunningProgram& program, const std::string& awaited) {
  EXPECT_TRUE(program.waitForOutput(awaited, 1, kProgramStartTimeoutMs)) << program.outputSoFar();
  unsigned long window = waitForWindow(program.pid(), kProgramWindowTimeoutMs);
  EXPECT_NE(window, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(program.running());
  if (window) sendKey(window, "key", "Escape");
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result;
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
      unsigned long dialogWindow = waitForSettingsDialog(running.pid(), kProgramWindowTimeoutMs);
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

// Without a sound device the music plays silently on its clock and one line says so, with SDL's
// reason; the sound library's own error lines stay off the terminal. SDL's ALSA driver is made to
// find no device whatever the machine has: the sound library reads a configuration of the test's own
// whose default device is a card that does not exist.
TEST(MainDemoEndToEnd, WithoutASoundDeviceTheMusicPlaysSilentlyAndSaysSo) {
  ProgramLaunch launch = launchOf("velmora_direct", {"-res:320"}, Music::kGenerated);
  launch.workingDirectory = runFolder("no-sound-device", Music::kGenerated);
  const std::string config = launch.workingDirectory + "/no-sound-card.conf";
  const std::string text = "pcm.!default { type hw card \"no_such_card\" }\n";
  ASSERT_TRUE(writeBytes(config, std::vector<unsigned char>(text.begin(), text.end())));
  launch.environment = {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=" + config, "AUDIODEV"};
  RunningProgram running(launch);
  ProgramResult result = runToStart(running, "key", "Escape");
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(loadingOutput(result.out),
            "WARNING: The music plays silently: the sound device cannot be opened "
            "(No available audio device).\n")
      << result.out;
  EXPECT_EQ(result.err.find("ALSA lib"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("ALSA lib"), std::string::npos) << result.out;
}

// A music file that is there but cannot be played keeps the warning line and adds why; the demo runs
// on the millisecond clock. A named pipe in its place is refused without blocking. The pipe runs
// through the program's own start; the other cases run the demo's init in this process.
TEST(MainDemoEndToEnd, UnplayableMusicSaysWhy) {
  const struct {
    Music music;
    const char* name;
    const char* reason;
  } cases[] = {
      {Music::kTrap, "pipe", "not a regular file that can be read"},
      {Music::kFolder, "folder", "not a regular file that can be read"},
      {Music::kTruncated, "truncated", "not playable MP3 data (damaged, truncated or of another format)"},
      {Music::kText, "text", "not playable MP3 data (damaged, truncated or of another format)"},
  };
  auto warnings = [](const char* reason) {
    return std::string(kWarning) + "WARNING: ./music/velmora.mp3 cannot be played: " + reason + ".\n";
  };
  {
    SCOPED_TRACE(cases[0].name);
    ProgramLaunch launch = launchOf("velmora_direct", {"-res:256"}, Music::kMissing);
    launch.workingDirectory = runFolder(std::string("unplayable-") + cases[0].name, cases[0].music);
    RunningProgram running(launch);
    ProgramResult result = runToStart(running, "key", "Escape");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(loadingOutput(result.out), warnings(cases[0].reason)) << result.out;
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  for (const auto& c : cases) {
    if (c.music == Music::kTrap) continue;
    SCOPED_TRACE(c.name);
    std::filesystem::current_path(runFolder(std::string("unplayable-in-process-") + c.name, c.music));
    Timer::setTickSource(testTicks);
    ticksNow = 1000;
    {
      MainDemo demo(256, 192, 256, 192, true, 32, false, false, true);
      demo.onlyScene = "-";  // the scenes play no part in the music
      testing::internal::CaptureStdout();
      demo.init();
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(loadingOutput(out), warnings(c.reason)) << out;
      EXPECT_FALSE(demo.musicLoaded);
      demo.start();
      ticksNow += 2500;
      EXPECT_EQ(demo.currentTime(), 2500) << "the demo time is not the millisecond clock";
    }
    Timer::setTickSource(nullptr);
    std::filesystem::current_path(previous);
  }
}

// Named pipes in place of a scene image and of both font images do not hold up the start: each is
// named as not loaded, the program reaches "start." and plays on until Escape.
TEST(MainDemoEndToEnd, NamedPipesInPlaceOfImagesDoNotBlock) {
  ProgramLaunch launch = launchOf("velmora_direct", {"-nomusic", "-res:320"}, Music::kMissing);
  pipesInImages(launch.workingDirectory, {"tarvish.png", "fonge3bb.png", "font2.png"});
  RunningProgram program(launch);
  const ProgramResult result = playsUntilEscape(program, "\nstart.\n");
  for (const char* line :
       {"ERROR: font image ./images/fonge3bb.png not loaded: File open failed: not a regular file.\n",
        "ERROR: font image ./images/font2.png not loaded: File open failed: not a regular file.\n",
        "ERROR: image ./images/tarvish.png not loaded: File open failed: not a regular file.\n"}) {
    EXPECT_EQ(countOccurrences(result.out, line), 1) << result.out;
  }
}

// Each model file that cannot be used is named once with why, though the scenes load a model file
// once for each of their thousands of cubes; the demo plays on without those meshes. Here cube.a3d
// is empty, cubec.a3d shorter than a mesh header and boney.a3d missing.
TEST(MainDemoEndToEnd, EachFailingModelIsNamedOnce) {
  ProgramLaunch launch = launchOf("velmora_direct", {"-nomusic", "-res:256"}, Music::kMissing);
  launch.workingDirectory = runFolder("failing-models", Music::kMissing);
  const std::string models = launch.workingDirectory + "/models";
  unlink(models.c_str());
  ASSERT_EQ(mkdir(models.c_str(), 0755), 0);
  ASSERT_TRUE(writeBytes(models + "/cube.a3d", {}));
  ASSERT_TRUE(writeBytes(models + "/cubec.a3d", {'0', '0', '0', 0, 1, 0, 0, 0}));
  RunningProgram program(launch);
  const ProgramResult result = playsUntilEscape(program, "\nstart.\n");
  EXPECT_EQ(loadingOutput(result.out),
            "ERROR: size of the file is 0 (./models/cube.a3d)\n"
            "ERROR: file ./models/boney.a3d not found (No such file or directory)\n"
            "ERROR: file ./models/cubec.a3d is too short for a mesh header (8 bytes)\n")
      << result.out;
}

// A script file that fails to read (here linked to the process's own memory, whose first page is not
// mapped) is named once with the reason; the demo starts and plays on until Escape.
TEST(MainDemoEndToEnd, AnUnreadableScriptIsNamedAndTheDemoPlays) {
  ProgramLaunch launch = launchOf("velmora_direct", {"-nomusic", "-res:320"}, Music::kMissing);
  const std::string script = launch.workingDirectory + "/velmora.scr";
  unlink(script.c_str());
  ASSERT_EQ(symlink("/proc/self/mem", script.c_str()), 0);
  const std::string line =
      "ERROR: script file velmora.scr not read past line 1: Input/output error; what was read before it is used\n";
  RunningProgram program(launch);
  const ProgramResult result = playsUntilEscape(program, line);
  EXPECT_EQ(countOccurrences(result.out, line), 1) << result.out;
}
