// readPng on arbitrary bytes. Inputs of even length get every chunk checksum recomputed before they
// are read, so that changes inside chunks reach the decoder instead of stopping at the checksum;
// inputs of odd length are read exactly as they are.
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "engine/png_file.h"
#include "engine/texture_manager.h"
#include "fuzz_support.h"

namespace {

uint32_t bigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Recomputes the checksum of each complete chunk after the 8-byte signature.
void fixChecksums(std::vector<uint8_t>& bytes) {
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint64_t length = bigEndian(&bytes[at]);
    if (length > bytes.size() - at - 12) break;
    const size_t end = at + 8 + static_cast<size_t>(length);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), &bytes[at + 4], static_cast<uInt>(length + 4)));
    bytes[end] = uint8_t(crc >> 24);
    bytes[end + 1] = uint8_t(crc >> 16);
    bytes[end + 2] = uint8_t(crc >> 8);
    bytes[end + 3] = uint8_t(crc);
    at = end + 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (size % 2 == 0) fixChecksums(bytes);
  std::vector<uint8_t> pixels(7, 1);  // not empty, to see that a failure empties it
  int width = -1;
  int height = -1;
  const int code = readPng(inputAsFile(bytes.data(), bytes.size()), pixels, width, height);
  require(code == kTextureOk || code == kTextureOutOfMemory || code == kTextureFormatNotSupported ||
              code == kTextureGeneralError,
          "readPng gave a code it does not give for a readable file");
  if (code == kTextureOk) {
    require(width > 0 && height > 0, "a loaded image has no size");
    require(pixels.size() == size_t(width) * size_t(height) * 4, "a loaded image has the wrong size");
  } else {
    require(pixels.empty() && width == 0 && height == 0, "a refused image left pixels or a size");
  }
  return 0;
}
