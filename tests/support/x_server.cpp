#include "support/x_server.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "support/signal_defaults.h"

namespace {

// Xvfb is ready in a second or two on two busy cores, in tens of seconds when every core of the
// machine is shared with several busy processes (as the launcher allows it).
constexpr int kServerReadyMs = 60000;

}  // namespace

PrivateXServer::PrivateXServer(int width, int height, int depth) {
  int ready[2];
  if (pipe(ready) != 0) return;
  // Everything the child needs is made before the fork.
  const std::string fd = std::to_string(ready[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    setpgid(0, 0);
    resetSignalsToDefaults();
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), dup2(null, 2);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(ready[1]);
  if (pid_ < 0) {
    close(ready[0]);
    return;
  }
  // Xvfb writes its display number and a line end once it accepts connections.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerReadyMs);
  for (;;) {
    const auto leftMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p = {ready[0], POLLIN, 0};
    if (leftMs <= 0 || poll(&p, 1, static_cast<int>(leftMs)) <= 0) break;
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (!number.empty()) display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

namespace {

std::unique_ptr<PrivateXServer> server;

class Environment : public ::testing::Environment {
 public:
  Environment(int width, int height) : width_(width), height_(height) {}
  void SetUp() override {
    server = std::make_unique<PrivateXServer>(width_, height_);
    ASSERT_TRUE(server->started()) << "Xvfb did not start";
    setenv("DISPLAY", server->display().c_str(), 1);
  }
  void TearDown() override { server.reset(); }

 private:
  int width_, height_;
};

}  // namespace

bool usePrivateDisplay(int width, int height) {
  ::testing::AddGlobalTestEnvironment(new Environment(width, height));
  return true;
}
