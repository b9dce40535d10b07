// The three rolling scenes of the last act as one table: what each constructor builds (counts,
// parameters, camera, seeds of the grid, colour pass, halos and particles, colour groups, the shape
// of each grid), and that each builds the same whatever the generator held before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "framework/main_demo.h"
#include "scenes/scene_borders_rollin.h"
#include "scenes/scene_borders_rollout.h"
#include "scenes/scene_borders_rollus.h"
#include "support/scene_checks.h"

namespace {

struct RollingRow {
  const char* key;
  const char* camera;
  int cubes;
  unsigned halos, particles;
  unsigned gridSeed;
  float spread;                           // rotation spread of the grid
  std::function<unsigned(int)> colourSeed;
  float glowScale;                        // factor of the glow colour scale in the colour pass
  Vec3 haloSize;
  float haloAlpha;
  float speckSpread, speckDepth;          // particle position (spread d3, spread d2, depth d1)
  Vec3 backdropScale, backdropPosition;
  std::vector<int> colourGroups;          // first cube of each colour group
  std::function<RollingScene*(DemoApp*)> build;
  void (*shapes)(RollingScene&);
};

void expectNear(const Vec3& a, const Vec3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Shapes that only one scene has.
void checkBars(RollingScene& scene) {
  // 7 x 7 x 4 bars 0.125 apart; rotation bases at a fifth of their places.
  expectNear(scene.basePositions[0], Vec3(-0.375f, -0.375f, -0.1875f), 1e-6f);
  expectNear(scene.basePositions[195], Vec3(0.375f, 0.375f, 0.1875f), 1e-6f);
  expectNear(dynamic_cast<SceneBordersRollin&>(scene).rotationBases[195], scene.basePositions[195] * 0.2f, 0.0f);
  for (int k = 0; k < 196; ++k) {
    const Object3D& bar = *scene.gridCube(k);
    ASSERT_GE(bar.scale.x, 1.0f);
    ASSERT_LE(bar.scale.x, 2.5f);
    ASSERT_GE(bar.scale.y, 0.05f);
    ASSERT_LE(bar.scale.y, 0.0625f);
    ASSERT_FLOAT_EQ(bar.scale.z, 0.025f * bar.scale.x);
  }
  // Each bar's own mesh is shifted one unit along x, so it turns about a pivot off its centre;
  // the backdrop keeps the plain cube.
  auto xRange = [](const Object3D& o) {
    float low = 1e9f, high = -1e9f;
    for (unsigned v = 0; v < o.vertexSlotCount; ++v) {
      low = std::min(low, o.vertices[v]->position.x);
      high = std::max(high, o.vertices[v]->position.x);
    }
    return std::pair{low, high};
  };
  EXPECT_EQ(xRange(*scene.gridCube(10)), (std::pair{0.0f, 2.0f}));
  EXPECT_EQ(xRange(*scene.backdrop()), (std::pair{-1.0f, 1.0f}));
}

void checkColumn(RollingScene& scene) {
  // 3 x 50 x 3 boxes one unit apart.
  expectNear(scene.basePositions[0], Vec3(-1.0f, -24.5f, -1.0f), 0.0f);
  expectNear(scene.basePositions[449], Vec3(1.0f, 24.5f, 1.0f), 0.0f);
  for (int k = 0; k < 450; ++k) {
    const Vec3& scale = scene.gridCube(k)->scale;
    ASSERT_EQ(scale.x, 0.46875f);
    ASSERT_EQ(scale.z, 0.234375f);
    ASSERT_GE(scale.y, 0.225f);
    ASSERT_LE(scale.y, 0.28125f);
  }
}

void checkFormation(RollingScene& scene) {
  // 8 x 10 x 4 boxes: 0.2904 apart along x, 0.88 along y and z.
  expectNear(scene.basePositions[1] - scene.basePositions[0], Vec3(0.2904f, 0, 0), 1e-5f);
  expectNear(scene.basePositions[8] - scene.basePositions[0], Vec3(0, 0.88f, 0), 1e-5f);
  expectNear(scene.basePositions[80] - scene.basePositions[0], Vec3(0, 0, 0.88f), 1e-5f);
  expectNear(scene.basePositions[0], Vec3(-3.5f * 0.88f * 0.33f, -4.5f * 0.88f, -1.5f * 0.88f), 1e-5f);
  // The first and the fourth layer of 80 share their colours.
  expectNear(scene.gridCube(0)->materials[1].colourOffset, scene.gridCube(240)->materials[1].colourOffset, 0.0f);
  for (int k = 0; k < 320; ++k) ASSERT_EQ(scene.gridCube(k)->scale.x, 0.2f);
}


const RollingRow kRows[] = {
    {"bordersRolin", "SceneBordersRollin.camera0", 196, 2, 500, 234, 186.0f, [](int) { return 715517u; },
     6.25f, {8, 4, 5}, 0.9f, 15.0f, 5.0f, Vec3(17.5f, 17.5f, 5.0f), Vec3(0, 0, 10), {0},
     [](DemoApp* app) { return new SceneBordersRollin(app, "bordersRolin"); }, checkBars},
    {"bordersRolout", "SceneBordersRollout.camera0", 450, 8, 300, 234, 186.0f,
     [](int i) { return 2354250u + (i / 150) % 3; }, 2.5f, {8, 4, 5}, 0.45f, 9.0f, 10.0f,
     Vec3(7.5f, 125.0f, 5.0f), Vec3(0, 0, 10), {0, 150, 300},
     [](DemoApp* app) { return new SceneBordersRollout(app, "bordersRolout"); }, checkColumn},
    {"bordersRollus", "SceneBordersRollus.camera0", 320, 4, 300, 13234, 186.0f,
     [](int i) { return 86347234u + (i / 80) % 3; }, 0.9f, {4, 2, 5}, 0.45f, 9.0f, 10.0f,
     Vec3(20.0f, 25.0f, 5.0f), Vec3(0, 0, 15), {0, 80, 160, 240},
     [](DemoApp* app) { return new SceneBordersRollus(app, "bordersRollus"); }, checkFormation},
};


}  // namespace

TEST(RollingScenes, ConstructionTable) {
  for (const RollingRow& row : kRows) {
    SCOPED_TRACE(row.key);
    SceneHarness h(row.key);
    auto* scene = dynamic_cast<RollingScene*>(h.scene());
    ASSERT_NE(scene, nullptr);

    // Counts: backdrop, ring of 100, grid, light; halos then particles.
    EXPECT_EQ(scene->cubeCount, row.cubes);
    EXPECT_EQ(scene->world.objects.size(), 1u + 100 + row.cubes + 1);
    EXPECT_EQ(scene->lightIndex, 101 + row.cubes);
    EXPECT_EQ(scene->haloCount, row.halos);
    EXPECT_EQ(scene->particleCount, row.particles);
    EXPECT_EQ(scene->world.billboards.size(), row.halos + row.particles);
    for (int k = 0; k < row.cubes; ++k) ASSERT_EQ(scene->objectIndices[k + 1], 101 + k);
    EXPECT_EQ(scene->camera->name, row.camera);
    EXPECT_EQ(h.demo().findCamera(row.camera), scene->camera);

    expectRecipeParameters(*scene);

    expectNear(scene->backdrop()->scale, row.backdropScale, 1e-5f);
    expectNear(scene->backdrop()->position, row.backdropPosition, 0.0f);

    // Seeds: the first cube's turn from the grid seed, its glow colour from its colour seed, the
    // first halo's place from 232 and the first particle's from 23233.
    engineSrand(row.gridSeed);
    const int r1 = engineRand();
    const int r2 = engineRand();
    const Object3D& first = *scene->gridCube(0);
    EXPECT_NEAR(first.rotation.x, (r2 / 32767.0f - 0.5f) * row.spread - 90.0f, 1e-4);
    EXPECT_NEAR(first.rotation.y, (r1 / 32767.0f - 0.5f) * row.spread, 1e-4);
    for (int group : row.colourGroups) {
      engineSrand(row.colourSeed(group));
      const float s1 = randomSigned();
      EXPECT_NEAR(scene->gridCube(group)->materials[1].colourScale.x, (2.5f + 1.65f * s1) * row.glowScale, 1e-4)
          << "cube " << group;
    }
    engineSrand(232);
    const int h1 = engineRand();
    engineRand();
    const int h3 = engineRand();
    expectNear(scene->halo(0)->position, Vec3(5.0f * h1 / 32767.0f + 10.0f, 0.0f, (h3 / 32767.0f - 0.5f) * 60.0f),
               1e-4f);
    engineSrand(23233);
    const float size = 0.15f + 0.025f * randomSigned();
    const float d1 = randomSigned();
    const float d2 = randomSigned();
    const float d3 = randomSigned();
    const Billboard& speck = *scene->particle(0);
    expectNear(speck.position, Vec3(row.speckSpread * d3, row.speckSpread * d2, row.speckDepth * d1), 1e-5f);
    EXPECT_FLOAT_EQ(speck.size.x, size);
    EXPECT_EQ(speck.colour.x, 0.0f);
    EXPECT_EQ(speck.alpha, 1.0f);
    EXPECT_FALSE(speck.glow);

    // Halos: the holed halo texture, white at 0.65.
    for (unsigned i = 0; i < row.halos; ++i) {
      const Billboard& halo = *scene->halo(i);
      EXPECT_EQ(halo.texture, h.demo().textures->textureId("bill_d2ch"));
      expectNear(halo.size, row.haloSize, 0.0f);
      EXPECT_EQ(halo.alpha, row.haloAlpha);
      expectNear(halo.colour, Vec3(0.65f, 0.65f, 0.65f), 1e-6f);
    }

    // Colour groups: cubes of a group share their colours; neighbouring groups differ; the cubes
    // differ in their texture offsets.
    for (size_t g = 0; g < row.colourGroups.size(); ++g) {
      const int start = row.colourGroups[g];
      const int end = g + 1 < row.colourGroups.size() ? row.colourGroups[g + 1] : row.cubes;
      const Vec3 colour = scene->gridCube(start)->materials[0].colourScale;
      for (int k = start; k < end; ++k) expectNear(scene->gridCube(k)->materials[0].colourScale, colour, 0.0f);
      if (g > 0) {
        EXPECT_NE(colour.x, scene->gridCube(row.colourGroups[g - 1])->materials[0].colourScale.x);
      }
      EXPECT_NE(scene->gridCube(start)->materials[0].texOffsetU[0], scene->gridCube(end - 1)->materials[0].texOffsetU[0]);
    }

    row.shapes(*scene);

    // The same scene whatever the generator held.
    engineSrand(987654);
    for (int i = 0; i < 1234; ++i) engineRand();
    std::unique_ptr<RollingScene> again(row.build(&h.demo()));
    EXPECT_EQ(sceneState(*scene), sceneState(*again));
    if (auto* bars = dynamic_cast<SceneBordersRollin*>(scene)) {
      auto* barsAgain = dynamic_cast<SceneBordersRollin*>(again.get());
      for (int k = 0; k < row.cubes; ++k) {
        ASSERT_EQ(bars->rotationBases[k].x, barsAgain->rotationBases[k].x);
        ASSERT_EQ(bars->rotationBases[k].y, barsAgain->rotationBases[k].y);
      }
    }
  }
}

