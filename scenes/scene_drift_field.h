// Pieces shared by the scenes whose cubes drift through the noise field as thin sticks or strips:
// the block of sticks, the noise drift of the grid, the dark particles placed around the view, the
// two-layer cube-map materials, the beat flashes and the full-view tints.
#pragma once

#include "engine/vec3.h"

class Billboard;
class RecipeScene;
class TextureManager;
struct Material;
struct RecipeSlots;

// Slot groups these scenes share:
// the noise field: three generators of log2 size 6 with seeds 100, 101 and 102;
void useFieldNoise(RecipeSlots& slots);
// a ring of 100 boxes 5 x 5 x (15 + 10u) on radii 35 + 20u, at z 9 with twist 50;
void useWideRing(RecipeSlots& slots);
// the block of sticks: 15 x 15 x 2, rotation spread 186, stick scale;
void useStickBlock(RecipeSlots& slots);
// two halos in a fixed white of brightness 0.65 and alpha 0.9 (the colour draw is made all the same).
void useWhiteHalos(RecipeSlots& slots, const char* texture, const Vec3& size);

// |v| cubed through the double-precision pow, as a float.
float cubedMagnitude(float v);

// Ring radius 35 + 20u.
float wideRingRadius();
// Ring box height 15 + 10u.
float tallRingHeight();

// Two layers 15 x 15 of sticks 3.5 units square, at z = -0.125 and z = 0.125.
Vec3 stickBlockPosition(int x, int y, int z, int k);
// A stick about 50 times as tall as it is wide.
Vec3 stickScale(int r3);

// Places every grid cube anew from its base position P: the noise field sampled near
// (0.123 cos(12.2 g P.x) + 0.034 T + 10, g P.y + 0.21 f2 P.z + 10, (0.01 f1 + 0.002) P.z + 10), with
// f1, f2 the ramps at 12 and 6 (6 long) of `rampTime` and g = 0.01 f1 + 0.012. The cosine is taken in
// single or double precision.
void driftGridThroughNoise(RecipeScene& scene, float rampTime, bool singlePrecisionCosine);

// The size draw and the three position draws a, b, c of a particle: size (k, k, 1) with
// k = 0.15 + 0.025 s, position (9c, 9b, 10a).
void placeDriftParticle(Billboard& particle);

// Layer 0 "planartexture" (normal, texture scale planarScale) and "solidnoisebump" (glow); layer 1
// the cube map "cubemap.bill" added in both; two layers drawn (the glow's unused third set to modulate).
void cubeMapLayers(Material& normal, Material& glow, const TextureManager& textures, float planarScale);
// Layer 0 of both materials becomes "tarvish".
void tarvishLayers(Material& normal, Material& glow, const TextureManager& textures);

// The warm colours of a grid cube from its draws: glow scale (2.5 + 1.65 s1, 1.1 + 0.85 s2,
// 0.5 + 0.34 s3) * glowFactor, normal scale (1.66 + 1.2 s1, 0.64 + 0.44 s2, 0.36 + 0.23 s3) * 0.4,
// normal offset (0.5 + 0.4 s) * 0.125.
void warmCubeColours(Material& normal, Material& glow, float s1, float s2, float s3, float glowFactor);

// White beat flashes at scene time s: the opening decay (full at s <= 0) plus the decays of the beats
// strictly passed, each 0.75 s long, the sum raised to the fourth power.
float beatFlashAlpha(const float* beats, int beatCount, float s);

// A full-view tint (c, c, c, a) over the picture with alpha blending, shifted 0.5 towards the eye;
// leaves 2D texturing on. Nothing at all is done when a is 0.
void drawFullViewTint(float c, float a);
