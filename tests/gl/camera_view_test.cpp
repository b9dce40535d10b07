// Camera views: the stored projection and modelview matrices, the viewports, and the matrix stacks.
#include "engine/camera.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "support/gl_test_window.h"

namespace {
// The eye-space position of a world point under a column-major modelview matrix.
Vec3 toEye(const float* m, const Vec3& p) {
  return Vec3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

void expectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

GLint integer(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

Camera makeCamera() {
  Camera camera("test", 60, 1.5f, 1, 50, 120, 80, 60, 40);
  camera.position = Vec3(0, 0, -10);
  camera.look = Vec3(0, 0, 10);
  camera.up = Vec3(0, 1, 0);
  return camera;
}

class CameraView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openTestWindow(160, 120));
    resetTestGlState();
  }
};
}  // namespace

TEST_F(CameraView, ProjectionFollowsThePerspectiveParameters) {
  Camera camera = makeCamera();
  camera.beginView();
  const float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
  const float* p = camera.projectionMatrix;
  EXPECT_NEAR(p[0], f / 1.5f, 1e-5f);
  EXPECT_NEAR(p[5], f, 1e-5f);
  EXPECT_NEAR(p[10], (50.0f + 1.0f) / (1.0f - 50.0f), 1e-5f);
  EXPECT_NEAR(p[11], -1.0f, 1e-6f);
  EXPECT_NEAR(p[14], 2.0f * 50.0f * 1.0f / (1.0f - 50.0f), 1e-5f);
  EXPECT_EQ(p[15], 0.0f);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 120);
  EXPECT_EQ(viewport[3], 80);
  EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
  Camera::endView();
}

TEST_F(CameraView, EyeAndCentreFollowPositionLookAndZoom) {
  Camera camera = makeCamera();
  camera.beginView();
  Camera::endView();
  // Zoom 0: looks from (0,0,-10) at the origin, y up; the camera looks down -z in eye space.
  expectNear(toEye(camera.modelviewMatrix, Vec3(0, 0, -10)), Vec3(0, 0, 0));
  expectNear(toEye(camera.modelviewMatrix, Vec3(0, 0, 0)), Vec3(0, 0, -10));
  expectNear(toEye(camera.modelviewMatrix, Vec3(0, 1, 0)), Vec3(0, 1, -10));
  expectNear(toEye(camera.modelviewMatrix, Vec3(1, 0, 0)), Vec3(-1, 0, -10));

  // Zoom 0.5 moves the eye to (0,0,-5) and the centre to (0,0,5).
  camera.zoom = 0.5f;
  camera.beginView();
  Camera::endView();
  expectNear(toEye(camera.modelviewMatrix, Vec3(0, 0, -5)), Vec3(0, 0, 0));
  expectNear(toEye(camera.modelviewMatrix, Vec3(0, 0, 5)), Vec3(0, 0, -10));
}

TEST_F(CameraView, UpHintCountsOnlyItsPerpendicularPart) {
  Camera straight = makeCamera();
  straight.position = Vec3(1, 2, 3);
  straight.look = Vec3(2, -1, 4);
  straight.up = Vec3(0.3f, 1, 0.1f);
  straight.beginView();
  Camera::endView();
  Camera tilted = straight;
  tilted.up = straight.up + straight.look * 0.7f;
  tilted.beginView();
  Camera::endView();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(tilted.modelviewMatrix[i], straight.modelviewMatrix[i], 1e-5f) << i;

  // An up hint along the look vector and a zero look vector still give a finite view.
  Camera degenerate = makeCamera();
  degenerate.up = Vec3(0, 0, 3);
  degenerate.beginView();
  Camera::endView();
  degenerate.look = Vec3();
  degenerate.beginView();
  Camera::endView();
  for (float v : degenerate.modelviewMatrix) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(CameraView, RotationsBeforeAndAfterTheLookAt) {
  Camera camera = makeCamera();
  // Before the look-at: rolls the picture; a point right of the view centre ends up above it.
  camera.roll = 90;
  camera.beginView();
  Camera::endView();
  expectNear(toEye(camera.modelviewMatrix, Vec3(-1, 0, 0)), Vec3(0, 1, -10));
  // After the look-at: turns the world first; (1,0,0) turned 90 degrees about y is (0,0,-1).
  camera.roll = 0;
  camera.lookAtYaw = 90;
  camera.beginView();
  Camera::endView();
  expectNear(toEye(camera.modelviewMatrix, Vec3(1, 0, 0)), Vec3(0, 0, -9));
}

// The six rotations together. The camera looks from (0,0,-10) at the origin, so the look-at alone
// takes a world point p to (-p.x, p.y, -p.z - 10); roll, pitch and yaw turn that about z, x and y
// (the yaw acting first), and the look-at rotations turn the world point before it. Expected eye
// positions computed by hand from right-handed rotations in degrees: a swapped order, a wrong axis
// or a sign moves every combined row by 0.17 or more.
TEST_F(CameraView, RotationTable) {
  struct Row {
    float roll, pitch, yaw, lookAtRoll, lookAtPitch, lookAtYaw;
    Vec3 world, eye;
  };
  const Row rows[] = {
      {30, 0, 0, 0, 0, 0, Vec3(1, 2, 3), Vec3(-1.86603f, 1.23205f, -13.0f)},
      {0, 40, 0, 0, 0, 0, Vec3(1, 2, 3), Vec3(-1.0f, 9.88833f, -8.67300f)},
      {0, 0, 50, 0, 0, 0, Vec3(1, 2, 3), Vec3(-10.60137f, 2.0f, -7.59019f)},
      {30, 40, 50, 0, 0, 0, Vec3(1, 2, 3), Vec3(-12.38654f, 0.25138f, -4.52885f)},
      {30, 40, 50, 0, 0, 0, Vec3(-2, 0.5f, 1), Vec3(-9.14060f, 1.55015f, -6.26870f)},
      {-25, 60, 110, 0, 0, 0, Vec3(1, 2, 3), Vec3(-12.31012f, 1.69711f, 4.42503f)},
      {0, 0, 0, 30, 40, 50, Vec3(1, 2, 3), Vec3(-2.15443f, 2.15026f, -12.17596f)},
      {0, 0, 0, 30, 40, 50, Vec3(-2, 0.5f, 1), Vec3(-0.05755f, -1.13875f, -11.98745f)},
      {20, -35, 70, -15, 25, -60, Vec3(1, 2, 3), Vec3(-10.05207f, -6.25451f, -5.79903f)},
      {20, -35, 70, -15, 25, -60, Vec3(-2, 0.5f, 1), Vec3(-7.03536f, -4.10758f, -4.55800f)},
  };
  for (const Row& row : rows) {
    Camera camera = makeCamera();
    camera.roll = row.roll;
    camera.pitch = row.pitch;
    camera.yaw = row.yaw;
    camera.lookAtRoll = row.lookAtRoll;
    camera.lookAtPitch = row.lookAtPitch;
    camera.lookAtYaw = row.lookAtYaw;
    camera.beginView();
    Camera::endView();
    SCOPED_TRACE(testing::Message() << "rotations " << row.roll << " " << row.pitch << " " << row.yaw
                                    << " / " << row.lookAtRoll << " " << row.lookAtPitch << " "
                                    << row.lookAtYaw << ", point " << row.world.x << " "
                                    << row.world.y << " " << row.world.z);
    expectNear(toEye(camera.modelviewMatrix, row.world), row.eye, 2e-4f);
  }
}

TEST_F(CameraView, LowResolutionViewKeepsTheStoredMatrices) {
  Camera camera = makeCamera();
  camera.beginView();
  Camera::endView();
  float projection[16], modelview[16];
  for (int i = 0; i < 16; ++i) {
    projection[i] = camera.projectionMatrix[i];
    modelview[i] = camera.modelviewMatrix[i];
  }
  camera.position = Vec3(5, 5, 5);
  camera.fov = 20;
  camera.beginLowResView();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 60);
  EXPECT_EQ(viewport[3], 40);
  float current[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, current);
  EXPECT_NE(current[12], modelview[12]);  // the new view is loaded
  Camera::endView();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(camera.projectionMatrix[i], projection[i]) << i;
    EXPECT_EQ(camera.modelviewMatrix[i], modelview[i]) << i;
  }
}

TEST_F(CameraView, EndViewRestoresBothStacks) {
  Camera camera = makeCamera();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glTranslatef(0.25f, 0, 0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(0, 0.5f, 0);
  const GLint projectionDepth = integer(GL_PROJECTION_STACK_DEPTH);
  const GLint modelviewDepth = integer(GL_MODELVIEW_STACK_DEPTH);

  camera.beginView();
  EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), projectionDepth + 1);
  EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), modelviewDepth + 1);
  Camera::endView();
  EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), projectionDepth);
  EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);
  EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[13], 0.5f);
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  EXPECT_EQ(m[12], 0.25f);

  camera.beginLowResView();
  Camera::endView();
  EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), projectionDepth);
  EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}
