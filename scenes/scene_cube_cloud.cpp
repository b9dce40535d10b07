/*
 * Holds the arithmetic the cube-cloud scenes share: a colour pass with a flat glow offset, the
 * recipe of a close ring, and the per-frame scatter of every grid cube through the scene's three
 * noise fields.
 */
#include "scenes/scene_cube_cloud.h"

#include "engine/object3d.h"

ColourPass cloudColourPass(unsigned int seedBase, int groupSize, float glowScale, float normalScale,
                           float normalOffset, float glowOffset) {
  ColourPass pass = scaledColourPass(seedBase, groupSize, glowScale, normalScale, normalOffset);
  // Zero spread makes this formula ignore its draws, so glowOffset 0.2 always gives (0.2, 0.2,
  // 0.2).
  pass.glowOffset = ColourFormula{Vec3(1.0f, 1.0f, 1.0f), Vec3(), glowOffset};
  return pass;
}

RingRecipe closeRing(int count) {
  RingRecipe ring;
  ring.count = count;
  ring.radiusY = ring.radiusX = {20.0f, 2.0f};
  ring.z = 4.0f;
  ring.twist = 180.0f;
  ring.height = {10.0f, 2.0f, DrawnRange::Signed};
  return ring;
}

void scatterCubes(RecipeScene& scene, float k1, float k2, const ScatterField& field) {
  const float w = 0.01f * k1 + 0.002f;
  const float T = scene.demoTime;
  // i counts from 1, so numberStep multiplies the 1-based cube number. Cube 0 already gets one
  // step: numberStep 0.5 shifts its y sample by 0.5.
  for (int i = 1; i <= scene.cubeCount; ++i) {
    Object3D* cube = scene.gridCube(i - 1);
    if (!cube) continue;
    const Vec3& b = scene.basePositions[i - 1];
    const Vec3 p(w * b.x + 0.034f * T + 10.0f,
                 w * b.y + field.numberStep * i + 10.0f + field.shear * k2 * b.z * field.shearTail,
                 w * b.z + field.zDrift * T + 10.0f);
    cube->position = Vec3(6.5f * scene.fs(0, p, field.octaves[0]), 6.5f * scene.fs(1, p, field.octaves[1]),
                          6.5f * scene.fs(2, p, field.octaves[2]));
  }
}
