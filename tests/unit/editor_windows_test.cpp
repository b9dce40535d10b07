// The editor's window toolkit (pick numbers, destruction of window trees) and the window set built
// at start-up (its windows, geometry, parameter list and filters), without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "editor/editor_input.h"
#include "editor/editor_window.h"
#include "editor/editor_window_set.h"
#include "editor/flow_chart.h"
#include "engine/timer.h"
#include "support/editor_scenes.h"

namespace {

// Makes a bare window with only a title and nothing attached; the tests expect each new one to
// take the next pick number, so ten in a row carry 1 to 10.
EditorWindow* plain(const std::string& title) {
  return createWindow(title, 10, 10, 0, 0, false, false, false, Vec3(), 1, Vec3(), 1, nullptr, nullptr, nullptr);
}

// Pick numbers are positions counted from 1: the window at index i must carry i + 1, so every
// destruction has to renumber the windows after the gap.
void expectPickNumbersArePositions() {
  for (size_t i = 0; i < allWindows.size(); ++i) ASSERT_EQ(allWindows[i]->pickNumber, static_cast<int>(i) + 1);
}

// A constant tick count, so the timer reads no real clock and a seek lands on exactly the time
// asked for.
uint32_t fixedTicks() { return 1000000; }

// Sets the windowless demo's clock to `ms`.
void setDemoTime(MainDemo* demo, int ms) {
  // The fixed tick source goes in before the seek; whoever calls this must put nullptr back
  // afterwards, as the fixture's TearDown does.
  Timer::setTickSource(fixedTicks);
  demo->clock.seek(ms);
}

struct EditorWindows : testing::Test {
  // Every test starts with no windows, and the real tick source comes back even when a test stops
  // early.
  void TearDown() override {
    destroyEditorWindows();
    Timer::setTickSource(nullptr);
  }
};

}  // namespace

// Removing the third of ten shifts the later ones down by one, so made[3] goes from 4 to 3.
// windowAt takes an index counted from 0 and gives nullptr outside 0 to 8 once nine are left;
// windowIndexOf gives the same index, made[9] now sitting at 8, and 0 for nullptr.
TEST_F(EditorWindows, PickNumbersStayPositionsAfterDestruction) {
  std::vector<EditorWindow*> made;
  for (int i = 0; i < 10; ++i) made.push_back(plain("w" + std::to_string(i)));
  EXPECT_EQ(made[0]->pickNumber, 1);
  EXPECT_EQ(made[9]->pickNumber, 10);

  destroyWindow(made[2]);
  EXPECT_EQ(made[3]->pickNumber, 3);
  EXPECT_EQ(made[4]->pickNumber, 4);
  expectPickNumbersArePositions();
  EXPECT_EQ(windowAt(2), made[3]);
  EXPECT_EQ(windowAt(-1), nullptr);
  EXPECT_EQ(windowAt(9), nullptr);
  EXPECT_EQ(windowIndexOf(made[9]), 8);
  EXPECT_EQ(windowIndexOf(nullptr), 0);

  destroyWindow(made[2]);  // no longer there: nothing happens
  EXPECT_EQ(allWindows.size(), 9u);
}

// One window at a time or many at once (null and repeated windows among them), the same windows go.
TEST_F(EditorWindows, DestroyingATreeTakesChildrenAndLinkedWindowOnce) {
  // Both passes must leave the same windows. Root goes with its child and grandchild, and also
  // with the panel it links to and that panel's child, though the panel hangs under keep. Keep,
  // sibling and after stay in order, and the selected and current pointers that led into the
  // removed tree are cleared.
  for (bool atOnce : {false, true}) {
    SCOPED_TRACE(atOnce ? "many at once" : "one window");
    EditorWindow* keep = plain("keep");
    EditorWindow* root = plain("root");
    EditorWindow* child = plain("child");
    EditorWindow* grandchild = plain("grandchild");
    EditorWindow* panel = plain("panel");
    EditorWindow* panelChild = plain("panel child");
    EditorWindow* sibling = plain("sibling");
    EditorWindow* after = plain("after");
    attachChild(keep, root);
    attachChild(root, child);
    attachChild(child, grandchild);
    attachChild(keep, panel);  // the panel lives under another parent, as a PULSE panel does
    attachChild(panel, panelChild);
    attachChild(keep, sibling);
    root->linkedWindow = panel;
    selectedWindow = grandchild;
    currentWindow = child;

    if (atOnce) {
      // The null entry is skipped, and the grandchild (already inside root's tree) and the
      // repeated root are each destroyed once.
      destroyWindows({root, nullptr, grandchild, root});
    } else {
      destroyWindow(root);
    }
    // Eight windows were made and five went.
    ASSERT_EQ(allWindows.size(), 3u);
    EXPECT_EQ(allWindows[0], keep);
    EXPECT_EQ(allWindows[1], sibling);
    EXPECT_EQ(allWindows[2], after);
    expectPickNumbersArePositions();
    // Keep loses both root and panel from its children.
    EXPECT_EQ(keep->children, std::vector<EditorWindow*>{sibling});
    EXPECT_EQ(selectedWindow, nullptr);
    EXPECT_EQ(currentWindow, nullptr);
    // The survivors go too, so the second pass starts from an empty window list.
    destroyWindow(keep);
    destroyWindow(after);
  }
}

TEST_F(EditorWindows, StatusMessagesQueueWithTheRealTime) {
  // The message takes its start from realTimeSeconds, which is reset to 0 at the end because it is
  // a global.
  realTimeSeconds = 12.5f;
  showStatusMessage("hello", 2);
  ASSERT_EQ(statusMessages.size(), 1u);
  EXPECT_EQ(statusMessages[0].text, "hello");
  EXPECT_EQ(statusMessages[0].startSeconds, 12.5f);
  EXPECT_EQ(statusMessages[0].durationSeconds, 2.0f);
  realTimeSeconds = 0;
}

// The zoom factor is 1 / (1 - 2 * zoom) everywhere but at 0.5, where it would divide by zero.
TEST_F(EditorWindows, ZoomScaleFollowsItsFormula) {
  // Worked numbers: 0.25 gives 1 / 0.5 = 2, 0.75 gives 1 / -0.5 = -2, and -24.5 gives 1 / 50. At
  // 0.5 the expected value is finite rather than a division by zero, and NaN gives 1.
  const struct {
    float zoom, scale;
  } cases[] = {{0, 1},         {0.25f, 2},  {0.495f, 100.0001f},         {0.75f, -2},
               {1, -1},        {-24.5f, 1 / 50.0f}, {-100, 1 / 201.0f},      {0.5f, 16777216.0f},
               {std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(zoomScale(c.zoom), c.scale) << c.zoom;
  // 1 / (1 - inf) is -0, which compares equal to 0.0f.
  EXPECT_EQ(zoomScale(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(EditorWindowSet, TheDemoScenesGiveTheirTemplatesAndTheFixedWindows) {
  // The geometry derives from the start-up size, so it must be set before the world is built. With
  // 800 x 600 the root is 50 smaller each way and the editing area 100 smaller.
  startupWidth = 800;
  startupHeight = 600;
  {
    // The world lives only in this block, so that its destruction can be checked to empty
    // allWindows.
    EditorTestWorld world(demoSceneKeys());
    // 19 fixed windows, two templates per parameter of 11 scenes of 15, six source and four function
    // templates, five help windows.
    EXPECT_EQ(allWindows.size(), 19u + 2 * 11 * 15 + 6 + 4 + 5);
    expectPickNumbersArePositions();
    EXPECT_EQ(flowChartRoot->pickNumber, 1);
    EXPECT_EQ(visibleToggle->pickNumber, 19);
    // Parameter templates follow the 19 fixed windows: index 19 is the first parameter's in
    // template and 20 its out template. The title breaks the line after the scene part of the id.
    EXPECT_EQ(allWindows[19]->id, "in.performe.cameraZoom");
    EXPECT_EQ(allWindows[19]->title, "in.performe.\ncameraZoom");
    EXPECT_EQ(allWindows[20]->id, "out.performe.cameraZoom");
    EXPECT_EQ(allWindows[19]->value, world.scene("performe").findParameter("cameraZoom")->target);
    EXPECT_EQ(helpText, allWindows.back());

    EXPECT_EQ(flowChartRoot->width, 750);
    EXPECT_EQ(flowChartRoot->height, 550);
    EXPECT_EQ(editingArea->width, 700);
    EXPECT_EQ(editingArea->height, 500);
    EXPECT_TRUE(editingArea->zoomable);
    EXPECT_EQ(editingArea->parent, flowChartRoot);
    EXPECT_EQ(filtersFrame->x, -201);
    EXPECT_EQ(filtersFrame->y, 195);  // 135 before collapsing
    EXPECT_EQ(filtersFrame->height, 25);
    EXPECT_EQ(filtersFrame->scrollY, -60);
    EXPECT_EQ(filtersFrame->contentHeight, 150);
    EXPECT_FALSE(filtersListOpen || sourceListOpen || functionListOpen || parameterListOpen);
    // Worked: 300 - 202 + 148 - 15 = 231.
    EXPECT_EQ(parameterFrame->y, 300 - 202 + 296 / 2 - 15);

    EXPECT_TRUE(showAllScenes);
    EXPECT_FALSE(showVisibleScenes || showSelectedScenes);
    EXPECT_TRUE(showInParameters && showOutParameters);
    EXPECT_FALSE(showVisibleParameters);

    for (EditorWindow* hidden : {flowChartRoot, filtersFrame, sourceFrame, functionFrame, parameterFrame, helpFrame}) {
      EXPECT_FALSE(hidden->visible);
    }
    std::vector<EditorWindow*> expectedTop = {flowChartRoot, filtersFrame, sourceFrame, functionFrame,
                                              parameterFrame, helpFrame};
    EXPECT_EQ(topWindows, expectedTop);

    // rfind at position 0 returning 0 means the help text starts with that string.
    EXPECT_EQ(std::string(kEditorHelpText).rfind("F1:\n this info\n\nF2:", 0), 0u);
    EXPECT_NE(std::string(kEditorHelpText).find("left shift + left ctrl:\n drag the mouse to other block\n"),
              std::string::npos);
    EXPECT_EQ(helpScrollUpButton->textUp.y, 1);
    EXPECT_EQ(templatePickNumber, 0);
    EXPECT_EQ(selectedWindow, nullptr);
  }
  // Leaving the world's scope must destroy every window, templates included.
  EXPECT_TRUE(allWindows.empty());
}

TEST(EditorWindowSet, ParameterListStacksAndSizesItsScrollBar) {
  std::vector<std::string> keys;
  for (int i = 0; i < 8; ++i) keys.push_back("scene" + std::to_string(i));
  EditorTestWorld world(keys);
  // Eight scenes give 240 entries, 30 per scene.
  ASSERT_EQ(parameterListEntries.size(), 240u);
  EXPECT_EQ(parameterListCount, 240);
  EXPECT_EQ(parameterListEntries.front()->y, 0);
  // Entries stack 34 apart from 0 downwards: the last one lies at -(239 * 34) = -8126, and the
  // scroll range is 240 * 34.
  EXPECT_EQ(parameterListEntries.back()->y, -8126);
  EXPECT_NEAR(parameterScrollBar->height, 6.48f, 0.01f);
  EXPECT_EQ(parameterScrollBar->y, parameterScrollBar->maxY);
  EXPECT_EQ(parameterList->scrollY, 83);
  EXPECT_EQ(parameterList->maxScrollY, 240 * 34);

  // With both filters off no entry is shown: the bar takes its full height of 230 and the scroll
  // stays where it was.
  toggleShowInParameters();
  toggleShowOutParameters();
  EXPECT_EQ(parameterListCount, 0);
  EXPECT_EQ(parameterScrollBar->height, 230);
  EXPECT_EQ(parameterList->scrollY, 83);
  EXPECT_FALSE(parameterListEntries.front()->visible);
  EXPECT_EQ(inToggle->topColour.y, 0.1f);  // off

  // Dragging the bar to its lowest place scrolls to the last entries.
  toggleShowInParameters();
  EXPECT_EQ(inToggle->topColour.y, 0.4f);  // on
  // With only "In" on, 120 entries show, and the bar at minY scrolls to 83 + 34 * 114 = 3959.
  parameterScrollBar->y = parameterScrollBar->minY;
  scrollParameterList();
  EXPECT_NEAR(parameterList->scrollY, 83 + 34 * (120 - 6), 0.01f);
}

TEST(EditorWindowSet, InAndOutFiltersGoByTheIdsPrefix) {
  // Scene keys whose titles hold "in." and "out." in other places.
  EditorTestWorld world({"bordersWithin", "bordersWithout", "bordersRolin", "bordersRolout"}, 2);
  toggleShowOutParameters();  // "In" alone
  ASSERT_EQ(parameterListCount, 8);
  for (const EditorWindow* entry : parameterListEntries) {
    EXPECT_EQ(entry->visible, entry->id.rfind("in.", 0) == 0) << entry->id;
  }
  toggleShowInParameters();
  toggleShowOutParameters();  // "Out" alone
  ASSERT_EQ(parameterListCount, 8);
  for (const EditorWindow* entry : parameterListEntries) {
    EXPECT_EQ(entry->visible, entry->id.rfind("out.", 0) == 0) << entry->id;
  }
}

TEST(EditorWindowSet, VisibleFilterShowsTheActiveScenesParameters) {
  EditorTestWorld world(demoSceneKeys(), 2);
  // 50000 ms on the demo clock.
  setDemoTime(world.demo, 50000);  // bordersWithin's span
  toggleShowVisibleParameters();
  EXPECT_EQ(parameterListCount, 4);
  for (const EditorWindow* entry : parameterListEntries) {
    if (entry->visible) {
      EXPECT_NE(entry->id.find(".bordersWithin."), std::string::npos) << entry->id;
    }
  }
  // This test has no fixture, so it restores the real tick source itself.
  Timer::setTickSource(nullptr);
}

TEST(EditorWindowSet, AtMostOneChartFilterIsOn) {
  EditorTestWorld world({"performe"}, 1);
  ASSERT_TRUE(showAllScenes);
  // Turning one chart filter on turns the others off, and a toggle that is off shows a topColour.y
  // of 0.1.
  toggleVisibleScenesFilter();
  EXPECT_TRUE(showVisibleScenes);
  EXPECT_FALSE(showAllScenes);
  EXPECT_EQ(allScenesToggle->topColour.y, 0.1f);
  toggleAllScenesFilter();  // on while "Visible Scenes" is on: only "All Scenes" stays
  EXPECT_TRUE(showAllScenes);
  EXPECT_FALSE(showVisibleScenes);
  toggleSelectedScenesFilter();
  EXPECT_TRUE(showSelectedScenes);
  EXPECT_FALSE(showAllScenes);
  toggleSelectedScenesFilter();  // pressing the one that is on turns all off
  EXPECT_FALSE(showAllScenes || showVisibleScenes || showSelectedScenes);
}

TEST(EditorWindowSet, ListTogglesCollapseAndExpand) {
  startupWidth = 800;
  startupHeight = 600;
  EditorTestWorld world({"performe"}, 1);
  // The collapsed position is taken first. Opening the list grows it to 86 and lowers its y by 28;
  // closing it brings back that y and a scroll of -30.
  const float collapsedY = sourceFrame->y;
  toggleSourceList();
  EXPECT_TRUE(sourceListOpen);
  EXPECT_EQ(sourceFrame->height, 86);
  EXPECT_EQ(sourceFrame->scrollY, 0);
  EXPECT_EQ(sourceFrame->y, collapsedY - 28);
  EXPECT_EQ(sourceHeader->textColour.y, 1);
  toggleSourceList();
  EXPECT_EQ(sourceFrame->y, collapsedY);
  EXPECT_EQ(sourceFrame->scrollY, -30);
  EXPECT_EQ(sourceHeader->textColour.y, 0.5f);

  // With half a second per frame, one call scrolls the help by 100, and the opposite call scrolls
  // it back.
  realDeltaSeconds = 0.5f;
  scrollHelpDown();
  EXPECT_EQ(helpText->scrollY, 100);
  scrollHelpUp();
  EXPECT_EQ(helpText->scrollY, 0);
  realDeltaSeconds = 0;
}
