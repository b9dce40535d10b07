/*
 * Moves the finale's 320 boxes from a flat formation into the flow field and lays the closing
 * overlays over them. rollusSlots fills the recipe that the constructor builds. Each frame,
 * animateGrid reseeds the generator, draws each box's departure numbers, weights the box through
 * formationWeight and turns it by its flowed neighbours. Meanwhile animateCamera hands the look-at
 * angles over from noise to fixed values, and drawOverlays stacks the flash, the black fade and
 * the title from S = 15.
 */
#include "scenes/scene_borders_rollus.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/fade.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "scenes/scene_overlays.h"

namespace {

// Demo seconds (with the scene's offset) at which the span starts, and at which the look-at angles
// begin to settle.
constexpr float kSpanStart = 293.0f;
constexpr float kSettleStart = 297.5f;
constexpr float kSettleLength = 4.5f;

RecipeSlots rollusSlots() {
  RecipeSlots s = rollingSlots("SceneBordersRollus", 320, 300, Vec3(9.0f, 9.0f, 10.0f), 0.22f);
  s.indexTableSize = 330;
  MaterialRecipe& m = s.materials;
  m.layerCount = 2;
  m.normalLayers[0].texScale = 1.5f;
  m.normalLayers[1] = m.glowLayers[1] = {2, "cubemap.bill", 1.0f, false, true};
  s.backdropScale = Vec3(4.0f, 5.0f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 15.0f);
  s.noiseSeeds[0] = 108080;
  s.noiseSeeds[1] = 15421;
  s.noiseSeeds[2] = 13542;
  s.ring.radiusY = s.ring.radiusX = {20.0f, 10.0f};
  s.ring.height = {20.0f, 15.0f};
  // 8 x 10 x 4 boxes: 0.2904 apart along x, 0.88 along y and z.
  s.grid.seed = 13234;
  s.grid.loops = {8, 10, 4};
  s.grid.centre = Vec3(3.5f, 4.5f, 1.5f);
  s.grid.spacing = Vec3(0.88f, 0.88f, 0.88f);
  s.grid.stretchX = 0.33f;
  s.grid.scale = Vec3(0.2f, 0.8f, 0.2f);
  s.grid.extraDraws = 1;  // drawn after r3; it has no weight in the scale
  // Four layers of 80 boxes; the first and the fourth share their colours.
  s.colourPass = scaledColourPass(86347234, 80, 0.9f, 0.3f, 0.1f);
  s.colourPass->glowOffset = s.colourPass->normalOffset;
  s.colourPass->glowOffset->factor = 0.02f;
  s.halos = whiteHalos("bill_d2ch", Vec3(4.0f, 2.0f, 5.0f), 4, 0.45f);
  s.timeOffset = 60.5f;
  s.particleZDamping = 0.25f;
  s.blurPasses = 6;
  return s;
}

Vec3 flowSample(const Vec3& p, int, float t) {
  return Vec3(0.012f * 1.2f * p.x + 0.014f * t + 10.0f, 3.3f * cosf(0.42f * p.y) + 10.0f,
              8.321f * sinf(0.02f * 11.2f * p.z + 0.004112f * t) + 0.00323f * t + 10.0f);
}

}  // namespace

const FlowField SceneBordersRollus::kFlowField = {flowSample, 6.5f};

SceneBordersRollus::SceneBordersRollus(DemoApp* demo, const std::string& key)
    : RollingScene(demo, key, kFlowField) {
  build(rollusSlots());
}

SceneBordersRollus::~SceneBordersRollus() = default;

// With u = 0.5 and s = 0, the departure ramps from tau 5.3 to 6.7 and the overshoot window opens
// at 6.35 for 0.28 s. Because the result is 1 - (alpha + beta), it falls below 0 whenever the two
// terms together pass 1.
float SceneBordersRollus::formationWeight(float tau, float u, float s) {
  const float start = 4.8f + u;
  const float length = 1.4f + s;
  const float alpha = Fade::ramp(start, length).smoothIn(tau, 1.0f, 1.0f);
  // The overshoot, three quarters into the departure.
  const float bounceStart = start + 0.75f * length;
  const float bounceLength = 0.2f * length;
  const Fade overshoot = Fade::envelope(bounceStart, bounceStart + bounceLength, bounceLength, bounceLength);
  const float beta = overshoot.smoothInOut(tau, 1.0f, 1.0f);
  return 1.0f - (beta + alpha);
}

float SceneBordersRollus::flashAt(float s) { return Fade::ramp(15.0f, 1.5f).smoothIn(s, 1.0f, 1.0f); }

float SceneBordersRollus::blackFadeAt(float s) { return Fade::ramp(20.0f, 1.0f).smoothIn(s, 1.0f, 1.0f); }

float SceneBordersRollus::titleSmearAt(float s) {
  return 1.0f - 0.996f * Fade::ramp(15.0f, 4.0f).smoothIn(s, 1.0f, 2.0f);
}

void SceneBordersRollus::animateCamera() {
  const float T = demoTime;
  Vec3 p = Vec3(0.08121234f, 0.013234f, 0.0423345f) * T;
  placeCamera(p, Vec3(12.32f, 2.42f, 8.2f), 8);
  const Fade settle = Fade::ramp(kSettleStart, kSettleLength);
  // p is scaled only after placeCamera has used it, so the look-at noise reads 10% further along
  // the same path than the position noise.
  p = p * 1.1f;
  // The two weights are smoothOut and smoothIn of one ramp. Before 297.5 the noise angles rule,
  // from 302 the fixed -150 and -136.5 hold, and in between the two blend.
  const float wandering = settle.smoothOut(T, 1.0f, 1.0f);
  const float settled = settle.smoothIn(T, 1.0f, 1.0f);
  camera->lookAtPitch = wandering * (232.0f * fs(0, p, 8)) - settled * 150.0f;
  camera->lookAtYaw = wandering * (182.3f * fs(1, p, 4)) - settled * 136.5f;
}

void SceneBordersRollus::animateGrid() {
  // The same draws in every frame: each box keeps its departure moment and ramp length.
  engineSrand(2323);
  const float tau = demoTime - kSpanStart;
  const float clock = sceneTime;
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
    // The formation point squashes the base y to a quarter, so a base y of 4 stands at 1. A w
    // below 0 carries the box past its flowed point.
    const Vec3 position = Vec3(p0.x, 0.25f * p0.y, p0.z) * w + flowed * (1.0f - w);
    probes[1] -= position;
    probes[2] -= position;
    probes[3] -= position;
    // The turn magnitudes are the squared distances from the blended position to the three flowed
    // neighbours, weighted 7 along x and 4 along y and z.
    spinX = 7.0f * probes[3].lengthSquared();
    spinY = 4.0f * probes[1].lengthSquared();
    spinZ = 4.0f * probes[2].lengthSquared();

    Object3D* box = gridCube(k - 1);
    if (!box) continue;
    box->position = position;
    // Scaling by 1 - w gives no turn in the formation, the full turn on the flow point, and more
    // turn while the box overshoots.
    box->rotation = Vec3(spinX, spinY, spinZ) * (1.0f - w);
  }
}

void SceneBordersRollus::animateHalos() { orbitHalos(Vec3(1.6f, 1.8f, 0.3f)); }

void SceneBordersRollus::drawOverlays() {
  const float S = sceneTime;
  const float flash = flashAt(S);
  if (flash == 0.0f) return;
  const float zoom = Fade::ramp(15.0f, 10.0f).smoothIn(S, 1.0f, 1.0f);

  OverlayFrameOptions frame;
  frame.alphaBlend = true;
  openOverlayFrame(frame);

  // A white flash fading out between S = 15 and 16.5, then from S = 20 a fade to black that stays.
  const float fade = blackFadeAt(S);
  // The flash is over at 16.5, before the fade starts at 20, so one branch suffices. The tint runs
  // from white at S = 15 to clear at 16.5, later to black with alpha fade, and the title is drawn
  // over either.
  if (fade == 0.0f) {
    drawWholeViewTint(1.0f - flash, 1.0f - flash);
  } else {
    drawWholeViewTint(0.0f, fade);
  }
  drawSmearedImage(*this, titleImage(1.0f, zoom, titleSmearAt(S)));

  closeOverlayFrame();
}
