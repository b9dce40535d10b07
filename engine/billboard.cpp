// Camera-facing billboards.
#include "engine/billboard.h"

#include <GL/glew.h>

#include <cmath>

namespace {

// The projection in force when the open bracket began (brackets do not nest).
float bracketProjection[16];

// True when every point of the eye-space rectangle (cx +- hx, cy +- hy, cz) lies outside one and the
// same plane of the clip volume under `projection`, with a margin far above the rounding of the
// GL's own transform: the quads drawn inside it are clipped away whole and make no fragment.
bool outsideClipVolume(const float* projection, double cx, double cy, double cz, double hx,
                       double hy) {
  double clip[4][4];
  for (int i = 0; i < 4; ++i) {
    const double x = cx + ((i & 1) ? hx : -hx);
    const double y = cy + ((i & 2) ? hy : -hy);
    for (int r = 0; r < 4; ++r)
      clip[i][r] = projection[r] * x + projection[4 + r] * y + projection[8 + r] * cz + projection[12 + r];
  }
  // Planes w + x, w - x, w + y, w - y, w + z, w - z.
  for (int plane = 0; plane < 6; ++plane) {
    const int axis = plane / 2;
    const double sign = (plane % 2 == 0) ? 1.0 : -1.0;
    bool allOutside = true;
    for (int i = 0; i < 4 && allOutside; ++i) {
      const double* c = clip[i];
      const double margin =
          1e-4 * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3])) + 1e-6;
      allOutside = c[3] + sign * c[axis] < -margin;
    }
    if (allOutside) return true;
  }
  return false;
}

}  // namespace

Billboard::Billboard(Camera* cameraArg, bool allocateMatrices) : camera(cameraArg) {
  if (allocateMatrices) {
    matrixA = new float[16]();
    matrixB = new float[16]();
  }
}

Billboard::~Billboard() {
  delete[] matrixA;
  delete[] matrixB;
}

void Billboard::begin(Billboard& first) {
  if (first.matrixA == nullptr) first.matrixA = new float[16]();
  if (first.matrixB == nullptr) first.matrixB = new float[16]();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glGetFloatv(GL_MODELVIEW_MATRIX, first.matrixA);
  glGetFloatv(GL_MODELVIEW_MATRIX, first.matrixB);
  // Keep the translation, drop rotation and scale: quads drawn under it face the screen.
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) first.matrixA[4 * column + row] = column == row ? 1.0f : 0.0f;
  }
  glLoadMatrixf(first.matrixA);
  glGetFloatv(GL_PROJECTION_MATRIX, bracketProjection);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_COLOR_MATERIAL);
}

namespace {

void quad(float sx, float sy) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(-sx, -sy, 0);
  glTexCoord2f(0, 1);
  glVertex3f(-sx, sy, 0);
  glTexCoord2f(1, 1);
  glVertex3f(sx, sy, 0);
  glTexCoord2f(1, 0);
  glVertex3f(sx, -sy, 0);
  glEnd();
}

}  // namespace

void Billboard::draw(Billboard& b, Billboard& first, int pass) {
  if (b.depthWrite && pass == 1) {
    glDepthMask(GL_TRUE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.01f);
  } else {
    glDepthMask(GL_FALSE);
  }
  glBindTexture(GL_TEXTURE_2D, b.texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (b.blendMode == 0) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  } else if (b.blendMode == 1) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // The camera's rotation applied to the position (column-major upper-left 3x3 of the view).
  const float* r = first.matrixB;
  const Vec3& p = b.position;
  const float tx = r[0] * p.x + r[4] * p.y + r[8] * p.z;
  const float ty = r[1] * p.x + r[5] * p.y + r[9] * p.z;
  const float tz = r[2] * p.x + r[6] * p.y + r[10] * p.z;
  const float sx = b.size.x;
  const float sy = b.size.y;
  glColor4f(b.colour.x, b.colour.y, b.colour.z, b.glow ? b.alpha * 0.75f : b.alpha);

  // Under the bracket's matrix (the view's translation, no rotation) every quad lies in the plane
  // z = tz + a[14] within (sx, sy) plus the glow offsets of its centre: a billboard wholly outside
  // the clip volume would be clipped away whole, so it is not sent.
  const float* a = first.matrixA;
  if (a[3] == 0.0f && a[7] == 0.0f && a[11] == 0.0f && a[15] == 1.0f) {
    const double spread = b.glow ? 0.5 * std::fabs(static_cast<double>(b.glowSpread)) : 0.0;
    if (outsideClipVolume(bracketProjection, static_cast<double>(tx) + a[12],
                          static_cast<double>(ty) + a[13], static_cast<double>(tz) + a[14],
                          std::fabs(static_cast<double>(sx)) + spread,
                          std::fabs(static_cast<double>(sy)) + spread))
      return;
  }

  glPushMatrix();
  glTranslatef(tx, ty, tz);
  if (!b.glow) {
    quad(sx, sy);
  } else {
    for (int row = -1; row <= 1; ++row) {
      for (int column = -1; column <= 1; ++column) {
        glPushMatrix();
        glTranslatef(column * 0.5f * b.glowSpread, row * 0.5f * b.glowSpread, 0);
        quad(sx, sy);
        glPopMatrix();
      }
    }
  }
  glPopMatrix();
}

void Billboard::end(Billboard& /*first*/) {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glDepthMask(GL_TRUE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
