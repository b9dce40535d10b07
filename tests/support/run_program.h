// Test support: running a program as a child process and capturing what it writes.
//
// The child's standard output and standard error go to files in a scratch folder of the test process,
// so a test can read them while the child runs (for example to wait for a line) and nothing blocks on
// a full pipe. Each child gets its own process group, so a timeout kills whatever it started too.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ProgramResult {
  bool started = false;   // the program could be started at all
  bool timedOut = false;  // it was killed after the timeout
  int exitCode = -1;      // exit code when it exited normally, else -1
  int signal = 0;         // the signal that ended it, else 0
  std::string out;        // everything written to standard output
  std::string err;        // everything written to standard error
};

// How to run a program. `environment` entries are "NAME=VALUE" (set) or "NAME" (removed), applied on
// top of this process's environment. The program starts with every signal at its default action and
// none blocked, whatever this process was started with (support/signal_defaults.h), but for
// `ignoredSignals`; a test of what a program does with inherited dispositions or a mask sets them
// there or in a shell it runs (`sh -c "trap '' INT QUIT; exec ..."`).
struct ProgramLaunch {
  std::string path;
  std::vector<std::string> arguments;
  std::string workingDirectory;  // empty: this process's
  std::vector<std::string> environment;
  // Signals the program starts with ignored.
  std::vector<int> ignoredSignals = {};
  // Standard descriptors (0, 1, 2) the program starts with closed; what it writes to a closed
  // standard output or error is not captured.
  std::vector<int> closedDescriptors = {};
  // Standard output is a pipe whose reader has gone, as in `program | head -1` after head has ended;
  // nothing written to it is captured.
  bool outputToGonePipe = false;
};

class RunningProgram {
 public:
  explicit RunningProgram(const ProgramLaunch& launch);
  ~RunningProgram();  // kills the program if it still runs
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // True while the program has not ended (reaps it when it has).
  bool running();
  // What it has written to standard output so far.
  std::string outputSoFar() const;
  // Polls until standard output contains `text` `count` times or more; false when the program ends
  // first or `timeoutMs` passes.
  bool waitForOutput(const std::string& text, int count, int timeoutMs);
  // Waits up to `timeoutMs` for the end, kills the program's process group after that, and returns
  // the result.
  ProgramResult wait(int timeoutMs);
  // Sends SIGKILL to the program's process group.
  void kill();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  bool timedOut_ = false;
  std::string outPath_;
  std::string errPath_;
};

// Runs the program to its end (or kills it after `timeoutMs`).
ProgramResult runCommand(const ProgramLaunch& launch, int timeoutMs);

// The launch as it is, or, when this process runs as root, a copy of the program run by setpriv as
// the unprivileged user "nobody", for whom file permissions hold. The copy lies in this process's
// scratch folder, which is then open for anyone to enter, wherever the build lies. The files it
// reads must be readable by anyone, in folders anyone may enter (scratch files, not the source tree).
ProgramLaunch withoutRootPrivileges(ProgramLaunch launch);

// Number of times `text` occurs in `haystack`.
int countOccurrences(const std::string& haystack, const std::string& text);
