// What reaches OpenGL while a test watches: every immediate-mode primitive with its vertices and the
// state it was drawn in, and the few other calls that say which passes ran and how they were set up
// (clears, copies into textures, the attenuation terms of lights). Drawing goes on as usual: each
// call is passed on to the driver.
//
// The recorder replaces OpenGL entry points for the whole test program: the fixed-function calls
// are defined in this test support and pass themselves on to the system's library, and the
// extension calls reached through GLEW's pointers are swapped while a recorder lives. Nothing of
// the program under test changes.
//
// Each record carries the phase of a scene's frame it belongs to: glow pass, blur, normal pass,
// composite, overlays, in this order (before the scene starts and after it ends count as BeforeScene
// and AfterScene). A plain recorder leaves every record in BeforeScene; the scene pass recorder
// (support/scene_pass_recorder.h) follows the scenes' passes.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <string>
#include <vector>

enum class RecordedPhase { BeforeScene, GlowPass, Blur, NormalPass, Composite, Overlays, AfterScene };

const char* phaseName(RecordedPhase phase);

struct RecordedVertex {
  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;    // texture unit 0
  float u1 = 0, v1 = 0;  // texture unit 1
  float colour[4] = {0, 0, 0, 0};
};

// The state a primitive was drawn in, read from the driver when it began.
struct DrawState {
  bool blend = false;
  GLenum blendSource = 0, blendDestination = 0;            // colour factors
  GLenum blendSourceAlpha = 0, blendDestinationAlpha = 0;  // alpha factors
  bool texture2D = false;  // on the active texture unit
  GLuint texture = 0;      // 2D texture bound on the active unit
  GLenum activeUnit = GL_TEXTURE0;
  bool colourWrites[4] = {true, true, true, true};
  float modelview[16] = {};  // column-major, as GL keeps it
  float projection[16] = {};
};

struct RecordedDraw {
  RecordedPhase phase = RecordedPhase::BeforeScene;
  size_t sequence = 0;  // position among all records (draws and calls)
  GLenum mode = 0;      // GL_QUADS, GL_TRIANGLES, ...
  DrawState state;
  std::vector<RecordedVertex> vertices;
};

// Calls other than drawing that a test may ask about.
struct RecordedCall {
  enum Kind { Clear, CopyTexSubImage, LightAttenuation };
  Kind kind = Clear;
  RecordedPhase phase = RecordedPhase::BeforeScene;
  size_t sequence = 0;
  GLuint texture = 0;  // CopyTexSubImage: the 2D texture bound on the active unit
  // Clear: mask; CopyTexSubImage: width, height; LightAttenuation: the light (GL_LIGHT0 ...) and
  // the term (GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION or GL_QUADRATIC_ATTENUATION).
  int values[4] = {};
  float value = 0;  // LightAttenuation: the factor
};

class GlCallRecorder {
 public:
  GlCallRecorder();   // starts recording (one recorder at a time)
  ~GlCallRecorder();  // stops
  GlCallRecorder(const GlCallRecorder&) = delete;
  GlCallRecorder& operator=(const GlCallRecorder&) = delete;

  // Forgets what was recorded; the phase starts again at BeforeScene.
  void clear();

  const std::vector<RecordedDraw>& draws() const { return draws_; }
  const std::vector<RecordedCall>& calls() const { return calls_; }

  // The GL_QUADS primitives of one phase, split into single quads of four vertices.
  std::vector<RecordedDraw> quadsIn(RecordedPhase phase) const;
  std::vector<RecordedCall> callsIn(RecordedPhase phase, RecordedCall::Kind kind) const;

 protected:
  // What is recorded from now on belongs to `phase`.
  void enterPhase(RecordedPhase phase);

 private:
  friend struct GlRecording;
  std::vector<RecordedDraw> draws_;
  std::vector<RecordedCall> calls_;
};

// Splits GL_QUADS primitives into single quads (other primitives are left out).
std::vector<RecordedDraw> singleQuads(const std::vector<RecordedDraw>& draws);
