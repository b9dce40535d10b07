// Object3D: construction, adding vertices and triangles, materials, normals and the render arrays.
#include "engine/object3d.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/capabilities.h"

Object3D::Object3D() : ownLightSettings(new LightSettings()) {}

Object3D::~Object3D() = default;

int Object3D::addVertex(const Vec3& newPosition, const Vec3& newTexCoord, const Vec3& newColour) {
  int slot;
  if (!freeVertexSlots.empty()) {
    slot = freeVertexSlots.front();
    freeVertexSlots.pop_front();
    MeshVertex& v = *vertices[slot];
    v.removed = 0;  // normal, alpha, eye fields and triangle list keep their values
    v.position = newPosition;
    v.colour = newColour;
    v.texCoord = newTexCoord;
  } else {
    if (vertexSlotCount >= kMaxVertexSlots) {
      std::printf("ERROR: mesh vertex refused: more than %u vertex slots cannot be indexed.\n",
                  kMaxVertexSlots);
      return -1;
    }
    std::unique_ptr<MeshVertex> v(new MeshVertex());
    v->position = newPosition;
    v->colour = newColour;
    v->texCoord = newTexCoord;
    vertices.push_back(std::move(v));
    vertexSlotCount += 1;
    slot = static_cast<int>(vertices.size()) - 1;
  }
  liveVertexCount += 1;
  // A reused slot does not grow the arrays, so its entries must be rewritten explicitly.
  positionsDirty = 1;
  coloursDirty = 1;
  alphaDirty = 1;
  texCoordsDirty = 1;
  return slot;
}

int Object3D::addTriangle(int i, int j, int k) {
  const int corners[3] = {i, j, k};
  for (int c : corners) {
    if (c < 0 || static_cast<unsigned>(c) >= vertexSlotCount || vertices[c]->removed) {
      std::printf("ERROR: mesh triangle refused: vertex %d is not a live vertex.\n", c);
      return -1;
    }
  }
  liveTriangleCount += 1;
  trianglesDirty = 1;
  normalsDirty = 1;
  int slot;
  if (!freeTriangleSlots.empty()) {
    slot = freeTriangleSlots.front();
    freeTriangleSlots.pop_front();
    MeshFace& f = *faces[slot];
    f.removed = 0;
    f.indices[0] = i;
    f.indices[1] = j;
    f.indices[2] = k;
  } else {
    std::unique_ptr<MeshFace> f(new MeshFace());
    f->indices[0] = i;
    f->indices[1] = j;
    f->indices[2] = k;
    slot = static_cast<int>(faces.size());
    faces.push_back(std::move(f));
  }
  for (int c : corners) vertices[c]->triangles.push_back(slot);
  liveTriangles.push_back(slot);
  return slot;
}

void Object3D::setMaterial(const Material& m) {
  Material& d = materials[materialSlot];
  Material keep = d;
  d = m;
  // Shell textures: only the first shellCount names are copied; the rest keep their values.
  const int shells = m.shellCount < 0 ? 0 : (m.shellCount > kMaxShells ? kMaxShells : m.shellCount);
  for (int shell = shells; shell < kMaxShells; ++shell)
    d.shellTextures[shell] = keep.shellTextures[shell];
  // Layers beyond the source's layerCount keep the destination's previous values.
  for (int layer = (m.layerCount < 0 ? 0 : m.layerCount); layer < kMaxLayers; ++layer) {
    d.layerMode[layer] = keep.layerMode[layer];
    d.layerTexture[layer] = keep.layerTexture[layer];
    d.layerIsCubeMap[layer] = keep.layerIsCubeMap[layer];
    d.layerIs3D[layer] = keep.layerIs3D[layer];
    d.texScaleU[layer] = keep.texScaleU[layer];
    d.texScaleV[layer] = keep.texScaleV[layer];
    d.texOffsetU[layer] = keep.texOffsetU[layer];
    d.texOffsetV[layer] = keep.texOffsetV[layer];
  }
}

// Calls fn(slot) for every listed slot, or for every slot below `count` when the list is null.
template <typename Fn>
static void forSlots(const std::vector<int>* slots, size_t count, Fn fn) {
  if (slots) {
    for (int s : *slots)
      if (s >= 0 && static_cast<size_t>(s) < count) fn(s);
  } else {
    for (size_t s = 0; s < count; ++s) fn(static_cast<int>(s));
  }
}

void Object3D::computeFaceNormals(const std::vector<int>* faceSlots) {
  forSlots(faceSlots, faces.size(), [this](int s) {
    MeshFace& f = *faces[s];
    if (f.removed) return;
    const Vec3& p0 = vertices[f.indices[0]]->position;
    const Vec3& p1 = vertices[f.indices[1]]->position;
    const Vec3& p2 = vertices[f.indices[2]]->position;
    f.areaNormal = (p1 - p0).cross(p2 - p0);
    f.normal = f.areaNormal;
  });
}

void Object3D::computeVertexNormals(bool normalise, const std::vector<int>* vertexSlots) {
  forSlots(vertexSlots, vertices.size(), [this](int s) {
    MeshVertex& v = *vertices[s];
    if (v.removed) return;
    Vec3 sum;
    for (int t : v.triangles) sum += faces[t]->areaNormal;
    v.normal = sum;
  });
  if (!normalise) return;
  forSlots(vertexSlots, vertices.size(), [this](int s) {
    MeshVertex& v = *vertices[s];
    if (!v.removed) v.normal.setLength(1.0f);
  });
}

void Object3D::normalizeFaceNormals(const std::vector<int>* faceSlots) {
  forSlots(faceSlots, faces.size(), [this](int s) {
    MeshFace& f = *faces[s];
    if (!f.removed) f.normal.setLength(1.0f);
  });
}

void Object3D::growArrays() {
  if (vertexCapacity < vertexSlotCount) {
    // Resizing keeps the existing entries; every array is still marked for a full refill so that
    // the new slots get their data whatever the caller set.
    vertexCapacity = vertexSlotCount;
    const size_t n = vertexCapacity;
    positionArray.resize(3 * n);
    shellPositionArray.resize(3 * n);
    normalArray.resize(3 * n);
    for (int m = 0; m < kArraySlots; ++m) {
      litColourArrays[m].resize(4 * n);
      ambientColourArrays[m].resize(4 * n);
      shellBaseColourArrays[m].resize(4 * n);
      shellColourArrays[m].resize(4 * n);
      texCoordArrays[m].resize(3 * n);
      shellTexCoordArrays[m].resize(3 * n);
    }
    positionsDirty = coloursDirty = alphaDirty = texCoordsDirty = 1;
  }
  if (triangleCapacity < static_cast<unsigned>(liveTriangleCount)) {
    triangleCapacity = static_cast<unsigned>(liveTriangleCount);
    indexArray.resize(3 * static_cast<size_t>(triangleCapacity));
    trianglesDirty = 1;
  }
}

void Object3D::writeIndexArray() {
  unsigned written = 0;
  for (const std::unique_ptr<MeshFace>& f : faces) {
    if (f->removed) continue;
    if (!drawAllTriangles) {
      bool anyVisible = false;
      for (int c = 0; c < 3 && !anyVisible; ++c)
        anyVisible = vertices[f->indices[c]]->alpha != 0.0f;
      if (!anyVisible) continue;
    }
    if (3 * static_cast<size_t>(written) + 3 > indexArray.size()) break;  // never past the array
    for (int c = 0; c < 3; ++c)
      indexArray[3 * written + c] = static_cast<uint16_t>(f->indices[c]);
    written += 1;
  }
  indexedTriangleCount = written;
}

void Object3D::updateBounds() {
  // Every entry counts, those of removed vertices and of spare capacity too: a run's later objects
  // may index any of them in the arrays that are drawn.
  const size_t n = positionArray.size() / 3;
  boundsKnown = n > 0 ? 1 : 0;
  for (size_t s = 0; s < n; ++s) {
    for (int c = 0; c < 3; ++c) {
      const float x = positionArray[3 * s + c];
      if (!std::isfinite(x)) {
        boundsKnown = 0;
        return;
      }
      if (s == 0 || x < boundsMin[c]) boundsMin[c] = x;
      if (s == 0 || x > boundsMax[c]) boundsMax[c] = x;
    }
  }
}

void Object3D::rebuildBuffers() {
  growArrays();
  vertexArraysDirty = (alphaDirty || coloursDirty || texCoordsDirty || positionsDirty) ? 1 : 0;

  if ((trianglesDirty && drawAllTriangles) || (!drawAllTriangles && (alphaDirty || trianglesDirty)))
    writeIndexArray();

  if (positionsDirty) {
    for (unsigned s = 0; s < vertexSlotCount; ++s) {
      const MeshVertex& v = *vertices[s];
      if (v.removed) continue;
      for (int c = 0; c < 3; ++c) {
        normalArray[3 * s + c] = v.normal[c];
        positionArray[3 * s + c] = v.position[c];
      }
    }
    updateBounds();
  }
  if (texCoordsDirty) {
    for (int m = 0; m < kArraySlots; ++m) {
      const Material& mat = materials[m];
      std::vector<float>& tc = texCoordArrays[m];
      for (unsigned s = 0; s < vertexSlotCount; ++s) {
        const MeshVertex& v = *vertices[s];
        if (v.removed) continue;
        tc[3 * s] = v.texCoord.x * mat.texScaleU[0] + mat.texOffsetU[0];
        tc[3 * s + 1] = v.texCoord.y * mat.texScaleV[0] + mat.texOffsetV[0];
        tc[3 * s + 2] = 0.0f;
      }
    }
  }
  if (coloursDirty || alphaDirty) {
    for (int m = 0; m < kArraySlots; ++m) {
      const Material& mat = materials[m];
      for (unsigned s = 0; s < vertexSlotCount; ++s) {
        const MeshVertex& v = *vertices[s];
        if (v.removed) continue;
        float* lit = &litColourArrays[m][4 * s];
        float* amb = &ambientColourArrays[m][4 * s];
        for (int c = 0; c < 3; ++c) {
          lit[c] = mat.colourScale[c] * v.colour[c] + mat.colourOffset[c];
          amb[c] = mat.colourOffset[c] * v.colour[c];
        }
        lit[3] = mat.alphaScale * v.alpha + mat.alphaOffset;
        amb[3] = (mat.alphaScale + mat.alphaOffset) * v.alpha;
        // The shells are drawn in the lit passes: their base colours are the lit colours.
        float* shell = &shellBaseColourArrays[m][4 * s];
        for (int c = 0; c < 4; ++c) shell[c] = lit[c];
      }
    }
  }

  if (trianglesDirty || vertexArraysDirty) {
    if (useDisplayLists) {
      // Recompile into the same list names at the next draw.
      for (int l = 0; l < kListCount; ++l) listCompiled[l] = 0;
    } else if (useVertexBufferObjects) {
      // Objects inside a run draw the first object's geometry: only their own colours and
      // texture coordinates go up.
      uploadBuffers(!(setupState || resetState));
    }
  }
  trianglesDirty = vertexArraysDirty = alphaDirty = coloursDirty = texCoordsDirty = positionsDirty = 0;
}

void Object3D::uploadBuffers(bool surfaceOnly) {
  if (!buffersCreated) {
    glGenBuffersARB(kBufferCount, bufferNames);
    buffersCreated = 1;
  }
  // Every upload replaces the whole buffer, so the buffers always match the arrays they came from
  // and the drawn counts below never exceed what was uploaded.
  const size_t n = vertexSlotCount;
  auto upload = [](unsigned int name, const std::vector<float>& data, size_t floats) {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, floats * sizeof(float), data.data(), GL_STATIC_DRAW_ARB);
  };
  if (!surfaceOnly) {
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, bufferNames[0]);
    glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexedTriangleCount * 6, indexArray.data(),
                    GL_STATIC_DRAW_ARB);
    upload(bufferNames[1], positionArray, 3 * n);
    upload(bufferNames[2], normalArray, 3 * n);
  }
  for (int m = 0; m < kArraySlots; ++m) {
    upload(bufferNames[3 + 3 * m], texCoordArrays[m], 3 * n);
    upload(bufferNames[4 + 3 * m], litColourArrays[m], 4 * n);
    upload(bufferNames[5 + 3 * m], ambientColourArrays[m], 4 * n);
  }
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  uploadedSurfaceSlots = vertexSlotCount;
  if (surfaceOnly) return;
  uploadedIndexCount = indexedTriangleCount * 3;
  uploadedVertexSlots = vertexSlotCount;
}

void Object3D::storeModelMatrix(bool keepApplied) {
  if (!keepApplied) glPushMatrix();
  glTranslatef(position.x, position.y, position.z);
  glRotatef(rotation.x, 1.0f, 0.0f, 0.0f);
  glRotatef(rotation.y, 0.0f, 1.0f, 0.0f);
  glRotatef(rotation.z, 0.0f, 0.0f, 1.0f);
  glScalef(scale.x, scale.y, scale.z);
  glGetFloatv(GL_MODELVIEW_MATRIX, storedModelMatrix);
  if (!keepApplied) glPopMatrix();
}
