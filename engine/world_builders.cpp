// Procedural builders: deformed sphere, animated ribbon, texture-coordinate helpers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/matrix.h"
#include "engine/object3d.h"
#include "engine/world.h"

namespace {

constexpr float kPi = 3.14159265f;

// Adds a triangle, with the second and third corners swapped when inward.
void addOriented(Object3D* o, int a, int b, int c, bool inward) {
  // Swapping two corners reverses the winding, so the triangle faces the other way.
  if (inward) {
    o->addTriangle(a, c, b);
  } else {
    o->addTriangle(a, b, c);
  }
}

}  // namespace

// Index i runs from 0 to latitudes (theta 0 to pi, pole to pole) and j runs over longitudes (phi 0
// to 2 pi). With default params fx = fz = 1 and y = cos theta, so the point is the unit direction
// scaled by radius and size, and the result is 1.
float World::deformedSpherePoint(Vec3* position, Vec3* direction, float radius, int i,
                                 int latitudes, int j, int longitudes, const ShapeParams* p) {
  const float v = static_cast<float>(i) / static_cast<float>(latitudes);
  const float u = static_cast<float>(j) / static_cast<float>(longitudes);
  const float theta = v * kPi;
  const float phi = 2.0f * u * kPi;
  direction->set(std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta));
  // waveA acts twice: here on y along u, and below on x and z along v.
  const float y = (1.0f + p->waveA[0] * std::cos((p->waveA[1] * u + p->waveA[2]) * kPi)) *
                  std::cos(theta);
  float fx = 1.0f;
  float fz = 1.0f;
  if (p->waveB[0] != 0.0f) {
    fx = 1.0f + p->waveB[0] * std::sin((u * p->waveB[1] + p->waveB[2]) * kPi);
    fz = 1.0f + p->waveB[0] * std::cos((u * p->waveB[1] + p->waveB[2]) * kPi);
  }
  if (p->waveA[0] != 0.0f) {
    const float bump = p->waveA[0] * std::cos((v * p->waveA[1] + p->waveA[2]) * kPi);
    fx += bump;
    fz += bump;
  }
  float x = direction->x * fx;
  float z = direction->z * fz;
  // The returned squared length is taken before the x and z displacement waves and before radius
  // and size scaling.
  const float result = x * x + y * y + z * z;
  if (p->waveX[0] != 0.0f) {
    x += std::sin((v * p->waveX[1] + p->waveX[2]) * kPi) * p->waveX[0] * p->size[0];
  }
  if (p->waveZ[0] != 0.0f) {
    z += std::cos((v * p->waveZ[1] + p->waveZ[2]) * kPi) * p->waveZ[0] * p->size[2];
  }
  position->set(x * radius * p->size[0], y * radius * p->size[1], z * radius * p->size[2]);
  return result;
}

int World::buildDeformedSphere(int objectIndex, float radius, int longitudes, int latitudes,
                               const ShapeParams* p, bool uvFromDirection,
                               SphereColourCallback callback, float callbackValue) {
  if (!validIndex(objectIndex) || p == nullptr) return objectIndex;
  Object3D* o = objects[objectIndex];
  // Longitudes default to shapeDivisionsB and latitudes to shapeDivisionsA.
  const int n = longitudes == 0 ? o->shapeDivisionsB : longitudes;
  const int l = latitudes == 0 ? o->shapeDivisionsA : latitudes;
  if (n < 2 || l < 2) return objectIndex;  // no closed sphere below 2 longitudes and latitudes

  // Position, texture coordinate and colour of sphere point (i, j).
  auto point = [&](int i, int j, Vec3& position, Vec3& uv, Vec3& colour) {
    Vec3 direction;
    const float value = deformedSpherePoint(&position, &direction, radius, i, l, j, n, p);
    float u = 0;
    float v = 0;
    // UVs from the unit direction ignore the deformation. UVs from the position follow the
    // deformed shape, with radius as the scale.
    if (uvFromDirection) {
      sphericalUv(&direction, &u, &v, 1.0f, 1.0f, 1.0f);
    } else {
      sphericalUv(&position, &u, &v, radius, 1.0f, 1.0f);
    }
    uv.set(u, v, 0);
    colour.set(1, 1, 1);
    if (callback != nullptr) callback(colour, position, value, callbackValue);
  };

  // operator[] creates an empty order on first use. A disabled rebuild of an unbuilt object then
  // moves nothing but still sets the dirty flags.
  std::vector<int>& order = sphereVertexOrder[objectIndex];
  // The move calls must visit points in the same order as the add calls below: top pole, rings 1
  // to l-1 with n points each, then the bottom pole.
  if (!p->enabled) {
    // Move the existing vertices in their creation order; the topology stays.
    size_t next = 0;
    auto move = [&](int i, int j) {
      if (next >= order.size()) return;
      const int slot = order[next++];
      // Slots that are out of range or freed are skipped; the order is still advanced, so later
      // entries stay aligned.
      if (slot < 0 || static_cast<unsigned>(slot) >= o->vertices.size()) return;
      MeshVertex& vertex = *o->vertices[slot];
      if (vertex.removed) return;
      point(i, j, vertex.position, vertex.texCoord, vertex.colour);
    };
    move(0, 0);
    for (int i = 1; i < l; ++i) {
      for (int j = 0; j < n; ++j) move(i, j);
    }
    move(l, 0);
    o->positionsDirty = 1;
    o->texCoordsDirty = 1;
    o->coloursDirty = 1;
    o->normalsDirty = 1;
    return objectIndex;
  }

  startRebuild(o);
  // The order is cleared so that it records only the slots of this build. For n = 8 and l = 4 it
  // holds 2 + 3 * 8 = 26 slots.
  order.clear();
  auto add = [&](int i, int j) {
    Vec3 position, uv, colour;
    point(i, j, position, uv, colour);
    const int slot = o->addVertex(position, uv, colour);
    order.push_back(slot);
    return slot;
  };
  auto ring = [&](int i) {
    std::vector<int> slots;
    for (int j = 0; j < n; ++j) slots.push_back(add(i, j));
    return slots;
  };

  const int top = add(0, 0);
  std::vector<int> prev = ring(1);
  // The top cap is a fan of n triangles from the pole to ring 1.
  for (int t = 0; t < n; ++t) addOriented(o, top, prev[t], prev[(t + 1) % n], p->inward);
  // Each band between consecutive rings adds 2n triangles, giving 2n(l - 1) triangles in all, or
  // 48 for n = 8 and l = 4.
  for (int i = 2; i < l; ++i) {
    std::vector<int> cur = ring(i);
    for (int t = 0; t < n; ++t) {
      const int next = (t + 1) % n;
      addOriented(o, prev[t], cur[t], cur[next], p->inward);
      addOriented(o, prev[t], cur[next], prev[next], p->inward);
    }
    prev = cur;
  }
  const int bottom = add(l, 0);
  // The ring corners are taken in reverse order compared with the top fan, because the bottom pole
  // lies on the other side of its ring.
  for (int t = 0; t < n; ++t) addOriented(o, bottom, prev[(t + 1) % n], prev[t], p->inward);
  return objectIndex;
}

void World::buildRibbon(int objectIndex, float time, float phase, float brightness, float width,
                        int segments) {
  if (!validIndex(objectIndex)) return;
  Object3D* o = objects[objectIndex];
  // Each segment adds four vertices: two coincident pairs at the spine and at spine + side. These
  // feed two strips wound in opposite directions, so the ribbon shows from both sides.
  startRebuild(o);

  const double pi = 3.14159265358979;
  const double t = time;
  const double ph = phase;
  Vec3 position(0, 0, 0);
  Vec3 direction(0.5f, 1.7f, 0.35f);
  // Removing the projection on direction leaves side perpendicular to the starting direction
  // before it is set to `width`.
  Vec3 side = Vec3(0, 0, 1) - Vec3(0, 0, 1).projectOnto(direction);
  side.setLength(width);
  int previous[4] = {-1, -1, -1, -1};
  // A segments value of zero or less leaves the object empty after startRebuild.
  for (int q = 0; q < segments; ++q) {
    const double dq = q * 0.025;
    const float b = static_cast<float>(std::sin(dq * 10 + t * 0.0025 + ph) * 0.35 + brightness);
    const Vec3 colour = (q % 2 == 0) ? Vec3(0.8f * b, 0.88f * b, b) : Vec3(0.78f * b, 0.8f * b, b);
    // The texture u is 0 for segments 0 and 1, then grows by 0.5 per segment: 0.5 at q = 2 and 1.0
    // at q = 3.
    const float w = q <= 1 ? 0.0f : 0.5f * static_cast<float>(q - 1);
    const int a = o->addVertex(position, Vec3(w, 0, 0), colour);
    const int bb = o->addVertex(position + side, Vec3(w, 0.5f, 0), colour);
    const int c = o->addVertex(position, Vec3(w, 0, 0), colour);
    const int e = o->addVertex(position + side, Vec3(w, 0.5f, 0), colour);
    // The first segment has no previous vertices, so its triangles start at q = 1.
    if (q > 0) {
      o->addTriangle(previous[0], previous[1], a);
      o->addTriangle(previous[1], bb, a);
      o->addTriangle(previous[3], previous[2], c);
      o->addTriangle(previous[3], c, e);
    }
    previous[0] = a;
    previous[1] = bb;
    previous[2] = c;
    previous[3] = e;

    // The turn angles depend on distance along the ribbon, time and phase, so the ribbon's shape
    // changes as time advances. Direction and side are turned by separate angles.
    const double turnA = std::cos(std::sin(dq * 4.5 + t * 0.01 + ph) * 3.235 * pi) * 0.31415927;
    const double turnB = std::cos(dq * 4.5 + t * 0.004 + ph) * 0.26703538;
    const double turnC = std::cos(std::sin(dq * 3.5 + t * 0.01 + ph) * 3.235 * pi) * 0.31415927;
    const double turnD = std::cos(t * 0.004 + dq * 4.5 + ph) * 0.26703538;
    direction = direction.rotateAroundAxis(2, static_cast<float>(turnA));
    direction = direction.rotateAroundAxis(0, static_cast<float>(turnB));
    side = side.rotateAroundAxis(2, static_cast<float>(turnC));
    side = side.rotateAroundAxis(0, static_cast<float>(turnD));
    // Direction is not normalised (its length starts near 1.81), so each step of 0.1125 times
    // direction moves about 0.2 at first.
    position += direction * 4.5f * 0.025f;
  }
}

void World::sphericalUv(const Vec3* point, float* u, float* v, float radius, float scaleU,
                        float scaleV) {
  // v maps y from -radius..radius onto 0..1. u is scaled by the horizontal distance h, so it
  // collapses to 0.5 where h is 0, as at the poles.
  const float vv = (point->y / radius + 1.0f) * 0.5f;
  const float a = angleOf(point->x, point->z) / (2.0f * kPi) - 0.25f;
  const float h = std::sqrt(point->x * point->x + point->z * point->z);
  const float uu = std::fabs(a) * 0.5f * (h * kPi / radius) + 0.5f;
  *u = uu * scaleU;
  *v = vv * scaleV;
}

void World::cylindricalUv(const Vec3* point, float* u, float* v, float radius, float scaleU,
                          float scaleV) {
  const float vv = (point->y / radius + 1.0f) * 0.5f;
  // This is the same angle term as sphericalUv but without the h scaling, so u does not shrink
  // towards the axis.
  const float uu = std::fabs(angleOf(point->x, point->z) / (2.0f * kPi) - 0.25f);
  *u = uu * scaleU;
  *v = vv * scaleV;
}

void World::remapSphericalUv(int objectIndex, float radius) {
  if (!validIndex(objectIndex)) return;
  Object3D* o = objects[objectIndex];
  // Every slot, skipping free ones: live vertices may sit beyond the live count after removals.
  for (auto& record : o->vertices) {
    if (record->removed) continue;
    float u = 0;
    float v = 0;
    sphericalUv(&record->position, &u, &v, radius, 1.0f, 1.0f);
    // Only u and v are rewritten; the third texture component is kept.
    record->texCoord.x = u;
    record->texCoord.y = v;
  }
  o->texCoordsDirty = 1;
}

void World::copyVertexAttributes(int sourceIndex, int destinationIndex) {
  if (!validIndex(sourceIndex) || !validIndex(destinationIndex)) return;
  Object3D* source = objects[sourceIndex];
  Object3D* destination = objects[destinationIndex];
  if (source->vertexSlotCount == 0 || source->vertexSlotCount != destination->vertexSlotCount)
    return;
  // Texture coordinates and removed flags are not copied, so the destination keeps its own
  // topology and UVs.
  const size_t count = std::min(source->vertices.size(), destination->vertices.size());
  for (size_t slot = 0; slot < count; ++slot) {
    destination->vertices[slot]->position = source->vertices[slot]->position;
    destination->vertices[slot]->colour = source->vertices[slot]->colour;
    destination->vertices[slot]->alpha = source->vertices[slot]->alpha;
  }
}
