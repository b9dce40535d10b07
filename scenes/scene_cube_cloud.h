// Pieces shared by the cube-cloud scenes of the first act: a block of small textured cubes, coloured
// in a few palettes by layer, that a gradient-noise field scatters into a drifting cloud in front of
// a planar-textured backdrop and ring.
//
// Each scene keeps its own values (colours, palette factors) in its slot table; these functions only
// hold the arithmetic those values go through, so the scenes share one copy.
#pragma once

#include "engine/vec3.h"
#include "scenes/scene_recipe.h"

// The colour pass of a cloud: one palette per group of `groupSize` cubes, seeded seedBase + (group
// mod 3); the recipe's colour formulas scaled by the factors, and the glow colour offset (1, 1, 1)
// * glowOffset.
ColourPass cloudColourPass(unsigned int seedBase, int groupSize, float glowScale, float normalScale,
                           float normalOffset, float glowOffset);

// A close ring of `count` boxes: radii 20 + 2u, at z 4, twisted up to 180 degrees, heights 10 + 2s.
RingRecipe closeRing(int count);

// How the noise field scatters the cubes. Cube i (1-based) with base position b samples
//   p = (w b.x + 0.034 T + 10,
//        w b.y + numberStep i + 10 + shear k2 b.z shearTail,
//        w b.z + zDrift T + 10),      w = 0.01 k1 + 0.002,
// and moves to 6.5 * (fs(noise0, p, o0), fs(noise1, p, o1), fs(noise2, p, o2)).
struct ScatterField {
  float numberStep;
  float shear, shearTail;
  float zDrift;
  int octaves[3];
};
void scatterCubes(RecipeScene& scene, float k1, float k2, const ScatterField& field);
