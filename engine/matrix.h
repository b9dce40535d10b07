// Functions on 4 by 4 float matrices and on angles.
//
// A matrix is 16 consecutive floats in OpenGL's column-major order: element m[4*column + row], the
// translation in elements 12, 13 and 14. A "row" or "column" out-parameter is 4 consecutive floats.
// Angles are radians. Nothing here allocates or touches OpenGL.
#pragma once

// out = a x b (column-major). out must not be a or b.
void multiplyMatrices(const float* a, const float* b, float* out);

// dst[4i+j] = src[4j+i]. src and dst must differ.
void transposeMatrix(const float* src, float* dst);

// Inverse of a rotation-plus-translation matrix: the upper 3 by 3 block transposed, the translation
// taken back through it, elements 3, 7, 11 set to 0 and element 15 to 1. src and dst must differ.
void invertRigidMatrix(const float* src, float* dst);

// out = column i (m[4i] .. m[4i+3]); i in 0 .. 3.
void matrixColumn(const float* m, float* out, int i);

// out = row i (m[i], m[i+4], m[i+8], m[i+12]); i in 0 .. 3.
void matrixRow(const float* m, float* out, int i);

// Copies the 16 floats.
void copyMatrix(const float* src, float* dst);

// Angle of the point (x, y) in radians, in (-pi/2, 3pi/2): x = 0 gives +pi/2 (the float 1.5707964)
// for y >= 0 and -pi/2 for y < 0; x > 0 gives atan(y/x); x < 0 gives atan(y/x) + pi.
float angleOf(float y, float x);

// Planar two-link inverse kinematics: the angles that bring the end of a chain of two links of
// lengths length1 and length2, starting at the origin, to (x, y). A target out of reach is pulled
// onto the reachable circle; a target nearer than |length1 - length2| gives the folded elbow
// (the cosine argument is clamped to [-1, 1]). Zero-length links give elbow angle 0.
// elbowAngle is the angle of the second link relative to the first, baseAngle that of the first
// link (both radians).
void solveTwoLinkAngles(float x, float y, float length1, float length2, float& elbowAngle,
                        float& baseAngle);

// Constant helpers used where a function pointer that yields 0 is needed.
float returnZeroA();
float returnZeroB();

// a - trunc(a / b): the quotient truncated toward zero to a whole number, taken from a. When the
// quotient is not finite (b = 0) nothing is taken and a is returned.
float subtractTruncatedQuotient(float a, float b);
