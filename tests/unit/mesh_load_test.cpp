// World::loadMesh: binary mesh files into new objects of a world, and the files it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/capabilities.h"
#include "engine/mesh_file.h"
#include "engine/object3d.h"
#include "engine/world.h"
#include "support/scratch_files.h"

namespace {

class MeshLoadTest : public ::testing::Test {
 protected:
  // Vertex buffer objects and display lists are switched off before each test, so loadMesh runs
  // without them.
  void SetUp() override {
    useVertexBufferObjects = false;
    useDisplayLists = false;
    // Later checks find this material on a loaded object by colourOffset.y == 0.5.
    material.colourOffset = Vec3(0.25f, 0.5f, 0.75f);  // something to recognise the material by
  }
  void TearDown() override {
    // Every object loadMesh adds is deleted here, so each test must leave world.objects holding
    // only objects it is allowed to delete.
    for (Object3D* object : world.objects) delete object;
  }
  // Each name gets a fresh scratch path, and the file is truncated, so a reused name such as
  // cut.a3d holds only the latest bytes.
  std::string writeMesh(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::string path = freshScratchFilePath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // Loads and returns the code, with what was printed in `printed`.
  int load(const std::string& path, std::string& printed) {
    // Error lines go to stdout, so they are captured for each load and compared as text.
    testing::internal::CaptureStdout();
    int code = world.loadMesh(path, material);
    printed = testing::internal::GetCapturedStdout();
    return code;
  }
  World world;
  Material material;
};

// Each axis spans a different range: x [-2, 2], y [-1, 3], z [-0.5, 0.5]. The widest range, 4,
// sets the quantisation tolerance of 4 / 65535 or 4 / 255.
MeshFileData quad() {
  MeshFileData m;
  m.positions = {-2.0f, -1.0f, 0.5f, 2.0f, -1.0f, 0.5f, 2.0f, 3.0f, -0.5f, -2.0f, 3.0f, 0.25f};
  m.texCoords = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f};
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

// Writes v little-endian at byte offset at. Offset 4 holds the flags and offset 12 the triangle
// count.
void setU32(std::vector<unsigned char>& bytes, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = uint8_t(v >> (8 * k));
}

}  // namespace

TEST_F(MeshLoadTest, EveryFlagCombinationBuildsTheMesh) {
  const MeshFileData source = quad();
  // flags written: (position quantisation, tex quantisation) and a flags override (3 and 12 set both
  // bits of a kind; the 16-bit one wins).
  struct Case {
    int vq, tq;
    uint32_t flags;
    float positionTolerance, texTolerance;
  } cases[] = {{0, 0, 0, 0, 0},          {1, 0, 1, 4.0f / 65535, 0}, {2, 0, 2, 4.0f / 255, 0},
               {1, 0, 3, 4.0f / 65535, 0}, {0, 1, 4, 0, 1.0f / 65535},  {0, 2, 8, 0, 1.0f / 255},
               {0, 1, 12, 0, 1.0f / 65535}};
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = encodeMeshFile(source, c.vq, c.tq);
    // For most cases this rewrites the same flags the encoder wrote. Only 3 and 12 differ.
    setU32(bytes, 4, c.flags);
    std::string printed;
    const int index = load(writeMesh("flags" + std::to_string(c.flags) + ".a3d", bytes), printed);
    // loadMesh returns the index of the new object, which is the last one in world.objects.
    ASSERT_EQ(index, int(world.objects.size()) - 1) << c.flags;
    EXPECT_EQ(printed, "");
    Object3D* o = world.objects[size_t(index)];
    EXPECT_EQ(o->materials[0].colourOffset.y, 0.5f);
    // A loaded mesh starts with dirty normals, is marked as a root, and has white vertex colour.
    EXPECT_EQ(o->normalsDirty, 1);
    EXPECT_TRUE(world.rootFlags[size_t(index)]);
    ASSERT_EQ(o->liveVertexCount, 4);
    ASSERT_EQ(o->liveTriangleCount, 2);
    for (int v = 0; v < 4; ++v) {
      const MeshVertex& vertex = o->vertex(v);
      const float* p = &source.positions[size_t(v) * 3];
      if (c.positionTolerance == 0) {
        EXPECT_EQ(vertex.position.x, p[0]);
        EXPECT_EQ(vertex.position.y, p[1]);
        EXPECT_EQ(vertex.position.z, p[2]);
      } else {
        EXPECT_NEAR(vertex.position.x, p[0], c.positionTolerance * 1.01f) << c.flags;
        EXPECT_NEAR(vertex.position.y, p[1], c.positionTolerance * 1.01f) << c.flags;
        EXPECT_NEAR(vertex.position.z, p[2], c.positionTolerance * 1.01f) << c.flags;
      }
      EXPECT_NEAR(vertex.texCoord.x, source.texCoords[size_t(v) * 2], c.texTolerance * 1.01f + 1e-7f);
      EXPECT_NEAR(vertex.texCoord.y, source.texCoords[size_t(v) * 2 + 1], c.texTolerance * 1.01f + 1e-7f);
      EXPECT_EQ(vertex.colour.x, 1.0f);
    }
    // The second face keeps the file's index order 0, 2, 3.
    const MeshFace& second = *o->faces[1];
    EXPECT_EQ(second.indices[0], 0);
    EXPECT_EQ(second.indices[1], 2);
    EXPECT_EQ(second.indices[2], 3);
    // With 16-bit quantisation, each axis minimum and maximum decodes to within float precision of
    // the source.
    if (c.vq == 1) {
      // The minimum and maximum of each axis come back within float precision.
      EXPECT_FLOAT_EQ(o->vertex(0).position.x, -2.0f);
      EXPECT_FLOAT_EQ(o->vertex(1).position.x, 2.0f);
      EXPECT_FLOAT_EQ(o->vertex(2).position.y, 3.0f);
      EXPECT_FLOAT_EQ(o->vertex(2).position.z, -0.5f);
    }
  }
}

TEST_F(MeshLoadTest, SixteenBitIndicesAddressAtMost65535Vertices) {
  MeshFileData big;
  for (uint32_t v = 0; v < 65535; ++v) {
    big.positions.insert(big.positions.end(), {float(v % 256), float(v / 256), 0.0f});
    big.texCoords.insert(big.texCoords.end(), {0.0f, 0.0f});
  }
  big.indices = {0, 1, 65534};
  std::string printed;
  ASSERT_EQ(load(writeMesh("v65535.a3d", encodeMeshFile(big, 0, 0)), printed), 0);
  // 65535 vertices is the most 16-bit indices can address, and index 65534 survives the load.
  EXPECT_EQ(world.objects[0]->liveVertexCount, 65535);
  EXPECT_EQ(world.objects[0]->faces[0]->indices[2], 65534);

  big.positions.insert(big.positions.end(), {1.0f, 1.0f, 1.0f});
  big.texCoords.insert(big.texCoords.end(), {0.0f, 0.0f});
  const std::string path = writeMesh("v65536.a3d", encodeMeshFile(big, 0, 0));
  // One more vertex is refused with kMeshFileDamaged, and no second object is added.
  EXPECT_EQ(load(path, printed), kMeshFileDamaged);
  EXPECT_EQ(printed, "ERROR: file " + path + " has 65536 vertices; at most 65535 can be drawn\n");
  EXPECT_EQ(world.objects.size(), 1u);
}

TEST_F(MeshLoadTest, MissingEmptyAndDamagedFilesAddNoObject) {
  std::string printed;
  const std::string missing = freshScratchFilePath("no_such_file.a3d");
  // A missing file gives -1 and an empty file gives -2, each with its own message.
  EXPECT_EQ(load(missing, printed), -1);
  EXPECT_EQ(printed, "ERROR: file " + missing + " not found (No such file or directory)\n");
  const std::string empty = writeMesh("empty.a3d", {});
  EXPECT_EQ(load(empty, printed), -2);
  EXPECT_EQ(printed, "ERROR: size of the file is 0 (" + empty + ")\n");

  const std::vector<unsigned char> good = encodeMeshFile(quad(), 1, 1);
  // Truncated at a few places: inside the header, the ranges, the positions, the indices, the end.
  for (size_t size : {size_t(3), size_t(19), size_t(40), size_t(80), size_t(90), good.size() - 1}) {
    // The flag setting (1, 1) fixes the layout these cut points fall in. Every cut must report
    // "too short".
    std::vector<unsigned char> cut(good.begin(), good.begin() + size);
    const std::string path = writeMesh("cut.a3d", cut);
    EXPECT_EQ(load(path, printed), kMeshFileDamaged) << size;
    EXPECT_EQ(printed.rfind("ERROR: file " + path + " is too short", 0), 0u) << printed;
  }
  std::vector<unsigned char> huge = good;
  // A huge triangle count must be refused rather than allocated or read.
  setU32(huge, 12, 0xFFFFFFFFu);  // triangle count
  EXPECT_EQ(load(writeMesh("huge.a3d", huge), printed), kMeshFileDamaged);
  MeshFileData bad = quad();
  // Index 7 is not below the vertex count of 4.
  bad.indices[5] = 7;
  EXPECT_EQ(load(writeMesh("index.a3d", encodeMeshFile(bad, 0, 0)), printed), kMeshFileDamaged);
  EXPECT_NE(printed.find("vertex index (7) not below its vertex count (4)"), std::string::npos) << printed;
  // No refused file leaves an object or a child behind.
  EXPECT_TRUE(world.objects.empty());
  EXPECT_TRUE(world.children.empty());
}

TEST_F(MeshLoadTest, TheSameFileTwiceGivesConsecutiveIndices) {
  // The object created first takes index 0, so the two loads return 1 and 2, each as its own
  // object.
  world.newObject();
  const std::string path = writeMesh("twice.a3d", encodeMeshFile(quad(), 0, 0));
  std::string printed;
  EXPECT_EQ(load(path, printed), 1);
  EXPECT_EQ(load(path, printed), 2);
  EXPECT_NE(world.objects[1], world.objects[2]);
  EXPECT_EQ(world.children.size(), 3u);
}
