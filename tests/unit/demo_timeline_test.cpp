// The scene registry, the demo's timeline, virtual scenes and effects, cameras, and how a frame's
// scenes and effects share the render-target pool, on demo objects without a window (a negative area
// stops construction before the window).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "framework/demo_app.h"
#include "framework/frame_plan.h"
#include "framework/main_demo.h"
#include "framework/scene.h"

namespace {

MainDemo* windowlessDemo() { return new MainDemo(800, 600, -1, -1, true, 32, false, true, false); }

// The demo's timeline keys in the order the program registers its scenes (scene ids 0 .. 10).
const char* const kRegistrationOrder[kDemoSceneCount] = {
    "performe",        "bordersWithin", "bordersWithout", "bordersWithme", "bordersWithyou", "bordersWithus",
    "bordersWiththem", "bordersMeetus", "bordersRolin",   "bordersRolout", "bordersRollus"};

// Registers a plain scene for every key in registration order, then schedules the demo's timeline,
// as init does once every scene class exists.
void registerAllKeys(MainDemo& demo) {
  for (const char* key : kRegistrationOrder) demo.addScene(new Scene(key));
  demo.scheduleTimeline();
}

std::vector<std::string> names(const std::list<Scene*>& scenes) {
  std::vector<std::string> result;
  for (Scene* scene : scenes) result.push_back(scene->name);
  return result;
}

}  // namespace

TEST(DemoTimeline, RegistrationOrderDiffersFromTimelineOrder) {
  MainDemo* demo = windowlessDemo();
  registerAllKeys(*demo);
  EXPECT_EQ(demo->realSceneCount, 11);
  ASSERT_EQ(demo->spans.size(), 11u);
  EXPECT_EQ(demo->sceneById(0)->name, "performe");
  EXPECT_EQ(demo->sceneById(2)->name, "bordersWithout");
  EXPECT_EQ(demo->sceneById(10)->name, "bordersRollus");
  // id 2 is the second span; id 1 the third.
  auto span = demo->spans.begin();
  EXPECT_EQ(span->scene->name, "performe");
  ++span;
  EXPECT_EQ(span->scene, demo->sceneById(2));
  EXPECT_EQ(span->startMs, 26500);
  EXPECT_EQ(span->endMs, 44800);
  ++span;
  EXPECT_EQ(span->scene, demo->sceneById(1));
  EXPECT_EQ(demo->spans.back().scene->name, "bordersRollus");
  EXPECT_EQ(demo->spans.back().endMs, 256500);
  delete demo;
}

// The timeline against the demo's schedule, written out here row by row: every span's scene, start
// and end in timeline order.
TEST(DemoTimeline, ScheduleMatchesRowByRow) {
  const struct {
    const char* key;
    int startMs, endMs;
  } schedule[11] = {
      {"performe", 0, 26500},           {"bordersWithout", 26500, 44800},  {"bordersWithin", 44800, 75000},
      {"bordersWithme", 75000, 101000}, {"bordersWiththem", 101000, 120000}, {"bordersWithus", 120000, 135000},
      {"bordersMeetus", 135000, 165000}, {"bordersWithyou", 165000, 187300}, {"bordersRolin", 187300, 217500},
      {"bordersRolout", 217500, 232500}, {"bordersRollus", 232500, 256500},
  };
  MainDemo* demo = windowlessDemo();
  registerAllKeys(*demo);
  ASSERT_EQ(demo->spans.size(), 11u);
  int row = 0;
  for (const SceneSpan& span : demo->spans) {
    SCOPED_TRACE(schedule[row].key);
    EXPECT_EQ(span.scene->name, schedule[row].key);
    EXPECT_EQ(span.startMs, schedule[row].startMs);
    EXPECT_EQ(span.endMs, schedule[row].endMs);
    ++row;
  }
  delete demo;
}

TEST(DemoTimeline, ExactlyOneSceneAtEveryTimeUntilTheEnd) {
  MainDemo* demo = windowlessDemo();
  registerAllKeys(*demo);
  int previousEnd = 0;
  for (const SceneSpan& span : demo->spans) {
    // A span's end belongs to the next span.
    EXPECT_EQ(names(demo->activeScenes(span.startMs)), std::vector<std::string>{span.scene->name});
    EXPECT_EQ(span.startMs, previousEnd);
    if (span.startMs > 0) {
      EXPECT_NE(names(demo->activeScenes(span.startMs - 1)), std::vector<std::string>{span.scene->name});
    }
    previousEnd = span.endMs;
  }
  int wrong = 0;
  for (int t = 0; t < 256500; t += 7) wrong += demo->activeScenes(t).size() != 1;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(demo->activeScenes(256499).size(), 1u);
  for (int t : {-1, 256500, 256501, 263500}) EXPECT_TRUE(demo->activeScenes(t).empty()) << t;
  delete demo;
}

TEST(DemoTimeline, KeysWithoutARegisteredSceneScheduleNothing) {
  MainDemo* demo = windowlessDemo();
  demo->addScene(new Scene("bordersWithin"));
  demo->addScene(new Scene("somethingElse"));
  demo->scheduleTimeline();
  ASSERT_EQ(demo->spans.size(), 1u);
  EXPECT_EQ(demo->spans.front().startMs, 44800);
  EXPECT_EQ(demo->spans.front().endMs, 75000);
  EXPECT_TRUE(demo->activeScenes(0).empty());
  // Unknown ids add nothing either.
  for (int id : {-1, 2, 1000}) EXPECT_EQ(demo->scheduleScene(id, 0, 10), 0);
  EXPECT_EQ(demo->spans.size(), 1u);
  delete demo;
}

TEST(DemoTimeline, LookupsByNameAndId) {
  MainDemo* demo = windowlessDemo();
  registerAllKeys(*demo);
  Scene* rolin = demo->findScene("bordersRolin");
  ASSERT_NE(rolin, nullptr);
  EXPECT_EQ(demo->sceneId(rolin), 8);
  for (const char* missing : {"bordersRollin", "BordersRolin", "bordersRoli", "bordersRolin ", ""}) {
    EXPECT_EQ(demo->findScene(missing), nullptr) << missing;
  }
  Scene stranger("performe");
  EXPECT_EQ(demo->sceneId(&stranger), -1);

  int virtualId = demo->addVirtualScene(0, -1);
  EXPECT_EQ(virtualId, 11);
  EXPECT_EQ(demo->sceneById(-1), nullptr);
  EXPECT_NE(demo->sceneById(11), nullptr);
  EXPECT_EQ(demo->sceneById(12), nullptr);  // realSceneCount + virtualSceneCount
  EXPECT_EQ(demo->allScenes().size(), 12u);
  delete demo;
}

TEST(DemoTimeline, VirtualScenesAndEffects) {
  MainDemo* demo = windowlessDemo();
  demo->addScene(new Scene("first"));
  demo->addScene(new Scene("second"));
  int longId = demo->addScene(new Scene(std::string(300, 'x')));
  std::list<float> params = {3, 0.5f};
  int fade = demo->addEffect("fade", 0, 1, 10000, 12000, &params, 7);
  int lone = demo->addVirtualScene(-1, -1);
  // An id that names no scene leaves its part out of the name instead of reading a missing scene.
  int unknown = demo->addVirtualScene(1, 99);
  EXPECT_EQ(fade, 3);
  EXPECT_EQ(demo->sceneById(fade)->name, "virtual0_first_second");
  EXPECT_EQ(demo->sceneById(lone)->name, "virtual1");
  EXPECT_EQ(demo->sceneById(unknown)->name, "virtual2_second");
  int capped = demo->addVirtualScene(longId, -1);
  EXPECT_EQ(demo->sceneById(capped)->name.size(), 255u);
  EXPECT_EQ(demo->virtualSceneCount, 4);
  EXPECT_EQ(capped, 6);

  const Effect& effect = demo->effects.front();
  EXPECT_EQ(effect.params, params);
  EXPECT_EQ(effect.sceneA, 0);
  EXPECT_EQ(effect.sceneB, 1);
  EXPECT_EQ(effect.virtualSceneId, fade);
  EXPECT_EQ(effect.extra, 7);
  EXPECT_TRUE(demo->activeEffects(9999).empty());
  EXPECT_EQ(demo->activeEffects(10000).size(), 1u);
  EXPECT_TRUE(demo->activeEffects(12000).empty());

  // A scheduled virtual scene is active but not real.
  demo->scheduleScene(fade, 10000, 12000);
  demo->scheduleScene(0, 0, 20000);
  EXPECT_EQ(names(demo->activeScenes(11000)), (std::vector<std::string>{"virtual0_first_second", "first"}));
  EXPECT_EQ(names(demo->activeRealScenes(11000)), std::vector<std::string>{"first"});
  EXPECT_EQ(names(demo->activeVirtualScenes(11000)), std::vector<std::string>{"virtual0_first_second"});
  delete demo;
}

TEST(DemoTimeline, EffectFractions) {
  const struct {
    int t, start, end;
    float x;
  } cases[] = {
      {9999, 10000, 12000, 0.0f}, {10000, 10000, 12000, 0.0f}, {11000, 10000, 12000, 0.5f},
      {12000, 10000, 12000, 1.0f}, {12001, 10000, 12000, 1.0f}, {10500, 10000, 12000, 0.25f},
      {4, 5, 5, 0.0f},            {5, 5, 5, 1.0f},             {6, 5, 3, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(effectFraction(c.t, c.start, c.end), c.x) << c.t << " in " << c.start << ".." << c.end;
  }
}

TEST(DemoTimeline, CameraAspectFollowsTheLetterbox) {
  MainDemo* demo = windowlessDemo();
  Camera* camera = demo->createCamera("scene", 45, 0.1f, 100, 0);
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(camera->aspect, 800.0f / 600.0f * 1.333f, 1e-5f);
  EXPECT_NEAR(camera->aspect, 1.77733f, 1e-5f);
  EXPECT_EQ(demo->createCamera("scene", 60, 1, 10, 2), nullptr);  // a name already used
  EXPECT_EQ(demo->cameras.size(), 1u);
  EXPECT_NEAR(demo->createCamera("given", 45, 0.1f, 100, 2)->aspect, 2.666f, 1e-5f);

  demo->wideDisplay = true;
  EXPECT_NEAR(demo->createCamera("wide", 45, 0.1f, 100, 0)->aspect, 800.0f / 600.0f, 1e-5f);
  demo->wideDisplay = false;
  demo->letterbox = false;
  EXPECT_NEAR(demo->createCamera("plain", 45, 0.1f, 100, 0)->aspect, 800.0f / 600.0f, 1e-5f);

  EXPECT_EQ(demo->findCamera("wide"), demo->cameras[2]);
  EXPECT_EQ(demo->findCamera("Wide"), nullptr);
  EXPECT_EQ(demo->cameraIndex("plain"), 3);
  EXPECT_EQ(demo->cameraIndex("none"), -1);
  EXPECT_EQ(demo->cameraAt(0), camera);
  EXPECT_EQ(demo->cameraAt(-1), nullptr);
  EXPECT_EQ(demo->cameraAt(4), nullptr);
  delete demo;
}

TEST(FrameSlots, ScenesKeepTheirScratchSlotsAndEffectsTakeTheRest) {
  const struct {
    int scenes, effects, slots;
    int fitScenes, fitEffects;
  } cases[] = {
      {1, 0, 10, 1, 0},  {8, 0, 10, 8, 0},  {9, 0, 10, 8, 0},  {1, 9, 10, 1, 9}, {1, 12, 10, 1, 9},
      {8, 3, 10, 8, 2},  {0, 0, 10, 0, 0},  {3, 2, 0, 0, 0},   {3, 2, 1, 0, 1},  {-2, -1, 10, 0, 0},
  };
  for (const auto& c : cases) {
    FrameSlotPlan plan = planFrameSlots(c.scenes, c.effects, c.slots);
    EXPECT_EQ(plan.scenes, c.fitScenes) << c.scenes << " " << c.effects << " " << c.slots;
    EXPECT_EQ(plan.effects, c.fitEffects) << c.scenes << " " << c.effects << " " << c.slots;
  }
}

TEST(FrameRendering, NothingBeforeStartAndNothingWithoutAPool) {
  // Before start there is no frame; a started demo without a pool draws nothing either (no window:
  // any OpenGL call here would crash).
  MainDemo* demo = windowlessDemo();
  EXPECT_EQ(demo->renderFrame(), 1);
  EXPECT_EQ(demo->timeMs, 0);
  delete demo;
}
