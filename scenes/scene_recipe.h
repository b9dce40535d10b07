// The recipe every timeline scene is built from.
//
// A scene's constructor fills its own World with a backdrop box, a ring of boxes, a grid of loaded
// meshes, halo billboards, particle billboards and one shadow-casting spot light, and registers its
// camera and glow parameters. Its render animates camera, light, grid, halos and particles from
// gradient noise of the time, draws a half-size glow pass and the normal pass, blurs the glow and
// lays it over the picture, then draws the scene's 2D overlays.
//
// A scene class derives from RecipeScene and differs only in data and a few small functions:
//   - construction: a RecipeSlots table (counts, seeds, loop sizes, material recipe and formulas as
//     plain functions), handed to `build` from the scene's constructor;
//   - rendering: the virtual hooks below (camera, light path, grid, halo sizes, per-particle work,
//     blur amount, overlays), each defaulting to what most scenes do.
//
// Every random draw of the construction happens in a fixed order from a fixed seed (the noise
// generators reseed the process-wide generator, the grid, halos and particles reseed where their
// slots say), so the same scene is built identically whatever ran before it. Slot functions that
// draw must make their draws in the order their scene describes; C++ argument evaluation order is
// unspecified, so they sequence draws in separate statements.
//
// Mesh files that cannot be loaded leave a negative entry in `objectIndices`; every later step skips
// that object (the loader has printed why), and the scene plays on without it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/vec3.h"
#include "engine/world.h"
#include "framework/scene.h"

class Billboard;
class Camera;
class DemoApp;
class GradientNoise;
class Object3D;
class TextureManager;
struct LightSettings;
struct Material;

// The material moments of the recipe: textures are looked up by name in `textures`.
using MaterialStep = void (*)(Material& normal, Material& glow, const TextureManager& textures);
// Makes the draws of one formula and returns its value.
using DrawFormula = float (*)();
// Position of grid cube k from its loop counters (inner, middle, outer).
using GridPosition = Vec3 (*)(int inner, int middle, int outer, int k);
// Scale of a grid cube from its raw draw r3 (0 .. 32767); may draw more.
using GridScale = Vec3 (*)(int r3);
// Colour-pass seed of cube i.
using ColourSeed = unsigned int (*)(int i);
// Sets the colour vectors of both materials from the three signed draws.
using ColourFormula = void (*)(Material& normal, Material& glow, float s1, float s2, float s3);
// Everything about particle billboard j (j counts all billboards) from its size draw on: size,
// position draws and the fields its scene gives (alpha, colour, glow, glowSpread).
using ParticleSetup = void (*)(Billboard& particle, unsigned int j);
// Light settings that differ from the recipe's.
using LightTweak = void (*)(LightSettings& settings);

// The three nested loops of the grid, innermost first.
struct GridLoops {
  int inner = 1, middle = 1, outer = 1;
};

// The slot values of one scene. Fields left at their defaults mean "as the recipe does".
struct RecipeSlots {
  std::string className;          // camera name is className + ".camera0"
  float timeOffset = 0.0f;        // T = demo seconds + timeOffset
  Vec3 lookTarget{0.0f, 0.0f, 0.0f};
  int indexTableSize = 1;         // at least cubeCount + 1

  MaterialStep beforeBackdrop = nullptr;
  Vec3 backdropScale{1.0f, 1.0f, 1.0f};
  Vec3 backdropPosition{0.0f, 0.0f, 0.0f};

  int cubeCount = 0;
  int noiseLog2Size = 6;
  unsigned int noiseSeeds[3] = {0, 0, 0};

  int ringCount = 0;
  DrawFormula ringRadiusY = nullptr;  // drawn first
  DrawFormula ringRadiusX = nullptr;  // drawn second
  float ringZ = 9.0f;
  float ringTwist = 50.0f;
  DrawFormula ringHeight = nullptr;   // scale (5, 5, height) unless ringScale is given
  Vec3 (*ringScale)() = nullptr;      // the whole scale, for rings of another shape

  MaterialStep beforeGrid = nullptr;
  unsigned int gridSeed = 234;
  GridLoops gridLoops;
  GridPosition gridPosition = nullptr;
  std::string gridMesh = "./models/cube.a3d";
  float rotationSpread = 36.0f;       // about x, and about y unless rotationSpreadY is given
  std::optional<float> rotationSpreadY;
  GridScale gridScale = nullptr;

  // Colour pass; skipped without a formula (all cubes keep the grid materials).
  ColourSeed colourSeed = nullptr;
  ColourFormula colourFormula = nullptr;

  unsigned int haloCount = 0;
  bool haloReseed = true;             // srand(232) before the halos
  std::string haloTexture = "billbig";
  Vec3 haloSize{8.0f, 4.0f, 5.0f};
  float haloAlpha = 0.9f;
  float haloBrightness = 0.65f;
  bool haloFixedColour = false;       // colour (1, 1, 1) * brightness; the draw is made all the same

  unsigned int particleCount = 0;
  bool particleReseed = true;         // srand(23233) before the particles
  ParticleSetup particleSetup = nullptr;

  LightTweak lightTweak = nullptr;
};

class RecipeScene : public Scene {
 public:
  RecipeScene(DemoApp* app, const std::string& key);
  ~RecipeScene() override;

  void render(int demoTimeMs, int deltaMs) override;

  // The grid cube of entry k (0-based cube number), or null when its mesh was not loaded.
  Object3D* gridCube(int k);
  // The backdrop object, or null when its mesh was not loaded.
  Object3D* backdrop();
  Object3D* light();
  Billboard* halo(unsigned int h);
  Billboard* particle(unsigned int p);

  // The composite's blend mode for a glowBlurMode value: 3 (squares of glow and picture summed)
  // while it truncates to 0, else 2 (glow added).
  static int compositeModeFor(float glowBlurMode);

  // Fractal sum of generator n (0, 1, 2) at p with `octaves` octaves.
  float fs(int n, const Vec3& p, int octaves);

  // Frame times of the current render: scene seconds, demo seconds (with the offset), step.
  float S = 0.0f, T = 0.0f, dt = 0.0f;

  DemoApp* app;
  World world;
  Camera* camera = nullptr;
  ShapeParams* shapeParams = nullptr;
  int lightIndex = -1;
  int* objectIndices = nullptr;
  float glowFadeOut = 0.0f, glowBlurAmount = 0.0f, glowBlurMode = 0.0f, glowBlurZoom = 0.0f,
        glowBlurZoomPowBase = 0.0f, glowBlurZoomPow = 0.0f, glowBlurAlpha = 0.0f;
  unsigned int haloCount = 0;
  GradientNoise* noise0 = nullptr;
  GradientNoise* noise1 = nullptr;
  GradientNoise* noise2 = nullptr;
  int cubeCount = 0;
  Vec3* basePositions = nullptr;
  unsigned int particleCount = 0;

  // Render slots a scene sets in its constructor.
  float timeOffset = 0.0f;
  float particleSampleScale = 0.1f;
  float particleZDamping = 1.0f;
  bool particlesDrift = true;  // false: particles keep their place, time and step as built
  bool glowPassLit = true;
  int blurPasses = 7;

 protected:
  // Runs the construction steps with the scene's slot table. Called once, from the constructor.
  void build(const RecipeSlots& slots);
  // The same with material records the scene keeps (they start from the Material defaults and hold
  // the grid's last colours afterwards).
  void build(const RecipeSlots& slots, Material& normal, Material& glow);

  // Colour pass over the grid cubes (per-cube seeds and formulas of the slot table).
  virtual void colourGrid(const RecipeSlots& slots, Material& normal, Material& glow);
  // The end of one cube's colouring: four draws for the layer-0 texture offsets of both materials
  // (shifted by the cube number i), then glow into slot 1 and normal into slot 0 of grid cube i.
  void finishCubeColours(int i, Material& normal, Material& glow);

  // Hooks run in this order by render. Defaults: no camera motion; light angle 0.5 S on the
  // recipe's path; grid still; halos keep their size; nothing extra per particle; blur amount
  // glowBlurAmount; no overlays.
  // Construction steps a scene adds after the halos, before the particles.
  virtual void afterHalosBuilt() {}

  virtual void animateCamera() {}
  // The light on its path (12.5 cos a, 10.5 sin(a / 2), -9) at the angle of lightAngle (0.5 S).
  virtual Vec3 lightPosition();
  virtual double lightAngle() { return 0.5 * S; }
  virtual void animateGrid() {}
  // After the halos are placed next to the light (sizes, extra motion).
  virtual void animateHalos() {}
  virtual void animateParticle(Billboard& particle, unsigned int index) {}
  // Runs after all particles moved (e.g. work that needs the whole set).
  virtual void afterParticles() {}
  virtual float blurAmount() { return glowBlurAmount; }
  // Drawn into the glow target after the world, with the camera's half-size view.
  virtual void drawIntoGlowPass() {}
  virtual void drawOverlays() {}

 private:
  void buildRing(const RecipeSlots& slots, Material& normal, Material& glow);
  void buildGrid(const RecipeSlots& slots, Material& normal, Material& glow);
  void buildHalos(const RecipeSlots& slots);
  void buildParticles(const RecipeSlots& slots);
  void buildLight(const RecipeSlots& slots);
  void registerGlowParameters();
  void moveLightHalosAndParticles();
  void drawPasses();
};

// Copies `material` into the object's material slot 1 (the glow pass), leaving slot 0 current.
void setGlowMaterial(Object3D& object, const Material& material);

// Batch flags of object i in a run of n objects sharing one geometry kind.
void setBatchFlags(Object3D& object, int i, int n);
