// Reading binary mesh files: the checked decoder and the file reader (free of OpenGL).
#include "engine/mesh_file.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <set>

#include "engine/file_access.h"

namespace {

// A bounds-checked little-endian reader over a file image. Callers check the total size first, so a
// failing read means a fault in that check; it still never reads outside the image.
class ByteReader {
 public:
  ByteReader(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool has(uint64_t count) const { return count <= size_ - pos_; }

  uint32_t u32() {
    uint32_t v = 0;
    if (has(4)) {
      v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 | uint32_t(bytes_[pos_ + 2]) << 16 |
          uint32_t(bytes_[pos_ + 3]) << 24;
    }
    pos_ += has(4) ? 4 : 0;
    return v;
  }
  uint32_t u16() {
    uint32_t v = has(2) ? uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 : 0;
    pos_ += has(2) ? 2 : 0;
    return v;
  }
  uint32_t u8() { return has(1) ? bytes_[pos_++] : 0; }
  float f32() {
    uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  void skip(size_t count) { pos_ += has(count) ? count : size_ - pos_; }

 private:
  const unsigned char* bytes_;
  size_t size_;
  size_t pos_ = 0;
};

// Bytes per component for the quantisation bits (u16Bit wins over u8Bit).
uint64_t componentSize(uint32_t flags, uint32_t u16Bit, uint32_t u8Bit) {
  if (flags & u16Bit) return 2;
  if (flags & u8Bit) return 1;
  return 4;
}

// Reads `count` components of `stride` values each into `out`, dequantising per axis.
void readComponents(ByteReader& in, uint32_t flags, uint32_t u16Bit, uint32_t u8Bit, size_t count,
                    int stride, const float* offset, const float* size, std::vector<float>& out) {
  out.resize(count * stride);
  for (size_t i = 0; i < count; ++i) {
    for (int a = 0; a < stride; ++a) {
      float v;
      if (flags & u16Bit) {
        v = float(in.u16()) / 65535.0f * size[a] - offset[a];
      } else if (flags & u8Bit) {
        v = float(in.u8()) / 255.0f * size[a] - offset[a];
      } else {
        v = in.f32();
      }
      out[i * stride + a] = v;
    }
  }
}

// Writes a failure line to standard output unless it was written before: the demo loads a model
// file once for each of its thousands of cubes, and a file that fails says so once. A file that
// fails differently later gets its new line.
void reportOnce(const std::string& line) {
  static std::set<std::string> reported;
  if (reported.insert(line).second) std::cout << line << "\n";
}

}  // namespace

int decodeMeshFile(const unsigned char* bytes, size_t size, MeshFileData& mesh, std::string& problem) {
  mesh = MeshFileData();
  if (size == 0) {
    problem = "is empty";
    return kMeshFileEmpty;
  }
  const uint64_t headerSize = 20;
  if (size < headerSize) {
    problem = "is too short for a mesh header (" + std::to_string(size) + " bytes)";
    return kMeshFileDamaged;
  }
  ByteReader in(bytes, size);
  in.skip(4);  // marker
  const uint32_t flags = in.u32();
  const uint32_t numVert = in.u32();
  const uint32_t numTriangles = in.u32();
  const float crease = in.f32();
  if (numVert > kMeshMaxVertices) {
    problem = "has " + std::to_string(numVert) + " vertices; at most " +
              std::to_string(kMeshMaxVertices) + " can be drawn";
    return kMeshFileDamaged;
  }

  const uint64_t positionBytes = componentSize(flags, kMeshPositionsU16, kMeshPositionsU8);
  const uint64_t texBytes = componentSize(flags, kMeshTexCoordsU16, kMeshTexCoordsU8);
  const bool positionsQuantised = (flags & (kMeshPositionsU16 | kMeshPositionsU8)) != 0;
  const bool texQuantised = (flags & (kMeshTexCoordsU16 | kMeshTexCoordsU8)) != 0;
  // All in 64 bits: the counts are below 2^32 and the factors small, so nothing overflows.
  const uint64_t needed = headerSize + (positionsQuantised ? 24 : 0) + (texQuantised ? 16 : 0) + 12 +
                          uint64_t(numVert) * 3 * positionBytes + uint64_t(numTriangles) * 3 * 2 +
                          uint64_t(numVert) * 2 * texBytes;
  if (uint64_t(size) < needed) {
    problem = "is too short: " + std::to_string(size) + " bytes, its counts need " +
              std::to_string(needed);
    return kMeshFileDamaged;
  }

  float positionOffset[3] = {0, 0, 0}, positionSize[3] = {0, 0, 0};
  float texOffset[2] = {0, 0}, texSize[2] = {0, 0};
  if (positionsQuantised) {
    for (float& v : positionOffset) v = in.f32();
    for (float& v : positionSize) v = in.f32();
  }
  if (texQuantised) {
    for (float& v : texOffset) v = in.f32();
    for (float& v : texSize) v = in.f32();
  }
  for (float& v : mesh.location) v = in.f32();

  readComponents(in, flags, kMeshPositionsU16, kMeshPositionsU8, numVert, 3, positionOffset,
                 positionSize, mesh.positions);
  mesh.indices.resize(size_t(numTriangles) * 3);
  for (uint32_t& index : mesh.indices) {
    index = in.u16();
    if (index >= numVert) {
      problem = "has a vertex index (" + std::to_string(index) + ") not below its vertex count (" +
                std::to_string(numVert) + ")";
      mesh = MeshFileData();
      return kMeshFileDamaged;
    }
  }
  readComponents(in, flags, kMeshTexCoordsU16, kMeshTexCoordsU8, numVert, 2, texOffset, texSize,
                 mesh.texCoords);
  mesh.flags = flags;
  mesh.creaseAngle = crease;
  return 0;
}

int readMeshFile(const std::string& path, MeshFileData& mesh) {
  mesh = MeshFileData();
  // A folder opens on Linux too, and a named pipe without a writer would block the open for good;
  // neither is a file to read.
  std::string openFailure;
  FILE* file = openRegularFile(path, &openFailure);
  if (!file) {
    reportOnce("ERROR: file " + path + " not found (" + openFailure + ")");
    return kMeshFileNotFound;
  }
  std::vector<unsigned char> bytes;
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  bool readOk = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (readOk && size > 0) {
    try {
      bytes.resize(size_t(size));
      readOk = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    } catch (const std::bad_alloc&) {
      readOk = false;
    }
  }
  std::fclose(file);
  if (!readOk) {
    reportOnce("ERROR: file " + path + " cannot be read");
    return kMeshFileDamaged;
  }
  if (bytes.empty()) {
    reportOnce("ERROR: size of the file is 0 (" + path + ")");
    return kMeshFileEmpty;
  }
  std::string problem;
  int code = decodeMeshFile(bytes.data(), bytes.size(), mesh, problem);
  if (code != 0) reportOnce("ERROR: file " + path + " " + problem);
  return code;
}
