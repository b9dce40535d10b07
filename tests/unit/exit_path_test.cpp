// The programs' ways out: once one has begun (the exit path, or a fatal fault's exit), a stop signal
// during any exit handler ends the process at once by the signal, and a stop request is not
// honoured a second time; the charts loaded when the process exits are neither freed one by one
// (millions of blocks would hold the exit up) nor lost (the sanitized build's leak check at exit).
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "editor/flow_chart.h"
#include "editor/script_file.h"
#include "engine/fatal_exit.h"
#include "platform/stop_request.h"
#include "program/program.h"
#include "support/allocation_watch.h"
#include "support/editor_scenes.h"
#include "support/gl_test_window.h"
#include "support/signal_defaults.h"

namespace {

// Exit codes of the child processes that tell what went wrong.
constexpr int kHandlerWentOn = 40;  // the late exit handler returned from its signal or request
constexpr int kNotEnded = 41;       // the exit path returned
constexpr int kNotLoaded = 42;      // the chart was not made
constexpr int kFreedOneByOne = 43;  // the exit freed about as many blocks as were loaded, or more

// What the late exit handler does: raise this signal, or (0) call honourStopRequest.
int lateSignal = 0;

// Registered after the exit path's own handlers, so it runs while the exit is under way, as the
// blocks' handler and Mesa's do.
void lateExitHandler() {
  if (lateSignal != 0) {
    raise(lateSignal);
  } else {
    honourStopRequest();
  }
  std::_Exit(kHandlerWentOn);
}

// How the way out starts.
enum class Start {
  Exit,    // as Escape, the dialog's End or the demo's end do
  Signal,  // as a stop signal does when the frame loop honours it
  Fatal,   // as a fault nothing can draw past does (an incomplete framebuffer)
};

constexpr int kFatalCode = 1;

// Starts a way out of the program, set up as the program sets it up, with the late handler in place.
// With `requestPending` a stop request has come and is not honoured yet as the way out starts (a
// SIGTERM during the frame in which Escape is pressed, or while loading before a fatal fault). It
// runs as a program started with no signal ignored or blocked, whatever this test was started with:
// the program keeps an ignored stop signal ignored.
[[noreturn]] void exitWithLateHandler(Start start, int signalNumber, bool requestPending) {
  resetSignalsToDefaults();
  installExitPath();
  lateSignal = signalNumber;
  std::atexit(lateExitHandler);
  if (requestPending) raise(SIGTERM);
  switch (start) {
    case Start::Exit:
      exitProgram();
    case Start::Signal:
      raise(SIGTERM);
      honourStopRequest();
      break;
    case Start::Fatal:
      fatalExit(kFatalCode);
  }
  std::_Exit(kNotEnded);
}

}  // namespace

TEST(ExitPath, OnceUnderwayASignalEndsItAndAStopRequestIsNotHonouredAgain) {
  // Honouring a request during the exit must find one pending, or it has nothing to do whether the
  // exit counts the stop as under way or not: a stop signal started the way out, or one came before.
  const struct {
    const char* name;
    Start start;
    bool requestPending;
    int lateSignal;
    std::function<bool(int)> ending;
  } cases[] = {
      {"Escape, then SIGTERM", Start::Exit, false, SIGTERM, testing::KilledBySignal(SIGTERM)},
      {"Escape, then SIGINT", Start::Exit, false, SIGINT, testing::KilledBySignal(SIGINT)},
      {"a stop request, Escape, then the request honoured", Start::Exit, true, 0,
       testing::ExitedWithCode(kHandlerWentOn)},
      {"SIGTERM, then a stop request honoured", Start::Signal, false, 0, testing::ExitedWithCode(kHandlerWentOn)},
      {"a fatal fault, then SIGTERM", Start::Fatal, false, SIGTERM, testing::KilledBySignal(SIGTERM)},
      {"a stop request, a fatal fault, then the request honoured", Start::Fatal, true, 0,
       testing::ExitedWithCode(kHandlerWentOn)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(exitWithLateHandler(c.start, c.lateSignal, c.requestPending), c.ending, "");
  }
}

#if defined(__SANITIZE_ADDRESS__)

namespace {

constexpr int kSummands = 2000;
AllocationWatch* exitWatch = nullptr;
// Lives to the end, as the program's demo object does.
EditorTestWorld* world = nullptr;

// Registered before the first block is made, so it runs after the block lists' exit handler.
void failWhenBlocksWereFreed() {
  if (exitWatch->releases() < static_cast<size_t>(kSummands)) return;
  std::fprintf(stderr, "%zu releases in the exit handlers\n", exitWatch->releases());
  std::_Exit(kFreedOneByOne);
}

// Loads a chart of kSummands constants into a sum and exits as the program does, with it loaded.
[[noreturn]] void exitWithAChartLoaded() {
  std::atexit(failWhenBlocksWereFreed);
  world = new EditorTestWorld({"performe"});
  std::string script = "parameter_defaults {\n}\npulses {\n}\n"
                       "parameters {\n in.performe.cameraFOV = sum ( float ( 1 )";
  for (int i = 1; i < kSummands; ++i) script += " , float ( 1 )";
  script += " ) \n}\n";
  const std::string path = testOutputDir() + "/exit_path_chart.scr";
  std::ofstream(path, std::ios::binary) << script;
  loadScript(path);
  if (floatBlocks.size() != static_cast<size_t>(kSummands)) std::_Exit(kNotLoaded);
  exitWatch = new AllocationWatch;
  std::exit(0);
}

}  // namespace

TEST(ExitPath, ChartsLoadedAtExitAreKeptNotFreed) {
  // In a fresh process, so that the block lists' exit handler is registered after the check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithAChartLoaded(), testing::ExitedWithCode(0), "")
      << "the blocks were freed one by one at exit, or lost (leak report)";
}

#else

TEST(ExitPath, ChartsLoadedAtExitAreKeptNotFreed) { GTEST_SKIP() << "not a sanitized build"; }

#endif
