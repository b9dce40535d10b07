// Object3D drawing under Xvfb: batched runs, texture layers and modes in the three drawing paths,
// missing texture units, re-upload after edits, the stored model matrix and strip-mode objects.
// Pictures go to the test-picture folder.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "object3d_draw_fixture.h"
#include "object3d_shapes.h"
#include "support/gl_test_window.h"

using namespace meshtest;

namespace {

// Cube i of a run of three side by side, with the material and the run's batch flags, ready to draw.
std::unique_ptr<Object3D> batchCube(int i, const Material& m, bool visible = true) {
  std::unique_ptr<Object3D> cube(new Object3D());
  Object3D& o = *cube;
  o.setMaterial(m);
  addBoxGeometry(o, 1.0f);
  o.position = Vec3(-3.0f + 3.0f * i, 0, 0);
  o.rotation = Vec3(30, 40, 0);
  placeInRun(o, i, 3);
  o.visible = visible;
  prepare(o);
  return cube;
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
      Material m;
      m.colourScale = Vec3(1, 1, 1);
      m.layerCount = 1;
      m.layerMode[0] = 1;
      m.layerTexture[0] = checker;
      cubes[i] = batchCube(i, m, c.visible[i]);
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

// A run shares the first object's geometry, but every object shows its own colours (and texture
// coordinates): three cubes in one run, red, green and blue.
TEST_F(Object3DDraw, BatchedObjectsKeepTheirOwnColours) {
  const Vec3 colours[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  for (Path path : {Path::VertexBuffers, Path::ClientArrays, Path::DisplayLists}) {
    SCOPED_TRACE(pathName(path));
    usePath(path);
    std::unique_ptr<Object3D> cubes[3];
    for (int i = 0; i < 3; ++i) {
      Material m;
      m.colourScale = colours[i];
      cubes[i] = batchCube(i, m);
    }
    resetAllUnits();
    flatView();
    glEnable(GL_DEPTH_TEST);
    for (auto& o : cubes) o->draw(0, true, 0, true);
    expectStateReset(pathName(path));
    TestImage image = readWindow();
    writePicture(std::string("object3d_batch_colours_") + (path == Path::VertexBuffers ? "vbo"
                                                           : path == Path::ClientArrays ? "arrays"
                                                                                         : "lists"),
                 image);
    const Rgb red = pixel(image, 40, 50), green = pixel(image, 100, 50), blue = pixel(image, 160, 50);
    EXPECT_TRUE(red.r > 100 && red.g < 20 && red.b < 20) << red.r << " " << red.g << " " << red.b;
    EXPECT_TRUE(green.g > 100 && green.r < 20 && green.b < 20) << green.r << " " << green.g << " " << green.b;
    EXPECT_TRUE(blue.b > 100 && blue.r < 20 && blue.g < 20) << blue.r << " " << blue.g << " " << blue.b;
  }
  usePath(Path::VertexBuffers);
}

// Draws the GL would clip away whole are not sent, and the run around them stays whole: a first
// object outside the view still sets the run up, an object reaching into the view by two pixels
// on either side shows there, and the last one, outside too, still resets.
TEST_F(Object3DDraw, RunsKeepWorkingWhenTheirObjectsLieOutsideTheView) {
  const Vec3 colours[4] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(1, 1, 0)};
  // Unrotated cubes of half size 1 in the flat view (20 pixels per unit): far left, two pixels
  // into the left border, two pixels into the right border, far right.
  const float xs[4] = {-20.0f, -5.9f, 5.9f, 20.0f};
  for (Path path : {Path::VertexBuffers, Path::ClientArrays}) {
    SCOPED_TRACE(pathName(path));
    usePath(path);
    std::unique_ptr<Object3D> cubes[4];
    for (int i = 0; i < 4; ++i) {
      Material m;
      m.colourScale = colours[i];
      cubes[i] = std::make_unique<Object3D>();
      Object3D& o = *cubes[i];
      o.setMaterial(m);
      addBoxGeometry(o, 1.0f);
      o.position = Vec3(xs[i], 0, 0);
      o.setupState = i == 0;
      o.resetState = i == 3;
      o.firstInBatch = i == 0;
      o.lastInBatch = i == 3;
      prepare(o);
    }
    resetAllUnits();
    flatView();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    for (auto& o : cubes) o->draw(0, true, 0, true);
    expectStateReset(pathName(path));
    TestImage image = readWindow();
    const Rgb green = pixel(image, 1, 50), blue = pixel(image, 198, 50);
    EXPECT_TRUE(green.g > 100 && green.r < 20 && green.b < 20) << green.r << " " << green.g << " " << green.b;
    EXPECT_TRUE(blue.b > 100 && blue.r < 20 && blue.g < 20) << blue.r << " " << blue.g << " " << blue.b;
    EXPECT_EQ(pixel(image, 3, 50).sum(), 0);
    EXPECT_EQ(pixel(image, 196, 50).sum(), 0);
  }
  usePath(Path::VertexBuffers);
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

// Only the object that sets the run up counts a mode-3 first layer as two passes (untextured, then
// the texture added); the others draw once with what the pass loop does for k = 0, untextured and
// added with the blend function the first object left.
TEST_F(Object3DDraw, BatchedModeThreeObjectsPastTheFirstDrawOnce) {
  const uint8_t orange[4] = {255, 128, 64, 255};
  GLuint texture = makeTexture(orange, orange);
  for (Path path : {Path::VertexBuffers, Path::ClientArrays}) {
    startPath(path);
    glEnable(GL_BLEND);
    std::unique_ptr<Object3D> quads[3];
    for (int i = 0; i < 3; ++i) {
      quads[i].reset(new Object3D());
      Object3D& o = *quads[i];
      Material m;
      m.colourScale = Vec3(0.25f, 0.25f, 0.25f);
      m.layerCount = 1;
      m.layerMode[0] = 3;
      m.layerTexture[0] = texture;
      o.setMaterial(m);
      addQuadGeometry(o, -1.4f, -2, 1.4f, 2, 0);
      o.position = Vec3(-3.2f + 3.2f * i, 0, 0);
      placeInRun(o, i, 3);
      prepare(o);
    }
    for (auto& o : quads) o->draw(0, true, 0, false);
    expectStateReset(pathName(path));
    TestImage image = readWindow();
    writePicture(std::string("object3d_batched_mode3_") + (path == Path::ClientArrays ? "arrays" : "vbo"),
                 image);
    // Base 64 (a quarter of white), plus the texture modulated by it for the first object only.
    const int expected[3][3] = {{128, 96, 80}, {64, 64, 64}, {64, 64, 64}};
    for (int i = 0; i < 3; ++i) {
      Rgb got = pixel(image, 36 + 64 * i, 50);
      EXPECT_TRUE(near(got, expected[i][0], expected[i][1], expected[i][2]))
          << pathName(path) << " quad " << i << " gave " << got.r << "," << got.g << "," << got.b;
    }
  }
  glDeleteTextures(1, &texture);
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

// A wireframe material draws the triangle edges only and puts filled polygons back afterwards.
TEST_F(Object3DDraw, WireframeDrawsEdgesAndRestoresFill) {
  flatView();
  Object3D o;
  Material m;
  m.colourScale = Vec3(1, 1, 1);
  m.wireframe = 1;
  o.setMaterial(m);
  addQuadGeometry(o, -2, -2, 2, 2, 0);
  prepare(o);
  o.draw(0, true, 0, false);
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(modes[1], GL_FILL);
  TestImage image = readWindow();
  writePicture("object3d_wireframe", image);
  EXPECT_EQ(pixel(image, 90, 40).sum(), 0);   // inside a triangle: nothing
  int edge = 0;                                // the left edge at x = -2 (pixel 60)
  for (int x = 58; x <= 62; ++x) edge = std::max(edge, pixel(image, x, 50).sum());
  EXPECT_GT(edge, 100);
  glDisable(GL_LINE_SMOOTH);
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

}  // namespace
