// Open or closed path through 3D control points, made of cubic Bezier segments whose inner handles
// come from tangents computed from neighbouring points.
//
// Besides evaluation the path measures its arc length, re-samples itself evenly, steps along
// itself over time and draws itself as camera-facing lit lines. Evaluation stores the segment's
// control points in the object, so a path is evaluated by one user at a time.
#pragma once

#include <vector>

#include "engine/vec3.h"

class Camera;

class SplinePath {
 public:
  std::vector<Vec3> points;    // control points (room for 1,000 reserved)
  std::vector<Vec3> tangents;  // one per control point, zero until computeTangents
  bool closed;                 // the last point connects back to the first
  int pointCount;              // number of control points
  Vec3 p0, p1, p2, p3;         // segment last evaluated: start, start + tangent, end - tangent, end
  float startT;                // path parameter reached by advance
  float length;                // arc length summed by computeLength; the duration used by advance
  float tangentScale;          // scale given to the last computeTangents
  bool normaliseTangents;      // flag given to the last computeTangents
  bool loop;                   // advance wraps past the end instead of stopping

  // `isClosed` sets both closed and loop.
  explicit SplinePath(bool isClosed);

  // Appends a point with a zero tangent.
  void addPoint(float x, float y, float z);
  void addPoint(const Vec3& point);

  // Stores the flag and scale, sets startT and length to 0 and, with at least 3 points, computes
  // every tangent from the neighbouring points (normalised first when `normalise` is set, then
  // scaled by `scale`).
  void computeTangents(bool normalise, float scale);

  // The point at path parameter t into `out`; the path runs over [0, 1) and the integer part of t
  // is dropped (t = 1 is the start again). A negative t wraps round a closed path and stays at
  // the start of an open one; a t that is not finite counts as 0. With fewer than 3 points `out`
  // is left unchanged.
  void evaluate(Vec3& out, float t);
  // The cubic Bezier point of the stored segment at local parameter s in [0, 1].
  void segmentPoint(Vec3& out, float s) const;

  // startT + dt / length; above 1 becomes 1 unless loop is set. A zero length gives startT.
  float parameterAfter(float dt) const;
  // startT := parameterAfter(dt), then evaluate(out, startT).
  void advance(Vec3& out, float dt);

  // Adds this path's arc length (measured along chords no longer than about 0.03) to `length`.
  // When `samples` points to 0 it also stores a recommended number of samples there: a multiple
  // of pointCount, at most about 1,000,000. With fewer than 3 points it does nothing.
  void computeLength(int* samples);

  // Fills the empty path `dest` with points spaced evenly along this path (the start point itself
  // is not added) and computes dest's tangents. `samples` as for computeLength; with fewer than 3
  // points or no samples nothing is added.
  void resample(SplinePath& dest, int* samples);

  // Draws the path as a run of lit line segments seen through `camera`: `segments` samples along
  // the path starting at the fraction `phase`, lines `width` wide with a bulge over the first 20
  // segments, brightened towards wider ends. `spare` is not read. With fewer than 2 segments
  // nothing is drawn. Leaves GL_LINE_SMOOTH and GL_TEXTURE_2D on, the last line width and colour
  // set; the camera's matrices are popped again.
  void draw(Camera* camera, const Vec3& colour, float alpha, float segments, float width,
            float spare, float bulge, float phase);
};
