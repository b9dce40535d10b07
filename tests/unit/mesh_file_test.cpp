// Binary mesh files: encoding, checked decoding and reading, and the AC3D model converter.
#include "engine/mesh_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>

#include "support/scratch_files.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}


// A small mesh whose positions and texture coordinates span different ranges on every axis.
MeshFileData sampleMesh() {
  MeshFileData m;
  m.positions = {-1.5f, 2.0f, 0.25f, 3.0f, -4.0f, 0.25f, 0.5f, 0.0f, 0.25f, 1.0f, 1.0f, 0.25f};
  m.texCoords = {0.0f, 1.0f, 0.5f, 0.25f, 1.0f, 0.0f, 0.75f, 0.5f};
  m.indices = {0, 1, 2, 0, 2, 3};
  m.location[0] = 7;
  m.creaseAngle = 30;
  return m;
}

uint32_t readU32(const std::vector<unsigned char>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

void setU32(std::vector<unsigned char>& bytes, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = uint8_t(v >> (8 * k));
}

int decode(const std::vector<unsigned char>& bytes, MeshFileData& mesh) {
  std::string problem;
  return decodeMeshFile(bytes.data(), bytes.size(), mesh, problem);
}

}  // namespace

TEST(MeshFile, AppendBytesCopiesOnlyWhatFitsBelowTheBound) {
  unsigned char buffer[8] = {0};
  const unsigned char source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    size_t position, count, bound;
    bool copies;
  } cases[] = {{0, 8, 8, true}, {4, 4, 8, true}, {5, 4, 8, false}, {0, 9, 8, false},
               {8, 0, 8, true}, {9, 0, 8, false}, {2, SIZE_MAX, 8, false}};
  for (const Case& c : cases) {
    size_t position = c.position;
    EXPECT_EQ(appendBytes(buffer, source, position, c.count, c.bound), c.copies)
        << c.position << " " << c.count;
    EXPECT_EQ(position, c.copies ? c.position + c.count : c.position);
  }
}

TEST(MeshFile, EveryQuantisationReadsBackWithinItsStep) {
  const MeshFileData source = sampleMesh();
  // (position quantisation, tex quantisation, flags written, tolerance of positions, of tex coords)
  struct Case {
    int vq, tq;
    uint32_t flags;
    float positionStep, texStep;
  } cases[] = {{0, 0, 0, 0, 0},
               {1, 0, 1, 7.0f / 65535, 0},
               {2, 0, 2, 7.0f / 255, 0},
               {0, 1, 4, 0, 1.0f / 65535},
               {0, 2, 8, 0, 1.0f / 255},
               {1, 1, 5, 7.0f / 65535, 1.0f / 65535}};
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = encodeMeshFile(source, c.vq, c.tq);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(std::memcmp(bytes.data(), "000", 4), 0);
    EXPECT_EQ(readU32(bytes, 4), c.flags);
    MeshFileData back;
    ASSERT_EQ(decode(bytes, back), 0) << c.flags;
    ASSERT_EQ(back.positions.size(), source.positions.size());
    EXPECT_EQ(back.indices, source.indices);
    for (size_t i = 0; i < source.positions.size(); ++i) {
      if (c.positionStep == 0) {
        EXPECT_EQ(back.positions[i], source.positions[i]);  // floats come back exactly
      } else {
        EXPECT_NEAR(back.positions[i], source.positions[i], c.positionStep * 1.01f) << c.flags << " " << i;
      }
    }
    for (size_t i = 0; i < source.texCoords.size(); ++i) {
      EXPECT_NEAR(back.texCoords[i], source.texCoords[i], c.texStep * 1.01f + 1e-7f) << c.flags << " " << i;
    }
  }
}

TEST(MeshFile, QuantisedExtremesComeBackAndAFlatAxisReadsAsItsMinimum) {
  const MeshFileData source = sampleMesh();  // z is 0.25 on every vertex
  for (int q : {1, 2}) {
    MeshFileData back;
    ASSERT_EQ(decode(encodeMeshFile(source, q, q), back), 0);
    // x: minimum -1.5 (vertex 0), maximum 3 (vertex 1); y: minimum -4 (vertex 1), maximum 2 (vertex 0).
    EXPECT_FLOAT_EQ(back.positions[0], -1.5f);
    EXPECT_FLOAT_EQ(back.positions[3], 3.0f);
    EXPECT_FLOAT_EQ(back.positions[4], -4.0f);
    EXPECT_FLOAT_EQ(back.positions[1], 2.0f);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(back.positions[v * 3 + 2], 0.25f);
    EXPECT_FLOAT_EQ(back.texCoords[0], 0.0f);
    EXPECT_FLOAT_EQ(back.texCoords[4], 1.0f);
  }
}

TEST(MeshFile, TheWiderQuantisationBitWinsWhenBothAreSet) {
  const MeshFileData source = sampleMesh();
  std::vector<unsigned char> bytes = encodeMeshFile(source, 1, 1);
  setU32(bytes, 4, 1 | 2 | 4 | 8);  // flags 15: bits 0 and 2 decide
  MeshFileData back;
  ASSERT_EQ(decode(bytes, back), 0);
  for (size_t i = 0; i < source.positions.size(); ++i) {
    EXPECT_NEAR(back.positions[i], source.positions[i], 7.0f / 65535 * 1.01f);
  }
}

TEST(MeshFile, VertexCountLimitOfSixteenBitIndices) {
  MeshFileData big;
  for (uint32_t v = 0; v < kMeshMaxVertices; ++v) {
    big.positions.insert(big.positions.end(), {float(v), 0.0f, float(v % 7)});
    big.texCoords.insert(big.texCoords.end(), {0.0f, 0.0f});
  }
  big.indices = {0, 1, kMeshMaxVertices - 1};
  std::vector<unsigned char> bytes = encodeMeshFile(big, 0, 0);
  MeshFileData back;
  ASSERT_EQ(decode(bytes, back), 0);
  EXPECT_EQ(back.vertexCount(), size_t(kMeshMaxVertices));
  EXPECT_EQ(back.indices[2], kMeshMaxVertices - 1);
  EXPECT_EQ(back.positions[3 * (kMeshMaxVertices - 1)], float(kMeshMaxVertices - 1));

  // One more vertex: the file switches to 32-bit indices, which the meshes cannot draw.
  big.positions.insert(big.positions.end(), {1.0f, 2.0f, 3.0f});
  big.texCoords.insert(big.texCoords.end(), {0.0f, 0.0f});
  bytes = encodeMeshFile(big, 0, 0);
  EXPECT_EQ(bytes.size(), 20 + 12 + 65536 * 12 + 3 * 4 + 65536 * 8u);
  std::string problem;
  EXPECT_EQ(decodeMeshFile(bytes.data(), bytes.size(), back, problem), kMeshFileDamaged);
  EXPECT_NE(problem.find("65536 vertices"), std::string::npos) << problem;
  EXPECT_EQ(back.vertexCount(), 0u);
}

TEST(MeshFile, DamagedImagesAreRefusedWithoutReadingOutside) {
  const std::vector<unsigned char> good = encodeMeshFile(sampleMesh(), 1, 2);
  MeshFileData back;
  // Every truncation, copied into a buffer of exactly that size so any over-read is caught.
  for (size_t size = 0; size < good.size(); ++size) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + size);
    std::string problem;
    int code = decodeMeshFile(size ? cut.data() : nullptr, size, back, problem);
    EXPECT_EQ(code, size == 0 ? kMeshFileEmpty : kMeshFileDamaged) << size;
  }
  // Huge counts that would overflow 32-bit size arithmetic.
  for (uint32_t triangles : {0x2AAAAAABu, 0xFFFFFFFFu}) {
    std::vector<unsigned char> bytes = good;
    setU32(bytes, 12, triangles);
    std::string problem;
    EXPECT_EQ(decodeMeshFile(bytes.data(), bytes.size(), back, problem), kMeshFileDamaged);
    EXPECT_NE(problem.find("too short"), std::string::npos) << problem;
  }
  std::vector<unsigned char> bytes = good;
  setU32(bytes, 8, 0xFFFFFFFFu);
  EXPECT_EQ(decode(bytes, back), kMeshFileDamaged);
  // An index at the vertex count.
  MeshFileData source = sampleMesh();
  source.indices[4] = 4;
  bytes = encodeMeshFile(source, 0, 0);
  std::string problem;
  EXPECT_EQ(decodeMeshFile(bytes.data(), bytes.size(), back, problem), kMeshFileDamaged);
  EXPECT_NE(problem.find("index (4)"), std::string::npos) << problem;
  EXPECT_EQ(back.triangleCount(), 0u);
}

// Each file that cannot be used is named on one line with why, however often it is read (the demo
// reads a model file once for every cube); every read returns the code. A file that fails
// differently later gets its new line.
TEST(MeshFile, ReadingReportsEachFailingFileOnce) {
  const std::string missing = freshScratchFilePath("missing.a3d");
  std::remove(missing.c_str());
  // A folder opens like a file on Linux; it is refused the same way.
  const std::string folder = freshScratchFilePath("folder.a3d");
  mkdir(folder.c_str(), 0755);
  const std::string empty = freshScratchFilePath("empty.a3d");
  writeFile(empty, "");
  const std::string shortHeader("000\0\0\0\0\0\5\0\0\0", 12);
  const std::string shortFile = freshScratchFilePath("short.a3d");
  writeFile(shortFile, shortHeader);
  const struct {
    std::string path;
    int code;
    std::string line;
  } cases[] = {
      {missing, kMeshFileNotFound, "ERROR: file " + missing + " not found (No such file or directory)\n"},
      {folder, kMeshFileNotFound, "ERROR: file " + folder + " not found (not a regular file)\n"},
      {empty, kMeshFileEmpty, "ERROR: size of the file is 0 (" + empty + ")\n"},
      {shortFile, kMeshFileDamaged,
       "ERROR: file " + shortFile + " is too short for a mesh header (12 bytes)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    MeshFileData mesh;
    int otherCodes = 0;
    testing::internal::CaptureStdout();
    for (int read = 0; read < 100; ++read) otherCodes += readMeshFile(c.path, mesh) != c.code;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(otherCodes, 0);
    EXPECT_EQ(mesh.vertexCount(), 0u);
  }

  writeFile(empty, shortHeader);
  MeshFileData mesh;
  testing::internal::CaptureStdout();
  for (int read = 0; read < 2; ++read) EXPECT_EQ(readMeshFile(empty, mesh), kMeshFileDamaged);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: file " + empty + " is too short for a mesh header (12 bytes)\n");

  const std::string good = freshScratchFilePath("good.a3d");
  std::vector<unsigned char> bytes = encodeMeshFile(sampleMesh(), 0, 0);
  writeFile(good, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(readMeshFile(good, mesh), 0);
  EXPECT_EQ(mesh.triangleCount(), 2u);
}

// A named pipe that nobody writes to is no file either: it is refused at once instead of
// blocking the reader.
TEST(MeshFile, ReadingANamedPipeNeitherBlocksNorReads) {
  const std::string pipe = freshScratchFilePath("pipe.a3d");
  std::remove(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  testing::internal::CaptureStdout();
  auto reading = std::async(std::launch::async, [&pipe] {
    MeshFileData mesh;
    return readMeshFile(pipe, mesh);
  });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "reading a named pipe blocks";
    // Open the other end so that the blocked reader can finish.
    const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    reading.wait();
    if (writer >= 0) close(writer);
  }
  EXPECT_EQ(reading.get(), kMeshFileNotFound);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: file " + pipe + " not found (not a regular file)\n");
  std::remove(pipe.c_str());
}

