/*
 * Builds and animates the frame benchmark's fixed reference scene. The constructor fills its own
 * World with a backdrop cube, a ring of 100 boxes, a 16 x 16 grid of cube meshes, 3 halo and 200
 * particle billboards, and one shadow-casting spot light, giving every object a glow material in
 * slot 1. render advances the scene clock and moves the camera, light, cubes and billboards. It
 * then draws a low-resolution glow pass into slot baseSlot+1, blurs it into baseSlot, draws the
 * normal pass to the screen and composites the glow over it, marking each pass for the probe. The
 * destructor deletes the objects and billboards the world holds.
 */
#include "bench/reference_scene.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "engine/render_target_pool.h"
#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "scenes/scene_pass_probe.h"

namespace {

constexpr int kRingCount = 100;
constexpr int kGridSide = 16;   // kGridSide x kGridSide cubes
constexpr int kHalos = 3;
constexpr int kParticles = 200;

// Copies `glow` into the object's material slot 1 and leaves slot 0 current.
void setGlowMaterial(Object3D* object, const Material& glow) {
  object->materialSlot = 1;
  object->setMaterial(glow);
  object->materialSlot = 0;
}

// Batch flags of a run of objects that share geometry and material: the first sets state up, the
// last resets it, the ones between draw with what the first bound.
void markRun(World& world, const std::vector<int>& run) {
  for (size_t k = 0; k < run.size(); ++k) {
    Object3D* object = world.objects[run[k]];
    object->useStoredMatrix = 1;
    // Example, a run of three: object 0 is first and has resetState cleared; object 1 has both
    // setupState and resetState cleared; object 2 has setupState cleared and is last. A one-object
    // run is both first and last and keeps both states.
    if (k == 0) object->firstInBatch = 1; else object->setupState = 0;
    if (k + 1 == run.size()) object->lastInBatch = 1; else object->resetState = 0;
  }
}

}  // namespace

ReferenceScene::ReferenceScene(DemoApp* demo) : Scene("reference"), app(demo) {
  camera = app->createCamera("ReferenceScene.camera0", 75.0f, 0.1f, 1000.0f, 0.0f);
  camera->position = Vec3(0, 0, -10);
  camera->look = Vec3(0, 0, 10);
  world.ambientLightAttenuation = 6.0f;
  TextureManager* textures = app->textureManager();

  Material normal;
  Material glow;
  normal.layerCount = glow.layerCount = 1;
  normal.layerMode[0] = glow.layerMode[0] = 1;
  normal.layerTexture[0] = textures->textureId("planartexture");
  glow.layerTexture[0] = textures->textureId("solidnoisebump");
  normal.colourScale.set(0.7f, 0.65f, 0.6f);
  normal.colourOffset.set(0.05f, 0.05f, 0.06f);
  glow.colourScale.set(0.3f, 0.2f, 0.1f);

  // A negative index means the mesh failed to load, so the backdrop is left out. It is scaled to a
  // 60 x 60 wall at z 30, behind the ring at z 18 and the grid at z 4, as seen from the camera at
  // z -10 looking along +z.
  const int backdrop = world.loadMesh("./models/cube.a3d", normal);
  if (backdrop >= 0) {
    setGlowMaterial(world.objects[backdrop], glow);
    world.objects[backdrop]->scale = Vec3(60, 60, 1);
    world.objects[backdrop]->position = Vec3(0, 0, 30);
  }

  std::vector<int> ring;
  for (int i = 0; i < kRingCount; ++i) {
    const int index = world.addBox(3, 3, normal, false, true);
    Object3D* box = world.objects[index];
    setGlowMaterial(box, glow);
    // The radius stays between 12 and 22; for example, i = 0 gives radius 17 and position (0, 17,
    // 18).
    const float radius = 17.0f + 5.0f * std::sin(i * 1.7f);
    box->position = Vec3(std::sin(i) * radius, std::cos(i) * radius, 18);
    box->rotation = Vec3(0, 15.0f * std::sin(i * 0.9f), 20.0f * std::cos(i * 1.3f));
    box->scale = Vec3(5, 5, 2.0f + std::fabs(std::sin(i * 2.1f)) * 3.0f);
    ring.push_back(index);
  }
  markRun(world, ring);

  // From here on, both materials of the grid cubes use this texture.
  normal.layerTexture[0] = glow.layerTexture[0] = textures->textureId("tarvish");
  for (int j = 0; j < kGridSide; ++j) {
    for (int i = 0; i < kGridSide; ++i) {
      const int k = j * kGridSide + i;
      // k % 3 picks which channel is raised to 0.8: k = 0 gives (0.8, 0.5, 0.5), and k = 1 gives
      // (0.5, 0.8, 0.5).
      normal.colourScale.set(0.5f + 0.3f * (k % 3 == 0), 0.5f + 0.3f * (k % 3 == 1), 0.5f + 0.3f * (k % 3 == 2));
      normal.texOffsetU[0] = glow.texOffsetU[0] = 0.232141f * k;
      const int index = world.loadMesh("./models/cube.a3d", normal);
      // A failed load pushes nothing, so gridIndices and gridBase keep the same length and hold
      // only loaded cubes.
      if (index < 0) continue;
      Object3D* cube = world.objects[index];
      setGlowMaterial(cube, glow);
      // This centres the grid on the origin at a spacing of 1.1: i = 0 gives x -8.25, and i = 15
      // gives x 8.25.
      const Vec3 base((i - (kGridSide - 1) * 0.5f) * 1.1f, (j - (kGridSide - 1) * 0.5f) * 1.1f, 4);
      cube->position = base;
      cube->rotation = Vec3(-90.0f + 10.0f * std::sin(k * 0.7f), 10.0f * std::cos(k * 0.3f), 0);
      cube->scale = Vec3(0.4f, 0.4f, 0.4f + 0.2f * std::fabs(std::sin(k * 0.11f)));
      gridIndices.push_back(index);
      gridBase.push_back(base);
    }
  }
  if (!gridIndices.empty()) markRun(world, gridIndices);

  haloCount = kHalos;
  // The halos take billboard indices 0 to 2, which render tells apart by haloCount. The particles
  // follow, and odd indices take "mustis5".
  for (int h = 0; h < kHalos + kParticles; ++h) {
    Billboard* board = new Billboard(camera, true);
    if (h < kHalos) {
      board->texture = textures->textureId("billbig");
      board->size = Vec3(3.0f + h, 3.0f + h, 1);
      board->colour = Vec3(0.95f, 0.66f, 0.42f);
      board->alpha = 0.6f;
    } else {
      board->texture = textures->textureId(h % 2 ? "mustis5" : "mustis2");
      board->size = Vec3(0.15f, 0.15f, 1);
      board->position = Vec3(9.0f * std::sin(h * 0.37f), 7.0f * std::cos(h * 0.53f), 3.0f * std::sin(h * 1.1f));
      board->colour = Vec3(0.1f, 0.1f, 0.1f);
      board->alpha = 0.9f;
      board->glow = true;
      board->glowSpread = 0.02f;
      board->blendMode = 1;
      board->depthWrite = true;
    }
    world.billboards.push_back(board);
  }

  // The recipe's spot light, kept apart from it (see the header).
  LightSettings light;
  light.isLight = 1;
  const float ambient[4] = {0.5f, 0.5f, 0.5f, 1};
  const float diffuse[4] = {2, 2, 2, 1};
  for (int c = 0; c < 4; ++c) {
    light.ambient[c] = ambient[c];
    light.diffuse[c] = diffuse[c];
  }
  light.spotCutoff = 90;
  light.constantAttenuation = 0;
  light.linearAttenuation = 0.01f;
  light.castsShadow = 1;
  light.shadowMapSize = 1024;
  // render reads the light back as world.objects[lightIndex], so this is an index into the world's
  // objects.
  lightIndex = world.addLight(light, 0.1f, 100.0f, app->windowWidth, app->windowHeight);
}

ReferenceScene::~ReferenceScene() {
  for (Object3D* object : world.objects) delete object;
  for (Billboard* board : world.billboards) delete board;
}

void ReferenceScene::render(int demoTimeMs, int deltaMs) {
  // S runs on the scene's own accumulated clock, while T follows the demo time, so the light's
  // orbit depends on the deltas drawn so far.
  time += deltaMs;
  const float S = time / 1000.0f;
  const float T = demoTimeMs / 1000.0f;
  const float dt = deltaMs / 1000.0f;

  camera->position = Vec3(0, 0, -10);
  camera->yaw = 8.0f * std::sin(0.3f * T);
  camera->pitch = 5.0f * std::sin(0.21f * T);
  camera->roll = 3.0f * std::sin(0.17f * T);

  Object3D* light = world.objects[lightIndex];
  const double a = 0.5 * S;
  // The light circles at z -9, 12.5 wide and 10.5 high, at half the rate on y, and always aims its
  // spot at the origin.
  light->position = Vec3(12.5 * std::cos(a), 10.5 * std::sin(0.5 * a), -9);
  light->lightSettings()->spotDirection = (Vec3(0, 0, 0) - light->position).normalized();

  for (size_t k = 0; k < gridIndices.size(); ++k) {
    Object3D* cube = world.objects[gridIndices[k]];
    // Each cube bobs up to 0.6 along z around its built position, phase-shifted by 0.37 per cube.
    cube->position = gridBase[k] + Vec3(0, 0, 0.6f * std::sin(1.3f * T + 0.37f * k));
  }
  for (int h = 0; h < static_cast<int>(world.billboards.size()); ++h) {
    Billboard* board = world.billboards[h];
    if (h < haloCount) {
      board->position = light->position + Vec3(0.16f * std::sin(0.14123f * h + 0.2f * T), 0.18f * std::cos(0.314f * T + 0.1823f * h), 0);
    } else {
      const Vec3& p = board->position;
      // Particle drift is integrated with dt, so a frame with a zero delta leaves the particles
      // where they are.
      board->position += Vec3(std::sin(0.7f * p.y + T), std::cos(0.6f * p.x - T), 0.3f * std::sin(p.x + p.y)) * dt;
    }
  }
  // The probe measures the Glow pass from this mark, so it must come after all animation.
  markScenePass(ScenePass::Animation);

  // The recipe's passes with its default values (7 blur passes, amount 0.45, squares composite),
  // kept apart from it (see the header).
  RenderTargetPool* pool = app->renderTargets;
  pool->lowRes = 1;
  camera->beginLowResView();
  pool->begin(pool->baseSlot + 1, true, false, true);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  world.render(camera, false, true, 1, false, pool, true, true, true, true);
  pool->lowRes = 1;
  pool->end();
  // Without framebuffer objects, the glow pass lands on the screen and is copied into its slot
  // here.
  if (!useFramebufferObjects) pool->copyFromScreen(pool->baseSlot + 1);
  markScenePass(ScenePass::GlowPass);

  pool->begin(pool->baseSlot, false, false, true);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  pool->glowBlur(pool->baseSlot + 1, 0.45f, 7, 0.1f, 0.1f, 1.0f, 0, 0, 0, 0.0f, 0, true, 0.0f, 1.5f, 1.0f);
  pool->end();
  if (!useFramebufferObjects) pool->copyFromScreen(pool->baseSlot);
  Camera::endView();
  markScenePass(ScenePass::Blur);

  pool->lowRes = 0;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The normal pass is drawn at full resolution straight to the screen, over the cleared glow
  // pass.
  world.render(camera, false, false, 0, true, pool, true, false, false, true);
  glDisable(GL_DEPTH_TEST);
  markScenePass(ScenePass::NormalPass);

  camera->beginView();
  pool->lowRes = 1;
  pool->drawSlot(pool->baseSlot, 3, nullptr, true, nullptr, nullptr, 1.0f);
  markScenePass(ScenePass::Composite);
  // Marked right after Composite, so the overlay span is empty.
  markScenePass(ScenePass::Overlays);  // it has none
  Camera::endView();
  pool->lowRes = 0;
}
