// Render-target pool: full-screen compositing of slots (draw, masked combine, fades, brighten,
// negative) and the image draws that share their conventions.
#include <GL/glew.h>

#include "engine/capabilities.h"
#include "engine/render_target_draw.h"
#include "engine/render_target_pool.h"
#include "engine/vec3.h"

using namespace render_target_draw;

namespace {

// Standard full-screen coordinates, optionally scaled (and then offset) as the slot draw does.
QuadCoords slotCoords(float maxU, float maxV, const float* texScale, const float* texOffset) {
  // Without texScale the quad spans the used texture area; texOffset is applied only together with
  // texScale. Example: maxU 0.625, texScale {2, 1} and offset {0.1, 0} give u from 0.1 to 1.35.
  if (!texScale) return rectCoords(0, 0, maxU, maxV);
  const float u1 = texScale[0] * maxU;
  const float v1 = texScale[1] * maxV;
  if (!texOffset) return rectCoords(0, 0, u1, v1);
  return rectCoords(texOffset[0], texOffset[1], u1 + texOffset[0], v1 + texOffset[1]);
}

}  // namespace

// resetMatrices also decides whether the texture environment, wrap, filters and colour are set;
// without it the quad uses whatever is current. With GL_ADD and black, alpha scales the texture's
// alpha. Culling and depth test are left disabled.
void RenderTargetPool::drawSlot(int slot, int blendMode, const Vec3* scale, bool resetMatrices,
                                const float* texScale, const float* texOffset, float alpha) {
  if (!validSlot(slot)) return;
  glDisable(GL_LIGHTING);
  if (resetMatrices) pushIdentityMatrices();
  if (scale) glScalef(scale->x, scale->y, scale->z);
  applySlotBlendMode(blendMode, hasBlendFuncSeparate);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, slotImage(slot));
  if (resetMatrices) {
    setTextureEnv(GL_ADD);
    setWrap(GL_CLAMP);
    setLinearFilters();
    glColor4f(0, 0, 0, alpha);
  }
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  fullScreenQuad(slotCoords(texMaxU, texMaxV, texScale, texOffset));
  if (resetMatrices) popMatrices();
}

void RenderTargetPool::combineMasked(int maskSlot, int sourceSlot, bool invert, bool additive) {
  // The slots are tested before anything is bound, so a bad slot never indexes the arrays.
  if (!validSlot(maskSlot) || !validSlot(sourceSlot)) return;
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  // The source reads textureC under secondLowRes and the mask reads textureC under lowRes; the two
  // flags are independent.
  glBindTexture(GL_TEXTURE_2D, secondLowRes ? textureC[sourceSlot] : textureA[sourceSlot]);
  setTextureEnv(GL_REPLACE);

  // Unit 1 modulates unit 0's output, so each pixel is source times mask, or source times 1 - mask
  // when inverted.
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, lowRes ? textureC[maskSlot] : textureA[maskSlot]);
  if (!invert) {
    setTextureEnv(GL_MODULATE);
  } else {
    // (1 - mask) * previous, in colour and alpha.
    setTextureEnv(GL_COMBINE_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_EXT, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_EXT, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_PREVIOUS_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_EXT, GL_PREVIOUS_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_ONE_MINUS_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_EXT, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_EXT, GL_SRC_ALPHA);
  }

  pushIdentityMatrices();
  if (additive) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glDisable(GL_BLEND);
  }
  glDisable(GL_CULL_FACE);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glColor4f(0, 0, 0, 1);
  const QuadCoords c = rectCoords(0, 0, texMaxU, texMaxV);
  // Both units get the same coordinates, so mask and source line up texel for texel.
  fullScreenQuad(c, &c);
  popMatrices();
  // Unit 1 is set back to modulate and disabled, and the blend function is reset, so later
  // single-texture draws are not masked.
  glActiveTextureARB(GL_TEXTURE1_ARB);
  setTextureEnv(GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  setTextureEnv(GL_MODULATE);
}

// slotB is drawn first with alpha x, then slotA with 1 - x. The GL_DST_ALPHA factor makes the
// result depend on the destination's alpha.
void RenderTargetPool::crossfade(float x, int slotA, int slotB) {
  if (!validSlot(slotA) || !validSlot(slotB)) return;
  pushIdentityMatrices();
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  setTextureEnv(GL_MODULATE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  const QuadCoords c = rectCoords(0, 0, texMaxU, texMaxV);
  glBindTexture(GL_TEXTURE_2D, textureA[slotB]);
  glColor4f(1, 1, 1, x);
  fullScreenQuad(c);
  glBindTexture(GL_TEXTURE_2D, textureA[slotA]);
  glColor4f(1, 1, 1, 1 - x);
  fullScreenQuad(c);
  popMatrices();
}

void RenderTargetPool::blendSlot(int slot, float alpha, int mode) {
  if (!validSlot(slot)) return;
  pushIdentityMatrices();
  // Modes other than 0, 1 and 2 keep the current blend function, but blending is enabled in every
  // case.
  if (mode == 0) {
    glBlendFunc(GL_ONE, GL_ONE);
  } else if (mode == 1) {
    glBlendFunc(GL_ONE, GL_ZERO);
  } else if (mode == 2) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glDisable(GL_COLOR_MATERIAL);
  setTextureEnv(GL_MODULATE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, slotImage(slot));
  glColor4f(1, 1, 1, alpha);
  fullScreenQuad(rectCoords(0, 0, texMaxU, texMaxV));
  popMatrices();
  setTextureEnv(GL_MODULATE);
}

// Each pass adds the bound image twice. Every pass but the last is copied into the slot's second
// image and cleared, so the next pass reads it. With gain 1 and unlit colour, three passes give
// about 2, 4 and then 8 times the slot. Zero passes draw nothing.
void RenderTargetPool::brightenSlot(int slot, int passes, float gain) {
  if (!validSlot(slot)) return;
  pushIdentityMatrices();
  glBlendFunc(GL_ONE, GL_ONE);
  setTextureEnv(GL_MODULATE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glColor4f(gain, gain, gain, 1);
  if (gain != 1.0f) glEnable(GL_COLOR_MATERIAL);
  const QuadCoords c = rectCoords(0, 0, texMaxU, texMaxV);
  for (int p = 0; p < passes; ++p) {
    glBindTexture(GL_TEXTURE_2D, p == 0 ? slotImage(slot) : slotSecond(slot));
    fullScreenQuad(c);
    fullScreenQuad(c);
    if (p + 1 < passes) {
      copyIntoSecond(slot);
      glClear(GL_COLOR_BUFFER_BIT);
    }
  }
  popMatrices();
  setTextureEnv(GL_MODULATE);
}

// The target is cleared to white. Blending with (ZERO, ONE_MINUS_SRC_COLOR), while GL_ADD and
// black pass the texel through, leaves 1 - texel: 0.3 becomes 0.7.
void RenderTargetPool::drawNegative(int slot) {
  // Tested before the image is bound, so a bad slot never indexes the arrays.
  if (!validSlot(slot)) return;
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, slotImage(slot));
  pushIdentityMatrices();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  setTextureEnv(GL_ADD);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
  glDisable(GL_CULL_FACE);
  glColor4f(0, 0, 0, 1);
  fullScreenQuad(rectCoords(0, 0, texMaxU, texMaxV));
  popMatrices();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  setTextureEnv(GL_MODULATE);
}
