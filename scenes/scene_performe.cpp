/*
 * Fills the shared recipe's slots for the bone wall and overrides two per-frame hooks. The grid
 * hook never moves a bone: it only turns each one about z and y by noise sampled at its position
 * plus a drift of demo time. The overlay shows the logo and the credit image, each while its fade
 * is above 0, as 15 copies jittered by fresh random draws every frame. The jitter shrinks as the
 * fades rise.
 */
#include "scenes/scene_performe.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/fade.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/texture_manager.h"
#include "framework/demo_app.h"
#include "scenes/scene_overlays.h"

namespace {

// The wall of bones: h = 1 + 7 r3 / 32767 tall, 2 (9 - h) / 9 wide and deep.
Vec3 boneScale(int r3, float) {
  // For r3 = 0 a bone is 1 tall and 2 * 8 / 9 = 1.78 wide; for r3 = 32767 it is 8 tall and 2 / 9 =
  // 0.22 wide, so taller bones are thinner.
  const float h = 1.0f + 7.0f * r3 / 32767.0f;
  const float w = 2.0f * (9.0f - h) / 9.0f;
  return Vec3(w, h, w);
}

RecipeSlots performeSlots() {
  RecipeSlots s;
  s.className = "ScenePerforme";
  // At least cubeCount + 1 = 257 entries are needed; build keeps the larger figure, 261.
  s.indexTableSize = 261;

  MaterialRecipe& m = s.materials;
  m.backdropColours = {Vec3(0.6f, 0.8f, 1.142f) * 0.75f, Vec3(0.56f, 0.74f, 1.1526f) * 5.1f,
                       Vec3(1.0f, 1.0f, 1.0f) * 0.05f, Vec3(1.55f, 0.76f, 0.3f) * 1.5f};
  m.layerCount = 3;
  m.normalLayers[0] = {1, "tarvish"};
  m.glowLayers[0] = {1, "solidnoisebump"};
  m.normalLayers[1] = m.glowLayers[1] = {1, "billbig", 1.0f, true};
  m.normalLayers[2] = {2, "cubemap.bill", 1.0f, false, true};
  m.glowLayers[2] = {1, "cubemap.bill", 1.0f, false, true};
  m.gridColours = {Vec3(0.25f, 0.25f, 0.25f) * 0.75f, Vec3(0.5f, 0.5f, 0.5f) * 5.1f,
                   Vec3(0.9f, 1.0f, 1.0f) * 0.0f, Vec3(0.45f, 0.5f, 0.5f) * 1.0f};
  m.gridGlowTexScale = 2.0f;

  s.backdropScale = Vec3(8.0f, 8.0f, 1.0f) * 3.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 3.0f);
  s.cubeCount = 256;
  s.noiseLog2Size = 5;
  s.noiseSeeds[0] = 2442;
  s.noiseSeeds[1] = 43243;
  s.noiseSeeds[2] = 5234;
  s.ring.count = 100;
  s.grid.loops = {16, 16, 1};
  s.grid.centre = Vec3(7.5f, 7.5f, 0.0f);
  // With centre 7.5 and spacing 3, the 16 x 16 bones spread from -22.5 to 22.5 in x and y.
  s.grid.spacing = Vec3(3.0f, 3.0f, 3.0f);
  s.grid.mesh = "./models/boney.a3d";
  s.grid.scaleFormula = boneScale;
  s.halos.count = 3;
  s.halos.reseed = false;  // the halo draws follow the grid's
  s.halos.alpha = 0.7f;
  s.halos.brightness = 0.265f;
  s.particles.count = 400;
  s.particles.place = Vec3(29.0f, 29.0f, 3.0f);
  s.particles.depthShift = -5.0f;
  s.particles.alpha = 0.75f;
  s.particles.glow = true;
  s.particles.lastDraw = ParticleRecipe::GlowSpread;
  s.particles.glowSpreadPerDraw = 0.1f;
  return s;
}

}  // namespace

ScenePerforme::ScenePerforme(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  build(performeSlots());
}

ScenePerforme::~ScenePerforme() = default;

float ScenePerforme::logoFade(float s) { return Fade::envelope(15.8f, 16.2f, 0.1f, 0.1f).smoothInOut(s, 1, 1); }

float ScenePerforme::creditFade(float s) {
  return Fade::envelope(21.4f, 22.5f, 0.5f, 0.15f).smoothInOut(s, 1, 1);
}

void ScenePerforme::animateGrid() {
  const float T = demoTime;
  const Vec3 drift(0.33233f * T + 100.0f, 0.12312233f * T + 100.0f, 0.03128523f * T + 100.0f);
  for (int k = 0; k < cubeCount; ++k) {
    Object3D* cube = gridCube(k);
    if (!cube) continue;
    const Vec3 p = cube->position + drift;
    // cube->position is the base position buildGrid set, and this hook never changes it, so each
    // bone's sample moves only with the drift. Both angles read noise 0, with 5 and 6 octaves.
    cube->rotation.z = 32.34f * fs(0, p, 5);
    cube->rotation.y = 36.34f * fs(0, p, 6);
  }
}

void ScenePerforme::drawOverlays() {
  const float S = sceneTime;
  const float f1 = logoFade(S);
  const float f2 = creditFade(S);
  // With both fades at 0 the frame is never opened and no GL state changes.
  if (f1 == 0.0f && f2 == 0.0f) return;

  OverlayFrameOptions frame;
  frame.alphaBlend = true;
  frame.texturing = true;
  openOverlayFrame(frame);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  if (f1 != 0.0f) {
    // The logo climbs 0.1 units per second of scene time from -0.5 at 15.8 s, tipped 32 degrees
    // about x; GL_ADD adds the texel to the quad colour.
    glTranslatef(0.025f, 0.1f * (S - 15.8f) - 0.5f, -1.25f);
    glRotatef(32.0f, 1.0f, 0.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, app->textures->textureId("corvane"));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  }
  if (f2 != 0.0f) {
    // The credit image moves 0.075 units per second left and up from (0.55, -0.15) at 21.4 s.
    glTranslatef(0.55f - 0.075f * (S - 21.4f), 0.075f * (S - 21.4f) - 0.15f, -1.75f);
    glRotatef(24.0f, 0.2f, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, app->textures->textureId("ek"));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glScalef(1.5f, 0.5f, 1.0f);
  const float f = f1 + f2;
  // j sets the jitter as (1 - f)^4 + 0.0025: 1.0025 at f = 0, 0.065 at f = 0.5 and 0.0025 at f =
  // 1, so the copies gather as the image fades in.
  const float j = static_cast<float>(std::pow(1.0f - f1 - f2, 4.0)) + 0.0025f;
  for (int layer = 0; layer < 15; ++layer) {
    glPushMatrix();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Two fresh signed draws per layer per frame: copies move 5 j b across and j a up, so the
    // spread is five times wider across than up.
    const float a = randomSigned();
    const float b = randomSigned();
    glTranslatef(5.0f * j * b, j * a, 0.0f);
    glColor4f(0.22f, 0.3f, 0.5f, 0.5f * f);
    drawImageQuad(1.05f);
    glColor4f(0.02f, 0.02f, 0.02f, 0.75f * f);
    drawImageQuad(1.0f);
    glPopMatrix();
  }
  // The close pops every translation, rotation and scale made since the frame opened.
  closeOverlayFrame();
}
