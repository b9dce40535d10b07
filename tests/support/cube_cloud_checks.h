// What the cube-cloud scenes build, described as one table per scene and checked against a built
// scene: counts, camera, backdrop, ring, grid layout, the layer palettes of the colour pass (from
// their seeds) and the halos.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/vec3.h"

class RecipeScene;

struct CloudLayout {
  std::string cameraName;
  Vec3 look;  // the camera's look vector after construction
  int ringCount = 0;
  int cubeCount = 0;
  unsigned int haloCount = 0;
  unsigned int particleCount = 0;
  Vec3 backdropScale, backdropPosition;

  // Ring: boxes at (sin(i) rx, cos(i) ry, ringZ) with radii in [radiusMin, radiusMax], heights in
  // [heightMin, heightMax], turned by up to 20 degrees about z and up to `twist` about y.
  float ringZ = 0, radiusMin = 0, radiusMax = 0, heightMin = 0, heightMax = 0, twist = 0;

  // Grid: base positions of chosen cubes (number, position); the x rotation lies within
  // -90 +- spread / 2, the y rotation within +- spread / 2.
  std::vector<std::pair<int, Vec3>> corners;
  float spread = 0;

  // Colour pass: cube i is seeded with seeds[(i / groupSize) % seeds.size()], draws s1, s2, s3 and
  // the four texture-offset draws; the palette factors scale the colour formulas.
  int groupSize = 1;
  std::vector<unsigned int> seeds;
  float normalScale = 0, normalOffset = 0, glowScale = 0, glowOffset = 0;

  Vec3 haloSize;
  float haloAlpha = 0;
};

// GoogleTest expectations of the whole table against a scene just built.
void expectCloudLayout(RecipeScene& scene, const CloudLayout& layout);
