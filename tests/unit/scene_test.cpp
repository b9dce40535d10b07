// Scene parameters: defaults copied at registration, exact-name lookup, first of duplicates.
#include <gtest/gtest.h>

#include "framework/scene.h"

TEST(SceneTest, ConstructionAndParameters) {
  Scene scene("bordersWithin");
  EXPECT_EQ(scene.name, "bordersWithin");
  EXPECT_EQ(scene.time, 0);
  EXPECT_EQ(scene.compositeMode, 0);
  EXPECT_EQ(scene.findParameter("cameraZoom"), nullptr);

  float zoom = 0.45f;
  float glow = 2.0f;
  float again = 7.0f;
  scene.addParameter("cameraZoom", &zoom, 0.01f, 0, 0);
  scene.addParameter("glowBlurAmount", &glow, 0.1f, 3, 4);
  scene.addParameter("cameraZoom", &again, 1.0f, 0, 0);

  SceneParameter* p = scene.findParameter("cameraZoom");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->target, &zoom);  // the first of two with the same name
  EXPECT_EQ(p->defaultValue, 0.45f);
  zoom = 9.0f;
  EXPECT_EQ(p->defaultValue, 0.45f);  // writing the target later leaves the default

  SceneParameter* g = scene.findParameter("glowBlurAmount");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->step, 0.1f);
  EXPECT_EQ(g->optionA, 3);
  EXPECT_EQ(g->optionB, 4);

  EXPECT_EQ(scene.findParameter("camerazoom"), nullptr);   // case matters
  EXPECT_EQ(scene.findParameter("cameraZoo"), nullptr);    // a prefix is not a match
  EXPECT_EQ(scene.findParameter("cameraZoomX"), nullptr);
  EXPECT_EQ(scene.parameters.size(), 3u);
}

TEST(SceneTest, VirtualSceneRendersNothingThroughTheBase) {
  Scene* scene = new VirtualScene(nullptr, "virtual0_a");
  scene->render(1000, 16);
  EXPECT_EQ(scene->time, 0);
  EXPECT_EQ(scene->name, "virtual0_a");
  delete scene;  // through the virtual destructor
}
