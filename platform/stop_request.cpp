#include "platform/stop_request.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace {

// Set by the handler, which may run on any thread: a lock-free atomic is safe to use there.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Set as the exit path begins; from then on honourStopRequest has nothing left to do.
std::atomic<bool> underway{false};

void (*stopFunction)() = nullptr;

// Notes the first request; ends the process at a later one, or at any once the exit is under way.
void noteRequestOrEnd(int signalNumber) {
  if (!requested.exchange(true)) return;
  // A stop is already under way and has not finished: it may be held up for good (a library that
  // waits inside its shutdown or its set-up), so this request ends the process at once, as the
  // signal would without a handler. Both calls are async-signal-safe; the signal stays blocked
  // while the handler runs and is delivered with its default action as the handler returns.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

// The model converter's handlers (engine/file_access.cpp) are set up apart from these: that tool
// has no exit path to take, so its handler removes its temporary file and ends the process in the
// handler itself, where this one leaves the stop to the program's exit path, which must undo a
// full-screen mode switch. Neither layer may use the other's code.
void installStopRequestHandlers(void (*stop)()) {
  stopFunction = stop;
  for (int signalNumber : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = noteRequestOrEnd;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts go on, as they would without a handler.
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
  }
}

bool stopRequested() { return requested.load(); }

void noteStopUnderway() {
  underway.store(true);
  requested.store(true);
}

void honourStopRequest() {
  if (stopFunction && stopRequested() && !underway.load()) stopFunction();
}
