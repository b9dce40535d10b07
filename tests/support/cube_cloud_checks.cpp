/*
 * Checks a freshly built cube-cloud scene against its CloudLayout table with GoogleTest
 * expectations. expectCloudLayout first asserts the counts and index layout, so the helpers after
 * it can index the object and billboard lists. It then hands the ring, grid and palette checks to
 * helpers that read the same table. Objects run backdrop, ringCount ring boxes, cubeCount grid
 * cubes, then the light; billboards run halos, then particles.
 */
#include "support/cube_cloud_checks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "scenes/scene_recipe.h"
#include "support/scene_checks.h"

namespace {

// A tolerance of 0 demands exact equality in each component.
void expectVec(const Vec3& actual, const Vec3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectRing(RecipeScene& scene, const CloudLayout& c) {
  for (int i = 0; i < c.ringCount; ++i) {
    SCOPED_TRACE("ring box " + std::to_string(i));
    // The backdrop is object 0, so ring box i is object 1 + i.
    const Object3D& box = *scene.world.objects[1 + i];
    EXPECT_FLOAT_EQ(box.position.z, c.ringZ);
    const double sine = std::sin(static_cast<double>(i));
    const double cosine = std::cos(static_cast<double>(i));
    // The radius is found by dividing a coordinate by sin(i) or cos(i). An axis whose factor lies
    // within 0.1 of zero is skipped, since the quotient would blow up the error. For i = 0, sin is
    // 0 and x is skipped; for i = 3, sin is about 0.14 and cos about -0.99, so both axes are
    // checked.
    if (std::fabs(sine) > 0.1) {
      EXPECT_GE(box.position.x / sine, c.radiusMin - 1e-3);
      EXPECT_LE(box.position.x / sine, c.radiusMax + 1e-3);
    }
    if (std::fabs(cosine) > 0.1) {
      EXPECT_GE(box.position.y / cosine, c.radiusMin - 1e-3);
      EXPECT_LE(box.position.y / cosine, c.radiusMax + 1e-3);
    }
    EXPECT_EQ(box.scale.x, 5.0f);
    EXPECT_EQ(box.scale.y, 5.0f);
    EXPECT_GE(box.scale.z, c.heightMin);
    EXPECT_LE(box.scale.z, c.heightMax);
    EXPECT_EQ(box.rotation.x, 0.0f);
    EXPECT_LE(std::fabs(box.rotation.y), c.twist);
    EXPECT_LE(std::fabs(box.rotation.z), 20.0f);
    EXPECT_EQ(box.useStoredMatrix, 1);
  }
}

void expectGrid(RecipeScene& scene, const CloudLayout& c) {
  // Only the cubes listed in corners have their positions checked, both the stored base position
  // and the object's current position.
  for (const auto& [k, position] : c.corners) {
    SCOPED_TRACE("cube " + std::to_string(k));
    expectVec(scene.basePositions[k], position, 1e-6f);
    expectVec(scene.gridCube(k)->position, position, 1e-6f);
  }
  for (int k = 0; k < c.cubeCount; ++k) {
    const Object3D& cube = *scene.gridCube(k);
    // Entry 0 is the backdrop, so grid cube k is entry k + 1 and must point past the backdrop and
    // the ring.
    ASSERT_EQ(scene.objectIndices[k + 1], 1 + c.ringCount + k);
    ASSERT_GE(cube.scale.y, 0.2f);
    ASSERT_LE(cube.scale.y, 0.25f);
    ASSERT_EQ(cube.scale.x, 0.25f);
    // The x rotation centres on -90, so adding 90 gives its deviation, allowed up to half the
    // spread plus 1e-3.
    ASSERT_LE(std::fabs(cube.rotation.x + 90.0f), c.spread / 2 + 1e-3f);
    ASSERT_LE(std::fabs(cube.rotation.y), c.spread / 2 + 1e-3f);
    ASSERT_EQ(cube.materials[0].layerTexture[0], scene.app->textures->textureId("tarvish"));
  }
}

void expectPalettes(RecipeScene& scene, const CloudLayout& c) {
  for (int i = 0; i < c.cubeCount; ++i) {
    // Replays the scene's seeding. Each run of groupSize cubes shares a seed, cycling through the
    // list: with groupSize 4 and three seeds, cube 13 takes seeds[(13 / 4) % 3] = seeds[0].
    engineSrand(c.seeds[(i / c.groupSize) % c.seeds.size()]);
    float d[7];
    // Seven draws in the scene's order: three colour factors, then the four texture-offset draws.
    for (float& x : d) x = randomSigned();
    const Material& normal = scene.gridCube(i)->materials[0];
    const Material& glow = scene.gridCube(i)->materials[1];
    SCOPED_TRACE("cube " + std::to_string(i));
    expectVec(glow.colourScale,
              Vec3(2.5f + 1.65f * d[0], 1.1f + 0.85f * d[1], 0.5f + 0.34f * d[2]) * c.glowScale, 1e-5f);
    expectVec(glow.colourOffset, Vec3(1.0f, 1.0f, 1.0f) * c.glowOffset, 1e-6f);
    expectVec(normal.colourScale,
              Vec3(1.66f + 1.2f * d[0], 0.64f + 0.44f * d[1], 0.36f + 0.23f * d[2]) * c.normalScale, 1e-5f);
    expectVec(normal.colourOffset,
              Vec3(0.5f + 0.4f * d[0], 0.5f + 0.4f * d[1], 0.5f + 0.4f * d[2]) * c.normalOffset, 1e-5f);
    // Each texture offset is its draw plus a fixed step per cube index.
    EXPECT_NEAR(normal.texOffsetU[0], d[3] + 0.232141f * i, 1e-4f);
    EXPECT_NEAR(normal.texOffsetV[0], d[4] + 0.1232141f * i, 1e-4f);
    EXPECT_NEAR(glow.texOffsetU[0], d[5] + 0.232141f * i, 1e-4f);
    EXPECT_NEAR(glow.texOffsetV[0], d[6] + 0.1232141f * i, 1e-4f);
    // HasFailure covers the whole test so far, so any earlier failure also stops the loop after
    // the first cube.
    if (testing::Test::HasFailure()) return;  // one cube's report is enough
  }
}

}  // namespace

void expectCloudLayout(RecipeScene& scene, const CloudLayout& c) {
  EXPECT_EQ(scene.camera->name, c.cameraName);
  // The camera position is compared exactly.
  expectVec(scene.camera->position, Vec3(0.0f, 0.0f, -10.0f), 0.0f);
  expectVec(scene.camera->look, c.look, 1e-6f);
  expectRecipeParameters(scene);

  // backdrop, ring, grid, light; halos, then particles.
  ASSERT_EQ(scene.world.objects.size(), static_cast<size_t>(1 + c.ringCount + c.cubeCount + 1));
  ASSERT_EQ(scene.world.billboards.size(), static_cast<size_t>(c.haloCount + c.particleCount));
  EXPECT_EQ(scene.cubeCount, c.cubeCount);
  EXPECT_EQ(scene.haloCount, c.haloCount);
  EXPECT_EQ(scene.particleCount, c.particleCount);
  EXPECT_EQ(scene.objectIndices[0], 0);
  // The light comes after every ring box and grid cube.
  EXPECT_EQ(scene.lightIndex, 1 + c.ringCount + c.cubeCount);
  EXPECT_EQ(scene.light()->lightSettings()->isLight, 1);

  const Object3D& back = *scene.backdrop();
  expectVec(back.scale, c.backdropScale, 1e-5f);
  expectVec(back.position, c.backdropPosition, 0.0f);
  EXPECT_EQ(back.materials[0].layerTexture[0], scene.app->textures->textureId("planartexture"));
  EXPECT_EQ(back.materials[0].layerCount, 1);

  expectRing(scene, c);
  expectGrid(scene, c);
  expectPalettes(scene, c);

  // Halos are the first haloCount billboards.
  for (unsigned int h = 0; h < c.haloCount; ++h) {
    const Billboard& b = *scene.halo(h);
    expectVec(b.size, c.haloSize, 1e-6f);
    EXPECT_FLOAT_EQ(b.alpha, c.haloAlpha);
    EXPECT_EQ(b.texture, scene.app->textures->textureId("billbig"));
  }
  for (unsigned int p = 0; p < c.particleCount; ++p) {
    const Billboard& b = *scene.particle(p);
    // ASSERT here returns from expectCloudLayout at the first bad particle.
    ASSERT_EQ(b.blendMode, 1);
    ASSERT_TRUE(b.depthWrite);
    // Textures alternate by the billboard's overall index haloCount + p: with 3 halos, the first
    // particle has index 3 and gets mustis5.
    ASSERT_EQ(b.texture, scene.app->textures->textureId((c.haloCount + p) % 2 == 0 ? "mustis2" : "mustis5"));
  }
}
