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
constexpr int kMeshFileNotFound = -1;  // "ERROR: file <path> not found (<why it cannot be opened>)"
constexpr int kMeshFileEmpty = -2;     // "ERROR: size of the file is 0 (<path>)"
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
// standard output and returns the code (see above); on success returns 0. The same line is printed
// once per process: a file read again that fails the same way returns its code silently. Anything
// but a regular file (a folder, a named pipe) counts as not found, with the reason "not a regular
// file"; the open never blocks.
int readMeshFile(const std::string& path, MeshFileData& mesh);

// Encodes a mesh as a file image. vertexQuantisation and texCoordQuantisation: 1 = uint16,
// 2 = bytes, anything else = float32. Indices are uint16 below 65536 vertices, else uint32.
std::vector<unsigned char> encodeMeshFile(const MeshFileData& mesh, int vertexQuantisation,
                                          int texCoordQuantisation);

// Why the mesh cannot be written with these quantisations ("" when it can): the file holds each
// axis's range of the quantised values as a float, so a range too large for one (positions from
// -3e38 to 3e38) cannot be written; it would read back as infinite or NaN coordinates.
std::string quantisationProblem(const MeshFileData& mesh, int vertexQuantisation, int texCoordQuantisation);

// Copies `count` bytes from `source` to buffer + position and advances position, when they lie
// entirely below `bound`; otherwise copies nothing and returns false.
bool appendBytes(unsigned char* buffer, const void* source, size_t& position, size_t count,
                 const size_t& bound);

// Result codes of convertModel. kConvertNoModel and kConvertLineTooLong to kConvertMalformedLine are
// also why readAcModel refuses a model.
constexpr int kConvertOk = 0;
constexpr int kConvertNoInput = 1;          // the input cannot be opened or read
constexpr int kConvertNoModel = 2;          // no polygon object with a vertex count in the input
constexpr int kConvertWriteFailed = 3;      // the output cannot be written
constexpr int kConvertLineTooLong = 4;      // a line longer than AcModelLimits::lineBytes
constexpr int kConvertTooManyVertices = 5;  // more vertices kept than AcModelLimits::vertices
constexpr int kConvertTooManyTriangles = 6; // more triangles than AcModelLimits::triangles
constexpr int kConvertCutOff = 7;           // the input ends before all that its object declares
constexpr int kConvertMalformedLine = 8;    // a line that is not what must stand in its place
constexpr int kConvertCannotQuantise = 9;   // a range of values to quantise is too large for a float

// What readAcModel takes at most. The input is read a line at a time and the mesh grows only by the
// vertices and triangles it keeps, so these bound the converter's memory whatever the input's size:
// a model at the default limits takes about 400 MB to convert (500 MB as C source text). The
// defaults are far beyond any real model: AC3D writes a vertex or a surface corner in a few dozen
// bytes and a name or texture path in a few hundred; the demo's own loader takes 65535 vertices
// (kMeshMaxVertices), and 32 times that, with two triangles per vertex as a closed surface has,
// leaves room for any model meant for another loader.
struct AcModelLimits {
  size_t lineBytes = 65536;    // bytes of one line, without its line break
  size_t vertices = 2097152;   // vertex lines kept (those beyond "numvert" are not kept)
  size_t triangles = 4194304;  // triangles made from the surfaces
};

// Why readAcModel refused a model: kConvertNoModel, kConvertLineTooLong, kConvertTooManyVertices,
// kConvertTooManyTriangles, kConvertCutOff or kConvertMalformedLine, and the number of the line (from
// 1) that went beyond a limit, that is malformed or that the input ends with (0 for kConvertNoModel).
struct AcModelRefusal {
  int code = kConvertOk;
  long line = 0;
  // For kConvertCutOff what the input lacks ("it ends after 3 of the ..."), for kConvertMalformedLine
  // the line and what it should be ("line 12 should be vertex 4 of the ...", "line 9: the numvert
  // count is not a whole number").
  std::string detail;
};

// Reads the first polygon object of an AC3D text model, no further than its end. Returns false (mesh
// empty, `refusal` says why) when no vertex count was read, as when the object has no "crease"
// line, when the input goes beyond `limits` before the object ends, when it is cut off: it ends
// (without the object's "kids" line) before the vertex lines its "numvert" line declares, before
// the surfaces of its "numsurf" line or the corner lines of one of their "refs" lines, or with a
// line of the object from "numvert" on, other than "kids", that has no line break; or when a line
// it reads is malformed. The object begins at the first "name" line with a quoted name; up to its
// "crease" line only "loc" lines (three numbers) and the "crease" line (one number) are read, the
// other header lines passed over. From there on the object must be "numvert N", exactly N vertex
// lines of three numbers, then "kids" or "numsurf M" and exactly M surfaces, each a "SURF", a "mat"
// and a "refs n" line and n corner lines of a vertex index below N and two numbers; then "kids" or
// the end of the input. Counts are whole numbers; every number is finite as a float (not "nan",
// "inf" or beyond a float's range); lines are told apart by their first word. A line that is not
// what must stand in its place is malformed, as is a count that is not a whole number and a corner
// that names a vertex not below N. A missing "loc" line gives location 0; a vertex no
// surface refers to gets texture coordinate (0, 0). A surface of 3 references becomes one triangle,
// of 4 two triangles (r0, r1, r2), (r0, r2, r3); other surfaces are dropped. Each vertex keeps the
// (u, v) of the last triangle corner using it.
bool readAcModel(std::istream& in, MeshFileData& mesh, AcModelRefusal* refusal = nullptr,
                 const AcModelLimits& limits = AcModelLimits());

// Writes the mesh as C source text that a C compiler takes: static arrays, floats with six
// significant digits (of a finite float always finite: the largest is 3.40282e+38 so written), the
// name with every character a C string literal cannot hold as it is escaped.
void writeMeshSource(std::ostream& out, const MeshFileData& mesh);

// The message of a convertModel result code ("" for kConvertOk).
std::string convertErrorText(int code);
// "<path>: <message of the code> (<reason>)": the output path for a failed write or values it cannot
// hold quantised, else the input path; without the brackets when `reason` is empty. The messages of the limits name them.
std::string convertFailureText(int code, const std::string& inPath, const std::string& outPath,
                               const std::string& reason);

// Reads the AC3D text model at `inPath` for convertModel: kConvertOk, or the code of what failed
// with `reason` (when given) why: the system's message for the input, "line N" for a line beyond a
// limit, what a cut-off model lacks, or which line is malformed and what it should be. The input
// must be a regular file (it is opened without blocking); it is read as a stream, never held whole.
int readModelFile(const std::string& inPath, MeshFileData& mesh, std::string* reason = nullptr);

// Writes a model as convertModel does, from the mesh readModelFile read: kConvertCannotQuantise
// (with quantisationProblem as the reason) when a binary file cannot hold its quantised values.
int writeConvertedModel(const MeshFileData& mesh, const std::string& outPath, int binary,
                        int vertexQuantisation, int texCoordQuantisation, std::string* reason = nullptr);

// Converts an AC3D text model into a binary mesh file (binary not 0; once it is written, prints
// "number of bytes to write: N") or into C source text (binary 0): readModelFile, then
// writeConvertedModel. Any model within the reader's limits (AcModelLimits) that is neither cut off
// nor malformed is converted completely; a model of more vertices than the mesh loader takes is
// written all the same, with a warning on standard error. The output replaces `outPath` only once it
// is completely written (see replaceFile): on any failure whatever `outPath` names stays as it was.
// The code says what failed and `reason` (when given) why.
int convertModel(const std::string& inPath, const std::string& outPath, int binary,
                 int vertexQuantisation, int texCoordQuantisation, std::string* reason = nullptr);
