// Render-target pool: effects that pile passes up or bend the picture in 3D - a directional smear,
// a spinning zoom trail and a rippled transition between two slots.
#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "engine/render_target_draw.h"
#include "engine/render_target_pool.h"
#include "engine/vec3.h"

using namespace render_target_draw;

// Stacks `passes` quads: the first reads the slot's image, and later ones read the second texture,
// refreshed from the framebuffer after each pass, so every pass smears what came before.
void RenderTargetPool::directionalSmear(int slot, int passes, float alpha, float angle, float skew,
                                        float length, float scaleU, float scaleV) {
  if (!validSlot(slot)) return;
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  setTextureEnv(GL_ADD);  // the trail colour plus the texture
  pushIdentityModelview();
  const float n = static_cast<float>(passes);
  const float phi = angle + skew * 3.14159265f / 2;
  for (int i = 0; i < passes; ++i) {
    const float fi = static_cast<float>(i);
    const float s = (fi + 1) * length / n;
    // With passes 4 and length 1, pass 0 gives a = 0, an unmoved copy, and pass 1 gives a = -(0.5
    // / 1.13 - 0.1) = -0.342.
    const float a = -(s / std::pow(1.13f, fi) - 0.1f * length) * fi;
    const float u = a * (std::cos(angle) + std::sin(angle));
    const float v = a * (std::cos(phi) + std::sin(phi));
    const float du = -scaleU * u;
    const float dv = -scaleV * v;
    glBindTexture(GL_TEXTURE_2D, i == 0 ? slotImage(slot) : slotSecond(slot));
    // Pass 1 of 4 draws at alpha - 0.5 * trailFalloff.
    glColor4f(trailColour[0], trailColour[1], trailColour[2],
              alpha - std::sqrt(fi / n) * trailFalloff);
    const bool low = lowRes != 0;
    // With angle 0, a = -0.342 and scaleU 0, the quad samples u from 0.342 to 0.658, a zoom in.
    drawQuad(static_cast<float>(low ? lowHalfWidth : fullHalfWidth),
             static_cast<float>(low ? lowHalfHeight : fullHalfHeight),
             rectCoords(du - u, dv - v, 1 + u + du, 1 + v + dv));
    // No later pass reads a copy made after the last one.
    if (i + 1 < passes) copyIntoSecond(slot);
  }
  popModelview();
}

// Nine passes each draw a zoomed, turned square and copy the framebuffer into textureB, which the
// next pass reads; the accumulated texture is then drawn alone.
void RenderTargetPool::spinZoomTrail(int slot, float spin, float /*reserved*/, float zoom,
                                     float zoomRate, float shiftX, float shiftY, float alpha) {
  if (!validSlot(slot)) return;
  // Never below 0.2: alpha 0.5 gives 0.7 at zoom 1.6 and 0.412 at zoom 0.
  const float a = std::max(0.2f, alpha + 0.2f + (zoom - 1.6f) * 0.18f);
  glEnable(GL_TEXTURE_2D);
  setTextureEnv(GL_ADD);  // black plus the texture
  pushIdentityModelview();
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glEnable(GL_BLEND);
  const float halfPi = 3.14159265f / 2;
  for (int i = 0; i < 9; ++i) {
    const float k = static_cast<float>(i + 1);
    const float t = static_cast<float>(i) / 9;
    // With zoom and zoomRate 1, pass 0 scales by 1.05 and pass 8 by 1.05^9, about 1.55.
    const float z = std::pow(1.05f, k * zoom * zoomRate);
    const Vec3 o(shiftX * 0.5f * (t - 0.5f), shiftY * 0.5f * (t - 0.5f), 0);
    const Vec3 corner(-332.8f * z, -332.8f * z, 0);
    const float turn = spin * (t + 0.1f) * 103;
    glBindTexture(GL_TEXTURE_2D, i == 0 ? textureA[slot] : textureB[slot]);
    glColor4f(0, 0, 0, a);
    const float du = o.x / 512;
    const float dv = o.y / 256;
    const float tu[4] = {0, 1, 1, 0};
    const float tv[4] = {0, 0, 1, 1};
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; ++c) {
      // Quarter turns of one corner give the square; it is then turned by `turn` about o and moved
      // by a further o.
      const Vec3 p = (corner.rotateAroundAxis(2, -halfPi * static_cast<float>(c)) - o)
                         .rotateAroundAxis(2, turn) +
                     o * 2.0f;
      glTexCoord2f(du + tu[c], dv + tv[c]);
      glVertex3f(p.x, p.y * 0.5f, -1);
    }
    glEnd();
    copyInto(textureB[slot], fullWidth, fullHeight);
  }
  // Clearing first leaves only the accumulated textureB on screen.
  glClear(GL_COLOR_BUFFER_BIT);
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glBindTexture(GL_TEXTURE_2D, textureB[slot]);
  glColor4f(0, 0, 0, 1);
  pixelQuad(false);
  popModelview();
}

namespace {

const int kRippleGrid = 50;

struct RipplePoint {
  float x, y, depth, reveal;
};

}  // namespace

// Builds a 50 by 50 rippled height grid, then draws it twice under its own perspective projection:
// slotA fading out where the reveal grows, slotB fading in.
void RenderTargetPool::rippleTransition(int slotA, int slotB, float /*reserved1*/,
                                        float /*reserved2*/, float frequency, float amplitude,
                                        float phase, float radius, float radiusScale) {
  if (!validSlot(slotA) || !validSlot(slotB)) return;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(41.1, 4.0 / 3.0, 0.5, 1000);
  pushIdentityModelview();
  glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  setTextureEnv(GL_ADD);  // black plus the texture
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glColor4f(0, 0, 0, 1);

  const float f = frequency;
  const float bigR = radius * radiusScale;
  // x covers -0.5 to 0.48 and y covers -0.25 to 0.24.
  RipplePoint grid[kRippleGrid][kRippleGrid];
  for (int row = 0; row < kRippleGrid; ++row) {
    for (int col = 0; col < kRippleGrid; ++col) {
      RipplePoint& p = grid[row][col];
      p.y = -0.25f + 0.01f * static_cast<float>(row);
      p.x = -0.5f + 0.02f * static_cast<float>(col);
      // y counts four times, and the division puts the corner (-0.5, -0.25) at r = 1.
      const float r = std::sqrt(p.x * p.x + 4 * p.y * p.y) / 0.70710677f;
      // bigR 0.5 gives reveal 0.55 at the centre, 0.35 at r = 0.2 and 0 from r = 0.5 out.
      p.reveal = r < bigR ? std::min(1.0f, 1.1f * bigR - r) : 0.0f;
      const float g1 = 0.05f * std::sin(8 * f * r * r + phase) + 0.05f;
      const float g2 = 0.05f * std::sin(16 * f * (g1 + r) / 2 + phase) + 0.05f;
      // Everything from r = 0.7 out, and the border below, stays at depth 1.
      p.depth = 1 + (0.5f * std::sin(32 * f * std::pow(g2 + r, 0.25f) + phase) + 0.5f) *
                        (1 + 2 * g2) * amplitude * std::max(0.0f, 0.7f - r);
      const bool edge = row == 0 || col == 0 || row == kRippleGrid - 1 || col == kRippleGrid - 1;
      if (edge) p.depth = 1;
    }
  }

  // The first surface shows slotA where nothing is revealed; the second, drawn only where the first
  // landed (equal depth), shows slotB where the reveal is.
  for (int surface = 0; surface < 2; ++surface) {
    glBindTexture(GL_TEXTURE_2D, surface == 0 ? textureA[slotA] : textureA[slotB]);
    // The second surface repeats the first one's vertices, so GL_EQUAL keeps slotB to the pixels
    // the first surface wrote.
    if (surface == 1) glDepthFunc(GL_EQUAL);
    glBegin(GL_QUADS);
    for (int row = 0; row + 1 < kRippleGrid; ++row) {
      for (int col = 0; col + 1 < kRippleGrid; ++col) {
        const int corners[4][2] = {{row, col}, {row, col + 1}, {row + 1, col + 1}, {row + 1, col}};
        for (const auto& rc : corners) {
          const RipplePoint& p = grid[rc[0]][rc[1]];
          glColor4f(0, 0, 0, surface == 0 ? 1 - p.reveal : p.reveal);
          glTexCoord2f(0.02f * static_cast<float>(rc[1]), 0.02f * static_cast<float>(rc[0]));
          glVertex3f(p.x, p.y, -p.depth);
        }
      }
    }
    glEnd();
  }
  glDepthFunc(GL_LESS);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  popModelview();
}
