// Pieces shared by the scenes whose cubes drift through the noise field as thin sticks or strips:
// the block of sticks, the noise drift of the grid and the two-layer cube-map materials (their white
// halos come from whiteHalos in scenes/scene_recipe.h).
#pragma once

#include "engine/vec3.h"
#include "scenes/scene_recipe.h"

// The block of sticks: two layers of 15 x 15 sticks about 50 times as tall as wide, 3.5 units
// square, at z = -0.125 and z = 0.125, turned with a spread of 186.
GridRecipe stickBlock();

// Before the backdrop: layer 0 "planartexture" (normal, texture scale planarScale) and
// "solidnoisebump" (glow); layer 1 the cube map "cubemap.bill" added in both; two layers drawn (the
// glow's unused third set to modulate).
void useCubeMapLayers(MaterialRecipe& materials, float planarScale);

// Places every grid cube anew from its base position P: the noise field sampled near
// (0.123 cos(12.2 g P.x) + 0.034 T + 10, g P.y + 0.21 f2 P.z + 10, (0.01 f1 + 0.002) P.z + 10), with
// f1, f2 the ramps at 12 and 6 (6 long) of `rampTime` and g = 0.01 f1 + 0.012. The cosine is taken in
// single or double precision.
void driftGridThroughNoise(RecipeScene& scene, float rampTime, bool singlePrecisionCosine);
