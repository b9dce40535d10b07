/*
 * Starts a program with fork and exec, sending its standard output and error to fresh scratch
 * files, and follows it until it ends. The constructor builds argv and the environment before
 * forking. The child then rearranges descriptors, signals and working folder and calls exec, while
 * the parent keeps the pid. running reaps with WNOHANG and caches the status in ended_ and
 * status_. kill, wait and the destructor check these so that a reaped pid is never signalled. wait
 * converts that status and both files into a ProgramResult.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/scratch_files.h"
#include "support/signal_defaults.h"

namespace {

// The counter is atomic so that launches from several threads get distinct file names.
std::atomic<int> launchCounter{0};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything the child needs, made before the fork: after it only system calls run.
struct ChildPlan {
  // These strings own the text that argv and envp point into, so they must not change once the
  // pointers are taken.
  std::vector<std::string> argStrings;
  std::vector<std::string> envStrings;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

void makePlan(const ProgramLaunch& launch, ChildPlan& plan) {
  plan.argStrings.push_back(launch.path);
  plan.argStrings.insert(plan.argStrings.end(), launch.arguments.begin(), launch.arguments.end());
  for (char** e = environ; *e; ++e) plan.envStrings.push_back(*e);
  for (const std::string& entry : launch.environment) {
    // Without '=', the whole entry is the name. Every existing entry with that name is erased, and
    // only a "NAME=VALUE" entry is added back, so "LANG=C" replaces LANG and "HOME" removes HOME.
    std::string name = entry.substr(0, entry.find('='));
    for (size_t i = 0; i < plan.envStrings.size();) {
      if (plan.envStrings[i].compare(0, name.size() + 1, name + "=") == 0) {
        plan.envStrings.erase(plan.envStrings.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    if (entry.find('=') != std::string::npos) plan.envStrings.push_back(entry);
  }
  // Pointers are taken only after every erase and push_back, since those could move the strings.
  for (std::string& a : plan.argStrings) plan.argv.push_back(&a[0]);
  plan.argv.push_back(nullptr);
  for (std::string& e : plan.envStrings) plan.envp.push_back(&e[0]);
  plan.envp.push_back(nullptr);
}

[[noreturn]] void execChild(const ProgramLaunch& launch, ChildPlan& plan, const std::string& outPath,
                            const std::string& errPath) {
  // Both the child and the parent set the group, so whichever runs first makes it exist.
  setpgid(0, 0);
  int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = open("/dev/null", O_RDONLY);
  // Exit code 127 reports a setup failure, and wait shows it as exitCode 127.
  if (out < 0 || err < 0 || in < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // This runs after the dup2 calls, so listing 1 or 2 closes the capture file's copy on that
  // descriptor.
  for (int descriptor : launch.closedDescriptors) close(descriptor);
  int pipeEnds[2];
  // The read end is closed before descriptor 1 is replaced, so the program's writes find no
  // reader.
  if (launch.outputToGonePipe) {
    if (pipe(pipeEnds) != 0) _exit(127);
    close(pipeEnds[0]);
    dup2(pipeEnds[1], 1);
    close(pipeEnds[1]);
  }
  // Signals are reset before the ignore list is applied, so the list wins.
  resetSignalsToDefaults();
  for (int ignored : launch.ignoredSignals) signal(ignored, SIG_IGN);
  if (!launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) != 0) _exit(127);
  // execvpe searches PATH for names without a slash, such as "setpriv", and passes the planned
  // environment.
  execvpe(plan.argv[0], plan.argv.data(), plan.envp.data());
  _exit(127);
}

}  // namespace

RunningProgram::RunningProgram(const ProgramLaunch& launch) {
  int n = launchCounter++;
  outPath_ = scratchFilePath("program" + std::to_string(n) + ".out");
  errPath_ = scratchFilePath("program" + std::to_string(n) + ".err");
  // Create both files so reads before the child opens them find them empty.
  writeBytes(outPath_, {});
  writeBytes(errPath_, {});
  ChildPlan plan;
  makePlan(launch, plan);
  pid_t pid = fork();
  if (pid == 0) execChild(launch, plan, outPath_, errPath_);
  // If the fork fails, pid_ is negative, so started() is false and wait returns at once.
  if (pid > 0) setpgid(pid, pid);  // also here, so a kill right after the fork reaches the group
  pid_ = pid;
}

RunningProgram::~RunningProgram() {
  if (running()) {
    kill();
    // Waiting after the kill reaps the child, or gives up after 5 s.
    wait(5000);
  }
}

bool RunningProgram::running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  // A result of 0 means the child is still running. An error returns false without setting ended_.
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    ended_ = true;
    status_ = status;
    return false;
  }
  return r == 0;
}

std::string RunningProgram::outputSoFar() const { return readFile(outPath_); }

bool RunningProgram::waitForOutput(const std::string& text, int count, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Checking once more after the end catches output written just before the exit.
    if (countOccurrences(outputSoFar(), text) >= count) return true;
    if (!running() || std::chrono::steady_clock::now() > deadline) {
      return countOccurrences(outputSoFar(), text) >= count;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void RunningProgram::kill() {
  // The negative pid signals the whole process group. This is skipped once the child is reaped,
  // since its id could be reused.
  if (pid_ > 0 && !ended_) ::kill(-pid_, SIGKILL);
}

ProgramResult RunningProgram::wait(int timeoutMs) {
  ProgramResult result;
  result.started = pid_ > 0;
  if (!result.started) return result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      timedOut_ = true;
      kill();
      int status = 0;
      // This blocks until the killed child can be reaped.
      if (waitpid(pid_, &status, 0) == pid_) {
        ended_ = true;
        status_ = status;
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.timedOut = timedOut_;
  // Without a known status, exitCode stays -1 and signal stays 0.
  if (ended_ && WIFEXITED(status_)) result.exitCode = WEXITSTATUS(status_);
  if (ended_ && WIFSIGNALED(status_)) result.signal = WTERMSIG(status_);
  result.out = readFile(outPath_);
  result.err = readFile(errPath_);
  return result;
}

ProgramResult runCommand(const ProgramLaunch& launch, int timeoutMs) {
  RunningProgram program(launch);
  return program.wait(timeoutMs);
}

ProgramLaunch withoutRootPrivileges(ProgramLaunch launch) {
  if (geteuid() != 0) return launch;
  // The build may lie inside a folder only its owner may enter (root's home folder, mktemp -d), so
  // "nobody" runs a copy of the program, in scratch folders anyone may enter.
  static std::mutex copying;
  // The lock is needed because concurrent launches copy into the same folder.
  std::lock_guard<std::mutex> lock(copying);
  const std::string folder = scratchFilePath("programs-anyone-may-run");
  const std::filesystem::path copy = std::filesystem::path(folder) / std::filesystem::path(launch.path).filename();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::copy_file(launch.path, copy, std::filesystem::copy_options::overwrite_existing, ignored);
  // The folder's parent is opened as well, since "nobody" has to pass through it to reach the
  // copy.
  chmod(std::filesystem::path(folder).parent_path().c_str(), 0755);
  chmod(folder.c_str(), 0755);
  chmod(copy.c_str(), 0755);
  // The command becomes: setpriv --reuid=65534 --regid=65534 --clear-groups -- copy, followed by
  // the original arguments.
  launch.arguments.insert(launch.arguments.begin(),
                          {"--reuid=65534", "--regid=65534", "--clear-groups", "--", copy.string()});
  launch.path = "setpriv";
  return launch;
}

int countOccurrences(const std::string& haystack, const std::string& text) {
  // An empty text would match at every position, so it counts as 0.
  if (text.empty()) return 0;
  int n = 0;
  // The search resumes after each match, so matches do not overlap: "aa" occurs twice in "aaaa".
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + text.size())) ++n;
  return n;
}
