// Shape adders: unit cube, mesh from arrays or a mesh file, tube, ribbon and sphere objects.
#include <vector>

#include "engine/mesh_file.h"
#include "engine/object3d.h"
#include "engine/world.h"

int World::newShapeObject(const Material& material, int divisionsA, int divisionsB) {
  const int index = newObject();
  Object3D* o = objects[index];
  o->setMaterial(material);
  o->shapeDivisionsA = divisionsA;
  o->shapeDivisionsB = divisionsB;
  return index;
}

int World::addCube(const Material& material, bool /*inward*/) {
  const int index = newShapeObject(material, 1, 1);
  Object3D* o = objects[index];
  static const float corners[8][3] = {{1, -1, 1},  {-1, -1, 1}, {1, -1, -1}, {-1, -1, -1},
                                      {1, 1, 1},   {-1, 1, 1},  {-1, 1, -1}, {1, 1, -1}};
  // Wound so that every normal points into the cube.
  static const int triangles[12][3] = {{0, 2, 1}, {1, 2, 3}, {0, 4, 2}, {2, 4, 7},
                                       {3, 2, 7}, {3, 7, 6}, {1, 3, 6}, {1, 6, 5},
                                       {0, 1, 4}, {1, 5, 4}, {6, 7, 5}, {7, 4, 5}};
  int slots[8];
  for (int i = 0; i < 8; ++i) {
    slots[i] = o->addVertex(Vec3(corners[i][0], corners[i][1], corners[i][2]), Vec3(0, 0, 0),
                            Vec3(1, 1, 1));
  }
  for (const auto& t : triangles) o->addTriangle(slots[t[0]], slots[t[1]], slots[t[2]]);
  // The same surface as one strip for the display-list path (1-based slots, ended by 0). Strip
  // mode stays off: the vertex-buffer path cannot draw strips, and the triangle list is complete.
  static const int strip[14] = {3, 2, 6, 7, 4, 2, 0, 3, 1, 6, 5, 4, 1, 0};
  o->stripIndices.clear();
  for (int corner : strip) o->stripIndices.push_back(slots[corner] + 1);
  o->stripIndices.push_back(0);
  return index;
}

int World::addMeshArrays(const float (*positions)[3], const float (*texCoords)[2],
                         int vertexCount, const int (*triangles)[3], int triangleCount,
                         const Material& material) {
  const int index = newObject();
  Object3D* o = objects[index];
  o->setMaterial(material);
  o->normalsDirty = 1;
  if (positions == nullptr || vertexCount < 0) vertexCount = 0;
  if (triangles == nullptr || triangleCount < 0) triangleCount = 0;
  std::vector<int> slots(static_cast<size_t>(vertexCount));
  for (int i = 0; i < vertexCount; ++i) {
    const Vec3 uv = texCoords != nullptr ? Vec3(texCoords[i][0], texCoords[i][1], 0) : Vec3();
    slots[i] = o->addVertex(Vec3(positions[i][0], positions[i][1], positions[i][2]), uv,
                            Vec3(1, 1, 1));
  }
  for (int t = 0; t < triangleCount; ++t) {
    bool inRange = true;
    for (int k = 0; k < 3; ++k) inRange = inRange && triangles[t][k] >= 0 && triangles[t][k] < vertexCount;
    if (!inRange) continue;  // a corner that names no vertex: the triangle is left out
    o->addTriangle(slots[triangles[t][0]], slots[triangles[t][1]], slots[triangles[t][2]]);
  }
  return index;
}

int World::loadMesh(const std::string& path, const Material& material) {
  MeshFileData mesh;
  const int code = readMeshFile(path, mesh);
  if (code != 0) return code;
  // The decoder has checked every index against the vertex count and the count against 16 bits.
  std::vector<int> triangles(mesh.indices.begin(), mesh.indices.end());
  return addMeshArrays(reinterpret_cast<const float(*)[3]>(mesh.positions.data()),
                       reinterpret_cast<const float(*)[2]>(mesh.texCoords.data()), int(mesh.vertexCount()),
                       reinterpret_cast<const int(*)[3]>(triangles.data()), int(mesh.triangleCount()), material);
}

int World::addTube(SplinePath* path, int segments, int sides, const Material& material,
                   const Vec3* up, float radius, bool inward) {
  const int index = newShapeObject(material, segments, sides);
  buildTube(index, path, segments, sides, up, radius, true, inward);
  return index;
}

int World::addRibbon(const Material& material) {
  const int index = newObject();
  objects[index]->setMaterial(material);
  buildRibbon(index, 0.0f, 0.0f, 1.0f, 0.2f, 1000);
  return index;
}

int World::addSphere(float radius, int divisionsB, int divisionsA, const Material& material,
                     bool inward) {
  const int index = newShapeObject(material, divisionsA, divisionsB);
  ShapeParams params;
  params.inward = inward;
  buildDeformedSphere(index, radius, divisionsB, divisionsA, &params, true, nullptr, 0.0f);
  return index;
}
