// Test support, linked into every test program: the environment changes only while the process has
// a single thread. setenv may move the array of variables and free the old one while another thread
// walks it in getenv (Xlib reads DISPLAY, XAUTHORITY and HOME whenever it opens a display), which
// then reads freed memory, now and then. setenv, unsetenv, putenv and clearenv are replaced here for
// the test program and every library it loads: a call while another thread exists ends the program
// at once, naming the variable, however the threads happen to be timed.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The number of threads of this process (num_threads in /proc/self/stat); 0 when that cannot be
// read.
int threadCount() {
  const int file = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[1024];
  const ssize_t length = read(file, text, sizeof text - 1);
  close(file);
  if (length <= 0) return 0;
  text[length] = '\0';
  // The fields after the command name, which ends at the last ')': num_threads is the 18th.
  const char* field = std::strrchr(text, ')');
  for (int i = 0; field && i < 18; ++i) field = std::strchr(field + 1, ' ');
  return field ? std::atoi(field + 1) : 0;
}

// Ends the program unless it has a single thread. A thread that has just been joined may still be
// counted for a moment while the kernel removes it, so the count is given a second to fall to one.
void requireSingleThread(const char* call, const std::string& variable) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int threads = threadCount();
  while (threads > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    threads = threadCount();
  }
  if (threads <= 1) return;
  std::fprintf(stderr,
               "%s(%s) while this process has %d threads: another thread may be reading the environment. "
               "Change it only while the test program has a single thread.\n",
               call, variable.c_str(), threads);
  std::fflush(stderr);
  std::abort();
}

template <typename Function>
Function* next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int setenv(const char* name, const char* value, int overwrite) noexcept {
  requireSingleThread("setenv", name);
  static auto* real = next<int(const char*, const char*, int)>("setenv");
  return real(name, value, overwrite);
}

int unsetenv(const char* name) noexcept {
  requireSingleThread("unsetenv", name);
  static auto* real = next<int(const char*)>("unsetenv");
  return real(name);
}

int putenv(char* text) noexcept {
  const std::string assignment = text;
  requireSingleThread("putenv", assignment.substr(0, assignment.find('=')));
  static auto* real = next<int(char*)>("putenv");
  return real(text);
}

int clearenv() noexcept {
  requireSingleThread("clearenv", "");
  static auto* real = next<int()>("clearenv");
  return real();
}

}  // extern "C"
