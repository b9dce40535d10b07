// Window set-up: the window kinds, the caption, and the initial OpenGL state it leaves behind.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstdlib>

#include "engine/video.h"
#include "support/scoped_environment.h"

TEST(Video, OpensTheWindowWithItsInitialState) {
  // ASSERT rather than EXPECT: if the window fails, the test stops here, so none of the later
  // OpenGL queries run without a context.
  ASSERT_EQ(initVideo("Velmora test", 96, 64, 96, 64, 32, false, false), kVideoOk);
  EXPECT_TRUE(videoIsOpen());
  SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->w, 96);
  EXPECT_EQ(screen->h, 64);
  EXPECT_TRUE(screen->flags & SDL_OPENGL);
  EXPECT_FALSE(screen->flags & SDL_NOFRAME);
  EXPECT_FALSE(screen->flags & SDL_FULLSCREEN);
  char* title = nullptr;
  SDL_WM_GetCaption(&title, nullptr);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "Velmora test");
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  // GLEW is ready on this context.
  EXPECT_NE(glewGetString(GLEW_VERSION), nullptr);
  // A non-null extension entry point shows that GLEW has loaded function pointers for this
  // context, not just that its headers are present.
  EXPECT_NE(glActiveTextureARB, nullptr);

  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  // The one variable is reused, and each glGetIntegerv below overwrites it before its check.
  GLint value = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &value);
  EXPECT_EQ(value, GL_LESS);
  glGetIntegerv(GL_SHADE_MODEL, &value);
  EXPECT_EQ(value, GL_SMOOTH);
  glGetIntegerv(GL_CULL_FACE_MODE, &value);
  EXPECT_EQ(value, GL_BACK);
  glGetIntegerv(GL_COLOR_MATERIAL_FACE, &value);
  EXPECT_EQ(value, GL_FRONT_AND_BACK);
  glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &value);
  EXPECT_EQ(value, GL_AMBIENT_AND_DIFFUSE);
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);

  // The projection is gluPerspective(45, 96/64, 0.1f, 1000); the modelview is the identity.
  GLfloat projection[16], modelview[16], expected[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  // The expected projection is computed by GLU on this same context. The push and pop leave the
  // window's own projection untouched, and the switch back to GL_MODELVIEW keeps the matrix-mode
  // check above true for later code.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Widening 0.1f to double reproduces the float near plane, about 0.100000001, rather than the
  // exact double 0.1.
  gluPerspective(45.0, 96.0f / 64.0f, static_cast<double>(0.1f), 1000.0);
  glGetFloatv(GL_PROJECTION_MATRIX, expected);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(projection[i], expected[i]) << i;
    // Indices 0, 5, 10 and 15 are the diagonal of a column-major 4 x 4 matrix, so this checks for
    // the identity.
    EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  }
  quitVideo();
  EXPECT_FALSE(videoIsOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(Video, WidthOneOpensTheFramelessProbeWindow) {
  ASSERT_EQ(initVideo("probe", 1, 1, 1, 1, 32, false, true), kVideoOk);
  SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->w, 1);
  EXPECT_EQ(screen->h, 1);
  EXPECT_TRUE(screen->flags & SDL_NOFRAME);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  quitVideo();
}

TEST(Video, FailedWindowReportsAndShutsSdlDown) {
  testing::internal::CaptureStderr();
  int result = 0;
  {
    // An OpenGL window needs a display: the dummy video driver has none.
    ScopedEnvironment driver("SDL_VIDEODRIVER", "dummy");
    // The block closes before stderr is read, so the driver setting only covers this one initVideo
    // call.
    result = initVideo("none", 64, 48, 64, 48, 32, false, false);
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, kVideoNoWindow);
  EXPECT_FALSE(videoIsOpen());
  // rfind with position 0 is a starts-with test, so only the fixed prefix is checked and not SDL's
  // own error text.
  EXPECT_EQ(err.rfind("Error: Unable to create OpenGL screen:", 0), 0u) << err;
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}
