/*
 * Builds a scene from a RecipeSlots table and renders it with a glow pass, a blur, a normal pass
 * and a composite. build runs its steps in a fixed order, since most of them draw from the one
 * engine random generator and a different order would change every later draw. Objects are found
 * by index: objectIndices[0] is the backdrop and entries 1 to cubeCount are the grid cubes, while
 * the world's billboards hold the halos first and the particles after them. render advances the
 * clocks, lets the subclass hooks animate, draws the passes and then the overlays, marking each
 * pass for the probe.
 */
#include "scenes/scene_recipe.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/capabilities.h"
#include "engine/gradient_noise.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/render_target_pool.h"
#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "scenes/scene_pass_probe.h"

// Writes the glow material into slot 1 and then switches back to slot 0, so a later setMaterial
// reaches the normal material.
void setGlowMaterial(Object3D& object, const Material& material) {
  object.materialSlot = 1;
  object.setMaterial(material);
  object.materialSlot = 0;
}

HaloRecipe whiteHalos(const char* texture, const Vec3& size, unsigned int count, float alpha) {
  HaloRecipe halos;
  halos.count = count;
  halos.texture = texture;
  halos.size = size;
  halos.alpha = alpha;
  halos.white = true;
  return halos;
}

void setHaloSizes(RecipeScene& scene, const Vec3& size) {
  for (unsigned int h = 0; h < scene.haloCount; ++h) {
    if (Billboard* b = scene.halo(h)) b->size = size;
  }
}

// Computed in double precision and cubed: -0.5 gives 0.125, and the sign is lost.
float cubedMagnitude(float v) { return static_cast<float>(std::pow(std::fabs(static_cast<double>(v)), 3.0)); }

// Only the first object of a batch keeps setupState and only the last keeps resetState; the others
// have them zeroed. With n = 1, the one object is both first and last.
void setBatchFlags(Object3D& object, int i, int n) {
  if (i == 0) {
    object.firstInBatch = 1;
  } else {
    object.setupState = 0;
  }
  if (i == n - 1) {
    object.lastInBatch = 1;
  } else {
    object.resetState = 0;
  }
}

RecipeScene::RecipeScene(DemoApp* demo, const std::string& key) : Scene(key), app(demo) {}

RecipeScene::~RecipeScene() {
  delete shapeParams;
  delete[] objectIndices;
  // The world does not own what the scene put into it: its meshes, lights and billboards go with
  // the scene. The camera belongs to the demo object.
  for (Object3D* object : world.objects) delete object;
  for (Billboard* billboard : world.billboards) delete billboard;
  delete noise0;
  delete noise1;
  delete noise2;
  delete[] basePositions;
}

namespace {

// Any index outside the object list, including the -1 of an unused table entry, gives null, so
// callers test for null.
Object3D* objectAt(World& world, int index) {
  if (index < 0 || index >= static_cast<int>(world.objects.size())) return nullptr;
  return world.objects[index];
}

}  // namespace

Object3D* RecipeScene::gridCube(int k) {
  // Reads entry k + 1, since entry 0 of the table is the backdrop.
  if (!objectIndices || k < 0 || k >= cubeCount) return nullptr;
  return objectAt(world, objectIndices[k + 1]);
}

Object3D* RecipeScene::backdrop() { return objectIndices ? objectAt(world, objectIndices[0]) : nullptr; }

Object3D* RecipeScene::light() { return objectAt(world, lightIndex); }

Billboard* RecipeScene::halo(unsigned int h) {
  // Halos take billboards 0 to haloCount - 1.
  return h < haloCount && h < world.billboards.size() ? world.billboards[h] : nullptr;
}

Billboard* RecipeScene::particle(unsigned int p) {
  // Particles follow the halos: with 3 halos, particle 0 is billboard 3.
  const size_t j = static_cast<size_t>(haloCount) + p;
  return p < particleCount && j < world.billboards.size() ? world.billboards[j] : nullptr;
}

// The float parameter is truncated: 0.9 and -0.5 give 0 and so mode 3, while 1.0 or 2.7 give mode
// 2.
int RecipeScene::compositeModeFor(float mode) { return static_cast<int>(mode) == 0 ? 3 : 2; }

float RecipeScene::fs(int n, const Vec3& p, int octaves) {
  // Any n other than 0 or 1 reads noise2.
  GradientNoise* g = n == 0 ? noise0 : (n == 1 ? noise1 : noise2);
  return g->fractalSum(p, octaves);
}

// ---- Construction --------------------------------------------------------------------------------

float DrawnRange::drawValue() const { return base + spread * (draw == Unit ? randomUnit() : randomSigned()); }

// The factor scales the whole vector: base (1, 1, 1), spread (0.5, 0, 0), s1 = 0.4 and factor 2
// give (2.4, 2, 2).
Vec3 ColourFormula::of(float s1, float s2, float s3) const {
  return Vec3(base.x + spread.x * s1, base.y + spread.y * s2, base.z + spread.z * s3) * factor;
}

ColourPass scaledColourPass(unsigned int seedBase, int groupSize, float glowScale, float normalScale,
                            float normalOffset) {
  // Only the factors of the pass's formulas are set here; their bases and spreads, and the glow
  // offset, keep ColourPass's own values.
  ColourPass pass;
  pass.seedBase = seedBase;
  pass.groupSize = groupSize;
  pass.glowScale->factor = glowScale;
  pass.normalScale->factor = normalScale;
  pass.normalOffset->factor = normalOffset;
  return pass;
}

namespace {

void setColours(Material& normal, Material& glow, const MaterialColours& c) {
  normal.colourOffset = c.normalOffset;
  normal.colourScale = c.normalScale;
  glow.colourOffset = c.glowOffset;
  glow.colourScale = c.glowScale;
}

void setLayers(Material& material, const LayerSetting (&layers)[3], const TextureManager& textures) {
  for (int i = 0; i < 3; ++i) {
    const LayerSetting& layer = layers[i];
    material.layerMode[i] = layer.mode;
    // A layer with no texture name keeps the id the material already had for that layer.
    if (layer.texture) material.layerTexture[i] = textures.textureId(layer.texture);
    material.texScaleU[i] = material.texScaleV[i] = layer.texScale;
    material.layerIs3D[i] = layer.is3D;
    material.layerIsCubeMap[i] = layer.isCubeMap;
  }
}

void setBackdropMaterials(Material& normal, Material& glow, const MaterialRecipe& recipe,
                          const TextureManager& textures) {
  setColours(normal, glow, recipe.backdropColours);
  normal.alphaOffset = 0.0f;
  normal.layerCount = glow.layerCount = recipe.layerCount;
  setLayers(normal, recipe.normalLayers, textures);
  setLayers(glow, recipe.glowLayers, textures);
}

void setGridMaterials(Material& normal, Material& glow, const MaterialRecipe& recipe,
                      const TextureManager& textures) {
  // Layer 0 of both grid materials gets "tarvish" whatever the recipe named for the backdrop; the
  // texture scales change only when the recipe gives them.
  normal.layerTexture[0] = glow.layerTexture[0] = textures.textureId("tarvish");
  if (recipe.gridNormalTexScale) normal.texScaleU[0] = normal.texScaleV[0] = *recipe.gridNormalTexScale;
  if (recipe.gridGlowTexScale) glow.texScaleU[0] = glow.texScaleV[0] = *recipe.gridGlowTexScale;
  setColours(normal, glow, recipe.gridColours);
}

}  // namespace

// Both materials start as default Materials and are shaped step by step by the overload below.
void RecipeScene::build(const RecipeSlots& slots) {
  Material normal;
  Material glow;
  build(slots, normal, glow);
}

void RecipeScene::build(const RecipeSlots& slots, Material& normal, Material& glow) {
  // The scalar settings are copied first; the animation reads them every frame.
  timeOffset = slots.timeOffset;
  sceneTimeShift = slots.sceneTimeShift;
  lightAngleRate = slots.lightAngleRate;
  lightAngleOffset = slots.lightAngleOffset;
  lightPathScale = slots.lightPathScale;
  particleSampleScale = slots.particleSampleScale;
  particleZDamping = slots.particleZDamping;
  particlesDrift = slots.particlesDrift;
  glowPassLit = slots.glowPassLit;
  blurPasses = slots.blurPasses;

  const std::string cameraName = slots.className + ".camera0";
  camera = app->createCamera(cameraName, 75.0f, 0.1f, 1000.0f, 0.0f);
  // A second scene of the same class (tests build one twice) shares the camera of that name.
  if (!camera) camera = app->findCamera(cameraName);
  camera->position = Vec3(0.0f, 0.0f, -10.0f);
  camera->look = slots.lookTarget - camera->position;
  // Each camera field is registered with its adjustment step, for example 0.0025 for the zoom.
  addParameter("cameraZoom", &camera->zoom, 0.0025f, 0, 0);
  addParameter("cameraFOV", &camera->fov, 0.25f, 0, 0);
  addParameter("cameraRoll", &camera->roll, 0.5f, 0, 0);
  addParameter("cameraPitch", &camera->pitch, 0.5f, 0, 0);
  addParameter("cameraYaw", &camera->yaw, 0.5f, 0, 0);
  addParameter("cameraLookAtRoll", &camera->lookAtRoll, 0.5f, 0, 0);
  addParameter("cameraLookAtPitch", &camera->lookAtPitch, 0.5f, 0, 0);
  addParameter("cameraLookAtYaw", &camera->lookAtYaw, 0.5f, 0, 0);

  shapeParams = new ShapeParams();
  world.ambientLightAttenuation = 6.0f;

  const TextureManager& textures = *app->textures;
  setBackdropMaterials(normal, glow, slots.materials, textures);

  // For the carpet this is max(635, 626) = 635 entries; a table smaller than cubeCount + 1 is
  // never allocated.
  const int tableSize = std::max(slots.indexTableSize, slots.cubeCount + 1);
  objectIndices = new int[tableSize];
  // -1 marks an unused entry, which objectAt turns into null.
  for (int i = 0; i < tableSize; ++i) objectIndices[i] = -1;

  // The backdrop is loaded with normal in its backdrop settings; its glow material goes into slot
  // 1 just after.
  objectIndices[0] = world.loadMesh("./models/cube.a3d", normal);
  if (Object3D* back = backdrop()) {
    setGlowMaterial(*back, glow);
    back->scale = slots.backdropScale;
    back->position = slots.backdropPosition;
  }

  cubeCount = slots.cubeCount;
  noise0 = new GradientNoise(slots.noiseLog2Size, slots.noiseSeeds[0]);
  noise1 = new GradientNoise(slots.noiseLog2Size, slots.noiseSeeds[1]);
  noise2 = new GradientNoise(slots.noiseLog2Size, slots.noiseSeeds[2]);
  // Always at least one element, so the array exists even with no cubes.
  basePositions = new Vec3[std::max(cubeCount, 1)];

  // The ring is built before setGridMaterials, so its boxes are handed normal and glow while they
  // still hold the backdrop settings. The grid then gets layer 0 "tarvish" and the grid colours.
  buildRing(slots.ring, normal, glow);
  setGridMaterials(normal, glow, slots.materials, textures);
  buildGrid(slots.grid, normal, glow);
  // Without a colour pass, every cube keeps the grid materials as buildGrid gave them.
  if (slots.colourPass) colourGrid(*slots.colourPass, normal, glow);
  buildHalos(slots.halos);
  buildParticles(slots.particles);
  buildLight(slots.lightAmbient);
  registerGlowParameters();
}

void RecipeScene::buildRing(const RingRecipe& ring, Material& normal, Material& glow) {
  // The ring takes no reseed: its draws continue where the last noise generator left the generator.
  for (int i = 0; i < ring.count; ++i) {
    // addBox returns the new object's index in the world's list.
    Object3D* box = world.objects[world.addBox(3, 3, normal, false, true)];
    setGlowMaterial(*box, glow);
    const float ry = ring.radiusY.drawValue();
    const float rx = ring.radiusX.drawValue();
    // The angle is i radians, so successive boxes jump about 57 degrees around the ring: box 0
    // sits at (0, ry) and box 1 at (0.84 rx, 0.54 ry).
    box->position = Vec3(static_cast<float>(std::sin(static_cast<double>(i)) * rx),
                         static_cast<float>(std::cos(static_cast<double>(i)) * ry), ring.z);
    // Each box draws in a fixed order: radiusY, radiusX, roll, twist and height. Reordering them
    // changes every box and everything drawn later.
    const float a = 20.0f * randomSigned();
    const float b = ring.twist * randomSigned();
    box->rotation = Vec3(0.0f, b, a);
    box->useStoredMatrix = 1;
    box->scale = Vec3(ring.width, ring.width, ring.height.drawValue());
    setBatchFlags(*box, i, ring.count);
  }
}

void RecipeScene::buildGrid(const GridRecipe& grid, Material& normal, Material& glow) {
  // Reseeding here makes the grid's draws independent of what came before, the ring included.
  engineSrand(grid.seed);
  const float spreadY = grid.spreadY.value_or(grid.spread);
  int k = 0;
  for (int outer = 0; outer < grid.loops.outer; ++outer) {
    for (int middle = 0; middle < grid.loops.middle; ++middle) {
      // k < cubeCount caps the loads; the carpet's 25 x 25 x 1 gives exactly 625.
      for (int inner = 0; inner < grid.loops.inner && k < cubeCount; ++inner, ++k) {
        objectIndices[k + 1] = world.loadMesh(grid.mesh, normal);
        Object3D* cube = gridCube(k);
        if (cube) setGlowMaterial(*cube, glow);
        // With centre 12 and spacing 0.25, inner 0 gives x = -3 and inner 24 gives x = 3.
        Vec3 position((static_cast<float>(inner) - grid.centre.x) * grid.spacing.x,
                      (static_cast<float>(middle) - grid.centre.y) * grid.spacing.y,
                      (static_cast<float>(outer) - grid.centre.z) * grid.spacing.z);
        position.x = position.x * grid.stretchX;
        basePositions[k] = position;
        const int r1 = engineRand();
        const int r2 = engineRand();
        // r2 sets the x angle and r1 the y angle. With spread 186, x runs from -183 degrees at r2
        // = 0 to 3 degrees at r2 = 32767.
        const Vec3 rotation((r2 / 32767.0f - 0.5f) * grid.spread - 90.0f, (r1 / 32767.0f - 0.5f) * spreadY, 0.0f);
        const int r3 = engineRand();
        float extraDraw = 0.0f;
        // Every one of the extraDraws is taken to keep the sequence in step, but only the first
        // reaches scaleFormula.
        for (int d = 0; d < grid.extraDraws; ++d) {
          const float u = randomUnit();
          if (d == 0) extraDraw = u;
        }
        const Vec3 scale =
            grid.scaleFormula ? grid.scaleFormula(r3, extraDraw)
                              : Vec3(grid.scale.x, grid.scale.y * (0.2f + 0.05f * r3 / 32767.0f), grid.scale.z);
        // A missing cube is skipped only after its draws, so the cubes after it keep their values.
        if (!cube) continue;
        cube->position = position;
        cube->rotation = rotation;
        cube->useStoredMatrix = 1;
        cube->scale = scale;
        setBatchFlags(*cube, k, cubeCount);
      }
    }
  }
}

void RecipeScene::colourGrid(const ColourPass& pass, Material& normal, Material& glow) {
  // The formulas in their draw order, each with the record's vector it sets.
  const std::pair<const std::optional<ColourFormula>*, Vec3*> formulas[] = {
      {&pass.glowScale, &glow.colourScale},
      {&pass.normalScale, &normal.colourScale},
      {&pass.normalOffset, &normal.colourOffset},
      {&pass.glowOffset, &glow.colourOffset},
  };
  for (int i = 0; i < cubeCount; ++i) {
    // Groups cycle through three seeds: groupSize 100 puts cube 250 in group 2 and cube 350 in
    // group 0. Reseeding for each cube gives every cube of a group the same first draws.
    const int group = pass.groupSize > 0 ? (i / pass.groupSize) % 3 : 0;
    engineSrand(pass.seedBase + static_cast<unsigned int>(group));
    float s[3];
    for (float& d : s) d = randomSigned();
    bool drawn = true;
    // Without drawsPerFormula, all formulas share the first three draws; with it, each present
    // formula after the first draws three new ones.
    for (const auto& [formula, target] : formulas) {
      if (!*formula) continue;
      if (!drawn) {
        for (float& d : s) d = randomSigned();
      }
      *target = (*formula)->of(s[0], s[1], s[2]);
      drawn = !pass.drawsPerFormula;
    }
    // The offsets add 0.232141 i and 0.1232141 i to a draw, so cubes of one group still get
    // distinct texture offsets.
    normal.texOffsetU[0] = randomSigned() + 0.232141f * i;
    normal.texOffsetV[0] = randomSigned() + 0.1232141f * i;
    glow.texOffsetU[0] = randomSigned() + 0.232141f * i;
    glow.texOffsetV[0] = randomSigned() + 0.1232141f * i;
    Object3D* cube = gridCube(i);
    if (!cube) continue;
    // The glow material is set first and the normal one second, leaving slot 0 current, as
    // setGlowMaterial leaves it.
    setGlowMaterial(*cube, glow);
    cube->setMaterial(normal);
  }
}

void RecipeScene::buildHalos(const HaloRecipe& halos) {
  haloCount = halos.count;
  // Without reseed, the halo draws continue the generator where the grid or the colour pass left
  // it.
  if (halos.reseed) engineSrand(232);
  const unsigned int texture = app->textures->textureId(halos.texture);
  for (unsigned int h = 0; h < haloCount; ++h) {
    Billboard* b = new Billboard(camera, true);
    b->texture = texture;
    b->size = halos.size;
    const int r1 = engineRand();
    engineRand();  // drawn, not used
    const int r3 = engineRand();
    // r1 = 0 gives x = 10 and r1 = 32767 gives x = 15; r3 = 0 gives z = -30 and r3 = 32767 gives z
    // = 30.
    b->position = Vec3(5.0f * r1 / 32767.0f + 10.0f, 0.0f, (r3 / 32767.0f - 0.5f) * 2.0f * 30.0f);
    b->alpha = halos.alpha;
    // f is drawn for white halos too, so both kinds take the same number of draws.
    const float f = engineRand() / 32767.0f;
    if (halos.white) {
      b->colour = Vec3(1.0f, 1.0f, 1.0f) * halos.brightness;
    } else {
      b->colour = Vec3(0.9f + 0.1f * f, 0.63f + 0.06f * f, 0.4f + 0.03f * f) * halos.brightness;
    }
    world.billboards.push_back(b);
  }
}

void RecipeScene::buildParticles(const ParticleRecipe& particles) {
  particleCount = particles.count;
  if (particleCount > 0 && particles.reseed) engineSrand(23233);
  const unsigned int even = app->textures->textureId("mustis2");
  const unsigned int odd = app->textures->textureId("mustis5");
  // j counts billboards, not particles, so the texture follows the billboard index: with 3 halos,
  // particle 0 is j = 3 and gets "mustis5".
  for (unsigned int j = haloCount; j < haloCount + particleCount; ++j) {
    Billboard* b = new Billboard(camera, true);
    b->texture = j % 2 == 0 ? even : odd;
    const float k = particles.size.drawValue();
    b->size = Vec3(k, k, 1.0f);
    // Drawn in the order a, bb, c but used for z, y and x respectively.
    const float a = randomSigned();
    const float bb = randomSigned();
    const float c = randomSigned();
    b->position = Vec3(particles.place.x * c, particles.place.y * bb, particles.place.z * a + particles.depthShift);
    b->alpha = particles.alpha;
    b->colour = particles.colour;
    b->glow = particles.glow;
    // At most one extra draw per particle, and only in the GlowSpread and Dimming modes.
    if (particles.lastDraw == ParticleRecipe::GlowSpread) {
      b->glowSpread = particles.glowSpreadPerDraw * randomUnit();
    } else if (particles.lastDraw == ParticleRecipe::Dimming) {
      b->colour = particles.colour * (particles.dimLevel * (1.0f - particles.dimDepth * randomUnit()));
    }
    b->blendMode = 1;
    b->depthWrite = true;
    world.billboards.push_back(b);
  }
}

void RecipeScene::buildLight(float ambientLevel) {
  LightSettings settings;
  settings.isLight = 1;
  const float ambient[4] = {ambientLevel, ambientLevel, ambientLevel, 1.0f};
  const float diffuse[4] = {2.0f, 2.0f, 2.0f, 1.0f};
  const float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int c = 0; c < 4; ++c) {
    settings.ambient[c] = ambient[c];
    settings.diffuse[c] = diffuse[c];
    settings.specular[c] = specular[c];
  }
  settings.positional = 1;
  settings.offset = Vec3(0.0f, 0.0f, 0.0f);
  settings.spotDirection = Vec3(0.0f, 0.0f, 1.0f);
  settings.spotExponent = 100.0f;
  settings.spotCutoff = 90.0f;
  settings.constantAttenuation = 0.0f;
  settings.linearAttenuation = 0.01f;
  settings.quadraticAttenuation = 0.0f;
  settings.castsShadow = 1;
  settings.shadowMapSize = 1024;
  lightIndex = world.addLight(settings, 0.1f, 100.0f, app->windowWidth, app->windowHeight);
}

void RecipeScene::registerGlowParameters() {
  struct GlowParameter {
    const char* name;
    float RecipeScene::*field;
    float value;
    float step;
  };
  // Each glow field is set to its starting value and then registered with its step; the table is
  // static and shared by every scene.
  static const GlowParameter kGlow[] = {
      {"glowFadeOut", &RecipeScene::glowFadeOut, 0.0f, 0.001f},
      {"glowBlurAmount", &RecipeScene::glowBlurAmount, 0.45f, 0.01f},
      {"glowBlurMode", &RecipeScene::glowBlurMode, 0.0f, 1.0f},
      {"glowBlurZoom", &RecipeScene::glowBlurZoom, 0.0f, 0.005f},
      {"glowBlurZoomPowBase", &RecipeScene::glowBlurZoomPowBase, 1.5f, 0.005f},
      {"glowBlurZoomPow", &RecipeScene::glowBlurZoomPow, 1.0f, 0.005f},
      {"glowBlurAlpha", &RecipeScene::glowBlurAlpha, 1.0f, 0.005f},
  };
  for (const GlowParameter& g : kGlow) {
    this->*g.field = g.value;
    addParameter(g.name, &(this->*g.field), g.step, 0, 0);
  }
}

// ---- Rendering -----------------------------------------------------------------------------------

void RecipeScene::moveLightHalosAndParticles() {
  Vec3 lightAt;
  if (Object3D* l = light()) {
    // On the recipe's path (12.5 cos a, 10.5 sin(a / 2), -9), its x and y scaled for some scenes.
    const double a = lightAngleRate * shiftedSceneTime() + lightAngleOffset;
    l->position = Vec3(static_cast<float>(12.5 * std::cos(a) * lightPathScale),
                       static_cast<float>(10.5 * std::sin(0.5 * a) * lightPathScale), -9.0f);
    lightAt = l->position;
    if (LightSettings* settings = l->lightSettings())
      settings->spotDirection = (lightAt * -1.0f).normalized();
  }
  // The light moves before the grid hook and the halos, so the halos follow this frame's light
  // position.
  animateGrid();

  for (unsigned int h = 0; h < haloCount; ++h) {
    Billboard* b = halo(h);
    if (!b) break;
    const float fh = static_cast<float>(h);
    // Each halo wobbles within 0.16, 0.18 and 0.03 of the light, with its phase set by its index.
    b->position = Vec3(0.16f * sinf(0.14123f * fh + 0.2f * demoTime), 0.18f * cosf(0.314f * demoTime + 0.1823f * fh),
                       0.03f * cosf(sinf(0.74342f * fh + 0.2f * demoTime))) +
                  lightAt;
  }
  animateHalos();

  // With particlesDrift false the loop never runs, and animateParticle is not called either.
  for (unsigned int i = 0; i < particleCount && particlesDrift; ++i) {
    Billboard* b = particle(i);
    if (!b) break;
    b->time = shiftedSceneTime();
    b->timeStep = frameStep;
    const Vec3 p = b->position * particleSampleScale;
    Vec3 flow(fs(0, p, 5), fs(1, p, 5), fs(2, p, 5));
    // Scaling by frameStep makes the noise a velocity: at 40 ms per frame, a flow of 0.5 moves a
    // particle 0.02 units. z is then further scaled by particleZDamping.
    flow = flow * frameStep;
    flow.z = flow.z * particleZDamping;
    b->position = b->position + flow;
    animateParticle(*b, i);
  }
}

void RecipeScene::drawPasses() {
  // The passes hand results on through the pool's slots: the glow pass writes baseSlot + 1, the
  // blur reads it and writes baseSlot, and the composite draws baseSlot over the normal pass.
  RenderTargetPool* pool = app->renderTargets;

  // Glow pass at half size into the slot above the base.
  pool->lowRes = 1;
  camera->beginLowResView();
  pool->begin(pool->baseSlot + 1, true, false, true);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  world.render(camera, false, true, 1, false, pool, true, true, true, glowPassLit);
  drawIntoGlowPass();
  pool->lowRes = 1;
  pool->end();
  // Without framebuffer objects the pass was drawn to the screen, so it is copied into its slot.
  if (!useFramebufferObjects) pool->copyFromScreen(pool->baseSlot + 1);
  markScenePass(ScenePass::GlowPass);

  // Blur of the glow into the base slot.
  pool->begin(pool->baseSlot, false, false, true);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  pool->glowBlur(pool->baseSlot + 1, blurAmount(), blurPasses, 0.1f, 0.1f, glowBlurAlpha, 0.0f, 0.0f,
                 0.0f, glowFadeOut, 0.0f, true, glowBlurZoom, glowBlurZoomPowBase, glowBlurZoomPow);
  pool->end();
  if (!useFramebufferObjects) pool->copyFromScreen(pool->baseSlot);
  // Ends the low-resolution view begun for the glow pass, before the full-size normal pass.
  Camera::endView();
  markScenePass(ScenePass::Blur);

  // Normal pass at full size.
  pool->lowRes = 0;
  // The normal pass draws straight into the frame, with no pool target begun.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  world.render(camera, false, false, 0, true, pool, true, false, false, true);
  glDisable(GL_DEPTH_TEST);
  markScenePass(ScenePass::NormalPass);

  // The blurred glow over the picture: squares summed (mode 3) or added (mode 2).
  camera->beginView();
  pool->lowRes = 1;
  pool->drawSlot(pool->baseSlot, compositeModeFor(glowBlurMode), nullptr, true, nullptr, nullptr, 1.0f);
  markScenePass(ScenePass::Composite);
}

void RecipeScene::render(int demoTimeMs, int deltaMs) {
  // time accumulates the frame steps in ms, while demoTime follows the demo clock: 2500 ms
  // accumulated gives sceneTime 2.5, and a demo time of 64000 ms with timeOffset -5 gives demoTime
  // 59.
  time += deltaMs;
  sceneTime = time / 1000.0f;
  demoTime = demoTimeMs / 1000.0f + timeOffset;
  frameStep = deltaMs / 1000.0f;

  // The camera moves first, then the light, grid, halos and particles, all before any pass draws.
  animateCamera();
  moveLightHalosAndParticles();
  markScenePass(ScenePass::Animation);

  drawPasses();

  drawOverlays();
  markScenePass(ScenePass::Overlays);

  // Closes the view the composite began and clears lowRes, which the composite left at 1.
  Camera::endView();
  app->renderTargets->lowRes = 0;
}
