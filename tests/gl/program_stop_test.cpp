// Stopping the program from outside when the stop cannot be honoured at once: a second SIGINT or
// SIGTERM ends an exit that is held up for good (its full-screen window unmapped by another client,
// so that SDL's X teardown waits for ever for the window to go) with the signal's default action,
// and a stop requested while a large script is read ends the reading where it is. The test has an
// X server of its own, so that unmapping a full-screen window cannot touch another test's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/program_run_bounds.h"
#include "support/run_program.h"
#include "support/scratch_files.h"
#include "support/x_server.h"
#include "support/x_window.h"

namespace {

const bool privateDisplayInUse = usePrivateDisplay(1024, 768);

// The end by a signal's default action does not wait for anything of the program's.
constexpr int kSignalEndLimitMs = 10000;

// A run folder of the test's own: the generated data linked in, and `script` as "velmora.scr".
std::string runFolder(const std::string& name, const std::string& script) {
  std::string folder = scratchFilePath(name + "-" + std::to_string(getpid()));
  mkdir(folder.c_str(), 0755);
  for (const char* entry : {"images", "models", "resources"}) {
    symlink((std::string(VELMORA_RUN_DIR) + "/" + entry).c_str(), (folder + "/" + entry).c_str());
  }
  symlink(script.c_str(), (folder + "/velmora.scr").c_str());
  return folder;
}

ProgramLaunch directProgram(const std::string& name, const std::string& script) {
  ProgramLaunch launch;
  launch.path = std::string(VELMORA_BIN_DIR) + "/velmora_direct";
  launch.arguments = {"-nomusic", "-res:320"};
  launch.workingDirectory = runFolder(name, script);
  return launch;
}

const std::string kShippedScript = std::string(VELMORA_RUN_DIR) + "/velmora.scr";

// True when the process's main thread waits in poll() without a time limit. /proc/<pid>/syscall
// holds the number of the call it waits in and the call's arguments.
bool waitsInEndlessPoll(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string descriptors, count, limit;
  if (!(call >> number >> descriptors >> count >> limit)) return false;
  const unsigned long limitValue = std::stoul(limit, nullptr, 16);
#ifdef SYS_poll
  if (number == SYS_poll) return static_cast<int>(limitValue) == -1;
#endif
  // Where the C library's poll() is ppoll(), no time limit is a null timespec.
  return number == SYS_ppoll && limitValue == 0;
}

// Waits until the exit is held up in SDL's X teardown, which unmaps the program's window as it
// begins and then waits, with no time limit, for the notice that the full-screen window went (read
// before, so it never comes). False when the program ends first or `timeoutMs` passes.
bool waitForHeldExit(RunningProgram& program, unsigned long window, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (program.running() && std::chrono::steady_clock::now() < deadline) {
    if (!windowMapped(window) && waitsInEndlessPoll(program.pid())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

// The program plays full screen; another client unmaps its full-screen window, and then a stop
// begins (a stop signal, or Escape): the exit waits for ever inside SDL's X teardown. A second
// stop signal then ends the program at once, by the signal's default action; after Escape, the
// first one does, since a stop is already under way.
TEST(ProgramStop, AStopSignalEndsAnExitThatCannotFinish) {
  const struct {
    const char* name;
    int firstSignal;  // 0: the stop begins with Escape
    int endingSignal;
  } cases[] = {
      {"SIGTERM, then SIGTERM", SIGTERM, SIGTERM},
      {"SIGINT, then SIGINT", SIGINT, SIGINT},
      {"Escape, then SIGTERM", 0, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunningProgram program(directProgram("held-exit", kShippedScript));
    ASSERT_TRUE(program.waitForOutput("\nstart.\n", 1, kProgramStartTimeoutMs)) << program.outputSoFar();
    const unsigned long window = waitForWindowTitled(program.pid(), "Velmora", kProgramWindowTimeoutMs);
    ASSERT_NE(window, 0u);
    const std::vector<unsigned long> fullScreen = fullScreenWindows();
    ASSERT_EQ(fullScreen.size(), 1u) << "the program's full-screen window";
    // SDL's teardown waits for the notice of the unmapping below; if it were still unread when the
    // exit began, the wait would take it and end at once. The frame loop reads every pending event
    // before it takes a stop up, but after "start." the program still builds its editor and reads
    // its script, and a stop taken up there ends it before any event is read. So the window is
    // unmapped only once the frame loop draws: when the picture differs from the loading picture,
    // the last one drawn before "start.".
    const TestImage loading = captureWindow(fullScreen.front());
    ASSERT_GT(loading.width, 0);
    const auto drawnByFrameLoop = [&](const TestImage& picture) { return picture.rgba != loading.rgba; };
    ASSERT_TRUE(drawnByFrameLoop(waitForPicture(fullScreen.front(), drawnByFrameLoop, kProgramStartTimeoutMs)));
    ASSERT_TRUE(unmapWindow(fullScreen.front()));
    if (c.firstSignal != 0) {
      ASSERT_EQ(kill(program.pid(), c.firstSignal), 0);
    } else {
      ASSERT_TRUE(sendKey(window, "key", "Escape"));
    }
    // The exit reaches its held wait at the latest where it would have ended.
    ASSERT_TRUE(waitForHeldExit(program, window, kProgramEndTimeoutMs))
        << (program.running() ? "the exit did not begin" : "the exit finished: the unmapped window no longer holds it up");

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(program.pid(), c.endingSignal), 0);
    ProgramResult result = program.wait(kProgramEndTimeoutMs);
    const auto endedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_FALSE(result.timedOut) << "the signal did not end the program";
    EXPECT_EQ(result.signal, c.endingSignal) << result.err;
    // The end is a matter of the kernel's tearing the process down (0.2 s for a release build on an
    // idle machine, about a second for a sanitized one on a busy machine); the limit allows for load.
    EXPECT_LT(endedMs, kSignalEndLimitMs);
  }
}

// A stop requested while the script is read ends the reading at once. The script is the shipped
// one followed by many charts into a sink that does not exist: each is read and refused (a line for
// each of the first 100, a count of the rest when the reading ends) and makes nothing, so the file
// takes seconds to read without taking the memory real charts would.
TEST(ProgramStop, AStopWhileTheScriptIsReadEndsTheReading) {
  std::ifstream shipped(kShippedScript);
  std::stringstream text;
  text << shipped.rdbuf();
  std::string script = text.str();
  const size_t chartsEnd = script.rfind('}');
  ASSERT_NE(chartsEnd, std::string::npos);
  constexpr long kRefusedCharts = 500000;
  std::string refused;
  for (long i = 0; i < kRefusedCharts; ++i) {
    refused += " in.nosuch.p = sum ( float ( 1 ) , mul ( float ( 2 ) , demotime ( ) ) )\n";
  }
  script.insert(chartsEnd, refused);
  const std::string scriptPath = scratchFilePath("large-" + std::to_string(getpid()) + ".scr");
  std::ofstream(scriptPath, std::ios::binary) << script;

  RunningProgram program(directProgram("large-script", scriptPath));
  // The first refusal: the reading has reached the refused charts.
  ASSERT_TRUE(program.waitForOutput("velmora.scr:", 1, kProgramStartTimeoutMs)) << program.outputSoFar();
  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  ProgramResult result = program.wait(kProgramEndTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The charts read are those listed and the N of "velmora.scr: N further refusals not listed",
  // which comes only after 100 listed. The signal follows the first refusal the test sees: on a busy
  // machine the program may not have listed 100 by then.
  const long listed = countOccurrences(result.out, ": no parameter sink in.nosuch.p; its chart is skipped\n");
  long further = 0;
  const size_t countEnd = result.out.find(" further refusals not listed\n");
  if (countEnd != std::string::npos) {
    EXPECT_EQ(listed, 100) << result.out;
    const size_t countBegin = result.out.rfind(' ', countEnd - 1) + 1;
    further = std::stol(result.out.substr(countBegin, countEnd - countBegin));
  }
  EXPECT_GE(listed, 1) << result.out;
  EXPECT_LT(listed + further, kRefusedCharts) << "the reading went on to the end of the file after the stop request";
  std::remove(scriptPath.c_str());
}
