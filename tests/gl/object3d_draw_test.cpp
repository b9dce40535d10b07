// Object3D drawing under Xvfb: batched runs, texture layers and modes, the three drawing paths,
// cube-map reflection, re-upload after edits, refraction and shells. Pictures go to the test-picture
// folder.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "engine/render_target_pool.h"
#include "object3d_shapes.h"
#include "support/gl_test_window.h"

using namespace meshtest;

namespace {

enum class Path { ClientArrays, VertexBuffers, DisplayLists };
const char* pathName(Path p) {
  return p == Path::ClientArrays ? "client arrays" : p == Path::VertexBuffers ? "vertex buffers"
                                                                               : "display lists";
}
void usePath(Path p) {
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

bool near(const Rgb& c, int r, int g, int b, int tolerance = 4) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
         std::abs(c.b - b) <= tolerance;
}

// Untextured material whose lit colour is the vertex colour (white).
void setWhiteMaterial(Object3D& o) {
  Material m;
  m.colourScale = Vec3(1, 1, 1);
  o.setMaterial(m);
}

void expectStateReset(const char* what) {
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

TEST_F(Object3DDraw, BatchedCubesAllAppearAndTheLastResets) {
  const uint8_t light[4] = {230, 200, 160, 255}, dark[4] = {90, 70, 60, 255};
  GLuint checker = makeTexture(light, dark);
  struct Case {
    const char* name;
    Path path;
    bool visible[3];
  };
  const Case cases[] = {
      {"batch_vbo", Path::VertexBuffers, {true, true, true}},
      {"batch_arrays", Path::ClientArrays, {true, true, true}},
      {"batch_last_hidden", Path::VertexBuffers, {true, true, false}},
      {"batch_first_hidden", Path::VertexBuffers, {false, true, true}},
  };
  for (const Case& c : cases) {
    usePath(c.path);
    std::unique_ptr<Object3D> cubes[3];
    for (int i = 0; i < 3; ++i) {
      cubes[i].reset(new Object3D());
      Object3D& o = *cubes[i];
      Material m;
      m.colourScale = Vec3(1, 1, 1);
      m.layerCount = 1;
      m.layerMode[0] = 1;
      m.layerTexture[0] = checker;
      o.setMaterial(m);
      addBoxGeometry(o, 1.0f);
      o.position = Vec3(-3.0f + 3.0f * i, 0, 0);
      o.rotation = Vec3(30, 40, 0);
      o.setupState = i == 0;
      o.resetState = i == 2;
      o.firstInBatch = i == 0;
      o.lastInBatch = i == 2;
      o.visible = c.visible[i];
      prepare(o);
    }
    resetAllUnits();
    flatView();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float dir[4] = {0.4f, 0.6f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    for (auto& o : cubes) o->draw(0, true, 0, true);
    expectStateReset(c.name);
    TestImage image = readWindow();
    writePicture(std::string("object3d_") + c.name, image);
    for (int i = 0; i < 3; ++i) {
      Rgb centre = pixel(image, 40 + 60 * i, 50);
      if (c.visible[i]) {
        EXPECT_GT(centre.sum(), 150) << c.name << " cube " << i;
      } else {
        EXPECT_EQ(centre.sum(), 0) << c.name << " cube " << i;
      }
    }
    // An object inside a run drawn without its first object draws nothing and binds nothing.
    resetAllUnits();
    flatView();
    cubes[1]->draw(0, true, 0, true);
    EXPECT_EQ(pixel(readWindow(), 100, 50).sum(), 0) << c.name;
  }
  glDeleteTextures(1, &checker);
}

// Quads in columns: each material lays its layers over a white vertex colour.
TEST_F(Object3DDraw, LayerCountsAndModesInEveryPath) {
  const uint8_t orange[4] = {255, 128, 64, 255}, blue[4] = {0, 0, 128, 255},
                grey[4] = {128, 128, 128, 255};
  GLuint t0 = makeTexture(orange, orange), t1 = makeTexture(blue, blue),
         t2 = makeTexture(grey, grey);
  struct Case {
    const char* what;
    int layerCount;
    int modes[3];
    float scale;
    Vec3 offset;
    int pass;
    int r, g, b;
  };
  const Case cases[] = {
      {"no layers", 0, {1, 2, 1}, 1, Vec3(), 0, 255, 255, 255},
      {"one layer", 1, {1, 2, 1}, 1, Vec3(), 0, 255, 128, 64},
      {"two layers (add)", 2, {1, 2, 1}, 1, Vec3(), 0, 255, 128, 191},
      {"three layers", 3, {1, 2, 1}, 1, Vec3(), 2, 128, 64, 96},
      {"mode 0 layer off", 2, {1, 0, 1}, 1, Vec3(), 0, 255, 128, 64},
      {"ambient pass: layer 0 only", 3, {1, 2, 1}, 0, Vec3(1, 1, 1), 3, 255, 128, 64},
      {"mode 3: base then added texture", 1, {3, 0, 0}, 0.25f, Vec3(), 0, 128, 96, 80},
  };
  const int columns = sizeof(cases) / sizeof(cases[0]);
  for (Path path : {Path::ClientArrays, Path::VertexBuffers, Path::DisplayLists}) {
    usePath(path);
    resetAllUnits();
    flatView();
    glEnable(GL_BLEND);
    // Layers 1 and 2 get no coordinate array (they normally generate coordinates): sample the
    // middle of their textures. Layer 2's light-facing matrix, with the light at the object and no
    // camera, turns (s, t, r) into (r, -t, s).
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.5f, 0.5f);
    glMultiTexCoord3fARB(GL_TEXTURE2_ARB, 0.5f, -0.5f, 0.5f);
    for (int i = 0; i < columns; ++i) {
      const Case& c = cases[i];
      Object3D o;
      Material m;
      m.colourScale = Vec3(c.scale, c.scale, c.scale);
      m.colourOffset = c.offset;
      m.layerCount = c.layerCount;
      const GLuint textures[3] = {t0, t1, t2};
      for (int l = 0; l < 3; ++l) {
        m.layerMode[l] = c.modes[l];
        m.layerTexture[l] = textures[l];
      }
      o.setMaterial(m);
      float x0 = -5.0f + 10.0f * i / columns;
      addQuadGeometry(o, x0 + 0.1f, -2, x0 + 10.0f / columns - 0.1f, 2, 0);
      prepare(o);
      o.draw(c.pass, true, 0, false);
      // The display-list path compiles and draws in the same call.
      expectStateReset(c.what);
    }
    TestImage image = readWindow();
    writePicture(std::string("object3d_layers_") + (path == Path::ClientArrays ? "arrays"
                                                        : path == Path::VertexBuffers ? "vbo"
                                                                                      : "lists"),
                     image);
    for (int i = 0; i < columns; ++i) {
      const Case& c = cases[i];
      Rgb got = pixel(image, int((i + 0.5f) * 200 / columns), 50);
      EXPECT_TRUE(near(got, c.r, c.g, c.b)) << pathName(path) << ": " << c.what << " gave "
                                            << got.r << "," << got.g << "," << got.b;
    }
  }
  GLuint all[3] = {t0, t1, t2};
  glDeleteTextures(3, all);
}

// On a context with fewer units than the layers ask for, the missing units are skipped instead
// of sending their state to whatever unit was active.
TEST_F(Object3DDraw, LayersOnMissingUnitsAreSkipped) {
  const uint8_t orange[4] = {255, 128, 64, 255};
  GLuint t0 = makeTexture(orange, orange);
  const int savedUnits = textureUnitCount;
  textureUnitCount = 2;
  flatView();
  Object3D o;
  Material m;
  m.colourScale = Vec3(1, 1, 1);
  m.layerCount = 3;
  for (int l = 0; l < 3; ++l) {
    m.layerMode[l] = l == 0 ? 1 : 2;
    m.layerTexture[l] = t0;
  }
  o.setMaterial(m);
  addQuadGeometry(o, -2, -2, 2, 2, 0);
  prepare(o);
  // A marker on unit 2, which this context pretends not to have.
  glActiveTextureARB(GL_TEXTURE2_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  o.draw(0, true, 0, true);  // layers 1 and 2 would use units 2 and 3
  textureUnitCount = savedUnits;
  expectStateReset("two units");
  glActiveTextureARB(GL_TEXTURE2_ARB);
  GLint env = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  EXPECT_EQ(env, GL_REPLACE);
  EXPECT_TRUE(near(pixel(readWindow(), 100, 50), 255, 128, 64));
  glDeleteTextures(1, &t0);
}

// A cube map that is black except its +Z face: a quad facing the viewer reflects +Z (bright), a
// quad turned 45 degrees about y reflects +X (black).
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

TEST_F(Object3DDraw, EditedMeshDrawsAllItsTrianglesAfterARebuild) {
  for (Path path : {Path::VertexBuffers, Path::ClientArrays, Path::DisplayLists}) {
    startPath(path);
    Object3D o;
    setWhiteMaterial(o);
    addQuadGeometry(o, -4, -2, -1, 2, 0);
    prepare(o);
    o.draw(0, true, 0, false);
    addQuadGeometry(o, 1, -2, 4, 2, 0);  // after the first rebuild and upload
    prepare(o);
    if (path == Path::VertexBuffers) {
      EXPECT_EQ(o.uploadedIndexCount, 12u);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    o.draw(0, true, 0, false);
    TestImage image = readWindow();
    writePicture(std::string("object3d_edited_") + pathName(path), image);
    EXPECT_GT(pixel(image, 50, 50).sum(), 700) << pathName(path);
    EXPECT_GT(pixel(image, 150, 50).sum(), 700) << pathName(path);
    EXPECT_EQ(pixel(image, 100, 50).sum(), 0) << pathName(path);
  }
}

// storeModelMatrix records translate, rotate and scale; draw uses the record only when both the
// object's flag and the caller's argument ask for it.
TEST_F(Object3DDraw, StoredMatrixReplacesTheTransformWhenAskedFor) {
  flatView();
  Object3D o;
  setWhiteMaterial(o);
  addQuadGeometry(o, -0.5f, -0.5f, 0.5f, 0.5f, 0);
  prepare(o);
  o.position = Vec3(-3, 0, 0);
  o.scale = Vec3(2, 2, 1);
  o.storeModelMatrix(false);
  float after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_EQ(after[12], 0.0f);  // restored
  EXPECT_EQ(o.storedModelMatrix[12], -3.0f);
  EXPECT_EQ(o.storedModelMatrix[0], 2.0f);
  o.position = Vec3(3, 0, 0);
  o.scale = Vec3(1, 1, 1);
  o.useStoredMatrix = 1;
  o.draw(0, true, 0, false);   // stored: 2 x 2 at x = -3
  TestImage image = readWindow();
  EXPECT_GT(pixel(image, 30, 50).sum(), 700);
  EXPECT_GT(pixel(image, 45, 50).sum(), 700);
  EXPECT_EQ(pixel(image, 160, 50).sum(), 0);
  glClear(GL_COLOR_BUFFER_BIT);
  o.draw(0, false, 0, false);  // argument off: position, 1 x 1 at x = 3
  image = readWindow();
  EXPECT_EQ(pixel(image, 40, 50).sum(), 0);
  EXPECT_GT(pixel(image, 160, 50).sum(), 700);
  EXPECT_EQ(pixel(image, 172, 50).sum(), 0);

  o.storeModelMatrix(true);  // stays applied for children
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  EXPECT_EQ(after[12], 3.0f);
  glLoadIdentity();
}

// An object with a strip list (display-list path) still has its triangle list: every path draws it.
TEST_F(Object3DDraw, StripModeDrawsInEveryPath) {
  for (Path path : {Path::VertexBuffers, Path::ClientArrays, Path::DisplayLists}) {
    startPath(path);
    Object3D o;
    setWhiteMaterial(o);
    addQuadGeometry(o, -2, -2, 2, 2, 0);
    o.stripMode = 1;
    o.stripIndices = {1, 2, 4, 3, 0, 1};  // a, b, d, c; ends at the 0
    prepare(o);
    o.draw(0, true, 0, false);
    TestImage image = readWindow();
    EXPECT_GT(pixel(image, 100, 50).sum(), 700) << pathName(path);
    EXPECT_GT(pixel(image, 85, 35).sum(), 700) << pathName(path);
    EXPECT_GT(pixel(image, 115, 65).sum(), 700) << pathName(path);
    EXPECT_EQ(pixel(image, 50, 50).sum(), 0) << pathName(path);
  }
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
