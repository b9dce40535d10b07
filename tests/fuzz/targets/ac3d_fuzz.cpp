// The AC3D reading of the model converter on arbitrary text, followed by what the converter does
// with the result: a mesh file image (every quantisation) and C source text. A model it accepts
// must be drawable, and a file written from it must decode to the same triangles.
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/mesh_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  MeshFileData mesh;
  if (!readAcModel(in, mesh)) {
    require(mesh.positions.empty() && mesh.indices.empty(), "a refused model left mesh data");
    return 0;
  }
  const size_t vertices = mesh.vertexCount();
  require(mesh.positions.size() == vertices * 3, "positions are not three per vertex");
  require(mesh.texCoords.size() == vertices * 2, "texture coordinates are not two per vertex");
  require(mesh.indices.size() % 3 == 0, "indices are not three per triangle");
  for (uint32_t index : mesh.indices) require(index < vertices, "an index names no vertex");

  // The quantisation of this run comes from the input, so every writer path is taken.
  const int positions = static_cast<int>(size % 3);
  const int texCoords = static_cast<int>(size / 3 % 3);
  const std::vector<unsigned char> image = encodeMeshFile(mesh, positions, texCoords);
  require(!image.empty(), "an accepted model cannot be written");
  MeshFileData back;
  std::string problem;
  const int code = decodeMeshFile(image.data(), image.size(), back, problem);
  if (vertices > kMeshMaxVertices) {
    require(code == kMeshFileDamaged, "a mesh too large to draw was read back");
  } else {
    require(code == 0, "a converted model does not decode");
    require(back.indices == mesh.indices, "indices change through the file");
    require(back.vertexCount() == vertices, "the vertex count changes through the file");
  }
  std::ostringstream source;
  writeMeshSource(source, mesh);
  require(static_cast<bool>(source), "writing C source failed");
  return 0;
}
