// The programs' way out: once the exit path has begun, a stop signal during any exit handler ends the
// process at once by the signal, and a stop request is not honoured a second time.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <functional>

#include "platform/stop_request.h"
#include "program/program.h"

namespace {

// Exit codes of the child processes that tell what went wrong.
constexpr int kHandlerWentOn = 40;  // the late exit handler returned from its signal or request
constexpr int kNotEnded = 41;       // the exit path returned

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

// Starts the program's exit path with the late handler in place: as Escape (or the dialog's End,
// or the demo's end) does, or as a stop signal does when the frame loop honours it.
[[noreturn]] void exitWithLateHandler(bool startedBySignal, int signalNumber) {
  installStopRequestHandlers(exitProgram);
  lateSignal = signalNumber;
  std::atexit(lateExitHandler);
  if (startedBySignal) {
    raise(SIGTERM);
    honourStopRequest();
  } else {
    exitProgram();
  }
  std::_Exit(kNotEnded);
}

}  // namespace

TEST(ExitPath, OnceUnderwayASignalEndsItAndAStopRequestIsNotHonouredAgain) {
  const struct {
    const char* name;
    bool startedBySignal;
    int lateSignal;
    std::function<bool(int)> ending;
  } cases[] = {
      {"Escape, then SIGTERM", false, SIGTERM, testing::KilledBySignal(SIGTERM)},
      {"Escape, then SIGINT", false, SIGINT, testing::KilledBySignal(SIGINT)},
      {"Escape, then a stop request honoured", false, 0, testing::ExitedWithCode(kHandlerWentOn)},
      {"SIGTERM, then a stop request honoured", true, 0, testing::ExitedWithCode(kHandlerWentOn)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(exitWithLateHandler(c.startedBySignal, c.lateSignal), c.ending, "");
  }
}
