// Both programs run as child processes on the test display: the capability and size report, the
// ways out (Escape, the window's close request, the end of the demo, the stop signals at every stage,
// a quit signal), a start with standard descriptors closed, the window sizes of the resolution codes,
// a missing required extension, a driver below OpenGL 1.2, a window that cannot open, a gone output
// reader and a lost display. Where a test has many cases, one runs as a child and the others call
// the same start-up code in this process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "framework/main_demo.h"
#include "program/program.h"
#include "hold_display.h"
#include "support/mp3_fixture.h"
#include "support/program_run_bounds.h"
#include "support/scratch_files.h"
#include "support/run_program.h"
#include "support/scene_harness.h"
#include "support/settings_dialog_driver.h"
#include "support/x_server.h"
#include "support/x_window.h"

namespace {

std::string programPath(const std::string& name) { return std::string(VELMORA_BIN_DIR) + "/" + name; }

// A run folder of the test's own: the generated data linked in when the build has made it (the
// music too unless `withMusic` is false).
std::string runFolder(const std::string& name, bool withMusic = true) {
  std::string folder = scratchFilePath(name);
  mkdir(folder.c_str(), 0755);
  for (const char* entry : {"images", "models", "music", "velmora.scr", "resources"}) {
    if (!withMusic && std::string(entry) == "music") continue;
    std::string source = std::string(VELMORA_RUN_DIR) + "/" + entry;
    if (access(source.c_str(), F_OK) == 0) symlink(source.c_str(), (folder + "/" + entry).c_str());
  }
  return folder;
}

ProgramLaunch launchOf(const std::string& program, std::vector<std::string> arguments,
                       std::vector<std::string> environment = {}) {
  ProgramLaunch launch;
  launch.path = programPath(program);
  launch.arguments = std::move(arguments);
  launch.workingDirectory = runFolder("run-" + program + "-" + std::to_string(getpid()));
  launch.environment = std::move(environment);
  return launch;
}

struct ReportSize {
  int width, height, targetWidth, targetHeight;
};

bool isNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Checks that `out` holds the capability and size reports of demo objects of the given sizes (exact
// pixels), in order, whatever numbers the driver reports; lines for extensions the driver lacks may
// appear where they belong. Inside a report every line must be the expected one, word for word;
// other lines (progress, missing data) may come between and after the reports. Returns an empty
// text when it matches, else what went wrong.
std::string checkReports(const std::string& out, const std::vector<ReportSize>& sizes) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', begin)) {
    lines.push_back(out.substr(begin, end - begin));
    begin = end + 1;
  }
  if (begin != out.size()) return "output does not end with a line end";
  size_t at = 0;
  auto line = [&]() -> std::string { return at < lines.size() ? lines[at] : std::string("<end>"); };
  auto startsWith = [](const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
  };
  const std::vector<std::string> firstGroup = {"ARB_depth_texture", "ARB_shadow", "ARB_texture_rectangle"};
  const std::vector<std::string> secondGroup = {"EXT_blend_func_separate", "ARB_vertex_program",
                                                "ARB_fragment_program", "EXT_texture_env_combine"};
  // Skips "<name> not supported." plus an empty line for the names of `group`, in their order.
  auto skipMissing = [&](const std::vector<std::string>& group) {
    for (const std::string& name : group) {
      if (line() == name + " not supported.") {
        if (at + 1 >= lines.size() || !lines[at + 1].empty()) return false;
        at += 2;
      }
    }
    return true;
  };
  auto expectPrefixNumber = [&](const std::string& prefix) {
    if (!startsWith(line(), prefix) || !isNumber(line().substr(prefix.size()))) return false;
    ++at;
    return true;
  };
  auto startsReport = [&]() {
    if (startsWith(line(), "maximum fbo color attachments: ") ||
        line() == "WARNING: EXT_framebuffer_object not supported.") {
      return true;
    }
    for (const std::string& name : firstGroup) {
      if (line() == name + " not supported.") return true;
    }
    return false;
  };
  auto failure = [&](const std::string& what) {
    return "report line " + std::to_string(at) + ": \"" + line() + "\" " + what;
  };
  for (const ReportSize& s : sizes) {
    while (at < lines.size() && !startsReport()) ++at;
    if (at >= lines.size()) return "a report is missing";
    if (!skipMissing(firstGroup)) return failure("needs an empty line after it");
    if (line() == "WARNING: EXT_framebuffer_object not supported.") ++at;
    if (!expectPrefixNumber("maximum fbo color attachments: ")) return failure("is not the attachment count");
    if (!skipMissing(secondGroup)) return failure("needs an empty line after it");
    if (!expectPrefixNumber("Number of texture units supported ")) return failure("is not the unit count");
    const std::string expected[] = {
        "Screen effective area size: " + std::to_string(s.width) + ", " + std::to_string(s.height),
        "Screen effective area low size: " + std::to_string(s.width / 2) + ", " + std::to_string(s.height / 2),
        "Render-target size: " + std::to_string(s.targetWidth) + ", " + std::to_string(s.targetHeight),
    };
    for (const std::string& e : expected) {
      if (line() != e) return failure("is not \"" + e + "\"");
      ++at;
    }
  }
  while (at < lines.size()) {
    if (startsReport()) return failure("starts one report too many");
    ++at;
  }
  return "";
}

// Starts the program, waits for its window and its report (`reports` times), and returns the window.
unsigned long startAndWaitForWindow(RunningProgram& program, int reports) {
  EXPECT_TRUE(program.started());
  bool reported = program.waitForOutput("Render-target size: ", reports, kProgramWindowTimeoutMs);
  EXPECT_TRUE(reported) << program.outputSoFar();
  if (!reported) return 0;
  unsigned long window = waitForWindow(program.pid(), kProgramWindowTimeoutMs);
  EXPECT_NE(window, 0u);
  return window;
}

}  // namespace

TEST(ProgramEndToEnd, DirectPrintsTheReportAndEndsOnEscape) {
  RunningProgram program(launchOf("velmora_direct", {"-nomusic"}));
  unsigned long window = startAndWaitForWindow(program, 1);
  ASSERT_NE(window, 0u);
  WindowSize size = windowSize(window);
  EXPECT_EQ(size.width, 800);
  EXPECT_EQ(size.height, 600);
  ASSERT_TRUE(sendKey(window, "key", "Escape"));
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(checkReports(result.out, {{800, 600, 1024, 1024}}), "") << result.out;
}

TEST(ProgramEndToEnd, DirectEndsOnTheWindowsCloseRequest) {
  RunningProgram program(launchOf("velmora_direct", {"-nomusic", "-res:640"}));
  unsigned long window = startAndWaitForWindow(program, 1);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(sendCloseRequest(window));
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(checkReports(result.out, {{640, 480, 1024, 512}}), "") << result.out;
}

TEST(ProgramEndToEnd, ResolutionCodesGiveTheWindowSize) {
  const struct {
    const char* argument;
    int width, height, targetW, targetH;
  } cases[] = {
      {"-res:320240", 320, 240, 512, 256},
      {"-res:854480", 854, 480, 1024, 512},
      {"-res:999", 512, 384, 512, 512},
  };
  // In this process: the settings the command line gives build the demo window as the program does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    applyStartupDefaults();
    applyCommandLine(std::string("-nomusic ") + c.argument);
    testing::internal::CaptureStdout();
    WindowSize size{};
    {
      MainDemo demo(startupWidth, startupHeight, startupWidth, startupHeight, startupExactPixels,
                    startupColorDepth, startupFullscreen, false, startupMusic);
      const unsigned long window = waitForWindow(getpid(), kProgramWindowTimeoutMs);
      if (window) size = windowSize(window);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
    EXPECT_EQ(checkReports(out, {{c.width, c.height, c.targetW, c.targetH}}), "") << out;
  }
  // One case through the program's own start.
  const auto& c = cases[1];
  RunningProgram program(launchOf("velmora_direct", {"-nomusic", c.argument}));
  unsigned long window = startAndWaitForWindow(program, 1);
  ASSERT_NE(window, 0u);
  WindowSize size = windowSize(window);
  EXPECT_EQ(size.width, c.width);
  EXPECT_EQ(size.height, c.height);
  sendKey(window, "key", "Escape");
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(checkReports(result.out, {{c.width, c.height, c.targetW, c.targetH}}), "") << result.out;
}

TEST(ProgramEndToEnd, HoldingUpRunsTheDemoToItsEnd) {
  RunningProgram program(launchOf("velmora_direct", {"-nomusic", "-res:320"}));
  unsigned long window = startAndWaitForWindow(program, 1);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(sendKey(window, "keydown", "Up"));
  // 263.5 s at 1.5 s per frame: under two hundred frames, then the program ends by itself.
  ProgramResult result = program.wait(kRunToTheEndTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST(ProgramEndToEnd, MissingMultitextureEndsWithCodeFour) {
  ProgramResult result = runCommand(
      launchOf("velmora_direct", {"-nomusic", "-res:320"}, {"MESA_EXTENSION_OVERRIDE=-GL_ARB_multitexture"}),
      kProgramStartTimeoutMs);
  EXPECT_EQ(result.exitCode, 4) << result.err;
  const std::string ending =
      "ARB_multitexture not supported.\n\n"
      "Sorry, multitexturing support is definitely required to run this demonstration.\n";
  ASSERT_GE(result.out.size(), ending.size()) << result.out;
  EXPECT_EQ(result.out.substr(result.out.size() - ending.size()), ending);
  EXPECT_EQ(countOccurrences(result.out, "Screen effective area size"), 0);  // ends before the sizes
}

// The meshes draw with glDrawRangeElements, an OpenGL 1.2 entry point. A driver that offers only
// OpenGL 1.1 ends the start as a missing ARB_multitexture does, with its lines and code 4 before the
// sizes, where it used to crash at the first mesh drawn; one that offers 1.2 plays.
TEST(ProgramEndToEnd, OpenGlBelowOnePointTwoEndsWithCodeFour) {
  {
    SCOPED_TRACE("OpenGL 1.1");
    ProgramResult result = runCommand(
        launchOf("velmora_direct", {"-nomusic", "-res:320"}, {"MESA_GL_VERSION_OVERRIDE=1.1"}),
        kProgramStartTimeoutMs);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.out.find("\nOpenGL 1.2 not supported (the driver offers OpenGL 1.1"), std::string::npos)
        << result.out;
    const std::string ending =
        ").\n\nSorry, OpenGL 1.2 with ARB_vertex_buffer_object is definitely required to run this "
        "demonstration.\n";
    ASSERT_GE(result.out.size(), ending.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - ending.size()), ending);
    EXPECT_EQ(countOccurrences(result.out, "Screen effective area size"), 0);
  }
  {
    SCOPED_TRACE("OpenGL 1.2");
    RunningProgram program(
        launchOf("velmora_direct", {"-nomusic", "-res:320"}, {"MESA_GL_VERSION_OVERRIDE=1.2"}));
    ASSERT_TRUE(program.waitForOutput("\nstart.\n", 1, kProgramStartTimeoutMs)) << program.outputSoFar();
    const unsigned long window = waitForWindow(program.pid(), kProgramWindowTimeoutMs);
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // meshes are drawn meanwhile
    EXPECT_TRUE(program.running());
    sendKey(window, "key", "Escape");
    ProgramResult result = program.wait(kProgramEndTimeoutMs);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("OpenGL 1.2 not supported"), std::string::npos) << result.out;
  }
}

TEST(ProgramEndToEnd, RemovedExtensionsPrintTheirLines) {
  RunningProgram program(launchOf("velmora_direct", {"-nomusic", "-res:320"},
                                  {"MESA_EXTENSION_OVERRIDE=-GL_ARB_shadow -GL_ARB_texture_rectangle "
                                   "-GL_ARB_fragment_program"}));
  unsigned long window = startAndWaitForWindow(program, 1);
  ASSERT_NE(window, 0u);
  sendKey(window, "key", "Escape");
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // (Mesa refuses to remove the extensions that are part of its core, so those three stand in.)
  EXPECT_NE(result.out.find("ARB_shadow not supported.\n\nARB_texture_rectangle not supported.\n\n"
                            "maximum fbo color attachments: "),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("ARB_fragment_program not supported.\n\n"), std::string::npos) << result.out;
  EXPECT_EQ(checkReports(result.out, {{320, 240, 512, 256}}), "") << result.out;
}

TEST(ProgramEndToEnd, FirstProgramReportsTwice) {
  RunningProgram program(launchOf("velmora", {"-nomusic", "-res:640480"}));
  // The probe's report, then the settings dialog: "Begin" keeps the command line's size (the test
  // display offers no 800x600 mode to replace it).
  ASSERT_TRUE(program.waitForOutput("Render-target size: ", 1, kProgramWindowTimeoutMs)) << program.outputSoFar();
  unsigned long dialogWindow = waitForSettingsDialog(program.pid(), kProgramWindowTimeoutMs);
  ASSERT_NE(dialogWindow, 0u);
  ASSERT_TRUE(pressSettingsBeginWithKeys(dialogWindow));
  unsigned long window = startAndWaitForWindow(program, 2);
  ASSERT_NE(window, 0u);
  WindowSize size = windowSize(window);
  EXPECT_EQ(size.width, 640);
  EXPECT_EQ(size.height, 480);
  sendKey(window, "key", "Escape");
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(checkReports(result.out, {{1, 1, 1, 1}, {640, 480, 1024, 512}}), "") << result.out;
}

// Without a window there is no OpenGL context: the program says why and stops with a non-zero code.
TEST(ProgramEndToEnd, NoWindowEndsWithAMessage) {
  const struct {
    std::vector<std::string> environment;
    const char* message;
  } cases[] = {
      {{"DISPLAY=:31999", "SDL_VIDEODRIVER=x11"}, "Error: Failed to initialize sdl: "},
      {{"SDL_VIDEODRIVER=dummy"}, "Error: Unable to create OpenGL screen:"},
      // Without any display and no driver chosen, SDL does not fall back to a text-mode driver.
      {{"DISPLAY", "SDL_VIDEODRIVER"},
       "Error: Failed to initialize sdl: No available video device (no X display: DISPLAY is not set)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ProgramResult result = runCommand(launchOf("velmora_direct", {"-nomusic", "-res:320"}, c.environment), 30000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    EXPECT_EQ(result.err.find(c.message), 0u) << result.err;
    EXPECT_EQ(countOccurrences(result.out, "maximum fbo"), 0) << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "escape codes on standard output";
  }
}

// A fatal signal ends the running program at once with the signal's default action: no crash handler
// stands in the way (one that shuts SDL down inside the handler can hang in Xlib for good, and
// otherwise ends the program with an exit code instead of the signal). In this process, the demo's
// start-up and its first frames leave the action of every such signal as it was; then one run of the
// program, hit while the demo plays, ends with the signal. On an idle machine the end comes well
// within two seconds; the limit allows for a test machine under heavy load.
TEST(ProgramEndToEnd, QuitSignalEndsTheProgramAtOnce) {
  const int fatalSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  auto actions = [&] {
    std::vector<void (*)(int)> handlers;
    for (int sig : fatalSignals) {
      struct sigaction action {};
      sigaction(sig, nullptr, &action);
      handlers.push_back(action.sa_handler);
    }
    return handlers;
  };
  // Inherited ignored (from nohup or a script's background job), SIGQUIT would hide a start-up that
  // sets a handler only where the action is the default one.
  struct sigaction byDefault {}, inheritedQuit {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGQUIT, &byDefault, &inheritedQuit);
  const std::vector<void (*)(int)> before = actions();
  {
    SceneHarness harness("performe", 256, 192);
    EXPECT_EQ(actions(), before) << "after the demo's start-up";
    harness.useScript();
    for (int t = 0; t <= 900; t += 100) {
      harness.frame(t, t ? 100 : 0);
      if (actions() != before) {
        ADD_FAILURE() << "a fatal signal's action changed in the frame at " << t << " ms";
        break;
      }
    }
  }
  sigaction(SIGQUIT, &inheritedQuit, nullptr);

  RunningProgram program(launchOf("velmora_direct", {"-nomusic", "-res:256"}));
  ASSERT_TRUE(program.waitForOutput("\nstart.\n", 1, kProgramStartTimeoutMs)) << program.outputSoFar();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(kill(program.pid(), SIGQUIT), 0);
  ProgramResult result = program.wait(10000);
  EXPECT_FALSE(result.timedOut) << "still running ten seconds after SIGQUIT";
  EXPECT_EQ(result.signal, SIGQUIT);
}

// SIGINT and SIGTERM end both programs through the exit path (code 0) at every stage: in the
// settings dialog (which leaves a close request unanswered, and left these signals so too), while
// the demo loads (the loading stops: no "start." line follows "demo init start."), and while it
// plays. Each program is hit once its output or window shows it has reached the stage.
TEST(ProgramEndToEnd, StopSignalsEndEveryStage) {
  enum class Stage { Dialog, Loading, Playing };
  const struct {
    Stage stage;
    int signal;
    const char* name;
  } cases[] = {
      {Stage::Dialog, SIGINT, "dialog, SIGINT"},    {Stage::Dialog, SIGTERM, "dialog, SIGTERM"},
      {Stage::Loading, SIGINT, "loading, SIGINT"},  {Stage::Loading, SIGTERM, "loading, SIGTERM"},
      {Stage::Playing, SIGINT, "playing, SIGINT"},  {Stage::Playing, SIGTERM, "playing, SIGTERM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool dialog = c.stage == Stage::Dialog;
    RunningProgram program(launchOf(dialog ? "velmora" : "velmora_direct", {"-nomusic", "-res:320"}));
    if (c.stage == Stage::Dialog) {
      ASSERT_NE(waitForWindowTitled(program.pid(), "Corvane - Velmora", kProgramWindowTimeoutMs), 0u)
          << program.outputSoFar();
    } else if (c.stage == Stage::Loading) {
      ASSERT_TRUE(program.waitForOutput("demo init start.\n", 1, kProgramStartTimeoutMs)) << program.outputSoFar();
    } else {
      ASSERT_TRUE(program.waitForOutput("\nstart.\n", 1, kProgramStartTimeoutMs)) << program.outputSoFar();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_EQ(kill(program.pid(), c.signal), 0);
    ProgramResult result = program.wait(kProgramEndTimeoutMs);
    EXPECT_FALSE(result.timedOut) << "still running after the signal";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const bool loaded = result.out.find("\nstart.\n") != std::string::npos;
    EXPECT_EQ(loaded, c.stage == Stage::Playing) << result.out;
    EXPECT_EQ(result.out.find("demo init start.") != std::string::npos, !dialog) << result.out;
    EXPECT_EQ(countOccurrences(result.out, "Render-target size: "), 1) << result.out;
  }
}

// Started with standard descriptors closed, each alone and two together, the program plays as
// usual: each closed one holds /dev/null once the program has started (the X connection on
// descriptor 1 got the progress lines and the program froze for good; a file on descriptor 2 would
// get its error output), and Escape ends it.
TEST(ProgramEndToEnd, ClosedStandardDescriptorsLeaveThePlayAsItIs) {
  const std::vector<int> cases[] = {{0}, {1}, {2}, {0, 2}};
  for (const std::vector<int>& closed : cases) {
    std::string name = "closed";
    for (int descriptor : closed) name += " " + std::to_string(descriptor);
    SCOPED_TRACE(name);
    ProgramLaunch launch = launchOf("velmora_direct", {"-nomusic", "-res:320"});
    launch.closedDescriptors = closed;
    RunningProgram program(launch);
    const unsigned long window = waitForWindowTitled(program.pid(), "Velmora", kProgramWindowTimeoutMs);
    ASSERT_NE(window, 0u);
    // By now the program has opened its window, the X connection and its data files.
    for (int descriptor : closed) {
      const std::string link = "/proc/" + std::to_string(program.pid()) + "/fd/" + std::to_string(descriptor);
      std::error_code error;
      EXPECT_EQ(std::filesystem::read_symlink(link, error).string(), "/dev/null") << link << " " << error.message();
    }
    // The key waits in the window's queue until the frame loop reads it.
    ASSERT_TRUE(sendKey(window, "key", "Escape"));
    ProgramResult result = program.wait(kProgramEndTimeoutMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    if (std::find(closed.begin(), closed.end(), 1) == closed.end()) {
      EXPECT_EQ(checkReports(result.out, {{320, 240, 512, 256}}), "") << result.out;
    }
  }
}

// Two endings that are neither a key nor a stop signal. Standard output a pipe whose reader has gone
// (`velmora_direct | head -1`): the next line written ends the program by SIGPIPE, as any
// command-line program, instead of playing on unseen. The X display lost while the demo plays:
// Xlib's own line and exit code 1, not a hang in the shutdown or a success code.
TEST(ProgramEndToEnd, AGoneOutputReaderAndALostDisplayEndTheProgram) {
  {
    SCOPED_TRACE("output pipe");
    ProgramLaunch launch = launchOf("velmora_direct", {"-nomusic", "-res:320"});
    launch.outputToGonePipe = true;
    const ProgramResult result = runCommand(launch, kProgramStartTimeoutMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, SIGPIPE) << "exit code " << result.exitCode << "\n" << result.err;
  }
  {
    SCOPED_TRACE("lost display");
    auto server = std::make_unique<PrivateXServer>(1024, 768);
    ASSERT_TRUE(server->started());
    const std::string display = server->display();
    RunningProgram program(launchOf("velmora_direct", {"-nomusic", "-res:320"}, {"DISPLAY=" + display}));
    ASSERT_TRUE(program.waitForOutput("\nstart.\n", 1, kProgramStartTimeoutMs)) << program.outputSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(program.running());
    server.reset();
    const ProgramResult result = program.wait(kProgramEndTimeoutMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(result.err.find("X connection to " + display + " broken") != std::string::npos ||
                result.err.find("fatal IO error") != std::string::npos)
        << result.err;
  }
}

// With a music file of 1.5 s the demo clock is the music's position: it runs on past the file's end
// (the demo does not stop there), and seeking with Up moves it to the demo's end, where the program
// ends by itself.
TEST(ProgramEndToEnd, ShortMusicDrivesTheDemoClock) {
  std::string folder = runFolder("run-short-music-" + std::to_string(getpid()), false);
  mkdir((folder + "/music").c_str(), 0755);
  ASSERT_TRUE(writeToneMp3(folder + "/music/velmora.mp3", 1.5, 44100, 2));
  ProgramLaunch launch;
  launch.path = programPath("velmora_direct");
  launch.arguments = {"-res:320"};
  launch.workingDirectory = folder;
  RunningProgram program(launch);
  unsigned long window = startAndWaitForWindow(program, 1);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(program.waitForOutput("\nstart.\n", 1, kProgramStartTimeoutMs)) << program.outputSoFar();
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  EXPECT_TRUE(program.running()) << "the demo ended with its music file";
  ASSERT_TRUE(sendKey(window, "keydown", "Up"));
  ProgramResult result = program.wait(kRunToTheEndTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(countOccurrences(result.out, "WARNING: Music file"), 0) << result.out;
}
