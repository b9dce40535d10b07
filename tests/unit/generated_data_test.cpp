// The run folder made by the build: every image, font, mesh and the music the program reads, with
// the sizes, channels and properties their roles need.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/mesh_file.h"
#include "engine/png_file.h"
#include "platform/music_decoder.h"
#include "support/gl_test_window.h"
#include "support/run_program.h"
#include "support/scratch_files.h"
#include "support/signalled_run.h"

namespace {

const std::string kRun = VELMORA_RUN_DIR;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Width, height and channel count from a PNG file's header (colour type 2 = RGB, 6 = RGBA).
struct PngHeader {
  int width = 0, height = 0, bitDepth = 0, channels = 0;
};
PngHeader pngHeader(const std::string& path) {
  const std::string bytes = readFile(path);
  PngHeader h;
  if (bytes.size() < 33 || bytes.compare(12, 4, "IHDR") != 0) return h;
  auto u32 = [&](size_t at) {
    return int(uint8_t(bytes[at])) << 24 | int(uint8_t(bytes[at + 1])) << 16 | int(uint8_t(bytes[at + 2])) << 8 |
           int(uint8_t(bytes[at + 3]));
  };
  h.width = u32(16);
  h.height = u32(20);
  h.bitDepth = uint8_t(bytes[24]);
  h.channels = bytes[25] == 2 ? 3 : bytes[25] == 6 ? 4 : 0;
  return h;
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};
Pixels load(const std::string& name) {
  Pixels p;
  EXPECT_EQ(readPng(kRun + "/images/" + name, p.rgba, p.width, p.height), 0) << name;
  return p;
}

// Bounding box of the texels whose channel c exceeds a threshold: {x0, y0, x1, y1} (inclusive),
// or x1 < x0 when there is none. Limited to a rectangle.
struct Box {
  int x0, y0, x1, y1;
  bool empty() const { return x1 < x0; }
};
Box inkBox(const Pixels& p, int c, int threshold, int rx0, int ry0, int rx1, int ry1) {
  Box b{rx1 + 1, ry1 + 1, rx0 - 1, ry0 - 1};
  for (int y = std::max(0, ry0); y <= std::min(p.height - 1, ry1); ++y) {
    for (int x = std::max(0, rx0); x <= std::min(p.width - 1, rx1); ++x) {
      if (p.at(x, y)[c] <= threshold) continue;
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
  }
  return b;
}
Box inkBox(const Pixels& p, int c, int threshold) { return inkBox(p, c, threshold, 0, 0, p.width - 1, p.height - 1); }

bool bordersAre(const Pixels& p, int c, int value) {
  for (int i = 0; i < p.width; ++i) {
    if (p.at(i, 0)[c] != value || p.at(i, p.height - 1)[c] != value) return false;
  }
  for (int i = 0; i < p.height; ++i) {
    if (p.at(0, i)[c] != value || p.at(p.width - 1, i)[c] != value) return false;
  }
  return true;
}

}  // namespace

TEST(GeneratedData, EveryImageHasItsSizeAndChannels) {
  const std::tuple<const char*, int, int, int> images[] = {
      {"tarvish.png", 256, 256, 3},        {"tarvishnoiseb.png", 256, 256, 3},
      {"solidnoisebump.png", 256, 256, 3}, {"black.png", 128, 128, 3},
      {"white.png", 16, 16, 3},            {"bill.png", 128, 128, 3},
      {"billbig.png", 256, 256, 3},        {"bill_d2c_holes.png", 256, 256, 3},
      {"corvane.png", 512, 256, 4},        {"ek.png", 512, 256, 4},
      {"ZEPH512.png", 512, 512, 3},        {"ZEPH512b.png", 512, 512, 3},
      {"noisis2.png", 64, 64, 4},          {"noisis5.png", 64, 64, 4},
      {"oj.png", 512, 512, 4},             {"uz.png", 512, 512, 4},
      {"fonge3bb.png", 2048, 1024, 4},     {"font2.png", 1024, 1024, 4}};
  for (const auto& [name, width, height, channels] : images) {
    PngHeader h = pngHeader(kRun + "/images/" + name);
    EXPECT_EQ(h.width, width) << name;
    EXPECT_EQ(h.height, height) << name;
    EXPECT_EQ(h.channels, channels) << name;
    EXPECT_EQ(h.bitDepth, 8) << name;
  }
  // The cube map's faces: black on five, bill on +Z, all square and of one size.
  PngHeader black = pngHeader(kRun + "/images/black.png"), bill = pngHeader(kRun + "/images/bill.png");
  EXPECT_EQ(black.width, black.height);
  EXPECT_EQ(bill.width, black.width);
  EXPECT_EQ(bill.height, black.height);
}

TEST(GeneratedData, SurfaceTexturesTileAndShowDetail) {
  for (const char* name : {"tarvish.png", "tarvishnoiseb.png", "solidnoisebump.png"}) {
    Pixels p = load(name);
    ASSERT_EQ(p.width, 256);
    // The step across the wrap (last column to first, last row to first) is no larger than the
    // typical step between neighbours inside the image.
    double inside = 0, wrapX = 0, wrapY = 0, sum = 0, sumSq = 0;
    for (int i = 0; i < 256; ++i) {
      inside += std::abs(p.at(100, i)[1] - p.at(101, i)[1]) + std::abs(p.at(i, 100)[1] - p.at(i, 101)[1]);
      wrapX += std::abs(p.at(255, i)[1] - p.at(0, i)[1]);
      wrapY += std::abs(p.at(i, 255)[1] - p.at(i, 0)[1]);
    }
    EXPECT_LT(wrapX, inside * 1.0) << name;
    EXPECT_LT(wrapY, inside * 1.0) << name;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
      sum += p.rgba[i + 1];
      sumSq += double(p.rgba[i + 1]) * p.rgba[i + 1];
    }
    const double n = 256.0 * 256.0, mean = sum / n, deviation = std::sqrt(sumSq / n - mean * mean);
    EXPECT_GT(mean, 70) << name;
    EXPECT_LT(mean, 180) << name;
    EXPECT_GT(deviation, std::string(name) == "solidnoisebump.png" ? 45 : 15) << name;
  }
}

TEST(GeneratedData, SpotsAndHalosFallOffToBlackBorders) {
  Pixels black = load("black.png"), white = load("white.png");
  EXPECT_TRUE(std::all_of(black.rgba.begin(), black.rgba.end(), [&, i = 0](uint8_t v) mutable {
    return (i++ % 4 == 3) ? v == 255 : v == 0;
  }));
  EXPECT_TRUE(std::all_of(white.rgba.begin(), white.rgba.end(), [](uint8_t v) { return v == 255; }));
  for (const char* name : {"bill.png", "billbig.png", "bill_d2c_holes.png"}) {
    Pixels p = load(name);
    const int c = p.width / 2;
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(bordersAre(p, k, 0)) << name;
    EXPECT_GT(p.at(c, c)[0], 200) << name;
    // Falls off: a quarter of the way out is darker than the centre and brighter than the rim.
    EXPECT_LT(p.at(c + p.width / 8, c)[0], p.at(c, c)[0]) << name;
  }
  // The holed halo has dark holes inside its bright disc.
  Pixels holes = load("bill_d2c_holes.png");
  int dark = 0;
  for (int y = 64; y < 192; ++y) {
    for (int x = 64; x < 192; ++x) {
      float r = std::hypot(x - 128.0f, y - 128.0f);
      if (r < 64 && holes.at(x, y)[0] < 20) ++dark;
    }
  }
  EXPECT_GT(dark, 200);
}

TEST(GeneratedData, CreditAndTitleImagesKeepTheirContentInPlace) {
  // Light text on alpha 0 (credits) or on black (titles), inside the part the scenes show.
  struct Case {
    const char* name;
    int channel;          // 3 alpha, 0 red
    float u0, v0, u1, v1; // where the content must be
  } cases[] = {{"corvane.png", 3, 0.05f, 0.1f, 0.95f, 0.9f}, {"ek.png", 3, 0.05f, 0.1f, 0.95f, 0.9f},
               {"oj.png", 3, 0.31f, 0.39f, 0.69f, 0.61f},     {"uz.png", 3, 0.31f, 0.39f, 0.69f, 0.61f},
               {"ZEPH512.png", 0, 0.3f, 0.4f, 0.7f, 0.6f},     {"ZEPH512b.png", 0, 0.3f, 0.4f, 0.7f, 0.6f}};
  for (const Case& c : cases) {
    Pixels p = load(c.name);
    Box ink = inkBox(p, c.channel, c.name[0] == 'Z' ? 40 : 0);
    ASSERT_FALSE(ink.empty()) << c.name;
    EXPECT_GE(ink.x0, int(c.u0 * p.width)) << c.name;
    EXPECT_LE(ink.x1, int(c.u1 * p.width)) << c.name;
    EXPECT_GE(ink.y0, int(c.v0 * p.height)) << c.name;
    EXPECT_LE(ink.y1, int(c.v1 * p.height)) << c.name;
    // Wide enough to read: at least a third of the allowed width.
    EXPECT_GT(ink.x1 - ink.x0, int((c.u1 - c.u0) * p.width / 3)) << c.name;
    if (c.channel == 3) {
      // Light content: every texel that shows at all is white.
      for (size_t i = 0; i < p.rgba.size(); i += 4) {
        if (p.rgba[i + 3] > 0) {
          ASSERT_EQ(p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2], 3 * 255) << c.name;
        }
      }
    }
  }
  // The b title glows: more lit texels than the sharp one. It is dim, as the scenes add it about
  // 25 times over: its brightest texel stays under half of white.
  auto lit = [](const Pixels& p) { return std::count_if(p.rgba.begin(), p.rgba.end(), [](uint8_t v) { return v > 20 && v < 255; }); };
  const Pixels glowing = load("ZEPH512b.png");
  EXPECT_GT(lit(glowing), lit(load("ZEPH512.png")) * 2);
  int brightest = 0;
  for (size_t i = 0; i < glowing.rgba.size(); i += 4)
    brightest = std::max({brightest, int(glowing.rgba[i]), int(glowing.rgba[i + 1]), int(glowing.rgba[i + 2])});
  EXPECT_LT(brightest, 128);
}

TEST(GeneratedData, ParticlesAreSoftWhiteBlobs) {
  Pixels a = load("noisis2.png"), b = load("noisis5.png");
  for (const Pixels* p : {&a, &b}) {
    EXPECT_TRUE(bordersAre(*p, 3, 0));
    EXPECT_GT(p->at(32, 32)[3], 100);
    EXPECT_EQ(p->at(32, 32)[0], 255);
    // Soft: many partly transparent texels.
    int partial = 0;
    for (size_t i = 3; i < p->rgba.size(); i += 4) partial += p->rgba[i] > 0 && p->rgba[i] < 200;
    EXPECT_GT(partial, 100);
  }
  EXPECT_NE(a.rgba, b.rgba);
}

TEST(GeneratedData, FontGlyphsSitInsideTheirGridBoxes) {
  struct Grid {
    const char* name;
    float offsetX, offsetY, stepX, stepY, boxW, boxH;
  } grids[] = {{"fonge3bb.png", 39, 30, 80, 58.5f, 58, 54}, {"font2.png", 43, 37, 62.4f, 57, 38, 55}};
  for (const Grid& g : grids) {
    Pixels p = load(g.name);
    size_t inkInside = 0;
    for (int c = 33; c < 127; ++c) {
      const int index = c - 32;
      const float cx = g.offsetX + (index % 16) * g.stepX, cy = g.offsetY + (index / 16) * g.stepY;
      // Search a region larger than the box; all ink must lie inside the box.
      Box ink = inkBox(p, 3, 0, int(cx - g.stepX / 2), int(cy - g.stepY / 2), int(cx + g.stepX / 2),
                       int(cy + g.stepY / 2));
      ASSERT_FALSE(ink.empty()) << g.name << " " << char(c);
      EXPECT_GE(ink.x0, cx - g.boxW / 2) << g.name << " " << char(c);
      EXPECT_LE(ink.x1 + 1, cx + g.boxW / 2) << g.name << " " << char(c);
      EXPECT_GE(ink.y0, cy - g.boxH / 2) << g.name << " " << char(c);
      EXPECT_LE(ink.y1 + 1, cy + g.boxH / 2) << g.name << " " << char(c);
      // Capitals and digits are centred on the cell centre, except the loading font's letters of
      // "Loading...", which are moved to fit the loading frame.
      const bool fitted = std::string(g.name) == "font2.png" && std::string("Loading.").find(char(c)) != std::string::npos;
      if (!fitted && ((c >= 'A' && c <= 'Z' && c != 'Q' && c != 'J') || (c >= '0' && c <= '9'))) {
        EXPECT_NEAR((ink.x0 + ink.x1 + 1) / 2.0f, cx, 1.5f) << g.name << " " << char(c);
        EXPECT_NEAR((ink.y0 + ink.y1 + 1) / 2.0f, cy, 1.5f) << g.name << " " << char(c);
      }
      inkInside += size_t((ink.x1 - ink.x0 + 1) * (ink.y1 - ink.y0 + 1));
    }
    // The space cell and every texel outside the glyph rows are fully transparent, and colour is white.
    EXPECT_TRUE(inkBox(p, 3, 0, 0, 0, int(g.offsetX + g.stepX / 2) - 1, int(g.offsetY + g.stepY / 2) - 1).empty());
    EXPECT_TRUE(inkBox(p, 3, 0, 0, int(g.offsetY + 6.5f * g.stepY), p.width - 1, p.height - 1).empty());
    EXPECT_TRUE(std::all_of(p.rgba.begin(), p.rgba.end(), [i = 0](uint8_t v) mutable { return i++ % 4 == 3 || v == 255; }));
    EXPECT_GT(inkInside, 0u);
  }
}

namespace {

// Edges of the mesh with vertices welded by position: each directed edge of a closed, consistently
// wound mesh appears exactly once, and its reverse exactly once.
bool closedAndConsistent(const MeshFileData& mesh) {
  auto key = [&](uint32_t v) {
    const float* p = &mesh.positions[size_t(v) * 3];
    return std::make_tuple(std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4));
  };
  std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> edges;
  for (size_t t = 0; t < mesh.triangleCount(); ++t) {
    for (int k = 0; k < 3; ++k) ++edges[{key(mesh.indices[t * 3 + k]), key(mesh.indices[t * 3 + (k + 1) % 3])}];
  }
  for (const auto& [edge, count] : edges) {
    if (count != 1) return false;
    auto reverse = edges.find({edge.second, edge.first});
    if (reverse == edges.end() || reverse->second != 1) return false;
  }
  return !edges.empty();
}

// Signed volume: positive when the triangles are counter-clockwise seen from outside.
double signedVolume(const MeshFileData& mesh) {
  double volume = 0;
  for (size_t t = 0; t < mesh.triangleCount(); ++t) {
    const float* a = &mesh.positions[size_t(mesh.indices[t * 3]) * 3];
    const float* b = &mesh.positions[size_t(mesh.indices[t * 3 + 1]) * 3];
    const float* c = &mesh.positions[size_t(mesh.indices[t * 3 + 2]) * 3];
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
  }
  return volume;
}

}  // namespace

TEST(GeneratedData, MeshesLoadClosedAndFacingOutward) {
  for (const char* name : {"cube", "cubec"}) {
    MeshFileData cube;
    ASSERT_EQ(readMeshFile(kRun + "/models/" + name + ".a3d", cube), 0) << name;
    EXPECT_EQ(cube.vertexCount(), 24u);
    EXPECT_EQ(cube.triangleCount(), 12u);
    EXPECT_TRUE(closedAndConsistent(cube)) << name;
    EXPECT_NEAR(signedVolume(cube), 8.0, 1e-5) << name;
    for (float v : cube.positions) EXPECT_EQ(std::fabs(v), 1.0f);
    // Flat faces: every triangle's normal is an axis pointing away from the centre.
    for (size_t t = 0; t < 12; ++t) {
      const float* a = &cube.positions[size_t(cube.indices[t * 3]) * 3];
      const float* b = &cube.positions[size_t(cube.indices[t * 3 + 1]) * 3];
      const float* c = &cube.positions[size_t(cube.indices[t * 3 + 2]) * 3];
      float n[3] = {(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                    (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                    (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
      float centroid[3] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
      EXPECT_GT(n[0] * centroid[0] + n[1] * centroid[1] + n[2] * centroid[2], 0) << name << " " << t;
    }
    // Each face maps the whole texture once.
    std::multiset<std::pair<float, float>> corners;
    for (size_t v = 0; v < 24; ++v) corners.insert({cube.texCoords[v * 2], cube.texCoords[v * 2 + 1]});
    for (auto corner : {std::make_pair(0.0f, 0.0f), {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
      EXPECT_EQ(corners.count(corner), 6u);
    }
  }
  MeshFileData bone;
  ASSERT_EQ(readMeshFile(kRun + "/models/boney.a3d", bone), 0);
  EXPECT_LE(bone.triangleCount(), 500u);
  EXPECT_GT(bone.triangleCount(), 100u);
  EXPECT_TRUE(closedAndConsistent(bone));
  EXPECT_GT(signedVolume(bone), 0.005);
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i < bone.positions.size(); ++i) {
    lo[i % 3] = std::min(lo[i % 3], bone.positions[i]);
    hi[i % 3] = std::max(hi[i % 3], bone.positions[i]);
  }
  EXPECT_NEAR(hi[1] - lo[1], 1.0f, 0.1f);  // about one unit long along y
  EXPECT_LT(hi[0] - lo[0], 0.6f);
  EXPECT_LT(hi[2] - lo[2], 0.6f);
  // Knobbly ends: the widest point near an end is well wider than the middle of the shaft.
  float middle = 0, end = 0;
  for (size_t v = 0; v < bone.vertexCount(); ++v) {
    const float* p = &bone.positions[v * 3];
    float r = std::hypot(p[0], p[2]);
    if (std::fabs(p[1]) < 0.05f) middle = std::max(middle, r);
    if (std::fabs(p[1]) > 0.3f) end = std::max(end, r);
  }
  EXPECT_GT(end, middle * 2);
}

TEST(GeneratedData, TheCommandLineConverterWritesTheSameMeshes) {
  const std::string out = testOutputDir() + "/generated_data_cube.a3d";
  ProgramResult result = runCommand({std::string(VELMORA_BIN_DIR) + "/velmora_convert",
                                     {std::string(VELMORA_SOURCE_DIR) + "/data/cube.ac", out}, "", {}},
                                    10000);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(out), readFile(kRun + "/models/cube.a3d"));
  result = runCommand({std::string(VELMORA_BIN_DIR) + "/velmora_convert", {"-positions", "7", "a", "b"}, "", {}}, 10000);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("usage"), std::string::npos);
}

namespace {

// The font the build gives the generator's groups that draw text.
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

ProgramLaunch generatorLaunch(const std::vector<std::string>& arguments) {
  return {std::string(VELMORA_BIN_DIR) + "/velmora_datagen", arguments, "", {}};
}

ProgramResult runGenerator(const std::vector<std::string>& arguments) {
  return runCommand(generatorLaunch(arguments), 30000);
}

}  // namespace

// Each group that draws text refuses a font it cannot read or render before it writes anything: its
// pictures would otherwise lack their text. A named pipe is refused without being opened for
// reading, which would wait for a writer for good: the wait is bounded, so such a hang fails here.
TEST(GeneratedData, TheGeneratorRefusesAFontItCannotReadOrRender) {
  const std::string notAFont = scratchFilePath("no_font.ttf"), pipe = freshScratchFilePath("font_pipe"),
                    folder = freshScratchFilePath("font_folder");
  std::ofstream(notAFont) << "not a font";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const struct {
    std::string font;
    std::string message;
  } fonts[] = {
      {notAFont, "cannot render with " + notAFont},
      {scratchFilePath("missing.ttf"), "cannot read " + scratchFilePath("missing.ttf") + " (No such file or directory)"},
      {pipe, "cannot read " + pipe + " (not a regular file)"},
      {folder, "cannot read " + folder + " (not a regular file)"},
  };
  for (const auto& f : fonts) {
    for (const char* group : {"images", "fonts", "bitmaps"}) {
      SCOPED_TRACE(std::string(group) + " " + f.font);
      const std::string out = scratchFilePath(std::string("no_font_") + group);
      ProgramResult result = runCommand(generatorLaunch({group, out, f.font}), 10000);
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, "velmora_datagen: " + f.message + "\n");
      EXPECT_EQ(describePath(out), "missing");
    }
  }
}

// A wrong command line gets the usage, which names the sources the models group reads, and
// nothing is made.
TEST(GeneratedData, TheGeneratorAnswersAWrongCommandLineWithItsUsage) {
  const std::string folder = scratchFilePath("wrong_command_line");
  const std::string data = std::string(VELMORA_SOURCE_DIR) + "/data";
  const std::vector<std::string> commandLines[] = {
      {"bogus", folder, kFont},  {"images", folder},         {"music"},
      {"images", "", kFont},     {"music", folder, "extra"}, {"models", folder, data + "/boney.ac", data + "/cube.ac"},
  };
  for (const auto& arguments : commandLines) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    ProgramResult result = runGenerator(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "usage: velmora_datagen images|fonts|bitmaps FOLDER FONT | models FOLDER DATA | music FOLDER\n"
              "models converts DATA/cube.ac, DATA/cubec.ac and DATA/boney.ac (no other file of DATA); it reads "
              "them all before it writes any\n");
    EXPECT_EQ(describePath(folder), "missing");
  }
}

// A folder the generator cannot write in is refused before any work, once, with the system's reason,
// and left as it was. As root the generator runs as "nobody", so that permission bits hold.
TEST(GeneratedData, TheGeneratorRefusesAFolderItCannotWriteInAtOnce) {
  const std::string plain = scratchFilePath("plain_file"), closed = scratchFilePath("closed_folder");
  std::ofstream(plain) << "keep me";
  mkdir(closed.c_str(), 0555);
  // Copies of the model sources that anyone may read: the source tree may lie where "nobody" cannot.
  const std::string data = scratchFilePath("model_sources_anyone_may_read");
  mkdir(data.c_str(), 0755);
  chmod(data.c_str(), 0755);
  for (const char* name : {"cube", "cubec", "boney"}) {
    const std::string copy = data + "/" + name + ".ac";
    std::ofstream(copy) << readFile(std::string(VELMORA_SOURCE_DIR) + "/data/" + name + ".ac");
    chmod(copy.c_str(), 0644);
  }
  const struct {
    std::string folder;
    std::string watched;  // what must stay as it was
    const char* reason;
  } folders[] = {
      {plain, plain, "Not a directory"},
      {plain + "/images", plain, "Not a directory"},
      {closed, closed, "Permission denied"},
      {closed + "/images", closed, "Permission denied"},
  };
  const std::vector<std::string> groups[] = {{"images", kFont}, {"music"}, {"models", data}};
  for (const auto& group : groups) {
    for (const auto& f : folders) {
      SCOPED_TRACE(group[0] + " " + f.folder);
      std::vector<std::string> arguments = {group[0], f.folder};
      arguments.insert(arguments.end(), group.begin() + 1, group.end());
      const std::string before = describePath(f.watched);
      ProgramResult result = runCommand(withoutRootPrivileges(generatorLaunch(arguments)), 20000);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, "velmora_datagen: cannot write in " + f.folder + " (" + f.reason + ")\n");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(describePath(f.watched), before);
    }
  }
  chmod(closed.c_str(), 0755);
}

// The models group reads all of its sources before it writes anything: one missing or cut off leaves
// the folder as it was. With all of them it writes the meshes of the run folder.
TEST(GeneratedData, TheModelsGroupReadsEverySourceBeforeWriting) {
  const std::string data = scratchFilePath("model_sources"), folder = scratchFilePath("model_files");
  mkdir(data.c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  for (const char* name : {"cube", "cubec"}) {
    std::ofstream(data + "/" + name + ".ac") << readFile(std::string(VELMORA_SOURCE_DIR) + "/data/" + name + ".ac");
  }
  std::ofstream(folder + "/cube.a3d") << "keep me";
  const std::string bone = readFile(std::string(VELMORA_SOURCE_DIR) + "/data/boney.ac");
  const struct {
    const char* name;
    bool present;  // boney.ac: missing, or its first 700 bytes
    std::string message;
  } cases[] = {
      {"the bone missing", false, "the model file cannot be opened (No such file or directory)"},
      {"the bone cut off", true,
       "the model file is cut off (it ends after 20 of the 249 vertices its numvert line declares)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.present) std::ofstream(data + "/boney.ac") << bone.substr(0, 700);
    const std::string before = describePath(folder) + describePath(folder + "/cube.a3d");
    ProgramResult result = runGenerator({"models", folder, data});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "velmora_datagen: " + data + "/boney.ac: " + c.message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(describePath(folder) + describePath(folder + "/cube.a3d"), before);
  }
  std::ofstream(data + "/boney.ac") << bone;
  ProgramResult result = runGenerator({"models", folder, data});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* name : {"cube", "cubec", "boney"}) {
    EXPECT_EQ(readFile(folder + "/" + name + ".a3d"), readFile(kRun + "/models/" + name + ".a3d")) << name;
  }
}

namespace {

// Runs the generator with each file it writes limited to `maxFileBytes`, as a disk that fills up cuts
// a file short. It starts with SIGXFSZ ignored, so that a write past the limit fails with EFBIG
// ("File too large") instead of ending it. This process has the limit only while it starts the
// generator, which inherits it.
ProgramResult runGeneratorWithFileSizeLimit(const std::vector<std::string>& arguments, rlim_t maxFileBytes) {
  struct rlimit own {};
  getrlimit(RLIMIT_FSIZE, &own);
  ProgramLaunch launch = generatorLaunch(arguments);
  launch.ignoredSignals = {SIGXFSZ};
  const struct rlimit limited = {maxFileBytes, own.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limited);
  RunningProgram generator(launch);
  setrlimit(RLIMIT_FSIZE, &own);
  return generator.wait(60000);
}

std::set<std::string> entriesOf(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

}  // namespace

namespace {

// A group of the generator and the files it writes, in the order it writes them.
struct GroupFiles {
  std::string group;
  std::vector<std::string> inputs;  // the arguments after the folder
  std::string runFolder;            // where the build puts the group's files
  std::vector<std::string> files;
};

std::vector<GroupFiles> groupFiles() {
  return {
      {"images", {kFont}, "images",
       {"tarvish.png", "tarvishnoiseb.png", "solidnoisebump.png", "black.png", "white.png", "bill.png",
        "billbig.png", "bill_d2c_holes.png", "corvane.png", "ek.png", "ZEPH512.png", "ZEPH512b.png",
        "noisis2.png", "noisis5.png", "oj.png", "uz.png"}},
      {"fonts", {kFont}, "images", {"fonge3bb.png", "font2.png"}},
      {"bitmaps", {kFont}, "resources", {"bitmap1012.bmp", "bitmap1013.bmp"}},
      {"models", {std::string(VELMORA_SOURCE_DIR) + "/data"}, "models", {"cube.a3d", "cubec.a3d", "boney.a3d"}},
      {"music", {}, "music", {"velmora.mp3"}},
  };
}

// The message of a group that cannot write `path`; the models group reports as the model converter does.
std::string cannotWrite(const std::string& group, const std::string& path, const std::string& reason) {
  return group == "models" ? "velmora_datagen: " + path + ": the output file cannot be written (" + reason + ")\n"
                           : "velmora_datagen: cannot write " + path + " (" + reason + ")\n";
}

}  // namespace

// A group stops at the first file it cannot write (here one past a size limit, as on a full disk):
// the files before it are written whole, that file and those after it not at all, no temporary file
// is left, and the message names the file and the system's reason. The limits are chosen against the
// sizes of the build's files so that a file that would fit follows the one that does not.
TEST(GeneratedData, AGroupStopsAtTheFirstFileItCannotWriteAndLeavesNoPartOfIt) {
  const std::map<std::string, rlim_t> maxFileBytes = {
      {"images", 75000}, {"fonts", 60000}, {"bitmaps", 100000}, {"models", 2000}, {"music", 1000000}};
  for (const GroupFiles& g : groupFiles()) {
    SCOPED_TRACE(g.group);
    const std::string folder = freshScratchFilePath("limited_" + g.group);
    std::vector<std::string> arguments = {g.group, folder};
    arguments.insert(arguments.end(), g.inputs.begin(), g.inputs.end());
    const rlim_t limit = maxFileBytes.at(g.group);
    ProgramResult result = runGeneratorWithFileSizeLimit(arguments, limit);

    std::map<std::string, std::string> written;
    std::string failing;
    for (const std::string& name : g.files) {
      const std::string built = readFile(kRun + "/" + g.runFolder + "/" + name);
      if (built.size() > limit) {
        failing = name;
        break;
      }
      written[name] = built;
    }
    ASSERT_NE(failing, "") << "the limit cuts none of the group's files";
    const std::string failingPath = folder + "/" + failing;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, cannotWrite(g.group, failingPath, "File too large"));
    std::set<std::string> expectedEntries;
    for (const auto& [name, bytes] : written) expectedEntries.insert(name);
    EXPECT_EQ(entriesOf(folder), expectedEntries);
    for (const auto& [name, bytes] : written) EXPECT_TRUE(readFile(folder + "/" + name) == bytes) << name;
  }
}

// Whichever of its files a group cannot write (here a folder stands in its place), the group stops
// there: the files before it are written whole, none after it, and the message names it. The music
// group writes one file, which the test above makes fail.
TEST(GeneratedData, AGroupStopsAtWhicheverFileItCannotWrite) {
  for (const GroupFiles& g : groupFiles()) {
    for (size_t failing = 0; failing < g.files.size() && g.group != "music"; ++failing) {
      SCOPED_TRACE(g.group + " " + g.files[failing]);
      const std::string folder = freshScratchFilePath("blocked_" + g.group);
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      const std::string blocked = folder + "/" + g.files[failing];
      ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
      const std::string before = describePath(blocked);
      std::vector<std::string> arguments = {g.group, folder};
      arguments.insert(arguments.end(), g.inputs.begin(), g.inputs.end());
      const ProgramResult result = runCommand(generatorLaunch(arguments), 30000);
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, cannotWrite(g.group, blocked, "a folder"));
      const std::set<std::string> expectedEntries(g.files.begin(), g.files.begin() + long(failing) + 1);
      EXPECT_EQ(entriesOf(folder), expectedEntries);
      for (size_t i = 0; i < failing; ++i) {
        EXPECT_TRUE(readFile(folder + "/" + g.files[i]) == readFile(kRun + "/" + g.runFolder + "/" + g.files[i]))
            << g.files[i];
      }
      EXPECT_EQ(describePath(blocked), before) << "the folder in the way is left as it was";
    }
  }
}

// A stop signal (SIGINT, SIGTERM, SIGHUP or SIGQUIT) while a group writes a file ends the generator
// as the signal would end any program, and leaves neither the temporary file nor any change to the
// existing file of that name behind. The music group synthesises on threads of its own before it
// writes anything: the signal taken by one of them, while no temporary file exists, runs the
// handler there and ends the generator just the same.
TEST(GeneratedData, AStopSignalEndsTheGeneratorLeavingNoTemporaryFile) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;  // after the folder
    std::string file;                    // the first file the group writes
    SignalMoment moment;
    int signal;
  } cases[] = {
      {"images, SIGTERM as it writes", {"images", kFont}, "tarvish.png", SignalMoment::AtFirstFlush, SIGTERM},
      {"images, SIGINT as it writes", {"images", kFont}, "tarvish.png", SignalMoment::AtFirstFlush, SIGINT},
      {"music, SIGTERM as it writes", {"music"}, "velmora.mp3", SignalMoment::AtFirstFlush, SIGTERM},
      {"music, SIGINT as it writes", {"music"}, "velmora.mp3", SignalMoment::AtFirstFlush, SIGINT},
      {"music, SIGTERM to a synthesis thread", {"music"}, "velmora.mp3", SignalMoment::ToFirstThread, SIGTERM},
      {"music, SIGINT to a synthesis thread", {"music"}, "velmora.mp3", SignalMoment::ToFirstThread, SIGINT},
      {"images, SIGHUP as it writes", {"images", kFont}, "tarvish.png", SignalMoment::AtFirstFlush, SIGHUP},
      {"fonts, SIGQUIT as it writes", {"fonts", kFont}, "fonge3bb.png", SignalMoment::AtFirstFlush, SIGQUIT},
      {"models, SIGHUP as it writes", {"models", std::string(VELMORA_SOURCE_DIR) + "/data"}, "cube.a3d",
       SignalMoment::AtFirstFlush, SIGHUP},
      {"bitmaps, SIGQUIT as it writes", {"bitmaps", kFont}, "bitmap1012.bmp", SignalMoment::AtFirstFlush, SIGQUIT},
      {"music, SIGQUIT as it writes", {"music"}, "velmora.mp3", SignalMoment::AtFirstFlush, SIGQUIT},
      {"music, SIGHUP to a synthesis thread", {"music"}, "velmora.mp3", SignalMoment::ToFirstThread, SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = freshScratchFilePath("stopped_" + c.arguments[0]), file = folder + "/" + c.file;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::ofstream(file) << "old contents";
    const std::string before = describePath(folder) + describePath(file);
    std::vector<std::string> command = {std::string(VELMORA_BIN_DIR) + "/velmora_datagen", c.arguments[0], folder};
    command.insert(command.end(), c.arguments.begin() + 1, c.arguments.end());

    const SignalledRun run = runSignalledAt(command, c.moment, c.signal, 0, folder, 60000);
    ASSERT_TRUE(run.sent) << "the generator ended before the moment came";
    EXPECT_FALSE(run.timedOut);
    const bool writing = c.moment == SignalMoment::AtFirstFlush;
    if (writing) {
      ASSERT_EQ(run.hiddenThen.size(), 1u) << "the temporary file beside " << c.file << " as the signal came";
      EXPECT_EQ(run.hiddenThen.begin()->rfind("." + c.file + ".", 0), 0u) << *run.hiddenThen.begin();
    } else {
      EXPECT_EQ(run.hiddenThen, std::set<std::string>());
    }
    EXPECT_EQ(run.takenByAStartedThread, !writing);
    EXPECT_EQ(run.raises, 1) << "the handler runs once and ends the generator by the signal";
    EXPECT_EQ(run.removals, writing ? 1 : 0);
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << "wait status " << run.status;
    EXPECT_EQ(hiddenNames(folder), std::set<std::string>());
    EXPECT_EQ(describePath(folder) + describePath(file), before);
  }
}

TEST(GeneratedData, TheMusicDecodesToTheWholeDemo) {
  std::unique_ptr<music::StreamDecoder> decoder;
  ASSERT_EQ(music::StreamDecoder::open((kRun + "/music/velmora.mp3").c_str(), &decoder), music::Ok);
  EXPECT_EQ(decoder->sampleRate(), 44100);
  EXPECT_EQ(decoder->channels(), 2);
  EXPECT_GE(decoder->lengthMs(), 263500u);
  EXPECT_LT(decoder->lengthMs(), 270000u);
  // Sound (not silence) at the start of the beat section and near the end of the demo, and a
  // difference between the two channels (stereo pads).
  for (double seconds : {20.0, 150.0, 262.0}) {
    std::vector<int16_t> pcm(44100 * 2);
    decoder->render(uint64_t(seconds * 44100), pcm.data(), 44100);
    double energy = 0, sideEnergy = 0;
    for (size_t i = 0; i < pcm.size(); i += 2) {
      energy += double(pcm[i]) * pcm[i];
      sideEnergy += double(pcm[i] - pcm[i + 1]) * (pcm[i] - pcm[i + 1]);
    }
    EXPECT_GT(std::sqrt(energy / 44100), 500) << seconds;
    EXPECT_GT(sideEnergy, 0) << seconds;
  }
}

TEST(GeneratedData, TheMusicBeatsAt128BeatsPerMinuteFromTimeZero) {
  std::unique_ptr<music::StreamDecoder> decoder;
  ASSERT_EQ(music::StreamDecoder::open((kRun + "/music/velmora.mp3").c_str(), &decoder), music::Ok);
  // Beats every 60/128 s from 0; the kick plays on every beat from 15 s on. Sound energy right after
  // each beat of 30 .. 60 s is far above the energy just before it; on a grid shifted by a quarter
  // beat it is not.
  const double beat = 60.0 / 128.0;
  auto energy = [&](double from, double seconds) {
    std::vector<int16_t> pcm(size_t(seconds * 44100) * 2);
    decoder->render(uint64_t(from * 44100), pcm.data(), pcm.size() / 2);
    double sum = 0;
    for (int16_t v : pcm) sum += double(v) * v;
    return sum;
  };
  auto ratio = [&](double shift) {
    double after = 0, before = 0;
    for (int k = 64; k < 128; ++k) {
      const double t = k * beat + shift;
      after += energy(t, 0.05);
      before += energy(t - 0.1, 0.05);
    }
    return after / before;
  };
  EXPECT_GT(ratio(0), 3.0);
  EXPECT_LT(ratio(beat / 4), 1.5);
}
