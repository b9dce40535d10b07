/*
 * Builds the title scene from withoutSlots and keeps a copy of every particle's position. The
 * constructor fills the copy, animateParticle refreshes it, and render writes it back after the
 * base render. animateHalos stores the frame's beat pulse, which animateParticle turns into each
 * particle's glow spread through glowSpreadAt. drawOverlays brings the title out of black and
 * fades it after S = 3.
 */
#include "scenes/scene_borders_without.h"

#include <cmath>

#include "engine/billboard.h"
#include "engine/camera.h"
#include "engine/fade.h"
#include "scenes/scene_beats.h"
#include "scenes/scene_cube_cloud.h"
#include "scenes/scene_overlays.h"

namespace {

RecipeSlots withoutSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithout";
  s.indexTableSize = 410;
  s.backdropScale = Vec3(5.0f, 5.0f, 1.0f) * 6.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 400;
  s.ring = closeRing(70);
  s.grid.loops = {10, 10, 4};
  s.grid.centre = Vec3(4.5f, 4.5f, 1.5f);
  s.grid.spread = 186.0f;
  s.colourPass = cloudColourPass(1993, 100, 0.075f, 0.3f, 0.15f, 0.015f);  // one palette per layer
  s.halos.count = 2;
  s.particles.count = 75;
  s.particles.size = {0.3f, 0.05f, DrawnRange::Signed};
  s.particles.place = Vec3(9.0f, 9.0f, 2.0f);
  s.particles.alpha = 0.75f;
  s.particles.colour = Vec3(0.25f, 0.12f, 0.12f);
  s.particles.glow = true;
  s.particles.lastDraw = ParticleRecipe::Dimming;
  s.particles.dimLevel = 1.5f;
  s.particles.dimDepth = 0.95f;
  s.timeOffset = 24.0f;
  s.particleZDamping = 0.1f;
  s.blurPasses = 8;
  return s;
}

constexpr double kPi = 3.14159265358979;

}  // namespace

SceneBordersWithout::SceneBordersWithout(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  build(withoutSlots());
  // The saved positions are filled before any frame, so the first render has something to restore.
  // particleCount must stay within the array's 600.
  for (unsigned int n = 0; n < particleCount; ++n) {
    if (Billboard* b = particle(n)) savedParticlePositions[n] = b->position;
  }
}

SceneBordersWithout::~SceneBordersWithout() = default;

float SceneBordersWithout::beatPulse(float t) { return beatTrainPulse(t, {53.4f, 54.25f, 11, 1.0f, 1.0f}); }

float SceneBordersWithout::glowSpreadAt(float beat, float s, float r) {
  // The sine's argument is 3 pi s + pi r, giving a period of 2/3 s with a phase that shifts with
  // r, and dividing by r + 1 weakens the spread far out. With pulse 1, s = 0 and r = 0.5 the
  // spread is 2.5 / 1.5, about 1.67; pulse 0 gives 0.
  return static_cast<float>(0.5 * (5.0f * beat * std::sin(1.5 * kPi * 2.0f * s + kPi * r)) / (r + 1.0f));
}

void SceneBordersWithout::render(int demoTimeMs, int deltaMs) {
  // The base render runs with the positions as they stand. Each particle is then put back at its
  // saved position: the one animateParticle last recorded, or the constructor's for a particle not
  // yet animated.
  RecipeScene::render(demoTimeMs, deltaMs);
  for (unsigned int n = 0; n < particleCount; ++n) {
    if (Billboard* b = particle(n)) b->position = savedParticlePositions[n];
  }
}

void SceneBordersWithout::animateCamera() {
  const Vec3 p = Vec3(0.01234f, 0.03234f, 0.023345f) * demoTime;
  camera->zoom = 0.52f + 0.32f * fs(0, p, 7);
  camera->roll = 173.2f * fs(1, p, 7);
  camera->position = Vec3(0.0f, 0.0f, -10.0f + 6.2f * fs(2, p, 7));
}

void SceneBordersWithout::animateGrid() {
  const float k1 = Fade::ramp(16.0f, 6.0f).smoothIn(sceneTime, 1, 1);
  const float k2 = Fade::ramp(6.0f, 5.0f).smoothIn(sceneTime, 1, 1);
  scatterCubes(*this, k1, k2, {0.00003f, 0.3f, 0.7f, 0.0f, {7, 6, 7}});
}

void SceneBordersWithout::animateHalos() {
  // The halos keep their size; the beat pulse of this frame drives the particles' glow copies.
  pulse = beatPulse(demoTime);
}

void SceneBordersWithout::animateParticle(Billboard& particle, unsigned int index) {
  const Vec3& p = particle.position;
  savedParticlePositions[index] = p;
  // r is half the xy length, so a particle at (3, 4) gets r = 2.5.
  const float r = 0.5f * std::sqrt(p.x * p.x + p.y * p.y);
  particle.glowSpread = glowSpreadAt(pulse, sceneTime, r);
}

void SceneBordersWithout::drawOverlays() {
  const float S = sceneTime;
  const float v = Fade::ramp(3.0f, 1.5f).smoothOut(S, 1, 1);
  // v holds 1 until S = 3 and reaches 0 by S = 4.5; after that nothing is drawn.
  if (v == 0.0f) return;

  OverlayFrameOptions frame;
  frame.zShift = 0.667f;
  frame.alphaBlend = true;
  openOverlayFrame(frame);
  // Black until S = 2, fading out by S = 3.
  drawTintQuad(0.0f, Fade::ramp(2.0f, 1.0f).smoothOut(S, 1, 1));
  drawSmearedImage(*this, titleImage(v, Fade::ramp(0.0f, 10.0f).smoothOut(S, 1, 1),
                                     1.0f - 0.996f * Fade::ramp(0.0f, 1.0f).smoothIn(S, 1, 2)));
  closeOverlayFrame();
}
