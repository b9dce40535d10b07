/*
 * Builds a path of cubic Bezier segments from control points, then measures it, re-samples it,
 * steps along it and draws it. computeTangents derives each point's handle from its neighbours and
 * resets startT and length. evaluate turns a path parameter into a segment and a local parameter,
 * stores that segment's four control points in p0 to p3, and lets segmentPoint blend them.
 * computeLength adds to length, so it must follow computeTangents; advance and resample's spacing
 * depend on that length. resample calls computeLength itself and feeds evenly spaced points into
 * another path.
 */
#include "engine/spline_path.h"

#include <GL/glew.h>

#include <cmath>

#include "engine/camera.h"

namespace {
constexpr double kMaxRecommendedSamples = 1000000.0;
constexpr float kMaxDrawSegments = 1.0e7f;
// Far above what convergence takes in practice (a few thousand adjustments at most for paths
// hundreds of units long); only a step that never settles is cut off.
constexpr int kMaxStepAdjustments = 1000000;
}  // namespace

SplinePath::SplinePath(bool isClosed)
    : closed(isClosed),
      pointCount(0),
      startT(0.0f),
      length(0.0f),
      tangentScale(0.0f),
      normaliseTangents(false),
      loop(isClosed) {
  points.reserve(1000);
  tangents.reserve(1000);
}

void SplinePath::addPoint(float x, float y, float z) { addPoint(Vec3(x, y, z)); }

void SplinePath::addPoint(const Vec3& point) {
  points.push_back(point);
  tangents.push_back(Vec3());
  ++pointCount;
}

void SplinePath::computeTangents(bool normalise, float scale) {
  normaliseTangents = normalise;
  tangentScale = scale;
  startT = 0.0f;
  length = 0.0f;
  const int n = pointCount;
  // Fewer than 3 points keep their zero tangents.
  if (n < 3) return;
  if (closed) {
    tangents[0] = points[1] - points[n - 1];
    tangents[n - 1] = points[0] - points[n - 2];
  } else {
    tangents[0] = points[1] - points[0];
    tangents[n - 1] = points[n - 1] - points[n - 2];
  }
  // Inner tangents are central differences: points at x = 0, 1 and 3 give the middle point a
  // tangent of 3 along x.
  for (int i = 1; i <= n - 2; ++i) tangents[i] = points[i + 1] - points[i - 1];
  for (int i = 0; i < n; ++i) {
    if (normalise) tangents[i] = tangents[i].normalized();
    tangents[i] = tangents[i] * scale;
  }
}

void SplinePath::evaluate(Vec3& out, float t) {
  const int n = pointCount;
  if (n < 3) return;
  if (!std::isfinite(t)) t = 0.0f;
  // Only the fraction counts: 1.25 gives 0.25, and -0.25 gives 0.75 on a closed path and 0 on an
  // open one.
  float f = t - std::trunc(t);
  if (f < 0.0f) f = closed ? f + 1.0f : 0.0f;

  int j = 0;
  int k = 0;
  float s = 0.0f;
  if (closed) {
    // A closed path has n segments, the last joining back to point 0: n 4 and f 0.9 give a = 3.6,
    // j 3, k 0, s 0.6.
    const float a = f * n;
    j = static_cast<int>(a);
    if (j >= n) j = 0;
    k = j + 1;
    if (k >= n) k = 0;
    s = a - std::trunc(a);
  } else {
    // An open path has n - 1 segments: n 4 and f 0.5 give j 1, k 2, s 0.5.
    const float a = f * (n - 1);
    j = static_cast<int>(a);
    if (j >= n) j = n - 1;
    k = j + 1;
    if (k >= n) k = n - 1;
    s = a - j;
  }
  p0 = points[j];
  p1 = points[j] + tangents[j];
  p3 = points[k];
  p2 = points[k] - tangents[k];
  segmentPoint(out, s);
}

void SplinePath::segmentPoint(Vec3& out, float s) const {
  const float r = 1.0f - s;
  const float c3 = s * s * s;
  const float c2 = 3.0f * r * s * s;
  const float c1 = 3.0f * r * r * s;
  const float c0 = r * r * r;
  // Cubic Bernstein weights; at s = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
  for (int i = 0; i < 3; ++i) out[i] = c3 * p3[i] + c2 * p2[i] + c1 * p1[i] + c0 * p0[i];
}

float SplinePath::parameterAfter(float dt) const {
  if (length == 0.0f) return startT;
  const float t = startT + dt / length;
  if (!loop && t > 1.0f) return 1.0f;
  return t;
}

void SplinePath::advance(Vec3& out, float dt) {
  startT = parameterAfter(dt);
  evaluate(out, startT);
}

void SplinePath::computeLength(int* samples) {
  const int n = pointCount;
  if (n < 3) return;
  // The coarsest step: n = 10 gives 0.001 of the path.
  const float base = 1.0f / static_cast<float>(n * 100);
  float t = 0.0f;
  Vec3 current;
  evaluate(current, 0.0f);
  while (t < 1.0f) {
    const Vec3 previous = current;
    float k = 1.0f;
    float candidate = 0.0f;
    float sq = 0.0f;
    bool end = false;
    for (;;) {
      candidate = std::fmin(1.0f, t + base / k);
      evaluate(current, candidate);
      sq = (current - previous).lengthSquared();
      end = candidate == 1.0f;
      // A step that no longer moves t counts as short enough, so a jump in the path cannot
      // keep halving forever.
      const bool stepVanished = t + base / (2.0f * k) == t;
      // Halving stops once the chord is at most about 0.0316 long (squared 0.001), t reaches 1 or
      // the step vanishes.
      if (!(sq > 0.001f) || end || stepVanished) break;
      k *= 2.0f;
    }
    t = candidate;
    // Evaluating at t = 1 lands on the start point again, so the step that reaches 1 is not added.
    if (!end) length += std::sqrt(sq);
  }

  if (samples == nullptr || *samples != 0) return;

  // Shortest spacing between the points at the control-point parameters; coincident points
  // (spacing 0) are left out of the minimum.
  float shortest = 0.0f;
  Vec3 previousSample;
  evaluate(previousSample, 0.0f);
  for (int i = 1; i < n; ++i) {
    Vec3 sample;
    evaluate(sample, static_cast<float>(i) / static_cast<float>(n - 1));
    const float spacing = (sample - previousSample).length();
    if (spacing > 0.0f && (shortest == 0.0f || spacing < shortest)) shortest = spacing;
    previousSample = sample;
  }
  // n = 8 gives r = 2048^(1/3), about 12.7.
  const double r = std::pow(static_cast<double>(n * 256), static_cast<double>(1.0f / 3.0f));
  double wanted = 0.0;
  if (shortest > 0.0f) wanted = r * length / shortest;
  // The negated test also turns NaN into 0.
  if (!(wanted >= 0.0)) wanted = 0.0;
  if (wanted > kMaxRecommendedSamples) wanted = kMaxRecommendedSamples;
  const int s = static_cast<int>(wanted);
  *samples = s - (s % n) + n;
}

void SplinePath::resample(SplinePath& dest, int* samples) {
  if (pointCount < 3 || samples == nullptr) return;
  computeLength(samples);
  const int count = *samples;
  if (count <= 0) return;

  // Handles shrink by the ratio of old to new point count, so they stay in proportion to the
  // shorter segments.
  const float newScale = pointCount * tangentScale / count;
  const float target = length / count;
  const float upper = target + 0.1f;
  const float lower = target - 0.1f;

  float t = 0.0f;
  float next = 0.0f;
  Vec3 current;
  evaluate(current, 0.0f);
  do {
    const Vec3 previous = current;
    float step = 1.0f / count;
    next = t + step;
    // Adjust the step until the chord lies within 0.1 of the target spacing. On long paths a 5%
    // change of the step jumps across that window, so the step wanders for a while; the number of
    // adjustments is bounded so that it cannot wander forever.
    for (int adjustments = 0; adjustments < kMaxStepAdjustments; ++adjustments) {
      evaluate(current, next);
      const float d = (current - previous).length();
      bool changed = false;
      if (d > upper) {
        step *= 0.95f;
        changed = true;
      }
      if (d < lower) {
        step *= 1.05f;
        changed = true;
      }
      next = t + step;
      // Stops once the chord lies in the window or the step reaches the end of the path.
      if (!changed || !(next < 1.0f)) break;
    }
    t = next;
    dest.addPoint(current);
  } while (next < 1.0f);
  dest.computeTangents(normaliseTangents, newScale);
}

void SplinePath::draw(Camera* camera, const Vec3& colour, float alpha, float segments, float width,
                      float /*spare*/, float bulge, float phase) {
  if (!(segments >= 2.0f) || segments > kMaxDrawSegments || camera == nullptr) return;
  if (!std::isfinite(phase)) phase = 0.0f;
  const float n = segments;
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  glDisable(GL_TEXTURE_2D);
  camera->beginView();

  // Starts ten samples before the phase: phase 0.25 with 100 segments starts at sample 15.
  const int first = static_cast<int>((phase - std::trunc(phase)) * n - 10.0f);
  const int end = first + static_cast<int>(n);
  float tPrev = first / (n - 1.0f);
  Vec3 current;
  evaluate(current, tPrev);
  int counter = 1;
  float previousWidth = width;
  Vec3 prevDir;
  for (int i = first + 1; i < end; ++i) {
    const Vec3 previous = current;
    const float t = i / (n - 1.0f);
    // An open path skips steps whose parameter crosses a whole number, so it does not join its end
    // to its start.
    const bool drawn = closed || std::trunc(t) == std::trunc(tPrev);
    tPrev = t;
    if (!drawn) continue;

    evaluate(current, t);
    if (counter > 0 && counter < 1000) ++counter;

    const float depth = (current + camera->position).dot(camera->look);
    float scale = -768.0f / (depth * 6.0f + 1.0f);
    if (!(scale >= 0.01f)) scale = 0.01f;
    if (scale > 100.0f) scale = 100.0f;

    float w = width;
    // counter is at least 2 here; width 1 and bulge 2 give 2.5 at counter 5, 4 at 10, 2.5 at 15
    // and plain width from 20 on.
    if (counter > 0 && counter < 20) {
      if (counter <= 10) {
        w = width + (bulge + width) * counter / 10.0f;
      } else {
        w = (2.0f * width + bulge) - (bulge + width) * (counter - 10) / 10.0f;
      }
    }
    glLineWidth(w * scale);

    // Wider ends are brighter (a zero base width leaves the colour as it is).
    const float bStart = width != 0.0f ? previousWidth * 0.3f / width + 1.0f : 1.0f;
    const float bEnd = width != 0.0f ? w * 0.3f / width + 1.0f : 1.0f;

    Vec3 dir = current - previous;
    // The first segment compares with itself, so it counts as straight.
    if (i == first + 1) prevDir = dir;
    const float lengths = prevDir.length() * dir.length();
    // Coincident samples have no direction: count them as straight.
    const float bend = lengths > 0.0f ? dir.dot(prevDir) / lengths : 1.0f;
    // Sharper bends lengthen the extension: bend 1 gives the factor 0.01 and a reversal gives
    // 1.01.
    const float k = (scale * 0.0001f + 0.03f) * ((1.0f - bend) * 0.5f + 0.01f) * w * 2.5f * 800.0f /
                    (n - 1.0f);
    prevDir = dir;
    dir = dir * k;

    glBegin(GL_LINES);
    glColor4f(colour.x * bStart, colour.y * bStart, colour.z * bStart, alpha * bStart);
    // Both ends reach past the sample points by dir, so neighbouring lines overlap at joints.
    const Vec3 from = previous - dir;
    glVertex3f(from.x, from.y, from.z);
    glColor4f(colour.x * bEnd, colour.y * bEnd, colour.z * bEnd, alpha * bEnd);
    const Vec3 to = current + dir;
    glVertex3f(to.x, to.y, to.z);
    glEnd();

    previousWidth = w;
  }

  glEnable(GL_TEXTURE_2D);
  Camera::endView();
}
