#include "support/process_watch.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

struct ProcessStatus {
  char state = 0;  // as ps shows it: 'T' stopped, 'Z' ended but not reaped
  long parent = 0;
  unsigned long flags = 0;  // the kernel's PF_* flags
};

// The kernel's flag of a process that has begun to exit (include/linux/sched.h).
constexpr unsigned long kExiting = 0x4;

// False when the process is gone.
bool readStatus(pid_t pid, ProcessStatus& status) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // "pid (name) state parent ...": the name may hold spaces and brackets; the last ')' ends it.
  const size_t nameEnd = line.rfind(')');
  // After the parent: process group, session, terminal, its process group, and the flags.
  return nameEnd != std::string::npos && std::sscanf(line.c_str() + nameEnd + 1, " %c %ld %*d %*d %*d %*d %lu",
                                                     &status.state, &status.parent, &status.flags) == 3;
}

std::vector<pid_t> allProcesses() {
  std::vector<pid_t> processes;
  DIR* folder = opendir("/proc");
  if (!folder) return processes;
  while (dirent* entry = readdir(folder)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid > 0) processes.push_back(pid);
  }
  closedir(folder);
  return processes;
}

}  // namespace

std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (pid_t candidate : allProcesses()) {
    ProcessStatus status;
    if (readStatus(candidate, status) && status.parent == pid) children.push_back(candidate);
  }
  return children;
}

bool isStopped(pid_t pid) {
  ProcessStatus status;
  return readStatus(pid, status) && status.state == 'T';
}

// Whether `signal` is in the signal set of the status line `field` ("SigIgn", "ShdPnd", ...).
bool inStatusSet(pid_t pid, const std::string& field, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string prefix = field + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      return (std::stoull(line.substr(prefix.size()), nullptr, 16) >> (signal - 1)) & 1;
    }
  }
  return false;
}

bool isPending(pid_t pid, int signal) {
  // Sent to the process as a whole (ShdPnd), or to its one thread (SigPnd).
  return inStatusSet(pid, "ShdPnd", signal) || inStatusSet(pid, "SigPnd", signal);
}

bool isIgnored(pid_t pid, int signal) { return inStatusSet(pid, "SigIgn", signal); }

bool isEnding(pid_t pid) {
  ProcessStatus status;
  if (!readStatus(pid, status)) return true;
  return status.state == 'Z' || status.state == 'X' || (status.flags & kExiting) != 0 || isPending(pid, SIGKILL);
}

std::vector<pid_t> processesCarrying(const std::string& entry) {
  std::vector<pid_t> carrying;
  const std::string wanted = entry + '\0';
  for (pid_t pid : allProcesses()) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each entry ends in a NUL; one at the start has none before it.
    const size_t at = environment.find(wanted);
    if (at != std::string::npos && (at == 0 || environment[at - 1] == '\0')) carrying.push_back(pid);
  }
  return carrying;
}

std::string uniqueMarkEntry() {
  static int runs = 0;
  return "VELMORA_TEST_RUN=" + std::to_string(getpid()) + "-" + std::to_string(++runs);
}

bool waitUntil(const std::function<bool()>& holds, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
