// Whether points lie outside one plane of the clip volume.
#include "engine/clip_volume.h"

#include <cmath>

namespace {

// Bit p set when the clip-space point lies outside plane p (w + x, w - x, w + y, w - y, w + z,
// w - z) by more than the margin. Comparisons are written so that a NaN counts as inside.
unsigned outcode(const double* c) {
  const double margin =
      1e-4 * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3])) + 1e-6;
  unsigned code = 0;
  for (int plane = 0; plane < 6; ++plane) {
    const double sign = plane % 2 == 0 ? 1.0 : -1.0;
    if (c[3] + sign * c[plane / 2] < -margin) code |= 1u << plane;
  }
  return code;
}

// Outcode of an eye-space point (w = 1) under `projection`.
unsigned eyeOutcode(const float* projection, const double* p) {
  double clip[4];
  for (int r = 0; r < 4; ++r)
    clip[r] = projection[r] * p[0] + projection[4 + r] * p[1] + projection[8 + r] * p[2] +
              projection[12 + r];
  return outcode(clip);
}

}  // namespace

bool outsideClipVolume(const float* projection, const double (*eyePoints)[3], int count) {
  if (count <= 0) return false;
  unsigned common = 0x3Fu;
  for (int i = 0; i < count && common != 0; ++i) common &= eyeOutcode(projection, eyePoints[i]);
  return common != 0;
}

bool outsideClipVolume(const float* modelview, const float* projection,
                       const double (*objectPoints)[3], int count) {
  if (count <= 0) return false;
  unsigned common = 0x3Fu;
  for (int i = 0; i < count && common != 0; ++i) {
    const double* p = objectPoints[i];
    double e[4];
    for (int r = 0; r < 4; ++r)
      e[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2] +
             modelview[12 + r];
    // A modelview that does not keep w positive is outside what this test knows: draw.
    if (!(e[3] > 0.0)) return false;
    const double eye[3] = {e[0] / e[3], e[1] / e[3], e[2] / e[3]};
    common &= eyeOutcode(projection, eye);
  }
  return common != 0;
}

bool boxOutsideClipVolume(const float* modelview, const float* projection, const float* lo,
                          const float* hi) {
  double corners[8][3];
  for (int k = 0; k < 8; ++k) {
    corners[k][0] = (k & 1) ? hi[0] : lo[0];
    corners[k][1] = (k & 2) ? hi[1] : lo[1];
    corners[k][2] = (k & 4) ? hi[2] : lo[2];
  }
  return outsideClipVolume(modelview, projection, corners, 8);
}
