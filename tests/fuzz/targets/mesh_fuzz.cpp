// The mesh-file decoder behind World::loadMesh on arbitrary bytes. What it accepts must be a mesh
// that can be drawn (every index names a vertex, one texture coordinate pair per vertex), and
// writing it back with the file's own flags must give a file that decodes to the same mesh.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/mesh_file.h"
#include "fuzz_support.h"

namespace {

int quantisation(uint32_t flags, uint32_t u16Bit, uint32_t u8Bit) {
  return (flags & u16Bit) ? 1 : (flags & u8Bit) ? 2 : 0;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * 4) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MeshFileData mesh;
  std::string problem;
  const int code = decodeMeshFile(data, size, mesh, problem);
  if (code != 0) {
    require(code == kMeshFileEmpty || code == kMeshFileDamaged, "an unknown result code");
    require(!problem.empty(), "a refusal without a description");
    require(mesh.positions.empty() && mesh.indices.empty() && mesh.texCoords.empty(),
            "a refused file left mesh data");
    return 0;
  }
  const size_t vertices = mesh.vertexCount();
  require(vertices <= kMeshMaxVertices, "more vertices than 16-bit indices address");
  require(mesh.positions.size() == vertices * 3, "positions are not three per vertex");
  require(mesh.texCoords.size() == vertices * 2, "texture coordinates are not two per vertex");
  require(mesh.indices.size() % 3 == 0, "indices are not three per triangle");
  for (uint32_t index : mesh.indices) require(index < vertices, "an index names no vertex");

  const int positions = quantisation(mesh.flags, kMeshPositionsU16, kMeshPositionsU8);
  const int texCoords = quantisation(mesh.flags, kMeshTexCoordsU16, kMeshTexCoordsU8);
  const std::vector<unsigned char> image = encodeMeshFile(mesh, positions, texCoords);
  require(!image.empty(), "a decoded mesh cannot be written");
  MeshFileData back;
  require(decodeMeshFile(image.data(), image.size(), back, problem) == 0,
          "a written mesh does not decode");
  require(back.indices == mesh.indices, "indices change when written and read back");
  require(back.positions.size() == mesh.positions.size() &&
              back.texCoords.size() == mesh.texCoords.size(),
          "the vertex count changes when written and read back");
  if (positions == 0) require(sameBits(back.positions, mesh.positions), "float positions change");
  if (texCoords == 0) require(sameBits(back.texCoords, mesh.texCoords), "float texture coordinates change");
  return 0;
}
