/*
 * Holds the Vec3 operations that divide or call the math library. Each one guards the zero case
 * (zero divisor, zero length, zero axis of projection) so that no infinity or NaN comes from it.
 */
#include "engine/vec3.h"

#include <cmath>

Vec3 Vec3::operator/(const float& s) const {
  if (s == 0.0f) return Vec3();
  return Vec3(x / s, y / s, z / s);
}

Vec3& Vec3::operator/=(const float& s) {
  *this = *this / s;
  return *this;
}

float Vec3::length() const { return std::sqrt(lengthSquared()); }

Vec3 Vec3::normalized(float) const {
  float len = length();
  if (len == 0.0f) len = 1e-8f;
  return Vec3(x / len, y / len, z / len);
}

Vec3& Vec3::setLength(float newLength) {
  // Computed in double because 1e-6 is a double literal. Length 2 with newLength 1 gives a factor
  // of about 0.4999998, not exactly 0.5.
  const float factor = static_cast<float>(newLength / (length() + 1e-6));
  *this *= factor;
  return *this;
}

Vec3 Vec3::projectOnto(const Vec3& b) const {
  const float bb = b.lengthSquared();
  if (bb == 0.0f) return Vec3();
  return b * (dot(b) / bb);
}

Vec3 Vec3::rotateAroundAxis(int axis, const float& angle) const {
  const float co = std::cos(angle);
  const float si = std::sin(angle);
  switch (axis) {
    case 0:
      return Vec3(x, y * co + z * si, z * co - y * si);
    case 1:
      return Vec3(x * co + z * si, y, z * co - x * si);
    case 2:
      return Vec3(x * co - y * si, y * co + x * si, z);
    default:
      return *this;
  }
}

Vec3 Vec3::rotateAround(Vec3 a, float angle) const {
  const float d = a.dot(*this);
  const float co = std::cos(angle);
  const float si = std::sin(angle);
  // Expanded a(a·v) + cos·(v − a(a·v)) + sin·(a × v). Example: a=(0,0,1), v=(1,0,0), angle π/2
  // gives (0,1,0).
  return Vec3(a.x * d + co * (x * (a.y * a.y + a.z * a.z) - a.x * (a.y * y + a.z * z)) + si * (a.y * z - a.z * y),
              a.y * d + co * (y * (a.x * a.x + a.z * a.z) - a.y * (a.x * x + a.z * z)) + si * (a.z * x - a.x * z),
              a.z * d + co * (z * (a.x * a.x + a.y * a.y) - a.z * (a.x * x + a.y * y)) + si * (a.x * y - a.y * x));
}
