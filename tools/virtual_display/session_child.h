// A process the virtual display launcher starts: the server or the program, each in a session of its
// own, so that signals to the launcher's process group (Ctrl+C, Ctrl+\, Ctrl+Z on its terminal) reach
// the launcher alone, and each ended by SIGKILL when the launcher ends, however it ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/virtual_display/launcher_signals.h"

struct SessionChild {
  std::vector<std::string> arguments;            // the first is looked up in PATH
  std::vector<std::pair<int, int>> descriptors;  // (descriptor in the child, the launcher's descriptor)
  std::vector<int> inherited;  // the launcher's descriptors the child keeps, at their numbers (none a target above)
  // True: the child has those descriptors and no other. False: the launcher's descriptors without
  // close-on-exec (those it was started with) stay too.
  bool onlyTheseDescriptors = false;
  // True: the signal dispositions and mask the launcher was started with (the program). False: the
  // defaults (the server).
  bool signalsAtStart = true;
};

// What failed in starting a child.
enum class StartStep { none, fork, session, descriptors, run };

struct StartedChild {
  pid_t pid = -1;                      // -1: no process (fork failed)
  StartStep failed = StartStep::none;  // the step that failed; the process, if any, has ended then
  int startError = 0;                  // errno of that step
};

// What `failed` says, e.g. "could not set up its descriptors" (empty for StartStep::run, where the
// error says it all).
const char* describeStep(StartStep step);

// Starts `child`. Returns once it runs its program or has failed to.
StartedChild startInSessionOfItsOwn(const SessionChild& child, const SignalsAtStart& signals);

// Ends `pid` (a child of this process) with SIGTERM, or with SIGKILL when it is still there after
// `graceMs`, and reaps it; gives its wait status.
int endChild(pid_t pid, int graceMs);

// Empty when /proc/self is this process, as childrenOfThisProcess needs it (endChildrenBut); else
// why not: /proc missing, or mounted for another pid namespace, where it numbers processes otherwise.
std::string whyProcIsNotOurs();

// Ends every child of this process but `spared`, and every child that their end leaves to this
// process (a child subreaper): each gets SIGTERM and SIGCONT, and SIGKILL when it is still there
// after `graceMs`, again until no child but `spared` is left, each reaped; `spared` reaped meanwhile
// (it ended by itself) sets *sparedEnded. Bounded: from 5 graces on, what is found gets SIGKILL at
// once (a process that starts another as it takes SIGTERM cannot hold it), and a process it may not
// signal (set-user-ID), or that SIGKILL has not ended after a grace (stuck in the kernel), is left.
// Returns those left, still children of this process.
std::vector<pid_t> endChildrenBut(pid_t spared, bool* sparedEnded, int graceMs);
