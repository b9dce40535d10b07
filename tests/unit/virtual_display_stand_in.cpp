// Stands in for the demo in the test of the virtual display launcher. It opens the X display it is
// given (exit code 125 when it cannot) and writes "ready"; then it ends with the exit code given as
// its argument, or, without one, waits for SIGINT or SIGTERM, which it takes as the demo does (only
// where the signal has its default action): it writes "stop <signal> from <sender's pid>" for the
// first and exits 0. Any other signal acts as it would. A stop signal it was started with ignored
// stays ignored, but one sent to it is seen: it writes "ignored <signal> came" for it before it exits
// after a stop.
//
// What the launcher gives it can be recorded: with VELMORA_STAND_IN_REPORT set, it writes to that
// file, before anything else, its descriptors ("descriptor <n>: <what it is>"), its XAUTHORITY and
// its signal mask and ignored signals ("SigBlk: <hex>", "SigIgn: <hex>", as /proc shows them); then,
// once it has opened the display, whether a client without the cookie is let in ("without the
// cookie: refused" or "accepted"), and with VELMORA_STAND_IN_CONNECTIONS=<n>, how many of n
// connections one after the other were refused ("connections refused: <k> of <n>").
//
// Run under the name Xvfb, it stands in front of the server instead: it writes the same record of
// its start to VELMORA_STAND_IN_SERVER_REPORT and runs the server VELMORA_REAL_XVFB names with its
// arguments.
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

namespace {

volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t stopSender = 0;

void noteStop(int signalNumber, siginfo_t* info, void*) {
  if (stopSignal != 0) return;
  stopSender = info->si_pid;
  stopSignal = signalNumber;
}

// Writes the record of this process's start to a new file at `path` (nothing when it is null).
FILE* recordStart(const char* path) {
  if (!path) return nullptr;
  FILE* report = std::fopen(path, "we");
  if (!report) return nullptr;
  DIR* folder = opendir("/proc/self/fd");
  while (dirent* entry = folder ? readdir(folder) : nullptr) {
    if (entry->d_name[0] == '.') continue;
    const int descriptor = std::atoi(entry->d_name);
    if (descriptor == fileno(report) || descriptor == dirfd(folder)) continue;
    char what[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), what, sizeof what - 1) < 0) std::strcpy(what, "?");
    std::fprintf(report, "descriptor %d: %s\n", descriptor, what);
  }
  if (folder) closedir(folder);
  const char* authority = std::getenv("XAUTHORITY");
  std::fprintf(report, "XAUTHORITY: %s\n", authority ? authority : "(none)");
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) std::fprintf(report, "%s\n", line.c_str());
  }
  std::fflush(report);
  return report;
}

bool opens(const char* authority) {
  const std::string before = std::getenv("XAUTHORITY") ? std::getenv("XAUTHORITY") : "";
  setenv("XAUTHORITY", authority, 1);
  Display* display = XOpenDisplay(nullptr);
  setenv("XAUTHORITY", before.c_str(), 1);
  if (display) XCloseDisplay(display);
  return display != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const char* called = std::strrchr(argv[0], '/');
  if (std::strcmp(called ? called + 1 : argv[0], "Xvfb") == 0) {
    FILE* report = recordStart(std::getenv("VELMORA_STAND_IN_SERVER_REPORT"));
    if (report) std::fclose(report);
    const char* server = std::getenv("VELMORA_REAL_XVFB");
    if (server) execv(server, argv);
    return 127;
  }
  FILE* report = recordStart(std::getenv("VELMORA_STAND_IN_REPORT"));

  Display* display = XOpenDisplay(nullptr);
  if (!display) return 125;
  XCloseDisplay(display);
  if (report) {
    std::fprintf(report, "without the cookie: %s\n", opens("/dev/null") ? "accepted" : "refused");
    const char* connections = std::getenv("VELMORA_STAND_IN_CONNECTIONS");
    if (connections) {
      const std::string authority = std::getenv("XAUTHORITY") ? std::getenv("XAUTHORITY") : "";
      const int count = std::atoi(connections);
      int refused = 0;
      for (int i = 0; i < count; ++i) {
        if (!opens(authority.c_str())) ++refused;
      }
      std::fprintf(report, "connections refused: %d of %d\n", refused, count);
    }
    std::fclose(report);
  }

  // Held back until the wait below, so that none is lost between the check and the wait.
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, &before);
  // A blocked signal is kept pending even where it is ignored, so these are seen at the end.
  sigset_t ignored;
  sigemptyset(&ignored);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      sigaddset(&ignored, signalNumber);
    }
  }
  sigprocmask(SIG_BLOCK, &ignored, nullptr);
  for (int signalNumber : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_sigaction = noteStop;
    action.sa_flags = SA_SIGINFO;
    // The other stop waits until this one is noted: two that come together are noted in order.
    action.sa_mask = stops;
    sigaction(signalNumber, &action, nullptr);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  if (argc > 1) return std::atoi(argv[1]);
  sigset_t waitMask = before;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigismember(&ignored, signalNumber) == 1) sigaddset(&waitMask, signalNumber);
  }
  while (stopSignal == 0) sigsuspend(&waitMask);
  std::printf("stop %d from %ld\n", static_cast<int>(stopSignal), static_cast<long>(stopSender));
  sigset_t pending;
  sigpending(&pending);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigismember(&ignored, signalNumber) == 1 && sigismember(&pending, signalNumber) == 1) {
      std::printf("ignored %d came\n", signalNumber);
    }
  }
  return 0;
}
