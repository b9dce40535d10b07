/*
 * Gives the fuzz targets one reusable in-memory file path for their inputs, and aborts the run
 * when a reader breaks a promise.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

const char* inputAsFile(const uint8_t* data, size_t size) {
  static int fd = -1;
  static std::string path;
  // The memfd is made once and reused, so every call returns the same path.
  if (fd < 0) {
    fd = memfd_create("velmora-fuzz-input", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create failed");
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  // Truncating first drops the tail of a longer earlier input.
  require(ftruncate(fd, 0) == 0, "ftruncate failed");
  size_t written = 0;
  // pwrite may write fewer bytes than asked, so this loops from the running offset until the whole
  // input is in.
  while (written < size) {
    const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
    require(n > 0, "writing the input failed");
    written += static_cast<size_t>(n);
  }
  return path.c_str();
}

void require(bool condition, const char* broken) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", broken);
  std::abort();
}
