// Test support: a private X server (Xvfb) for one test program. Its screen, pointer and windows are
// the test's alone, so mouse clicks and screenshots cannot reach or show another test's windows when
// tests run side by side on the shared display.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateXServer {
 public:
  // Starts Xvfb with one screen of `width` x `height` at `depth` bits and waits until it accepts
  // connections; started() tells whether that worked.
  PrivateXServer(int width, int height, int depth = 24);
  ~PrivateXServer();  // stops the server
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  bool started() const { return !display_.empty(); }
  // The display name, ":N".
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Registers a test environment that starts a private X server before the first test and makes it
// this process's display (DISPLAY), which the programs it starts inherit; it stops after the last
// test. Call it from a namespace-scope initialiser of the test file.
bool usePrivateDisplay(int width, int height);
