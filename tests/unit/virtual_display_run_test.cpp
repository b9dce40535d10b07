// tools/run_on_virtual_display, through which ./play runs the demo when there is no display: the
// program runs on an X server of its own; a stop signal for the runner, or Ctrl+C, Ctrl+\ or Ctrl+Z on
// its terminal, reaches the program once, from the runner, also when it comes while the program is
// being started; the runner ends with the program's exit code and leaves neither the program nor the
// server behind. A stand-in takes the demo's place (virtual_display_stand_in.cpp): it says which stop
// signal it got and who sent it.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_files.h"

namespace {

// Starting Xvfb and the stand-in takes a second on an idle machine, at times tens of seconds on a
// loaded one; the limit allows for that.
constexpr int kTimeoutMs = 300000;

struct ProcessStatus {
  char state = 0;  // as ps shows it: 'T' stopped
  long parent = 0;
};

// False when the process is gone.
bool readStatus(pid_t pid, ProcessStatus& status) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // "pid (name) state parent ...": the name may hold spaces and brackets; the last ')' ends it.
  const size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos &&
         std::sscanf(line.c_str() + nameEnd + 1, " %c %ld", &status.state, &status.parent) == 2;
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* processes = opendir("/proc");
  if (!processes) return children;
  while (dirent* entry = readdir(processes)) {
    const pid_t candidate = std::atoi(entry->d_name);
    ProcessStatus status;
    if (candidate > 0 && readStatus(candidate, status) && status.parent == pid) children.push_back(candidate);
  }
  closedir(processes);
  return children;
}

bool isStopped(pid_t pid) {
  ProcessStatus status;
  return readStatus(pid, status) && status.state == 'T';
}

// Whether `signal` is ignored in the process (its disposition, not whether it is blocked).
bool isIgnored(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 7, "SigIgn:") == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

// The runner's child that runs the stand-in, or 0.
pid_t standInOf(pid_t runner) {
  char standIn[PATH_MAX];
  if (!realpath(VELMORA_STAND_IN, standIn)) return 0;
  for (pid_t child : childrenOf(runner)) {
    char executable[PATH_MAX];
    const ssize_t length =
        readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), executable, sizeof executable - 1);
    if (length <= 0) continue;
    executable[length] = 0;
    if (std::string(executable) == standIn) return child;
  }
  return 0;
}

// Polls until `holds` is true (true) or `timeoutMs` passes (false).
bool waitUntil(const std::function<bool()>& holds, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool processExists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

void expectGone(const std::vector<pid_t>& processes) {
  for (pid_t process : processes) {
    EXPECT_FALSE(processExists(process)) << "process " << process << " outlived the run";
    if (processExists(process)) kill(process, SIGKILL);
  }
}

const std::string kRunner = std::string(VELMORA_SOURCE_DIR) + "/tools/run_on_virtual_display";

// The runner with the stand-in, which ends by itself with `exitCode` when one is given.
ProgramLaunch runnerLaunch(const char* exitCode = nullptr) {
  ProgramLaunch launch;
  launch.path = kRunner;
  launch.arguments = {"640x480x24", VELMORA_STAND_IN};
  if (exitCode) launch.arguments.push_back(exitCode);
  return launch;
}

std::string stopLine(int signal, pid_t sender) {
  return "stop " + std::to_string(signal) + " from " + std::to_string(sender) + "\n";
}

// A folder holding an executable shell script `name` with `body`, to put in front of PATH; the script
// runs the system's `name` with PATH=${PATH#*:}.
std::string folderWithFake(const std::string& name, const std::string& body) {
  const std::string folder = freshScratchFilePath(name + "-fake");
  mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + name;
  const std::string script = "#!/bin/sh\n" + body;
  writeBytes(path, std::vector<unsigned char>(script.begin(), script.end()));
  chmod(path.c_str(), 0755);
  return folder;
}

std::string pathWithFirst(const std::string& folder) { return "PATH=" + folder + ":" + std::getenv("PATH"); }

}  // namespace

TEST(VirtualDisplayRun, TheProgramHearsOfAStopFromTheRunnerAndTheRunEndsWithIt) {
  // The stand-in ended by SIGQUIT leaves no core file.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const struct {
    const char* name;
    int signal;            // 0: none, the program ends by itself with exit code 3
    bool toProcessGroup;   // to the runner's whole process group, as Ctrl+C on its terminal sends it
    int exitCode;
    bool programStops;     // the program takes the signal as a stop (SIGHUP and SIGQUIT end it by themselves)
  } cases[] = {
      {"the program's own end", 0, false, 3, false},
      {"SIGTERM to the runner", SIGTERM, false, 0, true},
      {"Ctrl+C", SIGINT, true, 0, true},
      {"SIGHUP to the runner", SIGHUP, false, 128 + SIGHUP, false},
      {"Ctrl+\\", SIGQUIT, true, 128 + SIGQUIT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunningProgram run(runnerLaunch(c.signal == 0 ? "3" : nullptr));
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
    EXPECT_EQ(result.out, "ready\n" + (c.programStops ? stopLine(c.signal, run.pid()) : ""));
    expectGone(started);
  }
}

// While the program is being started its process may still have SIGINT ignored, as a background
// command of a script begins; a SIGINT for the runner then must not be lost. Each case holds the run
// (a stand-in for a tool the runner uses stops itself) while SIGINT comes: the program's process must
// end by it before the program runs, as the program would have ended at its start.
TEST(VirtualDisplayRun, AStopWhileTheProgramIsBeingStartedEndsTheRun) {
  const struct {
    const char* name;
    const char* tool;
    const char* body;
  } cases[] = {
      // xauth's second entry, for the display the server picked, comes just before the program starts.
      {"before the program's process exists", "xauth",
       "if [ -e \"$0.used\" ]; then kill -s STOP $$; fi\n: >\"$0.used\"\nPATH=${PATH#*:} exec xauth \"$@\"\n"},
      // perl, in the program's process, takes a session of its own and then runs the program.
      {"after the program's process began, before it runs the program", "perl",
       "kill -s STOP $$\nPATH=${PATH#*:} exec perl \"$@\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramLaunch launch = runnerLaunch();
    launch.environment = {pathWithFirst(folderWithFake(c.tool, c.body))};
    RunningProgram run(launch);
    std::vector<pid_t> started;  // the server and the held process
    pid_t held = 0;
    const bool holds = waitUntil(
        [&] {
          started = childrenOf(run.pid());
          for (pid_t child : started) {
            if (isStopped(child)) held = child;
          }
          return held != 0 || !run.running();
        },
        kTimeoutMs);
    EXPECT_TRUE(holds && held != 0) << run.outputSoFar();
    if (held != 0) {
      EXPECT_EQ(kill(run.pid(), SIGINT), 0);
      EXPECT_EQ(kill(held, SIGCONT), 0);
    }
    // The stand-in writes "ready" only if it runs: then the SIGINT was lost.
    const bool programRan = run.waitForOutput("ready\n", 1, kTimeoutMs);
    if (programRan) kill(run.pid(), SIGTERM);
    const ProgramResult result = run.wait(kTimeoutMs);
    EXPECT_FALSE(programRan);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.err;
    EXPECT_EQ(result.out, "");
    expectGone(started);
  }
}

// Runs `launch` (the runner and the stand-in) until the stand-in is ready, calls `meanwhile` with the
// runner's and the stand-in's pids, then sends SIGTERM to the runner: the stand-in must take that as
// its first stop, and the run end with it.
static void expectARunThatSIGTERMEnds(const ProgramLaunch& launch, const std::function<void(pid_t, pid_t)>& meanwhile) {
  RunningProgram run(launch);
  const bool ready = run.waitForOutput("ready\n", 1, kTimeoutMs);
  const std::vector<pid_t> started = childrenOf(run.pid());
  const pid_t standIn = standInOf(run.pid());
  EXPECT_NE(standIn, 0);
  if (ready && standIn != 0) {
    meanwhile(run.pid(), standIn);
    EXPECT_EQ(kill(run.pid(), SIGTERM), 0);
  }
  const ProgramResult result = run.wait(kTimeoutMs);
  EXPECT_TRUE(ready) << result.out;
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "ready\n" + stopLine(SIGTERM, run.pid()));
  expectGone(started);
}

// As with a display, where the demo itself would be started with them ignored: the runner does not
// take them, and the program starts with them ignored.
TEST(VirtualDisplayRun, SignalsTheRunnerIsStartedWithIgnoredStayIgnored) {
  ProgramLaunch launch = runnerLaunch();
  launch.arguments.insert(launch.arguments.begin(), {"--ignore-signal=INT,HUP,QUIT", kRunner});
  launch.path = "env";
  expectARunThatSIGTERMEnds(launch, [](pid_t runner, pid_t standIn) {
    for (int signal : {SIGINT, SIGHUP, SIGQUIT}) {
      EXPECT_TRUE(isIgnored(standIn, signal)) << "signal " << signal;
    }
    for (int signal : {SIGINT, SIGQUIT}) EXPECT_EQ(kill(-runner, signal), 0);
    EXPECT_EQ(kill(runner, SIGHUP), 0);
  });
}

// Ctrl+Z stops the program and then the runner, so the shell sees the job stop; the shell's fg or bg
// (SIGCONT to the job's process group) continues both.
TEST(VirtualDisplayRun, CtrlZStopsTheProgramWithTheRunnerAndContinuingTheRunnerContinuesIt) {
  expectARunThatSIGTERMEnds(runnerLaunch(), [](pid_t runner, pid_t standIn) {
    EXPECT_EQ(kill(-runner, SIGTSTP), 0);
    EXPECT_TRUE(waitUntil([&] { return isStopped(runner) && isStopped(standIn); }, kTimeoutMs));
    EXPECT_EQ(kill(-runner, SIGCONT), 0);
    EXPECT_TRUE(waitUntil([&] { return !isStopped(runner) && !isStopped(standIn); }, kTimeoutMs));
  });
}

TEST(VirtualDisplayRun, WhenTheServerDoesNotStartTheRunnerPassesOnWhatItSaid) {
  ProgramLaunch launch = runnerLaunch("3");
  launch.environment = {pathWithFirst(
      folderWithFake("Xvfb", "echo 'Fatal server error: no screen (stand-in server)' >&2\nexit 1\n"))};
  const ProgramResult result = runCommand(launch, kTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("did not start"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Fatal server error: no screen (stand-in server)\n"), std::string::npos) << result.err;
}
