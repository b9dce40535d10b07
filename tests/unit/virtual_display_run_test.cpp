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
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process_watch.h"
#include "support/run_program.h"
#include "support/scratch_files.h"

namespace {

// Each wait is bounded by what its step needs when every core is shared with busy work, so that a
// fault fails its test in seconds. Starting the server (or a stand-in for it) and the stand-in until
// it is ready takes a second on an idle machine, tens of seconds on a loaded one (the launcher's own
// bound is a minute):
constexpr int kReadyMs = 60000;
// A signal acts (a process stops, goes on, reads it) within milliseconds:
constexpr int kStepMs = 15000;
// A run ends once its program has ended: what the program left gets SIGTERM, and SIGKILL after 2 s;
// the server gets SIGTERM, and SIGKILL after 3 s; ending an X server takes seconds on a loaded machine.
constexpr int kEndMs = 30000;
// A whole run.
constexpr int kRunMs = kReadyMs + kEndMs;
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

// The launcher that the program `front` runs as its only child (setsid --wait, strace), and the
// launcher's stand-in; 0 for each that is not there.
std::pair<pid_t, pid_t> launcherAndStandInBehind(pid_t front) {
  const std::vector<pid_t> children = childrenOf(front);
  const pid_t launcher = children.size() == 1 ? children[0] : 0;
  return {launcher, launcher != 0 ? standInOf(launcher) : 0};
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
      kReadyMs);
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

// How long a process the run started may go on after the run without being on its way out. Once the
// launcher has ended, what it started has ended and been reaped, or (the launcher killed) has SIGKILL
// waiting from the kernel as its parent's death signal: this only covers the moment in between.
constexpr int kLeftBehindGraceMs = 3000;

// What the run started must be gone. A process killed with its parent may take a while to end on a
// busy machine, and is waited for; one that is not ending fails the test within seconds.
void expectNothingLeftOf(const MarkedLaunch& run) {
  std::vector<pid_t> left;
  const auto graceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLeftBehindGraceMs);
  waitUntil(
      [&] {
        left = processesCarrying(run.mark);
        bool allEnding = true;
        for (pid_t process : left) allEnding = allEnding && isEnding(process);
        return left.empty() || (!allEnding && std::chrono::steady_clock::now() > graceEnd);
      },
      kEndMs);
  for (pid_t process : left) {
    ADD_FAILURE() << "process " << process << " outlived the run" << (isEnding(process) ? " (ending)" : "");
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

std::string readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The system's Xvfb, as the launcher finds it in PATH.
std::string systemXvfb() {
  std::istringstream folders(std::getenv("PATH"));
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string path = folder + "/Xvfb";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "Xvfb";
}

// What the stand-in recorded of its start (see virtual_display_stand_in.cpp).
struct StartRecord {
  std::map<int, std::string> descriptors;  // number: what it is, as /proc shows it
  std::string authority;                   // XAUTHORITY
  uint64_t blocked = ~0ULL;                // the signal mask, bit n-1 for signal n
  uint64_t ignored = ~0ULL;
  std::string text;  // the whole record
};

StartRecord readStartRecord(const std::string& path) {
  StartRecord record;
  record.text = readText(path);
  std::istringstream lines(record.text);
  for (std::string line; std::getline(lines, line);) {
    int descriptor = -1;
    char what[PATH_MAX + 1] = {};
    if (std::sscanf(line.c_str(), "descriptor %d: %4096[^\n]", &descriptor, what) == 2) {
      record.descriptors[descriptor] = what;
    } else if (line.rfind("XAUTHORITY: ", 0) == 0) {
      record.authority = line.substr(12);
    } else if (line.rfind("SigBlk:", 0) == 0) {
      record.blocked = std::stoull(line.substr(7), nullptr, 16);
    } else if (line.rfind("SigIgn:", 0) == 0) {
      record.ignored = std::stoull(line.substr(7), nullptr, 16);
    }
  }
  return record;
}

uint64_t signalBit(int signal) { return 1ULL << (signal - 1); }

// Has the run record what the server and the program start with: the server through the stand-in
// run under the name Xvfb in front of the system's, the program through the stand-in itself.
struct RecordedStarts {
  std::string server = freshScratchFilePath("server-start");
  std::string program = freshScratchFilePath("program-start");
};

RecordedStarts recordStarts(MarkedLaunch& run) {
  RecordedStarts records;
  static const std::string folder = [] {
    const std::string made = freshScratchFilePath("server-recorder");
    mkdir(made.c_str(), 0755);
    char standIn[PATH_MAX];
    if (realpath(VELMORA_STAND_IN, standIn)) symlink(standIn, (made + "/Xvfb").c_str());
    return made;
  }();
  run.launch.environment.push_back(pathWithFirst(folder));
  run.launch.environment.push_back("VELMORA_REAL_XVFB=" + systemXvfb());
  run.launch.environment.push_back("VELMORA_STAND_IN_SERVER_REPORT=" + records.server);
  run.launch.environment.push_back("VELMORA_STAND_IN_REPORT=" + records.program);
  return records;
}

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

// The launcher's leak check at its exit reads /proc and cannot run under ptrace: a test that takes
// /proc away or runs the launcher under strace leaves it out.
std::string withoutLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0";
}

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
    const bool ready = run.waitForOutput("ready\n", 1, kReadyMs);
    // The server and the program (which may have ended already when it ends by itself).
    const std::vector<pid_t> started = childrenOf(run.pid());
    if (ready && c.signal != 0) {
      EXPECT_EQ(started.size(), 2u);
      EXPECT_EQ(kill(c.toProcessGroup ? -run.pid() : run.pid(), c.signal), 0);
    }
    const ProgramResult result = run.wait(kEndMs);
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
          waitUntil([&] { return isPending(held, signal) || !run.running(); }, kStepMs);
          kill(held, SIGCONT);
        }
      }
      // The stand-in writes "ready" only if it runs: then the stop was lost.
      const bool programRan = run.waitForOutput("ready\n", 1, kReadyMs);
      if (programRan) kill(run.pid(), SIGTERM);
      const ProgramResult result = run.wait(kEndMs);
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
// runs), never by the server failing, and leaves nothing. (After the longer delays a fast machine may
// have started the program: the stop then reaches the program, which SIGQUIT ends at once.)
TEST(VirtualDisplayRun, AStopRightAtTheStartEndsTheRunWithIt) {
  NoCoreFiles noCore;
  // Ample for a stop passed on to end a program that runs already; a lost one never ends it.
  constexpr int kStopPassedOnMs = 60000;
  for (int delayMs : {0, 1, 2, 5, 10, 20, 50, 100}) {
    SCOPED_TRACE("after " + std::to_string(delayMs) + " ms");
    MarkedLaunch marked = launcherRun();
    RunningProgram run(marked.launch);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    EXPECT_EQ(kill(-run.pid(), SIGQUIT), 0);
    const bool endedOrRan = waitUntil([&] { return !run.running() || run.outputSoFar() == "ready\n"; }, kReadyMs);
    const bool ended = waitUntil([&] { return !run.running(); }, kStopPassedOnMs);
    if (!ended) kill(run.pid(), SIGTERM);
    const ProgramResult result = run.wait(kEndMs);
    EXPECT_TRUE(endedOrRan);
    EXPECT_TRUE(ended) << "the stop was lost";
    EXPECT_TRUE(result.exitCode == 128 + SIGQUIT || result.signal == SIGQUIT)
        << "exit code " << result.exitCode << ", signal " << result.signal << ": " << result.err;
    EXPECT_EQ(result.err.find("did not start"), std::string::npos) << result.err;
    expectNothingLeftOf(marked);
  }
}

// Two different stops that come together each reach the program, the first first: a SIGINT that a
// SIGTERM or a Ctrl+Z follows at once is what the program takes (after `fg` for Ctrl+Z). The program
// may end on the SIGINT before the launcher reads the SIGTSTP: the launcher then ends without
// stopping (see the next test); read before, the SIGTSTP stops the run until `fg`.
TEST(VirtualDisplayRun, TwoStopsThatComeTogetherEachReachTheProgramInOrder) {
  for (int second : {SIGTERM, SIGTSTP}) {
    SCOPED_TRACE("SIGINT and then signal " + std::to_string(second));
    MarkedLaunch marked = launcherRun();
    RunningProgram run(marked.launch);
    const bool ready = run.waitForOutput("ready\n", 1, kReadyMs);
    EXPECT_TRUE(ready);
    if (ready) {
      EXPECT_EQ(kill(-run.pid(), SIGINT), 0);
      EXPECT_EQ(kill(-run.pid(), second), 0);
      if (second == SIGTSTP) {
        EXPECT_TRUE(waitUntil([&] { return isStopped(run.pid()) || !run.running(); }, kEndMs));
        if (run.running()) {
          EXPECT_EQ(kill(-run.pid(), SIGCONT), 0);
        }
      }
    }
    const ProgramResult result = run.wait(kEndMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "ready\n" + stopLine(SIGINT, run.pid()));
    expectNothingLeftOf(marked);
  }
}

// A Ctrl+Z that the launcher reads after the program has ended stops nothing: the run is over, and
// it ends with the program's exit code. The moment is widened: each of the launcher's polls returns
// a second late (strace), so that the SIGTSTP comes while the program's end waits to be read; the
// end (SIGCHLD, the lower number) is read first.
TEST(VirtualDisplayRun, ACtrlZForAProgramThatHasJustEndedStopsNothing) {
  MarkedLaunch marked = launcherRun();
  marked.launch.path = "strace";
  marked.launch.arguments.insert(marked.launch.arguments.begin(),
                                 {"-qq", "-o", "/dev/null", "-e", "trace=poll", "-e", "inject=poll:delay_exit=1000000",
                                  VELMORA_LAUNCHER});
  marked.launch.environment.push_back(withoutLeakCheck());
  RunningProgram run(marked.launch);
  // Each poll of the server's start also returns a second late.
  const bool ready = run.waitForOutput("ready\n", 1, 2 * kReadyMs);
  const auto [launcher, standIn] = launcherAndStandInBehind(run.pid());
  EXPECT_TRUE(ready);
  EXPECT_NE(standIn, 0);
  bool stopped = false;
  if (ready && standIn != 0) {
    EXPECT_EQ(kill(launcher, SIGINT), 0);
    // The program's end waits to be read.
    EXPECT_TRUE(waitUntil([&] { return isPending(launcher, SIGCHLD); }, kStepMs));
    EXPECT_EQ(kill(launcher, SIGTSTP), 0);
    EXPECT_TRUE(isPending(launcher, SIGTSTP) && isPending(launcher, SIGCHLD)) << "the moment was missed";
    waitUntil(
        [&] {
          stopped = stopped || isStopped(launcher);
          return stopped || !run.running();
        },
        kEndMs);
    if (stopped) kill(launcher, SIGCONT);
  }
  const ProgramResult result = run.wait(kEndMs);
  EXPECT_FALSE(stopped) << "a Ctrl+Z after the program's end stopped the run";
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "ready\n" + stopLine(SIGINT, launcher));
  expectNothingLeftOf(marked);
}

// While the server is not ready, Ctrl+Z stops the launcher, `fg` continues it, and Ctrl+C then ends
// the run at once; a server that is never ready ends the run after a bounded wait, with what it said.
TEST(VirtualDisplayRun, WhileTheServerIsNotReadyCtrlZStopsTheRunAndCtrlCEndsIt) {
  MarkedLaunch marked = launcherRun();
  withServer(marked, kServerNeverReady);
  RunningProgram run(marked.launch);
  EXPECT_TRUE(waitUntil([&] { return !processesCarrying(marked.mark).empty() && childrenOf(run.pid()).size() == 1; },
                        kReadyMs));
  EXPECT_EQ(kill(-run.pid(), SIGTSTP), 0);
  EXPECT_TRUE(waitUntil([&] { return isStopped(run.pid()); }, kStepMs));
  EXPECT_EQ(kill(-run.pid(), SIGCONT), 0);
  EXPECT_TRUE(waitUntil([&] { return !isStopped(run.pid()); }, kStepMs));
  EXPECT_EQ(kill(-run.pid(), SIGINT), 0);
  const ProgramResult result = run.wait(kEndMs);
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
  const ProgramResult result = runCommand(marked.launch, kRunMs);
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
// (or `firstStop`, which `meanwhile` sends) as its first stop, and the run end with it.
static void expectARunThatSIGTERMEnds(const MarkedLaunch& marked, const std::function<void(pid_t, pid_t)>& meanwhile,
                                      int firstStop = SIGTERM) {
  RunningProgram run(marked.launch);
  const bool ready = run.waitForOutput("ready\n", 1, kReadyMs);
  const pid_t standIn = standInOf(run.pid());
  EXPECT_NE(standIn, 0);
  if (ready && standIn != 0) {
    meanwhile(run.pid(), standIn);
    EXPECT_EQ(kill(run.pid(), SIGTERM), 0);
  }
  const ProgramResult result = run.wait(kEndMs);
  EXPECT_TRUE(ready) << result.out;
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // An ignored signal that reached the stand-in shows as a line of its own.
  EXPECT_EQ(result.out, "ready\n" + stopLine(firstStop, run.pid()));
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

// Ctrl+Z stops the program and then the launcher, so the shell sees the job stop, by SIGTSTP as it
// would see the program stop; the shell's fg or bg (SIGCONT to the job's process group) continues both.
TEST(VirtualDisplayRun, CtrlZStopsTheProgramWithTheLauncherAndContinuingTheLauncherContinuesIt) {
  expectARunThatSIGTERMEnds(launcherRun(), [](pid_t launcher, pid_t standIn) {
    EXPECT_EQ(kill(-launcher, SIGTSTP), 0);
    EXPECT_TRUE(waitUntil([&] { return isStopped(launcher) && isStopped(standIn); }, kStepMs));
    // What the parent (here the test, else the shell) is told, left for it to wait for again.
    siginfo_t stop{};
    EXPECT_EQ(waitid(P_PID, static_cast<id_t>(launcher), &stop, WSTOPPED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(stop.si_code, CLD_STOPPED);
    EXPECT_EQ(stop.si_status, SIGTSTP);
    EXPECT_EQ(kill(-launcher, SIGCONT), 0);
    EXPECT_TRUE(waitUntil([&] { return !isStopped(launcher) && !isStopped(standIn); }, kStepMs));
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
      EXPECT_TRUE(run.waitForOutput("ready\n", 1, kReadyMs));
    }
    if (moment == Moment::stopped) {
      EXPECT_EQ(kill(-run.pid(), SIGTSTP), 0);
      EXPECT_TRUE(waitUntil([&] { return isStopped(run.pid()); }, kStepMs));
    }
    EXPECT_EQ(kill(run.pid(), SIGKILL), 0);
    const ProgramResult result = run.wait(kEndMs);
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

// When the server does not start, the launcher shows why: the server's last 10 lines, however much it
// wrote before them.
TEST(VirtualDisplayRun, WhenTheServerDoesNotStartTheLauncherShowsItsLastLines) {
  const std::string reason = "Fatal server error: no screen (stand-in server)\n";
  std::string lastOfTheLong;
  for (int i = 199991; i < 200000; ++i) lastOfTheLong += "_XSERVTransOpen: no socket " + std::to_string(i) + "\n";
  const struct {
    const char* name;
    const char* body;
    std::string shown;
  } cases[] = {
      {"a short message", "echo 'Fatal server error: no screen (stand-in server)' >&2\nexit 1\n", reason},
      {"a long message, the reason last",
       "i=0\nwhile [ $i -lt 200000 ]; do echo \"_XSERVTransOpen: no socket $i\"; i=$((i + 1)); done >&2\n"
       "echo 'Fatal server error: no screen (stand-in server)' >&2\nexit 1\n",
       lastOfTheLong + reason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkedLaunch marked = launcherRun("3");
    withServer(marked, c.body);
    const ProgramResult result = runCommand(marked.launch, kRunMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string(VELMORA_LAUNCHER) + ": the virtual X server (Xvfb) did not start; it said:\n" + c.shown)
        << result.err.substr(0, 2000);
    expectNothingLeftOf(marked);
  }
}

// Started with some of descriptors 0-2 closed (as some supervisors start programs), or with others
// open that the caller did not mark close-on-exec: the server gets /dev/null in 0 and 1, its messages
// pipe in 2, its display-number pipe in 3, the authority in 4 and nothing else, so that it asks every
// client for the cookie; the program gets the launcher's descriptors (/dev/null for a closed one), the
// authority, and none of the launcher's own.
TEST(VirtualDisplayRun, TheServerAndTheProgramGetTheirDescriptorsWhateverTheLauncherStartsWith) {
  // Starts the launcher with descriptors 0-2 as the test leaves them but standard input, when open, a
  // pipe (the program's is /dev/null all the same), the marker file in 7 (not close-on-exec) and no
  // other.
  const char* const kStartWithMarker =
      "closed=; for n in 1 2; do [ -e /proc/$$/fd/$n ] || closed=\"$closed $n\"; done\n"
      "if [ -e /proc/$$/fd/0 ]; then exec 0< <(:); fi\n"
      "for n in $closed; do eval \"exec $n>&-\"; done\n"
      "for d in /proc/$$/fd/*; do n=${d##*/}; [ \"$n\" -gt 2 ] && eval \"exec $n>&-\"; done\n"
      "exec 7<\"$VELMORA_TEST_MARKER\"\nexec \"$@\"\n";
  const std::string marker = freshScratchFilePath("marker");
  writeBytes(marker, {});
  const std::vector<std::vector<int>> closedSets = {{}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closedSets) {
    std::string name = "closed:";
    for (int descriptor : closed) name += " " + std::to_string(descriptor);
    SCOPED_TRACE(name);
    MarkedLaunch marked = launcherRun("3");
    marked.launch.path = "bash";
    marked.launch.arguments = {"-c", kStartWithMarker, "bash", VELMORA_LAUNCHER, "640x480x24", VELMORA_STAND_IN, "3"};
    marked.launch.closedDescriptors = closed;
    marked.launch.environment.push_back("VELMORA_TEST_MARKER=" + marker);
    const RecordedStarts records = recordStarts(marked);
    const ProgramResult result = runCommand(marked.launch, kRunMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 3) << result.err;

    StartRecord server = readStartRecord(records.server);
    EXPECT_EQ(server.descriptors.size(), 5u) << server.text;
    EXPECT_EQ(server.descriptors[0], "/dev/null") << server.text;
    EXPECT_EQ(server.descriptors[1], "/dev/null") << server.text;
    EXPECT_EQ(server.descriptors[2].rfind("pipe:", 0), 0u) << server.text;
    EXPECT_EQ(server.descriptors[3].rfind("pipe:", 0), 0u) << server.text;
    EXPECT_NE(server.descriptors[2], server.descriptors[3]) << server.text;
    EXPECT_EQ(server.descriptors[4], "/memfd:x-authority (deleted)") << server.text;

    StartRecord program = readStartRecord(records.program);
    int authority = -1;
    EXPECT_EQ(std::sscanf(program.authority.c_str(), "/proc/self/fd/%d", &authority), 1) << program.text;
    EXPECT_EQ(program.descriptors.size(), 5u) << program.text;
    EXPECT_EQ(program.descriptors[0], "/dev/null") << program.text;
    for (int descriptor : {1, 2}) {
      const bool wasClosed = std::find(closed.begin(), closed.end(), descriptor) != closed.end();
      const std::string what = program.descriptors[descriptor];
      EXPECT_TRUE(wasClosed ? what == "/dev/null" : what.rfind(scratchFilePath(""), 0) == 0)
          << "descriptor " << descriptor << ":\n" << program.text;
    }
    EXPECT_EQ(program.descriptors[7], marker) << program.text;
    EXPECT_GT(authority, 2);
    EXPECT_NE(authority, 7);
    EXPECT_EQ(program.descriptors[authority], "/memfd:x-authority (deleted)") << program.text;
    EXPECT_NE(program.text.find("without the cookie: refused\n"), std::string::npos) << program.text;
    expectNothingLeftOf(marked);
  }
}

// The server starts with every signal at its default action and none blocked, whatever the launcher
// is started with (Xvfb started with SIGCHLD ignored cannot start: it waits for the keymap compiler
// it runs); the program starts with the launcher's dispositions and mask.
TEST(VirtualDisplayRun, TheServerStartsFromDefaultSignalsAndTheProgramFromTheLaunchersStart) {
  MarkedLaunch marked = launcherRun("3");
  // Whatever this test is started with: the launcher gets exactly these ignored, and the mask the
  // shell in front of it gives what it runs (recorded) with SIGUSR2.
  const std::string maskBefore = freshScratchFilePath("mask-before");
  marked.launch.path = "bash";
  marked.launch.arguments.insert(marked.launch.arguments.begin(),
                                 {"-c", "grep '^SigBlk:' /proc/self/status > \"$0\" && exec \"$@\"", maskBefore, "env",
                                  "--default-signal", "--ignore-signal=CHLD,HUP,USR1", "--block-signal=USR2",
                                  VELMORA_LAUNCHER});
  const RecordedStarts records = recordStarts(marked);
  const ProgramResult result = runCommand(marked.launch, kRunMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_EQ(result.err.find("did not start"), std::string::npos) << result.err;

  const StartRecord server = readStartRecord(records.server);
  EXPECT_EQ(server.ignored, 0u) << server.text;
  EXPECT_EQ(server.blocked, 0u) << server.text;
  const StartRecord program = readStartRecord(records.program);
  EXPECT_EQ(program.ignored, signalBit(SIGCHLD) | signalBit(SIGHUP) | signalBit(SIGUSR1)) << program.text;
  EXPECT_EQ(program.blocked, readStartRecord(maskBefore).blocked | signalBit(SIGUSR2)) << program.text;
  expectNothingLeftOf(marked);
}

// The server does not reset when its last client leaves (it would refuse connections meanwhile): a
// program that connects again and again is never refused.
TEST(VirtualDisplayRun, TheServerTakesConnectionsOneAfterAnother) {
  MarkedLaunch marked = launcherRun("3");
  marked.launch.environment.push_back("VELMORA_STAND_IN_CONNECTIONS=300");
  const RecordedStarts records = recordStarts(marked);
  const ProgramResult result = runCommand(marked.launch, kRunMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  const StartRecord program = readStartRecord(records.program);
  EXPECT_NE(program.text.find("connections refused: 0 of 300\n"), std::string::npos) << program.text;
  expectNothingLeftOf(marked);
}

// In a process group that no shell will continue (orphaned: `setsid launcher ... &`), SIGTSTP stops
// neither the launcher nor the program, as the kernel drops it for a program there; what comes after
// it still reaches the program.
TEST(VirtualDisplayRun, SIGTSTPInAnOrphanedProcessGroupStopsNothing) {
  MarkedLaunch marked = launcherRun();
  marked.launch.path = "setsid";
  marked.launch.arguments.insert(marked.launch.arguments.begin(), {"--wait", VELMORA_LAUNCHER});
  RunningProgram run(marked.launch);
  const bool ready = run.waitForOutput("ready\n", 1, kReadyMs);
  // setsid runs the launcher in a child of its own, in a new session.
  const auto [launcher, standIn] = launcherAndStandInBehind(run.pid());
  EXPECT_TRUE(ready);
  EXPECT_NE(standIn, 0);
  bool stopped = false;
  if (ready && standIn != 0) {
    EXPECT_EQ(kill(launcher, SIGTSTP), 0);
    // Read before SIGTERM comes, which the launcher would read first (the lower number).
    waitUntil([&] { return !isPending(launcher, SIGTSTP); }, kStepMs);
    EXPECT_EQ(kill(launcher, SIGTERM), 0);
    waitUntil(
        [&] {
          stopped = stopped || isStopped(launcher) || isStopped(standIn);
          return stopped || !run.running();
        },
        kEndMs);
    if (stopped) kill(run.pid(), SIGKILL);
  }
  const ProgramResult result = run.wait(kEndMs);
  EXPECT_FALSE(stopped) << "stopped for good";
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "ready\n" + stopLine(SIGTERM, launcher));
  if (stopped) {
    kill(launcher, SIGKILL);
    kill(standIn, SIGKILL);
  }
  expectNothingLeftOf(marked);
}

// Two different signals that wait together are read lowest number first: here SIGTERM and then
// SIGINT that come while the launcher is stopped, which the program takes as SIGINT first.
TEST(VirtualDisplayRun, TwoSignalsThatWaitTogetherReachTheProgramLowestFirst) {
  expectARunThatSIGTERMEnds(launcherRun(), [](pid_t launcher, pid_t) {
    EXPECT_EQ(kill(launcher, SIGSTOP), 0);
    EXPECT_TRUE(waitUntil([&] { return isStopped(launcher); }, kStepMs));
    EXPECT_EQ(kill(launcher, SIGTERM), 0);
    EXPECT_EQ(kill(launcher, SIGINT), 0);
    EXPECT_EQ(kill(launcher, SIGCONT), 0);
  }, SIGINT);
}

// A program that cannot be run ends the run as a shell would have it: 127 when it is not found, 126
// when it is found but cannot run, each with a line that says why.
TEST(VirtualDisplayRun, AProgramThatCannotRunEndsTheRunAsAShellWould) {
  const std::string notRunnable = freshScratchFilePath("not-runnable");
  writeBytes(notRunnable, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
  chmod(notRunnable.c_str(), 0644);
  const struct {
    std::string program;
    int exitCode;
    const char* why;
  } cases[] = {
      {"velmora-no-such-program", 127, "No such file or directory"},
      {notRunnable, 126, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    MarkedLaunch marked = launcherRun();
    marked.launch.arguments = {"640x480x24", c.program};
    const ProgramResult result = runCommand(marked.launch, kRunMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.err, std::string(VELMORA_LAUNCHER) + ": " + c.program + ": " + c.why + "\n");
    expectNothingLeftOf(marked);
  }
}

// A bound for the server's wait that the launcher does not take is named on standard error, with the
// bound it takes instead; one it takes is not.
TEST(VirtualDisplayRun, AServerWaitBoundThatIsNotTakenIsNamed) {
  const struct {
    const char* value;
    bool taken;
  } cases[] = {{"0", false}, {"-1", false}, {"abc", false}, {"2.5", false}, {"3601", false},
               {"", true},   {"1", true},   {"3600", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    MarkedLaunch marked = launcherRun("3");
    withServer(marked, "echo 'Fatal server error: none here (stand-in server)' >&2\nexit 1\n");
    marked.launch.environment.push_back(std::string("VELMORA_SERVER_READY_SECONDS=") + c.value);
    const ProgramResult result = runCommand(marked.launch, kRunMs);
    EXPECT_EQ(result.exitCode, 1);
    const std::string named = std::string(VELMORA_LAUNCHER) + ": VELMORA_SERVER_READY_SECONDS=" + c.value +
                              " is not a whole number of seconds from 1 to 3600; the server gets 60 seconds\n";
    EXPECT_EQ(result.err.rfind(named, 0) == 0, !c.taken) << result.err;
    EXPECT_EQ(result.err.find("VELMORA_SERVER_READY_SECONDS") == std::string::npos, c.taken) << result.err;
    expectNothingLeftOf(marked);
  }
}

// The time the launcher is stopped (Ctrl+Z) while the server is not ready does not count against the
// server's bound, and the time it waited before does. The launcher is held stopped for longer than
// the time it has left, and waited before the stop for most of the bound: counting the stopped time
// would end the wait as soon as it goes on, starting the bound again would let it go on for all of
// it; what is left lies between, with seconds to spare for a busy machine on either side.
TEST(VirtualDisplayRun, TheServerWaitGoesOnAfterCtrlZWithTheTimeThatWasLeft) {
  constexpr int kBoundSeconds = 30;
  constexpr int kBeforeStopSeconds = 22;
  constexpr int kStoppedSeconds = kBoundSeconds - kBeforeStopSeconds + 2;
  MarkedLaunch marked = launcherRun();
  withServer(marked, kServerNeverReady);
  marked.launch.environment.push_back("VELMORA_SERVER_READY_SECONDS=" + std::to_string(kBoundSeconds));
  RunningProgram run(marked.launch);
  // The server's process runs the stand-in server once it is no longer the launcher.
  const std::string launcherExecutable = std::string("/proc/") + std::to_string(run.pid()) + "/exe";
  char launcherPath[PATH_MAX] = {};
  EXPECT_TRUE(waitUntil(
      [&] {
        if (readlink(launcherExecutable.c_str(), launcherPath, sizeof launcherPath - 1) <= 0) return !run.running();
        for (pid_t child : childrenOf(run.pid())) {
          char path[PATH_MAX] = {};
          readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), path, sizeof path - 1);
          if (path[0] != 0 && std::string(path) != launcherPath) return true;
        }
        return !run.running();
      },
      kReadyMs));
  std::this_thread::sleep_for(std::chrono::seconds(kBeforeStopSeconds));
  EXPECT_EQ(kill(-run.pid(), SIGTSTP), 0);
  ASSERT_TRUE(waitUntil([&] { return isStopped(run.pid()) || !run.running(); }, kStepMs));
  ASSERT_TRUE(isStopped(run.pid())) << "the launcher ended before the stop: " << run.wait(kEndMs).err;
  std::this_thread::sleep_for(std::chrono::seconds(kStoppedSeconds));
  const auto continued = std::chrono::steady_clock::now();
  EXPECT_EQ(kill(-run.pid(), SIGCONT), 0);
  const ProgramResult result = run.wait(kRunMs);
  const double afterContinue =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - continued).count();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("did not start within " + std::to_string(kBoundSeconds) + " seconds"), std::string::npos)
      << result.err;
  // What was left: 8 s at most (less by the time the test took to see the server start).
  EXPECT_GT(afterContinue, 2.0) << "the stopped time was counted";
  EXPECT_LT(afterContinue, kBoundSeconds - 6.0) << "the bound started again";
  expectNothingLeftOf(marked);
}

// What the server writes is kept only as far as it can be shown: a server that writes 100 MB does not
// make the run hold 100 MB.
TEST(VirtualDisplayRun, WhatTheServerWritesIsNotHeldWhole) {
  const std::string go = freshScratchFilePath("go");
  const std::string written = freshScratchFilePath("written");
  const std::string body = "while [ ! -e '" + go + "' ]; do sleep 0.05; done\n" +
                           "yes 'a line of the stand-in server, again and again' | head -c 100000000 >&2\n" +
                           ": > '" + written + "'\nexec sleep 3600\n";
  MarkedLaunch marked = launcherRun();
  withServer(marked, body.c_str());
  RunningProgram run(marked.launch);
  // What the launcher holds: its resident memory and the files its descriptors hold, in KiB.
  const auto heldKiB = [&] {
    long long held = 0;
    std::ifstream status("/proc/" + std::to_string(run.pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) held += std::stoll(line.substr(6));
    }
    const std::string folder = "/proc/" + std::to_string(run.pid()) + "/fd";
    DIR* descriptors = opendir(folder.c_str());
    while (dirent* entry = descriptors ? readdir(descriptors) : nullptr) {
      struct stat file {};
      if (entry->d_name[0] != '.' && stat((folder + "/" + entry->d_name).c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
        held += file.st_blocks / 2;
      }
    }
    if (descriptors) closedir(descriptors);
    return held;
  };
  EXPECT_TRUE(waitUntil([&] { return childrenOf(run.pid()).size() == 1 || !run.running(); }, kReadyMs));
  const long long before = heldKiB();
  writeBytes(go, {});
  EXPECT_TRUE(waitUntil([&] { return access(written.c_str(), F_OK) == 0 || !run.running(); }, kReadyMs));
  const long long after = heldKiB();
  EXPECT_EQ(kill(run.pid(), SIGTERM), 0);
  const ProgramResult result = run.wait(kEndMs);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.err.substr(0, 2000);
  EXPECT_LT(after - before, 32 * 1024) << "held before: " << before << " KiB, after: " << after << " KiB";
  expectNothingLeftOf(marked);
}

// With few descriptors to be had (a low RLIMIT_NOFILE), making or placing one fails somewhere in the
// launcher or in the process it starts: the run then ends with 1 and says why, and whatever did start
// (the server, the program) has exactly its own descriptors, never one left unplaced.
TEST(VirtualDisplayRun, AtAnyDescriptorLimitWhatStartsHasItsDescriptorsOrTheRunSaysWhy) {
  // Starts the launcher with descriptors 0-2 only, and at most `$VELMORA_TEST_LIMIT` descriptors.
  const char* const kStartLimited =
      "for d in /proc/$$/fd/*; do n=${d##*/}; [ \"$n\" -gt 2 ] && eval \"exec $n>&-\"; done\n"
      "ulimit -n \"$VELMORA_TEST_LIMIT\" && exec \"$@\"\n";
  int runsThatStartedTheServer = 0;
  for (int limit = 6; limit <= 24; ++limit) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " descriptors");
    MarkedLaunch marked = launcherRun("3");
    marked.launch.path = "bash";
    marked.launch.arguments = {"-c", kStartLimited, "bash", VELMORA_LAUNCHER, "640x480x24", VELMORA_STAND_IN, "3"};
    marked.launch.environment.push_back("VELMORA_TEST_LIMIT=" + std::to_string(limit));
    const RecordedStarts records = recordStarts(marked);
    const ProgramResult result = runCommand(marked.launch, kRunMs);
    EXPECT_FALSE(result.timedOut);
    if (result.exitCode != 3) {
      EXPECT_EQ(result.exitCode, 1) << result.err;
      EXPECT_EQ(result.err.rfind(std::string(VELMORA_LAUNCHER) + ": ", 0), 0u) << result.err;
      // Why: the launcher's reason, or what the server said.
      EXPECT_TRUE(result.err.find(std::strerror(EMFILE)) != std::string::npos ||
                  result.err.find("; it said:\n") != std::string::npos)
          << result.err;
    }
    StartRecord server = readStartRecord(records.server);
    if (!server.text.empty()) {
      ++runsThatStartedTheServer;
      EXPECT_EQ(server.descriptors.size(), 5u) << server.text;
      EXPECT_EQ(server.descriptors[0], "/dev/null") << server.text;
      EXPECT_EQ(server.descriptors[1], "/dev/null") << server.text;
      EXPECT_EQ(server.descriptors[2].rfind("pipe:", 0), 0u) << server.text;
      EXPECT_EQ(server.descriptors[3].rfind("pipe:", 0), 0u) << server.text;
      EXPECT_EQ(server.descriptors[4], "/memfd:x-authority (deleted)") << server.text;
    }
    StartRecord program = readStartRecord(records.program);
    if (!program.text.empty()) {
      int authority = -1;
      EXPECT_EQ(std::sscanf(program.authority.c_str(), "/proc/self/fd/%d", &authority), 1) << program.text;
      EXPECT_EQ(program.descriptors.size(), 4u) << program.text;
      EXPECT_EQ(program.descriptors[0], "/dev/null") << program.text;
      EXPECT_EQ(program.descriptors[authority], "/memfd:x-authority (deleted)") << program.text;
    }
    expectNothingLeftOf(marked);
  }
  // The limits reach from a launcher that cannot make its own descriptors to a server that starts.
  EXPECT_GT(runsThatStartedTheServer, 0);
}

// The server never runs without its cookie. Where /proc is missing (some containers and chroots) or
// is not this process's own (here a file system in its place), the path the server and the program
// would open the cookie under names no file or another one: the launcher says so and ends with 1
// instead of running a server that lets every local client in (the stand-in would show it: "without
// the cookie: accepted"). Each case runs in a mount namespace of its own, which takes root.
TEST(VirtualDisplayRun, WithoutItsCookieTheServerNeverRuns) {
  ProgramLaunch probe;
  probe.path = "unshare";
  probe.arguments = {"-m", "true"};
  if (runCommand(probe, kRunMs).exitCode != 0) {
    GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
  }
  const struct {
    const char* name;
    const char* setUp;
    const char* reason;
  } cases[] = {
      {"/proc unmounted", "umount -l /proc", " does not open (No such file or directory; is /proc mounted?)\n"},
      {"files in place of /proc",
       "mount -t tmpfs none /proc && mkdir -p /proc/self/fd && for n in 3 4 5 6 7 8 9; do : > /proc/self/fd/$n; done",
       " is not the authority file (/proc is not this process's own)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkedLaunch marked = launcherRun("3");
    const RecordedStarts records = recordStarts(marked);
    marked.launch.path = "unshare";
    marked.launch.arguments = {"-m", "sh", "-c", std::string(c.setUp) + " && exec \"$@\"", "sh", VELMORA_LAUNCHER,
                               "640x480x24", VELMORA_STAND_IN, "3"};
    marked.launch.environment.push_back(withoutLeakCheck());
    const ProgramResult result = runCommand(marked.launch, kRunMs);
    EXPECT_EQ(readText(records.program), "") << "the program ran";
    EXPECT_EQ(readText(records.server), "") << "the server ran";
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string said =
        std::string(VELMORA_LAUNCHER) + ": the virtual X server cannot be given its authority cookie: /proc/self/fd/";
    const size_t at = result.err.find(said);
    EXPECT_NE(at, std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.reason, at == std::string::npos ? 0 : at), std::string::npos) << result.err;
    expectNothingLeftOf(marked);
  }
}

// What the program leaves is found through /proc: one of another pid namespace (`unshare --pid`
// without its own /proc) numbers processes otherwise, so the launcher would signal and wait for
// numbers that are not its children. It says so and ends with 1 before it starts anything.
TEST(VirtualDisplayRun, WithAProcOfAnotherPidNamespaceNothingStarts) {
  ProgramLaunch probe;
  probe.path = "unshare";
  probe.arguments = {"--pid", "--fork", "true"};
  if (runCommand(probe, kRunMs).exitCode != 0) {
    GTEST_SKIP() << "no pid namespace can be made here (it takes root)";
  }
  MarkedLaunch marked = launcherRun("3");
  const RecordedStarts records = recordStarts(marked);
  marked.launch.path = "unshare";
  marked.launch.arguments = {"--pid", "--fork", VELMORA_LAUNCHER, "640x480x24", VELMORA_STAND_IN, "3"};
  marked.launch.environment.push_back(withoutLeakCheck());
  // The refusal comes before anything starts.
  const ProgramResult result = runCommand(marked.launch, kStepMs);
  EXPECT_EQ(readText(records.program), "") << "the program ran";
  EXPECT_EQ(readText(records.server), "") << "the server ran";
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find(std::string(VELMORA_LAUNCHER) + ": what the program leaves could not be found and "
                                                              "ended: /proc/self is process "),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(", this process is 1 (/proc is of another pid namespace)\n"), std::string::npos)
      << result.err;
  expectNothingLeftOf(marked);
}

// A process the program leaves that the launcher may not signal (as one that made itself another
// user's through sudo) is left and named: the run still ends. Here strace makes the launcher's first
// three kill calls fail with EPERM, which are the SIGTERM for the leftover and then (the leftover
// left) the SIGTERM and SIGCONT for the server, which its SIGKILL then ends.
TEST(VirtualDisplayRun, ALeftProcessItMayNotSignalIsNamedAndTheRunEnds) {
  MarkedLaunch marked;
  marked.launch.path = "strace";
  marked.launch.arguments = {"-qq", "-o", "/dev/null", "-e", "trace=kill", "-e", "inject=kill:error=EPERM:when=1..3",
                             VELMORA_LAUNCHER, "640x480x24", "sh", "-c", "sleep 300 & echo $!; exit 0"};
  marked.launch.environment = {marked.mark, withoutLeakCheck()};
  const ProgramResult result = runCommand(marked.launch, kEndMs);
  EXPECT_FALSE(result.timedOut) << "the run waited for a process it could not end";
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string leftover = result.out.substr(0, result.out.find('\n'));
  EXPECT_NE(result.err.find("process " + leftover + ", which the program left, could not be ended\n"),
            std::string::npos)
      << result.err;
  for (pid_t process : processesCarrying(marked.mark)) {
    EXPECT_EQ(std::to_string(process), leftover);
    kill(process, SIGKILL);
  }
}

// What the program started ends with it, also what it detached from itself (setsid, a subshell's
// background child), and a stop reaches the program's whole process group; nothing holds the run
// once the program has ended: not a child that keeps the output a caller reads to its end open
// (`$(...)`), nor one that is stopped or ignores SIGTERM. Each program, run by bash, writes "ready"
// to descriptor 3 (the test's standard output) once it has started its children.
TEST(VirtualDisplayRun, WhatTheProgramStartedEndsWithTheRun) {
  const char* const kRun = "exec 3>&1; exec \"$@\"";
  const struct {
    const char* name;
    const char* caller;   // runs the launcher, "$@"
    const char* program;
    int signal;           // sent to the launcher once the program is ready (0: none)
    int exitCode;
    const char* out;
  } cases[] = {
      {"a detached child and a background one", kRun, "setsid sleep 300 & sleep 300 & echo ready >&3", 0, 0,
       "ready\n"},
      {"a subshell's background child", kRun, "(sleep 300 &); echo ready >&3", 0, 0, "ready\n"},
      {"a stopped child", kRun, "sleep 300 & kill -s STOP $!; echo ready >&3", 0, 0, "ready\n"},
      {"a child that ignores SIGTERM", kRun,
       "sh -c \"trap '' TERM; exec sleep 300\" &\n"
       "until grep -qs '^Name:.*sleep' /proc/$!/status; do sleep 0.01; done; echo ready >&3",
       0, 0, "ready\n"},
      {"a caller that reads the output to its end", "exec 3>&1; out=$(\"$@\"); echo \"[$out]\"",
       "sleep 300 & echo hello; echo ready >&3", 0, 0, "ready\n[hello]\n"},
      {"Ctrl+C while the program waits for its child", kRun, "sh -c 'echo ready >&3; exec sleep 300'; echo after",
       SIGINT, 128 + SIGINT, "ready\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkedLaunch marked;
    marked.launch.path = "bash";
    marked.launch.arguments = {"-c", c.caller, "bash", VELMORA_LAUNCHER, "640x480x24", "bash", "-c", c.program};
    marked.launch.environment = {marked.mark};
    RunningProgram run(marked.launch);
    const bool ready = run.waitForOutput("ready\n", 1, kReadyMs);
    EXPECT_TRUE(ready);
    if (ready && c.signal != 0) {
      EXPECT_EQ(kill(run.pid(), c.signal), 0);
    }
    const ProgramResult result = run.wait(kEndMs);
    EXPECT_FALSE(result.timedOut) << "the run did not end";
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.out);
    expectNothingLeftOf(marked);
  }
}

// A SIGTSTP that stops nothing (in an orphaned process group) takes time that counts against the
// server's bound: one every millisecond does not keep a server that is never ready from ending the run.
TEST(VirtualDisplayRun, SIGTSTPsThatStopNothingDoNotHoldTheServerWait) {
  MarkedLaunch marked = launcherRun();
  withServer(marked, kServerNeverReady);
  marked.launch.environment.push_back("VELMORA_SERVER_READY_SECONDS=" + std::to_string(kShortServerReadySeconds));
  marked.launch.path = "setsid";
  marked.launch.arguments.insert(marked.launch.arguments.begin(), {"--wait", VELMORA_LAUNCHER});
  RunningProgram run(marked.launch);
  pid_t launcher = 0;
  EXPECT_TRUE(waitUntil(
      [&] {
        const std::vector<pid_t> children = childrenOf(run.pid());
        if (children.size() == 1) launcher = children[0];
        return launcher != 0 || !run.running();
      },
      kReadyMs));
  const auto floodEnd =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kShortServerReadySeconds * 1000 + kEndMs);
  while (launcher != 0 && run.running() && std::chrono::steady_clock::now() < floodEnd) {
    kill(launcher, SIGTSTP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(run.running()) << "the server's wait went on while SIGTSTPs came";
  const ProgramResult result = run.wait(kEndMs);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("did not start within " + std::to_string(kShortServerReadySeconds) + " seconds"),
            std::string::npos)
      << result.err;
  expectNothingLeftOf(marked);
}

// Where close_range is missing (a kernel before 5.11; here strace makes it fail as there), the server
// still gets only its descriptors, also where the caller opened one above the soft limit before it
// lowered the limit.
TEST(VirtualDisplayRun, WithoutCloseRangeTheServerStillGetsOnlyItsDescriptors) {
  const std::string marker = freshScratchFilePath("marker");
  writeBytes(marker, {});
  const std::string trace = freshScratchFilePath("trace");
  MarkedLaunch marked = launcherRun("3");
  marked.launch.path = "bash";
  marked.launch.arguments = {"-c",
                             "exec 77<\"$VELMORA_TEST_MARKER\" && ulimit -Sn 40 && exec \"$@\"",
                             "bash",
                             "strace",
                             "-f",
                             "-qq",
                             "-o",
                             trace,
                             "-e",
                             "trace=close_range",
                             "-e",
                             "inject=close_range:error=ENOSYS",
                             VELMORA_LAUNCHER,
                             "640x480x24",
                             VELMORA_STAND_IN,
                             "3"};
  marked.launch.environment.push_back("VELMORA_TEST_MARKER=" + marker);
  marked.launch.environment.push_back(withoutLeakCheck());
  const RecordedStarts records = recordStarts(marked);
  const ProgramResult result = runCommand(marked.launch, kRunMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(readText(trace).find("(INJECTED)"), std::string::npos) << readText(trace);
  StartRecord server = readStartRecord(records.server);
  EXPECT_EQ(server.descriptors.size(), 5u) << server.text;
  EXPECT_EQ(server.descriptors.count(77), 0u) << server.text;
  expectNothingLeftOf(marked);
}
