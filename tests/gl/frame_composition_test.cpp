// The frame composition of a demo object in an 800 x 600 window, with small scenes that fill their
// slot with known colours: the letterbox band, the exact picture of a wide display, a paused
// picture, an empty timeline, scenes and effects composed in order, and scenes that do not fit the
// pool. The demo clock runs on a fake tick source, so every frame has a known time.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render_target_pool.h"
#include "engine/timer.h"
#include "framework/main_demo.h"
#include "framework/scene.h"
#include "hold_display.h"
#include "support/gl_test_window.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

uint32_t fakeTicks = 0;
uint32_t readFakeTicks() { return fakeTicks; }

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kGreen{0, 255, 0};

// Clears the part of the viewport (the drawing area) from row `from` to row `to` (fractions of its
// height, from the bottom) to a colour.
void clearRows(float from, float to, Colour c, float alpha = 1) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int areaWidth = viewport[2], areaHeight = viewport[3];
  glEnable(GL_SCISSOR_TEST);
  int y0 = static_cast<int>(from * areaHeight), y1 = static_cast<int>(to * areaHeight);
  glScissor(0, y0, areaWidth, y1 - y0);
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// A scene that fills its slot: one colour, or `top` over the upper half and `bottom` under it, or
// only the right half (the rest left transparent). It counts its frames.
class ColourScene : public Scene {
 public:
  enum Layout { kFill, kHalves, kRightHalf };
  ColourScene(const std::string& name, Layout layout, Colour top, Colour bottom = kBlack)
      : Scene(name), layout(layout), top(top), bottom(bottom) {}
  void render(int demoTimeMs, int) override {
    frames += 1;
    lastTimeMs = demoTimeMs;
    switch (layout) {
      case kFill:
        clearRows(0, 1, top);
        break;
      case kHalves:
        clearRows(0.5f, 1, top);
        clearRows(0, 0.5f, bottom);
        break;
      case kRightHalf:
        glEnable(GL_SCISSOR_TEST);
        glScissor(kWidth / 2, 0, kWidth / 2, kHeight);
        glClearColor(top.r / 255.0f, top.g / 255.0f, top.b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        break;
    }
  }
  Layout layout;
  Colour top, bottom;
  int frames = 0;
  int lastTimeMs = -1;
};

// A scene that draws a picture with a different colour in every pixel.
class PatternScene : public Scene {
 public:
  PatternScene() : Scene("pattern") {}
  static Colour at(int x, int y) {  // y from the bottom
    return Colour{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>((x >> 8) * 64 + (y >> 8) * 16 + (x ^ y) % 16)};
  }
  void render(int, int) override {
    std::vector<uint8_t> pixels(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        Colour c = at(x, y);
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
      }
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glWindowPos2i(0, 0);
    glDrawPixels(kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
};

// A demo object in an 800 x 600 window with a pool of 10 slots, its clock on the fake ticks.
class Composition : public ::testing::Test {
 protected:
  void TearDown() override {
    close();
    Timer::setTickSource(nullptr);
  }

  void open(bool wideDisplay, bool exactPixels = true) {
    fakeTicks = 1000;
    Timer::setTickSource(readFakeTicks);
    demo = new MainDemo(kWidth, kHeight, kWidth, kHeight, exactPixels, 32, false, true, false);
    demo->letterbox = true;
    demo->wideDisplay = wideDisplay;
    demo->renderTargets =
        new RenderTargetPool(demo->targetWidth, demo->targetHeight, demo->targetHalfWidth, demo->targetHalfHeight,
                             demo->viewWidth, demo->viewHeight, demo->viewHalfWidth, demo->viewHalfHeight, 10);
    demo->start();
  }

  void close() {
    if (!demo) return;
    delete demo;
    demo = nullptr;
  }

  // Registers a scene and gives it a span.
  template <class S>
  S* add(S* scene, int startMs, int endMs) {
    demo->scheduleScene(demo->addScene(scene), startMs, endMs);
    return scene;
  }

  // Renders the frame at demo time `ms` over a window first filled with white, and reads it back.
  TestImage frameAt(int ms) {
    fakeTicks = 1000 + ms;
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(demo->renderFrame(), 1);
    return readBackBuffer(0, 0, kWidth, kHeight);
  }

  MainDemo* demo = nullptr;
};

bool near(const uint8_t* p, Colour c, int tolerance = 2) {
  return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
         std::abs(p[2] - c.b) <= tolerance;
}

// Number of pixels of the rows [top, bottom) (counted from the top) that are not `c`.
int mismatches(const TestImage& image, int top, int bottom, Colour c, int left = 0, int right = kWidth) {
  int wrong = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) wrong += !near(image.at(x, y), c);
  }
  return wrong;
}

}  // namespace

TEST_F(Composition, LetterboxBandShowsTheWholeSceneBetweenBlackBars) {
  open(false);
  ColourScene* scene = add(new ColourScene("halves", ColourScene::kHalves, kRed, kBlue), 0, 10000);
  TestImage image = frameAt(500);
  writeTestPicture("frame_composition_letterbox", image);
  EXPECT_EQ(scene->frames, 1);
  EXPECT_EQ(scene->lastTimeMs, 500);
  EXPECT_EQ(demo->renderTargets->baseSlot, 1);
  // The band is rows 75 .. 524 (from the top); the scene's upper half lands in its upper half.
  EXPECT_EQ(mismatches(image, 0, 75, kBlack), 0);
  EXPECT_EQ(mismatches(image, 75, 299, kRed), 0);
  EXPECT_EQ(mismatches(image, 301, 525, kBlue), 0);
  EXPECT_EQ(mismatches(image, 525, 600, kBlack), 0);
}

TEST_F(Composition, AreaIsStretchedToTheWindow) {
  // Without exact pixels an 800 x 600 window draws into a 512 x 512 area, shown stretched.
  open(true, false);
  ASSERT_TRUE(demo->stretchToWindow);
  add(new ColourScene("halves", ColourScene::kHalves, kRed, kBlue), 0, 10000);
  TestImage image = frameAt(500);
  writeTestPicture("frame_composition_stretched", image);
  // (The outermost pixels blend with the black border of the clamped texture.)
  EXPECT_EQ(mismatches(image, 1, 299, kRed, 1, kWidth - 1), 0);
  EXPECT_EQ(mismatches(image, 301, kHeight - 1, kBlue, 1, kWidth - 1), 0);
}

TEST_F(Composition, WideDisplayKeepsTheExactPixels) {
  open(true);
  add(new PatternScene(), 0, 10000);
  TestImage image = frameAt(500);
  writeTestPicture("frame_composition_wide", image);
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Colour c = PatternScene::at(x, kHeight - 1 - y);
      wrong += !near(image.at(x, y), c, 0);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Composition, PausedPictureStays) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide display" : "letterbox");
    open(wide);
    ColourScene* scene = add(new ColourScene("fill", ColourScene::kFill, kRed), 0, 10000);
    frameAt(500);
    demo->pause();
    scene->top = kGreen;
    TestImage image = frameAt(900);
    writeTestPicture(std::string("frame_composition_paused_") + (wide ? "wide" : "letterbox"), image);
    EXPECT_EQ(scene->frames, 1);  // not rendered while paused
    int band = wide ? 0 : 75;
    EXPECT_EQ(mismatches(image, band, kHeight - band, kRed), 0);
    EXPECT_EQ(mismatches(image, 0, band, kBlack), 0);
    // Running again draws the scene anew.
    demo->resume();
    image = frameAt(1000);
    EXPECT_EQ(mismatches(image, band, kHeight - band, kGreen), 0);
    close();
  }
}

TEST_F(Composition, NoActiveSpanGivesBlack) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide display" : "letterbox");
    open(wide);
    ColourScene* scene = add(new ColourScene("fill", ColourScene::kFill, kRed), 0, 10000);
    TestImage image = frameAt(10000);
    EXPECT_EQ(scene->frames, 0);
    EXPECT_EQ(demo->renderTargets->baseSlot, 0);
    EXPECT_EQ(mismatches(image, 0, kHeight, kBlack), 0);
    close();
  }
}

TEST_F(Composition, ScenesAreComposedInSpanOrder) {
  // A right half over a full red picture leaves red on the left; the other way round the red
  // picture covers everything.
  for (bool halfLast : {true, false}) {
    SCOPED_TRACE(halfLast ? "half last" : "half first");
    open(true);
    if (halfLast) {
      add(new ColourScene("fill", ColourScene::kFill, kRed), 0, 10000);
      add(new ColourScene("half", ColourScene::kRightHalf, kBlue), 0, 10000);
    } else {
      add(new ColourScene("half", ColourScene::kRightHalf, kBlue), 0, 10000);
      add(new ColourScene("fill", ColourScene::kFill, kRed), 0, 10000);
    }
    TestImage image = frameAt(500);
    writeTestPicture(std::string("frame_composition_order_") + (halfLast ? "half_last" : "half_first"),
                     image);
    EXPECT_EQ(demo->renderTargets->baseSlot, 2);
    EXPECT_EQ(mismatches(image, 0, kHeight, kRed, 0, kWidth / 2), 0);
    EXPECT_EQ(mismatches(image, 0, kHeight, halfLast ? kBlue : kRed, kWidth / 2, kWidth), 0);
    close();
  }
}

TEST_F(Composition, CrossfadeEffectShowsItsOutputInPlaceOfItsInputs) {
  open(true);
  ColourScene* red = add(new ColourScene("red", ColourScene::kFill, kRed), 0, 10000);
  ColourScene* blue = add(new ColourScene("blue", ColourScene::kFill, kBlue), 0, 10000);
  int output = demo->addEffect("fade", demo->sceneId(red), demo->sceneId(blue), 2000, 4000, nullptr, 0);
  demo->scheduleScene(output, 2000, 4000);

  struct Case {
    int ms;
    int red, blue;  // expected channels, within 8
  };
  for (const Case& c : {Case{1000, 0, 255}, Case{2000, 255, 0}, Case{3999, 0, 255}}) {
    SCOPED_TRACE(c.ms);
    TestImage image = frameAt(c.ms);
    const uint8_t* p = image.at(kWidth / 2, kHeight / 2);
    // Before the effect both scenes are drawn, blue last; during it only the crossfade shows.
    EXPECT_NEAR(p[0], c.red, 8);
    EXPECT_NEAR(p[2], c.blue, 8);
    EXPECT_EQ(p[1], 0);
  }
  // Half way both inputs show. (The crossfade blends by destination alpha, so its output is only
  // partly opaque half way and the composition darkens it.)
  TestImage image = frameAt(3000);
  writeTestPicture("frame_composition_crossfade", image);
  const uint8_t* p = image.at(kWidth / 2, kHeight / 2);
  EXPECT_GT(p[0], 20);
  EXPECT_GT(p[2], 5);
  EXPECT_EQ(p[1], 0);
}

TEST_F(Composition, VirtualSceneWithoutItsEffectDrawsNothing) {
  open(true);
  ColourScene* dim = add(new ColourScene("dim", ColourScene::kFill, Colour{128, 0, 0}), 0, 10000);
  int output = demo->addEffect("fade", demo->sceneId(dim), -1, 5000, 6000, nullptr, 0);
  demo->scheduleScene(output, 0, 10000);
  demo->sceneById(output)->compositeMode = 2;  // added on top: any slot drawn for it would show
  TestImage image = frameAt(1000);
  EXPECT_EQ(mismatches(image, 0, kHeight, Colour{128, 0, 0}), 0);
}

TEST_F(Composition, ScenesBeyondThePoolAreRefusedWithAMessage) {
  open(true);
  std::vector<ColourScene*> scenes;
  for (int i = 0; i < 9; ++i) {
    scenes.push_back(add(new ColourScene("fill" + std::to_string(i), ColourScene::kFill, Colour{128, 0, 0}), 0,
                         10000));
  }
  scenes[8]->compositeMode = 2;  // added on top: any slot drawn for the refused scene would show
  testing::internal::CaptureStdout();
  TestImage image = frameAt(500);
  frameAt(600);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "WARNING: 9 active scenes and 0 effects do not fit into 10 render-target slots; drawing 8 scenes "
            "and 0 effects.\n");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(scenes[i]->frames, 2) << i;
  EXPECT_EQ(scenes[8]->frames, 0);
  EXPECT_EQ(demo->renderTargets->baseSlot, 8);
  EXPECT_EQ(mismatches(image, 0, kHeight, Colour{128, 0, 0}), 0);  // the refused scene is not drawn
}
