// The subdivided box builder and its deformation.
#include <cmath>
#include <vector>

#include "engine/object3d.h"
#include "engine/world.h"

namespace {

constexpr float kPi = 3.14159265f;

// Grid coordinate of index i of `count` divisions over the half extent `half`. The grid is not
// centred: with 3 divisions it runs -half, -half/3, half/3.
float gridCoordinate(float half, int i, int count) {
  return 2.0f * half * (static_cast<float>(i) - static_cast<float>(count) / 2.0f) /
         static_cast<float>(count);
}

// The two triangles of a grid cell. Pattern P: (g00, g11, g01), (g00, g10, g11); pattern Q:
// (g00, g01, g11), (g00, g11, g10).
void addCell(Object3D* o, int g00, int g01, int g10, int g11, bool patternP) {
  if (patternP) {
    o->addTriangle(g00, g11, g01);
    o->addTriangle(g00, g10, g11);
  } else {
    o->addTriangle(g00, g01, g11);
    o->addTriangle(g00, g11, g10);
  }
}

// Triangulates a rows x columns grid of vertex slots stored row by row.
void triangulateGrid(Object3D* o, const std::vector<int>& grid, int rows, int columns,
                     bool patternP) {
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < columns; ++c) {
      addCell(o, grid[r * columns + c], grid[r * columns + c + 1], grid[(r + 1) * columns + c],
              grid[(r + 1) * columns + c + 1], patternP);
    }
  }
}

// The border ring of an n x n grid (rows j, columns i): bottom row left to right, right column
// upwards, top row right to left, left column downwards; 4 (n - 1) entries.
std::vector<int> gridBorder(const std::vector<int>& grid, int n) {
  std::vector<int> ring;
  for (int i = 0; i < n - 1; ++i) ring.push_back(grid[i]);
  for (int j = 0; j < n - 1; ++j) ring.push_back(grid[j * n + n - 1]);
  for (int i = n - 1; i >= 1; --i) ring.push_back(grid[(n - 1) * n + i]);
  for (int j = n - 1; j >= 1; --j) ring.push_back(grid[j * n]);
  return ring;
}

// Joins two rings of equal size with two triangles per step (the last step wraps to entry 0).
void joinRings(Object3D* o, const std::vector<int>& prev, const std::vector<int>& cur,
               bool inward) {
  const size_t count = cur.size();
  if (prev.size() != count) return;
  for (size_t t = 0; t < count; ++t) {
    const size_t next = (t + 1) % count;
    if (inward) {
      o->addTriangle(cur[t], prev[next], prev[t]);
      o->addTriangle(cur[t], cur[next], prev[next]);
    } else {
      o->addTriangle(cur[t], prev[t], prev[next]);
      o->addTriangle(cur[t], prev[next], cur[next]);
    }
  }
}

}  // namespace

void World::emptyObject(Object3D* object) {
  while (!object->liveTriangles.empty()) object->removeOldestFace();
}

void World::startRebuild(Object3D* object) {
  object->normalsDirty = 1;
  object->positionsDirty = 1;
  object->texCoordsDirty = 1;
  object->coloursDirty = 1;
  object->alphaDirty = 1;
  emptyObject(object);
}

int World::buildBox(int objectIndex, int divisionsA, int divisionsB, const ShapeParams* p,
                    bool crossUv) {
  if (!validIndex(objectIndex) || p == nullptr) return 0;
  Object3D* o = objects[objectIndex];
  const int n = divisionsA == 0 ? o->shapeDivisionsA : divisionsA;
  const int m = divisionsB == 0 ? o->shapeDivisionsB : divisionsB;
  o->normalsDirty = 1;
  o->positionsDirty = 1;
  o->coloursDirty = 1;
  o->alphaDirty = 1;
  o->texCoordsDirty = 1;
  if (p->enabled) {
    emptyObject(o);
    o->trianglesDirty = 1;
    if (crossUv) {
      buildBoxCross(o, n, m, p);
    } else {
      buildBoxShared(o, n, m, p);
    }
  }
  deformBox(o, p);
  return 0;
}

void World::buildBoxCross(Object3D* o, int n, int m, const ShapeParams* p) {
  if (n < 1 || m < 1) return;
  const Vec3 white(1, 1, 1);
  auto X = [&](int i) { return gridCoordinate(p->size[0], i, n); };
  auto Y = [&](int j) { return gridCoordinate(p->size[1], j, n); };
  auto Z = [&](int k) { return gridCoordinate(p->size[2], k, m); };
  const float nl = static_cast<float>(n - 1);
  const float ml = static_cast<float>(m - 1);

  // One face: rows x columns vertices from `place` (row, column) -> position and texture
  // coordinate, then its cells with pattern P (or Q), swapped when inward.
  auto face = [&](int rows, int columns, bool patternP, auto place) {
    std::vector<int> grid;
    grid.reserve(static_cast<size_t>(rows) * columns);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        Vec3 position, uv;
        place(r, c, position, uv);
        grid.push_back(o->addVertex(position, uv, white));
      }
    }
    triangulateGrid(o, grid, rows, columns, patternP != p->inward);
  };

  // Band row of the 4 x 3 cross (v from 1/3 to 2/3): faces 4, 1, 3, 2; face 6 above face 1,
  // face 5 below it.
  face(n, n, true, [&](int j, int i, Vec3& pos, Vec3& uv) {
    pos.set(X(i), Y(j), Z(0));
    uv.set(((nl - i) / nl + 1) / 4, ((nl - j) / nl + 1) / 3, 0);
  });
  face(n, n, false, [&](int j, int i, Vec3& pos, Vec3& uv) {
    pos.set(X(i), Y(j), Z(m - 1));
    uv.set((i / nl + 3) / 4, ((nl - j) / nl + 1) / 3, 0);
  });
  face(n, m, false, [&](int j, int k, Vec3& pos, Vec3& uv) {
    pos.set(X(0), Y(j), Z(k));
    uv.set((k / ml + 2) / 4, ((nl - j) / nl + 1) / 3, 0);
  });
  face(n, m, true, [&](int j, int k, Vec3& pos, Vec3& uv) {
    pos.set(X(n - 1), Y(j), Z(k));
    uv.set(((ml - k) / ml) / 4, ((nl - j) / nl + 1) / 3, 0);
  });
  face(n, m, true, [&](int i, int k, Vec3& pos, Vec3& uv) {
    pos.set(X(i), Y(0), Z(k));
    uv.set(((nl - i) / nl + 1) / 4, (k / ml + 2) / 3, 0);
  });
  face(n, m, false, [&](int i, int k, Vec3& pos, Vec3& uv) {
    pos.set(X(i), Y(n - 1), Z(k));
    uv.set(((nl - i) / nl + 1) / 4, k / ml / 3, 0);
  });
}

void World::buildBoxShared(Object3D* o, int n, int m, const ShapeParams* p) {
  if (n < 2 || m < 1) return;
  const Vec3 white(1, 1, 1);
  const Vec3 noUv(0, 0, 0);
  auto X = [&](int i) { return gridCoordinate(p->size[0], i, n); };
  auto Y = [&](int j) { return gridCoordinate(p->size[1], j, n); };
  auto Z = [&](int k) { return gridCoordinate(p->size[2], k, m); };

  auto cap = [&](float z, bool patternP) {
    std::vector<int> grid;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) grid.push_back(o->addVertex(Vec3(X(i), Y(j), z), noUv, white));
    }
    triangulateGrid(o, grid, n, n, patternP != p->inward);
    return gridBorder(grid, n);
  };
  const std::vector<int> front = cap(Z(0), true);
  const std::vector<int> back = cap(gridCoordinate(p->size[2], m, m), false);

  std::vector<int> prev = front;
  for (int k = 1; k <= m - 2; ++k) {
    const float z = Z(k);
    std::vector<int> ring;
    for (int i = 0; i < n - 1; ++i) ring.push_back(o->addVertex(Vec3(X(i), Y(0), z), noUv, white));
    for (int j = 0; j < n - 1; ++j)
      ring.push_back(o->addVertex(Vec3(X(n - 1), Y(j), z), noUv, white));
    for (int i = n - 1; i >= 1; --i)
      ring.push_back(o->addVertex(Vec3(X(i), Y(n - 1), z), noUv, white));
    for (int j = n - 1; j >= 1; --j) ring.push_back(o->addVertex(Vec3(X(0), Y(j), z), noUv, white));
    joinRings(o, prev, ring, p->inward);
    prev = ring;
  }
  joinRings(o, prev, back, p->inward);
}

void World::deformBox(Object3D* o, const ShapeParams* p) {
  const float t = p->sphereBlend;
  for (auto& record : o->vertices) {
    MeshVertex& vertex = *record;
    if (vertex.removed) continue;
    const Vec3 q = vertex.position;
    const float a = p->preScale[0] * q.x;
    const float b = p->preScale[1] * q.y;
    const float c = p->preScale[2] * q.z;
    float radius = std::sqrt(a * a + b * b + c * c) *
                   (p->waveB[0] * std::cos((c * p->waveB[1] + p->waveB[2]) * kPi) +
                    p->waveA[0] * std::sin((a * p->waveA[1] + p->waveA[2]) * kPi) + 1.0f);
    if (radius == 0.0f) radius = 1e-7f;
    const float theta = (p->twistAngle - b * p->twistRate) * kPi;
    const float twistedA = a * std::cos(theta) + c * std::sin(theta);
    const float twistedC = c * std::cos(theta) - a * std::sin(theta);
    const float x = ((1 - t) * twistedA +
                     (t * twistedA / radius +
                      p->waveX[0] * std::cos((b * p->waveX[1] + p->waveX[2]) * kPi)) *
                         p->size[0]) *
                    p->postScale[0];
    const float y = ((b / radius) * t * p->size[1] + (1 - t) * b) * p->postScale[1];
    const float z = ((1 - t) * twistedC +
                     (t * twistedC / radius +
                      p->waveZ[0] * std::sin((b * p->waveZ[1] + p->waveZ[2]) * kPi)) *
                         p->size[2]) *
                    p->postScale[2];
    vertex.position.set(x, y, z);
  }
}
