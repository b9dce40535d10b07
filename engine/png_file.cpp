#include "engine/png_file.h"

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <new>

#include "engine/file_access.h"
#include "engine/texture_manager.h"

namespace {

// The whole PNG signature is checked before the image library sees the file.
constexpr size_t kSignatureBytes = 8;

// The largest decoded image accepted: 16384 x 16384 texels of four bytes. A header that claims more
// is refused before anything is allocated.
constexpr uint64_t kMaxImageBytes = uint64_t(16384) * 16384 * 4;

// Deflate, the only compression of PNG, packs at most 1032 bytes into one. A file shorter than its
// image data divided by this is cut short or damaged whatever follows the header.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Library failures jump back to the setjmp of the running step; nothing is printed.
void silentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void silentWarning(png_structp, png_const_charp) {}

// The functions that call setjmp keep only trivially destructible locals, so a jump back never
// skips a destructor.

// Reads the header and sets the transforms that turn any PNG into 8-bit RGBA (alpha 255 where the
// image has none); `packedBytes` is the size of the file's samples, packed, without filter bytes.
// Returns 0 or 6.
int readHeader(png_structp png, png_infop info, FILE* file, png_uint_32& width,
               png_uint_32& height, uint64_t& packedBytes) {
  if (setjmp(png_jmpbuf(png))) return kTextureGeneralError;
  png_init_io(png, file);
  png_set_sig_bytes(png, kSignatureBytes);
  png_set_keep_unknown_chunks(png, 0, nullptr, 0);
  // Only the pixels and their transparency are used. The other ancillary chunks are skipped unread:
  // the library would otherwise allocate (and clear) a buffer of whatever length a text or profile
  // chunk claims, up to 2 GB for a file of a hundred bytes.
  static const png_byte kUnused[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                    "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, sizeof kUnused / 5);
  png_read_info(png, info);
  int bitDepth = 0;
  int colorType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  const uint64_t rowBits = uint64_t(width) * uint64_t(bitDepth) * png_get_channels(png, info);
  packedBytes = uint64_t(height) * ((rowBits + 7) / 8);  // below 2^31 * 2^31 * 8: no overflow
  const bool colour = (colorType & PNG_COLOR_MASK_COLOR) != 0;
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (!colour && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Transparency of palette and grey images becomes alpha; an RGB image keeps alpha 255.
  if ((colorType == PNG_COLOR_TYPE_PALETTE || !colour) && png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
  }
  if (!colour) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 ||
      png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    return kTextureGeneralError;
  }
  return kTextureOk;
}

// Decodes the image into the given rows and reads the rest of the file. Returns 0 or 6.
int readBody(png_structp png, png_infop endInfo, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return kTextureGeneralError;
  png_read_image(png, rows);
  png_read_end(png, endInfo);
  return kTextureOk;
}

uint8_t toByte(float value) {
  if (value >= 256.0f) return 255;
  if (value > 0.0f) return static_cast<uint8_t>(static_cast<int>(value));
  return 0;  // negative or NaN
}

// Applies scale, bias and saturation to the colour channels of RGBA texels in place.
void adjustColours(std::vector<uint8_t>& pixels, const Vec3* scale, const Vec3* bias,
                   float saturation) {
  const Vec3 s = scale ? *scale : Vec3(1.0f, 1.0f, 1.0f);
  const Vec3 b = bias ? *bias : Vec3(0.0f, 0.0f, 0.0f);
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const float r = pixels[i] * s.x + b.x * 255.0f;
    const float g = pixels[i + 1] * s.y + b.y * 255.0f;
    const float bl = pixels[i + 2] * s.z + b.z * 255.0f;
    float grey = 0.299f * r + 0.587f * g + 0.114f * bl;
    if (grey > 255.0f) grey = 255.0f;
    const float keep = 1.0f - saturation;
    pixels[i] = toByte(r * saturation + grey * keep);
    pixels[i + 1] = toByte(g * saturation + grey * keep);
    pixels[i + 2] = toByte(bl * saturation + grey * keep);
  }
}

// Sizes the output and row table for a width x height RGBA image whose samples take packedBytes
// in a file of fileBytes. Returns 0, 3 when the image is too large, or 6 when the file is too short
// to hold it (so a small damaged file never makes a large allocation).
int allocateImage(png_uint_32 width, png_uint_32 height, uint64_t packedBytes, uint64_t fileBytes,
                  std::vector<uint8_t>& pixels, std::vector<png_bytep>& rows) {
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;  // cannot overflow: both < 2^32
  if (bytes > kMaxImageBytes) return kTextureOutOfMemory;
  if (packedBytes / kMaxDeflateRatio > fileBytes) return kTextureGeneralError;
  try {
    pixels.resize(static_cast<size_t>(bytes));
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    return kTextureOutOfMemory;
  }
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (png_uint_32 r = 0; r < height; ++r) rows[r] = pixels.data() + r * rowBytes;
  return kTextureOk;
}

// Writes the rows with the fixed settings of our image files. Returns 0 or 6.
int writeRows(png_structp png, png_infop info, FILE* file, int width, int height,
              png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return kTextureGeneralError;
  png_init_io(png, file);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_set_compression_mem_level(png, 8);
  png_set_compression_strategy(png, 0);
  png_set_compression_window_bits(png, 15);
  png_set_compression_method(png, 8);
  png_set_compression_buffer_size(png, 8192);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return kTextureOk;
}

}  // namespace

int readPng(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height,
            const Vec3* scale, const Vec3* bias, float saturation, std::string* openFailure) {
  pixels.clear();
  width = 0;
  height = 0;
  // Only a regular file is read, and the open never blocks (a named pipe would block it for good).
  FILE* file = openRegularFile(path, openFailure);
  if (!file) return kTextureFileOpenFailed;
  unsigned char signature[kSignatureBytes];
  if (std::fread(signature, 1, kSignatureBytes, file) != kSignatureBytes ||
      png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    std::fclose(file);
    return kTextureFormatNotSupported;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
  int code = (png && info && endInfo) ? kTextureOk : kTextureGeneralError;
  png_uint_32 imageWidth = 0;
  png_uint_32 imageHeight = 0;
  std::vector<png_bytep> rows;
  uint64_t packedBytes = 0;
  struct stat fileInfo;
  const uint64_t fileBytes =
      fstat(fileno(file), &fileInfo) == 0 ? uint64_t(fileInfo.st_size) : UINT64_MAX;
  if (code == kTextureOk) code = readHeader(png, info, file, imageWidth, imageHeight, packedBytes);
  if (code == kTextureOk) {
    code = allocateImage(imageWidth, imageHeight, packedBytes, fileBytes, pixels, rows);
  }
  if (code == kTextureOk) code = readBody(png, endInfo, rows.data());
  png_destroy_read_struct(&png, &info, &endInfo);
  std::fclose(file);
  if (code != kTextureOk) {
    std::vector<uint8_t>().swap(pixels);
    return code;
  }
  adjustColours(pixels, scale, bias, saturation);
  width = static_cast<int>(imageWidth);
  height = static_cast<int>(imageHeight);
  return kTextureOk;
}

int writePngRgba(const std::string& path, int width, int height, const uint8_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return kTextureGeneralError;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return kTextureFileOpenFailed;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  int code = (png && info) ? kTextureOk : kTextureGeneralError;
  if (code == kTextureOk) {
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int r = 0; r < height; ++r) rows[r] = const_cast<png_bytep>(pixels) + r * rowBytes;
    code = writeRows(png, info, file, width, height, rows.data());
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0 && code == kTextureOk) code = kTextureGeneralError;
  return code;
}
