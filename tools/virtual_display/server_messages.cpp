#include "tools/virtual_display/server_messages.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Enough for the last lines of any message; a line longer than this shows only its end.
constexpr off_t kTailBytes = 64 * 1024;

}  // namespace

int newServerMessagesFile() { return memfd_create("server-messages", MFD_CLOEXEC); }

std::string lastLines(int file, int count) {
  struct stat status {};
  if (fstat(file, &status) != 0 || status.st_size == 0) return "";
  const off_t start = std::max<off_t>(0, status.st_size - kTailBytes);
  std::string tail(static_cast<size_t>(status.st_size - start), '\0');
  const ssize_t got = pread(file, tail.data(), tail.size(), start);
  tail.resize(got > 0 ? static_cast<size_t>(got) : 0);
  if (tail.empty()) return "";
  if (tail.back() != '\n') tail.push_back('\n');
  // Back from the last line's end, past `count` line ends.
  size_t begin = tail.size() - 1;
  for (int lines = 0; lines < count; ++lines) {
    const size_t previousEnd = begin == 0 ? std::string::npos : tail.rfind('\n', begin - 1);
    if (previousEnd == std::string::npos) return tail;
    begin = previousEnd;
  }
  return tail.substr(begin + 1);
}
