#include "platform/stop_request.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace {

// Set by the handler, which may run on any thread: a lock-free atomic is safe to write there.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void (*stopFunction)() = nullptr;

void noteStopRequest(int) { requested.store(true); }

}  // namespace

void installStopRequestHandlers(void (*stop)()) {
  stopFunction = stop;
  for (int signalNumber : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = noteStopRequest;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts go on, as they would without a handler.
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
  }
}

bool stopRequested() { return requested.load(); }

void honourStopRequest() {
  if (stopFunction && stopRequested()) stopFunction();
}
