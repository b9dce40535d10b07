// Three-component float vector: positions, directions, colours and sizes throughout the engine.
//
// A plain value type (x, y, z in that order, no virtual operations). Angles of the rotations are
// radians; the trigonometry and square root are single-precision. Nothing here allocates. The type
// is trivially copyable.
#pragma once

struct Vec3 {
  float x;
  float y;
  float z;

  Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
  Vec3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}
  Vec3(const Vec3& other) = default;
  ~Vec3() = default;

  void set(float xValue, float yValue, float zValue) {
    x = xValue;
    y = yValue;
    z = zValue;
  }

  // Component copy (assigning a vector to itself leaves it as it is). Kept trivial so that arrays
  // of vectors, and records holding them, can be copied as plain bytes.
  Vec3& operator=(const Vec3& other) = default;

  Vec3 operator+(const Vec3& w) const { return Vec3(x + w.x, y + w.y, z + w.z); }
  Vec3 operator-(const Vec3& w) const { return Vec3(x - w.x, y - w.y, z - w.z); }
  Vec3& operator+=(const Vec3& w) {
    x += w.x;
    y += w.y;
    z += w.z;
    return *this;
  }
  Vec3& operator-=(const Vec3& w) {
    x -= w.x;
    y -= w.y;
    z -= w.z;
    return *this;
  }

  Vec3 operator*(const float& s) const { return Vec3(x * s, y * s, z * s); }
  Vec3& operator*=(const float& s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }

  // Division by a scalar. Dividing by exactly 0 gives the zero vector (never infinities or NaN
  // that would spread into positions and GL state).
  Vec3 operator/(const float& s) const;
  Vec3& operator/=(const float& s);

  // Component 0 (x), 1 (y) or 2 (z). No bounds test: i must be 0, 1 or 2.
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }

  float dot(const Vec3& w) const { return x * w.x + y * w.y + z * w.z; }
  // v x w (right-handed).
  Vec3 cross(const Vec3& w) const {
    return Vec3(y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x);
  }
  float lengthSquared() const { return x * x + y * y + z * z; }
  float length() const;

  // New vector v / |v|; a zero vector stays zero (divisor 1e-8 when |v| is exactly 0).
  // The argument is accepted for the callers that pass 1.0; it has no effect.
  Vec3 normalized(float unusedLength = 1.0f) const;

  // In place: v := v * (L / (|v| + 1e-6)); a zero vector stays zero. Returns v.
  Vec3& setLength(float newLength);

  // Projection of v onto b: b * (v.b / b.b). Onto a zero vector the result is the zero vector.
  Vec3 projectOnto(const Vec3& b) const;

  // v rotated by `angle` radians about coordinate axis 0 (X), 1 (Y) or 2 (Z). About X the turn
  // is the opposite way from Y and Z: (0,1,0) by +pi/2 about X gives (0,0,-1), (1,0,0) by +pi/2
  // about Z gives (0,1,0). Any other axis index returns v unchanged.
  Vec3 rotateAroundAxis(int axis, const float& angle) const;

  // v rotated by `angle` radians about the direction `a`. The axis is not normalised; for a unit
  // axis this is the right-handed rotation.
  Vec3 rotateAround(Vec3 a, float angle) const;
};

// Scalar first: s * v.
inline Vec3 operator*(const float& s, const Vec3& v) { return v * s; }
