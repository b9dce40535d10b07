// Test helper for GL tests that build demo objects: each demo object shuts SDL down when it goes,
// and a bare X server (Xvfb) resets when its last client leaves, so a window opened during that
// reset fails. Including this header holds one X connection for the whole test program.
#pragma once

#include <gtest/gtest.h>

// Two Xlib calls (Xlib.h's macros clash with GoogleTest's names).
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char* name);
int XCloseDisplay(_XDisplay* display);
}

class HoldDisplay : public ::testing::Environment {
 public:
  void SetUp() override { display_ = XOpenDisplay(nullptr); }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

 private:
  _XDisplay* display_ = nullptr;
};

inline const ::testing::Environment* const holdDisplayEnvironment =
    ::testing::AddGlobalTestEnvironment(new HoldDisplay);
