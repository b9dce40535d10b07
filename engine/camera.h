// Named perspective camera: sets up the projection and modelview matrices and the viewport for one
// view of a scene.
//
// Cameras are made only by DemoApp::createCamera, which keeps every camera for the life of the
// program. A scene animates the fields directly and brackets each render pass with beginView (or
// beginLowResView) and endView. Rotation angles and the field of view are degrees.
#pragma once

#include <string>

#include "engine/vec3.h"

class Camera {
 public:
  std::string name;         // the camera's key in the application's camera list
  Vec3 position;            // (0,0,0) at construction
  Vec3 look;                // look vector, not necessarily unit length; (0,0,1) at construction
  Vec3 up;                  // up hint, need not be perpendicular to look; (0,1,0) at construction
  float roll;               // degrees about z, applied before the look-at
  float pitch;              // degrees about x, before the look-at
  float yaw;                // degrees about y, before the look-at
  float lookAtRoll;         // degrees about z, applied after the look-at
  float lookAtPitch;        // degrees about x, after the look-at
  float lookAtYaw;          // degrees about y, after the look-at
  float fov;                // vertical field of view, degrees, in (0, 180)
  float zoom;               // offset of the eye along look (eye = position + zoom*look); 0 at construction
  float aspect;             // width / height, >= 0
  float nearPlane;          // >= 0 and <= farPlane
  float farPlane;           // >= 0
  float viewportWidth;      // viewport of beginView (the effective drawing area), pixels
  float viewportHeight;
  float lowViewportWidth;   // viewport of beginLowResView (half the drawing area), pixels
  float lowViewportHeight;
  float projectionMatrix[16];  // stored by beginView (column-major)
  float modelviewMatrix[16];   // stored by beginView (column-major)

  // fov is kept when 0 < fov < 180, else 45; aspect kept when >= 0, else 1; nearPlane kept when
  // near >= 0 and near <= far, else 0.1; farPlane kept when far >= 0 and near <= far, else 100.
  // The stored matrices start as identity.
  Camera(const std::string& cameraName, float fieldOfView, float aspectRatio, float nearDistance,
         float farDistance, float viewWidth, float viewHeight, float lowViewWidth, float lowViewHeight);

  void setFov(float fieldOfView);
  void setAspect(float aspectRatio);
  void setNearFar(float nearDistance, float farDistance);
  // look := target - position.
  void aimAt(const Vec3& target);

  // Pushes the projection and the modelview matrix, loads this camera's perspective and view
  // (rotations before the look-at, look-at from position + zoom*look along look with the part of
  // `up` perpendicular to look, rotations after), stores both matrices and sets the viewport to
  // the full view size. Leaves the matrix mode at GL_MODELVIEW. Must be matched by endView.
  // A zero look vector looks along +z; an up hint parallel to look is replaced by the coordinate
  // axis least aligned with look (the view is otherwise undefined).
  void beginView();
  // The same view with the low-resolution viewport; the stored matrices are left as they were.
  void beginLowResView();
  // Pops the projection and then the modelview matrix; leaves the matrix mode at GL_MODELVIEW.
  static void endView();

 private:
  void loadView();
};
