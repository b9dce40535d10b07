// World containers without a window: the add protocol, light collection, the hierarchy's links
// and the refusals of render.
#include "engine/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/capabilities.h"
#include "engine/object3d.h"

namespace {

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useVertexBufferObjects = false;
    useDisplayLists = false;
  }
  void TearDown() override {
    for (Object3D* object : world.objects) delete object;
  }
  // A light that casts no shadow needs no GL context.
  int addPlainLight() {
    LightSettings settings;
    settings.isLight = 1;
    return world.addLight(settings, 0.1f, 100.0f, 800, 600);
  }
  World world;
  Material material;
};

TEST_F(WorldTest, StartsEmptyWithItsDefaults) {
  EXPECT_TRUE(world.objects.empty());
  EXPECT_TRUE(world.children.empty());
  EXPECT_TRUE(world.lights.empty());
  EXPECT_TRUE(world.billboards.empty());
  EXPECT_EQ(world.ambientLightAttenuation, 2.0f);
  EXPECT_EQ(world.softShadowMaskBlurAmount, 0.1f);
  EXPECT_EQ(world.softShadowMaskBlurLoops, 3);
}

TEST_F(WorldTest, EveryAddAppendsOneObjectWithEmptyChildListAndRootFlag) {
  material.colourScale.set(0.25f, 0.5f, 0.75f);
  std::vector<int> indices;
  indices.push_back(world.newObject());
  indices.push_back(world.addBox(3, 3, material, false, true));
  indices.push_back(world.addBox(-1, 3, material, false, true));  // no geometry
  indices.push_back(world.addCube(material, false));
  indices.push_back(world.addSphere(1.0f, 6, 4, material, false));
  indices.push_back(world.addRibbon(material));
  indices.push_back(addPlainLight());
  for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], static_cast<int>(i));
  ASSERT_EQ(world.objects.size(), indices.size());
  ASSERT_EQ(world.children.size(), indices.size());
  ASSERT_EQ(world.rootFlags.size(), indices.size());
  for (size_t i = 0; i < indices.size(); ++i) {
    EXPECT_TRUE(world.children[i].empty());
    EXPECT_TRUE(world.rootFlags[i]);
  }
  // The material goes into slot 0 of every shape.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(world.objects[i]->materials[0].colourScale.z, 0.75f);
  EXPECT_EQ(world.objects[1]->liveTriangleCount, 48);
  EXPECT_EQ(world.objects[2]->liveTriangleCount, 0);
  EXPECT_EQ(world.objects[2]->shapeDivisionsA, -1);
  EXPECT_EQ(world.objects[2]->shapeDivisionsB, 3);
}

TEST_F(WorldTest, DestroyingTheWorldLeavesItsObjects) {
  Object3D* survivor = nullptr;
  {
    World local;
    survivor = local.objects[local.addBox(3, 3, material, false, true)];
  }
  EXPECT_EQ(survivor->liveTriangleCount, 48);  // still valid memory (AddressSanitizer checks)
  delete survivor;
}

TEST_F(WorldTest, LightsAreCollectedInObjectOrder) {
  world.addBox(3, 3, material, false, true);
  const int a = addPlainLight();
  world.addBox(3, 3, material, false, true);
  const int b = addPlainLight();
  // A light added through the settings of a plain object counts the same.
  const int c = world.newObject();
  world.objects[c]->lightSettings()->isLight = 1;

  world.collectLights(false, false);
  std::vector<Object3D*> expected{world.objects[a], world.objects[b], world.objects[c]};
  EXPECT_EQ(std::vector<Object3D*>(world.lights.begin(), world.lights.end()), expected);

  world.objects[a]->lightSettings()->isLight = 0;
  world.collectLights(true, true);  // neither emptied nor collected
  EXPECT_EQ(world.lights.size(), 3u);
  world.collectLights(false, false);
  expected = {world.objects[b], world.objects[c]};
  EXPECT_EQ(std::vector<Object3D*>(world.lights.begin(), world.lights.end()), expected);
  world.collectLights(true, false);
  EXPECT_TRUE(world.lights.empty());
}

TEST_F(WorldTest, LightWithoutShadowPrintsNothingAndTakesItsSettings) {
  LightSettings settings;
  settings.isLight = 1;
  settings.spotCutoff = 30;
  settings.shadowFov = 90;  // not part of the copied subset
  testing::internal::CaptureStdout();
  const int index = world.addLight(settings, 0.1f, 100.0f, 800, 600);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(world.objects[index]->lightSettings()->spotCutoff, 30.0f);
  EXPECT_EQ(world.objects[index]->lightSettings()->shadowFov, 60.0f);
  EXPECT_EQ(world.objects[index]->lightSettings()->depthTexture, 0u);
}

TEST_F(WorldTest, HierarchyRefusesCyclesAndBadIndices) {
  for (int i = 0; i < 4; ++i) world.newObject();
  EXPECT_TRUE(world.attachChild(0, 1));
  const unsigned char flags[3] = {0, 1, 0};
  EXPECT_TRUE(world.attachChild(1, 2, flags));
  EXPECT_FALSE(world.attachChild(2, 0));   // would close 0 -> 1 -> 2 -> 0
  EXPECT_FALSE(world.attachChild(1, 1));   // self link
  EXPECT_FALSE(world.attachChild(0, 4));   // no such object
  EXPECT_FALSE(world.attachChild(-1, 0));
  EXPECT_TRUE(world.attachChild(3, 2));    // a second parent makes no cycle
  ASSERT_EQ(world.children[1].size(), 1u);
  EXPECT_EQ(world.children[1].front().child, 2);
  EXPECT_EQ(world.children[1].front().flags[0], 0);
  EXPECT_EQ(world.children[0].front().flags[0], 1);
  EXPECT_TRUE(world.children[2].empty());

  world.clearRootFlags(0, 0);
  EXPECT_TRUE(world.rootFlags[0]);
  EXPECT_FALSE(world.rootFlags[1]);
  EXPECT_FALSE(world.rootFlags[2]);
  EXPECT_TRUE(world.rootFlags[3]);

  // A cycle put into the lists by hand does not make the walk endless.
  world.children[2].push_back(ChildLink{0, {1, 1, 1}});
  world.clearRootFlags(0, 0);
  EXPECT_FALSE(world.rootFlags[0]);
}

TEST_F(WorldTest, RenderRefusesMissingCameraOrPool) {
  world.addBox(3, 3, material, false, true);
  EXPECT_FALSE(world.render(nullptr, false, true, 0, false, nullptr, true, true, true, true));
  // Nothing was updated: the object has no camera or pool and its arrays are still dirty.
  EXPECT_EQ(world.objects[0]->pool, nullptr);
  EXPECT_EQ(world.objects[0]->normalsDirty, 1);
}

TEST_F(WorldTest, TextureUnitCheck) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(World::checkTextureUnits(4));
  EXPECT_FALSE(World::checkTextureUnits(2));
  EXPECT_FALSE(World::checkTextureUnits(3));  // said once only
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("2 texture units"), std::string::npos);
  EXPECT_EQ(out.find("3 texture units"), std::string::npos);
}

}  // namespace
