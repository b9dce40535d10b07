// Runs a program on a virtual X display of its own (Xvfb) that ends with it:
//   velmora_run_on_virtual_display WIDTHxHEIGHTxDEPTH PROGRAM [ARGUMENTS...]
// A stop signal for the launcher (SIGINT, SIGTERM, SIGHUP or SIGQUIT) goes on to the program, each
// once and in the order they come, which answers it as it would answer the signal sent to itself (the
// kernel keeps no order between signals pending together: those go on lowest number first); a
// stop that comes before the program runs ends the run with 128 + its number. SIGTSTP stops the program
// and then the launcher, and continuing the launcher continues the program. The launcher ends with
// the program's exit code (128 + n when signal n ended it) and ends the server first. A signal the
// launcher is started with ignored stays ignored, here and in the program. When the server cannot
// start, or is not ready in time, its last lines are shown and the exit code is 1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
constexpr int kServerLinesShown = 10;
// A server that does not end on SIGTERM within this time is killed.
constexpr int kServerEndGraceMs = 3000;

bool isStopSignal(int signal) {
  for (int stop : kStopSignals) {
    if (signal == stop) return true;
  }
  return false;
}

int serverReadySeconds() {
  const char* text = std::getenv(kServerReadySecondsVariable);
  if (!text) return kServerReadySeconds;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  return end != text && *end == 0 && seconds >= 1 && seconds <= 3600 ? static_cast<int>(seconds) : kServerReadySeconds;
}

long long nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// The next taken signal, or 0 when none comes within `timeoutMs` (-1: no limit) or `also` becomes
// readable first.
int nextSignal(int signals, int also, int timeoutMs, bool* alsoReadable) {
  pollfd watched[2] = {{signals, POLLIN, 0}, {also, POLLIN, 0}};
  *alsoReadable = false;
  const int ready = poll(watched, also >= 0 ? 2 : 1, timeoutMs);
  if (ready <= 0) return 0;
  if (watched[0].revents & POLLIN) {
    signalfd_siginfo info{};
    if (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
  }
  *alsoReadable = also >= 0 && watched[1].revents != 0;
  return 0;
}

// Stops this process the way a job stops; returns once it is continued.
void stopSelf() { raise(SIGSTOP); }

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

void reportServerFailure(const char* name, const std::string& why, int messages) {
  const std::string said = lastLines(messages, kServerLinesShown);
  std::fprintf(stderr, "%s: the virtual X server (Xvfb) did not start%s%s\n", name, why.c_str(),
               said.empty() ? "" : "; it said:");
  std::fputs(said.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const SignalsAtStart signalsAtStart = takeLauncherSignals();
  const char* name = argv[0];
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WIDTHxHEIGHTxDEPTH PROGRAM [ARGUMENTS...]\n", name);
    return 2;
  }
  const std::string screen = argv[1];

  const int signals = takenSignalsDescriptor(signalsAtStart);
  const int authority = newXAuthority();
  const int messages = newServerMessagesFile();
  int displayPipe[2] = {-1, -1};
  if (signals < 0 || authority < 0 || messages < 0 || pipe2(displayPipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(errno));
    return 1;
  }

  // Xvfb picks a free display number itself and writes it once it accepts connections (-displayfd).
  constexpr int kDisplayNumberOut = 3;
  SessionChild serverChild;
  serverChild.arguments = {"Xvfb", "-displayfd", std::to_string(kDisplayNumberOut), "-auth",
                           inheritedFilePath(authority), "-nolisten", "tcp", "-screen", "0", screen};
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  serverChild.descriptors = {{0, nothing}, {1, nothing}, {2, messages}, {kDisplayNumberOut, displayPipe[1]}};
  serverChild.inherited = {authority};
  Server server;
  const StartedChild startedServer = startInSessionOfItsOwn(serverChild, signalsAtStart);
  server.pid = startedServer.pid;
  close(displayPipe[1]);
  if (startedServer.startError != 0) {
    server.end();
    reportServerFailure(name, std::string(": ") + "Xvfb: " + std::strerror(startedServer.startError), messages);
    return 1;
  }

  std::string display;
  const int readySeconds = serverReadySeconds();
  long long deadline = nowMs() + readySeconds * 1000LL;
  for (;;) {
    const long long left = deadline - nowMs();
    if (left <= 0) {
      server.end();
      reportServerFailure(name, " within " + std::to_string(readySeconds) + " seconds", messages);
      return 1;
    }
    bool numberCame = false;
    const int signal = nextSignal(signals, displayPipe[0], static_cast<int>(left), &numberCame);
    if (isStopSignal(signal)) {
      server.end();
      return 128 + signal;
    }
    if (signal == SIGTSTP) {
      stopSelf();
      deadline = nowMs() + left;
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
  if (program.startError != 0) std::fprintf(stderr, "%s: %s: %s\n", name, argv[2], std::strerror(program.startError));
  if (program.pid < 0) {
    server.end();
    return program.startError == ENOENT ? 127 : 126;
  }

  // Signals that came while the program was being started are read now: each reaches its process
  // as it would have reached the program at its start.
  int programStatus = 0;
  for (;;) {
    bool unused = false;
    const int signal = nextSignal(signals, -1, -1, &unused);
    if (isStopSignal(signal)) {
      kill(program.pid, signal);
    } else if (signal == SIGTSTP) {
      // The program, without a terminal of its own, would not stop on SIGTSTP; SIGSTOP stops it
      // whatever its state. The launcher then stops too, so that the shell sees the job stop.
      kill(program.pid, SIGSTOP);
      stopSelf();
      kill(program.pid, SIGCONT);
    } else if (signal == SIGCHLD) {
      if (!server.ended && waitpid(server.pid, nullptr, WNOHANG) == server.pid) server.ended = true;
      if (waitpid(program.pid, &programStatus, WNOHANG) == program.pid) break;
    }
  }
  server.end();
  return exitCodeOf(programStatus);
}
