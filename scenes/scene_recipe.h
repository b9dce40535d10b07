// The recipe every timeline scene is built from.
//
// A scene's constructor fills its own World with a backdrop box, a ring of boxes, a grid of loaded
// meshes, halo billboards, particle billboards and one shadow-casting spot light, and registers its
// camera and glow parameters. Its render animates camera, light, grid, halos and particles from
// gradient noise of the time, draws a half-size glow pass and blurs it, draws the normal pass, lays
// the blurred glow over the picture, then draws the scene's 2D overlays.
//
// A scene class derives from RecipeScene and is written as one table and a few functions:
//   - a RecipeSlots table of plain values (counts, seeds, loop sizes, drawn ranges, the material
//     recipe, the colour pass, the particle recipe and the render values), whose defaults are what the
//     recipe does unless a scene says otherwise; `build` takes it in the constructor;
//   - the render hooks below for what is really code (camera motion, grid motion, halo sizes,
//     per-particle work, blur amount, overlays); each defaults to what most scenes do.
//
// Every random draw of the construction happens in `build`, in a fixed order from a fixed seed (the
// noise generators reseed the process-wide generator; the grid, the colour pass, the halos and the
// particles reseed where their slots say), so the same scene is built identically whatever ran
// before it. The table only says how many draws are made and what they become.
//
// Mesh files that cannot be loaded leave a negative entry in `objectIndices`; every later step skips
// that object (the loader has printed why), and the scene plays on without it.
#pragma once

#include <optional>
#include <string>

#include "engine/vec3.h"
#include "engine/world.h"
#include "framework/scene.h"

class Billboard;
class Camera;
class DemoApp;
class GradientNoise;
class Object3D;
class TextureManager;
struct Material;

// A value made of one random draw: base + spread * u (u = randomUnit, 0 .. 1) or base + spread * s
// (s = randomSigned, -1 .. 1).
struct DrawnRange {
  enum Draw { Unit, Signed };
  float base = 0.0f;
  float spread = 0.0f;
  Draw draw = Unit;

  // Makes the draw.
  float drawValue() const;
};

// The four colour vectors of one material moment (normal pass and glow pass).
struct MaterialColours {
  Vec3 normalOffset, normalScale, glowOffset, glowScale;
};

// One texture layer of one material record; a null texture keeps the record's.
struct LayerSetting {
  int mode = 0;
  const char* texture = nullptr;
  float texScale = 1.0f;
  bool is3D = false;
  bool isCubeMap = false;
};

// The two material records of the construction, at the two moments that change them. Before the
// backdrop both start from the Material defaults; the normal record's alpha offset becomes 0.
// Before the grid, layer 0 of both becomes "tarvish". Texture names are looked up in the demo's
// registry.
struct MaterialRecipe {
  MaterialColours backdropColours{Vec3(0.4f, 0.74f, 1.82f) * 0.75f, Vec3(0.56f, 0.74f, 1.526f) * 5.1f,
                                  Vec3(1.0f, 1.0f, 1.0f) * 0.05f, Vec3(1.15f, 0.66f, 0.3f) * 1.5f};
  int layerCount = 1;
  // Entries past layerCount are set all the same (they are not drawn).
  LayerSetting normalLayers[3] = {{1, "planartexture"}, {}, {}};
  LayerSetting glowLayers[3] = {{1, "planartexture"}, {}, {}};

  MaterialColours gridColours{Vec3(1.0f, 1.0f, 1.0f) * 0.5f, Vec3(1.66f, 0.64f, 0.36f) * 5.1f,
                              Vec3(1.0f, 1.0f, 1.0f) * 0.05f, Vec3(2.5f, 1.1f, 0.5f) * 1.5f};
  std::optional<float> gridNormalTexScale, gridGlowTexScale;  // layer 0's texture scale
};

// A colour formula of the colour pass: (base + spread * s) * factor, per component, for the three
// signed draws s.
struct ColourFormula {
  Vec3 base, spread;
  float factor = 1.0f;

  Vec3 of(float s1, float s2, float s3) const;
};

// The colour pass over the grid cubes: cube i is reseeded with seedBase + (i / groupSize) mod 3 (or
// seedBase for every cube when groupSize is 0), then draws three signed numbers s1, s2, s3 that all
// formulas share, or (drawsPerFormula) three of its own per formula in the order glow scale, normal
// scale, normal offset, glow offset. A formula left out keeps the grid material's vector. Four
// draws for the layer-0 texture offsets follow.
struct ColourPass {
  unsigned int seedBase = 0;
  int groupSize = 0;
  bool drawsPerFormula = false;
  std::optional<ColourFormula> glowScale{ColourFormula{Vec3(2.5f, 1.1f, 0.5f), Vec3(1.65f, 0.85f, 0.34f)}};
  std::optional<ColourFormula> normalScale{ColourFormula{Vec3(1.66f, 0.64f, 0.36f), Vec3(1.2f, 0.44f, 0.23f)}};
  std::optional<ColourFormula> normalOffset{ColourFormula{Vec3(0.5f, 0.5f, 0.5f), Vec3(0.4f, 0.4f, 0.4f)}};
  std::optional<ColourFormula> glowOffset = std::nullopt;
};

// A colour pass with the recipe's three formulas scaled by the factors (the glow offset kept).
ColourPass scaledColourPass(unsigned int seedBase, int groupSize, float glowScale, float normalScale,
                            float normalOffset);

// The ring of boxes around the scene; its draws continue where the last noise generator left the
// generator. Per box: radius y, radius x, a turn about z of 20 s, a twist about y, the height.
struct RingRecipe {
  int count = 0;
  DrawnRange radiusY{35.0f, 20.0f};
  DrawnRange radiusX{35.0f, 20.0f};
  float z = 9.0f;
  float twist = 50.0f;
  float width = 5.0f;  // scale (width, width, height)
  DrawnRange height{15.0f, 10.0f};
};

// The grid: the scene's three nested loops, innermost first. Cube k of counters (inner, middle,
// outer) stands at ((inner, middle, outer) - centre) * spacing, its x then times stretchX. Per cube
// the draws are r1, r2 (its turn), r3 (its scale) and `extraDraws` randomUnit draws.
struct GridRecipe {
  struct Loops {
    int inner = 1, middle = 1, outer = 1;
  };
  unsigned int seed = 234;
  Loops loops;
  Vec3 centre;
  Vec3 spacing{1.0f, 1.0f, 1.0f};
  float stretchX = 1.0f;
  std::string mesh = "./models/cube.a3d";
  float spread = 36.0f;  // about x, and about y unless spreadY is given
  std::optional<float> spreadY;
  // Scale (scale.x, scale.y (0.2 + 0.05 r3 / 32767), scale.z), unless scaleFormula is given, which gets
  // r3 and the first extra draw.
  Vec3 scale{0.25f, 1.0f, 0.25f};
  int extraDraws = 0;
  Vec3 (*scaleFormula)(int r3, float extraDraw) = nullptr;
};

// The halo billboards. Per halo four raw draws: r1 and r3 place it, the second and the fourth are
// not used for the place (the fourth tints the warm colour).
struct HaloRecipe {
  unsigned int count = 0;
  bool reseed = true;  // srand(232) first
  std::string texture = "billbig";
  Vec3 size{8.0f, 4.0f, 5.0f};
  float alpha = 0.9f;
  float brightness = 0.65f;
  bool white = false;  // colour (1, 1, 1) * brightness instead of the warm tint
};

// `count` halos of `texture` in a fixed white of brightness 0.65 after a reseed (the colour draw is
// made all the same).
HaloRecipe whiteHalos(const char* texture, const Vec3& size, unsigned int count = 2, float alpha = 0.9f);

// The particle billboards. Per particle: the size draw, three signed draws a, b, c placing it at
// (place.x c, place.y b, place.z a + depthShift), and where `lastDraw` says a fifth randomUnit
// draw u.
struct ParticleRecipe {
  enum LastDraw { None, GlowSpread, Dimming };

  unsigned int count = 0;
  bool reseed = true;  // srand(23233) first
  DrawnRange size{0.15f, 0.025f, DrawnRange::Signed};
  Vec3 place{9.0f, 9.0f, 10.0f};
  float depthShift = 0.0f;
  float alpha = 1.0f;
  Vec3 colour;
  bool glow = false;
  LastDraw lastDraw = None;
  float glowSpreadPerDraw = 1.0f;        // GlowSpread: glowSpread := glowSpreadPerDraw * u
  float dimLevel = 1.0f, dimDepth = 0.0f;  // Dimming: colour := colour * (dimLevel (1 - dimDepth u))
};

// The slot values of one scene. Fields left at their defaults mean "as the recipe does".
struct RecipeSlots {
  std::string className;  // camera name is className + ".camera0"
  Vec3 lookTarget{0.0f, 0.0f, 0.0f};
  int indexTableSize = 1;  // at least cubeCount + 1

  MaterialRecipe materials;
  Vec3 backdropScale{1.0f, 1.0f, 1.0f};
  Vec3 backdropPosition{0.0f, 0.0f, 0.0f};

  int cubeCount = 0;
  int noiseLog2Size = 6;
  unsigned int noiseSeeds[3] = {100, 101, 102};

  RingRecipe ring;
  GridRecipe grid;
  std::optional<ColourPass> colourPass;  // none: all cubes keep the grid materials
  HaloRecipe halos;
  ParticleRecipe particles;
  float lightAmbient = 0.5f;

  // Render values.
  float timeOffset = 0.0f;      // demo time = demo seconds + timeOffset
  float sceneTimeShift = 0.0f;  // the shifted scene time = scene time + sceneTimeShift
  // The light's angle: lightAngleRate * shifted scene time + lightAngleOffset; its path's x and y
  // are scaled by lightPathScale.
  double lightAngleRate = 0.5, lightAngleOffset = 0.0;
  double lightPathScale = 1.0;
  float particleSampleScale = 0.1f;
  float particleZDamping = 1.0f;
  bool particlesDrift = true;  // false: particles keep their place, time and step as built
  bool glowPassLit = true;
  int blurPasses = 7;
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

  // Frame times of the current render, in seconds: the scene time S (the frame deltas summed while
  // the scene is drawn), the demo time T (with the scene's offset) and the frame step dt.
  float sceneTime = 0.0f, demoTime = 0.0f, frameStep = 0.0f;
  // The scene time plus the scene's shift: the clock its light, particles and some ramps run on.
  float shiftedSceneTime() const { return sceneTime + sceneTimeShift; }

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

  // The render values of the slot table.
  float timeOffset = 0.0f;
  float sceneTimeShift = 0.0f;
  double lightAngleRate = 0.5, lightAngleOffset = 0.0, lightPathScale = 1.0;
  float particleSampleScale = 0.1f;
  float particleZDamping = 1.0f;
  bool particlesDrift = true;
  bool glowPassLit = true;
  int blurPasses = 7;

 protected:
  // Runs the construction steps with the scene's slot table. Called once, from the constructor.
  void build(const RecipeSlots& slots);
  // The same with material records the scene keeps (they start from the Material defaults and hold
  // the grid's last colours afterwards).
  void build(const RecipeSlots& slots, Material& normal, Material& glow);

  // Hooks run in this order by render. Defaults: no camera motion; grid still; halos keep their
  // size; nothing extra per particle; blur amount glowBlurAmount; nothing drawn into the glow pass;
  // no overlays.
  virtual void animateCamera() {}
  virtual void animateGrid() {}
  // After the halos are placed next to the light (sizes, extra motion).
  virtual void animateHalos() {}
  virtual void animateParticle(Billboard& particle, unsigned int index) {}
  virtual float blurAmount() { return glowBlurAmount; }
  // Drawn into the glow target after the world, with the camera's half-size view.
  virtual void drawIntoGlowPass() {}
  virtual void drawOverlays() {}

 private:
  void buildRing(const RingRecipe& ring, Material& normal, Material& glow);
  void buildGrid(const GridRecipe& grid, Material& normal, Material& glow);
  void colourGrid(const ColourPass& pass, Material& normal, Material& glow);
  void buildHalos(const HaloRecipe& halos);
  void buildParticles(const ParticleRecipe& particles);
  void buildLight(float ambient);
  void registerGlowParameters();
  void moveLightHalosAndParticles();
  void drawPasses();
};

// |v| cubed through the double-precision pow, as a float.
float cubedMagnitude(float v);

// Every halo of the scene gets `size`.
void setHaloSizes(RecipeScene& scene, const Vec3& size);

// Copies `material` into the object's material slot 1 (the glow pass), leaving slot 0 current.
void setGlowMaterial(Object3D& object, const Material& material);

// Batch flags of object i in a run of n objects sharing one geometry kind.
void setBatchFlags(Object3D& object, int i, int n);
