/*
 * Plain loops over column-major float arrays (products, transposes, rigid inverses, copies) and
 * scalar helpers for angles, two-link inverse kinematics and truncated quotients; nothing keeps
 * state between calls.
 */
#include "engine/matrix.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979;
}

void multiplyMatrices(const float* a, const float* b, float* out) {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      // Row i of a, whose elements lie 4 apart, is dotted with column j of b, whose elements are
      // consecutive.
      out[4 * j + i] = a[i] * b[4 * j] + a[4 + i] * b[4 * j + 1] + a[8 + i] * b[4 * j + 2] +
                       a[12 + i] * b[4 * j + 3];
    }
  }
}

void transposeMatrix(const float* src, float* dst) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) dst[4 * i + j] = src[4 * j + i];
  }
}

void invertRigidMatrix(const float* src, float* dst) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) dst[4 * i + j] = src[4 * j + i];
  }
  dst[3] = 0.0f;
  dst[7] = 0.0f;
  dst[11] = 0.0f;
  for (int k = 0; k < 3; ++k) {
    // The inverse translation is -R^T t: component k is minus the dot product of the translation
    // with column k of the source's upper block.
    dst[12 + k] = -(src[12] * src[4 * k] + src[13] * src[4 * k + 1] + src[14] * src[4 * k + 2]);
  }
  dst[15] = 1.0f;
}

void matrixColumn(const float* m, float* out, int i) {
  for (int k = 0; k < 4; ++k) out[k] = m[4 * i + k];
}

void matrixRow(const float* m, float* out, int i) {
  for (int k = 0; k < 4; ++k) out[k] = m[i + 4 * k];
}

void copyMatrix(const float* src, float* dst) {
  for (int k = 0; k < 16; ++k) dst[k] = src[k];
}

float angleOf(float y, float x) {
  if (x == 0.0f) {
    const float halfPi = static_cast<float>(kPi / 2.0);
    return y >= 0.0f ? halfPi : -halfPi;
  }
  // atan of y/x lies in (-pi/2, pi/2), and adding pi handles x < 0: the point (-1, 1) gives
  // atan(-1) + pi = 3pi/4.
  const double base = std::atan(static_cast<double>(y / x));
  if (x > 0.0f) return static_cast<float>(base);
  return static_cast<float>(base + kPi);
}

void solveTwoLinkAngles(float x, float y, float length1, float length2, float& elbowAngle,
                        float& baseAngle) {
  const float reach = length1 + length2;
  const float distance = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y)));
  // A zero target with zero reach skips the scaling, since 0 > 0 is false, so there is no division
  // by zero.
  if (distance > reach) {
    x = x * reach / distance;
    y = y * reach / distance;
  }
  const float denominator = 2.0f * length1 * length2;
  double cosine = 1.0;
  if (denominator != 0.0f) {
    // Law of cosines. For lengths 1 and 1 and target (1, 1), cosine = (2 - 2) / 2 = 0, so the
    // elbow angle is pi/2.
    cosine = (x * x + y * y - length1 * length1 - length2 * length2) / denominator;
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
  }
  elbowAngle = static_cast<float>(std::acos(cosine));
  const double theta = elbowAngle;
  // (bx, by) is the target turned back by the second link's offset, so its angle is the base
  // angle. In the example bx = 1 * (1 + 0) + 1 * 1 = 2 and by = 1 - 1 = 0, which gives a base
  // angle of 0.
  const float bx = static_cast<float>(x * (length1 + length2 * std::cos(theta)) + y * length2 * std::sin(theta));
  const float by = static_cast<float>(y * (length1 + length2 * std::cos(theta)) - x * length2 * std::sin(theta));
  baseAngle = angleOf(by, bx);
}

float returnZeroA() { return 0.0f; }
float returnZeroB() { return 0.0f; }

float subtractTruncatedQuotient(float a, float b) {
  // For a = 7 and b = 2 the quotient 3.5 truncates to 3, and the result is 7 - 3 = 4.
  if (b == 0.0f) return a;
  const float quotient = a / b;
  if (!std::isfinite(quotient)) return a;
  // Truncation toward zero; truncf equals the integer conversion wherever that is defined and
  // stays defined for quotients beyond the int range.
  return a - std::trunc(quotient);
}
