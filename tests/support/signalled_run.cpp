/*
 * Runs a program as a ptrace child, stopping it at each system call and each new thread, so a
 * signal lands at its first fsync or on its first started thread. After that it counts file
 * removals and signal-sending calls, and may signal the first removing thread. A Deadline thread
 * kills the program if the run outlasts the timeout.
 */
#include "support/signalled_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/signal_defaults.h"

std::set<std::string> hiddenNames(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name[0] == '.' && name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

namespace {

bool removesAFile(long call) {
#ifdef SYS_unlink
  // SYS_unlink is not defined on every architecture; unlinkat is checked in all cases.
  if (call == SYS_unlink) return true;
#endif
  return call == SYS_unlinkat;
}

bool sendsASignal(long call) { return call == SYS_tgkill || call == SYS_tkill || call == SYS_kill; }

// Kills the process with SIGKILL unless it is told to stand down within `timeoutMs`.
class Deadline {
 public:
  Deadline(pid_t pid, int timeoutMs)
      : watcher_([this, pid, timeoutMs] {
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate covers a standDown that comes before the wait begins, and spurious
          // wakeups. Only a real timeout kills.
          if (!done_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return over_; })) {
            passed_ = true;
            kill(pid, SIGKILL);
          }
        }) {}
  ~Deadline() { standDown(); }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // True when the time ran out first.
  bool standDown() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    done_.notify_one();
    // A second call finds nothing to join and returns the same answer.
    if (watcher_.joinable()) watcher_.join();
    return passed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool over_ = false;
  std::atomic<bool> passed_{false};
  std::thread watcher_;
};

}  // namespace

SignalledRun runSignalledAt(const std::vector<std::string>& command, SignalMoment moment, int signal,
                            int meanwhile, const std::string& watchedFolder, int timeoutMs) {
  SignalledRun result;
  std::vector<std::string> arguments = command;
  std::vector<char*> argv;
  // The copy gives the non-const char pointers execv needs. argv is built before fork, so the
  // child does no allocation.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    resetSignalsToDefaults();
    // And no core file from SIGQUIT's default action.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // From here the child stops with SIGTRAP at execv, which the first waitpid below picks up.
    // _exit(127) marks a failed exec.
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return result;
  // This is made after fork so the timeout covers the whole run; its SIGKILL ends the waits below.
  Deadline deadline(pid, timeoutMs);
  int status = 0;
  waitpid(pid, &status, 0);  // stopped as the program starts
  // The threads it starts are traced too, each stopping first with SIGSTOP, which is not passed on.
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE);
  bool taken = false;
  pid_t thread = pid;
  int forwarded = 0;
  for (;;) {
    // Resumes the last stopped thread until its next system call entry or exit, passing on any
    // signal held back at that stop.
    ptrace(PTRACE_SYSCALL, thread, nullptr, forwarded);
    forwarded = 0;
    // __WALL also waits for the program's threads, not only the child.
    thread = waitpid(-1, &status, __WALL);
    if (thread < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (thread == pid && !WIFSTOPPED(status)) break;
    if (!WIFSTOPPED(status)) continue;  // another thread ended
    const int stop = WSTOPSIG(status);
    // A clone event's number sits above the stop signal in status. The message gives the new
    // thread's id, and the signal stays pending on that thread while it is still stopped.
    if (stop == SIGTRAP && status >> 16 == PTRACE_EVENT_CLONE) {
      unsigned long started = 0;
      ptrace(PTRACE_GETEVENTMSG, thread, nullptr, &started);
      if (!result.sent && moment == SignalMoment::ToFirstThread) {
        result.sent = true;
        result.hiddenThen = hiddenNames(watchedFolder);
        syscall(SYS_tgkill, pid, pid_t(started), signal);
      }
      continue;
    }
    if (stop != (SIGTRAP | 0x80)) {
      // A signal for the program goes on to it; a trap of the tracing or a thread's first stop do not.
      if (stop != SIGTRAP && stop != SIGSTOP) forwarded = stop;
      // Only the first delivery of the sent signal after sending is recorded.
      if (result.sent && stop == signal && !taken) {
        taken = true;
        result.takenByAStartedThread = thread != pid;
      }
      continue;
    }
    __ptrace_syscall_info call{};
    // Each call stops twice, on entry and on exit; only entries are counted.
    if (ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof call, &call) <= 0 || call.op != PTRACE_SYSCALL_INFO_ENTRY) {
      continue;
    }
    const long number = static_cast<long>(call.entry.nr);
    if (!result.sent && moment == SignalMoment::AtFirstFlush && number == SYS_fsync) {
      result.sent = true;
      result.hiddenThen = hiddenNames(watchedFolder);
      kill(pid, signal);
    } else if (result.sent && removesAFile(number)) {
      // meanwhile goes only with the first removal, to the removing thread itself.
      if (++result.removals == 1 && meanwhile != 0) syscall(SYS_tgkill, pid, thread, meanwhile);
    } else if (result.sent && sendsASignal(number)) {
      ++result.raises;
    }
  }
  result.timedOut = deadline.standDown();
  result.status = status;
  return result;
}
