// Small GL drawing helpers shared by the render-target pool's operations (internal to engine/).
// Include after <GL/glew.h>.
#pragma once

#include <GL/glew.h>

namespace render_target_draw {

// Pushes an identity projection and an identity modelview matrix; GL_MODELVIEW stays selected.
inline void pushIdentityMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// Pops both matrices pushed by pushIdentityMatrices, ending with GL_MODELVIEW selected.
inline void popMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Pushes the modelview matrix and loads identity (for pixel quads).
inline void pushIdentityModelview() {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

inline void popModelview() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

inline void setTextureEnv(GLint mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); }

inline void setWrap(GLint wrap) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

inline void setLinearFilters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Texture coordinates of the four corners of a quad, in the order lower left, lower right, upper
// right, upper left.
struct QuadCoords {
  float u[4];
  float v[4];
};

// Coordinates (u0, v0) .. (u1, v1) over the four corners.
inline QuadCoords rectCoords(float u0, float v0, float u1, float v1) {
  return QuadCoords{{u0, u1, u1, u0}, {v0, v0, v1, v1}};
}

// One GL_QUADS quad at z = -1 with corners (-hx,-hy), (hx,-hy), (hx,hy), (-hx,hy) in this order.
// unit0: coordinates on texture unit 0 (with a third coordinate `r` when r is given, for 3D
// textures); unit1: coordinates on unit 1 as well, when given.
inline void drawQuad(float hx, float hy, const QuadCoords& unit0, const QuadCoords* unit1 = nullptr,
                     const float* r = nullptr) {
  const float x[4] = {-hx, hx, hx, -hx};
  const float y[4] = {-hy, -hy, hy, hy};
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    if (r) {
      glMultiTexCoord3fARB(GL_TEXTURE0_ARB, unit0.u[i], unit0.v[i], *r);
    } else {
      glMultiTexCoord2fARB(GL_TEXTURE0_ARB, unit0.u[i], unit0.v[i]);
    }
    if (unit1) glMultiTexCoord2fARB(GL_TEXTURE1_ARB, unit1->u[i], unit1->v[i]);
    glVertex3f(x[i], y[i], -1);
  }
  glEnd();
}

// The quad over (-1,-1,-1) .. (1,1,-1): under identity matrices it fills the viewport.
inline void fullScreenQuad(const QuadCoords& unit0, const QuadCoords* unit1 = nullptr) {
  drawQuad(1, 1, unit0, unit1);
}

// Blend modes of the full-screen slot draw: 0 off; 1 (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), with the
// separate form keeping the destination alpha when `separate`; 2 (ONE, ONE); 3 (SRC_COLOR, DST_COLOR);
// 4 (DST_COLOR, SRC_COLOR); 5 (SRC_ALPHA, ONE); 6 (SRC_COLOR, ONE); anything else leaves the state.
inline void applySlotBlendMode(int mode, bool separate) {
  switch (mode) {
    case 0:
      glDisable(GL_BLEND);
      break;
    case 1:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      if (separate) {
        glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
      break;
    case 2:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case 3:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
      break;
    case 4:
      glEnable(GL_BLEND);
      glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
      break;
    case 5:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 6:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_COLOR, GL_ONE);
      break;
    default:
      break;
  }
}

}  // namespace render_target_draw
