// The concrete demo's start-up on a working folder of the test's own (only a few images present):
// progress lines, the textures that load and their mipmap chains with and without the framebuffer
// extension, the cube map, the pool, the scenes of its list registered and scheduled; and the grain
// texture with its overlay.
#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/capabilities.h"
#include "engine/png_file.h"
#include "engine/render_target_pool.h"
#include "engine/texture_manager.h"
#include "framework/main_demo.h"
#include "framework/noise_overlay.h"
#include "framework/scene.h"
#include "hold_display.h"
#include "support/gl_test_window.h"
#include "working_folder.h"

namespace {

void writeFlatPng(const std::string& path, int size, std::array<uint8_t, 4> rgba) {
  std::vector<uint8_t> texels(static_cast<size_t>(size) * size * 4);
  for (size_t i = 0; i < texels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), texels.begin() + i);
  ASSERT_EQ(writePngRgba(path, size, size, texels.data()), 0);
}

// The smallest level of the bound texture's image target and its first texel; width 0 when the
// level does not exist.
struct Level {
  int width = 0;
  std::array<uint8_t, 4> texel{};
};
Level levelOf(GLenum imageTarget, int level) {
  Level result;
  glGetTexLevelParameteriv(imageTarget, level, GL_TEXTURE_WIDTH, &result.width);
  if (result.width == 1) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(imageTarget, level, GL_RGBA, GL_UNSIGNED_BYTE, result.texel.data());
  }
  return result;
}

std::vector<std::string> recordNames(TextureManager* textures) {
  std::vector<std::string> names;
  for (const TextureRecord& record : textures->records) names.push_back(record.name);
  return names;
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The CRC of PNG chunks.
uint32_t crc32(const uint8_t* bytes, size_t count) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) {
    c ^= bytes[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The lines of `text` that start with `prefix`, each with its line end.
std::string linesStartingWith(const std::string& text, const std::string& prefix) {
  std::string result;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(at, prefix.size(), prefix) == 0) result += text.substr(at, next - at);
    at = next;
  }
  return result;
}

// Number of lines of `text` that start with `prefix`.
int countLines(const std::string& text, const std::string& prefix) {
  int count = 0;
  for (size_t at = 0; at < text.size();) {
    count += text.compare(at, prefix.size(), prefix) == 0;
    const size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return count;
}

Scene* plainScene(MainDemo*, const std::string& key) { return new Scene(key); }

// The timeline key that the demo object's list gives no scene.
const char* const kKeyWithoutScene = "bordersWithme";

// A demo object whose list of scenes has a plain scene for every timeline key but one. What init
// does with the list does not depend on what the scenes draw, and the scene classes are the
// program's to list.
MainDemo* openDemo() {
  MainDemo* demo = new MainDemo(320, 240, 320, 240, true, 32, false, true, false);
  for (const DemoSpan& span : kDemoTimeline) {
    const bool withScene = std::string(span.key) != kKeyWithoutScene;
    demo->sceneList.push_back({span.key, withScene ? plainScene : nullptr});
  }
  return demo;
}

}  // namespace

TEST(MainDemoInit, LoadsWhatIsThereWithMipmapsOnBothPaths) {
  for (bool framebufferExtension : {true, false}) {
    SCOPED_TRACE(framebufferExtension ? "with framebuffer objects" : "without framebuffer objects");
    WorkingFolder folder(std::string("main_demo_init/") + (framebufferExtension ? "fbo" : "plain"));
    writeFlatPng("images/tarvish.png", 256, {100, 150, 200, 255});
    writeFlatPng("images/bill.png", 64, {250, 240, 230, 255});
    writeFlatPng("images/black.png", 64, {0, 0, 0, 255});

    MainDemo* demo = openDemo();
    const bool extensionPresent = hasFramebufferObjects;
    hasFramebufferObjects = framebufferExtension;
    testing::internal::CaptureStdout();
    EXPECT_EQ(demo->init(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    hasFramebufferObjects = extensionPresent;

    EXPECT_EQ(out.rfind("demo init start.\n", 0), 0u) << out;
    ASSERT_GE(out.size(), 7u);
    EXPECT_EQ(out.substr(out.size() - 7), "start.\n") << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;  // music off: no file, no warning

    // Missing images are not registered; the font record is the base's own.
    std::vector<std::string> names = recordNames(demo->textures);
    names.erase(std::remove(names.begin(), names.end(), "basicOutputFont"), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"tarvish", "black", "bill", "dynamicNoise", "cubemap.bill"}));

    glBindTexture(GL_TEXTURE_2D, demo->textures->textureId("tarvish"));
    Level smallest = levelOf(GL_TEXTURE_2D, 8);  // 256 down to 1
    EXPECT_EQ(smallest.width, 1);
    EXPECT_EQ(smallest.texel, (std::array<uint8_t, 4>{100, 150, 200, 255}));

    glBindTexture(GL_TEXTURE_CUBE_MAP, demo->textures->textureId("cubemap.bill"));
    Level front = levelOf(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 6);  // 64 down to 1
    EXPECT_EQ(front.width, 1);
    EXPECT_EQ(front.texel, (std::array<uint8_t, 4>{250, 240, 230, 255}));
    Level side = levelOf(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 6);
    EXPECT_EQ(side.width, 1);
    EXPECT_EQ(side.texel, (std::array<uint8_t, 4>{0, 0, 0, 255}));

    ASSERT_NE(demo->renderTargets, nullptr);
    EXPECT_EQ(demo->renderTargets->count, 10);
    EXPECT_EQ(demo->renderTargets->fullWidth, 512);
    EXPECT_EQ(demo->renderTargets->areaWidth, 320);
    ASSERT_NE(demo->noiseBuffer, nullptr);

    // Every scene of the list is registered and scheduled once; the key without one adds neither.
    EXPECT_EQ(demo->realSceneCount, kDemoSceneCount - 1);
    EXPECT_EQ(static_cast<int>(demo->spans.size()), kDemoSceneCount - 1);
    EXPECT_EQ(demo->findScene(kKeyWithoutScene), nullptr);
    for (const SceneSpan& span : demo->spans) EXPECT_NE(span.scene->name, kKeyWithoutScene);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 240);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete demo;
  }
}

// Every image that does not load is named on its own line with the reason, in loading order, and the
// rest loads and the demo goes on: damaged, empty, a link loop, a folder, unreadable, a named pipe
// (which must not block the start), missing and an image too large to hold. A file that cannot be
// opened says why. A cube-map face that fails is the file named in the cube map's line.
TEST(MainDemoInit, ReportsEachImageThatFailsToLoad) {
  WorkingFolder folder("main_demo_init/failing_images");
  const struct {
    const char* name;
    const char* file;
  } textures[] = {
      {"tarvish", "tarvish"},     {"planartexture", "tarvishnoiseb"}, {"solidnoisebump", "solidnoisebump"},
      {"black", "black"},         {"white", "white"},                 {"bill", "bill"},
      {"billbig", "billbig"},     {"bill_d2ch", "bill_d2c_holes"},    {"corvane", "corvane"},
      {"ek", "ek"},               {"zeph", "ZEPH512"},                {"mustis2", "noisis2"},
      {"mustis5", "noisis5"},     {"zephb", "ZEPH512b"},              {"oj", "oj"},
      {"uz", "uz"},
  };
  for (const auto& texture : textures) {
    writeFlatPng(std::string("images/") + texture.file + ".png", 4, {1, 2, 3, 255});
  }
  enum class Damage { kTruncated, kEmpty, kLinkLoop, kFolder, kUnreadable, kPipe, kMissing, kHugeHeader };
  const struct {
    const char* file;
    Damage damage;
    const char* message;
  } damaged[] = {
      {"tarvishnoiseb", Damage::kTruncated, "General error while reading the image."},
      {"black", Damage::kLinkLoop, "File open failed: Too many levels of symbolic links."},
      {"white", Damage::kEmpty, "Image format not supported."},
      {"billbig", Damage::kFolder, "File open failed: not a regular file."},
      {"corvane", Damage::kUnreadable, "File open failed: Permission denied."},
      {"ek", Damage::kPipe, "File open failed: not a regular file."},
      {"noisis5", Damage::kMissing, "File open failed: No such file or directory."},
      {"oj", Damage::kHugeHeader, "Not enough memory to read or store the image."},
  };
  // Permissions do not hold for root, who reads the unreadable file like any other.
  const bool permissionsHold = geteuid() != 0;
  std::string expected;
  std::vector<std::string> failing;
  for (const auto& c : damaged) {
    const std::string path = std::string("images/") + c.file + ".png";
    std::vector<uint8_t> bytes = readFileBytes(path);
    std::filesystem::remove(path);
    switch (c.damage) {
      case Damage::kTruncated:
        bytes.resize(bytes.size() - 20);
        ASSERT_TRUE(writeFileBytes(path, bytes));
        break;
      case Damage::kEmpty: ASSERT_TRUE(writeFileBytes(path, {})); break;
      case Damage::kLinkLoop:  // a link to itself
        ASSERT_EQ(symlink((std::string(c.file) + ".png").c_str(), path.c_str()), 0);
        break;
      case Damage::kFolder: std::filesystem::create_directory(path); break;
      case Damage::kUnreadable:
        ASSERT_TRUE(writeFileBytes(path, bytes));
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        break;
      case Damage::kPipe: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
      case Damage::kMissing: break;
      case Damage::kHugeHeader: {
        // A header claiming 65536 x 65536 texels.
        for (int at : {16, 20}) bytes[at + 1] = 1, bytes[at + 2] = 0, bytes[at + 3] = 0;
        const uint32_t crc = crc32(bytes.data() + 12, 17);  // chunk type and data
        for (int k = 0; k < 4; ++k) bytes[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
        ASSERT_TRUE(writeFileBytes(path, bytes));
        break;
      }
    }
    if (c.damage == Damage::kUnreadable && !permissionsHold) continue;
    failing.push_back(c.file);
    expected += std::string("ERROR: image ./") + path + " not loaded: " + c.message + "\n";
  }
  // The cube map's faces are black.png but for bill.png (+Z): the first black.png face fails.
  expected += "ERROR: cube map face ./images/black.png not loaded: "
              "File open failed: Too many levels of symbolic links.\n";

  MainDemo* demo = openDemo();
  testing::internal::CaptureStdout();
  EXPECT_EQ(demo->init(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(linesStartingWith(out, "ERROR: image ") + linesStartingWith(out, "ERROR: cube map"), expected);
  EXPECT_EQ(out.rfind("demo init start.\n", 0), 0u);
  std::vector<std::string> loaded, expectedLoaded;
  for (const auto& texture : textures) {
    if (demo->textures->textureId(texture.name) != kUnknownTextureId) loaded.push_back(texture.name);
    const bool fails = std::find(failing.begin(), failing.end(), texture.file) != failing.end();
    if (!fails) expectedLoaded.push_back(texture.name);
  }
  EXPECT_EQ(loaded, expectedLoaded);
  EXPECT_EQ(demo->textures->textureId("cubemap.bill"), kUnknownTextureId);
  delete demo;

  // Without any image the first face, a black.png, is the one the cube map names.
  WorkingFolder empty("main_demo_init/no_images");
  demo = openDemo();
  testing::internal::CaptureStdout();
  demo->init();
  const std::string bare = testing::internal::GetCapturedStdout();
  EXPECT_EQ(countLines(bare, "ERROR: image ./images/"), 16) << bare;
  EXPECT_EQ(linesStartingWith(bare, "ERROR: cube map"),
            "ERROR: cube map face ./images/black.png not loaded: "
            "File open failed: No such file or directory.\n");
  delete demo;
}

// On the generated data every one of the sixteen images is there and loads under its name: the
// table below is the demo's texture list written out independently (name, file), and each name must
// give a texture of its own, from that file, of the file's size.
TEST(MainDemoInit, EveryTextureOfTheListLoadsFromTheGeneratedData) {
  const struct {
    const char* name;
    const char* file;
  } list[16] = {
      {"tarvish", "tarvish.png"},          {"planartexture", "tarvishnoiseb.png"},
      {"solidnoisebump", "solidnoisebump.png"}, {"black", "black.png"},
      {"white", "white.png"},              {"bill", "bill.png"},
      {"billbig", "billbig.png"},          {"bill_d2ch", "bill_d2c_holes.png"},
      {"corvane", "corvane.png"},          {"ek", "ek.png"},
      {"zeph", "ZEPH512.png"},             {"mustis2", "noisis2.png"},
      {"mustis5", "noisis5.png"},          {"zephb", "ZEPH512b.png"},
      {"oj", "oj.png"},                    {"uz", "uz.png"},
  };
  const std::string run = VELMORA_RUN_DIR;
  ASSERT_TRUE(std::filesystem::exists(run + "/images/tarvish.png")) << "no generated data in " << run;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(run);
  MainDemo* demo = openDemo();
  testing::internal::CaptureStdout();
  demo->init();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(linesStartingWith(out, "ERROR"), "") << out;
  std::vector<GLuint> ids;
  for (const auto& entry : list) {
    SCOPED_TRACE(entry.name);
    const std::string path = std::string("./images/") + entry.file;
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    const GLuint id = demo->textures->textureId(entry.name);
    EXPECT_NE(id, kUnknownTextureId);
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), id) == ids.end()) << "two names share a texture";
    ids.push_back(id);
    const TextureRecord* record = demo->textures->find(entry.name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fileName, path);
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_EQ(readPng(path, pixels, width, height), 0);
    EXPECT_EQ(record->width, width);
    EXPECT_EQ(record->height, height);
  }
  delete demo;
  std::filesystem::current_path(previous);
}

TEST(GrainOverlay, UploadsTheFrameGrainAndLeavesTheProjection) {
  WorkingFolder folder("main_demo_init/grain");
  MainDemo* demo = openDemo();
  createNoiseTexture(*demo);
  TextureRecord* record = demo->textures->find("dynamicNoise");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, kNoiseSize);
  EXPECT_EQ(record->height, kNoiseSize);

  std::vector<unsigned char> expected(kNoiseSize * kNoiseSize * 4), uploaded(expected.size());
  updateNoiseTexture(*demo, 123456);
  fillGrainNoise(expected.data(), 123456);
  demo->textures->readPixels("dynamicNoise", uploaded.data());
  EXPECT_EQ(uploaded, expected);

  // The overlay over a white window under the loading screen's projection.
  glViewport(0, 0, 320, 240);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, 1.333, 0.1, 1000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(3, 4, 5);  // whatever the modelview holds comes back
  GLfloat projectionBefore[16], modelviewBefore[16], projectionAfter[16], modelviewAfter[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  drawNoiseOverlay(*demo);
  glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
  EXPECT_TRUE(std::equal(projectionBefore, projectionBefore + 16, projectionAfter));
  EXPECT_TRUE(std::equal(modelviewBefore, modelviewBefore + 16, modelviewAfter));
  GLint blendSource = 0;
  glGetIntegerv(GL_BLEND_SRC, &blendSource);
  EXPECT_EQ(blendSource, GL_SRC_ALPHA);

  TestImage image = readBackBuffer(0, 0, 320, 240);
  writeTestPicture("grain_overlay_on_white", image);
  // White under deep blue of alpha up to 31/255: blue stays, red and green drop by at most
  // 31/255 * (255 - 8) = 30; most pixels barely change and some visibly do.
  int tooDark = 0, notBlue = 0, grainy = 0;
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    tooDark += image.rgba[i] < 224 || image.rgba[i + 1] < 224;
    notBlue += image.rgba[i + 2] != 255;
    grainy += image.rgba[i] < 240;
  }
  EXPECT_EQ(tooDark, 0);
  EXPECT_EQ(notBlue, 0);
  EXPECT_GT(grainy, 320 * 240 / 50);
  EXPECT_LT(grainy, 320 * 240 / 2);

  // The next millisecond gives other grain.
  updateNoiseTexture(*demo, 123457);
  glClear(GL_COLOR_BUFFER_BIT);
  drawNoiseOverlay(*demo);
  EXPECT_NE(readBackBuffer(0, 0, 320, 240).rgba, image.rgba);
  delete demo;
}
