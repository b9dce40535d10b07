// ./play: the virtual screen it runs the demo on, and how a stop ends its set-up and build.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program/program.h"
#include "support/process_watch.h"
#include "support/run_program.h"
#include "support/scratch_files.h"

namespace {

// ./play reaches the held stand-in step (bash starts, reads /proc, starts ./setup, or ./setup and
// three stand-in cmakes) in a tenth of a second, and after a stop walks /proc, sends SIGTERM and
// sees the stand-ins end in under a second; on two cores each shared with busy work, both took up
// to 11 s. (A test stops at its first failing case, so that a fault fails it in one such wait.)
constexpr int kReachMs = 30000;
// An outlasting stand-in ends 5 s after the SIGTERM (kGraceMs).
constexpr int kStopMs = 30000;
constexpr int kGraceMs = 5000;
// Once the stand-ins are let go, ./play, if still there, ends at once (it finds no programs to run).
constexpr int kAfterReleaseMs = 5000;
// Once ./play has ended nothing of its steps is left: what is still there after this outlived it.
// (The stand-ins wait for a file the test makes only afterwards: none of them ends by itself.)
constexpr int kLeftoverMs = 5000;

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void writeScript(const std::string& path, const std::string& text) {
  writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
  chmod(path.c_str(), 0755);
}

// A scratch tree with a copy of ./play beside a stand-in ./setup, and a stand-in cmake in its
// folder "fake", to be put first on PATH. ./setup first starts a process and leaves it to init, as
// a step that starts a server in the background and ends does (its parent ends at once); then it,
// or the build (cmake --build), is held: it writes its process number to the file "held", starts a
// process and waits, with it, for the file "release". Every process of the stand-ins waits for
// that file, which the test makes only after ./play has ended: none ends by itself before.
// `heldOutlastsSigterm`: the held process goes on after a SIGTERM, and writes the time (seconds of
// the system clock) it came to the file "termed".
std::string makePlayTree(bool holdInBuild, bool heldOutlastsSigterm = false) {
  const std::string folder = freshScratchFilePath("play");
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/fake").c_str(), 0755);
  const std::string waitForRelease = "while [ ! -e \"$folder/release\" ]; do sleep 0.05; done";
  // (The time is bash's: a fork of date would make it late on a busy machine.)
  const std::string outlast =
      heldOutlastsSigterm ? "trap 'echo \"${EPOCHREALTIME/[!0-9]/.}\" >\"$folder/termed\"' TERM\n" : "";
  const std::string hold = outlast + "echo $$ >\"$folder/held.new\" && mv \"$folder/held.new\" \"$folder/held\"\n(" +
                           waitForRelease + ") &\n" + waitForRelease + "\nwait\n";
  writeScript(folder + "/play", fileText(std::string(VELMORA_SOURCE_DIR) + "/play"));
  writeScript(folder + "/setup", "#!/bin/bash\nfolder=" + folder + "\n( (" + waitForRelease + ") & )\n" +
                                     (holdInBuild ? "" : hold));
  writeScript(folder + "/fake/cmake", "#!/bin/sh\nfolder=" + folder +
                                          "\ncase \"$*\" in\n"
                                          "  *--target\\ help*) echo '... velmora_data' ;;\n"
                                          "  *--build*) " + (holdInBuild ? hold : "") + ";;\n"
                                          "esac\n");
  return folder;
}

// The environment of a run in that tree: its own mark, the stand-in cmake first, and no display.
std::vector<std::string> playEnvironment(const std::string& folder, const std::string& mark) {
  return {mark, "PATH=" + folder + "/fake:" + std::getenv("PATH"), "DISPLAY"};
}

// The copy of ./play in that tree, run with that mark.
ProgramLaunch playLaunch(const std::string& folder, const std::string& mark) {
  ProgramLaunch launch;
  launch.path = folder + "/play";
  launch.environment = playEnvironment(folder, mark);
  return launch;
}

// The number the held stand-in wrote, once it has (0 when ./play ends first or time runs out).
pid_t waitUntilHeld(RunningProgram& run, const std::string& folder) {
  pid_t held = 0;
  waitUntil([&] {
    held = std::atoi(fileText(folder + "/held").c_str());
    return held > 0 || !run.running();
  }, kReachMs);
  return held;
}

// After a stop sent to ./play: it ends within kStopMs (+ `extraMs`) with 128 + the signal's number,
// and leaves no process of its steps behind. Then the stand-ins are let go.
void expectEndedWithAllItStarted(RunningProgram& run, int signal, const std::string& mark,
                                 const std::string& folder, int extraMs = 0) {
  const bool ended = waitUntil([&] { return !run.running(); }, kStopMs + extraMs);
  std::vector<pid_t> left;
  if (ended) waitUntil([&] { return (left = processesCarrying(mark)).empty(); }, kLeftoverMs);
  writeBytes(folder + "/release", {});
  const ProgramResult result = run.wait(kAfterReleaseMs);
  EXPECT_TRUE(ended) << "./play went on after the stop";
  EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
  EXPECT_TRUE(left.empty()) << left.size() << " processes outlived ./play";
  for (pid_t pid : left) kill(pid, SIGKILL);
}

// Whether the process is held in a fork: inside clone() (or clone3()), with the child already made.
// strace's fault injection holds it there, at the call's return, for as long as it is told to.
bool heldInFork(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(call >> number)) return false;
  bool inFork = number == SYS_clone;
#ifdef SYS_clone3
  inFork = inFork || number == SYS_clone3;
#endif
  return inFork && !childrenOf(pid).empty();
}

bool onPath(const std::string& program) {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');) {
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

// ./play runs the demo under a virtual X screen when there is no display. The demo always runs full
// screen, and SDL refuses a full-screen mode larger than the screen, so that screen must hold the
// window of every resolution code.
TEST(PlayScript, VirtualScreenHoldsEveryResolutionCode) {
  std::ifstream file(std::string(VELMORA_SOURCE_DIR) + "/play");
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  const std::string script = text.str();

  const std::string marker = "run_on_virtual_display ";
  size_t at = script.find(marker);
  ASSERT_NE(at, std::string::npos) << "play starts no virtual screen";
  int screenWidth = 0, screenHeight = 0;
  ASSERT_EQ(std::sscanf(script.c_str() + at + marker.size(), "%dx%d", &screenWidth, &screenHeight), 2);

  const int codes[] = {256,    320,    640,    800,    1024,    1280,    256144,  256192,   320240,
                       640360, 640400, 640480, 704480, 720480,  800450,  800500,  800600,   854480,
                       1024576, 1024640, 1024768, 1280720, 1280800, 12801024, 512, 999};
  for (int code : codes) {
    int width = 0, height = 0;
    resolutionSize(code, &width, &height);
    EXPECT_LE(width, screenWidth) << "-res:" << code;
    EXPECT_LE(height, screenHeight) << "-res:" << code;
  }
}

// ./play's set-up and build (./setup, cmake, make, the compilers) take seconds, minutes on a fresh
// clone: a stop signal then ends them, with everything they started (also a process whose parent
// has already ended), and ./play with 128 + the signal's number, also where the step it waits for
// would end normally afterwards. The steps are stood in for, and the real ./play runs them (see
// makePlayTree). The signal goes to ./play alone (kill), or to its whole process group, as a
// terminal sends Ctrl+C and Ctrl+\ to the job in its foreground (the stand-ins, as the steps, ignore
// SIGINT and SIGQUIT there: bash starts a background command so).
TEST(PlayScript, AStopDuringSetUpOrBuildEndsItWithAllItStarted) {
  for (const bool duringBuild : {false, true}) {
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      for (const bool toGroup : {false, true}) {
        SCOPED_TRACE(std::string(duringBuild ? "during the build" : "during set-up") + ", signal " +
                     std::to_string(signal) + (toGroup ? " to the process group" : ""));
        const std::string folder = makePlayTree(duringBuild);
        const std::string mark = uniqueMarkEntry();
        RunningProgram run(playLaunch(folder, mark));
        const pid_t held = waitUntilHeld(run, folder);
        EXPECT_TRUE(held > 0 && run.running()) << run.outputSoFar();
        EXPECT_EQ(kill(toGroup ? -run.pid() : run.pid(), signal), 0);
        expectEndedWithAllItStarted(run, signal, mark, folder);
        if (HasFailure()) return;
      }
    }
  }
}

// A step that goes on after SIGTERM is ended with SIGKILL 5 s after it: not sooner (but for the time
// the step takes to note the SIGTERM), and hardly later (within kKillLateMs, whatever the load); and
// ./play exits with 128 + the signal's number. A clock of whole seconds would kill it 5 to 6 s
// after, later the earlier in its second the SIGTERM came: the stop is timed so that the SIGTERM
// comes between 0.1 and 0.5 s into a second, where such a clock is 0.5 s late or more (when it
// misses, it is sent again, timed by how long ./play took, up to five times).
TEST(PlayScript, AStepThatOutlastsSigtermIsKilledFiveSecondsAfterIt) {
  constexpr double kKillLateMs = 400;
  const auto clockSeconds = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  for (const int signal : {SIGINT, SIGTERM}) {
    double took = 0.2;  // from the stop to the step's SIGTERM, as last seen
    bool timed = false;
    for (int attempt = 1; attempt <= 5 && !timed; ++attempt) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", attempt " + std::to_string(attempt));
      const std::string folder = makePlayTree(false, true);
      const std::string mark = uniqueMarkEntry();
      RunningProgram run(playLaunch(folder, mark));
      const pid_t held = waitUntilHeld(run, folder);
      ASSERT_TRUE(held > 0 && run.running()) << run.wait(1000).err;
      const double now = clockSeconds();
      double sendAt = std::floor(now) + 0.3 - took;
      while (sendAt <= now) sendAt += 1;
      std::this_thread::sleep_for(std::chrono::duration<double>(sendAt - now));
      const double sent = clockSeconds();
      EXPECT_EQ(kill(run.pid(), signal), 0);
      double termed = 0;
      waitUntil([&] { return (termed = std::atof(fileText(folder + "/termed").c_str())) > 0; }, kStopMs);
      const bool killed = waitUntil([&] { return isEnding(held); }, kGraceMs + 2 * kKillLateMs);
      const double ended = clockSeconds();
      expectEndedWithAllItStarted(run, signal, mark, folder);
      ASSERT_GT(termed, sent) << "the step saw no SIGTERM";
      ASSERT_TRUE(killed) << "the step was still there " << ended - termed << " s after its SIGTERM";
      const double termedInSecond = termed - std::floor(termed);
      timed = termedInSecond >= 0.1 && termedInSecond <= 0.5;
      took = termed - sent;
      if (!timed && attempt < 5) continue;
      // A machine too busy to land the SIGTERM early in a second five times over cannot tell the
      // clocks apart; the bounds still hold there, and a missed moment is no fault of ./play's.
      if (!timed) {
        std::cerr << "signal " << signal << ": the SIGTERM never came early in its second (last "
                  << termedInSecond << " s into it): a clock of whole seconds could pass here\n";
      }
      EXPECT_GE(ended - termed, kGraceMs / 1000.0 - 1) << "killed too soon";
      EXPECT_LE(ended - termed, (kGraceMs + kKillLateMs) / 1000.0) << "killed too late";
    }
    if (HasFailure()) return;
  }
}

// A stop that comes while ./play is still starting its steps, after the steps' process exists but
// before ./play waits for it, acts at once too. strace holds ./play at the return of that fork (its
// first) for seconds: the test sends the signal there, while the steps already run, and makes sure
// it came before the return. (Should the machine be too slow to send it in time, the test goes
// again with a longer hold.)
TEST(PlayScript, AStopWhileItStartsItsStepsEndsThemAtOnce) {
  ASSERT_TRUE(onPath("strace")) << "strace is missing (./setup installs it)";
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    bool sentInTime = false;
    for (const int holdMs : {4000, 16000}) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", fork held " + std::to_string(holdMs) + " ms");
      const std::string folder = makePlayTree(false);
      const std::string mark = uniqueMarkEntry();
      ProgramLaunch launch;
      launch.path = "strace";
      launch.arguments = {"-o", "/dev/null", "-e", "trace=clone,clone3", "-e",
                          "inject=clone,clone3:delay_exit=" + std::to_string(holdMs * 1000) + ":when=1",
                          "-E", mark, folder + "/play"};
      launch.environment = playEnvironment(folder, mark);
      launch.environment.erase(launch.environment.begin());  // (strace itself carries no mark)
      RunningProgram run(launch);
      pid_t play = 0;
      const bool heldThere = waitUntil([&] {
        const std::vector<pid_t> children = childrenOf(run.pid());
        play = children.empty() ? 0 : children[0];
        return (play > 0 && heldInFork(play)) || !run.running();
      }, kReachMs);
      ASSERT_TRUE(heldThere && run.running()) << run.wait(1000).err;
      EXPECT_EQ(kill(play, signal), 0);
      sentInTime = heldInFork(play);
      expectEndedWithAllItStarted(run, signal, mark, folder, holdMs);
      if (sentInTime || HasFailure()) break;
    }
    EXPECT_TRUE(sentInTime) << "the signal never came before ./play's fork returned";
    if (HasFailure()) return;
  }
}

// A process that ./play's process already had before it became ./play (`server & exec ./play`, the
// reader of `exec > >(tee log)`) is no step of it: a stop leaves it running.
TEST(PlayScript, AStopLeavesWhatItsProcessHadBeforeIt) {
  const std::string folder = makePlayTree(false);
  const std::string mark = uniqueMarkEntry();
  const std::string markName = mark.substr(0, mark.find('='));
  ProgramLaunch launch;
  launch.path = "/bin/sh";
  launch.arguments = {"-c", "env -u " + markName + " sleep 300 & echo $! >\"$0.before\"; exec \"$0\"",
                      folder + "/play"};
  launch.environment = playEnvironment(folder, mark);
  RunningProgram run(launch);
  const pid_t held = waitUntilHeld(run, folder);
  ASSERT_TRUE(held > 0 && run.running()) << run.wait(1000).err;
  const pid_t before = std::atoi(fileText(folder + "/play.before").c_str());
  ASSERT_GT(before, 0);
  EXPECT_EQ(kill(run.pid(), SIGTERM), 0);
  expectEndedWithAllItStarted(run, SIGTERM, mark, folder);
  std::ifstream stat("/proc/" + std::to_string(before) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t nameEnd = line.rfind(')');
  const char state = nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : 'X';
  EXPECT_TRUE(state != 'X' && state != 'Z' && state != 'T') << "the earlier child's state: " << state;
  kill(before, SIGKILL);
}

// Started with SIGINT and SIGQUIT ignored (`./play &` in a script), ./play cannot take them up: it
// and its steps (./setup, CMake) keep them ignored, and SIGTERM still ends them. (A SIGINT taken
// up would end ./play with 130 before the SIGTERM sent after it.) What CMake runs starts with them
// at their default actions again: that is CMake's, and not stood in for here.
TEST(PlayScript, StartedWithSigintAndSigquitIgnoredItKeepsThemIgnored) {
  for (const bool duringBuild : {false, true}) {
    SCOPED_TRACE(duringBuild ? "during the build" : "during set-up");
    const std::string folder = makePlayTree(duringBuild);
    ProgramLaunch launch;
    launch.path = "/bin/sh";
    launch.arguments = {"-c", "trap '' INT QUIT; exec \"$0\"", folder + "/play"};
    const std::string mark = uniqueMarkEntry();
    launch.environment = playEnvironment(folder, mark);
    RunningProgram run(launch);
    const pid_t held = waitUntilHeld(run, folder);
    ASSERT_TRUE(held > 0 && run.running()) << run.wait(1000).err;
    for (const pid_t pid : {run.pid(), held}) {
      EXPECT_TRUE(isIgnored(pid, SIGINT) && isIgnored(pid, SIGQUIT)) << "in process " << pid;
    }
    EXPECT_EQ(kill(run.pid(), SIGINT), 0);
    EXPECT_EQ(kill(run.pid(), SIGQUIT), 0);
    EXPECT_EQ(kill(run.pid(), SIGTERM), 0);
    expectEndedWithAllItStarted(run, SIGTERM, mark, folder);
    if (HasFailure()) return;
  }
}
