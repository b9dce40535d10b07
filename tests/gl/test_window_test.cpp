// The GL test harness itself: a cleared window reads back in the clear colour, and a quad drawn in the
// lower left lands in the lower left of the read-back picture (top row first).
#include "support/gl_test_window.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

TEST(TestWindow, ReadBackIsTopRowFirst) {
  ASSERT_TRUE(openTestWindow(64, 48));
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 0, 0);
  glBegin(GL_QUADS);  // lower-left quarter
  glVertex2f(-1, -1);
  glVertex2f(0, -1);
  glVertex2f(0, 0);
  glVertex2f(-1, 0);
  glEnd();
  TestImage image = readWindow();
  writeTestPicture("test_window", image);
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 48);
  const uint8_t* lowerLeft = image.at(5, 43);
  const uint8_t* upperRight = image.at(60, 3);
  EXPECT_EQ(lowerLeft[0], 255);
  EXPECT_EQ(lowerLeft[2], 0);
  EXPECT_EQ(upperRight[0], 0);
  EXPECT_EQ(upperRight[2], 255);
}
