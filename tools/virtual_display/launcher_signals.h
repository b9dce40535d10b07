// The signals the virtual display launcher takes itself, and the state it was started with, which
// what it starts gets back.
#pragma once

#include <signal.h>

// The stop signals, which go on to the program as they come.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct SignalsAtStart {
  sigset_t mask;             // the signal mask the launcher was started with
  sigset_t taken;            // the signals it takes: the stop signals and SIGTSTP not ignored, and SIGCHLD
  sigset_t ignored;          // the stop signals and SIGTSTP it was started with ignored
  bool childEndIgnored;      // SIGCHLD was ignored (the launcher takes it back to wait for its children)
};

// Blocks the signals the launcher may take, so that none acts or is lost before it reads them, and
// gives back those it was started with ignored: they stay ignored. The first thing main does.
SignalsAtStart takeLauncherSignals();

// A descriptor (close-on-exec) to read the taken signals from, one signalfd_siginfo each, in order.
int takenSignalsDescriptor(const SignalsAtStart& signals);

// In a process just forked from the launcher, once it has a session of its own: the dispositions and
// mask the launcher was started with. A signal to the launcher's process group that reached the new
// process before it left that group is dropped: the launcher passes its own copy on.
void restoreSignalsAtStart(const SignalsAtStart& signals);
