/*
 * Lays out each outgoing connection of a block window as a six-point spline: it leaves the
 * source's right edge and ends on the target's left edge at the target's centre height, in the
 * holding window's units times the source's inherited zoom scale, and the spline then computes its
 * tangents.
 */
#include "editor/connection_curve.h"

#include <cmath>

#include "editor/editor_window.h"
#include "engine/spline_path.h"

void updateConnectionCurves(EditorWindow* source) {
  const EditorWindow& s = *source;
  const float scale = zoomScale(s.inheritedZoom);
  for (size_t k = 0; k < s.connections.size(); ++k) {
    BlockConnection* c = s.connections[k];
    if (!c->curve || !c->target) continue;
    const EditorWindow& t = *c->target;
    // This is the horizontal gap between the source's right edge and the target's left edge,
    // divided by 200. A 400-unit gap gives 2, which puts the inner points 30 and 70 units in from
    // each end and scales the tangents by 0.1.
    const float reach = std::fabs(t.x - s.x - t.width / 2 - s.width / 2) / 200;
    const float f = 0.1f * static_cast<float>(k);
    const float outX = s.x + s.width / 2;
    const float outY = s.y + s.height / 2 - f * s.height;
    const float inX = t.x - t.width / 2;
    const float xs[kConnectionCurvePoints] = {outX, outX + 15 * reach, outX + 35 * reach,
                                              inX - 35 * reach, inX - 15 * reach, inX};
    const float ys[kConnectionCurvePoints] = {outY, outY, outY, t.y, t.y, t.y};
    SplinePath& curve = *c->curve;
    curve.points.resize(kConnectionCurvePoints);
    curve.tangents.resize(kConnectionCurvePoints);
    curve.pointCount = kConnectionCurvePoints;
    for (int i = 0; i < kConnectionCurvePoints; ++i) curve.points[i] = Vec3(scale * xs[i], scale * ys[i], 0);
    curve.computeTangents(false, 0.05f * reach);
  }
}
