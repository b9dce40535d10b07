// Test support: sending a program a stop signal at a chosen moment of its run. The program runs with
// its system calls traced (ptrace), so the moment is a fixed point of what it does however busy the
// machine is: the race between the signal and the program's work is widened on purpose, not left to
// chance.
#pragma once

#include <set>
#include <string>
#include <vector>

enum class SignalMoment {
  // As the program begins to flush a file to disk (its first fsync call): a replaceFile has then
  // written its temporary file beside the target and not yet renamed it. Sent to the whole process.
  AtFirstFlush,
  // To the first thread the program starts, before that thread runs any code of its own.
  ToFirstThread,
};

struct SignalledRun {
  bool sent = false;                   // the moment came and the signal was sent
  std::set<std::string> hiddenThen;    // hiddenNames(watchedFolder) at that moment
  bool takenByAStartedThread = false;  // it was delivered to a thread other than the main one
  int raises = 0;                      // signals the program sent itself after it (a handler's raise())
  int removals = 0;                    // files the program removed after it (unlink calls)
  bool timedOut = false;               // the program was killed after the timeout
  int status = 0;                      // how it ended (waitpid)
};

// Runs `command` (the program's path, then its arguments) with standard output and error thrown away,
// every signal at its default action and none blocked (support/signal_defaults.h) and no core file
// written, and sends it `signal` at `moment`. `meanwhile`
// (unless 0) follows as the program begins to remove a file after that, sent to the thread that
// removes it as raise() sends a handler's own signal: of two signals pending for one thread the
// kernel delivers the lower-numbered first, while one sent to the whole process would wait behind the
// handler's. The program runs traced to its end, or is killed after `timeoutMs`.
SignalledRun runSignalledAt(const std::vector<std::string>& command, SignalMoment moment, int signal,
                            int meanwhile, const std::string& watchedFolder, int timeoutMs);

// The names in `folder` that begin with a dot (replaceFile's temporary files), but "." and "..".
std::set<std::string> hiddenNames(const std::string& folder);
