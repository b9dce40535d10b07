// Object3D as a light: the GL light it sets up and its shadow map (depth texture rendered from the
// light, projected onto receivers with a depth-compare lookup).
#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdio>

#include "engine/capabilities.h"
#include "engine/fatal_exit.h"
#include "engine/matrix.h"
#include "engine/object3d.h"
#include "engine/object3d_sampling.h"
#include "engine/render_target_pool.h"

namespace {

// Maps clip coordinates -1 .. 1 to texture coordinates 0 .. 1 (column-major).
const float kBias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f};

void copyColour(const float* src, float* dst) {
  for (int i = 0; i < 4; ++i) dst[i] = src[i];
}

// Composes gluLookAt from `eye` towards eye + direction (up (0, 1, 0)) on the modelview stack
// and reads the result into `out`; the modelview matrix is left as it was.
void lookFrom(const Vec3& eye, const Vec3& direction, float* out) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  Vec3 centre = eye + direction;
  gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0.0, 1.0, 0.0);
  glGetFloatv(GL_MODELVIEW_MATRIX, out);
  glPopMatrix();
}

}  // namespace

// Prints the status in hex and exits, since a shadow pass cannot render into an incomplete
// framebuffer.
void requireCompleteShadowFramebuffer(unsigned int status) {
  if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return;
  std::fprintf(stderr, "ERROR: shadow map framebuffer is incomplete (status 0x%x).\n", status);
  fatalExit(1);
}

// Copies the listed fields one by one; fields not listed, such as the depth texture, framebuffer
// and matrices, keep their current values.
void Object3D::setLightSettings(const LightSettings& source) {
  LightSettings& d = *lightSettings();
  d.isLight = source.isLight;
  copyColour(source.ambient, d.ambient);
  copyColour(source.diffuse, d.diffuse);
  copyColour(source.specular, d.specular);
  d.spotDirection = source.spotDirection;
  d.positional = source.positional;
  d.offset = source.offset;
  d.spotExponent = source.spotExponent;
  d.spotCutoff = source.spotCutoff;
  d.constantAttenuation = source.constantAttenuation;
  d.linearAttenuation = source.linearAttenuation;
  d.quadraticAttenuation = source.quadraticAttenuation;
  d.castsShadow = source.castsShadow;
  d.shadowMapSize = source.shadowMapSize;
}

// Must run before beginShadowPass: it allocates an empty square depth texture of shadowMapSize and
// builds both light matrices.
void Object3D::createShadowMap() {
  LightSettings& l = *lightSettings();
  l.castsShadow = 1;
  glGenTextures(1, &l.depthTexture);
  glBindTexture(GL_TEXTURE_2D, l.depthTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, l.shadowMapSize, l.shadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
  // Clamp to border with nearest filtering for the raw depth map; bindShadowMap later switches the
  // filters to linear.
  setTextureSampling(GL_TEXTURE_2D, GL_CLAMP_TO_BORDER_ARB, GL_NEAREST, GL_NEAREST);

  // With framebuffer objects the depth texture is the only attachment, so draw and read buffers
  // are set to none for completeness; otherwise endShadowPass copies depth from the window.
  if (hasFramebufferObjects) {
    glGenFramebuffersEXT(1, &l.framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, l.framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                              l.depthTexture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    requireCompleteShadowFramebuffer(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  }

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Aspect 1 matches the square map; the projection is built on the modelview stack and read back,
  // leaving that stack unchanged.
  gluPerspective(l.shadowFov, 1.0, l.shadowNear, l.shadowFar);
  glGetFloatv(GL_MODELVIEW_MATRIX, l.lightProjection);
  glPopMatrix();
  // The first view looks from the object's own position; applyLight adds the offset.
  lookFrom(position, l.spotDirection, l.lightView);
}

// Pushes the projection, modelview and viewport, which endShadowPass pops in the same set, so the
// two calls must pair.
void Object3D::beginShadowPass() {
  const LightSettings& l = *lightSettings();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(l.lightProjection);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(l.lightView);
  glPushAttrib(GL_VIEWPORT_BIT);
  if (hasFramebufferObjects) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  }
  // Without a framebuffer object this renders into the lower-left shadowMapSize square of the
  // window.
  glViewport(0, 0, l.shadowMapSize, l.shadowMapSize);
  if (hasFramebufferObjects) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, l.framebuffer);
  glEnable(GL_CULL_FACE);
  // Front-face culling makes the map store the depths of faces turned away from the light.
  glCullFace(GL_FRONT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glShadeModel(GL_FLAT);
  // Only depth is written; colour writes stay off until endShadowPass.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  if (l.polygonOffset) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Factor 1 pushes stored depths slightly back by polygon slope.
    glPolygonOffset(1.0f, 0.0f);
  }
}

void Object3D::endShadowPass() {
  const LightSettings& l = *lightSettings();
  if (!hasFramebufferObjects) {
    glBindTexture(GL_TEXTURE_2D, l.depthTexture);
    // Copies the lower-left square of the current depth buffer into the texture.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, l.shadowMapSize, l.shadowMapSize);
  } else {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  }
  glCullFace(GL_BACK);
  glShadeModel(GL_SMOOTH);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  // Clears depth so values from the light's view do not linger in the buffer used for the main
  // view.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  // Rebinding the pool returns rendering to its target after the default framebuffer was bound.
  if (pool) pool->rebind();
}

// Eye-linear generation of S, T, R, Q from the rows of bias x projection x view, with `texture`
// bound as the active unit's 2D texture.
void Object3D::setProjectiveTexgen(unsigned int texture) {
  const LightSettings& l = *lightSettings();
  float projView[16];
  float t[16];
  multiplyMatrices(l.lightProjection, l.lightView, projView);
  // t = bias x projection x view, mapping positions into the map's 0..1 range.
  multiplyMatrices(kBias, projView, t);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
  const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
  for (int i = 0; i < 4; ++i) {
    float row[4];
    matrixRow(t, row, i);
    glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    // Eye planes are transformed by the inverse of the modelview current at this call, so the
    // generated coordinates depend on what the modelview holds then.
    glTexGenfv(coords[i], GL_EYE_PLANE, row);
    glEnable(gens[i]);
  }
}

static void disableProjectiveTexgen() {
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glDisable(GL_TEXTURE_GEN_Q);
}

void Object3D::bindShadowMap() {
  const LightSettings& l = *lightSettings();
  setProjectiveTexgen(l.depthTexture);
  setTextureSampling(GL_TEXTURE_2D, GL_CLAMP_TO_BORDER_ARB, GL_LINEAR, GL_LINEAR);
  // R is compared with the stored depth: LEQUAL yields 1 where lit and 0 where shadowed, and
  // intensity mode spreads that to every channel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
  // Optional test keeping only fragments whose alpha is above 0.5.
  if (l.alphaTestShadow) {
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_ALPHA_TEST);
  }
  glDepthFunc(GL_LEQUAL);
}

void Object3D::unbindShadowMap() {
  disableProjectiveTexgen();
  glDisable(GL_ALPHA_TEST);
}

void Object3D::bindProjector() {
  // The projector reuses the light's texgen with its own texture.
  setProjectiveTexgen(lightSettings()->projectorTexture);
  setTextureSampling(GL_TEXTURE_2D, GL_CLAMP_TO_BORDER_ARB, GL_LINEAR, GL_LINEAR);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
}

void Object3D::unbindProjector() { disableProjectiveTexgen(); }

// Index 0 uses GL_LIGHT0 and disables lights 1..7; 1..7 use that light; any other value falls back
// to GL_LIGHT0. Calling three times from 0 uses lights 0, 1 and 2 and leaves the index at 3.
void Object3D::applyLight(int& lightIndex) {
  LightSettings& l = *lightSettings();
  if (!l.isLight) return;
  GLenum light = GL_LIGHT0;
  if (lightIndex == 0) {
    for (int i = 1; i < 8; ++i) glDisable(GL_LIGHT0 + i);
  } else if (lightIndex >= 1 && lightIndex <= 7) {
    light = GL_LIGHT0 + lightIndex;
  }
  glEnable(GL_LIGHTING);
  glEnable(light);

  const Vec3 p = position + l.offset;
  // Shadow-casting lights rebuild their view from the offset position each call.
  if (l.castsShadow) lookFrom(p, l.spotDirection, l.lightView);

  // A w of 1 makes the light positional, 0 directional; position and spot direction are
  // transformed by the modelview current at these calls.
  const float pos[4] = {p.x, p.y, p.z, l.positional ? 1.0f : 0.0f};
  glLightfv(light, GL_POSITION, pos);
  glLightf(light, GL_CONSTANT_ATTENUATION, l.constantAttenuation);
  glLightf(light, GL_LINEAR_ATTENUATION, l.linearAttenuation);
  glLightf(light, GL_QUADRATIC_ATTENUATION, l.quadraticAttenuation);
  glLightfv(light, GL_AMBIENT, l.ambient);
  glLightfv(light, GL_DIFFUSE, l.diffuse);
  glLightfv(light, GL_SPECULAR, l.specular);
  const float dir[3] = {l.spotDirection.x, l.spotDirection.y, l.spotDirection.z};
  glLightfv(light, GL_SPOT_DIRECTION, dir);
  glLightf(light, GL_SPOT_EXPONENT, l.spotExponent);
  glLightf(light, GL_SPOT_CUTOFF, l.spotCutoff);

  // The counter stops at 8, so later lights reuse GL_LIGHT0.
  if (lightIndex < 8) lightIndex += 1;
}
