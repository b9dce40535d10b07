#include "tools/virtual_display/launcher_signals.h"

#include <errno.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

void setDefaultSignals(const SignalsAtStart& signals) {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    // As above, a taken signal that came before the process left the launcher's group is dropped. (The
    // few numbers the C library keeps for itself refuse a disposition; they keep theirs.)
    if (sigismember(&signals.taken, signal) == 1) setDisposition(signal, SIG_IGN);
    setDisposition(signal, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

namespace {

// Takes the SIGTSTP raised on this process (blocked here, as a taken signal) at its default action:
// the kernel stops the process, or drops the stop when its process group is orphaned.
void takeRaisedSIGTSTP() {
  setDisposition(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Here the process has been stopped and continued, or was not stopped.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
}

}  // namespace

long long monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

long long stopAsSIGTSTPWould(pid_t program) {
  // Which it is shows in a probe that shares the launcher's process group (and so its orphaned or not
  // orphaned state): the kernel stops the probe exactly when it would stop the launcher. The program
  // then stops first, so that the job shows as stopped only once all of it is.
  const pid_t launcher = getpid();
  const pid_t probe = fork();
  if (probe == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == launcher) takeRaisedSIGTSTP();
    _exit(0);
  }
  if (probe < 0) {
    // No probe: the launcher stops alone, as the kernel decides; the time it takes is the time stopped.
    const long long before = monotonicMs();
    takeRaisedSIGTSTP();
    return monotonicMs() - before;
  }
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(probe, &status, WUNTRACED);
  } while (waited < 0 && errno == EINTR);
  if (waited != probe || !WIFSTOPPED(status)) return 0;
  const long long stopped = monotonicMs();
  if (program > 0) kill(-program, SIGSTOP);
  takeRaisedSIGTSTP();
  if (program > 0) kill(-program, SIGCONT);
  const long long continued = monotonicMs();
  // Continued with its group (fg, bg), the probe ends by itself; else it is still stopped.
  kill(probe, SIGKILL);
  do {
    waited = waitpid(probe, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return continued - stopped;
}
