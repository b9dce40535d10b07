// Object3D data model without a window (drawing flags off, so rebuilds touch only CPU arrays):
// slot reuse, materials, light record defaults, normals, index selection and the render arrays.
#include "engine/object3d.h"

#include <gtest/gtest.h>

#include "engine/capabilities.h"

namespace {

int addPoint(Object3D& o, float x, float y, float z) {
  return o.addVertex(Vec3(x, y, z), Vec3(x, y, 0), Vec3(1, 1, 1));
}

// One triangle in the z = 0 plane, counter-clockwise seen from +z.
int addLoneTriangle(Object3D& o) {
  int a = addPoint(o, 0, 0, 0);
  int b = addPoint(o, 1, 0, 0);
  int c = addPoint(o, 0, 1, 0);
  return o.addTriangle(a, b, c);
}

class Object3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useVertexBufferObjects = false;
    useDisplayLists = false;
  }
};

TEST_F(Object3DTest, FreedSlotsAreReusedOldestFirst) {
  Object3D o;
  EXPECT_EQ(addLoneTriangle(o), 0);
  o.removeOldestFace();
  EXPECT_EQ(o.liveTriangleCount, 0);
  EXPECT_EQ(o.liveVertexCount, 0);
  // The three corners were freed in corner order and come back in that order.
  EXPECT_EQ(addPoint(o, 5, 0, 0), 0);
  EXPECT_EQ(addPoint(o, 6, 0, 0), 1);
  EXPECT_EQ(addPoint(o, 7, 0, 0), 2);
  EXPECT_EQ(o.vertexSlotCount, 3u);
  EXPECT_EQ(o.addTriangle(0, 1, 2), 0);
  EXPECT_EQ(o.vertices[0]->position.x, 5.0f);

  // Two more triangles, then free slots 1 and 0 (in that order): the next additions take 1 first.
  int d = addPoint(o, 0, 0, 1);
  EXPECT_EQ(o.addTriangle(0, 1, d), 1);
  EXPECT_EQ(o.addTriangle(1, 2, d), 2);
  o.removeFace(1);
  o.removeFace(0);
  EXPECT_EQ(o.addTriangle(1, 2, d), 1);
  EXPECT_EQ(o.addTriangle(1, 2, d), 0);
  EXPECT_EQ(o.faces.size(), 3u);
  EXPECT_EQ(o.liveTriangleCount, 3);
}

TEST_F(Object3DTest, DefaultsOfMaterialLightAndObject) {
  Object3D o;
  const Material& m = o.materials[0];
  EXPECT_EQ(m.colourScale.x, 0.5f);
  EXPECT_EQ(m.colourOffset.y, 0.0f);
  EXPECT_EQ(m.alphaOffset, 1.0f);
  EXPECT_EQ(m.alphaScale, 1.0f);
  EXPECT_EQ(m.specularAlpha, 1.0f);
  EXPECT_EQ(m.castsShadow, 1);
  EXPECT_EQ(m.receivesShadow, 1);
  EXPECT_FLOAT_EQ(m.refractionFrontFaceStrength, -0.1f);
  EXPECT_EQ(m.shellTexScaleU, 2.0f);
  EXPECT_EQ(m.shellLength, 0.75f);
  EXPECT_EQ(m.texScaleV[2], 1.0f);
  const LightSettings& l = *o.lightSettings();
  EXPECT_EQ(l.ambient[0], -1.0f);
  EXPECT_EQ(l.ambient[3], 1.0f);
  EXPECT_EQ(l.spotDirection.z, 1.0f);
  EXPECT_EQ(l.spotExponent, 100.0f);
  EXPECT_EQ(l.spotCutoff, 90.0f);
  EXPECT_EQ(l.positional, 1);
  EXPECT_EQ(l.shadowMapSize, 256);
  EXPECT_EQ(l.shadowFov, 60.0f);
  EXPECT_EQ(l.polygonOffset, 1);
  EXPECT_EQ(o.scale.y, 1.0f);
  EXPECT_EQ(o.visible, 1);
  EXPECT_EQ(o.setupState, 1);
  EXPECT_EQ(o.resetState, 1);
  EXPECT_EQ(o.normalsDirty, 1);
  EXPECT_EQ(o.drawAllTriangles, 1);
}

TEST_F(Object3DTest, SetMaterialCopiesOnlyTheUsedLayers) {
  Object3D o;
  o.materialSlot = 1;
  Material before;
  before.layerCount = 3;
  for (int i = 0; i < 3; ++i) {
    before.layerMode[i] = 2;
    before.layerTexture[i] = 100 + i;
    before.texScaleU[i] = 9.0f;
  }
  o.setMaterial(before);

  Material m;
  m.layerCount = 1;
  m.layerMode[0] = 1;
  m.layerTexture[0] = 7;
  m.layerTexture[1] = 8;  // beyond layerCount: not copied
  m.texScaleU[1] = 3.0f;
  m.colourOffset = Vec3(0.25f, 0, 0);
  m.shellCount = 2;
  m.shellTextures[0] = 11;
  m.shellTextures[1] = 12;
  o.setMaterial(m);
  const Material& d = o.materials[1];
  EXPECT_EQ(d.layerCount, 1);
  EXPECT_EQ(d.layerMode[0], 1);
  EXPECT_EQ(d.layerTexture[0], 7u);
  EXPECT_EQ(d.layerTexture[1], 101u);
  EXPECT_EQ(d.layerMode[2], 2);
  EXPECT_EQ(d.texScaleU[1], 9.0f);
  EXPECT_EQ(d.colourOffset.x, 0.25f);
  EXPECT_EQ(d.shellTextures[1], 12u);
  EXPECT_EQ(o.materials[0].layerTexture[0], 0u);  // other slots untouched

  // A copy owns its shell texture names: changing the source later changes nothing.
  m.shellTextures[1] = 99;
  EXPECT_EQ(d.shellTextures[1], 12u);
}

TEST_F(Object3DTest, SetMaterialCopiesOnlyTheUsedShellTextures) {
  Object3D o;
  Material before;
  before.shellCount = kMaxShells;
  for (int i = 0; i < kMaxShells; ++i) before.shellTextures[i] = 500 + i;
  o.setMaterial(before);

  Material m;
  m.shellCount = 2;
  for (int i = 0; i < kMaxShells; ++i) m.shellTextures[i] = 900 + i;
  o.setMaterial(m);
  const Material& d = o.materials[0];
  EXPECT_EQ(d.shellCount, 2);
  EXPECT_EQ(d.shellTextures[0], 900u);
  EXPECT_EQ(d.shellTextures[1], 901u);
  // Beyond shellCount the slot keeps the names it had.
  EXPECT_EQ(d.shellTextures[2], 502u);
  EXPECT_EQ(d.shellTextures[kMaxShells - 1], 500u + kMaxShells - 1);

  // A count outside 0 .. 64 copies no name (negative) or all of them (too large).
  m.shellCount = -3;
  o.setMaterial(m);
  EXPECT_EQ(d.shellTextures[0], 900u);
  EXPECT_EQ(d.shellTextures[5], 505u);
  m.shellCount = 1000;
  m.shellTextures[kMaxShells - 1] = 7;
  o.setMaterial(m);
  EXPECT_EQ(d.shellTextures[kMaxShells - 1], 7u);
}

TEST_F(Object3DTest, NormalsOfDegenerateTriangleAndIsolatedVertex) {
  Object3D o;
  int a = addPoint(o, 0, 0, 0);
  int b = addPoint(o, 2, 0, 0);
  int c = addPoint(o, 0, 3, 0);
  int lone = addPoint(o, 5, 5, 5);
  int f = o.addTriangle(a, b, c);
  int degenerate = o.addTriangle(a, a, b);  // uses a twice
  ASSERT_EQ(o.vertices[a]->triangles.size(), 3u);
  o.computeFaceNormals();
  o.computeVertexNormals(false);
  EXPECT_EQ(o.faces[f]->areaNormal.z, 6.0f);  // twice the area, facing +z
  EXPECT_EQ(o.faces[degenerate]->areaNormal.lengthSquared(), 0.0f);
  EXPECT_EQ(o.vertices[b]->normal.z, 6.0f);

  // Removing the degenerate face unlinks both of its entries at `a`; `a` stays live through f.
  o.removeFace(static_cast<unsigned>(degenerate));
  EXPECT_EQ(o.vertices[a]->triangles, std::vector<int>{f});
  EXPECT_EQ(o.vertices[a]->removed, 0);
  EXPECT_EQ(o.liveVertexCount, 4);

  o.computeVertexNormals(true);
  o.normalizeFaceNormals();
  EXPECT_NEAR(o.vertices[b]->normal.z, 1.0f, 1e-5);
  EXPECT_NEAR(o.faces[f]->normal.length(), 1.0f, 1e-5);
  EXPECT_EQ(o.vertices[lone]->normal.lengthSquared(), 0.0f);  // no triangles: stays zero
}

TEST_F(Object3DTest, HiddenTrianglesAreLeftOutOfTheIndexArray) {
  struct Case {
    float alphas[3];
    bool indexed;
  };
  const Case cases[] = {
      {{0, 0, 0}, false},
      {{0, 0, 0.001f}, true},
      {{1, 0, 0}, true},
      {{1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    Object3D o;
    addLoneTriangle(o);
    for (int i = 0; i < 3; ++i) o.vertices[i]->alpha = c.alphas[i];
    o.drawAllTriangles = 0;
    o.rebuildBuffers();
    EXPECT_EQ(o.indexedTriangleCount, c.indexed ? 1u : 0u) << c.alphas[2];
    o.drawAllTriangles = 1;
    o.trianglesDirty = 1;
    o.rebuildBuffers();
    EXPECT_EQ(o.indexedTriangleCount, 1u);
  }
}

TEST_F(Object3DTest, RebuildFillsColoursAndTextureCoordinatesPerMaterialSlot) {
  Object3D o;
  addLoneTriangle(o);
  Material m;
  m.layerCount = 1;  // the texture transform is a layer field: copied only for used layers
  m.texScaleU[0] = 2.0f;
  m.texOffsetV[0] = 0.5f;
  m.texScaleU[1] = 10.0f;  // only layer 0 shapes the array
  m.colourOffset = Vec3(0.1f, 0.2f, 0.3f);
  o.materialSlot = 1;
  o.setMaterial(m);
  o.materialSlot = 0;
  o.rebuildBuffers();
  // Vertex 1 is at (1, 0, 0) with texture coordinate (1, 0), white, alpha 1.
  const float* lit0 = &o.litColourArrays[0][4];
  EXPECT_EQ(lit0[0], 0.5f);
  EXPECT_EQ(lit0[3], 2.0f);
  const float* amb0 = &o.ambientColourArrays[0][4];
  EXPECT_EQ(amb0[0], 0.0f);
  EXPECT_EQ(amb0[3], 2.0f);
  const float* lit1 = &o.litColourArrays[1][4];
  EXPECT_FLOAT_EQ(lit1[2], 0.8f);
  const float* amb1 = &o.ambientColourArrays[1][4];
  EXPECT_FLOAT_EQ(amb1[1], 0.2f);
  EXPECT_EQ(o.texCoordArrays[0][3], 1.0f);
  EXPECT_EQ(o.texCoordArrays[1][3], 2.0f);
  EXPECT_EQ(o.texCoordArrays[1][4], 0.5f);
  EXPECT_EQ(o.vertexArraysDirty, 0);
  EXPECT_EQ(o.trianglesDirty, 0);
}

TEST_F(Object3DTest, VerticesAddedAfterTheFirstRebuildKeepTheOldOnes) {
  Object3D o;
  addLoneTriangle(o);
  o.computeFaceNormals();
  o.computeVertexNormals(true);
  o.rebuildBuffers();
  ASSERT_EQ(o.positionArray.size(), 9u);
  // Grow: new vertices and a triangle, and only the triangle flag set by the caller.
  int d = addPoint(o, 3, 4, 5);
  int e = addPoint(o, 6, 7, 8);
  o.addTriangle(0, d, e);
  o.rebuildBuffers();
  ASSERT_EQ(o.vertexCapacity, 5u);
  for (int s = 0; s < 5; ++s)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(o.positionArray[3 * s + c], o.vertices[s]->position[c]) << s << "," << c;
  EXPECT_EQ(o.indexedTriangleCount, 2u);
  EXPECT_EQ(o.indexArray[3], 0);
  EXPECT_EQ(o.indexArray[4], d);
  EXPECT_EQ(o.litColourArrays[0][4 * e], 0.5f);

  // A reused slot (no growth) is refreshed too.
  o.removeNewestFace();
  int again = addPoint(o, -1, -2, -3);
  o.rebuildBuffers();
  EXPECT_EQ(o.positionArray[3 * again + 2], -3.0f);
}

TEST_F(Object3DTest, EyeSpaceCopiesTransformNormalsLikePoints) {
  Object3D o;
  addLoneTriangle(o);
  o.vertices[1]->normal = Vec3(0, 0, 1);
  const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};  // scale 2, then move
  for (int i = 0; i < 16; ++i) o.eyeMatrix[i] = m[i];
  o.toEyeSpace();
  const MeshVertex& v = *o.vertices[1];  // position (1, 0, 0)
  EXPECT_EQ(v.eyePosition.x, 12.0f);
  EXPECT_EQ(v.eyePosition.y, 20.0f);
  EXPECT_EQ(v.eyePosition.z, 30.0f);
  // The normal takes the translation too (kept as the refraction layer expects it).
  EXPECT_EQ(v.eyeNormal.x, 10.0f);
  EXPECT_EQ(v.eyeNormal.z, 32.0f);
}

TEST_F(Object3DTest, SixteenBitIndexLimitIsRefused) {
  Object3D o;
  for (unsigned i = 0; i < kMaxVertexSlots; ++i) ASSERT_GE(addPoint(o, float(i), 0, 0), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(addPoint(o, 0, 0, 0), -1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("65535"), std::string::npos) << out;
  EXPECT_EQ(o.vertexSlotCount, kMaxVertexSlots);
  // The largest slot is still indexed exactly.
  int last = static_cast<int>(kMaxVertexSlots) - 1;
  ASSERT_EQ(o.addTriangle(0, 1, last), 0);
  o.rebuildBuffers();
  EXPECT_EQ(o.indexArray[2], 65534);

  // Corners that are not live vertices are refused instead of corrupting the records.
  testing::internal::CaptureStdout();
  EXPECT_EQ(o.addTriangle(0, 1, -1), -1);
  EXPECT_EQ(o.addTriangle(0, 1, last + 1), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(o.liveTriangleCount, 1);
}

TEST_F(Object3DTest, FreedVertexCannotBeUsedByANewTriangle) {
  Object3D o;
  addLoneTriangle(o);
  o.removeOldestFace();
  testing::internal::CaptureStdout();
  EXPECT_EQ(o.addTriangle(0, 1, 2), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(o.liveTriangleCount, 0);
}

}  // namespace

namespace {

TEST(Object3DLightRecord, SetLightSettingsCopiesOnlyItsSubset) {
  Object3D o;
  LightSettings s;
  s.isLight = 1;
  s.diffuse[1] = 0.25f;
  s.offset = Vec3(1, 2, 3);
  s.spotDirection = Vec3(0, -1, 0);
  s.quadraticAttenuation = 0.5f;
  s.castsShadow = 1;
  s.shadowMapSize = 1024;
  s.shadowFov = 90;            // not copied
  s.projectorTexture = 42;     // not copied
  s.polygonOffset = 0;         // not copied
  s.modelAmbient[0] = 1;       // not copied
  s.lightView[12] = 5;         // not copied
  o.setLightSettings(s);
  const LightSettings& d = *o.lightSettings();
  EXPECT_EQ(d.isLight, 1);
  EXPECT_EQ(d.diffuse[1], 0.25f);
  EXPECT_EQ(d.offset.z, 3.0f);
  EXPECT_EQ(d.spotDirection.y, -1.0f);
  EXPECT_EQ(d.quadraticAttenuation, 0.5f);
  EXPECT_EQ(d.castsShadow, 1);
  EXPECT_EQ(d.shadowMapSize, 1024);
  EXPECT_EQ(d.shadowFov, 60.0f);
  EXPECT_EQ(d.projectorTexture, 0u);
  EXPECT_EQ(d.polygonOffset, 1);
  EXPECT_EQ(d.modelAmbient[0], 0.0f);
  EXPECT_EQ(d.lightView[12], 0.0f);
}

TEST(Object3DLightRecordDeathTest, IncompleteShadowFramebufferEndsWithAMessage) {
  EXPECT_EXIT(requireCompleteShadowFramebuffer(0), testing::ExitedWithCode(1),
              "shadow map framebuffer is incomplete");
}

}  // namespace

// The refraction layer's screen-copy coordinates: the projection factors 0.33333334 and 0.44444668,
// the normal's 1.3333 in v, the area ratios, the near limit of z and the clamps to [0.1, 0.9] x
// [0.1, 0.75]. Expected values worked out by hand.
TEST(Object3DRefraction, TexCoordFactorsAndClamps) {
  const struct {
    const char* what;
    Vec3 eye, normal;
    float strength, ratioU, ratioV;
    float u, v;
  } cases[] = {
      // u = (1 * 0.33333334 / 3 + 0.5) * 0.8 + 0.1 * 0.5; v = 0.1 * 1.3333 * -0.25 + (2 * 0.44444668 / 3 + 0.5) * 0.6
      {"inside both ranges", Vec3(1, 2, -3), Vec3(0.5f, -0.25f, 0), 0.1f, 0.8f, 0.6f, 0.5388889f, 0.4444462f},
      // the centre of the view: (0.5 r) plus the normal's share only
      {"centre", Vec3(0, 0, -7), Vec3(-1, 1, 5), 0.05f, 0.625f, 0.5f, 0.2625f, 0.316665f},
      {"clamped high", Vec3(9, 9, -1), Vec3(0, 0, 0), 0.15f, 1, 1, 0.9f, 0.75f},
      {"clamped low", Vec3(-9, -9, -1), Vec3(0, 0, 0), -0.1f, 1, 1, 0.1f, 0.1f},
      // behind the eye: z counts as 1e-5, so any x or y is far outside and clamps
      {"behind the eye", Vec3(0.001f, -0.001f, 2), Vec3(0, 0, 0), 0, 1, 1, 0.9f, 0.1f},
      {"on the eye plane", Vec3(0, 0, 0), Vec3(0.2f, 0.1f, 0), 1, 0.5f, 0.5f, 0.45f, 0.38333f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    float u = -1, v = -1;
    refractionTexCoord(c.eye, c.normal, c.strength, c.ratioU, c.ratioV, &u, &v);
    EXPECT_NEAR(u, c.u, 2e-6f);
    EXPECT_NEAR(v, c.v, 2e-6f);
  }
}
