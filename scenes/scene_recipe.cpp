#include "scenes/scene_recipe.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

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

void setGlowMaterial(Object3D& object, const Material& material) {
  object.materialSlot = 1;
  object.setMaterial(material);
  object.materialSlot = 0;
}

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

Object3D* objectAt(World& world, int index) {
  if (index < 0 || index >= static_cast<int>(world.objects.size())) return nullptr;
  return world.objects[index];
}

}  // namespace

Object3D* RecipeScene::gridCube(int k) {
  if (!objectIndices || k < 0 || k >= cubeCount) return nullptr;
  return objectAt(world, objectIndices[k + 1]);
}

Object3D* RecipeScene::backdrop() { return objectIndices ? objectAt(world, objectIndices[0]) : nullptr; }

Object3D* RecipeScene::light() { return objectAt(world, lightIndex); }

Billboard* RecipeScene::halo(unsigned int h) {
  return h < haloCount && h < world.billboards.size() ? world.billboards[h] : nullptr;
}

Billboard* RecipeScene::particle(unsigned int p) {
  const size_t j = static_cast<size_t>(haloCount) + p;
  return p < particleCount && j < world.billboards.size() ? world.billboards[j] : nullptr;
}

int RecipeScene::compositeModeFor(float mode) { return static_cast<int>(mode) == 0 ? 3 : 2; }

float RecipeScene::fs(int n, const Vec3& p, int octaves) {
  GradientNoise* g = n == 0 ? noise0 : (n == 1 ? noise1 : noise2);
  return g->fractalSum(p, octaves);
}

// ---- Construction --------------------------------------------------------------------------------

void RecipeScene::build(const RecipeSlots& slots) {
  Material normal;
  Material glow;
  build(slots, normal, glow);
}

void RecipeScene::build(const RecipeSlots& slots, Material& normal, Material& glow) {
  timeOffset = slots.timeOffset;

  const std::string cameraName = slots.className + ".camera0";
  camera = app->createCamera(cameraName, 75.0f, 0.1f, 1000.0f, 0.0f);
  // A second scene of the same class (tests build one twice) shares the camera of that name.
  if (!camera) camera = app->findCamera(cameraName);
  camera->position = Vec3(0.0f, 0.0f, -10.0f);
  camera->look = slots.lookTarget - camera->position;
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
  if (slots.beforeBackdrop) slots.beforeBackdrop(normal, glow, textures);

  const int tableSize = std::max(slots.indexTableSize, slots.cubeCount + 1);
  objectIndices = new int[tableSize];
  for (int i = 0; i < tableSize; ++i) objectIndices[i] = -1;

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
  basePositions = new Vec3[std::max(cubeCount, 1)];

  buildRing(slots, normal, glow);
  if (slots.beforeGrid) slots.beforeGrid(normal, glow, textures);
  buildGrid(slots, normal, glow);
  colourGrid(slots, normal, glow);
  buildHalos(slots);
  afterHalosBuilt();
  buildParticles(slots);
  buildLight(slots);
  registerGlowParameters();
}

void RecipeScene::buildRing(const RecipeSlots& slots, Material& normal, Material& glow) {
  // The ring takes no reseed: its draws continue where the last noise generator left the generator.
  for (int i = 0; i < slots.ringCount; ++i) {
    Object3D* box = world.objects[world.addBox(3, 3, normal, false, true)];
    setGlowMaterial(*box, glow);
    const float ry = slots.ringRadiusY();
    const float rx = slots.ringRadiusX();
    box->position = Vec3(static_cast<float>(std::sin(static_cast<double>(i)) * rx),
                         static_cast<float>(std::cos(static_cast<double>(i)) * ry), slots.ringZ);
    const float a = 20.0f * randomSigned();
    const float b = slots.ringTwist * randomSigned();
    box->rotation = Vec3(0.0f, b, a);
    box->useStoredMatrix = 1;
    if (slots.ringScale) {
      box->scale = slots.ringScale();
    } else {
      box->scale = Vec3(5.0f, 5.0f, slots.ringHeight());
    }
    setBatchFlags(*box, i, slots.ringCount);
  }
}

void RecipeScene::buildGrid(const RecipeSlots& slots, Material& normal, Material& glow) {
  engineSrand(slots.gridSeed);
  const GridLoops& loops = slots.gridLoops;
  int k = 0;
  for (int outer = 0; outer < loops.outer; ++outer) {
    for (int middle = 0; middle < loops.middle; ++middle) {
      for (int inner = 0; inner < loops.inner && k < cubeCount; ++inner, ++k) {
        objectIndices[k + 1] = world.loadMesh(slots.gridMesh, normal);
        Object3D* cube = gridCube(k);
        if (cube) setGlowMaterial(*cube, glow);
        const Vec3 position = slots.gridPosition(inner, middle, outer, k);
        basePositions[k] = position;
        const int r1 = engineRand();
        const int r2 = engineRand();
        const float spreadY = slots.rotationSpreadY.value_or(slots.rotationSpread);
        const Vec3 rotation((r2 / 32767.0f - 0.5f) * slots.rotationSpread - 90.0f,
                            (r1 / 32767.0f - 0.5f) * spreadY, 0.0f);
        const int r3 = engineRand();
        const Vec3 scale = slots.gridScale(r3);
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

void RecipeScene::colourGrid(const RecipeSlots& slots, Material& normal, Material& glow) {
  if (!slots.colourFormula) return;
  for (int i = 0; i < cubeCount; ++i) {
    engineSrand(slots.colourSeed(i));
    const float s1 = randomSigned();
    const float s2 = randomSigned();
    const float s3 = randomSigned();
    slots.colourFormula(normal, glow, s1, s2, s3);
    finishCubeColours(i, normal, glow);
  }
}

void RecipeScene::finishCubeColours(int i, Material& normal, Material& glow) {
  normal.texOffsetU[0] = randomSigned() + 0.232141f * i;
  normal.texOffsetV[0] = randomSigned() + 0.1232141f * i;
  glow.texOffsetU[0] = randomSigned() + 0.232141f * i;
  glow.texOffsetV[0] = randomSigned() + 0.1232141f * i;
  Object3D* cube = gridCube(i);
  if (!cube) return;
  setGlowMaterial(*cube, glow);
  cube->setMaterial(normal);
}

void RecipeScene::buildHalos(const RecipeSlots& slots) {
  haloCount = slots.haloCount;
  if (slots.haloReseed) engineSrand(232);
  const unsigned int texture = app->textures->textureId(slots.haloTexture);
  for (unsigned int h = 0; h < haloCount; ++h) {
    Billboard* b = new Billboard(camera, true);
    b->texture = texture;
    b->size = slots.haloSize;
    const int r1 = engineRand();
    engineRand();  // drawn, not used
    const int r3 = engineRand();
    b->position = Vec3(5.0f * r1 / 32767.0f + 10.0f, 0.0f, (r3 / 32767.0f - 0.5f) * 2.0f * 30.0f);
    b->alpha = slots.haloAlpha;
    const float f = engineRand() / 32767.0f;
    if (slots.haloFixedColour) {
      b->colour = Vec3(1.0f, 1.0f, 1.0f) * slots.haloBrightness;
    } else {
      b->colour = Vec3(0.9f + 0.1f * f, 0.63f + 0.06f * f, 0.4f + 0.03f * f) * slots.haloBrightness;
    }
    world.billboards.push_back(b);
  }
}

void RecipeScene::buildParticles(const RecipeSlots& slots) {
  particleCount = slots.particleCount;
  if (particleCount > 0 && slots.particleReseed) engineSrand(23233);
  const unsigned int even = app->textures->textureId("mustis2");
  const unsigned int odd = app->textures->textureId("mustis5");
  for (unsigned int j = haloCount; j < haloCount + particleCount; ++j) {
    Billboard* b = new Billboard(camera, true);
    b->texture = j % 2 == 0 ? even : odd;
    b->blendMode = 1;
    b->depthWrite = true;
    slots.particleSetup(*b, j);
    world.billboards.push_back(b);
  }
}

void RecipeScene::buildLight(const RecipeSlots& slots) {
  LightSettings settings;
  settings.isLight = 1;
  const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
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
  if (slots.lightTweak) slots.lightTweak(settings);
  lightIndex = world.addLight(settings, 0.1f, 100.0f, app->windowWidth, app->windowHeight);
}

void RecipeScene::registerGlowParameters() {
  struct GlowParameter {
    const char* name;
    float RecipeScene::*field;
    float value;
    float step;
  };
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

Vec3 RecipeScene::lightPosition() {
  const double a = lightAngle();
  return Vec3(static_cast<float>(12.5 * std::cos(a)), static_cast<float>(10.5 * std::sin(0.5 * a)),
              -9.0f);
}

void RecipeScene::moveLightHalosAndParticles() {
  Vec3 lightAt;
  if (Object3D* l = light()) {
    l->position = lightPosition();
    lightAt = l->position;
    if (LightSettings* settings = l->lightSettings())
      settings->spotDirection = (lightAt * -1.0f).normalized();
  }
  animateGrid();

  for (unsigned int h = 0; h < haloCount; ++h) {
    Billboard* b = halo(h);
    if (!b) break;
    const float fh = static_cast<float>(h);
    b->position = Vec3(0.16f * sinf(0.14123f * fh + 0.2f * T), 0.18f * cosf(0.314f * T + 0.1823f * fh),
                       0.03f * cosf(sinf(0.74342f * fh + 0.2f * T))) +
                  lightAt;
  }
  animateHalos();

  for (unsigned int i = 0; i < particleCount && particlesDrift; ++i) {
    Billboard* b = particle(i);
    if (!b) break;
    b->time = S;
    b->timeStep = dt;
    const Vec3 p = b->position * particleSampleScale;
    Vec3 flow(fs(0, p, 5), fs(1, p, 5), fs(2, p, 5));
    flow = flow * dt;
    flow.z = flow.z * particleZDamping;
    b->position = b->position + flow;
    animateParticle(*b, i);
  }
  afterParticles();
}

void RecipeScene::drawPasses() {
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
  Camera::endView();
  markScenePass(ScenePass::Blur);

  // Normal pass at full size.
  pool->lowRes = 0;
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
  time += deltaMs;
  S = time / 1000.0f;
  T = demoTimeMs / 1000.0f + timeOffset;
  dt = deltaMs / 1000.0f;

  animateCamera();
  moveLightHalosAndParticles();
  markScenePass(ScenePass::Animation);

  drawPasses();

  drawOverlays();
  markScenePass(ScenePass::Overlays);

  Camera::endView();
  app->renderTargets->lowRes = 0;
}
