#include "tools/virtual_display/session_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

[[noreturn]] void becomeChild(const SessionChild& child, char* const* arguments, const SignalsAtStart& signals,
                              pid_t launcher, int report) {
  setsid();
  // Set before the check, so that a launcher gone in between is seen by one or the other.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != launcher) _exit(127);
  for (const auto& [target, source] : child.descriptors) {
    if (target == source) {
      fcntl(target, F_SETFD, 0);
    } else {
      dup2(source, target);
    }
  }
  for (int descriptor : child.inherited) fcntl(descriptor, F_SETFD, 0);
  restoreSignalsAtStart(signals);
  execvp(arguments[0], arguments);
  const int error = errno;
  (void)!write(report, &error, sizeof error);
  _exit(error == ENOENT ? 127 : 126);
}

}  // namespace

StartedChild startInSessionOfItsOwn(const SessionChild& child, const SignalsAtStart& signals) {
  StartedChild started;
  std::vector<char*> arguments;
  for (const std::string& argument : child.arguments) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  // Closed by the exec: the launcher reads an error, or nothing once the program runs.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    started.startError = errno;
    return started;
  }
  const pid_t launcher = getpid();
  started.pid = fork();
  if (started.pid == 0) becomeChild(child, arguments.data(), signals, launcher, report[1]);
  if (started.pid < 0) started.startError = errno;
  close(report[1]);
  if (started.pid > 0) {
    int error = 0;
    ssize_t got;
    do {
      got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) started.startError = error;
  }
  close(report[0]);
  return started;
}

int endChild(pid_t pid, int graceMs) {
  kill(pid, SIGTERM);
  // A stopped process takes SIGTERM only once it goes on.
  kill(pid, SIGCONT);
  int status = 0;
  const timespec pause{0, 10 * 1000 * 1000};
  for (int waitedMs = 0; waitedMs < graceMs; waitedMs += 10) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return status;
    nanosleep(&pause, nullptr);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
