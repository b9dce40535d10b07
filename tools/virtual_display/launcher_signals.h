// The signals the virtual display launcher takes itself, and the state it was started with, which
// the program it starts gets back (the server starts from the defaults).
#pragma once

#include <signal.h>
#include <sys/types.h>

// The stop signals, which go on to the program as they come.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct SignalsAtStart {
  sigset_t mask;             // the signal mask the launcher was started with
  sigset_t taken;            // the signals it takes: the stop signals and SIGTSTP not ignored, and SIGCHLD
  sigset_t ignored;          // the stop signals and SIGTSTP it was started with ignored
  bool childEndIgnored;      // SIGCHLD was ignored (the launcher takes it back to wait for its children)
};

// Blocks the signals the launcher may take, so that none acts or is lost before it reads them, and
// gives back those it was started with ignored: they stay ignored. The first thing main does after
// making sure descriptors 0-2 are open.
SignalsAtStart takeLauncherSignals();

// A descriptor (close-on-exec) to read the taken signals from, one signalfd_siginfo each, or -1 with
// errno set. Two different signals that wait together are read lowest number first; two of the same
// are one.
int takenSignalsDescriptor(const SignalsAtStart& signals);

// In a process just forked from the launcher, once it has a session of its own, for the program: the
// dispositions and mask the launcher was started with. A signal to the launcher's process group that
// reached the new process before it left that group is dropped: the launcher passes its own copy on.
void restoreSignalsAtStart(const SignalsAtStart& signals);

// The same for the server, which is no part of what the launcher was asked to run: every signal at
// its default action, none blocked, whatever the launcher was started with (Xvfb started with
// SIGCHLD ignored cannot wait for the keymap compiler it runs, and fails).
void setDefaultSignals(const SignalsAtStart& signals);

// The monotonic clock, in milliseconds: what the launcher measures its waits and stops by.
long long monotonicMs();

// Stops the launcher as the default action of SIGTSTP would, once the kernel has shown that it would
// stop the launcher's process group (not when that group is orphaned: then no shell would continue
// it, and the kernel drops the stop); `program`, when not -1, is the program's process group (the
// program leads it), stopped with it (with SIGSTOP: in a session of its own, that group is always
// orphaned) and continued when the launcher is. Returns at once when the stop is dropped, else once
// the launcher is continued; gives the time the launcher was stopped, in milliseconds (0 when the
// stop was dropped).
long long stopAsSIGTSTPWould(pid_t program);
