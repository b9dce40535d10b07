// Pieces shared by the cube-cloud scenes of the first act: a block of small textured cubes, coloured
// in a few palettes by layer, that a gradient-noise field scatters into a drifting cloud in front of
// a planar-textured backdrop and ring.
//
// Each scene keeps its own values (colours, palette factors, ramps, beat times) in its slot table;
// these functions only hold the arithmetic those values go through, so the scenes share one copy.
#pragma once

#include "engine/fade.h"
#include "engine/vec3.h"

class Billboard;
class RecipeScene;
class TextureManager;
struct Material;

// Colour vectors of one material moment (normal pass and glow pass).
struct CloudColours {
  Vec3 normalOffset, normalScale, glowOffset, glowScale;
};

// The moment before the backdrop: the colours, normal alpha offset 0 and scale 1 (the glow keeps
// its defaults), and one modulating layer "planartexture" at texture scale 1 on both materials.
void setPlanarMaterials(Material& normal, Material& glow, const TextureManager& textures,
                        const CloudColours& colours);

// The moment before the grid: layer 0 becomes "tarvish" on both materials, then the colours.
void setCubeMaterials(Material& normal, Material& glow, const TextureManager& textures,
                      const CloudColours& colours);

// Factors of a palette: each cube's colours from its three signed draws s1, s2, s3.
struct CubePalette {
  float normalScale, normalOffset, glowScale, glowOffset;
};

// glow colourScale (2.5 + 1.65 s1, 1.1 + 0.85 s2, 0.5 + 0.34 s3) * glowScale, glow colourOffset
// (1, 1, 1) * glowOffset, normal colourScale (1.66 + 1.2 s1, 0.64 + 0.44 s2, 0.36 + 0.23 s3) *
// normalScale, normal colourOffset (0.5 + 0.4 s1, 0.5 + 0.4 s2, 0.5 + 0.4 s3) * normalOffset, set in
// this order.
void setCubePalette(Material& normal, Material& glow, float s1, float s2, float s3, const CubePalette& p);

// Every halo of the scene gets `size`.
void setHaloSizes(RecipeScene& scene, const Vec3& size);

// A small cube: (0.25, 0.2 + 0.05 r3 / 32767, 0.25).
Vec3 smallCubeScale(int r3);

// The size draw and the three position draws of a particle: size := (k, k, 1) with
// k = base + spread * s; returns the position draws (a, b, c) in the order they were made.
Vec3 drawParticleSizeAndPlace(Billboard& particle, float sizeBase, float sizeSpread);

// Fade records as the scenes write them: a ramp of `length` from `start`, and an envelope that
// rises from `start` over `length` and falls from `outStart` over `outLength`.
Fade rampOf(float start, float length);
Fade envelopeOf(float start, float outStart, float length, float outLength);

// Two trains of beats 1.875 s apart: beat i of a train at start + 1.875 i swells over 0.6 s and
// fades from 0.4 s after it over 1 s (smoothInOut, power 2); the trains' beats are summed with
// their weights.
struct BeatTrains {
  float firstStart, secondStart;
  int beats;
  float firstWeight, secondWeight;
};
float beatTrainPulse(float t, const BeatTrains& trains);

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
