// Binary mesh files (".a3d") and the converter that writes them from AC3D text models.
//
// File layout, little-endian, fields back to back ("if" sections only when the flag bit is set):
//   offset 0   4 bytes  marker "000" and a zero byte (written, not checked)
//   offset 4   uint32   flags: bit 0 positions as uint16, bit 1 positions as bytes (bit 0 wins),
//                              bit 2 texture coordinates as uint16, bit 3 as bytes (bit 2 wins)
//   offset 8   uint32   numVert
//   offset 12  uint32   numTriangles
//   offset 16  float32  crease angle (AC3D "crease"; not used by the reader)
//   if positions quantised:  float32[3] position offsets (minus the minima), float32[3] sizes
//   if tex coords quantised: float32[2] offsets, float32[2] sizes
//              float32[3] location (AC3D "loc"; not used by the reader)
//   numVert*3 position components (uint16, byte or float32 per the flags)
//   numTriangles*3 vertex indices (uint16 when numVert < 65536, else uint32)
//   numVert*2 texture coordinate components (uint16, byte or float32 per the flags)
// Quantised values: written q = trunc((offset + v) / size * 65535) (255 for bytes); read back
// v = q / 65535 * size - offset. An axis whose size is 0 is written as 0 and reads back as its minimum.
//
// Reading is split in two: `readMeshFile` reads and checks a file into plain arrays (no OpenGL, no
// mesh objects; `decodeMeshFile` does the same for a file image in memory), and `World::loadMesh`
// (declared in engine/world.h, defined with the shape adders) turns the arrays into a new object of
// a world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Flag bits of a mesh file.
constexpr uint32_t kMeshPositionsU16 = 1;
constexpr uint32_t kMeshPositionsU8 = 2;
constexpr uint32_t kMeshTexCoordsU16 = 4;
constexpr uint32_t kMeshTexCoordsU8 = 8;

// Result codes of readMeshFile and World::loadMesh (a loaded mesh gives 0 or its object index).
constexpr int kMeshFileNotFound = -1;  // "ERROR: file <path> not found"
constexpr int kMeshFileEmpty = -2;     // "ERROR: size of the file is 0"
constexpr int kMeshFileDamaged = -3;   // "ERROR: file <path> <problem>": short file, bad index,
                                       // or more vertices than 16-bit indices can address

// Meshes are drawn with 16-bit indices, so a mesh holds at most this many vertices.
constexpr uint32_t kMeshMaxVertices = 65535;

// A mesh as plain arrays: what a file holds, and what the converter reads from an AC3D model.
struct MeshFileData {
  std::string name;                // AC3D object name (converter only; not stored in files)
  uint32_t flags = 0;              // flag bits of the file it came from
  float creaseAngle = 0.0f;
  float location[3] = {0, 0, 0};
  std::vector<float> positions;    // x, y, z per vertex
  std::vector<float> texCoords;    // u, v per vertex
  std::vector<uint32_t> indices;   // three vertex indices per triangle, counter-clockwise front

  size_t vertexCount() const { return positions.size() / 3; }
  size_t triangleCount() const { return indices.size() / 3; }
};

// Decodes a whole file image. Returns 0, kMeshFileEmpty for size 0, or kMeshFileDamaged with
// `problem` describing it (the image is shorter than its flags and counts need, an index is not below
// the vertex count, or there are more than kMeshMaxVertices vertices). Never reads outside
// [bytes, bytes + size).
int decodeMeshFile(const unsigned char* bytes, size_t size, MeshFileData& mesh, std::string& problem);

// Reads and decodes the file at `path` with one read. On failure prints the line of its code to
// standard output and returns the code (see above); on success returns 0. Anything but a regular
// file (a folder, a named pipe) counts as not found; the open never blocks.
int readMeshFile(const std::string& path, MeshFileData& mesh);

// Encodes a mesh as a file image. vertexQuantisation and texCoordQuantisation: 1 = uint16,
// 2 = bytes, anything else = float32. Indices are uint16 below 65536 vertices, else uint32.
std::vector<unsigned char> encodeMeshFile(const MeshFileData& mesh, int vertexQuantisation,
                                          int texCoordQuantisation);

// Copies `count` bytes from `source` to buffer + position and advances position, when they lie
// entirely below `bound`; otherwise copies nothing and returns false.
bool appendBytes(unsigned char* buffer, const void* source, size_t& position, size_t count,
                 const size_t& bound);

// Reads the first polygon object of an AC3D text model. Returns false (mesh unusable) when no vertex
// count was read, as when the object has no "crease" line. Vertex lines beyond "numvert", surfaces
// beyond "numsurf" and surfaces referring to vertices not below the vertex count are ignored; a
// missing "loc" line gives location 0; a vertex no surface refers to gets texture coordinate (0, 0).
// A surface of 3 references becomes one triangle, of 4 two triangles (r0, r1, r2), (r0, r2, r3);
// other surfaces are dropped. Each vertex keeps the (u, v) of the last triangle corner using it.
bool readAcModel(std::istream& in, MeshFileData& mesh);

// Writes the mesh as C source text (static arrays; floats with six significant digits).
void writeMeshSource(std::ostream& out, const MeshFileData& mesh);

// Result codes of convertModel.
constexpr int kConvertOk = 0;
constexpr int kConvertNoInput = 1;     // the input cannot be opened
constexpr int kConvertNoModel = 2;     // no polygon object with a vertex count in the input
constexpr int kConvertWriteFailed = 3; // the output cannot be written
// The message of a convertModel result code ("" for kConvertOk).
std::string convertErrorText(int code);
// "<path>: <message of the code> (<reason>)": the output path for a failed write, else the input
// path; without the brackets when `reason` is empty.
std::string convertFailureText(int code, const std::string& inPath, const std::string& outPath,
                               const std::string& reason);

// Converts an AC3D text model into a binary mesh file (binary not 0; prints "number of bytes to
// write: N") or into C source text (binary 0). Any size of model is converted completely; a model of
// more vertices than the mesh loader takes is written all the same, with a warning on standard
// error. The input must be a regular file (it is opened without blocking). The output replaces
// `outPath` only once it is completely written (see replaceFile): on any failure whatever
// `outPath` names stays as it was. The code says what failed and `reason` (when given) why: the
// system's message for the input or the output.
int convertModel(const std::string& inPath, const std::string& outPath, int binary,
                 int vertexQuantisation, int texCoordQuantisation, std::string* reason = nullptr);
