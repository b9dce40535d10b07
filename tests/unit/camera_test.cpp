/*
 * Checks that Camera's constructor and its setFov, setAspect and setNearFar setters keep accepted
 * values and replace refused ones with defaults (fov 45, aspect 1, near 0.1, far 100 in the cases
 * shown), and that aimAt sets look from position towards a target.
 */
#include "engine/camera.h"

#include <gtest/gtest.h>

TEST(Camera, ConstructorKeepsValidValuesAndReplacesOthers) {
  struct Case {
    float fov, aspect, nearPlane, farPlane;
    float wantFov, wantAspect, wantNear, wantFar;
  } cases[] = {
      {60, 1.5f, 1, 500, 60, 1.5f, 1, 500},
      {0, -1, 5, 1, 45, 1, 0.1f, 100},
      {180, 0, 0, 0, 45, 0, 0, 0},
      {179.5f, 2, -1, 10, 179.5f, 2, 0.1f, 10},
      {-30, 1, 2, -3, 45, 1, 0.1f, 100},
      {0.01f, 1, 3, 3, 0.01f, 1, 3, 3},
  };
  // Each row gives the inputs, then the expected fields; the 179.5 row keeps far 10 while its near
  // of -1 becomes 0.1, and the 3, 3 row keeps equal planes.
  for (const Case& c : cases) {
    Camera camera("view", c.fov, c.aspect, c.nearPlane, c.farPlane, 800, 600, 400, 300);
    EXPECT_EQ(camera.fov, c.wantFov) << c.fov;
    EXPECT_EQ(camera.aspect, c.wantAspect) << c.aspect;
    EXPECT_EQ(camera.nearPlane, c.wantNear) << c.nearPlane << " " << c.farPlane;
    EXPECT_EQ(camera.farPlane, c.wantFar) << c.nearPlane << " " << c.farPlane;
  }
}

TEST(Camera, InitialFieldsSettersAndAim) {
  Camera camera("main", 45, 1.333f, 0.1f, 100, 800, 600, 400, 300);
  EXPECT_EQ(camera.name, "main");
  EXPECT_EQ(camera.zoom, 0.0f);
  EXPECT_EQ(camera.look.z, 1.0f);
  EXPECT_EQ(camera.up.y, 1.0f);
  EXPECT_EQ(camera.position.lengthSquared(), 0.0f);
  for (float angle : {camera.roll, camera.pitch, camera.yaw, camera.lookAtRoll, camera.lookAtPitch,
                      camera.lookAtYaw})
    EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(camera.viewportWidth, 800);
  EXPECT_EQ(camera.viewportHeight, 600);
  EXPECT_EQ(camera.lowViewportWidth, 400);
  EXPECT_EQ(camera.lowViewportHeight, 300);

  camera.setFov(200);
  EXPECT_EQ(camera.fov, 45);
  camera.setFov(90);
  EXPECT_EQ(camera.fov, 90);
  camera.setAspect(-2);
  EXPECT_EQ(camera.aspect, 1);
  // Near 10 beyond far 5 puts both planes back to 0.1 and 100.
  camera.setNearFar(10, 5);
  EXPECT_EQ(camera.nearPlane, 0.1f);
  EXPECT_EQ(camera.farPlane, 100);
  camera.setNearFar(2, 50);
  EXPECT_EQ(camera.nearPlane, 2);
  EXPECT_EQ(camera.farPlane, 50);

  camera.position = Vec3(1, 2, 3);
  // Target minus position, (4, 6, 3) - (1, 2, 3), gives look (3, 4, 0), left at length 5 rather
  // than scaled to 1.
  camera.aimAt(Vec3(4, 6, 3));
  EXPECT_EQ(camera.look.x, 3);
  EXPECT_EQ(camera.look.y, 4);
  EXPECT_EQ(camera.look.z, 0);
}
