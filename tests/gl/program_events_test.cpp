// The frame loop's event check reads every pending event: an Escape press or a quit request behind a
// burst of mouse motion is seen in the same frame, not left waiting in SDL's bounded queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include "program/main_loop.h"
#include "support/gl_test_window.h"

namespace {

void drainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

void pushMotion(int count) {
  for (int i = 0; i < count; ++i) {
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = static_cast<Uint16>(i % 64);
    motion.motion.y = 7;
    ASSERT_EQ(SDL_PushEvent(&motion), 0);
  }
}

}  // namespace

TEST(ProgramEvents, QuitAndEscapeBehindMouseMotionAreSeenAtOnce) {
  ASSERT_TRUE(openTestWindow(64, 48));
  drainEvents();
  EXPECT_FALSE(quitRequested());

  pushMotion(100);
  SDL_Event escape = {};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&escape), 0);
  pushMotion(20);
  EXPECT_TRUE(quitRequested());

  // Everything was read: the queue is empty, so later events have room.
  SDL_Event left;
  EXPECT_EQ(SDL_PollEvent(&left), 0);

  pushMotion(120);
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 0);
  EXPECT_TRUE(quitRequested());

  // Other keys and motion alone do not end anything.
  pushMotion(50);
  SDL_Event other = {};
  other.type = SDL_KEYDOWN;
  other.key.keysym.sym = SDLK_UP;
  ASSERT_EQ(SDL_PushEvent(&other), 0);
  EXPECT_FALSE(quitRequested());
}
