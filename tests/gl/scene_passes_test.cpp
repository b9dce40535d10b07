// Which passes every timeline scene runs, with which numbers, read from what its frame sends to
// OpenGL: the glow pass lit or not (and the one scene's text drawn into it), the glow blur's passes
// and amount (from the spread of each pass's taps) and tap alpha, the composite's blend, and the
// overlays in order (tint quads with their colour, smeared or jittered images with their layer
// count, colours, blend, depth and stretch).
//
// Each scene is drawn at a few scene times of a straight run, edge moments of its overlays and beat
// pulses included, first with its own parameter defaults and then as the program shows it, with the
// script's values and flow charts. The expected numbers are worked out by hand from the scenes'
// envelopes, beat lists and pulse blocks; the derivations are next to the tables.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/capabilities.h"
#include "engine/gradient_noise.h"
#include "engine/render_target_pool.h"
#include "engine/texture_manager.h"
#include "engine/vec3.h"
#include "framework/main_demo.h"
#include "framework/scene.h"
#include "scenes/scene_recipe.h"
#include "support/recorded_glow_blur.h"
#include "support/scene_checks.h"
#include "support/scene_harness.h"
#include "support/scene_pass_recorder.h"

namespace {

const float kUnchecked = std::numeric_limits<float>::quiet_NaN();
// Four taps at the glow blur's tap alpha with the default alpha scale 1 and no fade: 1.015625 / 4.
const float kTapAlpha = 0.25390625f;

enum Blend { Unchecked, AlphaOver, AlphaAdd, Additive, Squares };

struct BlendFactors {
  GLenum source, destination;
};
BlendFactors factorsOf(Blend blend) {
  switch (blend) {
    case AlphaOver: return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    case AlphaAdd: return {GL_SRC_ALPHA, GL_ONE};
    case Additive: return {GL_ONE, GL_ONE};
    case Squares: return {GL_SRC_COLOR, GL_DST_COLOR};
    default: return {0, 0};
  }
}

// How a smeared image's layers are stretched: layer i by ((sign 0.2 na + i / 25) smear 10.5 + 1,
// gain nb smear + 1) with na, nb the scene's noise at points that move with S - timeOrigin.
struct Smear {
  float smear = kUnchecked;  // m
  float timeOrigin = 0;
  float sign = 1;
  float gain = 1;
};

// One overlay item: a tint quad (colour (c, c, c, a)) or an image drawn in layers, each layer a
// quad of half-size 1.05 in the tint colour and one of half-size 1 in dark grey.
struct OverlayItem {
  bool image = false;
  float c = 0, a = 0;                    // tint quad
  std::string name;                      // image: registry name
  int layers = 0;
  float tint[4] = {0, 0, 0, 0};          // colour of the wider quad of a layer
  float darkAlpha = 0;                   // alpha of the (0.02, 0.02, 0.02) quad
  Smear smear;
  Blend blend = Unchecked;
  float depth = kUnchecked;              // the quads' shift along z (modelview translation)
};

OverlayItem tint(float c, float a, Blend blend, float depth = kUnchecked) {
  OverlayItem item;
  item.c = c;
  item.a = a;
  item.blend = blend;
  item.depth = depth;
  return item;
}

OverlayItem layers(const std::string& name, int count, const float (&colour)[4], float darkAlpha,
                   Blend blend, float depth = kUnchecked, Smear smear = Smear()) {
  OverlayItem item;
  item.image = true;
  item.name = name;
  item.layers = count;
  for (int i = 0; i < 4; ++i) item.tint[i] = colour[i];
  item.darkAlpha = darkAlpha;
  item.blend = blend;
  item.depth = depth;
  item.smear = smear;
  return item;
}

// One frame and what it must show: the blur's amount and tap alpha and the overlays in drawing
// order.
struct Moment {
  int ms;  // the scene time of a straight run (own defaults) or the demo time (with the script)
  float amount;
  float tapAlpha;
  std::vector<OverlayItem> overlays;
};

struct ScenePasses {
  std::string key;
  bool glowLit;
  int blurPasses;
  bool glowText;               // text drawn three times into the glow pass, and only there
  std::vector<Moment> own;     // scene times, the scene's own defaults: composite squares
  std::vector<Moment> script;  // demo times, with velmora.scr: composite additive
};

// ---- What the scenes must do --------------------------------------------------------------------
//
// Own defaults: glowBlurAmount 0.45, glowBlurMode 0 (composite mode 3, squares), alpha scale 1, no
// fade: tap alpha 1.015625 / 4.
//
// With the script every scene's glowBlurMode is 1 (composite mode 2, additive), and glowBlurAmount
// = 0.4 + 0.12 p with p a pulse block of period 0.46875 s that rises over 0.02 s, holds over 0.04 s
// and falls over 0.3 s: 0.04 s after the start of a period p = 1 (amount 0.52), 0.4 s after it p = 0
// (amount 0.4). The demo times below are such moments of each scene's pulse (start + 0.46875 k +
// 0.04 or + 0.4, on whole milliseconds), away from the scene's own beats and overlays. The tap
// alpha is (1 - b f) ((1 - b) + b e) 1.015625 / 4 with amount b, fade f and alpha scale e, each as
// the script's charts give them at that moment.

const float kCredit[4] = {0.22f, 0.3f, 0.5f, 0.5f};        // ScenePerforme's images at full strength
const float kCreditHalf[4] = {0.22f, 0.3f, 0.5f, 0.25f};   // ... at half strength
const float kTitle[4] = {0.22f, 0.3f, 0.5f, 0.5f};         // the title image, visibility 1
const float kTitleHalf[4] = {0.22f, 0.3f, 0.5f, 0.25f};    // ... visibility 0.5
const float kCool[4] = {0.66f, 0.9f, 1.5f, 0.75f};         // bordersWithin's credits, visibility 1
const float kCoolHalf[4] = {0.66f, 0.9f, 1.5f, 0.375f};    // ... visibility 0.5

std::vector<ScenePasses> allScenes() {
  return {
      // Logo f1 = smoothInOut(15.8, out 16.2, 0.1, 0.1), credit f2 = smoothInOut(21.4, out 22.5,
      // 0.5, 0.15): half way up the logo's ramp (15.85) f = 0.5, at 16 f = 1; the credit is full at
      // 22 and half way down at 22.575; 15 layers, alphas 0.5 f and 0.75 f.
      {"performe", true, 7, false,
       {{10000, 0.45f, kTapAlpha, {}},
        {15850, 0.45f, kTapAlpha, {layers("corvane", 15, kCreditHalf, 0.375f, AlphaOver)}},
        {16000, 0.45f, kTapAlpha, {layers("corvane", 15, kCredit, 0.75f, AlphaOver)}},
        {22000, 0.45f, kTapAlpha, {layers("ek", 15, kCredit, 0.75f, AlphaOver)}},
        {22575, 0.45f, kTapAlpha, {layers("ek", 15, kCreditHalf, 0.375f, AlphaOver)}},
        {22700, 0.45f, kTapAlpha, {}}},
       // pulse from 0 s: on 9.375 + 0.04, off 9.375 + 0.4; alpha scale 1.
       {{9415, 0.52f, kTapAlpha, {}}, {9775, 0.4f, kTapAlpha, {}}}},

      // Overlay while v = smoothOut(3, 1.5) > 0, frame shifted by 0.667: black tint a =
      // smoothOut(2, 1), then "zephb" in 25 additive layers, alphas 0.5 v and 0.75 v, shifted by
      // 0.15 z - 0.1 with z = smoothOut(0, 10): at S = 1, 2.5, 3.75 z = 0.975528, 0.853553,
      // 0.691342; smear 1 - 0.996 smoothIn(0, 1, power 2) = 0.004 from S = 1.
      {"bordersWithout", true, 8, false,
       {{1000, 0.45f, kTapAlpha,
         {tint(0, 1, AlphaOver, 0.667f),
          layers("zephb", 25, kTitle, 0.75f, AlphaAdd, 0.667f + 0.15f * 0.975528f - 0.1f, {0.004f, 0, 1, 2.2f})}},
        {2500, 0.45f, kTapAlpha,
         {tint(0, 0.5f, AlphaOver, 0.667f),
          layers("zephb", 25, kTitle, 0.75f, AlphaAdd, 0.667f + 0.15f * 0.853553f - 0.1f, {0.004f, 0, 1, 2.2f})}},
        {3750, 0.45f, kTapAlpha,
         {tint(0, 0, AlphaOver, 0.667f),
          layers("zephb", 25, kTitleHalf, 0.375f, AlphaAdd, 0.667f + 0.15f * 0.691342f - 0.1f, {0.004f, 0, 1, 2.2f})}},
        {5000, 0.45f, kTapAlpha, {}}},
       // pulse from 27.1875 s: on 37.5 + 0.04, off 37.5 + 0.4; alpha scale 0.85 + 0.15 p.
       {{37540, 0.52f, 1.0f * kTapAlpha, {}}, {37900, 0.4f, 0.94f * kTapAlpha, {}}}},

      // Blur amount 0.45 - 0.333 pulse^5, pulse the two beat trains at T = demo + 34 (S = 10:
      // 0.135033; S = 22.5: 0.667078; S = 25.26: 0.770990; from T = 104.9125 on: 0). Two credit
      // blocks, frame shifted by 0.67: a white tint c = a = 1 - smoothIn(start, 0.33) drawn with the
      // blend the composite left (block 1) or the previous image left (block 2, alpha over), then
      // 25 layers (alpha over), alphas 0.75 v, v = smoothOut(22.25 or 25.95, 0.5), shift
      // 0.67 + 0.15 z - 0.1 with z = smoothIn(start, 2.5) (0.0107095 at 0.165 s, 1 at 2.5 s, 0.689890
      // at 1.56 s), smear 1 - 0.95 smoothIn(start, 0.5, power 2) (0.972472 at 0.165 s, then 0.05).
      // Once v is 0 the layers change no pixel; the tint quad is still drawn.
      {"bordersWithin", false, 8, false,
       {{10000, 0.45f - 0.333f * 0.0000448947f, kTapAlpha, {}},
        {20165, 0.45f, kTapAlpha,
         {tint(0.5f, 0.5f, Squares, 0.67f),
          layers("oj", 25, kCool, 0.75f, AlphaOver, 0.67f + 0.15f * 0.0107095f - 0.1f, {0.972472f, 10, 1, 1.2f})}},
        {22500, 0.45f - 0.333f * 0.1320941f, kTapAlpha,
         {tint(0, 0, Squares, 0.67f), layers("oj", 25, kCoolHalf, 0.375f, AlphaOver, 0.72f, {0.05f, 10, 1, 1.2f})}},
        {23865, 0.45f, kTapAlpha,
         {tint(0, 0, Squares, 0.67f), tint(0.5f, 0.5f, AlphaOver, 0.67f),
          layers("uz", 25, kCool, 0.75f, AlphaOver, 0.67f + 0.15f * 0.0107095f - 0.1f, {0.972472f, 13.7f, -1, 1.2f})}},
        {25260, 0.45f - 0.333f * 0.2724232f, kTapAlpha,
         {tint(0, 0, Squares, 0.67f), tint(0, 0, AlphaOver, 0.67f),
          layers("uz", 25, kCool, 0.75f, AlphaOver, 0.67f + 0.15f * 0.689890f - 0.1f, {0.05f, 13.7f, -1, 1.2f})}}},
       // pulse from 45 s: on 71.25 + 0.04, off + 0.4 (scene pulse 0 there); alpha scale 1 + 0.1 p.
       // The first block's tint now adds (additive composite); both images are gone (S > 26.45).
       {{71290, 0.52f, 1.052f * kTapAlpha, {tint(0, 0, Additive, 0.67f), tint(0, 0, AlphaOver, 0.67f)}},
        {71650, 0.4f, kTapAlpha, {tint(0, 0, Additive, 0.67f), tint(0, 0, AlphaOver, 0.67f)}}}},

      // No overlays.
      {"bordersWithme", true, 8, false,
       {{5000, 0.45f, kTapAlpha, {}}, {20000, 0.45f, kTapAlpha, {}}},
       // pulse from 75 s: on 78.75 + 0.04, off + 0.4; alpha scale 0.9 + 0.1 p.
       {{78790, 0.52f, kTapAlpha, {}}, {79150, 0.4f, 0.96f * kTapAlpha, {}}}},

      // Fade to black a = smoothIn(34, 1) of U = S + 16, frame shifted by 0.5: none at S = 18
      // exactly, half at 18.5.
      {"bordersWiththem", true, 6, true,
       {{10000, 0.45f, kTapAlpha, {}},
        {18000, 0.45f, kTapAlpha, {}},
        {18500, 0.45f, kTapAlpha, {tint(0, 0.5f, AlphaOver, 0.5f)}}},
       // The script keeps the amount at 0.1 and fades the glow: f = 0.8 - 0.3 p, p from 105 s (on
       // 108.75 + 0.04: f = 0.5; off: f = 0.8); alpha scale 1.
       {{108790, 0.1f, 0.95f * kTapAlpha, {}}, {109150, 0.1f, 0.92f * kTapAlpha, {}}}},

      // Fade from black a = smoothOut(13.75, 3.25) of U = S + 13, frame shifted by 0.5: 1 at S = 0.5,
      // 0.5 at 2.375, none at 4.5.
      {"bordersWithus", true, 8, false,
       {{500, 0.45f, kTapAlpha, {tint(0, 1, AlphaOver, 0.5f)}},
        {2375, 0.45f, kTapAlpha, {tint(0, 0.5f, AlphaOver, 0.5f)}},
        {4500, 0.45f, kTapAlpha, {}}},
       // pulse from 120 s: on 127.5 + 0.04, off + 0.4; alpha scale 0.6 + 0.2 p.
       {{127540, 0.52f, 0.896f * kTapAlpha, {}}, {127900, 0.4f, 0.84f * kTapAlpha, {}}}},

      // White flashes (1, 1, 1, a^4), a = smoothOut(0, 0.75) + the decays (0.75 s) of the beats
      // already passed (1, 2.9, ... 14, ...): half way down a decay a^4 = 0.0625; at S = 14 exactly
      // the beat at 14 adds nothing yet and the one at 12.3 has decayed.
      {"bordersMeetus", true, 6, false,
       {{375, 0.45f, kTapAlpha, {tint(1, 0.0625f, AlphaOver, 0.5f)}},
        {14000, 0.45f, kTapAlpha, {}},
        {14375, 0.45f, kTapAlpha, {tint(1, 0.0625f, AlphaOver, 0.5f)}},
        {29900, 0.45f, kTapAlpha, {}}},
       // pulse from 135 s: on 144.375 + 0.04, off + 0.4 (no flash); alpha scale 0.5 + 0.2 p.
       {{144415, 0.52f, 0.844f * kTapAlpha, {}}, {144775, 0.4f, 0.8f * kTapAlpha, {}}}},

      // White flashes as bordersMeetus with the beats 1, 2.8, 3.8, 4.8, 6.5.
      {"bordersWithyou", true, 7, false,
       {{375, 0.45f, kTapAlpha, {tint(1, 0.0625f, AlphaOver, 0.5f)}},
        {1900, 0.45f, kTapAlpha, {}},
        {2800, 0.45f, kTapAlpha, {}},
        {3175, 0.45f, kTapAlpha, {tint(1, 0.0625f, AlphaOver, 0.5f)}},
        {7500, 0.45f, kTapAlpha, {}}},
       // pulse from 165 s: on 174.375 + 0.04, off + 0.4; alpha scale 1.3 + 0.08 p.
       {{174415, 0.52f, 1.1976f * kTapAlpha, {}}, {174775, 0.4f, 1.12f * kTapAlpha, {}}}},

      // Blur amount 0.45 - 0.25 pulse, pulse = a^4 of the beat decays as bordersMeetus: 0.0625 half
      // way down, at S = 1.15 (0.15 s into the beat at 1) a = 0.5 + 0.5 cos(0.2 pi) = 0.904508,
      // pulse 0.669346; none at 1.9. No overlays.
      {"bordersRolin", false, 8, false,
       {{375, 0.45f - 0.25f * 0.0625f, kTapAlpha, {}},
        {1150, 0.45f - 0.25f * 0.669346f, kTapAlpha, {}},
        {1900, 0.45f, kTapAlpha, {}}},
       // pulses from 187.5 s: on 189.375 + 0.04, off + 0.4 (S = 2.115, 2.475: no beat);
       // alpha scale 1.2 + 0.08 p.
       {{189415, 0.52f, 1.1456f * kTapAlpha, {}}, {189775, 0.4f, 1.08f * kTapAlpha, {}}}},

      // No overlays.
      {"bordersRolout", true, 7, false,
       {{3000, 0.45f, kTapAlpha, {}}, {12000, 0.45f, kTapAlpha, {}}},
       // pulse from 217.5 s: on 221.25 + 0.04, off + 0.4; alpha scale 0.6 + 0.2 p.
       {{221290, 0.52f, 0.896f * kTapAlpha, {}}, {221650, 0.4f, 0.84f * kTapAlpha, {}}}},

      // From S = 15: flash = smoothIn(15, 1.5); tint (1 - flash, 1 - flash) until the black fade
      // smoothIn(20, 1) begins, then (0, fade); then "zephb" in 25 additive layers at visibility 1,
      // shifted by 0.15 z - 0.1 with z = smoothIn(15, 10) (0.0138150 at 15.75, 0.578217 at 20.5,
      // 0.793893 at 22), smear 1 - 0.996 smoothIn(15, 4, power 2) (0.996966 at 15.75, then 0.004).
      {"bordersRollus", true, 6, false,
       {{15000, 0.45f, kTapAlpha, {}},
        {15750, 0.45f, kTapAlpha,
         {tint(0.5f, 0.5f, AlphaOver),
          layers("zephb", 25, kTitle, 0.75f, AlphaAdd, 0.15f * 0.0138150f - 0.1f, {0.996966f, 0, 1, 2.2f})}},
        {20500, 0.45f, kTapAlpha,
         {tint(0, 0.5f, AlphaOver), layers("zephb", 25, kTitle, 0.75f, AlphaAdd, 0.15f * 0.578217f - 0.1f, {0.004f, 0, 1, 2.2f})}},
        {22000, 0.45f, kTapAlpha,
         {tint(0, 1, AlphaOver), layers("zephb", 25, kTitle, 0.75f, AlphaAdd, 0.15f * 0.793893f - 0.1f, {0.004f, 0, 1, 2.2f})}}},
       // pulse from 232.5 s: on 236.25 + 0.04, off + 0.4; alpha scale 0.9 + 0.15 p.
       {{236290, 0.52f, 1.026f * kTapAlpha, {}}, {236650, 0.4f, 0.96f * kTapAlpha, {}}}},
  };
}

// ---- Reading a frame ----------------------------------------------------------------------------

float translationZ(const RecordedDraw& d) { return d.state.modelview[14]; }

// The glow blur's passes from the blur's tap quads (support/recorded_glow_blur.h): the spread of
// pass k of n is amount * 0.1 * k / n in both directions.
void expectBlur(const std::vector<RecordedDraw>& blurQuads, int passes, float amount, float tapAlpha,
                const RenderTargetPool& pool) {
  const std::vector<RecordedBlurPass> blur = recordedBlurPasses(blurQuads, pool.texMaxU, pool.texMaxV);
  ASSERT_EQ(blur.size(), static_cast<size_t>(passes)) << "blur passes of four taps";
  // The first pass reads the glow pass's image: the low texture of the slot above the base.
  EXPECT_EQ(blur[0].input, pool.textureC[pool.baseSlot + 1]);
  for (int i = 0; i < passes; ++i) {
    const float share = 0.1f * static_cast<float>(i + 1) / static_cast<float>(passes);
    EXPECT_NEAR(blur[i].spreadX / share, amount, 2e-4f) << "blur amount seen in pass " << i << " (x)";
    EXPECT_NEAR(blur[i].spreadY / share, amount, 2e-4f) << "blur amount seen in pass " << i << " (y)";
    // No zoom: the taps cover the whole area.
    EXPECT_NEAR(blur[i].inset, 0.0f, 1e-6f) << "pass " << i;
    // Without separate blending the colour draw of a tap carries two thirds of the tap alpha.
    const float colourAlpha = hasBlendFuncSeparate ? tapAlpha : tapAlpha * 0.666667f;
    EXPECT_NEAR(blur[i].colour[3], colourAlpha, 2e-6f) << "tap alpha of pass " << i;
  }
}

void expectComposite(const std::vector<RecordedDraw>& quads, Blend blend, const RenderTargetPool& pool) {
  ASSERT_EQ(quads.size(), 1u) << "one full-screen quad";
  const RecordedDraw& q = quads[0];
  EXPECT_EQ(q.state.texture, pool.textureC[pool.baseSlot]) << "the blurred glow";
  EXPECT_TRUE(q.state.blend);
  EXPECT_EQ(q.state.blendSource, factorsOf(blend).source);
  EXPECT_EQ(q.state.blendDestination, factorsOf(blend).destination);
  EXPECT_EQ(q.vertices[0].colour[3], 1.0f);
}

bool colourIs(const RecordedVertex& v, float r, float g, float b, float a) {
  const float want[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i)
    if (std::fabs(v.colour[i] - want[i]) > 2e-4f) return false;
  return true;
}

std::string colourText(const RecordedVertex& v) {
  return "(" + std::to_string(v.colour[0]) + ", " + std::to_string(v.colour[1]) + ", " +
         std::to_string(v.colour[2]) + ", " + std::to_string(v.colour[3]) + ")";
}

void expectBlend(const RecordedDraw& q, Blend blend, const std::string& what) {
  if (blend == Unchecked) return;
  EXPECT_EQ(q.state.blendSource, factorsOf(blend).source) << what;
  EXPECT_EQ(q.state.blendDestination, factorsOf(blend).destination) << what;
}

// The overlays' quads in order: an untextured quad is a tint; a run of textured quads on one
// texture is an image's layers (two quads each).
void expectOverlays(const std::vector<RecordedDraw>& quads, const std::vector<OverlayItem>& want,
                    const TextureManager& textures, const RecipeScene& scene) {
  size_t next = 0;
  for (size_t n = 0; n < want.size(); ++n) {
    const OverlayItem& item = want[n];
    const std::string what = "overlay " + std::to_string(n) + (item.image ? " (" + item.name + ")" : " (tint)");
    ASSERT_LT(next, quads.size()) << what << " missing";
    if (!item.image) {
      const RecordedDraw& q = quads[next++];
      EXPECT_FALSE(q.state.texture2D) << what;
      EXPECT_TRUE(colourIs(q.vertices[0], item.c, item.c, item.c, item.a))
          << what << ": colour " << colourText(q.vertices[0]) << ", want c " << item.c << ", a " << item.a;
      expectBlend(q, item.blend, what);
      if (!std::isnan(item.depth)) {
        EXPECT_NEAR(translationZ(q), item.depth, 1e-4f) << what;
      }
      continue;
    }
    const GLuint texture = textures.textureId(item.name);
    size_t end = next;
    while (end < quads.size() && quads[end].state.texture2D && quads[end].state.texture == texture) ++end;
    ASSERT_EQ(end - next, 2u * item.layers) << what << ": two quads per layer";
    for (int layer = 0; layer < item.layers; ++layer) {
      const RecordedDraw& wide = quads[next + 2 * layer];
      const RecordedDraw& dark = quads[next + 2 * layer + 1];
      const std::string where = what + ", layer " + std::to_string(layer);
      EXPECT_FLOAT_EQ(wide.vertices[1].x, 1.05f) << where;
      EXPECT_FLOAT_EQ(dark.vertices[1].x, 1.0f) << where;
      EXPECT_TRUE(colourIs(wide.vertices[0], item.tint[0], item.tint[1], item.tint[2], item.tint[3]))
          << where << ": " << colourText(wide.vertices[0]);
      EXPECT_TRUE(colourIs(dark.vertices[0], 0.02f, 0.02f, 0.02f, item.darkAlpha))
          << where << ": " << colourText(dark.vertices[0]);
      expectBlend(wide, item.blend, where);
      if (!std::isnan(item.depth)) {
        EXPECT_NEAR(translationZ(wide), item.depth, 1e-4f) << where;
      }
      const Smear& smear = item.smear;
      if (std::isnan(smear.smear)) continue;
      // The stretch of layer i, from the scene's own noise generators at the layer's points.
      const float elapsed = scene.sceneTime - smear.timeOrigin;
      const float na = scene.noise0->noise(Vec3(0.11f * layer + 0.1f * elapsed, 1.53f, 4.3f));
      const float nb = scene.noise2->noise(Vec3(0.88f * elapsed, 0.5f, 0.1234f * layer + 0.5f));
      const float across = (smear.sign * 0.2f * na + layer / 25.0f) * smear.smear * 10.5f + 1;
      const float up = smear.gain * nb * smear.smear + 1;
      EXPECT_NEAR(wide.state.modelview[0], across, 2e-3f) << where << ": stretch across";
      EXPECT_NEAR(wide.state.modelview[5], up, 2e-3f) << where << ": stretch up";
      EXPECT_EQ(dark.state.modelview[0], wide.state.modelview[0]) << where;
    }
    next = end;
  }
  EXPECT_EQ(next, quads.size()) << "quads after the expected overlays";
}

// The greetings text: glyph quads in colour (0, 0, 0.2, 1), drawn into the glow pass in three
// passes over the same glyphs; it never reaches the normal pass or the overlays.
void expectGlowText(const GlCallRecorder& recorder, bool glowText) {
  auto glyphsIn = [&](RecordedPhase phase) {
    std::vector<RecordedDraw> glyphs;
    for (const RecordedDraw& q : recorder.quadsIn(phase))
      if (q.state.texture2D && colourIs(q.vertices[0], 0, 0, 0.2f, 1)) glyphs.push_back(q);
    return glyphs;
  };
  EXPECT_TRUE(glyphsIn(RecordedPhase::NormalPass).empty()) << "text in the normal pass";
  EXPECT_TRUE(glyphsIn(RecordedPhase::Overlays).empty()) << "text in the overlays";
  const std::vector<RecordedDraw> glyphs = glyphsIn(RecordedPhase::GlowPass);
  if (!glowText) {
    EXPECT_TRUE(glyphs.empty()) << "text in the glow pass";
    return;
  }
  ASSERT_FALSE(glyphs.empty()) << "no text in the glow pass";
  ASSERT_EQ(glyphs.size() % 3, 0u) << glyphs.size() << " glyph quads: not three equal passes";
  const size_t perPass = glyphs.size() / 3;
  for (size_t g = 0; g < perPass; ++g) {
    for (int pass = 1; pass < 3; ++pass) {
      const RecordedDraw& again = glyphs[pass * perPass + g];
      for (int m = 0; m < 16; ++m)
        ASSERT_EQ(again.state.modelview[m], glyphs[g].state.modelview[m]) << "glyph " << g << ", pass " << pass;
      for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(again.vertices[c].x, glyphs[g].vertices[c].x) << "glyph " << g << ", pass " << pass;
        ASSERT_EQ(again.vertices[c].u, glyphs[g].vertices[c].u) << "glyph " << g << ", pass " << pass;
      }
    }
  }
}

// One frame recorded and checked against the moment.
void expectFrame(SceneHarness& harness, GlCallRecorder& recorder, const ScenePasses& scene, int demoMs,
                 const Moment& m, Blend composite) {
  recorder.clear();
  harness.frame(demoMs, 40);
  const RenderTargetPool& pool = *harness.demo().renderTargets;

  // The glow pass is lit when its ambient pass sets up the world's ambient light (the light at the
  // eye with the world's ambient attenuation); unlit, that pass only fills the depth buffer.
  auto ambientLightIn = [&](RecordedPhase phase) {
    for (const RecordedCall& call : recorder.callsIn(phase, RecordedCall::LightAttenuation))
      if (call.values[1] == GL_CONSTANT_ATTENUATION && call.value == 6.0f) return true;
    return false;
  };
  EXPECT_EQ(ambientLightIn(RecordedPhase::GlowPass), scene.glowLit) << "glow pass lit";
  EXPECT_TRUE(ambientLightIn(RecordedPhase::NormalPass)) << "normal pass lit";

  expectGlowText(recorder, scene.glowText);
  expectBlur(recorder.quadsIn(RecordedPhase::Blur), scene.blurPasses, m.amount, m.tapAlpha, pool);
  expectComposite(recorder.quadsIn(RecordedPhase::Composite), composite, pool);
  expectOverlays(recorder.quadsIn(RecordedPhase::Overlays), m.overlays, *harness.demo().textures,
                 *dynamic_cast<RecipeScene*>(harness.scene()));
}

void PrintTo(const ScenePasses& scene, std::ostream* out) { *out << scene.key; }

class ScenePassesTest : public ::testing::TestWithParam<ScenePasses> {};

TEST_P(ScenePassesTest, OwnDefaultsThenTheScript) {
  const ScenePasses& scene = GetParam();
  // A small window: the passes do not depend on its size.
  SceneHarness harness(scene.key, 320, 240);
  Scene* shown = harness.scene();
  ASSERT_NE(shown, nullptr);
  const SpanMs span = demoSpanOf(scene.key);
  ScenePassRecorder recorder;
  for (const Moment& m : scene.own) {
    SCOPED_TRACE("own defaults, scene time " + std::to_string(m.ms) + " ms");
    shown->time = m.ms - 40;
    expectFrame(harness, recorder, scene, span.startMs + m.ms, m, Squares);
    writtenBand(harness, "passes_" + scene.key + "_" + std::to_string(m.ms));
  }
  harness.useScript();
  for (const Moment& m : scene.script) {
    SCOPED_TRACE("script, demo time " + std::to_string(m.ms) + " ms");
    shown->time = m.ms - span.startMs - 40;
    expectFrame(harness, recorder, scene, m.ms, m, Additive);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, ScenePassesTest, ::testing::ValuesIn(allScenes()),
                         [](const ::testing::TestParamInfo<ScenePasses>& info) { return info.param.key; });

}  // namespace
