// The tube builder: rings swept along a spline path.
#include <vector>

#include "engine/object3d.h"
#include "engine/spline_path.h"
#include "engine/world.h"

// Builds one ring of sides vertices at each parameter t = q/segments and joins each ring to the
// previous one with two triangles per side. The last ring is not joined to the first. The function
// does nothing unless rebuild is set and the inputs are valid.
void World::buildTube(int objectIndex, SplinePath* path, int segments, int sides, const Vec3* up,
                      float radius, bool rebuild, bool inward) {
  if (!rebuild) return;
  if (!validIndex(objectIndex) || path == nullptr || up == nullptr || segments < 1 || sides < 2)
    return;
  Object3D* o = objects[objectIndex];
  startRebuild(o);

  // When inward, the last two corners are swapped, which reverses the winding of every triangle.
  auto triangle = [&](int a, int b, int c) {
    if (inward) {
      o->addTriangle(a, c, b);
    } else {
      o->addTriangle(a, b, c);
    }
  };
  std::vector<int> prev;
  for (int q = 0; q < segments; ++q) {
    const float t = static_cast<float>(q) / static_cast<float>(segments);
    // The integer part of the parameter is dropped, so the last segments look across the end of
    // a closed path.
    float ahead = t + 2.0f / static_cast<float>(segments);
    // Worked example: with 4 segments and q = 3, t is 0.75 and ahead is 1.25, which wraps to 0.25.
    ahead -= static_cast<float>(static_cast<int>(ahead));
    Vec3 point, pointAhead;
    path->evaluate(point, t);
    path->evaluate(pointAhead, ahead);
    Vec3 tangent = pointAhead - point;
    tangent.setLength(1.0f);
    // Taking away the projection onto the tangent leaves the part of tangent plus up that is
    // perpendicular to the tangent. That part is the ring's starting radius direction.
    Vec3 normal = tangent + *up;
    normal -= normal.projectOnto(tangent);
    normal.setLength(1.0f);
    normal *= radius;
    std::vector<int> cur;
    for (int k = 0; k < sides; ++k) {
      // One full turn split into sides equal steps around the tangent.
      const Vec3 offset = normal.rotateAround(tangent, k * 6.2831855f / static_cast<float>(sides));
      cur.push_back(o->addVertex(point + offset,
                                 Vec3(t, static_cast<float>(k) / static_cast<float>(sides), 0),
                                 Vec3(1, 1, 1)));
    }
    if (!prev.empty()) {
      for (int k = 0; k < sides; ++k) {
        const int next = (k + 1) % sides;
        triangle(cur[k], prev[k], cur[next]);
        triangle(cur[next], prev[k], prev[next]);
      }
    }
    prev = cur;
  }
}
