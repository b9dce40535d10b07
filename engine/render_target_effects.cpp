// Render-target pool: further effects on slots drawn as pixel quads - two-slot blends and
// multiplies, colour fills, an offset ghost, a blurred crossfade and a strip-wise displaced blur.
#include <GL/glew.h>

#include "engine/render_target_draw.h"
#include "engine/render_target_pool.h"

using namespace render_target_draw;

namespace {

const float kTapAlpha = 0.25390625f;  // four taps sum to 1.015625 of the input

// Texture environment GL_ADD and black: a drawn texel shows the texture's own colour.
void textureColourAsIs(float alpha) {
  glEnable(GL_TEXTURE_2D);
  setTextureEnv(GL_ADD);
  glColor4f(0, 0, 0, alpha);
}

}  // namespace

// The first quad, weighted by B's own colour, leaves b*b + d*(1 - b); the second quad multiplies
// that by A. With b 0.5, destination 1 and a 0.8: 0.25 + 0.5 = 0.75, then 0.6.
void RenderTargetPool::blendScreenMultiply(int slotA, int slotB) {
  if (!validSlot(slotA) || !validSlot(slotB)) return;
  pushIdentityModelview();
  textureColourAsIs(1);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, textureA[slotB]);
  glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
  pixelQuad(false);
  glBindTexture(GL_TEXTURE_2D, textureA[slotA]);
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  pixelQuad(false);
  popModelview();
}

void RenderTargetPool::multiplySlot(int slot) {
  if (!validSlot(slot)) return;
  pushIdentityModelview();
  textureColourAsIs(1);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, textureA[slot]);
  // (ZERO, SRC_COLOR) multiplies what is already drawn by the slot's texels.
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  pixelQuad(false);
  popModelview();
}

void RenderTargetPool::drawSlotOverCleared(int slot, float alpha) {
  if (!validSlot(slot)) return;
  pushIdentityModelview();
  // The clear comes first, so the GL_DST_ALPHA term blends against the clear colour, not the
  // previous picture.
  glClear(GL_COLOR_BUFFER_BIT);
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  textureColourAsIs(alpha);
  glBindTexture(GL_TEXTURE_2D, slotImage(slot));
  pixelQuad(lowRes != 0);
  setTextureEnv(GL_ADD);
  popModelview();
}

void RenderTargetPool::fillColour(float alpha, float red, float green, float blue) {
  pushIdentityModelview();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // Texturing is off for the quad so the fill is the flat colour; it is turned back on afterwards.
  glDisable(GL_TEXTURE_2D);
  glColor4f(red, green, blue, alpha);
  pixelQuad(lowRes != 0);
  setTextureEnv(GL_ADD);
  glEnable(GL_TEXTURE_2D);
  popModelview();
}

// B is drawn first and A over it with (SRC_ALPHA, destinationFactor). Under GL_ADD the grey values
// are added to each texel while the alphas multiply: grey 0.2 lifts a texel of 0.5 to 0.7.
void RenderTargetPool::drawTwoSlots(int slotA, int slotB, float alphaA, float alphaB, float greyA,
                                    float greyB, unsigned int destinationFactor) {
  if (!validSlot(slotA) || !validSlot(slotB)) return;
  pushIdentityModelview();
  glBlendFunc(GL_SRC_ALPHA, destinationFactor);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  textureColourAsIs(1);
  // B picks textureC and the smaller quad by the second-image flags; A uses slotImage and
  // lowResQuad.
  glBindTexture(GL_TEXTURE_2D, secondLowRes ? textureC[slotB] : textureA[slotB]);
  glColor4f(greyB, greyB, greyB, alphaB);
  pixelQuad(secondLowResQuad != 0);
  glBindTexture(GL_TEXTURE_2D, slotImage(slotA));
  glColor4f(greyA, greyA, greyA, alphaA);
  pixelQuad(lowResQuad != 0);
  popModelview();
}

void RenderTargetPool::drawTwoSlotsAlpha(int slotA, int slotB, float alphaA, float alphaB,
                                         float greyA, float greyB) {
  drawTwoSlots(slotA, slotB, alphaA, alphaB, greyA, greyB, GL_DST_ALPHA);
}

void RenderTargetPool::drawTwoSlotsColour(int slotA, int slotB, float alphaA, float alphaB,
                                          float greyA, float greyB) {
  drawTwoSlots(slotA, slotB, alphaA, alphaB, greyA, greyB, GL_DST_COLOR);
}

void RenderTargetPool::drawOffsetGhost(int slot) {
  if (!validSlot(slot)) return;
  pushIdentityModelview();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  textureColourAsIs(0.5f);
  glBindTexture(GL_TEXTURE_2D, textureA[slot]);
  glPushMatrix();
  // The shift sits on the modelview before pixelQuad, offsetting the half-transparent copy of the
  // slot.
  glTranslatef(-1, -1.5f, -1.2f);
  pixelQuad(false);
  glPopMatrix();
  popModelview();
}

// Seven passes of four taps over the slot's A (then its own B), shifted by up to 0.2 of the texture
// times shiftScale, each pass over a cleared target and copied into B.
void RenderTargetPool::blurIntoSecond(int slot, float shiftScale) {
  for (int p = 0; p < 7; ++p) {
    // The tap spread grows each pass: s is 0.2/7, about 0.029, on pass 0 and 0.2 on pass 6. With
    // shiftScale 1 the last pass samples at plus and minus 0.1.
    const float s = static_cast<float>(p + 1) * 0.2f / 7;
    glClear(GL_COLOR_BUFFER_BIT);
    // Each pass after the first reads the previous pass from B, so the blur compounds. The caller
    // must set blending and the texture environment.
    glBindTexture(GL_TEXTURE_2D, p == 0 ? textureA[slot] : textureB[slot]);
    glColor4f(0, 0, 0, kTapAlpha);
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        const float du = (static_cast<float>(c) * s - s / 2) * shiftScale;
        const float dv = (static_cast<float>(r) * s - s / 2) * shiftScale;
        drawQuad(static_cast<float>(fullHalfWidth), static_cast<float>(fullHalfHeight),
                 rectCoords(du, dv, 1 + du, 1 + dv));
      }
    }
    // The copy must follow every pass because the next pass reads it; the last pass leaves the
    // result both on screen and in B.
    copyInto(textureB[slot], fullWidth, fullHeight);
  }
}

void RenderTargetPool::blurCrossfade(float x, int slotA, int slotB) {
  if (!validSlot(slotA) || !validSlot(slotB)) return;
  pushIdentityModelview();
  textureColourAsIs(1);
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glEnable(GL_BLEND);
  // slotA blurs more as x rises and slotB blurs less; each goes into its own B image.
  blurIntoSecond(slotA, x);
  blurIntoSecond(slotB, 1 - x);

  glClear(GL_COLOR_BUFFER_BIT);
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glBindTexture(GL_TEXTURE_2D, textureB[slotB]);
  glColor4f(0, 0, 0, x);
  pixelQuad(false);
  glBindTexture(GL_TEXTURE_2D, textureB[slotA]);
  glColor4f(0, 0, 0, 1 - x);
  pixelQuad(false);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // w ramps from 0 at x 0.95 to 1 at x 1 (0.5 at 0.975). This fades in slotB's unblurred image so
  // the fade ends sharp.
  float w = (x - 0.95f) * 20;
  w = w < 0 ? 0 : (w > 1 ? 1 : w);
  glBindTexture(GL_TEXTURE_2D, textureA[slotB]);
  glColor4f(0, 0, 0, w);
  pixelQuad(false);
  popModelview();
}

// weights needs one entry per boundary, strips entries in all. Later passes spread further, by
// k/n, and each pass but the last is copied into the slot's second image for the next.
void RenderTargetPool::stripBlur(int slot, int passes, float spreadX, float spreadY,
                                 float /*reserved*/, float red, float green, float blue, int strips,
                                 const float* weights) {
  // The strip heights divide by strips - 1: fewer than two boundaries make no strip at all.
  if (!validSlot(slot) || strips < 2 || !weights) return;
  pushIdentityModelview();
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  setTextureEnv(GL_MODULATE);
  const float hw = static_cast<float>(fullHalfWidth);
  const float hh = static_cast<float>(fullHalfHeight);
  const float segments = static_cast<float>(strips - 1);
  for (int i = 0; i < passes; ++i) {
    const float k = static_cast<float>(i + 1);
    const float n = static_cast<float>(passes);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, i == 0 ? slotImage(slot) : slotSecond(slot));
    glColor4f(red, green, blue, kTapAlpha);
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        if (lowRes) {
          // Under lowRes every tap is a plain pixel quad with no strip offsets.
          pixelQuad(true);
          continue;
        }
        // Boundary j: texture offset (u, v) and height y.
        auto boundary = [&](int j, float* u, float* v, float* y) {
          // Example: lowWidth 512, spreadX 1 and weight 1 on the last pass give dx 0.5, so the two
          // columns sample at u offsets -0.25 and 0.25.
          const float dx = static_cast<float>(lowWidth) * (1.0f / 1024) * spreadX * weights[j] * k / n;
          const float dy = static_cast<float>(lowHeight) * (1.0f / 512) * spreadY * weights[j] * k / n;
          *u = static_cast<float>(c) * dx - dx / 2;
          *v = static_cast<float>(j) / segments + static_cast<float>(r) * dy - dy / 2;
          *y = -hh + static_cast<float>(j) * 2 * hh / segments;
        };
        glBegin(GL_QUADS);
        // Strip j runs from boundary j to boundary j + 1. With strips 3, segments is 2, the
        // heights are -hh, 0 and hh, and v is 0, 0.5 and 1 plus the tap offset.
        for (int j = 0; j + 1 < strips; ++j) {
          float u0, v0, y0, u1, v1, y1;
          boundary(j, &u0, &v0, &y0);
          boundary(j + 1, &u1, &v1, &y1);
          glTexCoord2f(u0, v0);
          glVertex3f(-hw, y0, -1);
          glTexCoord2f(u0 + 1, v0);
          glVertex3f(hw, y0, -1);
          glTexCoord2f(u1 + 1, v1);
          glVertex3f(hw, y1, -1);
          glTexCoord2f(u1, v1);
          glVertex3f(-hw, y1, -1);
        }
        glEnd();
      }
    }
    // The last pass stays only in the framebuffer.
    if (i + 1 < passes) copyIntoSecond(slot);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  setTextureEnv(GL_ADD);
  popModelview();
}
