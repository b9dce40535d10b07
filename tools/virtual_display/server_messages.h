// What the virtual X server writes (its standard error), read from a pipe as it comes; only a bounded
// tail is kept, since a server can write hundreds of megabytes, and on failure only its last lines are
// shown, the reason last.
#pragma once

#include <string>

class ServerMessages {
 public:
  // Makes the pipe; false with errno set when it cannot.
  bool open();
  ServerMessages() = default;
  ~ServerMessages();
  // It owns its descriptors: a copy would close them twice.
  ServerMessages(const ServerMessages&) = delete;
  ServerMessages& operator=(const ServerMessages&) = delete;

  // The end the server writes to (close-on-exec in the launcher), and the end read here.
  int writeEnd() const { return writeEnd_; }
  int readEnd() const { return readEnd_; }
  // Closes the write end, once the server has its own copy.
  void closeWriteEnd();
  // Whether the read end is still worth watching (its end not reached yet).
  bool reading() const { return readEnd_ >= 0; }

  // Reads whatever the pipe holds now, without waiting, keeping the tail.
  void readWaiting();

  // The last `count` lines of what was read, each ending in a newline; a line longer than the tail
  // shows only its end.
  std::string lastLines(int count) const;

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::string tail_;
};
