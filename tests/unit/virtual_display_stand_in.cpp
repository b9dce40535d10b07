// Stands in for the demo in the test of the virtual display launcher. It opens the X display it is
// given (exit code 125 when it cannot) and writes "ready"; then it ends with the exit code given as
// its argument, or, without one, waits for SIGINT or SIGTERM, which it takes as the demo does (only
// where the signal has its default action): it writes "stop <signal> from <sender's pid>" for the
// first and exits 0. Any other signal acts as it would. A stop signal it was started with ignored
// stays ignored, but one sent to it is seen: it writes "ignored <signal> came" for it before it exits
// after a stop.
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t stopSender = 0;

void noteStop(int signalNumber, siginfo_t* info, void*) {
  if (stopSignal != 0) return;
  stopSender = info->si_pid;
  stopSignal = signalNumber;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 125;
  XCloseDisplay(display);

  // Held back until the wait below, so that none is lost between the check and the wait.
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, &before);
  // A blocked signal is kept pending even where it is ignored, so these are seen at the end.
  sigset_t ignored;
  sigemptyset(&ignored);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      sigaddset(&ignored, signalNumber);
    }
  }
  sigprocmask(SIG_BLOCK, &ignored, nullptr);
  for (int signalNumber : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_sigaction = noteStop;
    action.sa_flags = SA_SIGINFO;
    // The other stop waits until this one is noted: two that come together are noted in order.
    action.sa_mask = stops;
    sigaction(signalNumber, &action, nullptr);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  if (argc > 1) return std::atoi(argv[1]);
  sigset_t waitMask = before;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigismember(&ignored, signalNumber) == 1) sigaddset(&waitMask, signalNumber);
  }
  while (stopSignal == 0) sigsuspend(&waitMask);
  std::printf("stop %d from %ld\n", static_cast<int>(stopSignal), static_cast<long>(stopSender));
  sigset_t pending;
  sigpending(&pending);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigismember(&ignored, signalNumber) == 1 && sigismember(&pending, signalNumber) == 1) {
      std::printf("ignored %d came\n", signalNumber);
    }
  }
  return 0;
}
