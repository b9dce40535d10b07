#include "scenes/scene_borders_rollus.h"

#include <GL/glew.h>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/fade.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/render_target_draw.h"
#include "engine/texture_manager.h"
#include "scenes/scene_overlays.h"

namespace {

// Demo seconds (with the scene's offset) at which the span starts, and at which the look-at angles
// begin to settle.
constexpr float kSpanStart = 293.0f;
constexpr float kSettleStart = 297.5f;
constexpr float kSettleLength = 4.5f;

void materialsBeforeBackdrop(Material& normal, Material& glow, const TextureManager& textures) {
  rollingBackdropMaterials(normal, glow, textures, Vec3(0.4f, 0.74f, 1.82f), Vec3(1.15f, 0.66f, 0.3f), 2);
  normal.texScaleU[0] = normal.texScaleV[0] = 1.5f;
  cubeMapLayer(normal, 1, 2, textures);
  cubeMapLayer(glow, 1, 2, textures);
}

void materialsBeforeGrid(Material& normal, Material& glow, const TextureManager& textures) {
  rollingGridMaterials(normal, glow, textures, 0.05f);
}

float ringRadius() { return 20.0f + 10.0f * randomUnit(); }
float ringHeight() { return 20.0f + 15.0f * randomUnit(); }

// 8 x 10 x 4 boxes: 0.2904 apart along x, 0.88 along y and z.
Vec3 formationPosition(int c, int b, int a, int) {
  Vec3 p = Vec3(static_cast<float>(c) - 3.5f, static_cast<float>(b) - 4.5f, static_cast<float>(a) - 1.5f) * 0.88f;
  p.x = p.x * 0.33f;
  return p;
}

// Takes a second draw that has no weight in the scale.
Vec3 boxScale(int r3) {
  randomUnit();
  return Vec3(0.2f, 0.8f * (0.2f + 0.05f * r3 / 32767.0f), 0.2f);
}

// Four layers of 80 boxes; the first and the fourth share their colours.
unsigned int layerSeed(int i) { return 86347234u + static_cast<unsigned int>((i / 80) % 3); }

void boxColours(Material& normal, Material& glow, float s1, float s2, float s3) {
  const Vec3 offset = rollingColours(normal, glow, s1, s2, s3, 0.9f, 0.3f, 0.1f);
  glow.colourOffset = offset * 0.02f;
}

void speck(Billboard& b, unsigned int) { darkSpeck(b, 9.0f, 10.0f); }

RecipeSlots rollusSlots() {
  RecipeSlots s = rollingSlots("SceneBordersRollus", 320, 300, speck);
  s.timeOffset = 60.5f;
  s.indexTableSize = 330;
  s.beforeBackdrop = materialsBeforeBackdrop;
  s.backdropScale = Vec3(4.0f, 5.0f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 15.0f);
  s.noiseSeeds[0] = 108080;
  s.noiseSeeds[1] = 15421;
  s.noiseSeeds[2] = 13542;
  s.ringRadiusY = ringRadius;
  s.ringRadiusX = ringRadius;
  s.ringHeight = ringHeight;
  s.beforeGrid = materialsBeforeGrid;
  s.gridSeed = 13234;
  s.gridLoops = {8, 10, 4};
  s.gridPosition = formationPosition;
  s.gridMesh = "./models/cube.a3d";
  s.gridScale = boxScale;
  s.colourSeed = layerSeed;
  s.colourFormula = boxColours;
  rollingHaloSlots(s, 4, Vec3(4.0f, 2.0f, 5.0f), 0.45f);
  return s;
}

Fade rampOf(float start, float length) {
  Fade f;
  f.start = start;
  f.length = length;
  return f;
}

// A tint quad over the whole view, whatever the camera's field of view and the picture's aspect:
// drawn with identity matrices, so it spans the viewport edge to edge.
void tintWholeView(float c, float a) {
  render_target_draw::pushIdentityMatrices();
  glTranslatef(0.0f, 0.0f, 1.0f);  // the quad's z = -1 onto the middle of the depth range
  drawTintQuad(c, a);
  render_target_draw::popMatrices();
}

}  // namespace

SceneBordersRollus::SceneBordersRollus(DemoApp* demo, const std::string& key)
    : RollingScene(demo, key, FlowVariant::Rollus) {
  particleZDamping = 0.25f;
  glowPassLit = true;
  blurPasses = 6;
  lightScale = 0.22f;
  build(rollusSlots());
  makeRotationBases(1.0f);
}

SceneBordersRollus::~SceneBordersRollus() = default;

float SceneBordersRollus::formationWeight(float tau, float u, float s) {
  Fade f;
  f.start = 4.8f + u;
  const float length = 1.4f + s;
  f.length = length;
  const float alpha = f.smoothIn(tau, 1.0f, 1.0f);
  f.start = f.start + 0.75f * length;
  f.length = 0.2f * length;
  f.outStart = f.start + 0.2f * length;
  f.outLength = 0.2f * length;
  const float beta = f.smoothInOut(tau, 1.0f, 1.0f);
  return 1.0f - (beta + alpha);
}

float SceneBordersRollus::flashAt(float s) { return rampOf(15.0f, 1.5f).smoothIn(s, 1.0f, 1.0f); }

float SceneBordersRollus::blackFadeAt(float s) { return rampOf(20.0f, 1.0f).smoothIn(s, 1.0f, 1.0f); }

float SceneBordersRollus::titleSmearAt(float s) {
  return 1.0f - 0.996f * rampOf(15.0f, 4.0f).smoothIn(s, 1.0f, 2.0f);
}

void SceneBordersRollus::animateCamera() {
  Vec3 p = Vec3(0.08121234f, 0.013234f, 0.0423345f) * T;
  placeCamera(p, Vec3(12.32f, 2.42f, 8.2f), 8);
  const Fade settle = rampOf(kSettleStart, kSettleLength);
  p = p * 1.1f;
  camera->lookAtPitch = settle.smoothOut(T, 1.0f, 1.0f) * (232.0f * fs(0, p, 8)) - settle.smoothIn(T, 1.0f, 1.0f) * 150.0f;
  camera->lookAtYaw = settle.smoothOut(T, 1.0f, 1.0f) * (182.3f * fs(1, p, 4)) - settle.smoothIn(T, 1.0f, 1.0f) * 136.5f;
}

void SceneBordersRollus::animateGrid() {
  // The same draws in every frame: each box keeps its departure moment and ramp length.
  engineSrand(2323);
  const float tau = T - kSpanStart;
  const float clock = sceneClock();
  Vec3 sample;
  for (int k = 1; k <= cubeCount; ++k) {
    const Vec3 p0 = basePositions[k - 1];
    probes[3] = p0 + Vec3(1.5f, 0.0f, 0.0f);
    flowPosition(sample, probes[3], k, clock);
    probes[1] = p0 + Vec3(0.0f, 1.5f, 0.0f);
    flowPosition(sample, probes[1], k, clock);
    probes[2] = p0 + Vec3(0.0f, 0.0f, 1.5f);
    flowPosition(sample, probes[2], k, clock);
    Vec3 flowed = p0;
    flowPosition(sample, flowed, k, clock);

    const float u = randomUnit();
    const float s = randomSigned();
    const float w = formationWeight(tau, u, s);
    const Vec3 position = Vec3(p0.x, 0.25f * p0.y, p0.z) * w + flowed * (1.0f - w);
    probes[1] -= position;
    probes[2] -= position;
    probes[3] -= position;
    spinX = 7.0f * probes[3].lengthSquared();
    spinY = 4.0f * probes[1].lengthSquared();
    spinZ = 4.0f * probes[2].lengthSquared();

    Object3D* box = gridCube(k - 1);
    if (!box) continue;
    box->position = position;
    box->rotation = Vec3(spinX, spinY, spinZ) * (1.0f - w);
  }
}

void SceneBordersRollus::animateHalos() { orbitHalos(Vec3(1.6f, 1.8f, 0.3f)); }

void SceneBordersRollus::drawOverlays() {
  const float flash = flashAt(S);
  if (flash == 0.0f) return;
  const float zoom = rampOf(15.0f, 10.0f).smoothIn(S, 1.0f, 1.0f);

  OverlayFrameOptions frame;
  frame.alphaBlend = true;
  openOverlayFrame(frame);

  // A white flash fading out between S = 15 and 16.5, then from S = 20 a fade to black that stays.
  const float fade = blackFadeAt(S);
  if (fade == 0.0f) {
    tintWholeView(1.0f - flash, 1.0f - flash);
  } else {
    tintWholeView(0.0f, fade);
  }

  SmearedImage title;
  title.image = "zephb";
  title.visibility = 1.0f;
  title.zoom = zoom;
  title.smear = titleSmearAt(S);
  title.timeOrigin = 0.0f;
  title.sign = 1.0f;
  title.verticalGain = 2.2f;
  title.tint[0] = 0.22f;
  title.tint[1] = 0.3f;
  title.tint[2] = 0.5f;
  title.tintAlpha = 0.5f;
  title.blendSource = GL_SRC_ALPHA;
  title.blendDestination = GL_ONE;
  drawSmearedImage(*this, title);

  closeOverlayFrame();
}
