// Procedural builders and shape adders of World without a window: counts, winding, texture
// coordinates, re-deformation and the shatter pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/spline_path.h"
#include "engine/world.h"

namespace {

// A world that deletes its objects (the engine's worlds never do) so the tests leak nothing.
struct OwningWorld : World {
  ~OwningWorld() {
    for (Object3D* object : objects) delete object;
  }
};

class WorldBuilders : public ::testing::Test {
 protected:
  void SetUp() override {
    useVertexBufferObjects = false;
    useDisplayLists = false;
  }
  OwningWorld world;
  Material material;
};

struct Tri {
  Vec3 p[3];
};

// The live triangles of an object in order of addition, as corner positions.
std::vector<Tri> triangles(const Object3D& o) {
  std::vector<Tri> out;
  for (int slot : o.liveTriangles) {
    Tri t;
    for (int k = 0; k < 3; ++k) t.p[k] = o.vertices[o.faces[slot]->indices[k]]->position;
    out.push_back(t);
  }
  return out;
}

Vec3 normalOf(const Tri& t) { return (t.p[1] - t.p[0]).cross(t.p[2] - t.p[0]); }
Vec3 centroidOf(const Tri& t) { return (t.p[0] + t.p[1] + t.p[2]) * (1.0f / 3.0f); }

// Every triangle's normal points away from `centre` (outward of a convex shape); returns how many
// do not.
int countFacingInwards(const Object3D& o, const Vec3& centre) {
  int wrong = 0;
  for (const Tri& t : triangles(o)) {
    if (normalOf(t).dot(centroidOf(t) - centre) <= 0) ++wrong;
  }
  return wrong;
}

using Key = std::tuple<long, long, long>;
Key keyOf(const Vec3& v) {
  return Key(std::lround(v.x * 1000), std::lround(v.y * 1000), std::lround(v.z * 1000));
}

// A closed, consistently wound surface uses every directed edge (between positions) exactly once
// and its reverse exactly once. Returns the number of directed edges that break this.
int countUnpairedEdges(const std::vector<Tri>& tris) {
  std::map<std::pair<Key, Key>, int> edges;
  for (const Tri& t : tris) {
    for (int k = 0; k < 3; ++k) edges[{keyOf(t.p[k]), keyOf(t.p[(k + 1) % 3])}] += 1;
  }
  int broken = 0;
  for (const auto& [edge, count] : edges) {
    auto reverse = edges.find({edge.second, edge.first});
    if (count != 1 || reverse == edges.end() || reverse->second != 1) ++broken;
  }
  return broken;
}

TEST_F(WorldBuilders, CrossBoxHas54VerticesAnd48OutwardTriangles) {
  const int index = world.addBox(3, 3, material, false, true);
  const Object3D& box = *world.objects[index];
  EXPECT_EQ(box.liveVertexCount, 54);
  EXPECT_EQ(box.vertexSlotCount, 54u);
  EXPECT_EQ(box.liveTriangleCount, 48);
  EXPECT_EQ(box.shapeDivisionsA, 3);
  EXPECT_EQ(box.shapeDivisionsB, 3);
  // The 3-division grid spans -1 .. 1/3 on every axis, centred at -1/3.
  const Vec3 centre(-1.0f / 3, -1.0f / 3, -1.0f / 3);
  EXPECT_EQ(countFacingInwards(box, centre), 0);
  for (const auto& v : box.vertices) {
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(v->position[axis], -1.0f - 1e-6f);
      EXPECT_LE(v->position[axis], 1.0f / 3 + 1e-6f);
    }
    EXPECT_EQ(v->colour.x, 1.0f);
    EXPECT_EQ(v->texCoord.z, 0.0f);
  }
}

TEST_F(WorldBuilders, CrossBoxTextureLayout) {
  const Object3D& box = *world.objects[world.addBox(3, 3, material, false, true)];
  // Face by face (9 vertices each, in creation order): the plane it lies in and its cell of the
  // 4 x 3 cross (column, row).
  struct FaceCase {
    int axis;
    float plane;
    int column;
    int row;
  };
  const FaceCase faces[6] = {{2, -1.0f, 1, 1},     {2, 1.0f / 3, 3, 1}, {0, -1.0f, 2, 1},
                             {0, 1.0f / 3, 0, 1}, {1, -1.0f, 1, 2},    {1, 1.0f / 3, 1, 0}};
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f + 1);
    float uMin = 9, uMax = -9, vMin = 9, vMax = -9;
    for (int k = 0; k < 9; ++k) {
      const MeshVertex& v = *box.vertices[9 * f + k];
      EXPECT_NEAR(v.position[faces[f].axis], faces[f].plane, 1e-6f);
      uMin = std::min(uMin, v.texCoord.x);
      uMax = std::max(uMax, v.texCoord.x);
      vMin = std::min(vMin, v.texCoord.y);
      vMax = std::max(vMax, v.texCoord.y);
    }
    EXPECT_NEAR(uMin, faces[f].column / 4.0f, 1e-6f);
    EXPECT_NEAR(uMax, (faces[f].column + 1) / 4.0f, 1e-6f);
    EXPECT_NEAR(vMin, faces[f].row / 3.0f, 1e-6f);
    EXPECT_NEAR(vMax, (faces[f].row + 1) / 3.0f, 1e-6f);
  }
  // Face 1: u runs from 0.5 down to 0.25 along x, v from 2/3 down to 1/3 along y.
  EXPECT_NEAR(box.vertices[0]->texCoord.x, 0.5f, 1e-6f);
  EXPECT_NEAR(box.vertices[0]->texCoord.y, 2.0f / 3, 1e-6f);
  EXPECT_NEAR(box.vertices[8]->texCoord.x, 0.25f, 1e-6f);
  EXPECT_NEAR(box.vertices[8]->texCoord.y, 1.0f / 3, 1e-6f);
  // Faces that touch in the band row (4|1, 1|3, 3|2) and face 5 below face 1 give the corners they
  // share the same texture coordinate, so the cross folds onto the box without seams.
  const int touching[4][2] = {{3, 0}, {0, 2}, {2, 1}, {4, 0}};
  for (const auto& pair : touching) {
    int shared = 0;
    for (int a = 0; a < 9; ++a) {
      for (int b = 0; b < 9; ++b) {
        const MeshVertex& va = *box.vertices[9 * pair[0] + a];
        const MeshVertex& vb = *box.vertices[9 * pair[1] + b];
        if (keyOf(va.position) != keyOf(vb.position)) continue;
        ++shared;
        EXPECT_NEAR(va.texCoord.x, vb.texCoord.x, 1e-6f);
        EXPECT_NEAR(va.texCoord.y, vb.texCoord.y, 1e-6f);
      }
    }
    EXPECT_EQ(shared, 3);
  }
}

TEST_F(WorldBuilders, InwardBoxReversesEveryTriangle) {
  for (bool crossUv : {true, false}) {
    SCOPED_TRACE(crossUv);
    const Object3D& out = *world.objects[world.addBox(3, 3, material, false, crossUv)];
    const Object3D& in = *world.objects[world.addBox(3, 3, material, true, crossUv)];
    ASSERT_EQ(out.vertexSlotCount, in.vertexSlotCount);
    for (unsigned v = 0; v < out.vertexSlotCount; ++v) {
      EXPECT_EQ(keyOf(out.vertices[v]->position), keyOf(in.vertices[v]->position));
      EXPECT_EQ(keyOf(out.vertices[v]->texCoord), keyOf(in.vertices[v]->texCoord));
    }
    ASSERT_EQ(out.faces.size(), in.faces.size());
    for (size_t f = 0; f < out.faces.size(); ++f) {
      const int* a = out.faces[f]->indices;
      const int* b = in.faces[f]->indices;
      EXPECT_EQ(b[0], a[0]);
      EXPECT_EQ(b[1], a[2]);
      EXPECT_EQ(b[2], a[1]);
    }
  }
}

TEST_F(WorldBuilders, SharedBoxIsClosedAndOutward) {
  for (int m : {2, 3, 5}) {
    SCOPED_TRACE(m);
    const Object3D& box = *world.objects[world.addBox(3, m, material, false, false)];
    // Two 3 x 3 caps and m - 2 rings of 8 vertices between them.
    EXPECT_EQ(box.liveVertexCount, 18 + 8 * (m - 2));
    EXPECT_EQ(box.liveTriangleCount, 16 + 16 * (m - 1));
    EXPECT_EQ(countUnpairedEdges(triangles(box)), 0);
    // x and y span -1 .. 1/3; the back cap lies at z = 1.
    EXPECT_EQ(countFacingInwards(box, Vec3(-1.0f / 3, -1.0f / 3, 0)), 0);
    for (const auto& v : box.vertices) EXPECT_EQ(v->texCoord.x, 0.0f);
  }
}

TEST_F(WorldBuilders, DeformationOfDefaultsIsIdentityAndTwistAccumulates) {
  const int index = world.addBox(3, 3, material, false, true);
  Object3D& box = *world.objects[index];
  std::vector<Vec3> before;
  for (const auto& v : box.vertices) before.push_back(v->position);
  const std::vector<int> facesBefore(box.liveTriangles.begin(), box.liveTriangles.end());

  ShapeParams params;
  params.enabled = false;
  box.normalsDirty = 0;
  world.buildBox(index, 0, 0, &params, true);
  EXPECT_EQ(box.normalsDirty, 1);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(keyOf(box.vertices[i]->position), keyOf(before[i]));

  // A quarter turn about y, applied twice without rebuilding: the deformations add up to a half turn.
  params.twistAngle = 0.5f;
  world.buildBox(index, 0, 0, &params, true);
  world.buildBox(index, 0, 0, &params, true);
  EXPECT_EQ(box.vertexSlotCount, 54u);
  EXPECT_EQ(std::vector<int>(box.liveTriangles.begin(), box.liveTriangles.end()), facesBefore);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(box.vertices[i]->position.x, -before[i].x, 1e-5f);
    EXPECT_NEAR(box.vertices[i]->position.y, before[i].y, 1e-5f);
    EXPECT_NEAR(box.vertices[i]->position.z, -before[i].z, 1e-5f);
  }
  // Rebuilding with the topology on starts from a fresh box in the same slots.
  params = ShapeParams();
  world.buildBox(index, 0, 0, &params, true);
  EXPECT_EQ(box.vertexSlotCount, 54u);
  EXPECT_EQ(box.liveTriangleCount, 48);
  EXPECT_EQ(box.liveVertexCount, 54);
}

TEST_F(WorldBuilders, SphereCountsWindingAndInward) {
  const int index = world.addSphere(1.0f, 8, 6, material, false);
  const Object3D& sphere = *world.objects[index];
  EXPECT_EQ(sphere.shapeDivisionsA, 6);
  EXPECT_EQ(sphere.shapeDivisionsB, 8);
  EXPECT_EQ(sphere.liveVertexCount, 2 + 5 * 8);
  EXPECT_EQ(sphere.liveTriangleCount, 2 * 8 * 5);
  EXPECT_EQ(countFacingInwards(sphere, Vec3()), 0);
  EXPECT_EQ(countUnpairedEdges(triangles(sphere)), 0);
  for (const auto& v : sphere.vertices) EXPECT_NEAR(v->position.length(), 1.0f, 1e-5f);
  EXPECT_NEAR(sphere.vertices[0]->position.y, 1.0f, 1e-6f);

  const Object3D& inward = *world.objects[world.addSphere(1.0f, 8, 6, material, true)];
  EXPECT_EQ(countFacingInwards(inward, Vec3()), inward.liveTriangleCount);
}

TEST_F(WorldBuilders, SphereMoveFollowsCreationOrderAfterSlotReuse) {
  const int index = world.addSphere(1.0f, 6, 5, material, false);
  ShapeParams params;
  // Rebuilding reuses the freed slots in the order they were freed, not in slot order.
  world.buildDeformedSphere(index, 1.0f, 0, 0, &params, true, nullptr, 0);
  params.enabled = false;
  world.buildDeformedSphere(index, 2.0f, 0, 0, &params, true, nullptr, 0);
  const int fresh = world.addSphere(2.0f, 6, 5, material, false);
  const std::vector<Tri> moved = triangles(*world.objects[index]);
  const std::vector<Tri> expected = triangles(*world.objects[fresh]);
  ASSERT_EQ(moved.size(), expected.size());
  for (size_t t = 0; t < moved.size(); ++t) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(keyOf(moved[t].p[k]), keyOf(expected[t].p[k]));
  }
}

void paintByHeight(Vec3& colour, const Vec3& position, float, float value) {
  colour.set(value, position.y, 0);
}

TEST_F(WorldBuilders, SphereColourCallbackAndDegenerateCounts) {
  const int index = world.newObject();
  ShapeParams params;
  world.buildDeformedSphere(index, 1.0f, 4, 3, &params, false, paintByHeight, 0.25f);
  const Object3D& sphere = *world.objects[index];
  EXPECT_EQ(sphere.liveVertexCount, 2 + 2 * 4);
  for (const auto& v : sphere.vertices) {
    EXPECT_EQ(v->colour.x, 0.25f);
    EXPECT_EQ(v->colour.y, v->position.y);
  }
  // Counts that make no closed sphere leave the object alone.
  world.buildDeformedSphere(index, 1.0f, 1, 3, &params, false, nullptr, 0);
  world.buildDeformedSphere(index, 1.0f, 4, 1, &params, false, nullptr, 0);
  EXPECT_EQ(sphere.liveVertexCount, 10);
}

TEST_F(WorldBuilders, RibbonCountsAndTextureCoordinates) {
  const Object3D& ribbon = *world.objects[world.addRibbon(material)];
  EXPECT_EQ(ribbon.liveVertexCount, 4000);
  EXPECT_EQ(ribbon.liveTriangleCount, 4 * 999);
  // The first two segments share u = 0; then u grows by 0.5 per segment.
  for (int v = 0; v < 8; ++v) EXPECT_EQ(ribbon.vertices[v]->texCoord.x, 0.0f);
  EXPECT_EQ(ribbon.vertices[8]->texCoord.x, 0.5f);
  EXPECT_EQ(ribbon.vertices[12]->texCoord.x, 1.0f);
  EXPECT_EQ(ribbon.vertices[1]->texCoord.y, 0.5f);
  // The side vector has the ribbon's width and is perpendicular to the start direction.
  const Vec3 side = ribbon.vertices[1]->position - ribbon.vertices[0]->position;
  EXPECT_NEAR(side.length(), 0.2f, 1e-5f);
  EXPECT_NEAR(side.dot(Vec3(0.5f, 1.7f, 0.35f)), 0.0f, 1e-5f);
  // Front and back sides face opposite ways.
  const std::vector<Tri> tris = triangles(ribbon);
  EXPECT_LT(normalOf(tris[0]).dot(normalOf(tris[2])), 0.0f);
}

TEST_F(WorldBuilders, TubeAlongClosedPath) {
  SplinePath circle(true);
  for (int i = 0; i < 8; ++i) {
    const float a = i * 6.2831855f / 8;
    circle.addPoint(10 * std::cos(a), 0, 10 * std::sin(a));
  }
  circle.computeTangents(false, 1.0f);
  const Vec3 up(0, 1, 0);
  const int index = world.addTube(&circle, 16, 6, material, &up, 0.5f, false);
  const Object3D& tube = *world.objects[index];
  EXPECT_EQ(tube.shapeDivisionsA, 16);
  EXPECT_EQ(tube.shapeDivisionsB, 6);
  EXPECT_EQ(tube.liveVertexCount, 16 * 6);
  EXPECT_EQ(tube.liveTriangleCount, 15 * 6 * 2);  // no end caps
  // Each ring lies at the radius around its path point.
  for (int q = 0; q < 16; ++q) {
    Vec3 centre;
    circle.evaluate(centre, q / 16.0f);
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR((tube.vertices[q * 6 + k]->position - centre).length(), 0.5f, 1e-4f);
      EXPECT_FLOAT_EQ(tube.vertices[q * 6 + k]->texCoord.y, k / 6.0f);
    }
  }
  // All triangles face away from the path (outward); inward reverses every one of them.
  auto facingOut = [&](const Object3D& o) {
    int out = 0;
    for (int slot : o.liveTriangles) {
      const int* corners = o.faces[slot]->indices;
      // The axis point of a triangle: the mean of the rings its corners belong to.
      Vec3 axisPoint;
      int count = 0;
      for (int ring : {corners[0] / 6, corners[1] / 6, corners[2] / 6}) {
        for (int k = 0; k < 6; ++k, ++count) axisPoint += o.vertices[ring * 6 + k]->position;
      }
      axisPoint *= 1.0f / count;
      Tri t;
      for (int k = 0; k < 3; ++k) t.p[k] = o.vertices[corners[k]]->position;
      if (normalOf(t).dot(centroidOf(t) - axisPoint) > 0) ++out;
    }
    return out;
  };
  EXPECT_EQ(facingOut(tube), tube.liveTriangleCount);
  const int inward = world.addTube(&circle, 16, 6, material, &up, 0.5f, true);
  EXPECT_EQ(facingOut(*world.objects[inward]), 0);
  // Without rebuild nothing at all happens.
  world.buildTube(index, &circle, 4, 3, &up, 1.0f, false, false);
  EXPECT_EQ(tube.liveVertexCount, 96);
}

TEST_F(WorldBuilders, CubeFacesInwards) {
  const Object3D& cube = *world.objects[world.addCube(material, false)];
  EXPECT_EQ(cube.liveVertexCount, 8);
  EXPECT_EQ(cube.liveTriangleCount, 12);
  EXPECT_EQ(countFacingInwards(cube, Vec3()), 12);
  EXPECT_EQ(countUnpairedEdges(triangles(cube)), 0);
  EXPECT_EQ(cube.stripMode, 0);  // every drawing path draws the triangle list
  ASSERT_EQ(cube.stripIndices.size(), 15u);
  EXPECT_EQ(cube.stripIndices.front(), 4);  // corner c3, 1-based
  EXPECT_EQ(cube.stripIndices.back(), 0);
}

TEST_F(WorldBuilders, MeshArrays) {
  const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const int tris[3][3] = {{0, 1, 2}, {1, 3, 2}, {1, 4, 2}};  // the last names no vertex
  const Object3D& none = *world.objects[world.addMeshArrays(positions, uvs, 4, tris, 0, material)];
  EXPECT_EQ(none.liveVertexCount, 4);
  EXPECT_EQ(none.liveTriangleCount, 0);
  EXPECT_TRUE(none.faces.empty());
  const Object3D& mesh = *world.objects[world.addMeshArrays(positions, uvs, 4, tris, 3, material)];
  EXPECT_EQ(mesh.liveTriangleCount, 2);
  EXPECT_EQ(mesh.vertices[3]->texCoord.x, 1.0f);
  EXPECT_EQ(mesh.vertices[3]->texCoord.y, 1.0f);
  EXPECT_EQ(mesh.faces[1]->indices[1], 3);
}

TEST_F(WorldBuilders, SphericalUvAndRemap) {
  float u = 0, v = 0;
  const Vec3 top(0, 2, 0);
  World::sphericalUv(&top, &u, &v, 2.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_FLOAT_EQ(u, 0.5f);  // on the axis the horizontal radius is 0
  const Vec3 side(0, 0, 1);
  World::sphericalUv(&side, &u, &v, 1.0f, 2.0f, 3.0f);
  EXPECT_FLOAT_EQ(v, 1.5f);
  EXPECT_FLOAT_EQ(u, (0.25f * 0.5f * 3.14159265f + 0.5f) * 2.0f);
  World::cylindricalUv(&side, &u, &v, 1.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(u, 0.25f);

  // Remapping reaches live vertices in every slot, also beyond the live count after removals.
  const float positions[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}};
  const int tris[2][3] = {{0, 1, 2}, {3, 4, 5}};
  const int index = world.addMeshArrays(positions, nullptr, 6, tris, 2, material);
  Object3D& mesh = *world.objects[index];
  mesh.removeFace(0);
  world.remapSphericalUv(index, 1.0f);
  EXPECT_EQ(mesh.texCoordsDirty, 1);
  for (int slot = 3; slot < 6; ++slot) {
    float eu = 0, ev = 0;
    World::sphericalUv(&mesh.vertices[slot]->position, &eu, &ev, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(mesh.vertices[slot]->texCoord.x, eu);
    EXPECT_EQ(mesh.vertices[slot]->texCoord.y, ev);
  }
}

TEST_F(WorldBuilders, CopyVertexAttributesNeedsEqualSlotCounts) {
  const int a = world.addSphere(1.0f, 4, 3, material, false);
  const int b = world.addSphere(3.0f, 4, 3, material, false);
  const int c = world.addBox(3, 3, material, false, true);
  world.objects[a]->vertices[1]->colour.set(0.5f, 0.25f, 0);
  world.objects[a]->vertices[1]->alpha = 0.5f;
  world.copyVertexAttributes(a, c);  // different slot counts: nothing happens
  EXPECT_EQ(world.objects[c]->vertices[1]->colour.x, 1.0f);
  world.copyVertexAttributes(a, b);
  EXPECT_EQ(keyOf(world.objects[b]->vertices[5]->position), keyOf(world.objects[a]->vertices[5]->position));
  EXPECT_EQ(world.objects[b]->vertices[1]->colour.y, 0.25f);
  EXPECT_EQ(world.objects[b]->vertices[1]->alpha, 0.5f);
}

// --- shatter ---------------------------------------------------------------------------------

int addLoneTriangle(World& world, const Material& material) {
  const float positions[3][3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
  const float uvs[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  const int tris[1][3] = {{0, 1, 2}};
  return world.addMeshArrays(positions, uvs, 3, tris, 1, material);
}

TEST_F(WorldBuilders, ShatterPieceCountsPerMode) {
  struct Case {
    bool extrude;
    int mode;
    int vertices;
    int triangles;
    int draws;
  };
  const Case cases[] = {{false, 0, 4, 4, 0}, {false, 1, 4, 4, 0}, {true, 1, 12, 4, 0},
                        {true, 0, 24, 8, 3}, {true, 2, 24, 8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "extrude " << c.extrude << " mode " << c.mode);
    OwningWorld w;
    const int source = addLoneTriangle(w, material);
    engineSrand(77);
    int pieces = -1;
    const int first = w.shatter(source, pieces, c.mode, c.extrude, 0.5f, 1.0f, 0.0f, false);
    const int drawsLeft = engineRand();
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(first, 1);
    ASSERT_EQ(w.objects.size(), 2u);
    EXPECT_EQ(w.children.size(), 2u);
    const Object3D& piece = *w.objects[first];
    EXPECT_EQ(piece.liveVertexCount, c.vertices);
    EXPECT_EQ(piece.liveTriangleCount, c.triangles);
    EXPECT_EQ(piece.shapeDivisionsA, 2);
    // Three draws from the process-wide generator per face, only for prisms.
    engineSrand(77);
    for (int i = 0; i < c.draws; ++i) engineRand();
    EXPECT_EQ(drawsLeft, engineRand());
  }
}

TEST_F(WorldBuilders, ShatterPiecesAreConsistentlyWound) {
  for (bool extrude : {false, true}) {
    SCOPED_TRACE(extrude);
    OwningWorld w;
    const int source = addLoneTriangle(w, material);
    int pieces = 0;
    const int first = w.shatter(source, pieces, 0, extrude, 0.5f, 1.0f, 0.0f, false);
    // Tetrahedron (flat mode) and prism are closed surfaces with every face wound the same way.
    EXPECT_EQ(countUnpairedEdges(triangles(*w.objects[first])), 0);
  }
  // The pointed piece with separate side vertices: its three sides agree with each other.
  OwningWorld w;
  const int source = addLoneTriangle(w, material);
  int pieces = 0;
  const int first = w.shatter(source, pieces, 1, true, 0.5f, 1.0f, 0.0f, false);
  std::vector<Tri> sides = triangles(*w.objects[first]);
  sides.erase(sides.begin());
  const Vec3 apex(1, 1, 0.5f);
  for (const Tri& t : sides) {
    EXPECT_EQ(keyOf(t.p[0]), keyOf(apex));
    EXPECT_GT(normalOf(t).dot(centroidOf(t) - Vec3(1, 1, 0)), 0.0f);
  }
}

TEST_F(WorldBuilders, ShatterRecentresOnPivotAndCopiesMaterials) {
  const int source = addLoneTriangle(world, material);
  Material glow;
  glow.colourScale.set(0.1f, 0.2f, 0.3f);
  world.objects[source]->materialSlot = 1;
  world.objects[source]->setMaterial(glow);
  world.objects[source]->materialSlot = 0;
  int pieces = 0;
  const float thickness = 0.6f;
  const int first = world.shatter(source, pieces, 0, false, thickness, 1.0f, 0.0f, true);
  const Object3D& piece = *world.objects[first];
  // d = unit normal (0, 0, 1) * thickness; the pivot is the face centre plus d / 3.
  EXPECT_NEAR(piece.position.x, 1.0f, 1e-5f);
  EXPECT_NEAR(piece.position.y, 1.0f, 1e-5f);
  EXPECT_NEAR(piece.position.z, thickness / 3, 1e-5f);
  const Vec3 mean = (piece.vertices[0]->position + piece.vertices[1]->position +
                     piece.vertices[2]->position) * (1.0f / 3);
  EXPECT_NEAR(mean.x, 0.0f, 1e-5f);
  EXPECT_NEAR(mean.y, 0.0f, 1e-5f);
  EXPECT_NEAR(mean.z, -thickness / 3, 1e-5f);
  EXPECT_EQ(piece.materialSlot, 0);
  EXPECT_EQ(piece.materials[1].colourScale.y, 0.2f);
  EXPECT_EQ(piece.materials[0].colourScale.y, 0.5f);
  // The source keeps its mesh; its normals are fresh.
  EXPECT_EQ(world.objects[source]->liveTriangleCount, 1);
  EXPECT_NEAR(world.objects[source]->faces[0]->normal.z, 1.0f, 1e-5f);
}

TEST_F(WorldBuilders, ShatterMakesOnePiecePerLiveFaceAfterRemoval) {
  const float positions[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {5, 1, 0}};
  const int tris[3][3] = {{0, 1, 2}, {1, 3, 2}, {3, 4, 2}};
  const int source = world.addMeshArrays(positions, nullptr, 5, tris, 3, material);
  world.objects[source]->removeFace(0);  // the live faces now sit in slots 1 and 2
  int pieces = 0;
  const int first = world.shatter(source, pieces, 0, false, 0.1f, 1.0f, 0.0f, false);
  ASSERT_EQ(pieces, 2);
  EXPECT_EQ(world.objects.size(), 3u);
  // Each piece's base is the matching live face.
  for (int p = 0; p < 2; ++p) {
    const int* corners = tris[p + 1];
    for (int k = 0; k < 3; ++k) {
      const Vec3 expected(positions[corners[k]][0], positions[corners[k]][1], 0);
      EXPECT_EQ(keyOf(world.objects[first + p]->vertices[k]->position), keyOf(expected));
    }
  }
  // An index out of range makes no piece.
  EXPECT_EQ(world.shatter(99, pieces, 0, false, 0.1f, 1.0f, 0.0f, false), 3);
  EXPECT_EQ(pieces, 0);
}

}  // namespace
