// ./play runs the demo under a virtual X screen when there is no display. The demo always runs full
// screen, and SDL refuses a full-screen mode larger than the screen, so that screen must hold the
// window of every resolution code.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "program/program.h"

TEST(PlayScript, VirtualScreenHoldsEveryResolutionCode) {
  std::ifstream file(std::string(VELMORA_SOURCE_DIR) + "/play");
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  const std::string script = text.str();

  const std::string marker = "run_on_virtual_display ";
  size_t at = script.find(marker);
  ASSERT_NE(at, std::string::npos) << "play starts no virtual screen";
  int screenWidth = 0, screenHeight = 0;
  ASSERT_EQ(std::sscanf(script.c_str() + at + marker.size(), "%dx%d", &screenWidth, &screenHeight), 2);

  const int codes[] = {256,    320,    640,    800,    1024,    1280,    256144,  256192,   320240,
                       640360, 640400, 640480, 704480, 720480,  800450,  800500,  800600,   854480,
                       1024576, 1024640, 1024768, 1280720, 1280800, 12801024, 512, 999};
  for (int code : codes) {
    int width = 0, height = 0;
    resolutionSize(code, &width, &height);
    EXPECT_LE(width, screenWidth) << "-res:" << code;
    EXPECT_LE(height, screenHeight) << "-res:" << code;
  }
}
