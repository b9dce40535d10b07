#include "support/scene_probe.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <vector>

double edgeEnergy(const TestImage& image) {
  double sum = 0;
  long n = 0;
  for (int y = 0; y + 1 < image.height; ++y) {
    for (int x = 0; x + 1 < image.width; ++x) {
      const uint8_t* p = image.at(x, y);
      const uint8_t* r = image.at(x + 1, y);
      const uint8_t* d = image.at(x, y + 1);
      for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - r[c]) + std::abs(p[c] - d[c]);
      ++n;
    }
  }
  return n ? sum / n : 0;
}

double meanLevel(const TestImage& image) {
  double sum = 0;
  for (size_t i = 0; i < image.rgba.size(); i += 4) sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
  return image.width > 0 && image.height > 0 ? sum / (3.0 * image.width * image.height) : 0;
}

int differingPixels(const TestImage& a, const TestImage& b) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
    if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2]) ++n;
  return n;
}


std::string cameraFieldsWritten(SceneHarness& harness, Camera& camera, int demoTimeMs) {
  const Vec3 position(0.5f, -0.25f, -12.0f), look(0.125f, 0.25f, 9.0f);
  struct Field {
    const char* name;
    float* value;
    float marker;
  };
  const std::vector<Field> fields = {
      {"zoom", &camera.zoom, 0.0625f},       {"fov", &camera.fov, 71.0f},
      {"roll", &camera.roll, 3.5f},          {"pitch", &camera.pitch, 1.5f},
      {"yaw", &camera.yaw, -2.5f},           {"lookAtRoll", &camera.lookAtRoll, 0.75f},
      {"lookAtPitch", &camera.lookAtPitch, -0.5f}, {"lookAtYaw", &camera.lookAtYaw, 0.25f},
  };
  camera.position = position;
  camera.look = look;
  for (const Field& f : fields) *f.value = f.marker;
  harness.frame(demoTimeMs, 40);
  std::string written;
  auto name = [&written](const char* field) { written += (written.empty() ? "" : ",") + std::string(field); };
  if (camera.position.x != position.x || camera.position.y != position.y || camera.position.z != position.z)
    name("position");
  if (camera.look.x != look.x || camera.look.y != look.y || camera.look.z != look.z) name("look");
  for (const Field& f : fields)
    if (*f.value != f.marker) name(f.name);
  return written;
}

bool isDigestChild() { return std::getenv("VELMORA_SCENE_DIGEST_CHILD") != nullptr; }

void printDigest(const TestImage& image) { std::printf("digest=%s\n", pictureDigest(image).c_str()); }

void expectSameDigestInTwoProcesses(const std::string& childTest) {
  const std::vector<std::string> env = {"VELMORA_SCENE_DIGEST_CHILD=1"};
  const std::string a = runThisTestProgram(childTest, env);
  const std::string b = runThisTestProgram(childTest, env);
  const size_t atA = a.find("digest=");
  const size_t atB = b.find("digest=");
  ASSERT_NE(atA, std::string::npos) << a;
  ASSERT_NE(atB, std::string::npos) << b;
  EXPECT_EQ(a.substr(atA, 23), b.substr(atB, 23));
}
