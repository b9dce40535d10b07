// Small meshes and GL helpers for the Object3D drawing and light tests.
#pragma once

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object3d.h"
#include "support/gl_test_window.h"

namespace meshtest {

// Axis-aligned box from -h to h, 24 vertices (4 per face), 12 triangles wound counter-clockwise
// seen from outside, texture coordinates 0..1 per face, white.
inline void addBoxGeometry(Object3D& o, float h) {
  const float faces[6][4][3] = {
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},      // +z
      {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},  // -z
      {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},      // +x
      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},  // -x
      {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},      // +y
      {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},  // -y
  };
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& f : faces) {
    int s[4];
    for (int k = 0; k < 4; ++k)
      s[k] = o.addVertex(Vec3(f[k][0] * h, f[k][1] * h, f[k][2] * h), Vec3(uv[k][0], uv[k][1], 0),
                         Vec3(1, 1, 1));
    o.addTriangle(s[0], s[1], s[2]);
    o.addTriangle(s[0], s[2], s[3]);
  }
}

// n x n grid of quads in the plane y = 0 from -h to h in x and z, facing +y.
inline void addFloorGeometry(Object3D& o, float h, int n) {
  std::vector<int> slot((n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float x = -h + 2 * h * i / n, z = -h + 2 * h * j / n;
      slot[j * (n + 1) + i] =
          o.addVertex(Vec3(x, 0, z), Vec3(float(i) / n, float(j) / n, 0), Vec3(1, 1, 1));
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      int a = slot[j * (n + 1) + i], b = slot[j * (n + 1) + i + 1];
      int c = slot[(j + 1) * (n + 1) + i], d = slot[(j + 1) * (n + 1) + i + 1];
      o.addTriangle(a, c, d);  // counter-clockwise seen from +y
      o.addTriangle(a, d, b);
    }
}

// Square from (x0, y0) to (x1, y1) in the plane z, facing +z.
inline void addQuadGeometry(Object3D& o, float x0, float y0, float x1, float y1, float z) {
  int a = o.addVertex(Vec3(x0, y0, z), Vec3(0, 0, 0), Vec3(1, 1, 1));
  int b = o.addVertex(Vec3(x1, y0, z), Vec3(1, 0, 0), Vec3(1, 1, 1));
  int c = o.addVertex(Vec3(x1, y1, z), Vec3(1, 1, 0), Vec3(1, 1, 1));
  int d = o.addVertex(Vec3(x0, y1, z), Vec3(0, 1, 0), Vec3(1, 1, 1));
  o.addTriangle(a, b, c);
  o.addTriangle(a, c, d);
}

// Normals and render arrays, as the world's update does them.
inline void prepare(Object3D& o) {
  o.computeFaceNormals();
  o.computeVertexNormals(true);
  o.normalizeFaceNormals();
  o.rebuildBuffers();
}

// A mipmapped RGBA texture of one colour, or a checkerboard of two colours (8 x 8 cells).
inline GLuint makeTexture(const uint8_t a[4], const uint8_t b[4], int size = 64) {
  std::vector<uint8_t> pixels(size * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint8_t* c = (((x / 8) + (y / 8)) % 2) ? b : a;
      for (int k = 0; k < 4; ++k) pixels[(y * size + x) * 4 + k] = c[k];
    }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return name;
}

// Puts texture units 1 to 3 back to a plain state as well (the harness resets unit 0 only).
inline void resetAllUnits() {
  for (int u = 3; u >= 0; --u) {
    glActiveTextureARB(GL_TEXTURE0_ARB + u);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
  }
  glMatrixMode(GL_MODELVIEW);
  resetTestGlState();
}

// The pixel at (x, y) counted from the top, as {r, g, b}.
struct Rgb {
  int r, g, b;
  int sum() const { return r + g + b; }
};
inline Rgb pixel(const TestImage& image, int x, int y) {
  const uint8_t* p = image.at(x, y);
  return {p[0], p[1], p[2]};
}

// Writes the picture with every alpha set to 255, so that viewers show the colours as drawn
// (drawing leaves alpha 0 where a texture's alpha was 0, e.g. in a shadow).
inline std::string writePicture(const std::string& name, TestImage image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return writeTestPicture(name, image);
}

// Window position (top-row-first y) of a world point under the current matrices and viewport.
inline void project(float x, float y, float z, int height, int& wx, int& wy) {
  GLdouble mv[16], pr[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  GLdouble ox, oy, oz;
  gluProject(x, y, z, mv, pr, vp, &ox, &oy, &oz);
  wx = int(ox);
  wy = height - 1 - int(oy);
}

}  // namespace meshtest
