// The five passes of World::render.
#include <GL/glew.h>

#include "engine/billboard.h"
#include "engine/object3d.h"
#include "engine/render_target_pool.h"
#include "engine/world.h"

namespace {

// Makes the given unit the active texture unit. Later enable, disable, bind and
// texture-environment calls act on that unit, which is why every pass returns to unit 0 when it is
// done.
void selectUnit(int unit) { glActiveTextureARB(GL_TEXTURE0_ARB + unit); }

// Points the object's light-facing data at the light being drawn.
void aimAtLight(Object3D* object, const Object3D* light) {
  // Each object keeps the last light it was aimed at. Every pass must therefore call this for each
  // object before drawing it under a new light.
  object->lightPosition = light->position;
  object->lightDirection = light->lightSettings()->spotDirection;
}

// Applies the light through a local index of 0. The passes below draw one light at a time, so each
// light is applied as the first light.
void applyAsFirstLight(Object3D* light) {
  int index = 0;
  light->applyLight(index);
}

}  // namespace

// Returns early on an empty list because front() would be undefined. The first billboard provides
// the shared begin and end state for all of them. In pass 1 (the shadow-map pass), only billboards
// that write depth are drawn.
void World::drawBillboards(int pass) {
  if (billboards.empty()) return;
  Billboard& first = *billboards.front();
  Billboard::begin(first);
  for (Billboard* billboard : billboards) {
    if (pass == 1 && !billboard->depthWrite) continue;
    Billboard::draw(*billboard, first, pass);
  }
  Billboard::end(first);
}

// When lit, LIGHT0 becomes a white light whose attenuation is 1/(c + 0.1·d²), where c is
// ambientLightAttenuation and d is the distance. With c = 1 at d = 2, that gives 1/1.4 ≈ 0.71.
// When not lit, only depth is written.
void World::ambientPass(bool skipObjects, bool lit) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  if (lit) {
    // A light at the world origin (under the camera's view).
    const GLfloat position[4] = {0, 0, 0, 1};
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, ambientLightAttenuation);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.1f);
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  } else {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);  // depth only
  }
  // Set in both branches, so LIGHT0 shines in every direction whatever spot settings it held
  // before.
  glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0.0f);
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glDepthFunc(GL_LESS);
  if (!skipObjects) {
    for (Object3D* object : objects) object->draw(3, true, 0, true);
  }
  // Restores colour writes after the depth-only branch. Without this, every later draw would leave
  // the colour buffer unchanged.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_LIGHTING);
}

// Draws the objects under one light only: the light at position lightNumber, found by walking the
// list. For example, 2 picks the third light. If lightNumber is out of range, no object is drawn,
// but the unit cleanup and the billboards still run.
void World::singleLightPass(bool skipObjects, int lightNumber) {
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_COLOR_MATERIAL);
  selectUnit(0);
  glEnable(GL_TEXTURE_2D);

  Object3D* light = nullptr;
  int k = 0;
  for (Object3D* candidate : lights) {
    if (k++ == lightNumber) {
      light = candidate;
      break;
    }
  }
  if (light != nullptr) {
    // In this pass the projector sits on unit 1. The shadow-casting branch of lightingPass puts
    // the shadow map there and the projector on unit 2.
    selectUnit(1);
    glEnable(GL_TEXTURE_2D);
    light->bindProjector();
    selectUnit(0);
    applyAsFirstLight(light);
    glDisable(GL_BLEND);
    if (!skipObjects) {
      for (Object3D* object : objects) {
        aimAtLight(object, light);
        object->draw(2, true, 0, false);
      }
    }
    selectUnit(1);
    light->unbindProjector();
    glDisable(GL_TEXTURE_2D);
    selectUnit(0);
  }

  // Turns off 2D and cube-map texturing on units 3 and 2 so nothing left enabled there reaches the
  // unlit billboards.
  for (int unit : {3, 2}) {
    selectUnit(unit);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
  }
  selectUnit(0);
  glDisable(GL_BLEND);
  glDepthFunc(GL_LESS);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glDisable(GL_LIGHTING);
  drawBillboards(0);
  // Leaves the alpha blend function and modulate environment in place for whatever draws next.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Draws every object once per light. Once the first light is done, blending is switched on, so
// each later light is blended over the earlier ones. When lit, blending is already on for the
// first light as well.
void World::lightingPass(bool skipObjects, bool lit) {
  if (lit) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  // Later lights redraw the same surfaces at the same depth. With GL_LESS, those fragments would
  // fail the depth test.
  glDepthFunc(GL_LEQUAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);

  for (Object3D* light : lights) {
    if (!light->lightSettings()->castsShadow) {
      applyAsFirstLight(light);
      if (!skipObjects) {
        for (Object3D* object : objects) {
          aimAtLight(object, light);
          object->draw(0, true, 0, true);
        }
      }
    } else {
      // Shadow-casting lights put their shadow map on unit 1 and their projector on unit 2, then
      // return to unit 0 for drawing.
      selectUnit(1);
      glEnable(GL_TEXTURE_2D);
      light->bindShadowMap();
      selectUnit(2);
      light->bindProjector();
      selectUnit(0);
      applyAsFirstLight(light);
      if (!skipObjects) {
        for (Object3D* object : objects) {
          aimAtLight(object, light);
          // For materials that do not receive shadows, unit 1 texturing is switched off only
          // around that object's draw. It is turned back on for the next object.
          if (object->currentMaterial().receivesShadow) {
            object->draw(2, true, 0, true);
          } else {
            selectUnit(1);
            glDisable(GL_TEXTURE_2D);
            selectUnit(0);
            object->draw(2, true, 0, true);
            selectUnit(1);
            glEnable(GL_TEXTURE_2D);
            selectUnit(0);
          }
        }
      }
      selectUnit(1);
      light->unbindShadowMap();
      glDisable(GL_TEXTURE_2D);
      selectUnit(2);
      light->unbindProjector();
      glDisable(GL_TEXTURE_2D);
      selectUnit(0);
    }
    glEnable(GL_BLEND);  // the lights after the first are blended over it
  }

  glDisable(GL_BLEND);
  glDepthFunc(GL_LESS);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glDisable(GL_LIGHTING);
  drawBillboards(0);
}

// The viewport is read before the loop and restored afterwards. Any viewport set between
// beginShadowPass and endShadowPass therefore does not carry into the camera passes.
void World::shadowMapPass(bool skipObjects) {
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  selectUnit(0);
  glDisable(GL_BLEND);
  for (Object3D* light : lights) {
    if (!light->lightSettings()->castsShadow) continue;
    applyAsFirstLight(light);
    light->beginShadowPass();
    // Cleared once per light, so each shadow map holds only that light's casters.
    glClear(GL_DEPTH_BUFFER_BIT);
    drawBillboards(1);
    if (!skipObjects) {
      for (Object3D* object : objects) {
        if (!object->currentMaterial().castsShadow) continue;
        // Only back faces reach the depth map while casters are drawn. Culling is set back to back
        // faces at the end.
        glCullFace(GL_FRONT);
        object->draw(4, true, 0, true);
      }
    }
    light->endShadowPass();
  }
  glEnable(GL_BLEND);
  glDepthFunc(GL_LESS);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glCullFace(GL_BACK);
}

// Returns n, the number of shadow-casting lights. For each light, lightMaskIndex records its mask
// number or -1. Mask i is drawn raw into slot b+i+2 and blurred into b+i+1. For lights [shadow,
// none, shadow], the list is [0, -1, 1], n is 2, and the blurred masks land in b+1 and b+2. Slot
// b+2 is first light 0's raw mask and later light 1's blurred one, which works only because each
// raw mask is blurred before the next light starts.
int World::shadowMaskPass(bool skipObjects, RenderTargetPool* pool, bool update) {
  if (update) shadowMapPass(skipObjects);
  selectUnit(0);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  // Without framebuffers, drawing goes to the screen, and each finished target is copied into its
  // slot.
  const bool copyMode = !pool->useFramebuffers;
  lightMaskIndex.clear();
  int i = 0;
  for (Object3D* light : lights) {
    if (!light->lightSettings()->castsShadow) {
      lightMaskIndex.push_back(-1);
      continue;
    }
    lightMaskIndex.push_back(i);
    const int b = pool->baseSlot;
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // The raw mask starts as opaque black, so areas with no object carry no light.
    glClearColor(0, 0, 0, 1);

    // Raw mask: every object in white, times the shadow comparison.
    pool->begin(b + i + 2, true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    light->bindShadowMap();
    // The mask is the objects' white times the comparison: modulate, whatever environment the
    // billboards or other passes left on unit 0.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!skipObjects) {
      for (Object3D* object : objects) {
        aimAtLight(object, light);
        object->draw(4, true, 0, true);
      }
    }
    light->unbindShadowMap();
    pool->end();
    if (copyMode) pool->copyFromScreen(b + i + 2);

    // Blurred mask.
    glEnable(GL_BLEND);
    pool->begin(b + i + 1, false);
    // The blurred mask starts transparent. Depth testing and depth writes stay off while blurring
    // and are turned back on afterwards.
    glClearColor(0, 0, 0, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    pool->glowBlur(b + i + 2, softShadowMaskBlurAmount, softShadowMaskBlurLoops, 0.1f, 0.1f, 1.0f,
                   0, 0, 0, 0, 0, true, 0, 1.5f, 1.0f);
    pool->end();
    if (copyMode) pool->copyFromScreen(b + i + 1);
    glDepthMask(GL_TRUE);
    ++i;
  }
  return i;
}
