#include "tools/virtual_display/server_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Enough for the last lines of any message; what is kept is at most twice this.
constexpr size_t kTailBytes = 64 * 1024;

}  // namespace

bool ServerMessages::open() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  // Only the launcher's end waits for nothing: the server's writes must not fail when the pipe is full.
  const int flags = fcntl(ends[0], F_GETFL);
  if (flags < 0 || fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0) {
    const int error = errno;
    close(ends[0]);
    close(ends[1]);
    errno = error;
    return false;
  }
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  return true;
}

ServerMessages::~ServerMessages() {
  if (readEnd_ >= 0) close(readEnd_);
  closeWriteEnd();
}

void ServerMessages::closeWriteEnd() {
  if (writeEnd_ >= 0) close(writeEnd_);
  writeEnd_ = -1;
}

void ServerMessages::readWaiting() {
  char part[16384];
  while (readEnd_ >= 0) {
    const ssize_t got = read(readEnd_, part, sizeof part);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // nothing more now
    if (got <= 0) {
      // Every writer is gone (or the pipe failed): nothing more will come.
      close(readEnd_);
      readEnd_ = -1;
      return;
    }
    tail_.append(part, static_cast<size_t>(got));
    if (tail_.size() > 2 * kTailBytes) tail_.erase(0, tail_.size() - kTailBytes);
  }
}

std::string ServerMessages::lastLines(int count) const {
  const size_t start = tail_.size() > kTailBytes ? tail_.size() - kTailBytes : 0;
  std::string tail = tail_.substr(start);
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
