/*
 * Holds the pieces the drifting stick and strip scenes share: the recipe of their block of sticks,
 * their two cube-map material layers, and the per-frame noise drift that rebuilds every cube's
 * position from its base position.
 */
#include "scenes/scene_drift_field.h"

#include <cmath>

#include "engine/fade.h"
#include "engine/object3d.h"

GridRecipe stickBlock() {
  GridRecipe grid;
  grid.loops = {15, 15, 2};
  grid.centre = Vec3(7.0f, 7.0f, 0.5f);
  grid.spacing = Vec3(0.25f, 0.25f, 0.25f);
  grid.spread = 186.0f;
  // buildGrid's default scale multiplies y by 0.2 to 0.25, so each stick is 0.9 to 1.125 tall
  // against a width of 0.01875, which is 48 to 60 times its width.
  grid.scale = Vec3(0.01875f, 4.5f, 0.01875f);
  return grid;
}

void useCubeMapLayers(MaterialRecipe& materials, float planarScale) {
  materials.layerCount = 2;
  materials.normalLayers[0] = {1, "planartexture", planarScale};
  materials.glowLayers[0] = {1, "solidnoisebump"};
  materials.normalLayers[1] = materials.glowLayers[1] = {2, "cubemap.bill", 1.0f, false, true};
  materials.glowLayers[2] = {1};  // outside the drawn layers
}

void driftGridThroughNoise(RecipeScene& scene, float rampTime, bool singlePrecisionCosine) {
  const float f1 = Fade::ramp(12.0f, 6.0f).smoothIn(rampTime, 1, 1);
  const float f2 = Fade::ramp(6.0f, 6.0f).smoothIn(rampTime, 1, 1);
  const float g = 0.01f * f1 + 0.012f;
  const float T = scene.demoTime;
  for (int k = 0; k < scene.cubeCount; ++k) {
    Object3D* cube = scene.gridCube(k);
    if (!cube) continue;
    const Vec3 P = scene.basePositions[k];
    const float angle = 12.2f * g * P.x;
    // cosf and the double cosine narrowed back to float may round differently, so the flag fixes
    // which of the two results a scene's cubes follow.
    const float wave = singlePrecisionCosine ? 0.123f * cosf(angle)
                                             : static_cast<float>(0.123 * std::cos(static_cast<double>(angle)));
    // The x sample takes only a bounded cosine of P.x, at most 0.123 either way, so the x sample
    // moves mainly with demo time.
    const Vec3 q(wave + 0.034f * T + 10.0f, g * P.y + 0.3f * f2 * P.z * 0.7f + 10.0f,
                 (0.01f * f1 + 0.002f) * P.z + 10.0f);
    cube->position = Vec3(12.5f * scene.fs(0, q, 6), 12.5f * scene.fs(1, q, 7), 12.5f * scene.fs(2, q, 6));
  }
}
