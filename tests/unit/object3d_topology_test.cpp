// Object3D topology edits and geometry queries: removals, selection, displacement, recentring and
// segment intersection.
#include <gtest/gtest.h>

#include "engine/object3d.h"

namespace {

int addPoint(Object3D& o, float x, float y, float z) {
  return o.addVertex(Vec3(x, y, z), Vec3(), Vec3(1, 1, 1));
}

// Two triangles sharing the edge 1-2 of the unit square at z = 0: (0,1,2) and (1,3,2).
void addSquare(Object3D& o) {
  addPoint(o, 0, 0, 0);
  addPoint(o, 1, 0, 0);
  addPoint(o, 0, 1, 0);
  addPoint(o, 1, 1, 0);
  o.addTriangle(0, 1, 2);
  o.addTriangle(1, 3, 2);
  o.computeFaceNormals();
  o.normalizeFaceNormals();
}

TEST(Object3DTopology, RemovalsFreeOnlyVerticesLeftWithoutTriangles) {
  Object3D o;
  addSquare(o);
  o.removeOldestFace();  // (0,1,2): only vertex 0 is not shared
  EXPECT_EQ(o.liveTriangleCount, 1);
  EXPECT_EQ(o.liveVertexCount, 3);
  EXPECT_EQ(o.vertices[0]->removed, 1);
  EXPECT_EQ(o.vertices[1]->removed, 0);
  EXPECT_EQ(o.vertices[1]->triangles, std::vector<int>{1});
  EXPECT_EQ(o.freeVertexSlots, std::deque<int>{0});
  EXPECT_EQ(o.liveTriangles, std::list<int>{1});

  // Freeing an already free vertex again must not list its slot twice.
  o.releaseVertexIfUnused(0);
  o.releaseVertexIfUnused(99);
  EXPECT_EQ(o.freeVertexSlots.size(), 1u);
  EXPECT_EQ(o.liveVertexCount, 3);

  o.removeNewestFace();
  EXPECT_EQ(o.liveTriangleCount, 0);
  EXPECT_EQ(o.liveVertexCount, 0);
  EXPECT_EQ(o.freeVertexSlots, (std::deque<int>{0, 1, 3, 2}));

  // Nothing left: each removal does nothing.
  o.removeOldestFace();
  o.removeNewestFace();
  o.removeFace(0);
  o.removeFace(7);
  EXPECT_EQ(o.liveTriangleCount, 0);
  EXPECT_EQ(o.freeTriangleSlots, (std::deque<int>{0, 1}));
}

TEST(Object3DTopology, RemoveFaceTakesItsEntryOutOfTheLiveList) {
  Object3D o;
  addSquare(o);
  o.removeFace(1);
  EXPECT_EQ(o.liveTriangles, std::list<int>{0});
  EXPECT_EQ(o.vertices[3]->removed, 1);
  EXPECT_EQ(o.trianglesDirty, 1);
  o.unlinkTriangle(50, 0);  // out of range: nothing
  EXPECT_EQ(o.vertices[0]->triangles, std::vector<int>{0});
}

TEST(Object3DTopology, SelectInSphereWeightsAndWholeFaces) {
  Object3D o;
  addSquare(o);
  std::vector<int> facesOut, verticesOut;
  std::vector<float> weights;
  Vec3 centre(0, 0, 0);
  o.selectInSphere(facesOut, verticesOut, weights, &centre, 1.0f);
  // Vertices 0 (centre), 1 and 2 (on the rim); vertex 3 is at sqrt(2).
  EXPECT_EQ(verticesOut, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(weights.size(), 3u);
  EXPECT_EQ(weights[0], 0.0f);
  EXPECT_EQ(weights[1], 1.0f);
  EXPECT_EQ(weights[2], 1.0f);
  EXPECT_EQ(facesOut, std::vector<int>{0});

  // Lists are appended to; removed faces are never reported.
  o.removeFace(0);
  Vec3 far(0.5f, 0.5f, 0);
  o.selectInSphere(facesOut, verticesOut, weights, &far, 2.0f);
  EXPECT_EQ(facesOut, (std::vector<int>{0, 1}));
  EXPECT_EQ(verticesOut.size(), 6u);
}

float squared(float x) { return x * x; }

TEST(Object3DTopology, DisplaceVerticesWeightedByDistance) {
  Object3D o;
  addSquare(o);
  o.normalsDirty = 0;
  Vec3 offset(0, 0, 1);
  o.displaceVertices({0, 1}, 2.0f, &offset, false, {}, nullptr);
  EXPECT_EQ(offset.z, 2.0f);  // scaled in place
  EXPECT_EQ(o.vertices[0]->position.z, 2.0f);
  EXPECT_EQ(o.vertices[1]->position.z, 2.0f);
  EXPECT_EQ(o.normalsDirty, 1);

  Vec3 up(0, 0, 1);
  o.displaceVertices({2, 3}, 1.0f, &up, true, {0.0f, 0.5f}, nullptr);
  EXPECT_EQ(o.vertices[2]->position.z, 1.0f);
  EXPECT_EQ(o.vertices[3]->position.z, 0.5f);
  Vec3 again(0, 0, 1);
  o.displaceVertices({3, 2}, 1.0f, &again, true, {0.5f, 1.0f}, squared);
  EXPECT_EQ(o.vertices[3]->position.z, 0.75f);
  EXPECT_EQ(o.vertices[2]->position.z, 1.0f);  // on the rim: no move
  // A weight list shorter than the vertex list stops the walk instead of reading past it.
  Vec3 more(0, 0, 1);
  o.displaceVertices({0, 1}, 1.0f, &more, true, {0.0f}, nullptr);
  EXPECT_EQ(o.vertices[0]->position.z, 3.0f);
  EXPECT_EQ(o.vertices[1]->position.z, 2.0f);
}

TEST(Object3DTopology, ColoursAndCentroid) {
  Object3D o;
  addSquare(o);
  o.removeFace(1);  // vertex 3 is free and takes no part
  Vec3 red(1, 0, 0);
  o.setAllVertexColours(&red, 0.25f);
  EXPECT_EQ(o.vertices[0]->colour.y, 0.0f);
  EXPECT_EQ(o.vertices[2]->alpha, 0.25f);
  EXPECT_EQ(o.vertices[3]->alpha, 1.0f);

  o.position = Vec3(10, 0, 0);
  o.moveOriginToCentroid();
  EXPECT_NEAR(o.position.x, 10.0f + 1.0f / 3.0f, 1e-6);
  EXPECT_NEAR(o.position.y, 1.0f / 3.0f, 1e-6);
  EXPECT_NEAR(o.vertices[0]->position.x, -1.0f / 3.0f, 1e-6);
  EXPECT_EQ(o.vertices[3]->position.x, 1.0f);  // free slot untouched

  Object3D empty;
  empty.moveOriginToCentroid();
  EXPECT_EQ(empty.position.x, 0.0f);
}

TEST(Object3DTopology, SegmentIntersection) {
  Object3D o;
  addSquare(o);
  o.position = Vec3(0, 0, 5);  // the square lies at world z = 5
  struct Case {
    const char* what;
    Vec3 a, b;
    bool hit;
    float t;
  };
  const Case cases[] = {
      {"through the face", Vec3(0.2f, 0.2f, 6), Vec3(0.2f, 0.2f, 4), true, 0.5f},
      {"ends on the face", Vec3(0.2f, 0.2f, 7), Vec3(0.2f, 0.2f, 5), true, 1.0f},
      {"stops short", Vec3(0.2f, 0.2f, 7), Vec3(0.2f, 0.2f, 6), false, 0},
      {"beside the triangle", Vec3(0.9f, 0.9f, 6), Vec3(0.9f, 0.9f, 4), false, 0},
      {"in the plane", Vec3(-1, 0.2f, 5), Vec3(2, 0.2f, 5), false, 0},
  };
  for (const Case& c : cases) {
    float t = -1;
    EXPECT_EQ(o.intersectSegment(0, &c.a, &c.b, &t), c.hit) << c.what;
    if (c.hit) {
      EXPECT_FLOAT_EQ(t, c.t) << c.what;
    }
  }
  float t = -1;
  Vec3 a(0.2f, 0.2f, 6), b(0.2f, 0.2f, 4);
  EXPECT_FALSE(o.intersectSegment(2, &a, &b, &t));  // no such face

  // A degenerate triangle (collinear corners) is never hit, even with a usable normal.
  Object3D d;
  int p = addPoint(d, 0, 0, 0), q = addPoint(d, 1, 0, 0), r = addPoint(d, 2, 0, 0);
  d.addTriangle(p, q, r);
  d.faces[0]->normal = Vec3(0, 0, 1);
  Vec3 da(1, 0, 1), db(1, 0, -1);
  EXPECT_FALSE(d.intersectSegment(0, &da, &db, &t));
}

TEST(Object3DTopology, NearestHitKeepsTheFirstOfEqualHits) {
  Object3D o;
  // Two coincident triangles, then a nearer one above them.
  for (int k = 0; k < 2; ++k) {
    int a = addPoint(o, -1, -1, 0), b = addPoint(o, 1, -1, 0), c = addPoint(o, 0, 1, 0);
    o.addTriangle(a, b, c);
  }
  o.computeFaceNormals();
  Vec3 a(0, 0, 1), b(0, 0, -1);
  float t;
  unsigned face = 99;
  ASSERT_TRUE(o.nearestHit(&a, &b, &t, &face, 0));
  EXPECT_EQ(face, 0u);
  EXPECT_FLOAT_EQ(t, 0.5f);

  int p = addPoint(o, -1, -1, 0.5f), q = addPoint(o, 1, -1, 0.5f), r = addPoint(o, 0, 1, 0.5f);
  o.addTriangle(p, q, r);
  o.computeFaceNormals();
  ASSERT_TRUE(o.nearestHit(&a, &b, &t, &face, 0));
  EXPECT_EQ(face, 2u);
  EXPECT_FLOAT_EQ(t, 0.25f);

  // maxDistance is compared with the squared distance from a to each face's first corner.
  ASSERT_TRUE(o.nearestHit(&a, &b, &t, &face, 2.5f));  // |a - (-1,-1,0.5)|^2 = 2.25 only
  EXPECT_EQ(face, 2u);
  EXPECT_FALSE(o.nearestHit(&a, &b, &t, &face, 1.0f));
  EXPECT_EQ(t, 2.0f);

  // Removed faces are skipped.
  o.removeFace(2);
  ASSERT_TRUE(o.nearestHit(&a, &b, &t, &face, 0));
  EXPECT_EQ(face, 0u);
}

}  // namespace
