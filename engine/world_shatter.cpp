// Breaking an object into one object per triangle.
#include "engine/object3d.h"
#include "engine/random.h"
#include "engine/world.h"

namespace {

// A vertex's position, texture coordinate and colour.
struct Corner {
  Vec3 position;
  Vec3 texCoord;
  Vec3 colour;
};

int addCorner(Object3D* o, const Corner& c) { return o->addVertex(c.position, c.texCoord, c.colour); }

// Triangle of three fresh vertices copied from the corners.
void addLooseTriangle(Object3D* o, const Corner& a, const Corner& b, const Corner& c) {
  const int ia = addCorner(o, a);
  const int ib = addCorner(o, b);
  const int ic = addCorner(o, c);
  o->addTriangle(ia, ib, ic);
}

// Sides of the prism over the list (base 0, 1, 2, tops 3, 4, 5): rows 1 and 4 over the edge 0-1,
// rows 2 and 5 over 0-2, rows 3 and 6 over 1-2.
const int kPrismSides[6][3] = {{0, 3, 4}, {0, 2, 3}, {2, 1, 5}, {0, 4, 1}, {2, 5, 3}, {1, 4, 5}};

}  // namespace

int World::shatter(int sourceIndex, int& pieceCount, int mode, bool extrude, float thickness,
                   float randomScale, float randomOffset, bool recentre) {
  const int first = static_cast<int>(objects.size());
  pieceCount = 0;
  if (!validIndex(sourceIndex)) return first;
  Object3D* source = objects[sourceIndex];
  source->computeFaceNormals();
  source->computeVertexNormals(true);
  source->normalizeFaceNormals();

  // Every face slot, skipping removed ones: after removals live faces can sit in any slot. The
  // source's face table does not change while pieces are added (they are other objects).
  const size_t faceSlots = source->faces.size();
  for (size_t f = 0; f < faceSlots; ++f) {
    const MeshFace& face = *source->faces[f];
    if (face.removed) continue;
    const int pieceIndex = newObject();
    Object3D* piece = objects[pieceIndex];
    for (int slot = 0; slot < 2; ++slot) {
      piece->materialSlot = slot;
      piece->setMaterial(source->materials[slot]);
    }
    piece->materialSlot = 0;
    piece->shapeDivisionsA = 2;
    piece->shapeDivisionsB = 2;

    const Vec3 d = face.areaNormal.normalized() * thickness;
    Corner corner[3];
    for (int k = 0; k < 3; ++k) {
      const MeshVertex& v = *source->vertices[face.indices[k]];
      corner[k] = {v.position, v.texCoord, v.colour};
    }
    Corner centre;
    centre.position = (corner[0].position + corner[1].position + corner[2].position) * 0.333333f;
    centre.texCoord = (corner[0].texCoord + corner[1].texCoord + corner[2].texCoord) * 0.333333f;
    centre.colour = (corner[0].colour + corner[1].colour + corner[2].colour) * 0.333333f;
    Corner apex = centre;
    apex.position = centre.position + d;
    const Vec3 pivot = apex.position - (d * 2.0f) / 3.0f;

    const int b0 = addCorner(piece, corner[0]);
    const int b1 = addCorner(piece, corner[1]);
    const int b2 = addCorner(piece, corner[2]);
    piece->addTriangle(b0, b1, b2);
    if (!extrude) {
      // A tetrahedron over the face; all four faces wind the same way round the solid.
      const int a = addCorner(piece, apex);
      piece->addTriangle(b0, a, b1);
      piece->addTriangle(b1, a, b2);
      piece->addTriangle(b0, b2, a);
    } else if (mode == 1) {
      // Pointed piece with separate side vertices (flat-shaded sides).
      addLooseTriangle(piece, apex, corner[0], corner[1]);
      addLooseTriangle(piece, apex, corner[1], corner[2]);
      addLooseTriangle(piece, apex, corner[2], corner[0]);
    } else {
      // Prism of random heights, drawn for corners 0, 2, 1 in this order.
      float height[3];
      for (int k : {0, 2, 1}) {
        const float r = static_cast<float>(engineRand()) / static_cast<float>(kRandomMax);
        height[k] = (r + randomOffset) * randomScale + 1.0f;
      }
      Corner list[6] = {corner[0], corner[1], corner[2], corner[0], corner[1], corner[2]};
      for (int k = 0; k < 3; ++k) list[3 + k].position = corner[k].position + d * height[k];
      const int t0 = addCorner(piece, list[3]);
      const int t2 = addCorner(piece, list[5]);
      const int t1 = addCorner(piece, list[4]);
      piece->addTriangle(t0, t2, t1);
      for (const auto& row : kPrismSides) addLooseTriangle(piece, list[row[0]], list[row[1]], list[row[2]]);
    }
    if (recentre) {
      for (auto& v : piece->vertices) v->position -= pivot;
      piece->position = pivot;
    }
    pieceCount += 1;
  }
  return first;
}
