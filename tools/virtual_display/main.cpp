// Runs a program on a virtual X display of its own (Xvfb) that ends with it:
//   velmora_run_on_virtual_display WIDTHxHEIGHTxDEPTH PROGRAM [ARGUMENTS...]
// A stop signal for the launcher (SIGINT, SIGTERM, SIGHUP or SIGQUIT) goes on to the program's
// process group (the program leads it, as a terminal sends it to the whole foreground job), each once
// and in the order the launcher reads them, which answers it as it would answer the signal sent to
// itself. The kernel keeps no order between signals that wait together: two different ones that both
// come before the launcher has read the first (while it starts the server or the program, while it is
// stopped, or too close together for it to run in between) are read lowest number first, and two of
// the same are one. A stop that comes before the program runs ends the run with 128 + its number.
// SIGTSTP stops the program's process group and then the launcher, as its default action would stop
// the launcher (not at all in an orphaned process group), and continuing the launcher continues them;
// the time it stops the launcher before the server is ready does not count against the server's
// bound (a SIGTSTP that stops nothing takes time that does). A SIGTSTP read after the program's end
// stops nothing (the end, SIGCHLD, is read first when both wait): the run is over.
// When the program ends, so does everything it started: each process it left, also one it detached
// (setsid, a double fork), comes to the launcher (a child subreaper) and gets SIGTERM (with SIGCONT),
// and SIGKILL 2 s later, until none is left; after five such rounds (a process that starts another
// as it takes SIGTERM) what is found gets SIGKILL at once, and a process the launcher may not signal
// (set-user-ID) or that SIGKILL does not end is left, named on standard error. Stop signals wait
// meanwhile. Then the launcher ends the server and ends with the program's exit code (128 + n when
// signal n ended it). That search takes a /proc of the launcher's own pid namespace: without one the
// launcher says so and ends with 1 before it starts anything. Killed by SIGKILL it passes nothing on: the
// kernel kills the server and the program (their parent's death signal), but neither what the program
// started nor a set-user-ID program (such an exec clears the death signal).
// The program gets the launcher's signal dispositions and mask (a signal the launcher is started with
// ignored stays ignored, here and in the program) and its descriptors but standard input, which is
// /dev/null (in a session of its own, the program has no terminal); the server gets default
// dispositions, no signal blocked, and only the descriptors it needs. Both find the cookie under
// /proc/self/fd: where that path is not the cookie's file (/proc missing, or another's) the launcher
// ends with 1 and says why, rather than run a server open to every local user. When the server cannot
// start, or is not ready in time, its last lines are shown and the exit code is 1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/virtual_display/launcher_signals.h"
#include "tools/virtual_display/server_messages.h"
#include "tools/virtual_display/session_child.h"
#include "tools/virtual_display/x_authority.h"

namespace {

// Xvfb is ready in a second on an idle machine, in tens of seconds on a heavily loaded one.
constexpr int kServerReadySeconds = 60;
// Sets another bound, in seconds (1 to 3600): the tests' never-ready server need not hold a minute.
constexpr const char* kServerReadySecondsVariable = "VELMORA_SERVER_READY_SECONDS";
constexpr int kServerReadySecondsMost = 3600;
constexpr int kServerLinesShown = 10;
// A server that does not end on SIGTERM within this time is killed.
constexpr int kServerEndGraceMs = 3000;
// The same for what the program leaves when it ends, each process that ends of those in turn.
constexpr int kLeftEndGraceMs = 2000;
// The server's descriptors: /dev/null in 0 and 1, its messages in 2, and these.
constexpr int kServerDisplayNumberOut = 3;  // Xvfb writes the display number it picked there (-displayfd)
constexpr int kServerAuthority = 4;         // the X authority file (-auth)

bool isStopSignal(int signal) {
  for (int stop : kStopSignals) {
    if (signal == stop) return true;
  }
  return false;
}

// Opens /dev/null in each of descriptors 0-2 that is closed (as some supervisors start programs):
// else the first descriptor the launcher makes would take that number, and what is written to
// standard output or error would go into it, or a descriptor placed in the server would overwrite
// it. The program gets /dev/null there too.
bool openStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0) continue;
    if (errno != EBADF) return false;
    // The lowest free number: this one, since those below it are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != descriptor) {
      if (opened >= 0) close(opened);
      if (opened >= 0) errno = EBADF;
      return false;
    }
  }
  return true;
}

int serverReadySeconds(const char* name) {
  const char* text = std::getenv(kServerReadySecondsVariable);
  if (!text || !*text) return kServerReadySeconds;
  const size_t length = std::strlen(text);
  const bool digits = std::strspn(text, "0123456789") == length && length <= 9;
  const long seconds = digits ? std::strtol(text, nullptr, 10) : 0;
  if (seconds >= 1 && seconds <= kServerReadySecondsMost) return static_cast<int>(seconds);
  std::fprintf(stderr, "%s: %s=%s is not a whole number of seconds from 1 to %d; the server gets %d seconds\n", name,
               kServerReadySecondsVariable, text, kServerReadySecondsMost, kServerReadySeconds);
  return kServerReadySeconds;
}

// Waits for the next taken signal (returns it), for `also` to be readable (returns 0 with
// *alsoReadable), or until `deadlineMs` (-1: none; returns 0), reading what the server writes
// meanwhile.
int nextEvent(int signals, int also, ServerMessages& messages, long long deadlineMs, bool* alsoReadable) {
  *alsoReadable = false;
  for (;;) {
    pollfd watched[3] = {{signals, POLLIN, 0}, {messages.readEnd(), POLLIN, 0}, {also, POLLIN, 0}};
    const nfds_t count = also >= 0 ? 3 : 2;
    if (!messages.reading()) watched[1].fd = -1;  // (poll skips a negative descriptor)
    int timeoutMs = -1;
    if (deadlineMs >= 0) {
      timeoutMs = static_cast<int>(std::max(0LL, std::min(deadlineMs - monotonicMs(), 1LL << 30)));
    }
    const int ready = poll(watched, count, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    if (watched[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
    }
    if (watched[1].revents != 0) messages.readWaiting();
    if (also >= 0 && watched[2].revents != 0) {
      *alsoReadable = true;
      return 0;
    }
    if (deadlineMs >= 0 && monotonicMs() >= deadlineMs) return 0;
  }
}

int exitCodeOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

struct Server {
  pid_t pid = -1;
  bool ended = false;
  void end() {
    if (pid > 0 && !ended) endChild(pid, kServerEndGraceMs);
    ended = true;
  }
};

void reportServerFailure(const char* name, const std::string& why, ServerMessages& messages) {
  messages.readWaiting();
  const std::string said = messages.lastLines(kServerLinesShown);
  std::fprintf(stderr, "%s: the virtual X server (Xvfb) did not start%s%s\n", name, why.c_str(),
               said.empty() ? "" : "; it said:");
  std::fputs(said.c_str(), stderr);
}

std::string startFailure(const StartedChild& started) {
  const std::string step = describeStep(started.failed);
  return (step.empty() ? "" : step + ": ") + std::strerror(started.startError);
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 0 ? argv[0] : "velmora_run_on_virtual_display";
  if (!openStandardDescriptors()) {
    std::fprintf(stderr, "%s: cannot open /dev/null in place of a closed standard descriptor: %s\n", name,
                 std::strerror(errno));
    return 1;
  }
  const SignalsAtStart signalsAtStart = takeLauncherSignals();
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WIDTHxHEIGHTxDEPTH PROGRAM [ARGUMENTS...]\n", name);
    return 2;
  }
  const std::string screen = argv[1];
  const int readySeconds = serverReadySeconds(name);

  // What the program leaves when it ends, also what it detached (setsid, a double fork), comes here.
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
    return 1;
  }
  const int signals = takenSignalsDescriptor(signalsAtStart);
  const int authority = signals < 0 ? -1 : newXAuthority();
  ServerMessages messages;
  int displayPipe[2] = {-1, -1};
  const bool made = authority >= 0 && messages.open() && pipe2(displayPipe, O_CLOEXEC) == 0;
  const int nothing = made ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  if (nothing < 0) {
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
    return 1;
  }
  // The server and the program find the cookie under that path: without it the server would run
  // open to every local user.
  const std::string authorityFails = whyInheritedFilePathFails(authority);
  if (!authorityFails.empty()) {
    std::fprintf(stderr, "%s: the virtual X server cannot be given its authority cookie: %s\n", name,
                 authorityFails.c_str());
    return 1;
  }
  // What the program leaves is found through /proc, which must number processes as this one does.
  const std::string procFails = whyProcIsNotOurs();
  if (!procFails.empty()) {
    std::fprintf(stderr, "%s: what the program leaves could not be found and ended: %s\n", name, procFails.c_str());
    return 1;
  }

  // Xvfb picks a free display number itself and writes it once it accepts connections (-displayfd).
  // -noreset: else it resets whenever its last client leaves, and refuses connections meanwhile.
  SessionChild serverChild;
  serverChild.arguments = {"Xvfb",     "-displayfd", std::to_string(kServerDisplayNumberOut),
                           "-auth",    inheritedFilePath(kServerAuthority),
                           "-noreset", "-nolisten",  "tcp",
                           "-screen",  "0",          screen};
  serverChild.descriptors = {{0, nothing},
                             {1, nothing},
                             {2, messages.writeEnd()},
                             {kServerDisplayNumberOut, displayPipe[1]},
                             {kServerAuthority, authority}};
  serverChild.onlyTheseDescriptors = true;
  serverChild.signalsAtStart = false;
  Server server;
  const StartedChild startedServer = startInSessionOfItsOwn(serverChild, signalsAtStart);
  server.pid = startedServer.pid;
  close(displayPipe[1]);
  messages.closeWriteEnd();
  if (startedServer.failed != StartStep::none) {
    server.end();
    reportServerFailure(name, ": Xvfb: " + startFailure(startedServer), messages);
    return 1;
  }

  std::string display;
  long long deadline = monotonicMs() + readySeconds * 1000LL;
  for (;;) {
    if (monotonicMs() >= deadline) {
      server.end();
      reportServerFailure(name, " within " + std::to_string(readySeconds) + " seconds", messages);
      return 1;
    }
    bool numberCame = false;
    const int signal = nextEvent(signals, displayPipe[0], messages, deadline, &numberCame);
    if (isStopSignal(signal)) {
      server.end();
      return 128 + signal;
    }
    if (signal == SIGTSTP) {
      // The time the launcher is stopped does not count; a SIGTSTP that stops nothing takes time
      // that does.
      deadline += stopAsSIGTSTPWould(-1);
      continue;
    }
    if (!numberCame) continue;
    char part[32];
    const ssize_t got = read(displayPipe[0], part, sizeof part);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The server ended, or closed the descriptor without a number.
      server.end();
      reportServerFailure(name, "", messages);
      return 1;
    }
    display.append(part, static_cast<size_t>(got));
    const size_t lineEnd = display.find('\n');
    if (lineEnd != std::string::npos) {
      display.resize(lineEnd);
      break;
    }
  }
  close(displayPipe[0]);

  setenv("DISPLAY", (":" + display).c_str(), 1);
  setenv("XAUTHORITY", inheritedFilePath(authority).c_str(), 1);
  SessionChild programChild;
  programChild.arguments.assign(argv + 2, argv + argc);
  programChild.descriptors = {{0, nothing}};
  programChild.inherited = {authority};
  const StartedChild program = startInSessionOfItsOwn(programChild, signalsAtStart);
  if (program.failed != StartStep::none) {
    std::fprintf(stderr, "%s: %s: %s\n", name, argv[2], startFailure(program).c_str());
    if (program.pid > 0) {
      while (waitpid(program.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    server.end();
    // As a shell has it: 127 for a program not found, 126 for one found that cannot run.
    if (program.failed == StartStep::run) return program.startError == ENOENT ? 127 : 126;
    return 1;
  }

  // Signals that came while the program was being started are read now: each reaches its process
  // group as it would have reached the program at its start. A SIGTSTP read after the program's end
  // (which comes first when both wait) stops nothing: the run is over.
  int programStatus = 0;
  for (bool programEnded = false; !programEnded;) {
    bool unused = false;
    const int signal = nextEvent(signals, -1, messages, -1, &unused);
    if (isStopSignal(signal)) {
      kill(-program.pid, signal);
    } else if (signal == SIGTSTP) {
      stopAsSIGTSTPWould(program.pid);
    } else if (signal == SIGCHLD) {
      int status = 0;
      pid_t ended;
      while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
        if (ended == server.pid) server.ended = true;
        if (ended != program.pid) continue;
        programStatus = status;
        programEnded = true;
      }
    }
  }
  for (pid_t left : endChildrenBut(server.ended ? -1 : server.pid, &server.ended, kLeftEndGraceMs)) {
    std::fprintf(stderr, "%s: process %d, which the program left, could not be ended\n", name, static_cast<int>(left));
  }
  server.end();
  return exitCodeOf(programStatus);
}
