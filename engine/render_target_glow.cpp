// Render-target pool: the multi-pass additive glow blur.
//
// Every pass adds four shifted (and, with a zoom, magnified) copies of its input. Passes before the
// last ping-pong between the second textures of the source slot and the slot after it; the last pass
// draws on the caller's target.
#include <GL/glew.h>

#include <cmath>

#include "engine/capabilities.h"
#include "engine/render_target_draw.h"
#include "engine/render_target_pool.h"

using namespace render_target_draw;

namespace {

// The blend function of the taps: colour added with source alpha, alpha accumulated.
void applyGlowBlend() {
  if (hasBlendFuncSeparate) {
    glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
  } else {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  }
}

// Radial inset of pass i: i * zoom / powBase^(i * power). A base at or below 0 would divide by zero
// or take a fractional power of a negative number, so it counts as no power term; anything that is
// still not finite (overflow) counts as no inset.
float passInset(int i, float zoom, float powBase, float power) {
  const float divisor = powBase > 0.0f ? std::pow(powBase, static_cast<float>(i) * power) : 1.0f;
  const float inset = static_cast<float>(i) * zoom / divisor;
  return std::isfinite(inset) ? inset : 0.0f;
}

}  // namespace

void RenderTargetPool::glowBlur(int s, float amount, int n, float spreadX, float spreadY,
                                float alphaScale, float red, float green, float blue, float fadeOut,
                                float /*reserved*/, bool resetMatrices, float zoom,
                                float zoomPowBase, float zoomPow) {
  // Passes before the last write the second textures of s and s + 1; a single pass reads only s.
  if (!validSlot(s) || (n > 1 && !validSlot(s + 1))) return;
  const float b = amount;
  const float tapAlpha = (1 - b * fadeOut) * ((1 - b) + b * alphaScale) * 1.015625f / 4;
  const float q = std::trunc(zoom * 10000) / 10000;

  if (resetMatrices) pushIdentityMatrices();
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  glDepthMask(GL_FALSE);
  applyGlowBlend();
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, slotImage(s));
  setWrap(GL_CLAMP);
  setTextureEnv(GL_ADD);

  const QuadCoords standard = rectCoords(0, 0, texMaxU, texMaxV);
  for (int i = 0; i < n; ++i) {
    const int k = i + 1;
    const bool last = (i == n - 1);
    const float sx = b * spreadX * static_cast<float>(k) / static_cast<float>(n);
    const float sy = b * spreadY * static_cast<float>(k) / static_cast<float>(n);
    const float w = passInset(i, q, zoomPowBase, zoomPow);
    const unsigned int input = (i == 0) ? slotImage(s) : slotSecond(s + (i % 2));
    const int targetSlot = s + (k % 2);

    // Input: framebuffer mode binds it; copy mode finds it bound by the previous step.
    if (useFramebuffers) glBindTexture(GL_TEXTURE_2D, input);
    setTextureEnv(GL_ADD);
    setWrap(GL_CLAMP);

    // Target and its start content.
    if (!last && useFramebuffers) begin(targetSlot, false, true);
    const bool clearTarget = !last && (q == 0 || (useFramebuffers && i == 0));
    const bool copyInputFirst = useFramebuffers && !clearTarget;
    if (clearTarget) {
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
    } else if (copyInputFirst) {
      glBlendFunc(GL_ONE, GL_ZERO);
      glColor4f(0, 0, 0, 1);
      fullScreenQuad(standard);
      applyGlowBlend();
    }

    // Four taps; xx runs faster than yy.
    if (hasBlendFuncSeparate) glColor4f(b * red, b * green, b * blue, tapAlpha);
    for (int yy = 0; yy < 2; ++yy) {
      for (int xx = 0; xx < 2; ++xx) {
        const float ox = (static_cast<float>(xx) * sx - sx / 2) * texMaxU;
        const float oy = (static_cast<float>(yy) * sy - sy / 2) * texMaxV;
        const QuadCoords tap =
            rectCoords(ox + w, oy + w, ox + texMaxU - w, oy + texMaxV - w);
        if (hasBlendFuncSeparate) {
          fullScreenQuad(tap);
        } else {
          glBlendFunc(GL_SRC_ALPHA, GL_ONE);
          glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
          glColor4f(b * red, b * green, b * blue, tapAlpha * 0.666667f);
          fullScreenQuad(tap);
          glBlendFunc(GL_ONE, GL_ONE);
          glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
          glColor4f(0, 0, 0, tapAlpha);
          fullScreenQuad(tap);
        }
      }
    }
    // All channels writable again, so that the next pass's clear or copy covers colour and alpha.
    if (!hasBlendFuncSeparate) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    if (!last) {
      if (useFramebuffers) {
        end();
      } else {
        // The pass's result becomes the next pass's input, and stays bound for it.
        copyIntoSecond(targetSlot);
        setWrap(GL_CLAMP);
      }
    }
  }

  restoreTextures();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (resetMatrices) popMatrices();
  setTextureEnv(GL_MODULATE);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
