// Object3D drawing effects under Xvfb: cube-map reflection, the light-facing third layer, the
// refraction layer and fur shells. Pictures go to the test-picture folder.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <vector>

#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "engine/render_target_pool.h"
#include "object3d_draw_fixture.h"
#include "object3d_shapes.h"
#include "support/gl_test_window.h"

using namespace meshtest;

namespace {

// Cube map with a white +Z face and five black ones.
GLuint makePositiveZCubeMap() {
  GLuint cube = 0;
  glGenTextures(1, &cube);
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cube);
  std::vector<uint8_t> black(16 * 16 * 4, 0), white(16 * 16 * 4, 255);
  for (int f = 0; f < 6; ++f)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + f, 0, GL_RGBA, 16, 16, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, f == 4 ? white.data() : black.data());
  return cube;
}

// A quad facing the viewer reflects +Z (bright), a quad turned 45 degrees about y reflects +X
// (black).
TEST_F(Object3DDraw, CubeMapReflectionShowsThePositiveZFace) {
  GLuint cube = makePositiveZCubeMap();
  flatView();
  Material m;
  m.colourScale = Vec3(1, 1, 1);
  m.layerCount = 1;
  m.layerMode[0] = 1;
  m.layerTexture[0] = cube;
  m.layerIsCubeMap[0] = 1;
  Object3D facing, turned;
  for (Object3D* o : {&facing, &turned}) {
    o->setMaterial(m);
    addQuadGeometry(*o, -1, -1, 1, 1, 0);
    prepare(*o);
  }
  facing.position = Vec3(-2, 0, -8);
  turned.position = Vec3(2, 0, -8);
  turned.rotation = Vec3(0, 45, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-5, 5, -2.5, 2.5, 0, 20);
  glMatrixMode(GL_MODELVIEW);
  facing.draw(0, true, 0, true);
  turned.draw(0, true, 0, true);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
  TestImage image = readWindow();
  writePicture("object3d_cubemap", image);
  EXPECT_GT(pixel(image, 60, 50).sum(), 700);  // facing quad: white
  EXPECT_LT(pixel(image, 140, 50).sum(), 30);  // turned quad: black
  glDeleteTextures(1, &cube);
}

// A reflection map on layer 2 turns its bright face towards the light: lit from the viewer's side
// the facing quad reflects +Z (white); lit from the right the map turns and it reflects black.
TEST_F(Object3DDraw, ThirdLayerFacesTheLight) {
  GLuint cube = makePositiveZCubeMap();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-5, 5, -2.5, 2.5, 0, 20);
  glMatrixMode(GL_MODELVIEW);
  Material m;
  m.colourScale = Vec3(0, 0, 0);
  m.layerCount = 3;
  m.layerMode[0] = m.layerMode[1] = 0;
  m.layerMode[2] = 2;
  m.layerTexture[2] = cube;
  m.layerIsCubeMap[2] = 1;
  Object3D front, side;
  for (Object3D* o : {&front, &side}) {
    o->setMaterial(m);
    addQuadGeometry(*o, -1, -1, 1, 1, 0);
    prepare(*o);
  }
  front.position = Vec3(-2, 0, -8);
  front.lightPosition = front.position + Vec3(0, 0, 5);
  side.position = Vec3(2, 0, -8);
  side.lightPosition = side.position + Vec3(5, 0, 0);
  front.draw(0, true, 0, true);
  side.draw(0, true, 0, true);
  expectStateReset("third layer");
  TestImage image = readWindow();
  writePicture("object3d_light_facing_layer", image);
  EXPECT_GT(pixel(image, 60, 50).sum(), 700);
  EXPECT_LT(pixel(image, 140, 50).sum(), 30);
  glDeleteTextures(1, &cube);
}

TEST_F(Object3DDraw, RefractionLeavesTheObjectAsItFoundIt) {
  RenderTargetPool pool(256, 128, 128, 64, 200, 100, 100, 50, 10);
  flatView();
  // Stripes behind the box to refract.
  for (int i = 0; i < 10; ++i) {
    glColor3f(i % 2 ? 0.9f : 0.1f, 0.6f, i % 2 ? 0.2f : 0.8f);
    glBegin(GL_QUADS);
    glVertex3f(-5.0f + i, -2.5f, -5);
    glVertex3f(-4.0f + i, -2.5f, -5);
    glVertex3f(-4.0f + i, 2.5f, -5);
    glVertex3f(-5.0f + i, 2.5f, -5);
    glEnd();
  }
  const uint8_t white[4] = {255, 255, 255, 255};
  GLuint layer = makeTexture(white, white, 8);
  Object3D o;
  Material m;
  m.refraction = 1;
  m.colourScale = Vec3(0, 0, 0);  // black base: the screen copy is added on top
  m.layerCount = 1;
  m.layerMode[0] = 1;
  m.layerTexture[0] = layer;
  o.setMaterial(m);
  addBoxGeometry(o, 1.5f);
  o.position = Vec3(0, 0, -3);
  o.rotation = Vec3(20, 30, 0);
  o.pool = &pool;
  prepare(o);
  const std::vector<float> normals = o.normalArray, ambient = o.ambientColourArrays[0],
                           coords = o.texCoordArrays[0];
  glEnable(GL_CULL_FACE);
  for (int pass : {0, 3, 0}) o.draw(pass, true, 0, true);
  EXPECT_EQ(o.normalArray, normals);
  EXPECT_EQ(o.ambientColourArrays[0], ambient);
  EXPECT_EQ(o.texCoordArrays[0], coords);
  expectStateReset("refraction");
  TestImage image = readWindow();
  writePicture("object3d_refraction", image);
  EXPECT_GT(pixel(image, 100, 50).sum(), 0);
  glDeleteTextures(1, &layer);
}

TEST_F(Object3DDraw, ShellsDrawFromClientMemoryWithBuffersOn) {
  const uint8_t fur[4] = {255, 255, 255, 200}, gap[4] = {255, 255, 255, 0};
  GLuint shell = makeTexture(fur, gap, 16);
  flatView();
  Object3D o;
  Material m;
  m.colourScale = Vec3(0.5f, 0.3f, 0.1f);
  m.colourOffset = Vec3(0.5f, 0.3f, 0.1f);
  m.shells = 1;
  m.shellCount = 4;
  m.shellLength = 2.0f;
  m.shellDirection = Vec3(1, 0, 0);
  m.shellTexScaleU = m.shellTexScaleV = 1.0f;
  for (int j = 0; j < 4; ++j) m.shellTextures[j] = shell;
  o.setMaterial(m);
  addQuadGeometry(o, -2, -2, 0, 2, 0);
  prepare(o);
  o.draw(0, true, 0, true);
  expectStateReset("shells");
  TestImage image = readWindow();
  writePicture("object3d_shells", image);
  // The outermost shell is moved 1.5 to the right of the quad: fur shows right of x = 0.
  int furPixels = 0;
  for (int y = 10; y < 90; ++y)
    if (pixel(image, 115, y).sum() > 0) furPixels += 1;
  EXPECT_GT(furPixels, 10);
  glDeleteTextures(1, &shell);
}

}  // namespace
