// The AC3D model converter: reading models, binary and C source output, hostile models.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/mesh_file.h"
#include "support/allocation_watch.h"
#include "support/gl_test_window.h"
#include "support/run_program.h"
#include "support/scratch_files.h"
#include "support/signalled_run.h"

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

TEST(ModelConverter, HostileHeaderLinesAreRead) {
  // A very long name and a very long blank tail after the crease angle, no "loc" line.
  const std::string longName(5000, 'n');
  const std::string text = "OBJECT poly\nname \"" + longName + "\"\ncrease 10 " + std::string(4000, ' ') +
                           "\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\n"
                           "SURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n";
  MeshFileData mesh = parse(text);
  EXPECT_EQ(mesh.name, longName);
  EXPECT_EQ(mesh.creaseAngle, 10.0f);
  EXPECT_EQ(mesh.vertexCount(), 3u);
  EXPECT_EQ(mesh.location[0], 0.0f);
  EXPECT_EQ(mesh.location[1], 0.0f);
  EXPECT_EQ(mesh.location[2], 0.0f);
  const std::vector<uint32_t> expected = {0, 1, 2};
  EXPECT_EQ(mesh.indices, expected);
}

// Header lines are told apart by their first word: a name, location or crease angle elsewhere in a
// line (a URL, a texture path) is not one. Lines other than "name", "loc" and "crease" are passed over.
TEST(ModelConverter, HeaderLinesAreToldApartByTheirFirstWord) {
  const MeshFileData mesh = parse(
      "OBJECT poly\nurl \"http://example.org/name \"other\"\"\n  name \"bone\"\nloc 1 2 3\n"
      "url \"http://example.org/locations.html\"\ntexture \"creased.png\"\ntexrep 1 1\ncrease 30\n"
      "numvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 0 0\n1 1 0\n2 0 1\nkids 0\n");
  EXPECT_EQ(mesh.name, "bone");
  EXPECT_EQ(mesh.location[0], 1.0f);
  EXPECT_EQ(mesh.location[1], 2.0f);
  EXPECT_EQ(mesh.location[2], 3.0f);
  EXPECT_EQ(mesh.creaseAngle, 30.0f);
  EXPECT_EQ(mesh.triangleCount(), 1u);
}

// A model whose file ends before what its object declares is refused, with what it lacks: the input
// ends before its vertex lines, its surfaces or a surface's corner lines, or with a line from
// "numvert" on that has no line break.
TEST(ModelConverter, ACutOffModelIsRefusedWithWhatItLacks) {
  const std::string header = "OBJECT poly\nname \"x\"\ncrease 30\n";  // lines 1-3
  const std::string vertices = "numvert 4\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n";  // lines 4-8
  const std::string triangle = "SURF 0\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n";
  const std::string numsurf = "numsurf 2\n";
  const struct {
    const char* name;
    std::string text;
    std::string detail;  // empty: read
  } cases[] = {
      {"in the vertex lines", header + "numvert 4\n0 0 0\n1 0 0\n",
       "it ends after 2 of the 4 vertices its numvert line declares"},
      {"inside a vertex line", header + "numvert 4\n0 0 0\n1 0 0\n0 1",
       "it ends after 2 of the 4 vertices its numvert line declares"},
      {"inside the numvert line", header + "numvert 4", "it ends inside line 4, which has no line break"},
      {"inside the numsurf line", header + vertices + "numsurf 2",
       "it ends inside line 9, which has no line break"},
      {"right after the vertex lines", header + vertices,
       "it ends after its vertex lines, before a numsurf or kids line"},
      {"right after numsurf", header + vertices + numsurf,
       "it ends after 0 of the 2 surfaces its numsurf line declares"},
      {"before a surface's refs line", header + vertices + numsurf + triangle + "SURF 0\nmat 0\n",
       "it ends after 1 of the 2 surfaces its numsurf line declares"},
      {"in a surface's corner lines", header + vertices + numsurf + triangle + "SURF 0\nmat 0\nrefs 4\n2 0 0\n",
       "it ends after 1 of the 4 corners the refs line of surface 2 declares"},
      {"inside the last corner line", header + vertices + numsurf + triangle + triangle.substr(0, triangle.size() - 4),
       "it ends after 2 of the 3 corners the refs line of surface 2 declares"},
      {"inside the kids line", header + vertices + numsurf + triangle + triangle + "kid",
       "it ends inside line 22, which has no line break"},
      // Read: every count is met; the kids line may be missing or lack its line break.
      {"a kids line without a line break", header + vertices + numsurf + triangle + triangle + "kids 0", ""},
      {"all the surfaces, no kids line", header + vertices + numsurf + triangle + triangle, ""},
      {"no surfaces, a kids line", header + vertices + "kids 0\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    MeshFileData mesh;
    AcModelRefusal refusal;
    EXPECT_EQ(readAcModel(in, mesh, &refusal), c.detail.empty());
    EXPECT_EQ(refusal.code, c.detail.empty() ? kConvertOk : kConvertCutOff);
    EXPECT_EQ(refusal.detail, c.detail);
    if (!c.detail.empty()) {
      EXPECT_EQ(mesh.vertexCount(), 0u);
    }
  }
}

// Cut anywhere, the fixture is refused or read as the whole of it: read from the end of its object's
// last corner line on, but for the three cuts inside "kids".
TEST(ModelConverter, EveryCutOfAModelIsRefusedOrReadWhole) {
  const std::string text = kFixture;
  const MeshFileData whole = parse(text);
  const size_t objectEnd = text.find("kids 0\nOBJECT poly");
  for (size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(text.substr(0, length));
    std::istringstream in(text.substr(0, length));
    MeshFileData mesh;
    AcModelRefusal refusal;
    const bool read = readAcModel(in, mesh, &refusal);
    EXPECT_EQ(read, length == objectEnd || length >= objectEnd + 4);
    if (!read) {
      EXPECT_TRUE(refusal.code == kConvertCutOff || refusal.code == kConvertNoModel) << refusal.code;
    } else {
      EXPECT_EQ(mesh.positions, whole.positions);
      EXPECT_EQ(mesh.indices, whole.indices);
      EXPECT_EQ(mesh.texCoords, whole.texCoords);
    }
  }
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
  std::string reason;
  EXPECT_EQ(convertModel(good, tempPath("no_such_folder") + "/x.a3d", 1, 0, 0, &reason), kConvertWriteFailed);
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_NE(convertErrorText(kConvertNoModel), "");
}

// A new file gets the usual permissions less the umask; a replaced file keeps its own, and its new
// contents arrive whole (no temporary file is left beside it).
TEST(ModelConverter, ReplacingAFileKeepsItsPermissions) {
  const std::string folder = tempPath("replace");
  mkdir(folder.c_str(), 0755);
  const std::string in = folder + "/fixture.ac", fresh = folder + "/fresh.a3d", old = folder + "/old.c";
  std::ofstream(in) << kFixture;
  std::ofstream(old) << "old contents";
  chmod(old.c_str(), 0640);
  const mode_t mask = umask(0);
  umask(mask);
  testing::internal::CaptureStdout();
  ASSERT_EQ(convertModel(in, fresh, 1, 0, 0), kConvertOk);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(convertModel(in, old, 0, 0, 0), kConvertOk);
  struct stat info;
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  ASSERT_EQ(stat(old.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(readFile(old).rfind("static const char *objectName = \"fixture\";", 0), 0u);
  int entries = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
    closedir(dir);
  }
  EXPECT_EQ(entries, 3);
}

// A model the mesh loader would refuse is still written whole, with a warning that says so.
TEST(ModelConverter, WarnsAboutAModelTooLargeForTheLoader) {
  for (int vertices : {65535, 65536}) {
    SCOPED_TRACE(vertices);
    std::ostringstream text;
    text << "OBJECT poly\nname \"big\"\ncrease 30\nnumvert " << vertices << "\n";
    for (int i = 0; i < vertices; ++i) text << i % 256 << " " << i / 256 << " 0\n";
    text << "numsurf 1\nSURF 0\nmat 0\nrefs 3\n0 0 0\n1 1 0\n" << vertices - 1 << " 0 1\nkids 0\n";
    const std::string in = tempPath("big.ac"), out = tempPath("big.a3d");
    std::ofstream(in) << text.str();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(convertModel(in, out, 1, 1, 0), kConvertOk);
    testing::internal::GetCapturedStdout();
    const std::string warning = testing::internal::GetCapturedStderr();
    MeshFileData back;
    testing::internal::CaptureStdout();
    const int loaded = readMeshFile(out, back);
    testing::internal::GetCapturedStdout();
    if (vertices == 65535) {
      EXPECT_EQ(warning, "");
      EXPECT_EQ(loaded, 0);
    } else {
      EXPECT_EQ(warning, "WARNING: " + out + " holds 65536 vertices; the demo's mesh loader takes at most "
                         "65535 and will refuse it.\n");
      EXPECT_EQ(loaded, kMeshFileDamaged);
      // Written whole all the same: header, quantisation ranges, location, 16-bit positions, 32-bit
      // indices, float texture coordinates.
      EXPECT_EQ(readFile(out).size(), 20u + 24 + 12 + 65536 * 6 + 3 * 4 + 65536 * 8);
    }
  }
}

namespace {

// Runs the command-line converter; as root it runs as the unprivileged user "nobody".
ProgramResult runConverter(const std::vector<std::string>& arguments) {
  ProgramLaunch launch;
  launch.path = std::string(VELMORA_BIN_DIR) + "/velmora_convert";
  launch.arguments = arguments;
  return runCommand(withoutRootPrivileges(launch), 10000);
}

}  // namespace

// The converter never removes or changes what it could not replace: an existing read-only file, an
// existing folder, a loop of links, a link to nothing, a device, and a new file in a read-only folder
// all stay exactly as they were (nothing is added beside them either), and it exits with code 2
// naming the output and the reason.
TEST(ModelConverter, CommandLineLeavesWhatItCannotReplace) {
  const std::string root = scratchFilePath("converter-outputs");
  const std::string open = root + "/open", closed = root + "/closed";
  mkdir(root.c_str(), 0755);
  mkdir(open.c_str(), 0755);
  mkdir(closed.c_str(), 0755);
  chmod(root.c_str(), 0755);  // whatever the umask: the converter may run as "nobody"
  const std::string in = root + "/fixture.ac";
  std::ofstream(in) << kFixture;
  chmod(in.c_str(), 0644);
  const std::string readOnly = open + "/read_only.a3d", folder = open + "/folder.a3d";
  std::ofstream(readOnly) << "keep me";
  chmod(readOnly.c_str(), 0444);
  mkdir(folder.c_str(), 0755);
  std::ofstream(folder + "/inside") << "keep me too";
  const std::string loop = open + "/loop.a3d", dangling = open + "/dangling.a3d";
  ASSERT_EQ(symlink("loop.a3d", loop.c_str()), 0);
  ASSERT_EQ(symlink("missing.a3d", dangling.c_str()), 0);
  chmod(open.c_str(), 0777);  // anyone may add files beside them
  chmod(closed.c_str(), 0555);

  const struct {
    std::string output;
    std::string watched;  // the path that must stay as it was
    const char* reason;
  } cases[] = {
      {readOnly, open, "(Permission denied)"},
      {folder, open, "(a folder)"},
      {loop, open, "(a loop of links)"},
      {dangling, open, "(a link to a file that does not exist)"},
      {"/dev/null", "/dev/null", "(not a regular file)"},
      {closed + "/new.a3d", closed, "(Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string before = describePath(c.watched) + describePath(c.output);
    ProgramResult result = runConverter({in, c.output});
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_EQ(result.err, "velmora_convert: " + c.output + ": the output file cannot be written " + c.reason + "\n");
    EXPECT_EQ(result.out, "") << "the byte count is printed only for a written file";
    EXPECT_EQ(describePath(c.watched) + describePath(c.output), before);
  }
  chmod(closed.c_str(), 0755);

  // The same converter and input write a new file where that is allowed.
  ProgramResult result = runConverter({in, open + "/new.a3d"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "number of bytes to write: " + std::to_string(readFile(open + "/new.a3d").size()) + "\n");
  MeshFileData back;
  EXPECT_EQ(readMeshFile(open + "/new.a3d", back), 0);
  EXPECT_EQ(back.triangleCount(), 4u);
}

// A named pipe (or any other non-regular file) as the input is refused at once, without waiting for
// a writer.
TEST(ModelConverter, ANamedPipeAsInputIsRefusedWithoutBlocking) {
  const std::string pipe = scratchFilePath("model-pipe.ac"), out = scratchFilePath("from-pipe.a3d");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  for (const std::string& input : {pipe, scratchFilePath("")}) {
    SCOPED_TRACE(input);
    std::string reason;
    EXPECT_EQ(convertModel(input, out, 1, 0, 0, &reason), kConvertNoInput);
    EXPECT_EQ(reason, "not a regular file");
    ProgramResult result = runCommand({std::string(VELMORA_BIN_DIR) + "/velmora_convert", {input, out}, "", {}}, 10000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "velmora_convert: " + input + ": the model file cannot be opened (not a regular file)\n");
  }
  EXPECT_EQ(describePath(out), "missing");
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

// Reading stops at the first line or object beyond a limit, so nothing in an input can make the
// reader hold more than one line and a mesh within the limits. Within them the reading is as ever.
TEST(ModelConverter, ReadingStopsAtTheFirstLineOrObjectBeyondTheLimits) {
  AcModelLimits limits;
  limits.lineBytes = 16;
  limits.vertices = 4;
  limits.triangles = 3;
  const std::string header = "OBJECT poly\nname \"x\"\ncrease 30\nnumvert 4\n";  // lines 1-4
  const std::string vertices = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n";                   // lines 5-8
  const std::string triangle = "SURF 0\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n";
  const std::string quad = "SURF 0\nmat 0\nrefs 4\n0 0 0\n1 0 0\n3 0 0\n2 0 0\n";
  const struct {
    const char* name;
    std::string text;
    int code;         // kConvertOk when read
    long line;        // where it was refused
    size_t vertices;  // what was read
    size_t triangles;
  } cases[] = {
      {"a line of the limit", header + "1 1 1" + std::string(11, ' ') + "\n" + vertices.substr(6) + "numsurf 0\n",
       kConvertOk, 0, 4, 0},
      {"a line one byte longer", header + "0 0 0" + std::string(12, ' ') + "\n", kConvertLineTooLong, 5, 0, 0},
      {"before the object", std::string(17, '#') + "\n" + header, kConvertLineTooLong, 1, 0, 0},
      {"without a line break", "OBJECT poly\n" + std::string(17, '#'), kConvertLineTooLong, 2, 0, 0},
      {"among the surfaces",
       header + vertices + "numsurf 9\n" + triangle + "refs 3 " + std::string(10, '#') + "\n",
       kConvertLineTooLong, 16, 0, 0},
      {"after the object's end",
       header + vertices + "numsurf 1\n" + triangle + "kids 0\n" + std::string(99, '#'), kConvertOk, 0, 4, 1},
      {"vertices up to the limit", header + vertices + "numsurf 0\n", kConvertOk, 0, 4, 0},
      {"one vertex more", "OBJECT poly\nname \"x\"\ncrease 30\nnumvert 5\n" + vertices + "0 0 0\nnumsurf 0\n",
       kConvertTooManyVertices, 9, 0, 0},
      {"vertex lines beyond numvert", header + vertices + vertices + "numsurf 0\n", kConvertMalformedLine, 9, 0, 0},
      {"triangles up to the limit", header + vertices + "numsurf 2\n" + triangle + quad, kConvertOk, 0, 4, 3},
      {"one triangle more", header + vertices + "numsurf 2\n" + quad + quad, kConvertTooManyTriangles, 23, 0, 0},
      {"no object", std::string(16, '#') + "\n", kConvertNoModel, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    MeshFileData mesh;
    AcModelRefusal refusal;
    EXPECT_EQ(readAcModel(in, mesh, &refusal, limits), c.code == kConvertOk);
    EXPECT_EQ(refusal.code, c.code);
    EXPECT_EQ(refusal.line, c.line);
    EXPECT_EQ(mesh.vertexCount(), c.vertices);
    EXPECT_EQ(mesh.triangleCount(), c.triangles);
  }
}

namespace {

// A model of `vertexLines` vertex lines "0 0 0" after a header declaring `declared` vertices,
// followed by one triangle.
std::string modelOfVertexLines(long declared, long vertexLines) {
  std::string text = "OBJECT poly\nname \"x\"\ncrease 30\nnumvert " + std::to_string(declared) + "\n";
  text.reserve(text.size() + size_t(vertexLines) * 6 + 64);
  for (long i = 0; i < vertexLines; ++i) text += "0 0 0\n";
  return text + "numsurf 1\nSURF 0\nmat 0\nrefs 3\n0 0 0\n1 1 0\n2 0 1\nkids 0\n";
}

}  // namespace

// The command-line converter refuses an input beyond its limits or cut off, naming the input, the
// limit and the line or what the model lacks, and leaves an existing output as it was.
TEST(ModelConverter, CommandLineRefusesInputsBeyondItsLimitsOrCutOff) {
  const std::string longName(65536 - 7, 'n');
  const struct {
    const char* name;
    std::string text;
    std::string message;  // empty: converted
  } cases[] = {
      {"a line of the limit",
       "OBJECT poly\nname \"" + longName + "\"\ncrease 30\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 0\n", ""},
      {"a very long line",
       "OBJECT poly\nname \"x\"\ncrease 30\nnumvert 3\n0 0 0" + std::string(4 << 20, ' ') + "\n1 0 0\n0 1 0\n",
       "a line of the model is longer than the 65536 bytes the converter takes (line 5)"},
      {"many vertex lines", modelOfVertexLines(3000000, 2097153),
       "the model has more than the 2097152 vertices the converter takes (line 2097157)"},
      {"the demo's bone cut off in its vertex lines",
       readFile(std::string(VELMORA_SOURCE_DIR) + "/data/boney.ac").substr(0, 700),
       "the model file is cut off (it ends after 20 of the 249 vertices its numvert line declares)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = scratchFilePath("limits.ac"), out = scratchFilePath("limits.a3d");
    std::ofstream(in) << c.text;
    std::ofstream(out) << "keep me";
    ProgramResult result =
        runCommand({std::string(VELMORA_BIN_DIR) + "/velmora_convert", {in, out}, "", {}}, 30000);
    if (c.message.empty()) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      MeshFileData back;
      EXPECT_EQ(readMeshFile(out, back), 0);
    } else {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err, "velmora_convert: " + in + ": " + c.message + "\n");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(readFile(out), "keep me");
    }
    std::remove(in.c_str());
  }
}

namespace {

// A square of two surfaces, the lines numbered as the messages below count them.
const char* kSquare =
    "AC3Db\n"          //  1
    "OBJECT poly\n"    //  2
    "name \"square\"\n"  //  3
    "crease 45\n"      //  4
    "numvert 4\n"      //  5
    "0 0 0\n"          //  6
    "1 0 0\n"          //  7
    "1 1 0\n"          //  8
    "0 1 0\n"          //  9
    "numsurf 2\n"      // 10
    "SURF 0x10\n"      // 11
    "mat 0\n"          // 12
    "refs 4\n"         // 13
    "0 0 0\n"          // 14
    "1 1 0\n"          // 15
    "2 1 1\n"          // 16
    "3 0 1\n"          // 17
    "SURF 0x10\n"      // 18
    "mat 0\n"          // 19
    "refs 3\n"         // 20
    "0 0 0\n"          // 21
    "2 1 1\n"          // 22
    "3 0 1\n"          // 23
    "kids 0\n";        // 24

enum class LineEdit { Replace, Delete, Duplicate };

// `text` with its line `number` (from 1) replaced by `with`, deleted or written twice.
std::string editLine(const std::string& text, int number, LineEdit edit, const std::string& with = "") {
  std::istringstream in(text);
  std::string edited, line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n != number || edit == LineEdit::Duplicate) edited += line + "\n";
    if (n == number && edit != LineEdit::Delete) edited += (edit == LineEdit::Replace ? with : line) + "\n";
  }
  return edited;
}

}  // namespace

namespace {

// A triangle whose first two vertices have x `x0` and `x1` and texture coordinate u `u0` and `u1`.
std::string triangleModel(const std::string& name, const std::string& x0, const std::string& x1,
                          const std::string& u0, const std::string& u1) {
  return "OBJECT poly\nname \"" + name + "\"\ncrease 30\nnumvert 3\n" + x0 + " 0 0\n" + x1 +
         " 1.17549e-38 0\n0 1 0\nnumsurf 1\nSURF 0x10\nmat 0\nrefs 3\n0 " + u0 + " 0\n1 " + u1 +
         " 0\n2 0 1\nkids 0\n";
}

}  // namespace

// The C source text is C that a compiler takes in its strictest standard mode, trigraphs and all,
// and holds the model's name byte for byte whatever it is: a backslash before the closing quote, a
// trigraph, control characters, bytes beyond ASCII; the largest and smallest floats stay finite.
TEST(ModelConverter, SourceTextCompilesAndKeepsTheName) {
  const std::string names[] = {"a\\", "?\?/", "?\?=x?\?'??", "tab\there", "cr\r", "Kn\xc3\xb6" "chel",
                               "\x01\x1f\x7f\xff", "100%d\\n", "*/ // \\0", ""};
  const std::string folder = scratchFilePath("source_text");
  mkdir(folder.c_str(), 0755);
  const std::string in = folder + "/m.ac", source = folder + "/m.c", program = folder + "/m";
  const std::string main =
      "#include <math.h>\n#include <stdio.h>\n#include <string.h>\n"
      "#include \"m.c\"\n"
      "int main(void) {\n"
      "  int finite = isfinite(location[0]) && isfinite(location[1]) && isfinite(location[2]) &&\n"
      "               isfinite(creaseAngle) && numTriangles == 1 && triangleIndices[0][2] == 2;\n"
      "  int i;\n"
      "  for (i = 0; i < numVert; ++i) {\n"
      "    finite = finite && isfinite(vertices[i][0]) && isfinite(vertices[i][1]) && isfinite(vertices[i][2]) &&\n"
      "             isfinite(verticeTextureCoords[i][0]) && isfinite(verticeTextureCoords[i][1]);\n"
      "  }\n"
      "  fwrite(objectName, 1, strlen(objectName), stdout);\n"
      "  printf(\"|%d %g %g\", finite, vertices[0][0], vertices[1][0]);\n"
      "  return 0;\n"
      "}\n";
  std::ofstream(folder + "/main.c") << main;
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    std::ofstream(in) << triangleModel(name, "3.4028235e38", "-3.4028235e38", "1e-45", "0");
    ProgramResult result =
        runCommand({std::string(VELMORA_BIN_DIR) + "/velmora_convert", {"-source", in, source}, "", {}}, 10000);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = runCommand({"cc",
                         {"-std=c99", "-pedantic-errors", "-Wall", "-Werror", "-o", program, folder + "/main.c", "-lm"},
                         "", {}},
                        30000);
    ASSERT_EQ(result.exitCode, 0) << result.err << readFile(source);
    result = runCommand({program, {}, "", {}}, 10000);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, name + "|1 3.40282e+38 -3.40282e+38");
  }
}

// A quantised file stores the range of each axis as a float: positions or texture coordinates whose
// range is larger than a float holds are refused, naming the axis, and the output stays as it was.
// As floats, or within a float's range, they convert and read back finite.
TEST(ModelConverter, CommandLineRefusesQuantisingARangeLargerThanAFloat) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string model;
    std::string reason;  // empty: converted
  } cases[] = {
      {"16-bit positions", {"-positions", "1"}, triangleModel("x", "3e38", "-3e38", "0", "1"),
       "x of the positions runs from -3e+38 to 3e+38, a range larger than a float holds"},
      {"8-bit positions", {"-positions", "2"}, triangleModel("x", "-3e38", "3e38", "0", "1"),
       "x of the positions runs from -3e+38 to 3e+38, a range larger than a float holds"},
      {"16-bit texture coordinates", {"-texcoords", "1"}, triangleModel("x", "0", "1", "3e38", "-3e38"),
       "u of the texture coordinates runs from -3e+38 to 3e+38, a range larger than a float holds"},
      {"float positions", {"-positions", "0", "-texcoords", "2"}, triangleModel("x", "3e38", "-3e38", "0", "1"), ""},
      {"16-bit positions within a float's range", {"-positions", "1", "-texcoords", "1"},
       triangleModel("x", "1.7e38", "-1.7e38", "1.7e38", "-1.7e38"), ""},
  };
  const std::string in = scratchFilePath("ranges.ac"), out = scratchFilePath("ranges.a3d");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(in) << c.model;
    std::ofstream(out) << "keep me";
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {in, out});
    const ProgramResult result =
        runCommand({std::string(VELMORA_BIN_DIR) + "/velmora_convert", arguments, "", {}}, 10000);
    if (c.reason.empty()) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      MeshFileData back;
      testing::internal::CaptureStdout();
      EXPECT_EQ(readMeshFile(out, back), 0);
      testing::internal::GetCapturedStdout();
      for (float v : back.positions) EXPECT_TRUE(std::isfinite(v)) << v;
      for (float v : back.texCoords) EXPECT_TRUE(std::isfinite(v)) << v;
    } else {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.err, "velmora_convert: " + out + ": the output file cannot hold the model's quantised values (" +
                                c.reason + ")\n");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(readFile(out), "keep me");
    }
  }
}

// One malformed line, from the object's vertex count on, is refused with exit code 2 and the line's
// number and what should stand there; the output stays as it was. Without the edit the model converts.
TEST(ModelConverter, CommandLineRefusesAMalformedLine) {
  const struct {
    const char* name;
    int line;
    LineEdit edit;
    std::string with;
    std::string detail;
  } cases[] = {
      {"a location that is not a number", 4, LineEdit::Replace, "loc nan 0 0\ncrease 45",
       "line 4 should be the object's location (loc and three numbers)"},
      {"a location too large for a float", 4, LineEdit::Replace, "loc 0 0 1e40\ncrease 45",
       "line 4 should be the object's location (loc and three numbers)"},
      {"a location of two numbers", 4, LineEdit::Replace, "loc 1 2\ncrease 45",
       "line 4 should be the object's location (loc and three numbers)"},
      {"an infinite crease angle", 4, LineEdit::Replace, "crease inf",
       "line 4 should be the object's crease angle (crease and a number)"},
      {"a crease angle that is a word", 4, LineEdit::Replace, "crease abc",
       "line 4 should be the object's crease angle (crease and a number)"},
      {"a crease angle followed by a number too large for a float", 4, LineEdit::Replace,
       "crease 10 " + std::string(4000, '7'), "line 4 should be the object's crease angle (crease and a number)"},
      {"a vertex count that is a word", 5, LineEdit::Replace, "numvert abc",
       "line 5: the numvert count is not a whole number"},
      {"a negative vertex count", 5, LineEdit::Replace, "numvert -5", "line 5: the numvert count is not a whole number"},
      {"a vertex count with a tail", 5, LineEdit::Replace, "numvert 4x",
       "line 5: the numvert count is not a whole number"},
      {"a vertex line missing", 7, LineEdit::Delete, "",
       "line 9 should be vertex 4 of the 4 its numvert line declares (three numbers)"},
      {"a vertex line of two numbers", 7, LineEdit::Replace, "1 0",
       "line 7 should be vertex 2 of the 4 its numvert line declares (three numbers)"},
      {"a vertex line of four numbers", 7, LineEdit::Replace, "1 0 0 0",
       "line 7 should be vertex 2 of the 4 its numvert line declares (three numbers)"},
      {"two vertex lines run together", 6, LineEdit::Replace, "0 0 0\v1 0 0",
       "line 6 should be vertex 1 of the 4 its numvert line declares (three numbers)"},
      {"a vertex coordinate that is not a number", 7, LineEdit::Replace, "1 nan 0",
       "line 7 should be vertex 2 of the 4 its numvert line declares (three numbers)"},
      {"a vertex coordinate too large for a float", 7, LineEdit::Replace, "1 1e40 0",
       "line 7 should be vertex 2 of the 4 its numvert line declares (three numbers)"},
      {"kids among the vertex lines", 8, LineEdit::Replace, "kids 0",
       "line 8 should be vertex 3 of the 4 its numvert line declares (three numbers)"},
      {"a vertex line twice", 7, LineEdit::Duplicate, "",
       "line 10 should be a numsurf or kids line: the numvert line declares 4 vertices"},
      {"the numsurf line missing", 10, LineEdit::Delete, "",
       "line 10 should be a numsurf or kids line: the numvert line declares 4 vertices"},
      {"a surface count that is a word", 10, LineEdit::Replace, "numsurf abc",
       "line 10: the numsurf count is not a whole number"},
      {"a surface count too large", 10, LineEdit::Replace, "numsurf 3",
       "line 24 should be the SURF line of surface 3 of the 3 its numsurf line declares"},
      {"a surface count too small", 10, LineEdit::Replace, "numsurf 1",
       "line 18 should be a kids line: the numsurf line declares 1 surface"},
      {"a SURF line missing", 11, LineEdit::Delete, "",
       "line 11 should be the SURF line of surface 1 of the 2 its numsurf line declares"},
      {"a mat line missing", 12, LineEdit::Delete, "", "line 12 should be the mat line of surface 1"},
      {"a refs line missing", 13, LineEdit::Delete, "", "line 13 should be the refs line of surface 1"},
      {"a negative corner count", 13, LineEdit::Replace, "refs -3",
       "line 13: the refs count of surface 1 is not a whole number"},
      {"a corner count too small", 13, LineEdit::Replace, "refs 2",
       "line 16 should be the SURF line of surface 2 of the 2 its numsurf line declares"},
      {"a corner line twice", 14, LineEdit::Duplicate, "",
       "line 18 should be the SURF line of surface 2 of the 2 its numsurf line declares"},
      {"a corner line of a word", 15, LineEdit::Replace, "abc 1 0",
       "line 15 should be corner 2 of the 4 the refs line of surface 1 declares (a vertex index and two numbers)"},
      {"a corner index that is not whole", 15, LineEdit::Replace, "1.5 1 0",
       "line 15 should be corner 2 of the 4 the refs line of surface 1 declares (a vertex index and two numbers)"},
      {"an infinite texture coordinate", 15, LineEdit::Replace, "1 -inf 0",
       "line 15 should be corner 2 of the 4 the refs line of surface 1 declares (a vertex index and two numbers)"},
      {"a corner index that is not whole, then one number", 15, LineEdit::Replace, "1.5 1",
       "line 15 should be corner 2 of the 4 the refs line of surface 1 declares (a vertex index and two numbers)"},
      {"a corner without its v", 15, LineEdit::Replace, "1 1",
       "line 15 should be corner 2 of the 4 the refs line of surface 1 declares (a vertex index and two numbers)"},
      {"a corner naming the vertex after the last", 16, LineEdit::Replace, "4 1 1",
       "line 16: corner 3 of surface 1 names vertex 4, but the model has vertices 0 to 3"},
      {"a corner naming a negative vertex", 21, LineEdit::Replace, "-1 0 0",
       "line 21: corner 1 of surface 2 names vertex -1, but the model has vertices 0 to 3"},
      {"the last corner line missing", 23, LineEdit::Delete, "",
       "line 23 should be corner 3 of the 3 the refs line of surface 2 declares (a vertex index and two numbers)"},
  };
  const std::string in = scratchFilePath("malformed.ac"), out = scratchFilePath("malformed.a3d");
  std::ofstream(in) << kSquare;
  const std::string converter = std::string(VELMORA_BIN_DIR) + "/velmora_convert";
  ProgramResult result = runCommand({converter, {in, out}, "", {}}, 10000);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  MeshFileData back;
  ASSERT_EQ(readMeshFile(out, back), 0);
  EXPECT_EQ(back.triangleCount(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(in) << editLine(kSquare, c.line, c.edit, c.with);
    std::ofstream(out) << "keep me";
    result = runCommand({converter, {in, out}, "", {}}, 10000);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "velmora_convert: " + in + ": the model file has a malformed line (" + c.detail + ")\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(out), "keep me");
  }
}

// What the reader takes as it did before malformed lines were refused: line ends of CR LF, tabs and
// extra spaces between the numbers, surfaces of other than 3 or 4 corners (dropped), no kids line.
TEST(ModelConverter, WellFormedVariantsReadAsTheModel) {
  const MeshFileData square = parse(kSquare);
  ASSERT_EQ(square.triangleCount(), 3u);
  std::string crlf;
  for (const char* c = kSquare; *c; ++c) crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
  const std::string spaced = editLine(editLine(kSquare, 7, LineEdit::Replace, " 1\t0  0 \t"), 16,
                                      LineEdit::Replace, "2 \t1\t1  ");
  std::string withDropped = editLine(kSquare, 10, LineEdit::Replace, "numsurf 4");
  withDropped = withDropped.substr(0, withDropped.rfind("kids")) +
                "SURF 0x10\nmat 0\nrefs 2\n0 0 0\n1 0 0\nSURF 0x10\nmat 1\nrefs 0\n";
  const std::string noKids = editLine(kSquare, 24, LineEdit::Delete);
  for (const std::string& text : {crlf, spaced, withDropped, noKids}) {
    SCOPED_TRACE(text);
    const MeshFileData mesh = parse(text);
    EXPECT_EQ(mesh.name, "square");
    EXPECT_EQ(mesh.positions, square.positions);
    EXPECT_EQ(mesh.indices, square.indices);
    EXPECT_EQ(mesh.texCoords, square.texCoords);
  }
}

// The input is read as a stream: a model of 24 MB, nearly all of it two-corner surfaces (which are
// dropped), converts without anything near the input's size ever being allocated.
TEST(ModelConverter, ALargeInputIsReadWithoutHoldingIt) {
  const std::string in = scratchFilePath("large.ac"), out = scratchFilePath("large.a3d");
  const long dropped = 750000;
  {
    std::ofstream text(in);
    text << "OBJECT poly\nname \"x\"\ncrease 30\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf " << dropped + 1 << "\n";
    for (long i = 0; i < dropped; ++i) text << "SURF 0\nmat 0\nrefs 2\n0 0 0\n1 0 0\n";
    text << "SURF 0\nmat 0\nrefs 3\n0 0 0\n1 1 0\n2 0 1\nkids 0\n";
  }
  testing::internal::CaptureStdout();
  int code;
  bool watched;
  size_t largest;
  {
    AllocationWatch watch;
    code = convertModel(in, out, 1, 0, 0);
    watched = watch.watching();
    largest = watch.largest();
  }
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, kConvertOk);
  if (watched) {
    EXPECT_LT(largest, size_t(1) << 20);
  }
  MeshFileData back;
  ASSERT_EQ(readMeshFile(out, back), 0);
  EXPECT_EQ(back.vertexCount(), 3u);
  EXPECT_EQ(back.triangleCount(), 1u);
  std::remove(in.c_str());
}

// A stop signal (SIGINT, SIGTERM, SIGHUP or SIGQUIT) while the converter writes its output ends it
// as the signal would end any program, and leaves neither its temporary file nor any change to an
// existing output behind. A second stop signal that comes while the first one's handler runs does
// not run the handler again: one of the two ends the converter.
TEST(ModelConverter, AStopSignalWhileWritingLeavesNoTemporaryFile) {
  const struct {
    const char* name;
    int signal;
    int meanwhile;
    bool outputExists;
  } cases[] = {{"SIGTERM, a new output", SIGTERM, 0, false},
               {"SIGINT, an existing output", SIGINT, 0, true},
               {"SIGHUP, a new output", SIGHUP, 0, false},
               {"SIGQUIT, an existing output", SIGQUIT, 0, true},
               {"SIGTERM, then SIGINT as its handler runs", SIGTERM, SIGINT, true},
               {"SIGQUIT, then SIGHUP as its handler runs", SIGQUIT, SIGHUP, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = tempPath(std::string("interrupted-") + std::to_string(c.signal) + "-" +
                                        std::to_string(c.meanwhile));
    mkdir(folder.c_str(), 0755);
    const std::string in = folder + "/m.ac", out = folder + "/m.a3d";
    std::ofstream(in) << kFixture;
    if (c.outputExists) std::ofstream(out) << "old contents";
    const std::string before = describePath(folder) + describePath(out);

    const SignalledRun run = runSignalledAt({std::string(VELMORA_BIN_DIR) + "/velmora_convert", in, out},
                                            SignalMoment::AtFirstFlush, c.signal, c.meanwhile, folder, 10000);
    ASSERT_TRUE(run.sent) << "the converter ended before it flushed its output";
    EXPECT_EQ(run.hiddenThen.size(), 1u) << "the temporary file beside the output as the signal came";
    EXPECT_EQ(run.removals, 1) << "the handler runs once";
    EXPECT_TRUE(WIFSIGNALED(run.status) && (WTERMSIG(run.status) == c.signal || WTERMSIG(run.status) == c.meanwhile))
        << "wait status " << run.status;
    EXPECT_EQ(hiddenNames(folder), std::set<std::string>());
    EXPECT_EQ(describePath(folder) + describePath(out), before);
  }
}

// The temporary file written beside the output fits wherever the output's name fits.
TEST(ModelConverter, OutputNamesAsLongAsTheFolderTakesConvert) {
  const std::string folder = tempPath("names");
  mkdir(folder.c_str(), 0755);
  const std::string in = folder + "/m.ac";
  std::ofstream(in) << kFixture;
  const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 16);
  const std::string before = describePath(folder);
  for (long length : {nameMax - 8, nameMax - 7, nameMax, nameMax + 1}) {
    SCOPED_TRACE(length);
    const std::string out = folder + "/" + std::string(size_t(length) - 4, 'n') + ".a3d";
    std::string reason;
    testing::internal::CaptureStdout();
    const int code = convertModel(in, out, 1, 0, 0, &reason);
    testing::internal::GetCapturedStdout();
    if (length > nameMax) {
      EXPECT_EQ(code, kConvertWriteFailed);
      EXPECT_EQ(reason, "File name too long");
    } else {
      EXPECT_EQ(code, kConvertOk) << reason;
      MeshFileData back;
      EXPECT_EQ(readMeshFile(out, back), 0);
      std::remove(out.c_str());
    }
    EXPECT_EQ(describePath(folder), before);  // no temporary file is left
  }
}
