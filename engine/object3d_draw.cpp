// Object3D drawing: transform, material and texture-layer state, the three drawing paths (vertex
// buffers, display lists, client arrays), the batching protocol and the state reset.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/capabilities.h"
#include "engine/clip_volume.h"
#include "engine/matrix.h"
#include "engine/object3d.h"
#include "engine/object3d_sampling.h"

namespace {

// What the first object of a batch run bound for the others: the object whose buffers or arrays
// are bound, and how many indices and vertex slots they hold. Objects inside the run never draw
// beyond these limits.
struct BatchBinding {
  Object3D* owner = nullptr;
  unsigned indexLimit = 0;
  unsigned vertexLimit = 0;
};
BatchBinding batch;

const float kPi = 3.14159265358979f;

// Texture unit of layer i: 0, 1, 2, or 0, 2, 3 with the alternative units.
GLenum layerUnit(int layer, bool altTextureUnits) {
  if (layer == 0) return GL_TEXTURE0_ARB;
  return GL_TEXTURE0_ARB + layer + (altTextureUnits ? 1 : 0);
}

// Whether the context has the unit (a count of 0 means not known yet: assume it does). Calls on a
// missing unit would fail and leave their state on whatever unit was active before.
bool unitExists(GLenum unit) {
  return textureUnitCount <= 0 || int(unit - GL_TEXTURE0_ARB) < textureUnitCount;
}

int clampedLayerCount(const Material& m) { return std::max(0, std::min(m.layerCount, kMaxLayers)); }

// Number of drawing passes the material asks for: 2 for a mode-3 (modulate plus additive) layer
// in the lit passes, else 1.
int materialPassCount(const Material& m, int passType) {
  if (passType >= 3) return 1;
  if (passType == 1) return 1;
  for (int i = 0; i < clampedLayerCount(m); ++i)
    if (m.layerMode[i] == 3) return 2;
  return 1;
}

}  // namespace

void Object3D::enableCubeMapTexgen(unsigned int texture) {
  glEnable(GL_TEXTURE_CUBE_MAP_ARB);
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
  glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
  setTextureSampling(GL_TEXTURE_CUBE_MAP_ARB, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, true);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_GEN_R);
}

void Object3D::disableCubeMapTexgen() {
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}

void Object3D::toEyeSpace() {
  const float* m = eyeMatrix;
  for (std::unique_ptr<MeshVertex>& vp : vertices) {
    MeshVertex& v = *vp;
    if (v.removed) continue;
    const Vec3& p = v.position;
    const Vec3& n = v.normal;
    v.eyePosition.set(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                      m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                      m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    v.eyeNormal.set(m[0] * n.x + m[4] * n.y + m[8] * n.z + m[12],
                    m[1] * n.x + m[5] * n.y + m[9] * n.z + m[13],
                    m[2] * n.x + m[6] * n.y + m[10] * n.z + m[14]);
  }
}

// Texture matrix of layer 2's unit: turns a reflection map's bright face towards lightPosition.
void Object3D::loadLightFacingTextureMatrix() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float* m = camera ? camera->modelviewMatrix : identity;
  Vec3 d = position - lightPosition;
  float tx = d.x * m[0] + d.y * m[4] + d.z * m[8];
  float ty = d.x * m[1] + d.y * m[5] + d.z * m[9];
  float tz = d.x * m[2] + d.y * m[6] + d.z * m[10];
  float h = std::sqrt(tx * tx + tz * tz);
  float a = angleOf(tx, tz);
  float b = angleOf(ty, h);
  glRotatef(b * -2.0f / kPi * 180.0f, 1.0f, 0.0f, 0.0f);
  glRotatef((kPi - a) / kPi * 180.0f, 0.0f, 1.0f, 0.0f);
  glMatrixMode(GL_MODELVIEW);
}

void Object3D::setUpMaterial(int passType, bool altTextureUnits, int& passCount) {
  const Material& m = materials[materialSlot];
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const float spec[4] = {m.specular.x, m.specular.y, m.specular.z, m.specularAlpha};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);

  const int layers = clampedLayerCount(m);
  if (passType == 1 || passType > 3) {
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_NORMALIZE);
  } else if (layers == 0) {
    glDisable(GL_TEXTURE_2D);
  } else {
    for (int i = 0; i < layers; ++i) {
      if (!unitExists(layerUnit(i, altTextureUnits))) continue;
      glActiveTextureARB(layerUnit(i, altTextureUnits));
      if (i == 2) loadLightFacingTextureMatrix();
      if (m.layerMode[i] == 0 || (passType == 3 && i > 0)) {
        glDisable(GL_TEXTURE_2D);
        continue;
      }
      if (m.layerIsCubeMap[i]) {
        enableCubeMapTexgen(m.layerTexture[i]);
      } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m.layerTexture[i]);
      }
      switch (m.layerMode[i]) {
        case 1: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
        case 2: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); break;
        case 3: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
        case 4: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND); break;
        default: break;
      }
      setTextureSampling(GL_TEXTURE_2D, i == 0 ? GL_REPEAT : GL_CLAMP, GL_LINEAR_MIPMAP_LINEAR,
                         GL_LINEAR);
    }
    glEnable(GL_NORMALIZE);
  }
  glActiveTextureARB(GL_TEXTURE0_ARB);
  if (passType < 3) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  } else {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  passCount = materialPassCount(m, passType);
}

void Object3D::resetMaterial(bool altTextureUnits) {
  const Material& m = materials[materialSlot];
  for (int i = 0; i < clampedLayerCount(m); ++i) {
    if (!unitExists(layerUnit(i, altTextureUnits))) continue;
    glActiveTextureARB(layerUnit(i, altTextureUnits));
    if (m.layerMode[i] != 0 && m.layerIsCubeMap[i]) disableCubeMapTexgen();
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

  glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  auto quietUnit = [](GLenum unit, bool identityMatrix) {
    if (!unitExists(unit)) return;
    glActiveTextureARB(unit);
    if (identityMatrix) {
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
      glMatrixMode(GL_MODELVIEW);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glDisable(GL_TEXTURE_2D);
  };
  if (!altTextureUnits) quietUnit(GL_TEXTURE1_ARB, false);
  quietUnit(GL_TEXTURE2_ARB, true);
  quietUnit(GL_TEXTURE3_ARB, true);  // layer 2 with the alternative units left its matrix here
  glActiveTextureARB(GL_TEXTURE0_ARB);
  if (m.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  // Client arrays and buffers of the run.
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (useVertexBufferObjects) {
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  }
  batch = BatchBinding();
}

// Binds this object's arrays (buffers in the vertex-buffer path, client memory otherwise) for the
// pass and records them as the run's binding. Depth passes bind positions only.
void Object3D::bindArrays(int passType) {
  const int slot = std::min(materialSlot, kArraySlots - 1);
  const bool depthOnly = passType >= 4;
  const bool ambient = passType == 3;
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (depthOnly) {
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  batch.owner = this;
  if (useVertexBufferObjects) {
    if (!buffersCreated) {
      // Nothing uploaded (no rebuild yet): the run draws nothing rather than reading stray memory.
      glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
      batch.indexLimit = batch.vertexLimit = 0;
      return;
    }
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, bufferNames[0]);
    if (!depthOnly) {
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, bufferNames[2]);
      glNormalPointer(GL_FLOAT, 0, nullptr);
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, bufferNames[3 + 3 * slot]);
      glTexCoordPointer(3, GL_FLOAT, 0, nullptr);
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, bufferNames[(ambient ? 5 : 4) + 3 * slot]);
      glColorPointer(4, GL_FLOAT, 0, nullptr);
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, bufferNames[1]);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    batch.indexLimit = uploadedIndexCount;
    batch.vertexLimit = uploadedVertexSlots;
  } else {
    if (!depthOnly) {
      glNormalPointer(GL_FLOAT, 0, normalArray.data());
      glTexCoordPointer(3, GL_FLOAT, 0, texCoordArrays[slot].data());
      glColorPointer(4, GL_FLOAT, 0,
                     (ambient ? ambientColourArrays[slot] : litColourArrays[slot]).data());
    }
    glVertexPointer(3, GL_FLOAT, 0, positionArray.data());
    batch.indexLimit = 0xFFFFFFFFu;  // the index array is each object's own
    batch.vertexLimit = vertexCapacity;
  }
}

bool Object3D::bindOwnSurfaceArrays(int passType) {
  const int slot = std::min(materialSlot, kArraySlots - 1);
  const bool ambient = passType == 3;
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  if (useVertexBufferObjects) {
    if (!buffersCreated || uploadedSurfaceSlots < vertexSlotCount) return false;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, bufferNames[3 + 3 * slot]);
    glTexCoordPointer(3, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, bufferNames[(ambient ? 5 : 4) + 3 * slot]);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
    // Leave the run's position buffer bound, as the first object left it.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, batch.owner->bufferNames[1]);
  } else {
    if (vertexCapacity < vertexSlotCount) return false;
    glTexCoordPointer(3, GL_FLOAT, 0, texCoordArrays[slot].data());
    glColorPointer(4, GL_FLOAT, 0,
                   (ambient ? ambientColourArrays[slot] : litColourArrays[slot]).data());
  }
  return true;
}

// Compiles (when needed) and calls the display list of this pass kind and material slot.
void Object3D::drawDisplayList(int passType) {
  const int slot = std::min(materialSlot, kArraySlots - 1);
  const int kind = passType >= 4 ? 2 : (passType == 3 ? 0 : 1);
  const int list = 3 * slot + kind;
  if (!listCompiled[list]) {
    if (displayLists[list] == 0) displayLists[list] = glGenLists(1);
    if (displayLists[list] == 0) return;
    const std::vector<float>& colours =
        kind == 0 ? ambientColourArrays[slot] : litColourArrays[slot];
    auto corner = [&](unsigned v) {
      if (v >= vertexCapacity) return;
      if (kind != 2) {
        glNormal3fv(&normalArray[3 * v]);
        glTexCoord2fv(&texCoordArrays[slot][3 * v]);
        glColor4fv(&colours[4 * v]);
      }
      glVertex3fv(&positionArray[3 * v]);
    };
    glNewList(displayLists[list], GL_COMPILE);
    if (stripMode) {
      glBegin(GL_TRIANGLE_STRIP);
      for (int n : stripIndices) {
        if (n <= 0) break;
        corner(static_cast<unsigned>(n - 1));
      }
      glEnd();
    } else {
      glBegin(GL_TRIANGLES);
      for (unsigned n = 0; n < 3 * indexedTriangleCount && n < indexArray.size(); ++n)
        corner(indexArray[n]);
      glEnd();
    }
    glEndList();
    listCompiled[list] = 1;
  }
  // Compiled lists are called at once, so the object is drawn in the pass that compiled them too.
  glCallList(displayLists[list]);
}

void Object3D::drawGeometry(int passType) {
  if (useDisplayLists) {
    drawDisplayList(passType);
    return;
  }
  if (batch.owner == nullptr) return;  // nothing bound for this run
  unsigned count = 3 * indexedTriangleCount;
  if (count > indexArray.size()) count = static_cast<unsigned>(indexArray.size());
  if (vertexSlotCount == 0 || vertexSlotCount > batch.vertexLimit) return;
  // The run draws the first object's positions: when the GL would clip their box away whole under
  // the current matrices, the draw could change no pixel and is not sent.
  const Object3D& owner = *batch.owner;
  if (owner.boundsKnown) {
    GLfloat modelview[16];
    GLfloat projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    if (boxOutsideClipVolume(modelview, projection, owner.boundsMin, owner.boundsMax)) return;
  }
  if (useVertexBufferObjects) {
    count = std::min(count, batch.indexLimit);
    if (count == 0) return;
    glDrawRangeElements(GL_TRIANGLES, 0, vertexSlotCount - 1, count, GL_UNSIGNED_SHORT, nullptr);
  } else {
    if (count == 0) return;
    glDrawRangeElements(GL_TRIANGLES, 0, vertexSlotCount - 1, count, GL_UNSIGNED_SHORT,
                        indexArray.data());
  }
}

void Object3D::draw(int passType, bool useStoredMatrixArg, int reserved, bool altTextureUnits) {
  (void)reserved;
  if (faces.empty()) return;
  if (!visible && !firstInBatch && !lastInBatch) return;
  if (materialSlot < 0 || materialSlot >= kArraySlots) return;  // only slots 0 .. 3 have arrays
  const Material& m = materials[materialSlot];

  glPushMatrix();
  if (m.wireframe) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
  }
  if (useStoredMatrix && useStoredMatrixArg) {
    glMultMatrixf(storedModelMatrix);
  } else {
    glTranslatef(position.x, position.y, position.z);
    glRotatef(rotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(rotation.y, 0.0f, 1.0f, 0.0f);
    glRotatef(rotation.z, 0.0f, 0.0f, 1.0f);
    glScalef(scale.x, scale.y, scale.z);
  }
  const bool refract = m.refraction && passType < 4 && pool != nullptr;
  if (refract) {
    glGetFloatv(GL_MODELVIEW_MATRIX, eyeMatrix);
    toEyeSpace();
  }

  // A second pass (for a mode-3 layer) is counted only by the set-up step: an object inside a run
  // draws once, with the state its run's first object left.
  int passCount = 1;
  if (setupState) {
    setUpMaterial(passType, altTextureUnits, passCount);
    // Bound here even for an invisible first object, so that the rest of its run can draw.
    if (!useDisplayLists) bindArrays(passType);
  }
  // Objects of a run share the first object's geometry but keep their own colours and texture
  // coordinates (per-object palettes and texture offsets).
  // (An object with nothing uploaded of its own draws with what the run has bound.)
  if (!setupState && visible && passType < 4 && !useDisplayLists && batch.owner && batch.owner != this)
    bindOwnSurfaceArrays(passType);

  if (visible) {
    if (passType < 4) {
      RefractionSave saved;
      for (int k = 0; k < passCount; ++k) {
        if (refract) refractionPass(k, saved);
        if (m.layerCount > 0 && m.layerMode[0] == 3) {
          if (k == 0) {
            glDisable(GL_TEXTURE_2D);
          } else {
            glEnable(GL_TEXTURE_2D);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
          }
        }
        drawGeometry(passType);
      }
      if (refract) restoreAfterRefraction(saved);
    } else {
      drawGeometry(passType);
    }
    if (m.shells) {
      drawShells(passType);
      // Objects after this one in a run expect the run's arrays bound again.
      if (!resetState && batch.owner && !useDisplayLists) batch.owner->bindArrays(passType);
    }
  }

  if (resetState) resetMaterial(altTextureUnits);
  glPopMatrix();
}
