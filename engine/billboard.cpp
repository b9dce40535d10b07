// Camera-facing billboards.
#include "engine/billboard.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/clip_volume.h"

namespace {

// The projection in force when the open bracket began (brackets do not nest).
float bracketProjection[16];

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
    const double cx = static_cast<double>(tx) + a[12];
    const double cy = static_cast<double>(ty) + a[13];
    const double cz = static_cast<double>(tz) + a[14];
    const double hx = std::fabs(static_cast<double>(sx)) + spread;
    const double hy = std::fabs(static_cast<double>(sy)) + spread;
    const double corners[4][3] = {
        {cx - hx, cy - hy, cz}, {cx + hx, cy - hy, cz}, {cx - hx, cy + hy, cz}, {cx + hx, cy + hy, cz}};
    if (outsideClipVolume(bracketProjection, corners, 4)) return;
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
