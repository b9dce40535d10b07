// Object3D: removing triangles and vertices, selecting and displacing vertices, recentring, and
// segment intersection. Pure geometry on the records; no OpenGL.
#include <algorithm>

#include "engine/object3d.h"

// Removes only the first entry equal to triangle; an out-of-range slot or an unlisted face changes
// nothing.
void Object3D::unlinkTriangle(unsigned vertexSlot, int triangle) {
  if (vertexSlot >= vertices.size()) return;
  std::vector<int>& list = vertices[vertexSlot]->triangles;
  auto it = std::find(list.begin(), list.end(), triangle);
  if (it != list.end()) list.erase(it);
}

// A vertex is freed only once its face list is empty, so for each corner this must run after
// unlinkTriangle.
void Object3D::releaseVertexIfUnused(unsigned vertexSlot) {
  if (vertexSlot >= vertices.size()) return;
  MeshVertex& v = *vertices[vertexSlot];
  // A slot that is already free must not enter the free list twice (it would be handed out to
  // two vertices at once).
  if (v.removed || !v.triangles.empty()) return;
  v.removed = 1;
  if (liveVertexCount > 0) liveVertexCount -= 1;
  freeVertexSlots.push_back(static_cast<int>(vertexSlot));
}

// Unlinks and frees one live face slot; the caller has taken it out of liveTriangles.
void Object3D::removeTriangleSlot(int slot) {
  // For each corner: unlink the face, then free the vertex if that was its last face. Afterwards
  // the face slot joins freeTriangleSlots for reuse.
  MeshFace& f = *faces[slot];
  if (liveTriangleCount > 0) liveTriangleCount -= 1;
  for (int k = 0; k < 3; ++k) {
    unlinkTriangle(static_cast<unsigned>(f.indices[k]), slot);
    releaseVertexIfUnused(static_cast<unsigned>(f.indices[k]));
  }
  f.removed = 1;
  freeTriangleSlots.push_back(slot);
  trianglesDirty = 1;  // the index array must drop the face before the next draw
}

void Object3D::removeOldestFace() {
  if (liveTriangles.empty()) return;
  // On an empty list nothing happens, so extra calls do no damage.
  int slot = liveTriangles.front();
  liveTriangles.pop_front();
  removeTriangleSlot(slot);
}

void Object3D::removeNewestFace() {
  if (liveTriangles.empty()) return;
  int slot = liveTriangles.back();
  liveTriangles.pop_back();
  removeTriangleSlot(slot);
}

void Object3D::removeFace(unsigned faceSlot) {
  if (faceSlot >= faces.size() || faces[faceSlot]->removed) return;
  int slot = static_cast<int>(faceSlot);
  // This is a linear search; a live face missing from liveTriangles is still unlinked and freed.
  auto it = std::find(liveTriangles.begin(), liveTriangles.end(), slot);
  if (it != liveTriangles.end()) liveTriangles.erase(it);
  removeTriangleSlot(slot);
}

// Face counters are zeroed first because each vertex inside the sphere adds one to every face in
// its list. A face is returned only when all its corners counted. Outputs are appended, never
// cleared. The weight is distance over radius: a vertex 0.5 away with radius 2 gives 0.25.
void Object3D::selectInSphere(std::vector<int>& facesOut, std::vector<int>& verticesOut,
                              std::vector<float>& weightsOut, const Vec3* centre, float radius) {
  for (std::unique_ptr<MeshFace>& f : faces)
    if (!f->removed) f->selectedCorners = 0;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const MeshVertex& v = *vertices[i];
    if (v.removed) continue;
    float d = (v.position - *centre).length();
    if (d > radius) continue;
    verticesOut.push_back(static_cast<int>(i));
    weightsOut.push_back(d / radius);
    for (int t : v.triangles) faces[t]->selectedCorners += 1;
  }
  for (size_t j = 0; j < faces.size(); ++j) {
    const MeshFace& f = *faces[j];
    if (!f.removed && f.selectedCorners == f.cornerCount) facesOut.push_back(static_cast<int>(j));
  }
}

// offset is scaled in place, so the caller's vector changes. Weighted moves use 1 - weight, passed
// through curve if one is given. Example: amount 2, offset (1,0,0) and weight 0.25 move a vertex
// by (1.5,0,0) without a curve; weight 1 does not move it.
void Object3D::displaceVertices(const std::vector<int>& vertexSlots, float amount, Vec3* offset,
                                bool weighted, const std::vector<float>& weights,
                                float (*curve)(float)) {
  *offset *= amount;
  normalsDirty = 1;
  positionsDirty = 1;
  for (size_t n = 0; n < vertexSlots.size(); ++n) {
    int s = vertexSlots[n];
    if (s < 0 || static_cast<size_t>(s) >= vertices.size()) continue;
    if (!weighted) {
      vertices[s]->position += *offset;
      continue;
    }
    // Weighted moves stop at the first slot that has no weight; later slots stay where they are.
    if (n >= weights.size()) break;  // the two lists are walked together
    float w = 1.0f - weights[n];
    float f = curve ? curve(w) : w;
    vertices[s]->position += *offset * f;
  }
}

void Object3D::setAllVertexColours(const Vec3* colour, float alpha) {
  for (unsigned s = 0; s < vertexSlotCount; ++s) {
    MeshVertex& v = *vertices[s];
    if (v.removed) continue;
    v.colour = *colour;
    v.alpha = alpha;
  }
}

// Vertices lose the mean and position gains it, so position plus vertex is unchanged: (0,0,0) and
// (2,0,0) become (-1,0,0) and (1,0,0). With no live vertex nothing changes.
void Object3D::moveOriginToCentroid() {
  Vec3 sum;
  int count = 0;
  for (unsigned s = 0; s < vertexSlotCount; ++s) {
    if (vertices[s]->removed) continue;
    sum += vertices[s]->position;
    count += 1;
  }
  if (count == 0) return;
  Vec3 c = sum * (1.0f / static_cast<float>(count));
  for (unsigned s = 0; s < vertexSlotCount; ++s)
    if (!vertices[s]->removed) vertices[s]->position -= c;
  position += c;
  positionsDirty = 1;
}

// Only position is subtracted: no rotation or scale is undone. Example: corners (0,0,0), (1,0,0),
// (0,1,0), normal (0,0,1), segment (0.2,0.2,1) to (0.2,0.2,-1): den -2, param 0.5, s = r = 0.2, so
// t becomes 0.5. t is written only on a hit.
bool Object3D::intersectSegment(unsigned faceSlot, const Vec3* a, const Vec3* b, float* t) {
  if (faceSlot >= faces.size() || faces[faceSlot]->removed) return false;
  const MeshFace& f = *faces[faceSlot];
  Vec3 A = *a - position;
  Vec3 B = *b - position;
  const Vec3& p0 = vertices[f.indices[0]]->position;
  const Vec3& p1 = vertices[f.indices[1]]->position;
  const Vec3& p2 = vertices[f.indices[2]]->position;
  const Vec3& n = f.normal;
  Vec3 dir = B - A;
  float den = n.dot(dir);
  if (den == 0.0f) return false;
  float param = n.dot(p0 - A) / den;
  if (!(param >= 0.0f && param <= 1.0f)) return false;
  Vec3 P = A + dir * param;
  Vec3 u = p1 - p0;
  Vec3 v = p2 - p0;
  Vec3 w = P - p0;
  float uv = u.dot(v), uu = u.dot(u), vv = v.dot(v), wu = w.dot(u), wv = w.dot(v);
  float D = uv * uv - uu * vv;
  // A degenerate triangle (collinear or coincident corners) has no inside.
  if (D == 0.0f) return false;
  float s = (uv * wv - vv * wu) / D;
  float r = (uv * wu - uu * wv) / D;
  if (s >= 0.0f && r >= 0.0f && s + r <= 1.0f) {
    *t = param;
    return true;
  }
  return false;
}

// t starts at 2, above any accepted parameter, so it marks "no hit". faceSlot stays 0 in that
// case, and ties keep the lower slot.
bool Object3D::nearestHit(const Vec3* a, const Vec3* b, float* t, unsigned* faceSlot,
                          float maxDistance) {
  *t = 2.0f;
  *faceSlot = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    const MeshFace& f = *faces[i];
    if (f.removed) continue;
    // A nonzero maxDistance is compared with the squared distance from a to the first corner, so
    // it acts as a squared bound.
    if (maxDistance != 0.0f &&
        !((vertices[f.indices[0]]->position - *a).lengthSquared() < maxDistance))
      continue;
    float hit;
    if (intersectSegment(static_cast<unsigned>(i), a, b, &hit) && hit < *t) {
      *t = hit;
      *faceSlot = static_cast<unsigned>(i);
    }
  }
  return *t != 2.0f;
}
