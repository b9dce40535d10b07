// The virtual display launcher, through which ./play runs the demo when there is no display: the
// program runs on an X server of its own; a stop signal for the launcher, or Ctrl+C, Ctrl+\ or Ctrl+Z
// on its terminal, reaches the program once, from the launcher, in the order the launcher takes
// them, also when it comes while the server or the program is being started; the launcher ends with
// the program's exit code and leaves nothing behind, also when it is killed. A stand-in takes the demo's place
// (virtual_display_stand_in.cpp): it says which stop signal it got and who sent it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/process_watch.h"
#include "support/run_program.h"
#include "support/scratch_files.h"

namespace {

// Starting Xvfb and the stand-in takes a second on an idle machine, at times tens of seconds on a
// loaded one; the limit allows for that.
constexpr int kTimeoutMs = 300000;
// How long the launcher waits for a server that never gets ready, where a test sets it (otherwise a
// minute: time enough for what a test does while the server is not ready).
constexpr int kShortServerReadySeconds = 3;

// The launcher's child that runs the stand-in, or 0.
pid_t standInOf(pid_t launcher) {
  char standIn[PATH_MAX];
  if (!realpath(VELMORA_STAND_IN, standIn)) return 0;
  for (pid_t child : childrenOf(launcher)) {
    char executable[PATH_MAX];
    const ssize_t length =
        readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), executable, sizeof executable - 1);
    if (length <= 0) continue;
    executable[length] = 0;
    if (std::string(executable) == standIn) return child;
  }
  return 0;
}

// The first stopped child of `launcher` to appear, or 0 when none does or the launcher ends first.
pid_t heldChildOf(RunningProgram& run) {
  pid_t held = 0;
  waitUntil(
      [&] {
        for (pid_t child : childrenOf(run.pid())) {
          if (isStopped(child)) held = child;
        }
        return held != 0 || !run.running();
      },
      kTimeoutMs);
  return held;
}

bool processExists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

void expectGone(const std::vector<pid_t>& processes) {
  for (pid_t process : processes) {
    EXPECT_FALSE(processExists(process)) << "process " << process << " outlived the run";
    if (processExists(process)) kill(process, SIGKILL);
  }
}

// A run of the launcher whose every process carries an environment entry of its own.
struct MarkedLaunch {
  ProgramLaunch launch;
  std::string mark = uniqueMarkEntry();
};

// What the run started must be gone (a process killed with its parent may take a moment to end).
void expectNothingLeftOf(const MarkedLaunch& run) {
  std::vector<pid_t> left;
  waitUntil([&] { return (left = processesCarrying(run.mark)).empty(); }, kTimeoutMs);
  for (pid_t process : left) {
    ADD_FAILURE() << "process " << process << " outlived the run";
    kill(process, SIGKILL);
  }
}

// The launcher with the stand-in, which ends by itself with `exitCode` when one is given.
MarkedLaunch launcherRun(const char* exitCode = nullptr) {
  MarkedLaunch run;
  run.launch.path = VELMORA_LAUNCHER;
  run.launch.arguments = {"640x480x24", VELMORA_STAND_IN};
  if (exitCode) run.launch.arguments.push_back(exitCode);
  run.launch.environment = {run.mark};
  return run;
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

// A server that stops itself before it starts: the run waits for it.
const char* const kServerThatStopsFirst = "kill -s STOP $$\nPATH=${PATH#*:} exec Xvfb \"$@\"\n";
// A server that never gets ready.
const char* const kServerNeverReady = "echo 'waiting for nothing (stand-in server)' >&2\nexec sleep 3600\n";

void withServer(MarkedLaunch& run, const char* body) {
  run.launch.environment.push_back(pathWithFirst(folderWithFake("Xvfb", body)));
}

// Sends `signal` as it comes: to the launcher's whole process group (as Ctrl+C or Ctrl+\ on its
// terminal sends it) for SIGINT and SIGQUIT, else to the launcher.
void sendStop(pid_t launcher, int signal) {
  const bool fromTerminal = signal == SIGINT || signal == SIGQUIT;
  EXPECT_EQ(kill(fromTerminal ? -launcher : launcher, signal), 0);
}

struct NoCoreFiles {
  NoCoreFiles() {
    // The stand-in or a held process ended by SIGQUIT leaves no core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
  }
};

}  // namespace

TEST(VirtualDisplayRun, TheProgramHearsOfAStopFromTheLauncherAndTheRunEndsWithIt) {
  NoCoreFiles noCore;
  const struct {
    const char* name;
    int signal;            // 0: none, the program ends by itself with exit code 3
    bool toProcessGroup;   // to the launcher's whole process group, as Ctrl+C on its terminal sends it
    int exitCode;
    bool programStops;     // the program takes the signal as a stop (SIGHUP and SIGQUIT end it by themselves)
  } cases[] = {
      {"the program's own end", 0, false, 3, false},
      {"SIGTERM to the launcher", SIGTERM, false, 0, true},
      {"Ctrl+C", SIGINT, true, 0, true},
      {"SIGHUP to the launcher", SIGHUP, false, 128 + SIGHUP, false},
      {"Ctrl+\\", SIGQUIT, true, 128 + SIGQUIT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkedLaunch marked = launcherRun(c.signal == 0 ? "3" : nullptr);
    RunningProgram run(marked.launch);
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
    expectNothingLeftOf(marked);
  }
}

// A stop that comes before the program runs ends the run with 128 + its number, as it would have
// ended the program at its start: while the server starts, which the run does not wait for then, and
// after the program's process began, before it runs the program. Each case holds the run there with
// a process that stops itself.
TEST(VirtualDisplayRun, AStopBeforeTheProgramRunsEndsTheRunWithIt) {
  NoCoreFiles noCore;
  const std::string heldStandIn =
      folderWithFake("held-stand-in", std::string("kill -s STOP $$\nexec '") + VELMORA_STAND_IN + "' \"$@\"\n") +
      "/held-stand-in";
  for (const bool whileServerStarts : {true, false}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(whileServerStarts ? "while the server starts" : "before the program runs") +
                   ", signal " + std::to_string(signal));
      MarkedLaunch marked = launcherRun();
      if (whileServerStarts) {
        withServer(marked, kServerThatStopsFirst);
      } else {
        marked.launch.arguments.back() = heldStandIn;
      }
      RunningProgram run(marked.launch);
      const pid_t held = heldChildOf(run);
      EXPECT_NE(held, 0) << run.outputSoFar();
      if (held != 0) {
        sendStop(run.pid(), signal);
        // A held server must not hold the stop: the run ends without it. The program's process takes
        // the stop once it goes on, as the program would at its start.
        if (!whileServerStarts) {
          waitUntil([&] { return isPending(held, signal) || !run.running(); }, kTimeoutMs);
          kill(held, SIGCONT);
        }
      }
      // The stand-in writes "ready" only if it runs: then the stop was lost.
      const bool programRan = run.waitForOutput("ready\n", 1, kTimeoutMs);
      if (programRan) kill(run.pid(), SIGTERM);
      const ProgramResult result = run.wait(kTimeoutMs);
      EXPECT_FALSE(programRan);
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err.find("did not start"), std::string::npos) << result.err;
      expectNothingLeftOf(marked);
    }
  }
}

// A stop to the launcher's process group right at its start, before it or its server can have set
// anything up: the run ends by it (with 128 + its number, or by the signal itself before the launcher
// runs), never by the server failing, and leaves nothing.
TEST(VirtualDisplayRun, AStopRightAtTheStartEndsTheRunWithIt) {
  NoCoreFiles noCore;
  for (int delayMs : {0, 1, 2, 5, 10, 20, 50, 100}) {
    SCOPED_TRACE("after " + std::to_string(delayMs) + " ms");
    MarkedLaunch marked = launcherRun();
    RunningProgram run(marked.launch);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    EXPECT_EQ(kill(-run.pid(), SIGQUIT), 0);
    const bool ended = waitUntil([&] { return !run.running() || run.outputSoFar() == "ready\n"; }, kTimeoutMs);
    const bool programRan = run.outputSoFar() == "ready\n";
    if (programRan) kill(run.pid(), SIGTERM);
    const ProgramResult result = run.wait(kTimeoutMs);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(programRan);
    EXPECT_TRUE(result.exitCode == 128 + SIGQUIT || result.signal == SIGQUIT)
        << "exit code " << result.exitCode << ", signal " << result.signal << ": " << result.err;
    EXPECT_EQ(result.err.find("did not start"), std::string::npos) << result.err;
    expectNothingLeftOf(marked);
  }
}

// Two different stops that come together each reach the program, the first first: a SIGINT that a
// SIGTERM or a Ctrl+Z follows at once is what the program takes (after `fg` for Ctrl+Z).
TEST(VirtualDisplayRun, TwoStopsThatComeTogetherEachReachTheProgramInOrder) {
  for (int second : {SIGTERM, SIGTSTP}) {
    SCOPED_TRACE("SIGINT and then signal " + std::to_string(second));
    MarkedLaunch marked = launcherRun();
    RunningProgram run(marked.launch);
    const bool ready = run.waitForOutput("ready\n", 1, kTimeoutMs);
    EXPECT_TRUE(ready);
    if (ready) {
      EXPECT_EQ(kill(-run.pid(), SIGINT), 0);
      EXPECT_EQ(kill(-run.pid(), second), 0);
      if (second == SIGTSTP) {
        EXPECT_TRUE(waitUntil([&] { return isStopped(run.pid()); }, kTimeoutMs));
        EXPECT_EQ(kill(-run.pid(), SIGCONT), 0);
      }
    }
    const ProgramResult result = run.wait(kTimeoutMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "ready\n" + stopLine(SIGINT, run.pid()));
    expectNothingLeftOf(marked);
  }
}

// While the server is not ready, Ctrl+Z stops the launcher, `fg` continues it, and Ctrl+C then ends
// the run at once; a server that is never ready ends the run after a bounded wait, with what it said.
TEST(VirtualDisplayRun, WhileTheServerIsNotReadyCtrlZStopsTheRunAndCtrlCEndsIt) {
  MarkedLaunch marked = launcherRun();
  withServer(marked, kServerNeverReady);
  RunningProgram run(marked.launch);
  EXPECT_TRUE(waitUntil([&] { return !processesCarrying(marked.mark).empty() && childrenOf(run.pid()).size() == 1; },
                        kTimeoutMs));
  EXPECT_EQ(kill(-run.pid(), SIGTSTP), 0);
  EXPECT_TRUE(waitUntil([&] { return isStopped(run.pid()); }, kTimeoutMs));
  EXPECT_EQ(kill(-run.pid(), SIGCONT), 0);
  EXPECT_TRUE(waitUntil([&] { return !isStopped(run.pid()); }, kTimeoutMs));
  EXPECT_EQ(kill(-run.pid(), SIGINT), 0);
  const ProgramResult result = run.wait(kTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.err;
  EXPECT_EQ(result.err, "");
  expectNothingLeftOf(marked);
}

TEST(VirtualDisplayRun, AServerNeverReadyEndsTheRunAfterABoundedWait) {
  MarkedLaunch marked = launcherRun();
  withServer(marked, kServerNeverReady);
  marked.launch.environment.push_back("VELMORA_SERVER_READY_SECONDS=" + std::to_string(kShortServerReadySeconds));
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult result = runCommand(marked.launch, kTimeoutMs);
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_GE(waited.count(), kShortServerReadySeconds);
  EXPECT_NE(result.err.find("did not start within " + std::to_string(kShortServerReadySeconds) + " seconds"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("waiting for nothing (stand-in server)\n"), std::string::npos) << result.err;
  expectNothingLeftOf(marked);
}

// Runs the launcher and the stand-in until the stand-in is ready, calls `meanwhile` with the
// launcher's and the stand-in's pids, then sends SIGTERM to the launcher: the stand-in must take that
// as its first stop, and the run end with it.
static void expectARunThatSIGTERMEnds(const MarkedLaunch& marked, const std::function<void(pid_t, pid_t)>& meanwhile) {
  RunningProgram run(marked.launch);
  const bool ready = run.waitForOutput("ready\n", 1, kTimeoutMs);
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
  // An ignored signal that reached the stand-in shows as a line of its own.
  EXPECT_EQ(result.out, "ready\n" + stopLine(SIGTERM, run.pid()));
  expectNothingLeftOf(marked);
}

// As with a display, where the demo itself would be started with them ignored: the launcher does not
// take them, and the program starts with them ignored.
TEST(VirtualDisplayRun, SignalsTheLauncherIsStartedWithIgnoredStayIgnored) {
  MarkedLaunch marked = launcherRun();
  marked.launch.arguments.insert(marked.launch.arguments.begin(), {"--ignore-signal=INT,HUP,QUIT", VELMORA_LAUNCHER});
  marked.launch.path = "env";
  expectARunThatSIGTERMEnds(marked, [](pid_t launcher, pid_t standIn) {
    for (int signal : {SIGINT, SIGHUP, SIGQUIT}) {
      EXPECT_TRUE(isIgnored(standIn, signal)) << "signal " << signal;
    }
    for (int signal : {SIGINT, SIGQUIT}) EXPECT_EQ(kill(-launcher, signal), 0);
    EXPECT_EQ(kill(launcher, SIGHUP), 0);
  });
}

// Ctrl+Z stops the program and then the launcher, so the shell sees the job stop; the shell's fg or bg
// (SIGCONT to the job's process group) continues both.
TEST(VirtualDisplayRun, CtrlZStopsTheProgramWithTheLauncherAndContinuingTheLauncherContinuesIt) {
  expectARunThatSIGTERMEnds(launcherRun(), [](pid_t launcher, pid_t standIn) {
    EXPECT_EQ(kill(-launcher, SIGTSTP), 0);
    EXPECT_TRUE(waitUntil([&] { return isStopped(launcher) && isStopped(standIn); }, kTimeoutMs));
    EXPECT_EQ(kill(-launcher, SIGCONT), 0);
    EXPECT_TRUE(waitUntil([&] { return !isStopped(launcher) && !isStopped(standIn); }, kTimeoutMs));
  });
}

// A launcher killed by SIGKILL passes nothing on, but neither the server nor the program outlives it,
// and it leaves no file: while the server starts, while the program runs, and while both are stopped.
TEST(VirtualDisplayRun, WhatTheLauncherStartedDoesNotOutliveItsKill) {
  enum class Moment { serverStarting, programRunning, stopped };
  for (Moment moment : {Moment::serverStarting, Moment::programRunning, Moment::stopped}) {
    SCOPED_TRACE("moment " + std::to_string(static_cast<int>(moment)));
    MarkedLaunch marked = launcherRun();
    const std::string temporary = freshScratchFilePath("temporary");
    mkdir(temporary.c_str(), 0755);
    marked.launch.environment.push_back("TMPDIR=" + temporary);
    if (moment == Moment::serverStarting) withServer(marked, kServerThatStopsFirst);
    RunningProgram run(marked.launch);
    if (moment == Moment::serverStarting) {
      EXPECT_NE(heldChildOf(run), 0);
    } else {
      EXPECT_TRUE(run.waitForOutput("ready\n", 1, kTimeoutMs));
    }
    if (moment == Moment::stopped) {
      EXPECT_EQ(kill(-run.pid(), SIGTSTP), 0);
      EXPECT_TRUE(waitUntil([&] { return isStopped(run.pid()); }, kTimeoutMs));
    }
    EXPECT_EQ(kill(run.pid(), SIGKILL), 0);
    const ProgramResult result = run.wait(kTimeoutMs);
    EXPECT_EQ(result.signal, SIGKILL);
    expectNothingLeftOf(marked);
    DIR* folder = opendir(temporary.c_str());
    int entries = 0;
    while (dirent* entry = folder ? readdir(folder) : nullptr) {
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") ++entries;
    }
    if (folder) closedir(folder);
    EXPECT_EQ(entries, 0) << "files left in " << temporary;
  }
}

// When the server does not start, the launcher shows why: the server's last lines, however much it
// wrote before them.
TEST(VirtualDisplayRun, WhenTheServerDoesNotStartTheLauncherShowsItsLastLines) {
  const struct {
    const char* name;
    const char* body;
  } cases[] = {
      {"a short message", "echo 'Fatal server error: no screen (stand-in server)' >&2\nexit 1\n"},
      {"a long message, the reason last",
       "i=0\nwhile [ $i -lt 200000 ]; do echo \"_XSERVTransOpen: no socket $i\"; i=$((i + 1)); done >&2\n"
       "echo 'Fatal server error: no screen (stand-in server)' >&2\nexit 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkedLaunch marked = launcherRun("3");
    withServer(marked, c.body);
    const ProgramResult result = runCommand(marked.launch, kTimeoutMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("did not start"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Fatal server error: no screen (stand-in server)\n"), std::string::npos) << result.err;
    EXPECT_LE(countOccurrences(result.err, "\n"), 12) << result.err.substr(0, 2000);
    expectNothingLeftOf(marked);
  }
}
