// World::render: the update step, the straight path and the post-effect path.
#include <GL/glew.h>

#include "engine/camera.h"
#include "engine/capabilities.h"
#include "engine/object3d.h"
#include "engine/render_target_pool.h"
#include "engine/world.h"

namespace {

// The texture units the context offers (the capability flag when the application set it).
int availableTextureUnits() {
  // A positive textureUnitCount overrides the query to the context.
  if (textureUnitCount > 0) return textureUnitCount;
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  return units;
}

}  // namespace

// Returns false only for a null camera or pool. With update set, it refreshes lights, parent-child
// root flags, hierarchy matrices, normals and buffers before choosing the straight path or the
// post-effect path.
bool World::render(Camera* camera, bool skipObjects, bool update, int materialSlot,
                   bool usePostEffects, RenderTargetPool* pool, bool lowResMasks, bool lowResLights,
                   bool ambientViaTarget, bool lit) {
  if (camera == nullptr || pool == nullptr) return false;
  // A function-level static, shared by every World, so the unit check runs only on the first
  // render call of the program.
  static bool unitsChecked = false;
  if (!unitsChecked) {
    unitsChecked = true;
    checkTextureUnits(availableTextureUnits());
  }

  if (update) {
    collectLights(false, false);
    for (size_t i = 0; i < objects.size(); ++i) {
      // rootFlags and children are indexed in step with objects and must be at least as long.
      rootFlags[i] = true;
      objects[i]->camera = camera;
      objects[i]->pool = pool;
    }
    // An object that is some object's child is not a root: its matrix comes from its parent's.
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!children[i].empty()) clearRootFlags(static_cast<int>(i), 0);
    }
    // The hierarchy is updated from an identity modelview, and the caller's matrix is restored
    // afterwards.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (!skipObjects) {
      for (size_t i = 0; i < objects.size(); ++i) {
        if (!rootFlags[i] || !objects[i]->useStoredMatrix) continue;
        // A push and pop per root stops one root's transforms from building up into the next root.
        glPushMatrix();
        updateHierarchy(static_cast<int>(i));
        glPopMatrix();
      }
    }
    glPopMatrix();
    if (!skipObjects) {
      for (Object3D* object : objects) {
        if (!object->visible) continue;
        // Normals are rebuilt only when flagged. The dirty flags for vertex arrays and positions
        // are then set before rebuildBuffers runs.
        if (object->normalsDirty) {
          object->computeFaceNormals();
          object->computeVertexNormals(true);
          object->normalizeFaceNormals();
          object->normalsDirty = 0;
          object->vertexArraysDirty = 1;
          object->positionsDirty = 1;
        }
        object->rebuildBuffers();
      }
    }
  }

  glEnable(GL_CULL_FACE);
  if (!skipObjects) {
    // Applied on every call, even without update, so each render draws with the slot passed in.
    for (Object3D* object : objects) object->materialSlot = materialSlot;
  }

  if (!usePostEffects) {
    renderStraight(camera, skipObjects, update, lowResLights, pool, lit);
  } else {
    renderPostEffects(camera, skipObjects, update, pool, lowResMasks, lowResLights,
                      ambientViaTarget, lit);
  }
  return true;
}

// Order matters: shadow maps (when updating) come before the lighting pass that samples them, and
// ambient depth comes before the GL_LEQUAL light passes.
void World::renderStraight(Camera* camera, bool skipObjects, bool update, bool lowResLights,
                           RenderTargetPool* pool, bool lit) {
  if (lowResLights) {
    pool->lowRes = 1;
    camera->beginLowResView();
  } else {
    pool->lowRes = 0;
    camera->beginView();
  }
  if (update) shadowMapPass(skipObjects);
  ambientPass(skipObjects, lit);
  lightingPass(skipObjects, lit);
  Camera::endView();
}

// Slot layout, for b = 10, n = 2 and three lights: blurred masks in 11 and 12, the ambient target
// in 13, and light images in 14, 15 and 16. Slot 13 reuses the last raw mask, which has already
// been blurred by then.
void World::renderPostEffects(Camera* camera, bool skipObjects, bool update,
                              RenderTargetPool* pool, bool lowResMasks, bool lowResLights,
                              bool ambientViaTarget, bool lit) {
  const bool copyMode = !pool->useFramebuffers;
  if (lowResMasks || lowResLights) {
    camera->beginLowResView();
    pool->lowRes = 1;
  } else {
    camera->beginView();
    pool->lowRes = 0;
  }
  const int b = pool->baseSlot;
  // Masks are drawn at low resolution when either low-res flag is set.
  const int n = shadowMaskPass(skipObjects, pool, update);
  Camera::endView();

  if (ambientViaTarget) {
    camera->beginLowResView();
    pool->lowRes = 1;
    pool->begin(b + 1 + n, true);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ambientPass(skipObjects, lit);
    pool->end();
    if (copyMode) pool->copyFromScreen(b + 1 + n);
    Camera::endView();
  }

  if (lowResLights) {
    camera->beginLowResView();
    pool->lowRes = 1;
  } else {
    camera->beginView();
    pool->lowRes = 0;
  }
  const int lightCount = static_cast<int>(lights.size());
  // Each light is drawn into its own slot, cleared to transparent, so the composite can add each
  // one under its own mask.
  for (int k = 0; k < lightCount; ++k) {
    pool->begin(b + 2 + n + k, true);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    singleLightPass(skipObjects, k);
    pool->end();
    if (copyMode) pool->copyFromScreen(b + 2 + n + k);
  }

  glClearColor(0, 0, 0, 1);
  glEnable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  // The final image starts from the ambient layer, drawn directly or from its target, before the
  // lights are added.
  if (!ambientViaTarget) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pool->lowRes = 0;
    ambientPass(skipObjects, lit);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
    pool->lowRes = 1;
    pool->drawSlot(b + 1 + n, 1, nullptr, true, nullptr, nullptr, 1.0f);
  }

  const int maskLowRes = (lowResMasks || lowResLights) ? 1 : 0;
  pool->lowRes = maskLowRes;
  pool->secondLowRes = lowResLights ? 1 : 0;
  glDisable(GL_LIGHTING);
  // Each light's image is added under its own blurred mask; a light that casts no shadow has no
  // mask and is added as it is.
  for (int k = 0; k < lightCount; ++k) {
    // A light past the end of lightMaskIndex is treated as having no mask.
    const int mask = k < static_cast<int>(lightMaskIndex.size()) ? lightMaskIndex[k] : -1;
    if (mask >= 0) {
      pool->combineMasked(b + 1 + mask, b + 2 + n + k, false, true);
    } else {
      // A light image without a mask uses the lights' resolution flag. The mask flag, blend
      // function and modulate environment are restored after it.
      pool->lowRes = pool->secondLowRes;
      pool->drawSlot(b + 2 + n + k, 2, nullptr, true, nullptr, nullptr, 1.0f);
      pool->lowRes = maskLowRes;
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  }
  // Resets both resolution flags so later pool draws run at full resolution.
  pool->secondLowRes = 0;
  pool->lowRes = 0;
  Camera::endView();
}
