#include "tools/virtual_display/session_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

struct StartFailure {
  int step;
  int error;
};

[[noreturn]] void failStart(int report, StartStep step, int error) {
  const StartFailure failure{static_cast<int>(step), error};
  (void)!write(report, &failure, sizeof failure);
  // The launcher reads what failed from the report; this exit code is not read.
  _exit(127);
}

// Every open descriptor but those in `kept` (sorted) gets close-on-exec, one at a time as
// /proc/self/fd lists them: also one above the soft limit, opened before the limit was lowered. The
// listing is read into a buffer here, so that nothing allocates in the forked process.
bool markListedDescriptors(const std::vector<int>& kept) {
  const int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  alignas(dirent64) char listing[4096];
  for (;;) {
    const long got = syscall(SYS_getdents64, folder, listing, sizeof listing);
    if (got <= 0) {
      const int error = errno;
      close(folder);
      errno = error;
      return got == 0;
    }
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
      at += entry->d_reclen;
      int descriptor = 0;
      const char* digit = entry->d_name;
      for (; *digit >= '0' && *digit <= '9'; ++digit) descriptor = descriptor * 10 + (*digit - '0');
      if (*digit != 0 || digit == entry->d_name || descriptor == folder) continue;
      if (std::binary_search(kept.begin(), kept.end(), descriptor)) continue;
      if (fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0 && errno != EBADF) {
        const int error = errno;
        close(folder);
        errno = error;
        return false;
      }
    }
  }
}

// Every descriptor but those in `kept` (sorted) gets close-on-exec.
bool closeAllBut(const std::vector<int>& kept) {
  unsigned int from = 0;
  for (size_t i = 0; i <= kept.size(); ++i) {
    const unsigned int to = i < kept.size() ? static_cast<unsigned int>(kept[i]) : ~0U;
    // A kernel before 5.11 has no close_range.
    if (to > from && close_range(from, to - 1, CLOSE_RANGE_CLOEXEC) != 0) return markListedDescriptors(kept);
    if (i < kept.size()) from = static_cast<unsigned int>(kept[i]) + 1;
  }
  return true;
}

// `moved` and `kept` are made in the launcher, so that nothing here allocates.
[[noreturn]] void becomeChild(const SessionChild& child, char* const* arguments, const SignalsAtStart& signals,
                              pid_t launcher, int report, std::vector<int>& moved, const std::vector<int>& kept) {
  if (setsid() < 0) failStart(report, StartStep::session, errno);
  // Set before the check, so that a launcher gone in between is seen by one or the other.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failStart(report, StartStep::session, errno);
  if (getppid() != launcher) _exit(127);

  // Each source is first copied above every number the child keeps: placing one descriptor then
  // never overwrites a source still to be placed, nor a descriptor kept at its number.
  const int lowestFree = kept.empty() ? 0 : kept.back() + 1;
  const int movedReport = fcntl(report, F_DUPFD_CLOEXEC, lowestFree);
  if (movedReport < 0) failStart(report, StartStep::descriptors, errno);
  report = movedReport;
  for (size_t i = 0; i < child.descriptors.size(); ++i) {
    moved[i] = fcntl(child.descriptors[i].second, F_DUPFD_CLOEXEC, lowestFree);
    if (moved[i] < 0) failStart(report, StartStep::descriptors, errno);
  }
  for (size_t i = 0; i < child.descriptors.size(); ++i) {
    const int target = child.descriptors[i].first;
    // (The copy has close-on-exec; the placed descriptor has not.)
    if (dup2(moved[i], target) != target) failStart(report, StartStep::descriptors, errno);
  }
  for (int descriptor : child.inherited) {
    for (const auto& [target, source] : child.descriptors) {
      if (target == descriptor) failStart(report, StartStep::descriptors, EINVAL);
    }
    if (fcntl(descriptor, F_SETFD, 0) != 0) failStart(report, StartStep::descriptors, errno);
  }
  if (child.onlyTheseDescriptors && !closeAllBut(kept)) failStart(report, StartStep::descriptors, errno);

  if (child.signalsAtStart) {
    restoreSignalsAtStart(signals);
  } else {
    setDefaultSignals(signals);
  }
  execvp(arguments[0], arguments);
  failStart(report, StartStep::run, errno);
}

}  // namespace

const char* describeStep(StartStep step) {
  switch (step) {
    case StartStep::none:
    case StartStep::run:
      return "";
    case StartStep::fork:
      return "could not start a process";
    case StartStep::session:
      return "could not start a session of its own";
    case StartStep::descriptors:
      return "could not set up its descriptors";
  }
  return "";
}

StartedChild startInSessionOfItsOwn(const SessionChild& child, const SignalsAtStart& signals) {
  StartedChild started;
  std::vector<char*> arguments;
  for (const std::string& argument : child.arguments) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<int> moved(child.descriptors.size(), -1);
  std::vector<int> kept = child.inherited;
  for (const auto& [target, source] : child.descriptors) kept.push_back(target);
  std::sort(kept.begin(), kept.end());

  // Closed by the exec: the launcher reads what failed, or nothing once the program runs.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    started.failed = StartStep::fork;
    started.startError = errno;
    return started;
  }
  const pid_t launcher = getpid();
  started.pid = fork();
  if (started.pid == 0) becomeChild(child, arguments.data(), signals, launcher, report[1], moved, kept);
  if (started.pid < 0) {
    started.failed = StartStep::fork;
    started.startError = errno;
  }
  close(report[1]);
  if (started.pid > 0) {
    StartFailure failure{};
    ssize_t got;
    do {
      got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failure)) {
      started.failed = static_cast<StartStep>(failure.step);
      started.startError = failure.error;
    }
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

namespace {

// This process's children, as /proc lists them under each of its threads, or, from a kernel that
// lists none (built without it), as each process's status names its parent.
std::vector<pid_t> childrenOfThisProcess() {
  std::vector<pid_t> children;
  bool listed = false;
  DIR* threads = opendir("/proc/self/task");
  while (dirent* thread = threads ? readdir(threads) : nullptr) {
    if (thread->d_name[0] == '.') continue;
    std::ifstream list(std::string("/proc/self/task/") + thread->d_name + "/children");
    listed = listed || list.is_open();
    for (pid_t child; list >> child;) children.push_back(child);
  }
  if (threads) closedir(threads);
  if (listed) return children;
  const std::string parentLine = "PPid:\t" + std::to_string(getpid());
  DIR* processes = opendir("/proc");
  while (dirent* process = processes ? readdir(processes) : nullptr) {
    if (process->d_name[0] < '1' || process->d_name[0] > '9') continue;
    std::ifstream status(std::string("/proc/") + process->d_name + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line != parentLine) continue;
      children.push_back(static_cast<pid_t>(std::stol(process->d_name)));
      break;
    }
  }
  if (processes) closedir(processes);
  return children;
}

// Reaps every child that has ended; `spared` among them sets *sparedEnded.
void reapEnded(pid_t spared, bool* sparedEnded) {
  pid_t ended;
  while ((ended = waitpid(-1, nullptr, WNOHANG)) > 0 || (ended < 0 && errno == EINTR)) {
    if (ended == spared) *sparedEnded = true;
  }
}

}  // namespace

std::string whyProcIsNotOurs() {
  char named[32];
  const ssize_t length = readlink("/proc/self", named, sizeof named - 1);
  if (length < 0) return std::string("/proc/self does not open (") + std::strerror(errno) + "; is /proc mounted?)";
  named[length] = '\0';
  const std::string self = std::to_string(getpid());
  if (self == named) return "";
  return std::string("/proc/self is process ") + named + ", this process is " + self +
         " (/proc is of another pid namespace)";
}

std::vector<pid_t> endChildrenBut(pid_t spared, bool* sparedEnded, int graceMs) {
  constexpr int kGracesWithSigterm = 5;
  const timespec pause{0, 10 * 1000 * 1000};
  std::set<pid_t> beyondReach;
  // Waits up to `graceMs` for `children` to end, reaping them; gives those still there.
  const auto waitForEnd = [&](std::vector<pid_t> children) {
    for (int waitedMs = 0; waitedMs < graceMs && !children.empty(); waitedMs += 10) {
      nanosleep(&pause, nullptr);
      children.erase(std::remove_if(children.begin(), children.end(),
                                    [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; }),
                     children.end());
    }
    return children;
  };
  for (int grace = 0;; ++grace) {
    reapEnded(spared, sparedEnded);
    std::vector<pid_t> left;
    for (pid_t child : childrenOfThisProcess()) {
      if (child != spared && beyondReach.count(child) == 0) left.push_back(child);
    }
    if (left.empty()) return {beyondReach.begin(), beyondReach.end()};
    std::vector<pid_t> reached;
    for (pid_t child : left) {
      if (kill(child, grace < kGracesWithSigterm ? SIGTERM : SIGKILL) != 0 && errno == EPERM) {
        beyondReach.insert(child);
        continue;
      }
      // A stopped process takes SIGTERM only once it goes on.
      kill(child, SIGCONT);
      reached.push_back(child);
    }
    if (grace < kGracesWithSigterm) {
      reached = waitForEnd(reached);
      for (pid_t child : reached) kill(child, SIGKILL);
    }
    for (pid_t child : waitForEnd(reached)) beyondReach.insert(child);
  }
}
