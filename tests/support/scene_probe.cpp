/*
 * Finds which camera fields one harness frame writes by setting every field to a marker value and
 * naming those that differ afterwards. Every marker is a small integer or an exact binary
 * fraction, so the comparisons with != are exact. A field is reported only if the frame leaves it
 * different from its marker.
 */
#include "support/scene_probe.h"

#include <vector>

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
  // Names are joined with commas and no leading comma: position, then zoom, gives "position,zoom".
  auto name = [&written](const char* field) { written += (written.empty() ? "" : ",") + std::string(field); };
  // Position and look count as written if any one of their components changed.
  if (camera.position.x != position.x || camera.position.y != position.y || camera.position.z != position.z)
    name("position");
  if (camera.look.x != look.x || camera.look.y != look.y || camera.look.z != look.z) name("look");
  for (const Field& f : fields)
    if (*f.value != f.marker) name(f.name);
  return written;
}
