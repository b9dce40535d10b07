// The cross-process picture check of the scene tests, fed pictures it must refuse: a frame with no
// scene in it (black under the grain) and a window filled with one grey. Each is the same in both
// processes, so only the check for a black or flat picture can fail them.
#include <GL/glew.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "framework/main_demo.h"
#include "framework/noise_overlay.h"
#include "support/scene_checks.h"

TEST(FlatPictureChild, Black) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureCheck only";
  SceneHarness h("-");
  h.frames({{1000, 16}, {1040, 40}});
  writtenBand(h, "same_picture_check_black");
  printWindowDigest(h);
}

TEST(FlatPictureChild, Grey) {
  if (!isDigestChild()) GTEST_SKIP() << "run by SamePictureCheck only";
  SceneHarness h("-");
  h.frame(1000, 16);
  glClearColor(0.5f, 0.5f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  drawNoiseOverlay(h.demo());
  writtenBand(h, "same_picture_check_grey");
  printWindowDigest(h);
}

TEST(SamePictureCheck, FailsOnABlackOrAFlatPicture) {
  EXPECT_NONFATAL_FAILURE(expectSameDigestInTwoProcesses("FlatPictureChild.Black"), "black or flat");
  EXPECT_NONFATAL_FAILURE(expectSameDigestInTwoProcesses("FlatPictureChild.Grey"), "black or flat");
}
