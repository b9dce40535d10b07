#include "tools/virtual_display/launcher_signals.h"

#include <sys/signalfd.h>

namespace {

bool isIgnored(int signal) {
  struct sigaction action {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

SignalsAtStart takeLauncherSignals() {
  SignalsAtStart signals{};
  sigset_t all;
  sigemptyset(&all);
  for (int signal : kStopSignals) sigaddset(&all, signal);
  sigaddset(&all, SIGTSTP);
  sigaddset(&all, SIGCHLD);
  sigprocmask(SIG_BLOCK, &all, &signals.mask);

  signals.taken = all;
  sigemptyset(&signals.ignored);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGCHLD || sigismember(&all, signal) != 1 || !isIgnored(signal)) continue;
    sigaddset(&signals.ignored, signal);
    sigdelset(&signals.taken, signal);
  }
  sigprocmask(SIG_UNBLOCK, &signals.ignored, nullptr);

  // An ignored SIGCHLD would reap the children unseen.
  signals.childEndIgnored = isIgnored(SIGCHLD);
  if (signals.childEndIgnored) setDisposition(SIGCHLD, SIG_DFL);
  return signals;
}

int takenSignalsDescriptor(const SignalsAtStart& signals) {
  return signalfd(-1, &signals.taken, SFD_CLOEXEC);
}

void restoreSignalsAtStart(const SignalsAtStart& signals) {
  // Setting SIG_IGN drops a pending signal.
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGCHLD || sigismember(&signals.taken, signal) != 1) continue;
    setDisposition(signal, SIG_IGN);
    if (sigismember(&signals.ignored, signal) != 1) setDisposition(signal, SIG_DFL);
  }
  if (signals.childEndIgnored) setDisposition(SIGCHLD, SIG_IGN);
  sigprocmask(SIG_SETMASK, &signals.mask, nullptr);
}
