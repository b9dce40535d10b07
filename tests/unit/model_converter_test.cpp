// The AC3D model converter: reading models, binary and C source output, hostile models.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/mesh_file.h"
#include "support/gl_test_window.h"

namespace {

std::string tempPath(const std::string& name) {
  std::string folder = testOutputDir() + "/model_converter";
  mkdir(folder.c_str(), 0755);
  return folder + "/" + std::to_string(getpid()) + "_" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// A triangle (0 1 2), a quad (1 3 4 2), a five-reference surface, a second triangle using vertex 2
// with other texture coordinates, then "kids" and a second object that must be ignored.
const char* kFixture = R"(AC3Db
MATERIAL "" rgb 1 1 1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0
OBJECT world
kids 2
OBJECT poly
name "fixture"
loc 1 2 3
crease 45.000000
numvert 6
0 0 0
1 0 0
0 1 0
1 1 0
0.5 2 0
-1 -1 -1
numsurf 4
SURF 0x10
mat 0
refs 3
0 0 0
1 1 0
2 0 1
SURF 0x10
mat 0
refs 4
1 0.1 0.1
3 0.2 0.2
4 0.3 0.3
2 0.4 0.4
SURF 0x10
mat 0
refs 5
0 0 0
1 0 0
2 0 0
3 0 0
4 0 0
SURF 0x10
mat 0
refs 3
5 0.9 0.9
0 0.8 0.8
2 0.7 0.6
kids 0
OBJECT poly
name "second"
crease 30
numvert 3
9 9 9
9 9 9
9 9 9
numsurf 1
SURF 0x10
mat 0
refs 3
0 0 0
1 0 0
2 0 0
kids 0
)";

MeshFileData parse(const std::string& text) {
  std::istringstream in(text);
  MeshFileData mesh;
  EXPECT_TRUE(readAcModel(in, mesh));
  return mesh;
}

}  // namespace

TEST(ModelConverter, ReadsTrianglesQuadsAndTheLastTextureCoordinates) {
  MeshFileData mesh = parse(kFixture);
  EXPECT_EQ(mesh.name, "fixture");
  EXPECT_EQ(mesh.location[0], 1);
  EXPECT_EQ(mesh.location[2], 3);
  EXPECT_EQ(mesh.creaseAngle, 45);
  ASSERT_EQ(mesh.vertexCount(), 6u);
  // The quad becomes (r0, r1, r2) and (r0, r2, r3); the five-reference surface is dropped.
  const std::vector<uint32_t> expected = {0, 1, 2, 1, 3, 4, 1, 4, 2, 5, 0, 2};
  EXPECT_EQ(mesh.indices, expected);
  // Vertex 2 is used by the triangle, the quad and the last triangle: the last one's (0.7, 0.6) wins.
  EXPECT_FLOAT_EQ(mesh.texCoords[4], 0.7f);
  EXPECT_FLOAT_EQ(mesh.texCoords[5], 0.6f);
  EXPECT_FLOAT_EQ(mesh.texCoords[2], 0.1f);  // vertex 1: the quad came after the first triangle
  EXPECT_FLOAT_EQ(mesh.positions[13], 2.0f);
}

TEST(ModelConverter, BinaryOutputReadsBackAsTheSource) {
  const std::string in = tempPath("fixture.ac"), out = tempPath("fixture.a3d");
  std::ofstream(in) << kFixture;
  testing::internal::CaptureStdout();
  ASSERT_EQ(convertModel(in, out, 1, 0, 0), kConvertOk);
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string bytes = readFile(out);
  EXPECT_EQ(printed, "number of bytes to write: " + std::to_string(bytes.size()) + "\n");
  MeshFileData back;
  ASSERT_EQ(readMeshFile(out, back), 0);
  MeshFileData source = parse(kFixture);
  EXPECT_EQ(back.positions, source.positions);
  EXPECT_EQ(back.texCoords, source.texCoords);
  EXPECT_EQ(back.indices, source.indices);
  EXPECT_EQ(back.creaseAngle, 45);
}

TEST(ModelConverter, SourceTextOfATinyModelMatchesTheGoldenText) {
  const std::string in = tempPath("tiny.ac"), out = tempPath("tiny.c");
  std::ofstream(in) << "OBJECT poly\nname \"tiny\"\nloc 0.5 0 -2\ncrease 30.000000\nnumvert 3\n"
                       "0 0 0\n1.23456789 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n"
                       "0 0 0\n1 1 0\n2 0.5 1\nkids 0\n";
  ASSERT_EQ(convertModel(in, out, 0, 0, 0), kConvertOk);
  EXPECT_EQ(readFile(out),
            "static const char *objectName = \"tiny\";\n\n"
            "static float location[3] = { 0.5, 0, -2 };\n\n"
            "static float creaseAngle = 30;\n\n"
            "static int numVert = 3;\n\n"
            "static int numTriangles = 1;\n\n"
            "static float vertices[3][3] = {\n"
            " { 0, 0, 0 },\n { 1.23457, 0, 0 },\n { 0, 1, 0 }\n};\n\n"
            "static int triangleIndices[1][3] = {\n { 0, 1, 2 }\n};\n\n"
            "static float verticeTextureCoords[3][2] = {\n"
            " { 0, 0 },\n { 1, 0 },\n { 0.5, 1 }\n};\n\n");
}

TEST(ModelConverter, HostileModelsAreReadWithinTheirDeclaredCounts) {
  // More vertex lines than numvert, a reference to a vertex not below it, more surfaces than
  // numsurf, a very long name and a very long keyword tail, no "loc" line.
  const std::string longName(5000, 'n');
  std::string text = "OBJECT poly\nname \"" + longName + "\"\ncrease 10 " + std::string(4000, '7') +
                     "\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\n5 5 5\n6 6 6\nnumsurf 2\n"
                     "SURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 0 0\n3 0 0\n"   // vertex 3 does not exist
                     "SURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n"   // kept
                     "SURF 0x10\nmat 0\nrefs 3\n2 0 0\n1 0 0\n0 0 0\n"   // beyond numsurf
                     "SURF 0x10\nmat 0\nrefs 1000000\n0 0 0\n";          // runs out of lines
  MeshFileData mesh = parse(text);
  EXPECT_EQ(mesh.name, longName);
  EXPECT_EQ(mesh.vertexCount(), 3u);
  EXPECT_EQ(mesh.location[0], 0.0f);
  EXPECT_EQ(mesh.location[1], 0.0f);
  EXPECT_EQ(mesh.location[2], 0.0f);
  const std::vector<uint32_t> expected = {0, 1, 2};
  EXPECT_EQ(mesh.indices, expected);

  text = "OBJECT poly\nname \"x\"\ncrease 10\nnumvert 4\n0 0 0\n1 0 0\n0 1 0\nnumsurf 2\n"
         "SURF 0\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n"
         "SURF 0\nmat 0\nrefs 3\n0 0 0\n1 0 0\n-1 0 0\n"
         "SURF 0\nmat 0\nrefs 3\n2 0 0\n1 0 0\n0 0 0\n";
  mesh = parse(text);
  EXPECT_EQ(mesh.vertexCount(), 3u);  // only three vertex lines came before "numsurf"
  EXPECT_EQ(mesh.indices, expected);
}

TEST(ModelConverter, FailuresWriteNoFile) {
  const std::string out = tempPath("failed.a3d");
  std::remove(out.c_str());
  EXPECT_EQ(convertModel(tempPath("no_such_model.ac"), out, 1, 0, 0), kConvertNoInput);
  EXPECT_FALSE(exists(out));
  const std::string noCrease = tempPath("no_crease.ac");
  std::ofstream(noCrease) << "OBJECT poly\nname \"x\"\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 0\n";
  EXPECT_EQ(convertModel(noCrease, out, 1, 0, 0), kConvertNoModel);
  EXPECT_FALSE(exists(out));
  const std::string good = tempPath("good.ac");
  std::ofstream(good) << kFixture;
  EXPECT_EQ(convertModel(good, tempPath("no_such_folder") + "/x.a3d", 1, 0, 0), kConvertWriteFailed);
  EXPECT_NE(convertErrorText(kConvertNoModel), "");
}

TEST(ModelConverter, AModelLargerThanTwoMillionBytesConvertsCompletely) {
  // 65535 vertices and 120000 triangles as float data: 2,030,792 bytes.
  const int columns = 256;
  std::ostringstream text;
  text << "OBJECT poly\nname \"grid\"\nloc 0 0 0\ncrease 30\nnumvert " << 65535 << "\n";
  for (int i = 0; i < 65535; ++i) text << (i % columns) << " " << (i / columns) << " 0\n";
  text << "numsurf 60000\n";
  for (int s = 0; s < 60000; ++s) {
    int x = s % (columns - 1), y = s / (columns - 1), v = y * columns + x;
    text << "SURF 0x10\nmat 0\nrefs 4\n" << v << " 0 0\n" << v + 1 << " 1 0\n" << v + 1 + columns << " 1 1\n"
         << v + columns << " 0 " << (s == 59999 ? 0.5 : 1) << "\n";
  }
  text << "kids 0\n";
  const std::string in = tempPath("grid.ac"), out = tempPath("grid.a3d");
  std::ofstream(in) << text.str();
  testing::internal::CaptureStdout();
  ASSERT_EQ(convertModel(in, out, 1, 0, 0), kConvertOk);
  testing::internal::GetCapturedStdout();
  const size_t expectedSize = 20 + 12 + 65535 * 12 + 120000 * 6 + 65535 * 8;
  ASSERT_GT(expectedSize, 2000000u);
  EXPECT_EQ(readFile(out).size(), expectedSize);
  MeshFileData back;
  ASSERT_EQ(readMeshFile(out, back), 0);
  ASSERT_EQ(back.triangleCount(), 120000u);
  EXPECT_EQ(back.positions[3 * 65534], float(65534 % columns));
  // The last corner of the last surface: its texture coordinate is the last thing in the file.
  const uint32_t last = back.indices.back();
  EXPECT_EQ(back.texCoords[2 * last + 1], 0.5f);
  std::remove(in.c_str());
  std::remove(out.c_str());
}
