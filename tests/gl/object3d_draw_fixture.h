// Fixture and checks shared by the Object3D drawing tests.
#pragma once

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "object3d_shapes.h"
#include "support/gl_test_window.h"

namespace meshtest {

enum class Path { ClientArrays, VertexBuffers, DisplayLists };
inline const char* pathName(Path p) {
  return p == Path::ClientArrays ? "client arrays" : p == Path::VertexBuffers ? "vertex buffers"
                                                                               : "display lists";
}
inline void usePath(Path p) {
  useVertexBufferObjects = p == Path::VertexBuffers;
  useDisplayLists = p == Path::DisplayLists;
}

class Object3DDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(200, 100));
    resetAllUnits();
    usePath(Path::VertexBuffers);
  }
  void TearDown() override { usePath(Path::ClientArrays); }
  // Switches the drawing path and starts from a plain state and the flat view.
  void startPath(Path p) {
    usePath(p);
    resetAllUnits();
    flatView();
  }
  // Orthographic view of x in -5 .. 5, y in -2.5 .. 2.5.
  void flatView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-5, 5, -2.5, 2.5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
};

inline bool near(const Rgb& c, int r, int g, int b, int tolerance = 4) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
         std::abs(c.b - b) <= tolerance;
}

// Untextured material whose lit colour is the vertex colour (white).
inline void setWhiteMaterial(Object3D& o) {
  Material m;
  m.colourScale = Vec3(1, 1, 1);
  o.setMaterial(m);
}

// Makes `o` object `index` of a run of `count` objects sharing geometry and material: the first
// sets the state up, the last resets it.
inline void placeInRun(Object3D& o, int index, int count) {
  o.setupState = index == 0;
  o.resetState = index == count - 1;
  o.firstInBatch = index == 0;
  o.lastInBatch = index == count - 1;
}

inline void expectStateReset(const char* what) {
  GLint element = -1, array = -1, active = -1;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &element);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &array);
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
  EXPECT_EQ(element, 0) << what;
  EXPECT_EQ(array, 0) << what;
  EXPECT_EQ(active, GL_TEXTURE0_ARB) << what;
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << what;
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY)) << what;
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY)) << what;
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << what;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
}

}  // namespace meshtest
