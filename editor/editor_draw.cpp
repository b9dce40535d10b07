/*
 * Walks the editor's window tree with fixed-function OpenGL. drawWindowTree(nullptr) sets up the
 * state, and drawTopWindows gives each top-level window a viewport of its own size. For every
 * child, drawChildren stamps a clip rectangle, inherited zoom and offset and then recurses through
 * drawWindowTree into drawChild, which turns those stamps into a clipped viewport and a projection
 * cut by the same fractions before drawWindow paints. The globals drawDepth, pickingMode, mouseX
 * and mouseY are shared by the whole walk; pickAt reruns it in selection mode and keeps the last
 * named hit.
 */
#include "editor/editor_draw.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/connection_curve.h"
#include "editor/editor_input.h"
#include "editor/editor_window.h"
#include "editor/flow_chart.h"
#include "engine/bitmap_font.h"
#include "engine/spline_path.h"
#include "editor/editor_host.h"

namespace {

constexpr float kNear = 100.0f, kFar = -100.0f;
constexpr int kCurveSamples = 25;

struct Screen {
  int w, h, halfW, halfH;
};
Screen screen() { return Screen{startupWidth, startupHeight, startupWidth / 2, startupHeight / 2}; }

struct Viewport {
  GLint v[4];
};
Viewport currentViewport() {
  Viewport vp;
  glGetIntegerv(GL_VIEWPORT, vp.v);
  return vp;
}
void restore(const Viewport& vp) { glViewport(vp.v[0], vp.v[1], vp.v[2], vp.v[3]); }

// A viewport value truncated toward zero, held within what an int holds with room to spare (a zoom
// close to 0.5 gives positions and sizes far beyond the screen); not a number gives 0.
GLint pixels(float value) {
  constexpr float kLimit = 1 << 30;
  if (std::isnan(value)) return 0;
  // The value is clamped before the cast, since a float-to-int conversion out of range is
  // undefined. For example, 3e9 becomes 1073741824 and -3e9 becomes -1073741824.
  return static_cast<GLint>(std::max(-kLimit, std::min(kLimit, value)));
}

// Puts back the state the window drawing runs in after text: no texturing, no depth test, and
// alpha blending.
void afterText() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The window's text (with its index) in the editor font, once with alpha blending and once with
// colour blending.
void drawTitle(EditorWindow& w) {
  if (!editorFont) return;
  // The index is pulled from indexSource on every draw, so the text follows it. Title "Sin" with
  // index 3 shows "Sin.3", and index -1 shows the title alone.
  if (w.indexSource) w.index = *w.indexSource;
  std::string text = w.title;
  if (w.index != -1) text += "." + std::to_string(w.index);
  glPushMatrix();
  glTranslatef(w.scrollX, w.scrollY, 0);
  BitmapFont& font = *editorFont;
  font.setPlacement(Vec3(w.textPosition.x, w.textPosition.y, drawDepth), w.textRight, w.textUp);
  font.setColour(w.textColour);
  font.setAlpha(w.textAlpha);
  const float s = w.textScale;
  font.setMetrics(28 * s, 24 * s, 16 * s, 24 * s);
  font.setCursor(0, 0);
  font.drawText(text, w.textCentred, 0, 0, 1, 1, nullptr, 0, 0);
  font.setCursor(0, 0);
  font.drawText(text, w.textCentred, 0, 0, 1, 1, nullptr, 0, 1);
  glPopMatrix();
  afterText();
}

void drawConnections(EditorWindow& w) {
  // Name 0 covers everything here up to the first curve, which then loads its own pickNumber.
  glLoadName(0);
  glLineWidth(2);
  glEnable(GL_LINE_SMOOTH);
  // Curves belong to the children but are drawn here, in this window's content units and viewport,
  // so they are clipped to this window.
  for (EditorWindow* c : w.children) {
    if (!c->visible || c->connections.empty()) continue;
    // With the zoom the child was given when it was last drawn: a zoom change reaches the curves
    // one frame after it reaches the windows.
    updateConnectionCurves(c);
    glColor4f(c->topColour.x, c->topColour.y, c->topColour.z, c->topAlpha);
    for (BlockConnection* k : c->connections) {
      if (!k->curve) continue;
      glLoadName(static_cast<GLuint>(k->pickNumber));
      Vec3 p;
      glBegin(GL_LINE_STRIP);
      // Samples are taken at t = 0, 0.04 … 0.96; t = 1 is never evaluated, so the line and the
      // arrow head end at the t = 0.96 point.
      for (int i = 0; i < kCurveSamples; ++i) {
        k->curve->evaluate(p, i / float(kCurveSamples));
        glVertex3f(p.x + w.scrollX, p.y + w.scrollY, p.z);
      }
      glEnd();
      // The arrow head is two strokes reaching 8 units back and 5 units up and down from the last
      // sample. It always points in +x, whatever the curve's direction.
      const float px = p.x + w.scrollX, py = p.y + w.scrollY;
      glBegin(GL_LINES);
      glVertex3f(px, py, drawDepth);
      glVertex3f(px - 8, py + 5, drawDepth);
      glVertex3f(px, py, drawDepth);
      glVertex3f(px - 8, py - 5, drawDepth);
      glEnd();
    }
  }
  glDisable(GL_LINE_SMOOTH);
  glLoadName(0);
}

// The clip rectangle of a window's children: the window's own screen rectangle, within its own clip.
struct Rect {
  float left, bottom, right, top;
};

// The children of `parent` inherit its zoom (a top-level window's own zoom alone) and are drawn in
// `clip`, offset by the screen position of the parent's content.
void drawChildren(EditorWindow& parent, const Rect& clip, float offsetX, float offsetY) {
  // A top-level window's inheritedZoom is ignored, so its children get its own zoom alone. Deeper
  // windows add their own zoom to what they inherited.
  const float zoom = parent.zoom + (parent.parent ? parent.inheritedZoom : 0.0f);
  for (EditorWindow* d : parent.children) {
    // These fields are drawChild's only inputs from the parent and must be set before the
    // recursive call. Every child is stamped, visible or not.
    d->clipLeft = clip.left;
    d->clipBottom = clip.bottom;
    d->clipRight = clip.right;
    d->clipTop = clip.top;
    d->inheritedZoom = zoom;
    d->offsetX = offsetX;
    d->offsetY = offsetY;
    drawWindowTree(d);
  }
}

void drawChild(EditorWindow* c) {
  const Screen s = screen();
  // ownScale (own plus inherited zoom) places the window, while scale (inherited only) sizes it
  // and its content.
  const float ownScale = zoomScale(c->zoom + c->inheritedZoom);
  const float scale = zoomScale(c->inheritedZoom);
  // The window's full size on screen: its children's zoom magnifies it (a negative factor mirrors
  // its content, drawn through the scaled model-view matrix, at the same size).
  const float fullW = std::floor(c->width * std::fabs(scale)), fullH = std::floor(c->height * std::fabs(scale));
  const float centreX = s.halfW + c->x * ownScale + c->offsetX;
  const float centreY = s.halfH + c->y * ownScale + c->offsetY;
  // With fullW 200, left 50 and clipRight 200, cutRight is 0.25 and w is 150. The projection then
  // trims its x range from 100 to 50, so 150 units map onto 150 pixels undistorted.
  float left = centreX - fullW / 2, bottom = centreY - fullH / 2;
  float w = fullW, h = fullH;
  float cutLeft = 0, cutRight = 0, cutBottom = 0, cutTop = 0;
  // A zero full size skips the cut fractions, which would divide by zero. w stays 0, so the window
  // itself draws nothing.
  if (fullW > 0) {
    if (left + w > c->clipRight) cutRight = (left + w - c->clipRight) / fullW;
    if (left < c->clipLeft) cutLeft = (c->clipLeft - left) / fullW;
    w = std::max(0.0f, std::min(left + w, c->clipRight) - std::max(left, c->clipLeft));
    left = std::max(left, c->clipLeft);
  }
  if (fullH > 0) {
    if (bottom + h > c->clipTop) cutTop = (bottom + h - c->clipTop) / fullH;
    if (bottom < c->clipBottom) cutBottom = (c->clipBottom - bottom) / fullH;
    h = std::max(0.0f, std::min(bottom + h, c->clipTop) - std::max(bottom, c->clipBottom));
    bottom = std::max(bottom, c->clipBottom);
  }

  const Viewport saved = currentViewport();
  const float pickX = mouseX - c->x * ownScale - c->offsetX - 5;
  const float pickY = s.h - mouseY - c->y * ownScale - c->offsetY - 5;
  if (pickingMode) {
    glViewport(pixels(pickX), pixels(pickY), 10, 10);
    const float my = static_cast<float>(s.h - mouseY);
    // Outside the clip rectangle, picking skips the whole subtree, because this return comes
    // before drawChildren.
    if (mouseX < c->clipLeft || mouseX > c->clipRight || my < c->clipBottom || my > c->clipTop) {
      restore(saved);
      return;
    }
  } else {
    glViewport(pixels(left), pixels(bottom), pixels(w), pixels(h));
  }

  // A window clipped away entirely draws nothing itself, yet its children are still stamped and
  // drawn below.
  if (pixels(w) > 0 && pixels(h) > 0) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (pickingMode) {
      Viewport vp = currentViewport();
      gluPickMatrix(pickX, pickY, 10, 10, vp.v);
      // The projection narrows to one content unit at the mouse. For example, 20 pixels right of
      // centre with contentWidth 400 and width 200 gives mx 40.
      const float mx = (mouseX - centreX) * c->contentWidth / c->width;
      const float my = (s.h - mouseY - centreY) * c->contentHeight / c->height;
      glOrtho(mx, mx + 1, my, my + 1, kNear, kFar);
    } else {
      glOrtho(cutLeft * fullW - fullW / 2, fullW / 2 - cutRight * fullW, cutBottom * fullH - fullH / 2,
              fullH / 2 - cutTop * fullH, kNear, kFar);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScalef(scale, scale, 1);
    drawWindow(c);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }

  // Children are clipped to this window's rectangle, built from its position truncated toward zero
  // (x 10.7 counts as 10) and intersected with its own clip. Disjoint rectangles make an empty
  // clip, which drawChild turns into zero width.
  const float ownLeft = static_cast<float>(static_cast<int>(c->x)) * ownScale + c->offsetX + s.halfW - fullW / 2;
  const float ownBottom = s.halfH + static_cast<float>(static_cast<int>(c->y)) * ownScale + c->offsetY - fullH / 2;
  const Rect clip{std::max(ownLeft, c->clipLeft), std::max(ownBottom, c->clipBottom),
                  std::min(ownLeft + fullW, c->clipRight), std::min(ownBottom + fullH, c->clipTop)};
  // The next level's offset is this window's scaled position plus its scroll; drawChild adds the
  // half screen again.
  drawChildren(*c, clip, c->x * ownScale + c->scrollX + c->offsetX, c->y * ownScale + c->scrollY + c->offsetY);
  restore(saved);
}

void drawTopWindows() {
  const Screen s = screen();
  for (EditorWindow* t : topWindows) {
    if (!t->visible) continue;
    glLoadName(0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (pickingMode) {
      // Top-level windows are unzoomed, with positions in pixels from the screen centre. The pick
      // viewport is 10 pixels, but gluPickMatrix uses a 3-pixel box.
      glViewport(static_cast<GLint>(mouseX - t->x - 5), static_cast<GLint>(s.h - mouseY - t->y - 5), 10, 10);
      Viewport vp = currentViewport();
      gluPickMatrix(mouseX - t->x, s.h - mouseY - t->y, 3, 3, vp.v);
      const float mx = (mouseX - s.halfW - t->x) * t->contentWidth / t->width;
      const float my = (s.h - mouseY - s.halfH - t->y) * t->contentHeight / t->height;
      glOrtho(mx, mx + 1, my, my + 1, kNear, kFar);
    } else {
      glViewport(static_cast<GLint>(s.halfW + t->x - t->width / 2), static_cast<GLint>(s.halfH + t->y - t->height / 2),
                 static_cast<GLint>(t->width), static_cast<GLint>(t->height));
      glOrtho(-t->width / 2, t->width / 2, -t->height / 2, t->height / 2, kNear, kFar);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    drawWindow(t);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    // Position and size are truncated toward zero: x 10.6 and width 99.9 give a clip 99 pixels
    // wide, starting at halfW - 39.95.
    const float left = s.halfW + static_cast<float>(static_cast<int>(t->x)) - t->width / 2;
    const float bottom = s.halfH + static_cast<float>(static_cast<int>(t->y)) - t->height / 2;
    const Rect clip{left, bottom, left + static_cast<float>(static_cast<int>(t->width)),
                    bottom + static_cast<float>(static_cast<int>(t->height))};
    drawChildren(*t, clip, t->x + t->scrollX, t->y + t->scrollY);
  }
}

}  // namespace

void drawWindowTree(EditorWindow* window) {
  if (window) {
    if (window->visible) drawChild(window);
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // drawDepth restarts at 10 on each pass, and each drawn window lowers it by 0.02, so later
  // windows lie at smaller z.
  drawDepth = 10;
  const Viewport saved = currentViewport();
  // glLoadName needs a name on the stack.
  glInitNames();
  // A single name stays on the stack, so each hit record holds exactly one name.
  glPushName(0);
  drawTopWindows();
  restore(saved);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glLoadName(0);
  glPopName();
}

void drawWindow(EditorWindow* window) {
  EditorWindow& w = *window;
  glLoadName(static_cast<GLuint>(w.pickNumber));
  const float hw = w.contentWidth / 2, hh = w.contentHeight / 2;
  glBegin(GL_QUADS);
  glColor4f(w.bottomColour.x, w.bottomColour.y, w.bottomColour.z, w.bottomAlpha);
  glVertex3f(-hw, -hh, drawDepth);
  glVertex3f(hw, -hh, drawDepth);
  glColor4f(w.topColour.x, w.topColour.y, w.topColour.z, w.topAlpha);
  glVertex3f(hw, hh, drawDepth);
  glVertex3f(-hw, hh, drawDepth);
  glEnd();
  drawDepth -= 0.01f;

  drawConnections(w);
  if (w.customDraw) w.customDraw(window);
  if (!labelsHidden) {
    // drawConnections ends on name 0, and the custom drawing may load another name, so the text is
    // given the window's name again.
    glLoadName(static_cast<GLuint>(w.pickNumber));
    if (!w.title.empty()) drawTitle(w);
  }
  drawDepth -= 0.01f;
  glLoadName(0);
}

void drawPulseCurve(EditorWindow* panel) {
  const EditorWindow& p = *panel;
  const FlowChartBlock* block = p.ownerBlock;
  if (!block || !block->evaluate || block->params.size() < 6) return;
  const float r = block->params[kPulseRaise], u = block->params[kPulseUp], l = block->params[kPulseLower];
  const float start = block->params[kPulseStart], n = block->params[kPulseRepeats];
  const float d = block->params[kPulseDelta];
  // With start 1, raise, up and lower 1 each, and 2 repeats of delta 0.5, the end is 5.
  const float end = start + r + u + l + n * d;
  const float x0 = start - p.scrollX / 100;
  // With no scroll the plot spans start to end (1 to 5, range 4). scrollY 100 moves the right end
  // to 10, and scrollX 100 shifts both ends back by 1.
  const float x1 = (p.scrollY + 100) / 100 * end - p.scrollX / 100;
  const float range = x1 - x0;
  // A zero range would divide by zero: nothing is drawn then. A negative range draws the curve
  // mirrored (and no ticks or labels, which run from x0 up to x1); settings that are not finite
  // draw nothing.
  if (!std::isfinite(range) || range == 0 || !std::isfinite(x0)) return;

  const float plotW = p.width - 15, plotH = p.height - 17;
  const float bottomY = -p.height / 2;
  // mapX scales x by plotW / range and moves it left by half the panel width. The translation
  // below adds 15 less x0 / range times the panel width.
  auto mapX = [&](float x) { return x / range * plotW - p.width / 2; };

  glPushMatrix();
  glTranslatef(15 - x0 / range * p.width, 15, 0);

  glColor4f(p.topColour.x * 3, p.topColour.y * 3, p.topColour.z * 3, p.topAlpha * 1.5f);
  glLineWidth(1);
  const int samples = std::max(0, static_cast<int>(2 * p.width));
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < samples; ++i) {
    const float x = i / float(samples) * range + x0;
    const float v = block->evaluate(std::vector<float>{x}, *block);
    // A curve value of 0 lies on the panel's bottom edge (before the 15-unit translation), and 1
    // lies plotH above it.
    glVertex3f(mapX(x), v * plotH + bottomY, drawDepth);
  }
  glEnd();

  glColor4f(p.topColour.x * 2, p.topColour.y * 2, p.topColour.z * 2, p.topAlpha * 1.5f);
  glBegin(GL_LINES);
  // The tick step grows with the range: range 4 gives (4 + 1) * 0.0625 = 0.3125. Labels use twice
  // that step, so they fall on about every second tick.
  for (float x : pulseCurveMarks(x0, x1, (std::trunc(range) + 1) * 0.0625f)) {
    glVertex3f(mapX(x), bottomY, drawDepth);
    glVertex3f(mapX(x), bottomY - 10, drawDepth);
  }
  glEnd();

  if (!labelsHidden && editorFont) {
    BitmapFont& font = *editorFont;
    for (float x : pulseCurveMarks(x0, x1, (std::trunc(range) + 1) * 0.125f)) {
      font.setPlacement(Vec3(mapX(x), bottomY - 10, drawDepth), p.textRight, p.textUp);
      font.setColour(p.textColour);
      font.setAlpha(p.textAlpha);
      font.setMetrics(12.6f, 10.8f, 7.2f, 10.8f);
      font.setCursor(0, 0);
      font.drawText(pulseCurveLabel(x), true);
    }
  }
  afterText();
  glPopMatrix();
}

std::vector<float> pulseCurveMarks(float x0, float x1, float step) {
  // A step too small to move x (below its precision) would never reach x1: a thousand marks at most.
  constexpr size_t kMaxMarks = 1000;
  std::vector<float> marks;
  for (float x = x0; x < x1 && marks.size() < kMaxMarks; x += step) marks.push_back(x);
  return marks;
}

std::string pulseCurveLabel(float x) { return floatText(std::trunc(x * 100.0f) / 100.0f); }

int pickAt(int x, int y) {
  std::vector<GLuint> buffer(1 << 16);
  glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
  glRenderMode(GL_SELECT);
  const bool wasPicking = pickingMode;
  pickingMode = true;
  mouseX = x;
  mouseY = y;
  drawWindowTree(nullptr);
  pickingMode = wasPicking;
  // Leaving selection mode returns the hit count, which is negative when the buffer overflowed;
  // the loop then does not run.
  const GLint hits = glRenderMode(GL_RENDER);
  // Hit records come in drawing order, and what is drawn later covers what came before (depths do
  // not tell: curves lie at z 0 under the windows drawn after them).
  GLuint best = 0;
  size_t at = 0;
  for (GLint i = 0; i < hits && at + 3 <= buffer.size(); ++i) {
    // Each record is a name count, then minimum and maximum depth, then the names; the last name
    // is the one loaded at the hit.
    const GLuint names = buffer[at];
    if (at + 3 + names > buffer.size()) break;
    const GLuint name = names > 0 ? buffer[at + 2 + names] : 0;
    if (name != 0) best = name;
    at += 3 + names;
  }
  return static_cast<int>(best);
}
