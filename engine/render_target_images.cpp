// Render-target pool: quads of arbitrary textures (a 3D texture slice, a plain and a masked image).
#include <GL/glew.h>

#include "engine/capabilities.h"
#include "engine/render_target_draw.h"
#include "engine/render_target_pool.h"
#include "engine/vec3.h"

using namespace render_target_draw;

namespace {

// Blend modes of the image draws: 0 off, 1 as the slot draw's mode 1, 2 (ONE, ONE),
// 3 (SRC_ALPHA, DST_ALPHA), 4 (SRC_ALPHA, ONE), anything else leaves the state.
void applyImageBlendMode(int mode) {
  switch (mode) {
    case 0:
      glDisable(GL_BLEND);
      break;
    case 1:
      applySlotBlendMode(1, hasBlendFuncSeparate);
      break;
    case 2:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case 3:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
      break;
    case 4:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    default:
      break;
  }
}

// The part of the plain and the masked image draw before the quad, on the current unit; returns
// the quad's half sizes.
void prepareImage(unsigned int texture, int blendMode, const Vec3* colour, float alpha,
                  const Vec3* size, bool repeat, float* hx, float* hy) {
  applyImageBlendMode(blendMode);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_TEXTURE_2D);
  setWrap(repeat ? GL_REPEAT : GL_CLAMP);
  setLinearFilters();
  *hx = size ? size->x : 1.0f;
  *hy = size ? size->y : 1.0f;
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  if (colour) {
    glColor4f(colour->x, colour->y, colour->z, alpha);
  } else {
    glColor4f(0, 0, 0, alpha);
  }
}

// Image coordinates: the first row of the image file (texture row 0) at the top of the quad.
const QuadCoords kImageCoords = rectCoords(0, 1, 1, 0);

}  // namespace

void RenderTargetPool::drawVolumeSlice(unsigned int texture3D, int blendMode, const Vec3* scale,
                                       bool resetMatrices, const float* texScale, float depth,
                                       const unsigned int* mask) {
  glDisable(GL_LIGHTING);
  if (resetMatrices) pushIdentityMatrices();
  if (scale) glScalef(scale->x, scale->y, scale->z);
  if (blendMode >= 0 && blendMode <= 4) {
    applySlotBlendMode(blendMode, hasBlendFuncSeparate);
  } else if (blendMode == 5) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_CUBE_MAP);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_3D);
  if (resetMatrices) {
    setTextureEnv(GL_ADD);
    glColor4f(0, 0, 0, 1);
  }
  glDisable(GL_CULL_FACE);
  glBindTexture(GL_TEXTURE_3D, texture3D);
  if (mask) {
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, *mask);
    setTextureEnv(GL_MODULATE);
    setWrap(GL_CLAMP);
    setLinearFilters();
    glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  QuadCoords unit0 = rectCoords(0, 0, texMaxU, texMaxV);
  if (texScale) unit0 = rectCoords(0, 0, texScale[0] * texMaxU, texScale[1] * texMaxV);
  // Unit 1 gets coordinates of its own only with both a texture scale and a mask; otherwise the
  // mask is sampled at the current unit-1 coordinate.
  const QuadCoords unit1 = rectCoords(0, 0, 1, 1);
  drawQuad(1, 1, unit0, (texScale && mask) ? &unit1 : nullptr, &depth);
  if (resetMatrices) popMatrices();
  glDisable(GL_TEXTURE_3D);
  glEnable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
}

void RenderTargetPool::drawImage(unsigned int texture, int blendMode, int /*reserved*/,
                                 const Vec3* colour, float alpha, const Vec3* size, bool repeat) {
  float hx = 1, hy = 1;
  prepareImage(texture, blendMode, colour, alpha, size, repeat, &hx, &hy);
  drawQuad(hx, hy, kImageCoords);
}

void RenderTargetPool::drawMaskedImage(unsigned int texture, unsigned int maskTexture,
                                       int blendMode, int /*reserved*/, const Vec3* colour,
                                       float alpha, const Vec3* size, bool repeat,
                                       const float* maskOffset, const float* maskScale) {
  glActiveTextureARB(GL_TEXTURE0_ARB);
  float hx = 1, hy = 1;
  prepareImage(texture, blendMode, colour, alpha, size, repeat, &hx, &hy);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, maskTexture);
  setTextureEnv(GL_ADD);
  setWrap(GL_CLAMP);
  setLinearFilters();
  glActiveTextureARB(GL_TEXTURE0_ARB);
  QuadCoords unit1 = kImageCoords;
  if (maskOffset) {
    const float ox = maskOffset[0];
    const float oy = maskOffset[1];
    const float sx = maskScale ? maskScale[0] : 1.0f;
    const float sy = maskScale ? maskScale[1] : 1.0f;
    unit1 = rectCoords(ox, oy + sy, ox + sx, oy);
  }
  drawQuad(hx, hy, kImageCoords, &unit1);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  setTextureEnv(GL_MODULATE);
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
}
