// The texture registry under a real OpenGL context: name lookup, uploads from memory and from PNG
// files (2D, cube map, 3D), read-back and PNG writing.
#include "engine/texture_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/png_file.h"
#include "support/gl_test_window.h"

namespace {

// A trailing slash lets callers append a file name directly, and creating the directory on every
// call means no test depends on another having run first.
std::string scratchDir() {
  std::string dir = testOutputDir() + "/texture_manager/";
  std::filesystem::create_directories(dir);
  return dir;
}

// w x h RGBA texels with a distinct value in every byte position (seeded so images differ).
std::vector<uint8_t> pattern(int width, int height, int seed) {
  // The size is computed in size_t before the byte count is taken; byte i is (i * 29 + seed * 71 +
  // 3) mod 256, so with seed 1 the first two bytes are 74 and 103.
  std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 29 + seed * 71 + 3);
  return texels;
}

// Each test gets a fresh 64 x 64 window so a GL context is current before any TextureManager call;
// a failed open stops the test before its body runs.
class TextureManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(openTestWindow(64, 64)); }
};

}  // namespace

// An empty manager answers unknown names with 10001000 from textureId and null from find; later
// checks expect the same value for names that differ only in case or a trailing space.
TEST_F(TextureManagerTest, LooksNamesUpExactlyAndTheFirstRecordWins) {
  TextureManager textures;
  EXPECT_EQ(textures.textureId("anything"), 10001000u);
  EXPECT_EQ(textures.find("anything"), nullptr);

  const std::vector<uint8_t> first = pattern(4, 4, 1);
  const std::vector<uint8_t> second = pattern(4, 4, 2);
  // createFromMemory returns 0 on success, and a second call under a taken name appends another
  // record instead of replacing the first.
  ASSERT_EQ(textures.createFromMemory(first.data(), "billbig", 4, 4, GL_RGBA8), 0);
  ASSERT_EQ(textures.createFromMemory(second.data(), "billbig", 4, 4, GL_RGBA8), 0);
  ASSERT_EQ(textures.records.size(), 2u);
  const GLuint firstId = textures.records.front().id;
  EXPECT_NE(firstId, textures.records.back().id);
  EXPECT_EQ(textures.textureId("billbig"), firstId);
  EXPECT_EQ(textures.find("billbig"), &textures.records.front());
  EXPECT_EQ(textures.textureId("BillBig"), 10001000u);
  EXPECT_EQ(textures.textureId("billbig "), 10001000u);

  // The first record's texels are what a lookup reaches.
  std::vector<uint8_t> back(first.size(), 0);
  // readPixels writes width * height * 4 bytes, so the buffer is sized like the source texels.
  textures.readPixels("billbig", back.data());
  EXPECT_EQ(back, first);

  // Unknown names change nothing.
  std::vector<uint8_t> untouched(16 * 4, 0xAB);
  // The buffer is pre-filled with 0xAB so that any write by a lookup of an unknown name would
  // show.
  textures.readPixels("missing", untouched.data());
  EXPECT_EQ(untouched, std::vector<uint8_t>(16 * 4, 0xAB));
  // update reports 0 even for an unknown name, so only the unchanged record count shows that
  // nothing was added.
  EXPECT_EQ(textures.update(second.data(), "missing"), 0);
  textures.applyParameters("missing");
  EXPECT_EQ(textures.records.size(), 2u);
}

TEST_F(TextureManagerTest, MemoryTexturesRoundTripUpdateAndApplyTheirModes) {
  TextureManager textures;
  const std::vector<uint8_t> texels = pattern(8, 4, 3);
  // The format is given as the number 4 here rather than GL_RGBA8; a new record starts with
  // GL_REPEAT wrapping and GL_LINEAR minification, and depth 0 marks it as 2D.
  ASSERT_EQ(textures.createFromMemory(texels.data(), "dynamicNoise", 8, 4, 4), 0);
  const TextureRecord* record = textures.find("dynamicNoise");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->fileName, "");
  EXPECT_EQ(record->width, 8);
  EXPECT_EQ(record->height, 4);
  EXPECT_EQ(record->depth, 0);
  EXPECT_EQ(record->wrapS, static_cast<GLenum>(GL_REPEAT));
  EXPECT_EQ(record->minFilter, static_cast<GLenum>(GL_LINEAR));

  std::vector<uint8_t> back(texels.size(), 0);
  textures.readPixels("dynamicNoise", back.data());
  EXPECT_EQ(back, texels);

  const std::vector<uint8_t> next = pattern(8, 4, 4);
  ASSERT_EQ(textures.update(next.data(), "dynamicNoise"), 0);
  textures.readPixels("dynamicNoise", back.data());
  EXPECT_EQ(back, next);

  // Fields changed through find reach GL only when applyParameters is called; unbinding first
  // shows that applyParameters binds the texture itself, and the untouched magnification filter
  // stays GL_LINEAR.
  TextureRecord* editable = textures.find("dynamicNoise");
  editable->wrapS = GL_CLAMP_TO_EDGE;
  editable->minFilter = GL_NEAREST;
  glBindTexture(GL_TEXTURE_2D, 0);
  textures.applyParameters("dynamicNoise");
  GLint bound = 0, wrap = 0, minFilter = 0, magFilter = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(static_cast<GLuint>(bound), record->id);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(minFilter, GL_NEAREST);
  EXPECT_EQ(magFilter, GL_LINEAR);
}

TEST_F(TextureManagerTest, LoadsPngFilesWithAndWithoutMipmaps) {
  const std::string path = scratchDir() + "plain.png";
  const std::vector<uint8_t> texels = pattern(8, 8, 5);
  ASSERT_EQ(writePngRgba(path, 8, 8, texels.data()), 0);
  // exists takes a directory and a name without the .png extension.
  EXPECT_TRUE(TextureManager::exists(scratchDir(), "plain"));
  EXPECT_FALSE(TextureManager::exists(scratchDir(), "absent"));

  TextureManager textures;
  // A missing file gives 1 and leaves no record behind.
  EXPECT_EQ(textures.loadPng(scratchDir() + "absent.png", "absent"), 1);
  EXPECT_TRUE(textures.records.empty());

  ASSERT_EQ(textures.loadPng(path, "plain"), 0);
  const TextureRecord* record = textures.find("plain");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->fileName, path);
  EXPECT_EQ(record->width, 8);
  EXPECT_EQ(record->height, 8);
  std::vector<uint8_t> back(texels.size(), 0);
  textures.readPixels("plain", back.data());
  EXPECT_EQ(back, texels);

  // The last argument asks for mipmaps: an 8 x 8 image halves to 4, 2 and then 1, so level 3 is 1
  // texel wide.
  ASSERT_EQ(textures.loadPng(path, "font", nullptr, nullptr, false, nullptr, 1.0f, 0, true), 0);
  GLint levelWidth = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &levelWidth);
  EXPECT_EQ(levelWidth, 1);  // the whole chain 8, 4, 2, 1 was built

  // A further mip level of a name nobody loaded: no record, no crash, the unknown texture name.
  testing::internal::CaptureStdout();
  // Loading a further level for a name with no record still returns 0 and prints the unknown-name
  // id; the expected text ends in two empty lines.
  EXPECT_EQ(textures.loadPng(path, "nobody", nullptr, nullptr, false, nullptr, 1.0f, 1, false), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "mipmap level 1 imageSize: 8,8 texture id: 10001000\n\n\n");
  EXPECT_EQ(textures.find("nobody"), nullptr);
  EXPECT_EQ(textures.records.size(), 2u);
}

// Faces are written with seeds 10 to 15, skipping index 4; the loader returns 1 at the missing
// face but the record keeps the size of the faces already read.
TEST_F(TextureManagerTest, CubeMapWithMissingFifthFaceKeepsTheRecord) {
  std::vector<std::string> faces;
  for (int i = 0; i < 6; ++i) faces.push_back(scratchDir() + "face" + std::to_string(i) + ".png");
  for (int i = 0; i < 6; ++i) {
    if (i != 4) {
      const std::vector<uint8_t> texels = pattern(4, 4, 10 + i);
      ASSERT_EQ(writePngRgba(faces[i], 4, 4, texels.data()), 0);
    }
  }
  // Removed explicitly in case an earlier run left a face4.png in the scratch directory.
  std::filesystem::remove(faces[4]);

  TextureManager textures;
  EXPECT_EQ(textures.loadPng("cube", "cubemap.bill", nullptr, nullptr, true, &faces), 1);
  const TextureRecord* record = textures.find("cubemap.bill");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(textures.records.size(), 1u);
  EXPECT_EQ(record->fileName, "cube");
  EXPECT_EQ(record->width, 4);
  EXPECT_EQ(record->depth, 0);

  // The four faces before the missing one were uploaded.
  glBindTexture(GL_TEXTURE_CUBE_MAP, record->id);
  std::vector<uint8_t> face(4 * 4 * 4, 0);
  // Index 3 of the face list is the negative Y face in the usual cube order, so its texels come
  // from seed 10 + 3 = 13.
  glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
  EXPECT_EQ(face, pattern(4, 4, 13));

  // Reading a cube map back as a 2D texture is refused rather than overrunning the buffer with
  // whatever 2D texture happens to be bound.
  const std::vector<uint8_t> big = pattern(16, 16, 1);
  // The return value is not checked; this 16 x 16 texture is 1024 bytes against a 64-byte buffer.
  textures.createFromMemory(big.data(), "big", 16, 16, 4);
  std::vector<uint8_t> untouched(4 * 4 * 4, 0xCD);
  textures.readPixels("cubemap.bill", untouched.data());
  EXPECT_EQ(untouched, std::vector<uint8_t>(4 * 4 * 4, 0xCD));
  // Errors raised by the refused read or the partial cube upload are drained so the next test's
  // glGetError checks start empty.
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(TextureManagerTest, SavePngWritesWhatReadPngReads) {
  TextureManager textures;
  const std::vector<uint8_t> texels = pattern(16, 8, 7);
  textures.createFromMemory(texels.data(), "saved", 16, 8, 4);

  testing::internal::CaptureStdout();
  // savePng takes a directory, a file name without extension and a texture name, writes directory
  // + name + .png and prints its path.
  ASSERT_EQ(textures.savePng(scratchDir(), "saved", "saved"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Generated and saved image " + scratchDir() + "saved.png\n");
  std::vector<uint8_t> read;
  int width = 0, height = 0;
  ASSERT_EQ(readPng(scratchDir() + "saved.png", read, width, height), 0);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 8);
  EXPECT_EQ(read, texels);

  // An unknown texture gives 2 before anything is written; a directory that does not exist gives
  // 1, with its printed output captured and dropped.
  EXPECT_EQ(textures.savePng(scratchDir(), "x", "unknown"), 2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(textures.savePng(scratchDir() + "no-such-dir/", "saved", "saved"), 1);
  testing::internal::GetCapturedStdout();
}

TEST_F(TextureManagerTest, ThreeDimensionalTexturesSaveAndLoadBySlice) {
  TextureManager textures;
  // Used only further down as the texels of the two odd slices; 4 x 2 and 2 x 4 both come to 32
  // bytes.
  const std::vector<uint8_t> volume = pattern(4, 2, 9);  // 4 x 2 texels ...
  std::vector<uint8_t> threeSlices;
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> slice = pattern(4, 2, 20 + i);
    threeSlices.insert(threeSlices.end(), slice.begin(), slice.end());
  }
  // The three 32-byte slices are stored one after another, 96 bytes in all, with depth 3.
  ASSERT_EQ(textures.create3DFromMemory(threeSlices.data(), "volume", 4, 2, 3, 4), 0);
  testing::internal::CaptureStdout();
  // A 3D texture is saved as one file per slice, vol.0.png through vol.2.png.
  ASSERT_EQ(textures.savePng(scratchDir(), "vol", "volume"), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("vol.2.png\n"), std::string::npos);

  // The record keeps the base name vol, not a slice path, and its read-back equals the three
  // slices in order.
  ASSERT_EQ(textures.load3DPng(scratchDir(), "vol", "loaded", 3), 0);
  const TextureRecord* record = textures.find("loaded");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->fileName, "vol");
  EXPECT_EQ(record->depth, 3);
  std::vector<uint8_t> back(threeSlices.size(), 0);
  textures.readPixels("loaded", back.data());
  EXPECT_EQ(back, threeSlices);

  // A missing slice, a slice of another size and a count of 0 make nothing.
  EXPECT_EQ(textures.load3DPng(scratchDir(), "vol", "four", 4), 1);
  ASSERT_EQ(writePngRgba(scratchDir() + "odd.0.png", 4, 2, volume.data()), 0);
  ASSERT_EQ(writePngRgba(scratchDir() + "odd.1.png", 2, 4, volume.data()), 0);
  EXPECT_EQ(textures.load3DPng(scratchDir(), "odd", "odd", 2), 6);
  EXPECT_EQ(textures.load3DPng(scratchDir(), "vol", "none", 0), 6);
  EXPECT_EQ(textures.records.size(), 2u);
}

TEST_F(TextureManagerTest, DestructorDeletesTheTextures) {
  GLuint id = 0;
  {
    TextureManager textures;
    const std::vector<uint8_t> texels = pattern(2, 2, 1);
    textures.createFromMemory(texels.data(), "gone", 2, 2, 4);
    id = textures.textureId("gone");
    EXPECT_TRUE(glIsTexture(id));
  }
  // Once the manager goes out of scope the id no longer names a texture, so its destructor deleted
  // it.
  EXPECT_FALSE(glIsTexture(id));
}
