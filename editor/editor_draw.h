// Drawing the editor's window tree with OpenGL, and picking windows and connections through OpenGL
// selection.
//
// Each window is drawn in a viewport of its own, clipped to its ancestors' rectangles (a clipped
// window shows its visible part undistorted), with an orthographic projection in its own units:
// its two-colour background, the curves of its children's outgoing connections with arrow heads,
// its custom drawing and its text in the editor font (`editorFont`; no text without it). Children
// of a window with a zoom z are drawn 1 / (1 - 2z) times larger, at positions scaled alike. The
// screen is startupWidth x startupHeight pixels, y up. The running program never calls these.
//
// Selection names: a window's pickNumber for its background and text, a connection's pickNumber
// for its curve, 0 for everything else. In picking mode (`pickingMode`, with mouseX and mouseY) the
// same drawing restricts itself to the pixels under the mouse.
//
// Leaves behind: blending (source alpha, one minus source alpha), texturing off, depth test on, the
// viewport and both matrices as they were, modelview matrix mode.
#pragma once

#include <string>
#include <vector>

struct EditorWindow;

// Null: every visible top-level window (topWindows) with its subtree; otherwise that window's
// subtree as a child (used recursively). Invisible windows are skipped with their subtrees.
void drawWindowTree(EditorWindow* window);
// One window: its background, its children's connection curves, its custom drawing and its text.
void drawWindow(EditorWindow* window);
// The customDraw of a PULSE properties panel's curve panel: the pulse curve of the panel's
// ownerBlock with ticks and time labels. The panel's x scroll shifts the plot, its y scroll
// stretches it.
void drawPulseCurve(EditorWindow* panel);
// Where the pulse curve's ticks or labels go: from x0 while below x1, each the one before plus `step`
// in float arithmetic (so 1.14 + 7 steps of 1 is 8.13999, labelled "8.13"); at most 1000.
std::vector<float> pulseCurveMarks(float x0, float x1, float step);
// The text of a pulse-curve label at x: x cut to two decimals in float arithmetic (int(x * 100) /
// 100) in standard stream formatting, so 3.33 shows "3.33".
std::string pulseCurveLabel(float x);

// Picks at window pixel (x, y) (y down) through OpenGL selection: the pick number of the window or
// connection drawn last under that pixel (the topmost), 0 when there is none. Sets mouseX and
// mouseY; needs a current OpenGL context.
int pickAt(int x, int y);
