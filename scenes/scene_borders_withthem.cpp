/*
 * Builds the stick-block scene from withthemSlots. Each frame, a noise-driven camera aims at the
 * origin, the sticks drift through the noise field on the shifted scene time, the greetings are
 * written into the glow pass, and a black tint takes its alpha from fadeToBlack. Both the text and
 * the fade run on shiftedSceneTime.
 */
#include "scenes/scene_borders_withthem.h"

#include <GL/glew.h>

#include "engine/bitmap_font.h"
#include "engine/camera.h"
#include "engine/fade.h"
#include "framework/demo_app.h"
#include "scenes/scene_drift_field.h"
#include "scenes/scene_overlays.h"

// The text is one string drawn in a single call. Each entry sits on its own line, leading spaces
// shift it sideways, and the doubled newlines leave the gaps.
const char* const SceneBordersWiththem::kGreetings =
    "\n"
    "greetings to\n\n"
    "Velvet\n Shoal\n\n"
    "  Nine\n Owls\n\n"
    "Gloam\n\n"
    "Sable\n  Kettle\n\n"
    " Ember\nLoom\n\n\n"
    "  Driftmoth\n\n"
    " Fenlit\n\n"
    "Quillmarsh\n\n"
    "  Haloquist\n\n"
    " Saltgrove\n\n"
    "Marrow\n\n"
    "  Fernquake\n\n"
    " Umbrix\n\n"
    "Wicker\n\n"
    "  Cobaltmere\n\n"
    " Murmox\n\n"
    "Inkbram\n\n"
    "  Gravlin\n\n"
    " Tundrel\n\n"
    "Pixwhey\n\n"
    "  Moonsor\n\n"
    " Hushvane\n\n"
    "Thistle\n\n"
    "  Zincoak\n\n"
    "Glyffen\n\n"
    " Pellum\n\n"
    "Frostmoor\n\n"
    " Tallowcrane\n\n";

namespace {

RecipeSlots withthemSlots() {
  RecipeSlots s;
  s.className = "SceneBordersWiththem";
  s.indexTableSize = 460;
  s.materials.backdropColours = {Vec3(0.4f, 0.4f, 1.82f) * 0.35f, Vec3(0.56f, 0.74f, 1.526f) * 2.1f,
                                 Vec3(1.0f, 1.0f, 1.0f) * 0.15f, Vec3(0.3f, 0.46f, 1.15f) * 8.5f};
  useCubeMapLayers(s.materials, 2.0f);
  s.backdropScale = Vec3(7.5f, 7.5f, 1.0f) * 5.0f;
  s.backdropPosition = Vec3(0.0f, 0.0f, 10.0f);
  s.cubeCount = 450;
  s.grid = stickBlock();
  // One colour set per layer of sticks.
  s.colourPass = scaledColourPass(1445430, 225, 2.5f, 0.4f, 0.125f);
  s.halos = whiteHalos("bill_d2ch", Vec3(8.0f, 4.0f, 5.0f));
  s.particles.count = 100;
  s.particles.alpha = 0.75f;
  s.particles.colour = Vec3(0.05f, 0.11f, 0.33f);
  s.particles.lastDraw = ParticleRecipe::GlowSpread;
  s.timeOffset = 94.0f;
  s.sceneTimeShift = 16.0f;
  s.particleZDamping = 0.25f;
  s.blurPasses = 6;
  return s;
}

}  // namespace

SceneBordersWiththem::SceneBordersWiththem(DemoApp* demo, const std::string& key) : RecipeScene(demo, key) {
  build(withthemSlots());
}

SceneBordersWiththem::~SceneBordersWiththem() = default;

float SceneBordersWiththem::fadeToBlack(float u) { return Fade::ramp(34.0f, 1.0f).smoothIn(u, 1, 1); }

void SceneBordersWiththem::animateCamera() {
  const float T = demoTime;
  const Vec3 p(0.21234f * T, 0.03234f * T, 0.0723345f * T);
  camera->position = Vec3(2.32f * fs(0, p, 4), 2.2f * fs(1, p, 4), 7.2f * cubedMagnitude(fs(2, p, 4)) - 10.0f);
  // The look is recomputed from the new position, so the camera always faces the origin.
  camera->look = Vec3(0.0f, 0.0f, 0.0f) - camera->position;
}

void SceneBordersWiththem::animateGrid() { driftGridThroughNoise(*this, shiftedSceneTime(), false); }

void SceneBordersWiththem::drawIntoGlowPass() {
  // The glyphs are drawn textured, unlit and without depth testing, so the sticks neither light
  // nor hide them. These state changes are made before the font check.
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  BitmapFont* font = app->currentFont();
  if (!font) return;
  // The text rises 13.8 units per second of shifted time (2 x 6 x 1.15), starting from y = 3.59 at
  // u = 16. The first axis points along -x and the second along -y.
  font->setPlacement(Vec3(9.8f, 2.0f * 6.0f * (shiftedSceneTime() - 16.0f) * 1.15f + 3.59f, 7.0f), Vec3(-1.0f, 0.0f, 0.0f),
                     Vec3(0.0f, -1.0f, 0.0f));
  font->setColour(0.0f, 0.0f, 0.2f);
  font->setAlpha(1.0f);
  font->setMetrics(3.4f, 5.44f, 1.7f, 4.08f);
  // Three passes over the same glyphs.
  for (int pass = 0; pass < 3; ++pass) {
    // Resetting the cursor puts all three passes on the same spots.
    font->setCursor(0, 0);
    font->drawText(kGreetings, false, 0.0f, 0.0f, 1.0f, 1.0f, nullptr, 0.0f, 0);
  }
}

void SceneBordersWiththem::drawOverlays() { drawFullViewTint(0.0f, fadeToBlack(shiftedSceneTime())); }
