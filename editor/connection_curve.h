// The curve of a flow-chart connection: from the source block's right edge to the middle of the
// target block's left edge, in the coordinates of the window that holds both blocks.
#pragma once

struct EditorWindow;

// Every connection curve has this many control points.
constexpr int kConnectionCurvePoints = 6;

// Recomputes the six points and the tangents of each outgoing connection of `source`. The k-th
// connection leaves k * 10 % of the source's height below the source's top right corner; positions
// are scaled by the zoom the source inherits, and the tangents grow with the horizontal distance.
void updateConnectionCurves(EditorWindow* source);
