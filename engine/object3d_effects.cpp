// Object3D drawing effects: the screen-space refraction layer and the fur shells.
#include <GL/glew.h>

#include <algorithm>

#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "engine/object3d_sampling.h"
#include "engine/render_target_pool.h"

// Sends the arrays the refraction layer changes to this object's vertex buffers.
void Object3D::uploadRefractionArrays() {
  // Returns without uploading unless vertex buffers are in use, display lists are not, and the
  // buffers exist; otherwise only the client-side arrays carry the changes.
  if (!useVertexBufferObjects || useDisplayLists || !buffersCreated) return;
  const int slot = materialSlot;
  // Caps the upload at the vertex count the buffers were filled with, so the sub-data writes stay
  // inside them; for example 120 slots with 100 uploaded sends 100 vertices.
  const size_t n = std::min<size_t>(vertexSlotCount, uploadedVertexSlots);
  auto put = [](unsigned int name, const std::vector<float>& data, size_t floats) {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, floats * sizeof(float), data.data());
  };
  put(bufferNames[2], normalArray, 3 * n);
  // Buffer names repeat per material slot with a stride of 3: texture coordinates at 3 + 3*slot
  // and ambient colours at 5 + 3*slot, so slot 1 uses names 6 and 8; coordinates are 3 floats per
  // vertex, colours 4.
  put(bufferNames[3 + 3 * slot], texCoordArrays[slot], 3 * n);
  put(bufferNames[5 + 3 * slot], ambientColourArrays[slot], 4 * n);
  // The position buffer stays the bound array buffer, as bindArrays leaves it.
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, bufferNames[1]);
}

// Refraction pass k: 0 draws the back faces with inverted normals and scaled ambient alpha, 1 the
// front faces with the mesh's own normals; both sample a copy of the screen at coordinates bent by
// the eye-space normals.
void refractionTexCoord(const Vec3& e, const Vec3& n, float strength, float ratioU, float ratioV, float* u,
                        float* v) {
  // Eye-space depth is -e.z because the eye looks down -z; the clamp to 1e-5 stops a division by
  // zero or a sign flip for points at or behind the eye.
  float z = -e.z;
  if (z < 1e-5f) z = 1e-5f;
  // Projects the eye position to 0..1, scales it by the fraction of the copy the screen area
  // fills, then shifts it by the normal times strength; for e=(0,0,-2), n.x=0.5, strength 0.1 and
  // ratioU 1, su = 0.5 + 0.05 = 0.55.
  const float su = (e.x * 0.33333334f / z + 0.5f) * ratioU + strength * n.x;
  // V weights the normal by 1.3333; the results are then clamped to 0.1..0.9 for U and 0.1..0.75
  // for V.
  const float sv = strength * 1.3333f * n.y + (e.y * 0.44444668f / z + 0.5f) * ratioV;
  *u = std::min(0.9f, std::max(0.1f, su));
  *v = std::min(0.75f, std::max(0.1f, sv));
}

// Callers run pass 0, then pass 1, with the same RefractionSave, and finish with
// restoreAfterRefraction; both passes overwrite the texture coordinates of the current material
// slot.
void Object3D::refractionPass(int k, RefractionSave& saved) {
  const Material& m = materials[materialSlot];
  const int slot = materialSlot;
  // Returns before any array is indexed when the arrays hold fewer entries than vertexSlotCount.
  if (vertexCapacity < vertexSlotCount) return;  // no arrays yet
  // Only pass 0 takes the snapshot, so pass 1 and the restore both work from the unmodified
  // arrays.
  if (k == 0) {
    saved.normals = normalArray;
    saved.ambientColours = ambientColourArrays[slot];
    saved.shellBaseColours = shellBaseColourArrays[slot];
    saved.texCoords = texCoordArrays[slot];
  }
  pool->copyFromScreen(pool->baseSlot + 3);
  // GL_CLAMP on both axes stops bent coordinates from sampling the opposite edge of the screen
  // copy.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  float strength;
  if (k == 0) {
    strength = m.refractionBackFaceStrength;
    // Culling front faces draws only back faces; their negated normals face the viewer for
    // lighting, and GL_ADD adds the screen copy to the vertex colour.
    glCullFace(GL_FRONT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    for (unsigned v = 0; v < vertexSlotCount; ++v) {
      if (vertices[v]->removed) continue;
      // Alpha is scaled in place for each live vertex, e.g. 0.8 with a factor of 0.5 becomes 0.4;
      // removed vertices keep their values.
      ambientColourArrays[slot][4 * v + 3] *= m.refractionAlphaFactor;
      shellBaseColourArrays[slot][4 * v + 3] *= m.refractionAlphaFactor;
      for (int c = 0; c < 3; ++c) normalArray[3 * v + c] = -normalArray[3 * v + c];
    }
    saved.applied = true;
  } else {
    glCullFace(GL_BACK);
    strength = m.refractionFrontFaceStrength;
    // Undoes pass 0 only if it ran, so calling pass 1 alone leaves the arrays untouched.
    if (saved.applied) {
      // Exact copies rather than a division, which a factor of 0 would break.
      normalArray = saved.normals;
      ambientColourArrays[slot] = saved.ambientColours;
      shellBaseColourArrays[slot] = saved.shellBaseColours;
      saved.applied = false;
    }
  }
  // Fraction of the pool texture covered by the drawn area, e.g. 800 of 1024 gives 0.78125; a zero
  // full size falls back to 1.
  const float ratioU = pool->fullWidth > 0 ? float(pool->areaWidth) / float(pool->fullWidth) : 1.0f;
  const float ratioV =
      pool->fullHeight > 0 ? float(pool->areaHeight) / float(pool->fullHeight) : 1.0f;
  std::vector<float>& tc = texCoordArrays[slot];
  for (unsigned v = 0; v < vertexSlotCount; ++v) {
    const MeshVertex& vx = *vertices[v];
    if (vx.removed) continue;
    refractionTexCoord(vx.eyePosition, vx.eyeNormal, strength, ratioU, ratioV, &tc[3 * v], &tc[3 * v + 1]);
    // The third coordinate is zeroed because the lookup is two-dimensional.
    tc[3 * v + 2] = 0.0f;
  }
  uploadRefractionArrays();
}

// Puts back what the refraction passes changed, so that a draw leaves the object as it found it
// (with a single pass the back-face changes would otherwise accumulate from draw to draw).
void Object3D::restoreAfterRefraction(RefractionSave& saved) {
  // Nothing to put back when no snapshot was taken and no back-face change is pending.
  if (saved.texCoords.empty() && !saved.applied) return;
  const int slot = materialSlot;
  if (saved.applied) {
    normalArray = saved.normals;
    ambientColourArrays[slot] = saved.ambientColours;
    shellBaseColourArrays[slot] = saved.shellBaseColours;
    saved.applied = false;
  }
  // Texture coordinates come back from the snapshot in every case, since both passes overwrite
  // them.
  texCoordArrays[slot] = saved.texCoords;
  uploadRefractionArrays();
  // Pass 0 switched culling to front faces; this returns it to back faces.
  glCullFace(GL_BACK);
}

void Object3D::drawShells(int passType) {
  const Material& m = materials[materialSlot];
  const int slot = materialSlot;
  // Clamps the shell count to 0..kMaxShells, so a negative setting draws nothing.
  const int count = std::max(0, std::min(m.shellCount, kMaxShells));
  if (count == 0 || vertexCapacity < vertexSlotCount || vertexSlotCount == 0) return;
  // Caps the indices at the array's size, e.g. 50 triangles over a 120-entry array draws 120
  // indices.
  const unsigned indexCount =
      std::min<unsigned>(3 * indexedTriangleCount, static_cast<unsigned>(indexArray.size()));

  // The 2D path sets sampling once on each shell's own texture; the 3D path uses one volume
  // texture whose depth R is chosen per shell below.
  if (!m.shellsUse3DTexture) {
    glEnable(GL_TEXTURE_2D);
    for (int j = 0; j < count; ++j) {
      glBindTexture(GL_TEXTURE_2D, m.shellTextures[j]);
      setTextureSampling(GL_TEXTURE_2D, GL_REPEAT, GL_LINEAR, GL_LINEAR);
    }
  } else {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_3D);
    glBindTexture(GL_TEXTURE_3D, m.shellTextures[0]);
    setTextureSampling(GL_TEXTURE_3D, GL_REPEAT, GL_LINEAR, GL_LINEAR, true);
  }
  // Discards fully transparent texels, so gaps between strands write neither colour nor depth.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  // passType below 4 modulates; 4 and above adds the texture and sets the current colour to black.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, passType < 4 ? GL_MODULATE : GL_ADD);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glCullFace(GL_BACK);
  if (passType >= 4) glColor4f(0.0f, 0.0f, 0.0f, 1.0f);

  std::vector<float>& colours = shellColourArrays[slot];
  std::vector<float>& coords = shellTexCoordArrays[slot];
  for (unsigned v = 0; v < vertexSlotCount; ++v) {
    if (vertices[v]->removed) continue;
    for (int c = 0; c < 4; ++c) colours[4 * v + c] = shellBaseColourArrays[slot][4 * v + c];
    // Shell coordinates are the slot's coordinates scaled, e.g. u 0.5 with scale 4 gives 2.0,
    // repeated by GL_REPEAT.
    coords[3 * v] = texCoordArrays[slot][3 * v] * m.shellTexScaleU;
    coords[3 * v + 1] = texCoordArrays[slot][3 * v + 1] * m.shellTexScaleV;
    coords[3 * v + 2] = 0.0f;
  }

  // The shells draw from client memory: no vertex buffer may be bound meanwhile.
  if (useVertexBufferObjects) {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  }
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  for (int j = 0; j < count; ++j) {
    // Shell j sits at j/count of the full length: 4 shells of length 0.2 lie at 0, 0.05, 0.1 and
    // 0.15, so the first lies on the surface and the last short of the full length.
    const float f = float(j) / float(count);
    const float length = m.shellLength * f;
    float r = 0.0f;
    if (!m.shellsUse3DTexture) {
      glBindTexture(GL_TEXTURE_2D, m.shellTextures[j]);
      // layerMode[0] overrides the texture environment per shell; values outside 1..4 keep the
      // mode set before the loop.
      switch (m.layerMode[0]) {
        case 1:
        case 3: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
        case 2: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); break;
        case 4: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND); break;
        default: break;
      }
    } else {
      // For a volume texture the shell's fraction picks the depth slice.
      r = f;
    }
    for (unsigned v = 0; v < vertexSlotCount; ++v) {
      const MeshVertex& vx = *vertices[v];
      if (vx.removed) continue;
      // Each vertex moves by the material's shared direction plus its own normal, scaled by the
      // shell length.
      Vec3 p = vx.position + (m.shellDirection + vx.normal) * length;
      shellPositionArray[3 * v] = p.x;
      shellPositionArray[3 * v + 1] = p.y;
      shellPositionArray[3 * v + 2] = p.z;
      coords[3 * v + 2] = r;
    }
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normalArray.data());
    glColorPointer(4, GL_FLOAT, 0, colours.data());
    glTexCoordPointer(3, GL_FLOAT, 0, coords.data());
    glVertexPointer(3, GL_FLOAT, 0, shellPositionArray.data());
    // Indices are unsigned shorts, and the range hint covers vertex slots 0..vertexSlotCount-1.
    if (indexCount > 0)
      glDrawRangeElements(GL_TRIANGLES, 0, vertexSlotCount - 1, indexCount, GL_UNSIGNED_SHORT,
                          indexArray.data());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  // Leaves 2D texturing on, alpha testing off and depth writes on for later drawing.
  glDisable(GL_TEXTURE_3D);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDepthMask(GL_TRUE);
}
