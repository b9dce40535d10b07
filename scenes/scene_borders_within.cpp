/*
 * Builds the cube-cloud scene from withinSlots and drives it each frame. scatterCubes spreads the
 * 420 cubes under two ramps that run back to back. animateHalos computes the beat pulse and stores
 * it in pulse, and blurAmount reads that stored value, so the halo swell and the glow blur follow
 * the same beats. drawOverlays draws two timed credits through drawCredit, each a white flash
 * opening onto a smeared image.
 */
#include "scenes/scene_borders_within.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/fade.h"
#include "scenes/scene_beats.h"
#include "scenes/scene_cube_cloud.h"
#include "scenes/scene_overlays.h"

namespace {

RecipeSlots withinSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWithin";
  s.indexTableSize = 430;
  s.backdropScale = Vec3(2.5f, 6.0f, 1.0f) * 6.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 420;
  s.noiseSeeds[0] = 111;
  s.noiseSeeds[1] = 121;
  s.noiseSeeds[2] = 131;
  s.ring.count = 60;
  s.grid.loops = {5, 12, 7};
  s.grid.centre = Vec3(2.0f, 5.5f, 3.0f);
  s.colourPass = cloudColourPass(1993, 60, 0.05f, 0.1f, 0.05f, 0.01f);  // one palette per layer
  s.halos.count = 2;
  s.halos.size = Vec3(8.0f, 4.0f, 5.0f) * 1.5f;
  s.particles.count = 150;
  s.particles.reseed = false;  // the particles' draws follow the halos'
  s.particles.place = Vec3(10.0f, 10.0f, 10.0f);
  s.timeOffset = 34.0f;
  s.particleZDamping = 0.25f;
  s.glowPassLit = false;
  s.blurPasses = 8;
  return s;
}

}  // namespace

SceneBordersWithin::SceneBordersWithin(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  build(withinSlots());
}

SceneBordersWithin::~SceneBordersWithin() = default;

float SceneBordersWithin::beatPulse(float t) {
  return beatTrainPulse(t, {42.6625f, 43.5125f, 33, 0.9f, 1.0f});
}

float SceneBordersWithin::haloFactor(float beat) {
  // The sixth power keeps the swell to the top of each beat: the factor is 0.75 at pulse 0, 5 at
  // pulse 1, and about 0.82 at pulse 0.5.
  return 0.75f + 4.25f * static_cast<float>(std::pow(beat, 6.0));
}

float SceneBordersWithin::blurAmountFor(float beat) const {
  // A full pulse lowers the blur by 0.333, while a pulse of 0.5 lowers it by only about 0.01.
  return glowBlurAmount - 0.333f * static_cast<float>(std::pow(beat, 5.0));
}

void SceneBordersWithin::animateCamera() {
  const Vec3 p = Vec3(0.01234f, 0.03234f, 0.023345f) * demoTime;
  Vec3 position(0.0f, 0.0f, -10.0f);
  position.x += 3.72f * fs(0, p, 7);
  position.y += 3.2f * fs(1, p, 7);
  position.z += 5.2f * fs(2, p, 7);
  camera->position = position;
}

void SceneBordersWithin::animateGrid() {
  // k2 ramps over scene time 4.5 to 12 and k1 over 12 to 20, so the two stages follow each other
  // without overlapping.
  const float k1 = Fade::ramp(12.0f, 8.0f).smoothIn(sceneTime, 1, 1);
  const float k2 = Fade::ramp(4.5f, 7.5f).smoothIn(sceneTime, 1, 1);
  scatterCubes(*this, k1, k2, {0.001f, 0.7f, 1.0f, 0.02f, {6, 7, 6}});
}

void SceneBordersWithin::animateHalos() {
  pulse = beatPulse(demoTime);
  const Vec3 size = Vec3(8.0f, 4.0f, 5.0f) * haloFactor(pulse);
  setHaloSizes(*this, size);
}

float SceneBordersWithin::blurAmount() { return blurAmountFor(pulse); }

void SceneBordersWithin::drawCredit(float start, float hideStart, const char* image, float timeOrigin,
                                    float sign) {
  const float S = sceneTime;
  const float k = Fade::ramp(start, 0.33f).smoothIn(S, 1, 1);
  // Before start the credit draws nothing, not even the overlay frame.
  if (k == 0.0f) return;
  OverlayFrameOptions frame;
  frame.zShift = 0.67f;
  openOverlayFrame(frame);
  // A white flash fading within 0.33 s, blended as the composite (or the previous image) left it.
  drawTintQuad(1.0f - k, 1.0f - k);

  SmearedImage credit;
  credit.image = image;
  credit.visibility = Fade::ramp(hideStart, 0.5f).smoothOut(S, 1, 1);
  credit.zoom = Fade::ramp(start, 2.5f).smoothIn(S, 1, 1);
  // The streaks shrink from smear 1 to 0.05 within 0.5 s of the flash, while the zoom takes 2.5 s
  // and the fade-out waits for hideStart.
  credit.smear = 1.0f - 0.95f * Fade::ramp(start, 0.5f).smoothIn(S, 1, 2);
  credit.timeOrigin = timeOrigin;
  credit.sign = sign;
  credit.verticalGain = 1.2f;
  credit.tint = Vec3(0.66f, 0.9f, 1.5f);
  credit.tintAlpha = 0.75f;  // layers blended with the default (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)
  drawSmearedImage(*this, credit);
  closeOverlayFrame();
}

void SceneBordersWithin::drawOverlays() {
  // Each credit shows for 2.25 s before its 0.5 s fade. Each time origin sits 10 s before its
  // start, and the two signs are opposite.
  drawCredit(20.0f, 22.25f, "oj", 10.0f, 1.0f);
  drawCredit(23.7f, 25.95f, "uz", 13.7f, -1.0f);
}
