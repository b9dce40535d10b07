// The flow-chart editor drawn at 800 x 600: a small tree (root, editing area, a chart of four blocks
// with its connections), picked through OpenGL selection at chosen points, with the editing area
// zoomed (the curves one frame late), blocks clipped by the editing area's edges, curves at depth 0
// under the blocks, a PULSE properties panel with its curve, and the labels of that curve.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "editor/connection_curve.h"
#include "editor/editor_draw.h"
#include "editor/editor_input.h"
#include "editor/editor_window.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "engine/bitmap_font.h"
#include "engine/spline_path.h"
#include "engine/texture_manager.h"
#include "framework/loading_scene.h"
#include "support/editor_scenes.h"
#include "support/gl_test_window.h"

namespace {

constexpr int kW = 800, kH = 600;

// The editing area is a light grey (about 140 in each channel); blocks, curves and the root's frame
// are darker.
bool dark(const TestImage& image, int x, int yUp) {
  const uint8_t* p = image.at(x, kH - 1 - yUp);
  return p[0] < 110 && p[1] < 110 && p[2] < 110;
}
bool light(const TestImage& image, int x, int yUp) {
  const uint8_t* p = image.at(x, kH - 1 - yUp);
  return p[0] > 120 && p[1] > 120 && p[2] > 120;
}

// Picks at a point given with y up from the bottom of the window.
int pickUp(int x, int yUp) { return pickAt(x, kH - yUp); }

struct EditorDraw : testing::Test {
  static void SetUpTestSuite() {
    startupWidth = kW;
    startupHeight = kH;
    ASSERT_TRUE(openTestWindow(kW, kH));
    textures = new TextureManager();
    editorFont = loadFontImage(textures, std::string(VELMORA_RUN_DIR) + "/images/fonge3bb.png", true,
                               defaultFontDesc);
  }
  static void TearDownTestSuite() {
    delete editorFont;
    editorFont = nullptr;
    delete textures;
  }

  EditorDraw() : world({"performe"}) {
    flowChartRoot->visible = true;
    wantedTemplateId = "in.performe.cameraZoom";
    createParameterSink();
    sink = parameterSinks.back();
    sum = make("sum", createSumBlock, sumBlocks);
    time = make("demotime", createDemoTimeBlock, demoTimeBlocks);
    constant = make("float", createFloatBlock, floatBlocks);
    linkBlocks(time, sum);
    linkBlocks(constant, sum);
    linkBlocks(sum, sink);
    applyChartFilters();  // sink at (150, 0), sum at (-70, 0), time at (-172.5, 0), float at (-172.5, -50)
  }

  static FlowChartBlock* make(const char* id, int (*create)(), std::vector<FlowChartBlock*>& list) {
    wantedTemplateId = id;
    create();
    return list.back();
  }

  TestImage draw(const std::string& picture) {
    resetTestGlState();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawWindowTree(nullptr);
    TestImage image = readWindow();
    writeTestPicture(picture, image);
    return image;
  }

  static TextureManager* textures;
  EditorTestWorld world;
  FlowChartBlock *sink, *sum, *time, *constant;
};
TextureManager* EditorDraw::textures = nullptr;

}  // namespace

TEST_F(EditorDraw, TreeAndPicking) {
  ASSERT_EQ(sink->window->x, 150);
  ASSERT_EQ(sum->window->x, -70);
  const TestImage image = draw("editor_tree");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Outside the root: black. The root's frame: its blue-grey. The editing area: light.
  EXPECT_TRUE(dark(image, 10, 300));
  const uint8_t* frame = image.at(35, 300);
  EXPECT_GT(frame[2], frame[0]);
  EXPECT_GT(frame[0], 20);
  EXPECT_TRUE(light(image, 100, 400));
  // The blocks are dark on the light area: the sink (280 x 40 at 550, 300) and the sum (45 x 26 at 330, 300).
  EXPECT_TRUE(dark(image, 430, 315));
  EXPECT_TRUE(dark(image, 312, 290));
  EXPECT_TRUE(light(image, 430, 330));
  // The connection from the sum to the sink crosses the gap between them.
  int curvePixels = 0;
  for (int y = 290; y <= 320; ++y) curvePixels += dark(image, 380, y) ? 1 : 0;
  EXPECT_GT(curvePixels, 0);
  // The title bar's text draws light glyphs over the dark bar.
  int glyphPixels = 0;
  for (int x = 300; x < 500; ++x) glyphPixels += light(image, x, 560) ? 1 : 0;
  EXPECT_GT(glyphPixels, 10);

  EXPECT_EQ(pickUp(550, 300), sink->window->pickNumber);
  EXPECT_EQ(pickUp(330, 300), sum->window->pickNumber);
  EXPECT_EQ(pickUp(227, 250), constant->window->pickNumber);
  EXPECT_EQ(pickUp(100, 400), editingArea->pickNumber);
  EXPECT_EQ(pickUp(35, 300), flowChartRoot->pickNumber);
  EXPECT_EQ(pickUp(400, 560), flowChartTitle->pickNumber);
  EXPECT_EQ(pickUp(10, 300), 0);
  // A point on the curve picks the connection.
  BlockConnection* link = sum->window->connections[0];
  Vec3 p;
  link->curve->evaluate(p, 0.5f);
  EXPECT_EQ(pickUp(static_cast<int>(std::lround(400 + p.x)), static_cast<int>(std::lround(300 + p.y))),
            link->pickNumber);

  // Picking leaves drawing as it was.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const TestImage again = draw("editor_tree_again");
  EXPECT_EQ(again.rgba, image.rgba);
}

TEST_F(EditorDraw, ZoomDrawsTheBlocksTwiceAsLarge) {
  const TestImage plain = draw("editor_zoom_0");
  editingArea->zoom = 0.25f;
  const TestImage zoomed = draw("editor_zoom_025");
  // The sum (45 x 26 at -70) becomes 90 x 52 at -140: its left part lies where the area was empty.
  EXPECT_TRUE(light(plain, 232, 320));
  EXPECT_TRUE(dark(zoomed, 232, 320));
  EXPECT_TRUE(dark(zoomed, 300, 276));
  EXPECT_TRUE(light(zoomed, 260, 330));
  // The sink (280 x 40 at 150) becomes 560 x 80 at 300, clipped by the area's right edge at 750.
  EXPECT_TRUE(light(plain, 450, 335));
  EXPECT_TRUE(dark(zoomed, 450, 335));
  EXPECT_TRUE(dark(zoomed, 745, 335));
  EXPECT_FALSE(light(zoomed, 755, 335));
  EXPECT_EQ(pickUp(232, 320), sum->window->pickNumber);
  EXPECT_EQ(pickUp(450, 335), sink->window->pickNumber);
  EXPECT_EQ(pickUp(760, 300), flowChartRoot->pickNumber);  // outside the area: the clipped part is not there
  editingArea->zoom = 1e9f;                                 // a tiny mirrored scale
  draw("editor_zoom_huge");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Close to 0.5 the blocks grow far beyond the screen, at 0.5 too; above it they are mirrored.
  for (float zoom : {0.4999f, 0.5f, 0.75f}) {
    editingArea->zoom = zoom;
    draw("editor_zoom_" + std::to_string(zoom));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << zoom;
  }
}

TEST_F(EditorDraw, AWindowHalfOutsideItsParentShowsItsVisibleHalf) {
  // The sink moved so that its right half lies beyond the area's right edge (x 750 on screen).
  sink->window->x = 350;
  const TestImage image = draw("editor_clipped");
  EXPECT_TRUE(dark(image, 620, 315));
  EXPECT_TRUE(dark(image, 745, 315));
  const uint8_t* beyond = image.at(760, kH - 1 - 315);
  EXPECT_GT(beyond[2], beyond[0]);  // the root's colour
  // The text stays centred on the whole window, so its left half shows undistorted: text pixels near
  // the window's centre at 750.
  int glyphPixels = 0;
  for (int x = 700; x < 750; ++x) glyphPixels += light(image, x, 300) || light(image, x, 305) ? 1 : 0;
  EXPECT_GT(glyphPixels, 0);
}

namespace {

// The curve panel (370 x 70 at 400, 175 when its frame lies at (0, -50)): the bright line pixels its
// plot draws over the dark panel.
int brightPlotPixels(const TestImage& image) {
  int bright = 0;
  for (int y = 145; y < 205; ++y) {
    for (int x = 220; x < 580; ++x) {
      const uint8_t* p = image.at(x, kH - 1 - y);
      if (p[1] > 100 && p[0] < p[1] + 40) ++bright;
    }
  }
  return bright;
}

// The pixels of the same curve panel that differ from its background (a vertical gradient, so the
// same along each row: the panel's left edge gives it): lines drawn on it.
int plotLinePixels(const TestImage& image) {
  int drawn = 0;
  for (int y = 145; y < 205; ++y) {
    const uint8_t* background = image.at(218, kH - 1 - y);
    for (int x = 225; x < 580; ++x) {
      const uint8_t* p = image.at(x, kH - 1 - y);
      if (std::abs(p[1] - background[1]) > 12) ++drawn;
    }
  }
  return drawn;
}

// A PULSE with its properties panel open below the editing area's centre.
EditorWindow* openPulsePanel() {
  wantedTemplateId = "pulse";
  createPulseBlock();
  FlowChartBlock* pulse = pulseBlocks.back();
  pulse->window->x = -200;
  pulse->window->y = 150;
  EditorWindow* panel = pulse->window->linkedWindow;
  panel->visible = true;
  panel->x = 0;
  panel->y = -50;
  return panel;
}

}  // namespace

TEST_F(EditorDraw, PulsePanelDrawsItsCurve) {
  EditorWindow* panel = openPulsePanel();
  const TestImage image = draw("editor_pulse_panel");
  EXPECT_GT(brightPlotPixels(image), 50);
  EXPECT_EQ(pickUp(400, 175), panel->children[8]->pickNumber);
  EXPECT_EQ(pickUp(585, 380), panel->children[1]->pickNumber);  // the close button
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// One OpenGL selection pass over the whole tree at a point given with y up: every hit record, in
// the order the drawing made them, with its depths as fractions of the depth range.
struct Hit {
  GLuint name;
  double minDepth, maxDepth;
};
std::vector<Hit> hitsAt(int x, int yUp) {
  std::vector<GLuint> buffer(1 << 16);
  glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
  glRenderMode(GL_SELECT);
  pickingMode = true;
  mouseX = x;
  mouseY = kH - yUp;
  drawWindowTree(nullptr);
  pickingMode = false;
  const GLint count = glRenderMode(GL_RENDER);
  std::vector<Hit> hits;
  size_t at = 0;
  for (GLint i = 0; i < count; ++i) {
    const GLuint names = buffer[at];
    hits.push_back(Hit{names > 0 ? buffer[at + 2 + names] : 0u, buffer[at + 1] / 4294967295.0,
                       buffer[at + 2] / 4294967295.0});
    at += 3 + names;
  }
  return hits;
}

}  // namespace

// Connection curves are drawn at z 0 (their arrow heads at the drawing depth); picking still takes
// what is drawn last, so a block lying over a curve is picked there, not the curve beneath it.
TEST_F(EditorDraw, CurvesLieAtDepthZeroAndBlocksOverThemArePicked) {
  draw("editor_curve_depth");
  BlockConnection* link = sum->window->connections[0];
  Vec3 p;
  link->curve->evaluate(p, 0.4f);
  const int x = static_cast<int>(std::lround(400 + p.x)), y = static_cast<int>(std::lround(300 + p.y));
  bool found = false;
  for (const Hit& hit : hitsAt(x, y)) {
    if (hit.name != static_cast<GLuint>(link->pickNumber)) continue;
    found = true;
    // The orthographic depth range runs from z 100 to z -100: z 0 is the middle.
    EXPECT_NEAR(hit.minDepth, 0.5, 1e-4);
    EXPECT_NEAR(hit.maxDepth, 0.5, 1e-4);
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(pickUp(x, y), link->pickNumber);

  // A constant laid over the middle of that curve covers it.
  FlowChartBlock* cover = make("float", createFloatBlock, floatBlocks);
  cover->window->x = p.x;
  cover->window->y = p.y;
  draw("editor_curve_covered");
  EXPECT_EQ(pickUp(x, y), cover->window->pickNumber);
}

// Curves take the zoom their block was given when it was last drawn: after the editing area's zoom
// changes, the next frame still places them at the old scale, the frame after at the new one.
TEST_F(EditorDraw, CurvesFollowAZoomChangeOneFrameLate) {
  auto start = [&] { return sum->window->connections[0]->curve->points[0]; };
  draw("editor_zoom_before");
  // The sum (45 x 26 at -70, 0) sends its connection from its right edge, 13 above its centre.
  EXPECT_FLOAT_EQ(start().x, -47.5f);
  EXPECT_FLOAT_EQ(start().y, 13.0f);
  editingArea->zoom = 0.25f;
  draw("editor_zoom_first_frame");
  EXPECT_FLOAT_EQ(start().x, -47.5f);
  draw("editor_zoom_second_frame");
  EXPECT_FLOAT_EQ(start().x, -95.0f);
  EXPECT_FLOAT_EQ(start().y, 26.0f);
}

// A window wider than its parent, clipped on both sides, keeps its scale: its 280 units of
// background stay 280 pixels wide and centred on it.
TEST_F(EditorDraw, AWindowClippedOnBothSidesStaysUndistorted) {
  for (FlowChartBlock* other : {sum, time, constant}) other->window->visible = false;
  sink->window->x = 0;
  sink->window->width = 1000;  // from -100 to 900 on screen; the area shows 50 to 750
  const TestImage image = draw("editor_clipped_both_sides");
  EXPECT_TRUE(light(image, 255, 285));
  EXPECT_TRUE(dark(image, 265, 285));
  EXPECT_TRUE(dark(image, 535, 285));
  EXPECT_TRUE(light(image, 545, 285));
}

// The plot's y scroll stretches it: below -100 the x range turns negative and the curve is drawn
// mirrored; at -100 the range is 0 and nothing is drawn.
TEST_F(EditorDraw, PulsePlotsWithANegativeOrZeroRange) {
  EditorWindow* curvePanel = openPulsePanel()->children[8];
  curvePanel->scrollX = -300;  // x from 3
  curvePanel->scrollY = -300;  // down to 1, over the pulse from 2.25 to 2.75
  const TestImage mirrored = draw("editor_pulse_panel_negative_range");
  EXPECT_GT(plotLinePixels(mirrored), 200);
  curvePanel->scrollY = -100;
  const TestImage empty = draw("editor_pulse_panel_zero_range");
  EXPECT_EQ(plotLinePixels(empty), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Ticks and labels lie where adding the step to x0 puts them: from 1.14, the eighth label lies at
// 8.13999 in float ("8.13"), where 1.14 + 7 * 1 would give 8.14.
TEST(PulseCurveMarks, StepByAddingTheStep) {
  const float x0 = 0.3f - (-84) / 100.0f;  // Start 0.3, the panel scrolled by -84
  const std::vector<float> marks = pulseCurveMarks(x0, x0 + 7.5f, 1.0f);
  ASSERT_EQ(marks, (std::vector<float>{1.14f, 2.1399999f, 3.1399999f, 4.1399999f, 5.1399999f, 6.1399999f,
                                       7.1399999f, 8.1399994f}));
  EXPECT_EQ(pulseCurveLabel(marks[7]), "8.13");
  // A step below x's precision ends after a thousand marks.
  EXPECT_EQ(pulseCurveMarks(1e8f, 2e8f, 0.125f).size(), 1000u);
  EXPECT_TRUE(pulseCurveMarks(2, 1, 0.5f).empty());
}

// Pulse-curve labels cut x to two decimals in float arithmetic.
TEST(PulseCurveLabel, CutsToTwoDecimalsInFloat) {
  const struct {
    float x;
    const char* text;
  } cases[] = {{3.33f, "3.33"},   {0.29f, "0.29"},   {-1.255f, "-1.25"}, {2.5f, "2.5"},
               {0.005f, "0"},     {1234.5678f, "1234.56"}, {-0.999f, "-0.99"}};
  for (const auto& c : cases) EXPECT_EQ(pulseCurveLabel(c.x), c.text) << c.x;
}
