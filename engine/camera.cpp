/*
 * Turns a camera's fields into OpenGL state. The constructor and setters force fov, aspect and the
 * near/far pair into usable ranges. loadView pushes and loads the projection and modelview
 * matrices. beginView and beginLowResView call it and then set a viewport, and beginView also
 * reads both matrices back into the camera. Each begin must be followed by exactly one endView,
 * which pops what loadView pushed.
 */
#include "engine/camera.h"

#include <GL/glew.h>
#include <GL/glu.h>

namespace {
// Example: 0 and 180 both fall back to 45, while 179.9 is kept.
float checkedFov(float fov) { return (fov > 0.0f && fov < 180.0f) ? fov : 45.0f; }
float checkedAspect(float aspect) { return aspect >= 0.0f ? aspect : 1.0f; }

void loadIdentityMatrix(float* m) {
  // Indices 0, 5, 10 and 15 form the diagonal in either storage order.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// An up direction perpendicular to `look` when the hint has no perpendicular part: the
// coordinate axis least aligned with look, with its part along look removed.
Vec3 fallbackUp(const Vec3& look) {
  // Example: for look (0, 0, 5), ax = ay = 0 <= az, so the x axis is chosen; its projection on
  // look is zero, and up becomes (1, 0, 0).
  const float ax = look.x < 0 ? -look.x : look.x;
  const float ay = look.y < 0 ? -look.y : look.y;
  const float az = look.z < 0 ? -look.z : look.z;
  Vec3 axis(0, 0, 1);
  if (ax <= ay && ax <= az) {
    axis = Vec3(1, 0, 0);
  } else if (ay <= az) {
    axis = Vec3(0, 1, 0);
  }
  // For a nonzero look, the smallest-component axis is never parallel to it, so the result is
  // nonzero.
  return axis - axis.projectOnto(look);
}
}  // namespace

Camera::Camera(const std::string& cameraName, float fieldOfView, float aspectRatio,
               float nearDistance, float farDistance, float viewWidth, float viewHeight,
               float lowViewWidth, float lowViewHeight)
    : name(cameraName),
      position(0, 0, 0),
      look(0, 0, 1),
      up(0, 1, 0),
      roll(0),
      pitch(0),
      yaw(0),
      lookAtRoll(0),
      lookAtPitch(0),
      lookAtYaw(0),
      fov(checkedFov(fieldOfView)),
      zoom(0),
      aspect(checkedAspect(aspectRatio)),
      nearPlane(0.1f),
      farPlane(100.0f),
      viewportWidth(viewWidth),
      viewportHeight(viewHeight),
      lowViewportWidth(lowViewWidth),
      lowViewportHeight(lowViewHeight) {
  // The range checks live in setNearFar, which overwrites the defaults set above.
  setNearFar(nearDistance, farDistance);
  loadIdentityMatrix(projectionMatrix);
  loadIdentityMatrix(modelviewMatrix);
}

void Camera::setFov(float fieldOfView) { fov = checkedFov(fieldOfView); }

void Camera::setAspect(float aspectRatio) { aspect = checkedAspect(aspectRatio); }

void Camera::setNearFar(float nearDistance, float farDistance) {
  // Example: near 5 with far 1 is unordered, so both become 0.1 and 100; near -1 with far 50 keeps
  // only the far value.
  const bool ordered = nearDistance <= farDistance;
  nearPlane = (nearDistance >= 0.0f && ordered) ? nearDistance : 0.1f;
  farPlane = (farDistance >= 0.0f && ordered) ? farDistance : 100.0f;
}

void Camera::aimAt(const Vec3& target) { look = target - position; }

void Camera::loadView() {
  // gluLookAt needs a nonzero direction and an up that is not parallel to it. Both are repaired
  // locally, and the stored fields stay untouched.
  const Vec3 direction = (look.lengthSquared() == 0.0f) ? Vec3(0, 0, 1) : look;
  Vec3 upPerp = up - up.projectOnto(direction);
  if (upPerp.lengthSquared() == 0.0f) upPerp = fallbackUp(direction);

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(static_cast<double>(fov), static_cast<double>(aspect),
                 static_cast<double>(nearPlane), static_cast<double>(farPlane));

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // These are multiplied in before gluLookAt, so they act on eye coordinates after the look-at
  // transform.
  glRotatef(roll, 0, 0, 1);
  glRotatef(pitch, 1, 0, 0);
  glRotatef(yaw, 0, 1, 0);

  // Zoom shifts the eye and the centre by the same amount, so the view direction stays the same;
  // with a zero look, zoom has no effect.
  const Vec3 eye = position + zoom * look;
  const Vec3 centre = position + direction + zoom * look;
  gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, upPerp.x, upPerp.y, upPerp.z);

  // These are multiplied in after the look-at, so they act on object coordinates before it.
  glRotatef(lookAtRoll, 0, 0, 1);
  glRotatef(lookAtPitch, 1, 0, 0);
  glRotatef(lookAtYaw, 0, 1, 0);
}

void Camera::beginView() {
  loadView();
  // Read back only after the view is fully loaded, so the stored copies match it.
  glGetFloatv(GL_PROJECTION_MATRIX, projectionMatrix);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelviewMatrix);
  glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
}

void Camera::beginLowResView() {
  loadView();
  glViewport(0, 0, static_cast<GLsizei>(lowViewportWidth), static_cast<GLsizei>(lowViewportHeight));
}

void Camera::endView() {
  // Each stack was pushed once by loadView, so one pop each restores the caller's matrices.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
