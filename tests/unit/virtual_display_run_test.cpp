// tools/run_on_virtual_display, through which ./play runs the demo when there is no display: the
// program runs on an X server of its own; a stop signal for the runner, or Ctrl+C on its terminal,
// reaches the program once, from the runner; the runner ends with the program's exit code and leaves
// neither the program nor the server behind. A stand-in takes the demo's place
// (virtual_display_stand_in.cpp): it says which stop signal it got and who sent it.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

// Starting Xvfb and the stand-in takes a second on an idle machine, at times tens of seconds on a
// loaded one; the limit allows for that.
constexpr int kTimeoutMs = 300000;

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* processes = opendir("/proc");
  if (!processes) return children;
  while (dirent* entry = readdir(processes)) {
    const pid_t candidate = std::atoi(entry->d_name);
    if (candidate <= 0) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state parent ...": the name may hold spaces and brackets; the last ')' ends it.
    const size_t nameEnd = line.rfind(')');
    char state = 0;
    long parent = 0;
    if (nameEnd != std::string::npos && std::sscanf(line.c_str() + nameEnd + 1, " %c %ld", &state, &parent) == 2 &&
        parent == pid) {
      children.push_back(candidate);
    }
  }
  closedir(processes);
  return children;
}

bool processExists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

TEST(VirtualDisplayRun, TheProgramHearsOfAStopFromTheRunnerAndTheRunEndsWithIt) {
  const struct {
    const char* name;
    int signal;            // 0: none, the program ends by itself with exit code 3
    bool toProcessGroup;   // to the runner's whole process group, as Ctrl+C on its terminal sends it
    int exitCode;
    bool programStops;     // the program takes the signal as a stop (SIGHUP ends it by itself)
  } cases[] = {
      {"the program's own end", 0, false, 3, false},
      {"SIGTERM to the runner", SIGTERM, false, 0, true},
      {"Ctrl+C", SIGINT, true, 0, true},
      {"SIGHUP to the runner", SIGHUP, false, 128 + SIGHUP, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramLaunch launch;
    launch.path = std::string(VELMORA_SOURCE_DIR) + "/tools/run_on_virtual_display";
    launch.arguments = {"640x480x24", VELMORA_STAND_IN};
    if (c.signal == 0) launch.arguments.push_back("3");
    RunningProgram run(launch);
    const bool ready = run.waitForOutput("ready\n", 1, kTimeoutMs);
    // The server and the program (which may have ended already when it ends by itself).
    const std::vector<pid_t> started = childrenOf(run.pid());
    if (ready && c.signal != 0) {
      EXPECT_EQ(started.size(), 2u);
      EXPECT_EQ(kill(c.toProcessGroup ? -run.pid() : run.pid(), c.signal), 0);
    }
    const ProgramResult result = run.wait(kTimeoutMs);
    EXPECT_TRUE(ready) << result.out;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    std::string expected = "ready\n";
    if (c.programStops) expected += "stop " + std::to_string(c.signal) + " from " + std::to_string(run.pid()) + "\n";
    EXPECT_EQ(result.out, expected);
    for (pid_t process : started) {
      EXPECT_FALSE(processExists(process)) << "process " << process << " outlived the run";
      if (processExists(process)) kill(process, SIGKILL);
    }
  }
}
