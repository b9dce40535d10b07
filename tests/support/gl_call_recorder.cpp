/*
 * Records immediate-mode OpenGL traffic by defining the fixed-function entry points here and by
 * swapping two GLEW multitexture pointers while a GlCallRecorder lives. Each replacement updates
 * the shared GlRecording state, then forwards to the system function found through
 * dlsym(RTLD_NEXT). glBegin opens a RecordedDraw holding the driver state, vertex calls append
 * copies of the current attributes, and glEnd closes it. Clears, texture copies and attenuation
 * terms become RecordedCalls. Draws and calls share one sequence counter, so their order across
 * the two lists is kept.
 */
#include "support/gl_call_recorder.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

// The recording state shared by the replaced entry points.
struct GlRecording {
  // Null while no recorder lives; the entry points then record nothing and only forward.
  static GlCallRecorder* recorder;
  static RecordedPhase phase;
  static size_t sequence;
  static bool inPrimitive;
  static RecordedVertex current;  // attributes the next vertex takes
  // Vertices join the last draw only between glBegin and glEnd; outside that, or with no recorder,
  // they are dropped.
  static RecordedDraw* openDraw() {
    return recorder && inPrimitive && !recorder->draws_.empty() ? &recorder->draws_.back() : nullptr;
  }
  // Called only with a recorder set. Marking the primitive open makes the vertices that follow
  // join this draw.
  static void addDraw(RecordedDraw&& draw) {
    draw.phase = phase;
    draw.sequence = sequence++;
    recorder->draws_.push_back(std::move(draw));
    inPrimitive = true;
  }
  // Stamped after the copy is stored, from the phase and counter in force at the call.
  static void addCall(const RecordedCall& call) {
    recorder->calls_.push_back(call);
    recorder->calls_.back().phase = phase;
    recorder->calls_.back().sequence = sequence++;
  }
};

GlCallRecorder* GlRecording::recorder = nullptr;
RecordedPhase GlRecording::phase = RecordedPhase::BeforeScene;
size_t GlRecording::sequence = 0;
bool GlRecording::inPrimitive = false;
RecordedVertex GlRecording::current;

namespace {

// The system library's entry point of `name`, found once.
template <class Function>
Function* systemEntry(Function&, const char* name) {
  // RTLD_NEXT skips this program's own definitions and finds the next one in load order. A missing
  // symbol aborts, since the call could not be passed on. The first parameter only fixes the
  // pointer type.
  void* entry = dlsym(RTLD_NEXT, name);
  if (!entry) {
    std::fprintf(stderr, "gl_call_recorder: no %s in the system's OpenGL library\n", name);
    std::abort();
  }
  return reinterpret_cast<Function*>(entry);
}

// Replaced GLEW pointers and the driver's functions behind them.
PFNGLMULTITEXCOORD2FARBPROC driverMultiTexCoord2f = nullptr;
PFNGLMULTITEXCOORD3FARBPROC driverMultiTexCoord3f = nullptr;

// Only units 0 and 1 are kept; coordinates for other units reach the driver unrecorded.
void setTexCoord(GLenum unit, float s, float t) {
  if (unit == GL_TEXTURE0) {
    GlRecording::current.u = s;
    GlRecording::current.v = t;
  } else if (unit == GL_TEXTURE1) {
    GlRecording::current.u1 = s;
    GlRecording::current.v1 = t;
  }
}

void GLAPIENTRY recordMultiTexCoord2f(GLenum unit, GLfloat s, GLfloat t) {
  setTexCoord(unit, s, t);
  driverMultiTexCoord2f(unit, s, t);
}

// The r coordinate is forwarded but not recorded.
void GLAPIENTRY recordMultiTexCoord3f(GLenum unit, GLfloat s, GLfloat t, GLfloat r) {
  setTexCoord(unit, s, t);
  driverMultiTexCoord3f(unit, s, t, r);
}

void setColour(float r, float g, float b, float a) {
  GlRecording::current.colour[0] = r;
  GlRecording::current.colour[1] = g;
  GlRecording::current.colour[2] = b;
  GlRecording::current.colour[3] = a;
}

void addVertex(float x, float y, float z) {
  RecordedDraw* draw = GlRecording::openDraw();
  if (!draw) return;
  // A copy, so each vertex keeps the colour and texture coordinates in force when it was issued.
  RecordedVertex vertex = GlRecording::current;
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  draw->vertices.push_back(vertex);
}

GLint integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Reads the state a primitive begins in (legal only outside glBegin / glEnd).
DrawState stateNow() {
  DrawState state;
  state.blend = glIsEnabled(GL_BLEND);
  state.blendSource = integer(GL_BLEND_SRC_RGB);
  state.blendDestination = integer(GL_BLEND_DST_RGB);
  state.blendSourceAlpha = integer(GL_BLEND_SRC_ALPHA);
  state.blendDestinationAlpha = integer(GL_BLEND_DST_ALPHA);
  state.texture2D = glIsEnabled(GL_TEXTURE_2D);
  state.texture = integer(GL_TEXTURE_BINDING_2D);
  state.activeUnit = integer(GL_ACTIVE_TEXTURE);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  for (int i = 0; i < 4; ++i) state.colourWrites[i] = mask[i];
  // Both matrices are taken as they stand when the primitive begins.
  glGetFloatv(GL_MODELVIEW_MATRIX, state.modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, state.projection);
  return state;
}

}  // namespace

// ---- The replaced fixed-function entry points --------------------------------------------------

extern "C" {

void GLAPIENTRY glBegin(GLenum mode) {
  // Static locals resolve each driver function once, on first call.
  static const auto system = systemEntry(glBegin, "glBegin");
  if (GlRecording::recorder) {
    float colour[4];
    // Reading the colour back from the driver picks up colour set through entry points not
    // replaced here.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    setColour(colour[0], colour[1], colour[2], colour[3]);
    RecordedDraw draw;
    draw.mode = mode;
    // Runs before forwarding glBegin, because state queries are not allowed inside glBegin/glEnd.
    draw.state = stateNow();
    GlRecording::addDraw(std::move(draw));
  }
  system(mode);
}

void GLAPIENTRY glEnd() {
  static const auto system = systemEntry(glEnd, "glEnd");
  // Cleared even with no recorder, so a recorder made later never starts inside a primitive.
  GlRecording::inPrimitive = false;
  system();
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto system = systemEntry(glVertex3f, "glVertex3f");
  addVertex(x, y, z);
  system(x, y, z);
}

void GLAPIENTRY glVertex3fv(const GLfloat* v) {
  static const auto system = systemEntry(glVertex3fv, "glVertex3fv");
  addVertex(v[0], v[1], v[2]);
  system(v);
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
  static const auto system = systemEntry(glTexCoord2f, "glTexCoord2f");
  setTexCoord(GL_TEXTURE0, s, t);
  system(s, t);
}

void GLAPIENTRY glTexCoord2fv(const GLfloat* v) {
  static const auto system = systemEntry(glTexCoord2fv, "glTexCoord2fv");
  setTexCoord(GL_TEXTURE0, v[0], v[1]);
  system(v);
}

void GLAPIENTRY glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  static const auto system = systemEntry(glColor4f, "glColor4f");
  setColour(r, g, b, a);
  system(r, g, b, a);
}

void GLAPIENTRY glColor4fv(const GLfloat* v) {
  static const auto system = systemEntry(glColor4fv, "glColor4fv");
  setColour(v[0], v[1], v[2], v[3]);
  system(v);
}

void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  static const auto system = systemEntry(glColor3f, "glColor3f");
  // The three-component form records alpha as 1.
  setColour(r, g, b, 1.0f);
  system(r, g, b);
}

void GLAPIENTRY glClear(GLbitfield mask) {
  static const auto system = systemEntry(glClear, "glClear");
  if (GlRecording::recorder) {
    RecordedCall call;
    call.kind = RecordedCall::Clear;
    call.values[0] = static_cast<int>(mask);
    GlRecording::addCall(call);
  }
  system(mask);
}

void GLAPIENTRY glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                    GLint y, GLsizei width, GLsizei height) {
  static const auto system = systemEntry(glCopyTexSubImage2D, "glCopyTexSubImage2D");
  if (GlRecording::recorder) {
    RecordedCall call;
    call.kind = RecordedCall::CopyTexSubImage;
    // The target texture is the one bound on the active unit when the copy is made.
    call.texture = integer(GL_TEXTURE_BINDING_2D);
    call.values[0] = width;
    call.values[1] = height;
    GlRecording::addCall(call);
  }
  system(target, level, xoffset, yoffset, x, y, width, height);
}

void GLAPIENTRY glLightf(GLenum light, GLenum name, GLfloat value) {
  static const auto system = systemEntry(glLightf, "glLightf");
  // Only the three attenuation terms are recorded; other light parameters just pass through.
  const bool attenuation =
      name == GL_CONSTANT_ATTENUATION || name == GL_LINEAR_ATTENUATION || name == GL_QUADRATIC_ATTENUATION;
  if (GlRecording::recorder && attenuation) {
    RecordedCall call;
    call.kind = RecordedCall::LightAttenuation;
    call.values[0] = static_cast<int>(light);
    call.values[1] = static_cast<int>(name);
    call.value = value;
    GlRecording::addCall(call);
  }
  system(light, name, value);
}

}  // extern "C"

// ---- The recorder ------------------------------------------------------------------------------

const char* phaseName(RecordedPhase phase) {
  static const char* const names[] = {"before the scene", "glow pass", "blur",         "normal pass",
                                      "composite",        "overlays",  "after the scene"};
  // Indexed by the enum's value, so the names must stay in RecordedPhase's declaration order.
  return names[static_cast<int>(phase)];
}

GlCallRecorder::GlCallRecorder() {
  // The shared state holds a single recorder, so a second one aborts.
  if (GlRecording::recorder) {
    std::fprintf(stderr, "gl_call_recorder: one recorder at a time\n");
    std::abort();
  }
  GlRecording::recorder = this;
  GlRecording::phase = RecordedPhase::BeforeScene;
  GlRecording::current = RecordedVertex();
  // Keeps the driver's pointers, which the wrappers forward to and the destructor restores.
  driverMultiTexCoord2f = __glewMultiTexCoord2fARB;
  driverMultiTexCoord3f = __glewMultiTexCoord3fARB;
  __glewMultiTexCoord2fARB = recordMultiTexCoord2f;
  __glewMultiTexCoord3fARB = recordMultiTexCoord3f;
}

GlCallRecorder::~GlCallRecorder() {
  __glewMultiTexCoord2fARB = driverMultiTexCoord2f;
  __glewMultiTexCoord3fARB = driverMultiTexCoord3f;
  GlRecording::recorder = nullptr;
  // Resets the open-primitive flag so the next recorder starts outside a primitive.
  GlRecording::inPrimitive = false;
}

void GlCallRecorder::enterPhase(RecordedPhase phase) { GlRecording::phase = phase; }

// The sequence counter is not reset, so sequence numbers keep rising across clears and recorders.
void GlCallRecorder::clear() {
  draws_.clear();
  calls_.clear();
  GlRecording::phase = RecordedPhase::BeforeScene;
}

std::vector<RecordedDraw> singleQuads(const std::vector<RecordedDraw>& draws) {
  std::vector<RecordedDraw> quads;
  for (const RecordedDraw& draw : draws) {
    if (draw.mode != GL_QUADS) continue;
    // Takes each full group of four vertices and drops a trailing partial group. With 10 vertices,
    // 0–3 and 4–7 become quads and 8–9 are left out. Each quad keeps its parent's phase, sequence
    // and state.
    for (size_t first = 0; first + 4 <= draw.vertices.size(); first += 4) {
      RecordedDraw quad = draw;
      quad.vertices.assign(draw.vertices.begin() + first, draw.vertices.begin() + first + 4);
      quads.push_back(std::move(quad));
    }
  }
  return quads;
}

std::vector<RecordedDraw> GlCallRecorder::quadsIn(RecordedPhase phase) const {
  std::vector<RecordedDraw> inPhase;
  for (const RecordedDraw& draw : draws_)
    if (draw.phase == phase) inPhase.push_back(draw);
  // Filters by phase first, then splits.
  return singleQuads(inPhase);
}

std::vector<RecordedCall> GlCallRecorder::callsIn(RecordedPhase phase, RecordedCall::Kind kind) const {
  std::vector<RecordedCall> found;
  for (const RecordedCall& call : calls_)
    if (call.phase == phase && call.kind == kind) found.push_back(call);
  return found;
}
