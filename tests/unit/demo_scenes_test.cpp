// The program's list of the demo's scenes: the eleven timeline keys in registration order (scene
// ids 0 .. 10), each with the function that builds its scene, and each on the timeline once, so
// that every scene the program builds is shown.
#include <gtest/gtest.h>

#include <string>

#include "framework/main_demo.h"
#include "program/demo_scenes.h"

TEST(DemoScenes, EveryTimelineKeyOnceInRegistrationOrderWithItsScene) {
  const char* const registrationOrder[kDemoSceneCount] = {
      "performe",        "bordersWithin", "bordersWithout", "bordersWithme", "bordersWithyou", "bordersWithus",
      "bordersWiththem", "bordersMeetus", "bordersRolin",   "bordersRolout", "bordersRollus"};
  for (int id = 0; id < kDemoSceneCount; ++id) {
    const DemoSceneEntry& entry = kDemoScenes[id];
    SCOPED_TRACE("scene id " + std::to_string(id));
    EXPECT_EQ(std::string(entry.key), registrationOrder[id]);
    EXPECT_NE(entry.create, nullptr);
    int spans = 0;
    for (const DemoSpan& span : kDemoTimeline) spans += std::string(span.key) == entry.key;
    EXPECT_EQ(spans, 1) << entry.key;
  }
}
