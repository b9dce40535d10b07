#include "engine/file_access.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

FILE* openRegularFile(const std::string& path, std::string* reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (reason) *reason = std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (reason) *reason = "not a regular file";
    ::close(fd);
    return nullptr;
  }
  // Non-blocking mode means nothing for a regular file; it is cleared all the same.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    if (reason) *reason = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

namespace {

// The file a path names once links are followed, when it exists; the path itself when it does not.
// False (with `reason`) for a link to nothing or a loop of links.
bool resolveTarget(const std::string& path, std::string& target, std::string& reason) {
  struct stat link;
  if (lstat(path.c_str(), &link) != 0) {
    target = path;
    return true;
  }
  if (!S_ISLNK(link.st_mode)) {
    target = path;
    return true;
  }
  char* real = realpath(path.c_str(), nullptr);
  if (!real) {
    reason = errno == ELOOP ? "a loop of links" : "a link to a file that does not exist";
    return false;
  }
  target = real;
  std::free(real);
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name for a new temporary file beside `target`, for mkostemp: "." + the target's name + ".XXXXXX",
// the target's name cut short where the whole would be longer than its folder allows, so that any
// name that fits has a temporary name that fits too.
std::string temporaryNameFor(const std::string& target) {
  const std::string folder = folderOf(target);
  std::string base = baseNameOf(target);
  const long folderNameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t nameMax = folderNameMax > 0 ? size_t(folderNameMax) : size_t(NAME_MAX);
  const std::string prefix = ".", suffix = ".XXXXXX";
  const size_t added = prefix.size() + suffix.size();
  if (base.size() + added > nameMax) base.resize(nameMax > added ? nameMax - added : 0);
  return folder + "/" + prefix + base + suffix;
}

// The temporary file of the replacement under way, for the stop-signal handler: the name is copied
// in before `temporaryPending` is set and left alone until it is cleared, both with the stop signals
// held back in the replacing thread. A handler running on that thread therefore sees either no file
// or a whole name of a file that exists; one running on another thread could see a name half
// written, which is why removeTemporaryFileOnStopSignals wants no other thread running while a file
// is replaced.
char pendingTemporary[PATH_MAX];
// The signals that stop a run from a terminal or a session manager (Ctrl+C, Ctrl+\, a hang-up) or
// from kill.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::atomic<bool> temporaryPending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void removePendingTemporaryAndEnd(int signalNumber) {
  if (temporaryPending.load()) ::unlink(pendingTemporary);
  // The stop signals are held back while the handler runs. Each one that still leads here gets its
  // default action back, so that one arriving meanwhile ends the process when the handler returns
  // instead of running the handler again: the process ends by one of the signals then pending.
  for (int stop : kStopSignals) {
    struct sigaction current {};
    if (sigaction(stop, nullptr, &current) == 0 && current.sa_handler == removePendingTemporaryAndEnd) {
      signal(stop, SIG_DFL);
    }
  }
  raise(signalNumber);
}

sigset_t stopSignalSet() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int stop : kStopSignals) sigaddset(&stops, stop);
  return stops;
}

// Holds the stop signals back in the calling thread (and no other) while it lives.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    const sigset_t stops = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &stops, &previous_);
  }
  ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool replaceFile(const std::string& path, const void* bytes, size_t size, std::string& reason) {
  std::string target;
  if (path.empty()) {
    reason = "empty path";
    return false;
  }
  if (!resolveTarget(path, target, reason)) return false;

  mode_t mode;
  struct stat info;
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      reason = "a folder";
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      reason = "not a regular file";
      return false;
    }
    // The old contents could not be overwritten in place, so they are not replaced either.
    if (access(target.c_str(), W_OK) != 0) {
      reason = std::strerror(errno);
      return false;
    }
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  const std::string temporaryName = temporaryNameFor(target);
  std::vector<char> temporary(temporaryName.begin(), temporaryName.end());
  temporary.push_back('\0');
  int fd;
  {
    // From its making to its rename, a stop signal removes the file (removeTemporaryFileOnStopSignals).
    StopSignalsHeld held;
    fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0 && temporary.size() <= sizeof pendingTemporary) {
      std::memcpy(pendingTemporary, temporary.data(), temporary.size());
      temporaryPending.store(true);
    }
  }
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && fchmod(fd, mode) == 0 &&
            fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  StopSignalsHeld renaming;
  if (ok && std::rename(temporary.data(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.data());
    reason = std::strerror(error);
  }
  temporaryPending.store(false);
  return ok;
}

// The set-up of the program's stop-request handler (platform/stop_request.cpp) takes the same steps,
// but the two cannot share code: the platform layer lies beside the engine, not below it. Nor do the
// handlers act alike: that one notes a request and stays for a second one, the program ending by
// its own exit path; this one ends the process at once.
void removeTemporaryFileOnStopSignals() {
  for (int signalNumber : kStopSignals) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removePendingTemporaryAndEnd;
    action.sa_mask = stopSignalSet();
    sigaction(signalNumber, &action, nullptr);
  }
}
