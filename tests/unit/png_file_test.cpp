// Reading and writing PNG files without a window, on files the tests write themselves: every kind of
// valid PNG arrives as 8-bit RGBA, and missing, foreign, damaged and hostile files are refused with
// their codes (never an abort or an overrun; the suite runs under AddressSanitizer).
#include "engine/png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/texture_manager.h"
#include "support/allocation_watch.h"
#include "support/gl_test_window.h"

namespace {

std::string scratchPath(const std::string& name) {
  std::string dir = testOutputDir() + "/png_file";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The format and samples of a PNG file that writeCustomPng writes through libpng, with full control
// of the format. `rows` holds the packed samples of each row as libpng expects them (16-bit samples
// big-endian).
struct PngContents {
  int width;
  int height;
  int bitDepth;
  int colorType;
  bool interlaced;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;  // tRNS for palette images
  std::vector<std::vector<uint8_t>> rows;
};

bool writeCustomPng(const std::string& path, const PngContents& contents) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rowPointers;
  for (const auto& row : contents.rows) rowPointers.push_back(const_cast<png_bytep>(row.data()));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, contents.width, contents.height, contents.bitDepth, contents.colorType,
               contents.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!contents.palette.empty()) {
    png_set_PLTE(png, info, contents.palette.data(), static_cast<int>(contents.palette.size()));
  }
  if (!contents.paletteAlpha.empty()) {
    png_set_tRNS(png, info, contents.paletteAlpha.data(), static_cast<int>(contents.paletteAlpha.size()),
                 nullptr);
  }
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

uint32_t crc32Of(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A small valid RGB file whose header is then rewritten to claim width x height (with a correct
// checksum), so only the size is hostile.
std::string fileClaimingSize(const std::string& name, uint32_t width, uint32_t height) {
  std::string path = scratchPath(name);
  EXPECT_TRUE(writePngFile(path, 2, 2, 3, std::vector<uint8_t>(12, 100)));
  std::vector<uint8_t> bytes = readBytes(path);
  // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20, 13 data bytes, CRC at 29.
  putBigEndian(bytes, 16, width);
  putBigEndian(bytes, 20, height);
  putBigEndian(bytes, 29, crc32Of(bytes.data() + 12, 17));
  writeBytes(path, bytes);
  return path;
}

struct Loaded {
  int code = -1;
  int width = -1;
  int height = -1;
  std::vector<uint8_t> pixels;
};

Loaded load(const std::string& path, const Vec3* scale = nullptr, const Vec3* bias = nullptr,
            float saturation = 1.0f) {
  Loaded result;
  result.code = readPng(path, result.pixels, result.width, result.height, scale, bias, saturation);
  return result;
}

}  // namespace

TEST(ReadPng, ThreeChannelsGiveOpaqueTexelsFirstRowFirst) {
  const std::string path = scratchPath("rgb.png");
  // 2 x 2: red, green / blue, (10, 20, 30).
  ASSERT_TRUE(writePngFile(path, 2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}));
  Loaded image = load(path);
  ASSERT_EQ(image.code, 0);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                                10, 20, 30, 255}));
}

TEST(ReadPng, FourChannelsKeepTheirAlpha) {
  const std::string path = scratchPath("rgba.png");
  const std::vector<uint8_t> texels = {1, 2, 3, 0, 40, 50, 60, 128, 200, 210, 220, 255};
  ASSERT_TRUE(writePngFile(path, 3, 1, 4, texels));
  Loaded image = load(path);
  ASSERT_EQ(image.code, 0);
  EXPECT_EQ(image.pixels, texels);
}

TEST(ReadPng, OtherFormatsAreNormalisedToRgba) {
  struct Case {
    const char* name;
    PngContents contents;
    std::vector<uint8_t> expected;  // 2 x 2 RGBA
  };
  const std::vector<Case> cases = {
      {"grey8", {2, 2, 8, PNG_COLOR_TYPE_GRAY, false, {}, {}, {{0, 90}, {180, 255}}},
       {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255, 255, 255, 255, 255}},
      {"greyalpha8",
       {2, 2, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {}, {}, {{7, 0, 8, 100}, {9, 200, 10, 255}}},
       {7, 7, 7, 0, 8, 8, 8, 100, 9, 9, 9, 200, 10, 10, 10, 255}},
      // 1-bit grey: bits 1,0 / 0,1 (packed from the high bit).
      {"grey1", {2, 2, 1, PNG_COLOR_TYPE_GRAY, false, {}, {}, {{0x80}, {0x40}}},
       {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"palette8",
       {2, 2, 8, PNG_COLOR_TYPE_PALETTE, false, {{250, 10, 20}, {30, 240, 40}, {50, 60, 230}},
        {255, 77}, {{0, 1}, {2, 0}}},
       {250, 10, 20, 255, 30, 240, 40, 77, 50, 60, 230, 255, 250, 10, 20, 255}},
      // 4-bit palette indices 1,0 / 0,1.
      {"palette4",
       {2, 2, 4, PNG_COLOR_TYPE_PALETTE, false, {{0, 0, 0}, {200, 100, 50}}, {}, {{0x10}, {0x01}}},
       {200, 100, 50, 255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 100, 50, 255}},
      // 16-bit RGB: samples 0x1234 -> 0x12 (scaled: 0x12 or 0x12 + rounding), 0xFFFF -> 255.
      {"rgb16",
       {2, 2, 16, PNG_COLOR_TYPE_RGB, false, {}, {},
        {{0xFF, 0xFF, 0, 0, 0x80, 0x00, 0, 0, 0, 0, 0, 0},
         {0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
       {255, 0, 128, 255, 0, 0, 0, 255, 64, 64, 64, 255, 255, 255, 255, 255}},
      {"rgba16",
       {2, 2, 16, PNG_COLOR_TYPE_RGB_ALPHA, false, {}, {},
        {{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
         {0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}}},
       {255, 0, 0, 0, 0, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0}},
      {"grey16", {2, 2, 16, PNG_COLOR_TYPE_GRAY, false, {}, {}, {{0xFF, 0xFF, 0, 0}, {0x80, 0, 0, 0}}},
       {255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255, 0, 0, 0, 255}},
      {"interlaced",
       {2, 2, 8, PNG_COLOR_TYPE_RGB, true, {}, {}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
       {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratchPath(std::string(c.name) + ".png");
    ASSERT_TRUE(writeCustomPng(path, c.contents));
    Loaded image = load(path);
    ASSERT_EQ(image.code, 0);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, c.expected);
  }
}

TEST(ReadPng, ColourArithmetic) {
  const std::string path = scratchPath("colours.png");
  ASSERT_TRUE(writePngFile(path, 2, 1, 4, {200, 100, 50, 77, 10, 20, 30, 255}));

  // Saturation 0: trunc(min(255, 0.299R + 0.587G + 0.114B)) in all three channels, alpha kept.
  const Vec3 one(1, 1, 1);
  Loaded grey = load(path, &one, nullptr, 0.0f);
  ASSERT_EQ(grey.code, 0);
  EXPECT_EQ(grey.pixels, (std::vector<uint8_t>{124, 124, 124, 77, 18, 18, 18, 255}));

  // Scale 2: 200 -> 255 (stored as 255), 100 -> 200, 50 -> 100.
  const Vec3 two(2, 2, 2);
  Loaded scaled = load(path, &two);
  ASSERT_EQ(scaled.code, 0);
  EXPECT_EQ(scaled.pixels, (std::vector<uint8_t>{255, 200, 100, 77, 20, 40, 60, 255}));

  // Bias in units of 255; a negative result becomes 0.
  const Vec3 bias(0.1f, -0.5f, 0.0f);
  Loaded biased = load(path, nullptr, &bias);
  ASSERT_EQ(biased.code, 0);
  EXPECT_EQ(biased.pixels, (std::vector<uint8_t>{225, 0, 50, 77, 35, 0, 30, 255}));
}

TEST(ReadPng, RefusesMissingAndForeignFiles) {
  Loaded missing = load(scratchPath("no-such-file.png"));
  EXPECT_EQ(missing.code, 1);

  const std::string text = scratchPath("not-a-png.png");
  writeBytes(text, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  EXPECT_EQ(load(text).code, 5);

  const std::string tiny = scratchPath("tiny.png");
  writeBytes(tiny, {0x89, 'P'});
  EXPECT_EQ(load(tiny).code, 5);

  const std::string empty = scratchPath("empty.png");
  writeBytes(empty, {});
  EXPECT_EQ(load(empty).code, 5);
  EXPECT_EQ(textureErrorText(5), "Image format not supported.");

  // All eight signature bytes count: a good file damaged in any one of them, or cut inside them.
  const std::string good = scratchPath("signature.png");
  ASSERT_TRUE(writePngFile(good, 4, 4, 3, std::vector<uint8_t>(4 * 4 * 3, 9)));
  const std::vector<uint8_t> bytes = readBytes(good);
  ASSERT_EQ(load(good).code, 0);
  for (size_t at = 0; at < 8; ++at) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> damaged = bytes;
    damaged[at] ^= 0x20;
    writeBytes(scratchPath("damaged-signature.png"), damaged);
    EXPECT_EQ(load(scratchPath("damaged-signature.png")).code, 5);
    writeBytes(scratchPath("cut-signature.png"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + at));
    EXPECT_EQ(load(scratchPath("cut-signature.png")).code, 5);
  }

  // A folder and a named pipe are not image files; the pipe, which has no writer, must not block.
  const std::string folder = scratchPath("folder.png");
  std::filesystem::create_directories(folder);
  EXPECT_EQ(load(folder).code, 1);
  const std::string pipe = scratchPath("pipe.png");
  std::filesystem::remove(pipe);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_EQ(load(pipe).code, 1);
}

TEST(ReadPng, DamagedFilesGiveGeneralErrorWithoutAbort) {
  const std::string good = scratchPath("good.png");
  std::vector<uint8_t> texels(16 * 16 * 3);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(writePngFile(good, 16, 16, 3, texels));
  const std::vector<uint8_t> bytes = readBytes(good);
  ASSERT_GT(bytes.size(), 60u);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (size_t keep : {8, 20, 33, 45, 60}) {
    cases.push_back({"truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep)});
  }
  cases.push_back({"truncated before end", std::vector<uint8_t>(bytes.begin(), bytes.end() - 12)});
  std::vector<uint8_t> body = bytes;
  for (size_t i = 45; i < body.size() - 16; i += 3) body[i] ^= 0x5A;  // inside the image data
  cases.push_back({"damaged body", body});
  std::vector<uint8_t> header = bytes;
  header[18] ^= 0xFF;  // width byte without fixing the checksum
  cases.push_back({"header checksum", header});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratchPath("damaged.png");
    writeBytes(path, c.bytes);
    Loaded image = load(path);
    EXPECT_EQ(image.code, 6);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(image.width, 0);
  }
}

TEST(ReadPng, HostileHeaderSizesAreRefused) {
  struct Case {
    uint32_t width;
    uint32_t height;
    int expected;
  };
  // Within libpng's own limits but beyond any texture: 3 before anything is allocated. Beyond
  // libpng's limits or invalid: 6.
  for (const Case& c : {Case{1000000, 1000000, 3}, Case{65536, 65536, 3}, Case{1000000, 2000, 3},
                        Case{0x7FFFFFFF, 0x7FFFFFFF, 6}, Case{0xFFFFFFFF, 1, 6}, Case{0, 5, 6}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Loaded image = load(fileClaimingSize("huge.png", c.width, c.height));
    EXPECT_EQ(image.code, c.expected);
    EXPECT_TRUE(image.pixels.empty());
  }
  // A plausible size with too little data behind it.
  EXPECT_EQ(load(fileClaimingSize("short.png", 512, 512)).code, 6);
}

// Found by fuzzing: a header of a few dozen bytes claiming 8000 x 8000 texels made the reader
// allocate and clear 256 MB before the image library found no data. A file shorter than its image
// data could compress to is refused before anything is allocated.
TEST(ReadPng, SmallFilesClaimingLargeImagesAllocateNothing) {
  struct Case {
    uint32_t width;
    uint32_t height;
    int expected;
  };
  for (const Case& c : {Case{8000, 8000, 6}, Case{16384, 16384, 6}, Case{3000, 200, 6},
                        Case{20000, 20000, 3}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string path = fileClaimingSize("claims.png", c.width, c.height);
    AllocationWatch watch;
    Loaded image = load(path);
    EXPECT_EQ(image.code, c.expected);
    EXPECT_TRUE(image.pixels.empty());
    if (watch.watching()) {
      EXPECT_LT(watch.largest(), size_t(1) << 20);
    }
  }
}

// Found by fuzzing: a text chunk claiming 150994944 bytes in a file of a few hundred made the image
// library allocate and clear a buffer of that size (up to 2 GB for any ancillary chunk it keeps)
// before finding the file too short. Chunks the reader does not use are skipped unread.
TEST(ReadPng, UnusedChunksClaimingHugeLengthsAllocateNothing) {
  const std::string path = scratchPath("chunky.png");
  ASSERT_TRUE(writePngFile(path, 7, 5, 3, std::vector<uint8_t>(7 * 5 * 3, 100)));
  const std::vector<uint8_t> good = readBytes(path);
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "pCAL", "sCAL"}) {
    for (uint32_t length : {150994944u, 0x7FFFFFFFu}) {
      SCOPED_TRACE(std::string(type) + " of " + std::to_string(length) + " bytes");
      // Behind the header (which ends at byte 33): the chunk's length and type, then a little of
      // its data; the rest of the file is all that follows.
      std::vector<uint8_t> bytes(good.begin(), good.begin() + 33);
      bytes.resize(41);
      putBigEndian(bytes, 33, length);
      std::copy(type, type + 4, bytes.begin() + 37);
      const std::string data = std::string("Comment") + '\0' + "seed";
      bytes.insert(bytes.end(), data.begin(), data.end());
      bytes.insert(bytes.end(), good.begin() + 33, good.end());
      writeBytes(path, bytes);

      AllocationWatch watch;
      Loaded image = load(path);
      EXPECT_EQ(image.code, 6);
      EXPECT_TRUE(image.pixels.empty());
      if (watch.watching()) {
        EXPECT_LT(watch.largest(), size_t(1) << 20);
      }
    }
  }
  // A well-formed text chunk changes nothing.
  std::vector<uint8_t> bytes(good.begin(), good.begin() + 33);
  const std::string text = std::string("tEXtComment") + '\0' + "seed";
  bytes.resize(37);
  putBigEndian(bytes, 33, static_cast<uint32_t>(text.size() - 4));
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.resize(bytes.size() + 4);
  putBigEndian(bytes, bytes.size() - 4, crc32Of(bytes.data() + 37, text.size()));
  bytes.insert(bytes.end(), good.begin() + 33, good.end());
  writeBytes(path, bytes);
  Loaded image = load(path);
  EXPECT_EQ(image.code, 0);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 7 * 5; ++i) expected.insert(expected.end(), {100, 100, 100, 255});
  EXPECT_EQ(image.pixels, expected);
}

TEST(WritePng, RoundTripsRgbaTexels) {
  const std::string path = scratchPath("written.png");
  std::vector<uint8_t> texels(5 * 3 * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 13 + 1);
  ASSERT_EQ(writePngRgba(path, 5, 3, texels.data()), 0);
  Loaded image = load(path);
  ASSERT_EQ(image.code, 0);
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.pixels, texels);

  EXPECT_EQ(writePngRgba(scratchPath("no-such-dir/x.png"), 5, 3, texels.data()), 1);
}

TEST(TextureErrorText, GivesTheMessageOfEachCode) {
  EXPECT_EQ(textureErrorText(0), "");
  EXPECT_EQ(textureErrorText(1), "File open failed.");
  EXPECT_EQ(textureErrorText(2), "Texture at given name already exists.");
  EXPECT_EQ(textureErrorText(3), "Not enough memory to read or store the image.");
  EXPECT_EQ(textureErrorText(4), "Image width or height are not integer power of two.");
  EXPECT_EQ(textureErrorText(6), "General error while reading the image.");
  EXPECT_EQ(textureErrorText(7), "");
  EXPECT_EQ(textureErrorText(-1), "");
}
