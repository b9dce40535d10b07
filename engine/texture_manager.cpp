/*
 * Keeps a list of named OpenGL texture records and moves RGBA pixels between PNG files, memory
 * buffers and the GPU. Every record is made by appendRecord, which adds it at the end of the list
 * and generates its texture name before anything is uploaded. Lookups walk the list from the
 * front, so the first record with a name wins. Loads decode through readPng into a byte buffer,
 * then bind and upload; a failed loadPng is kept in lastFailure_, which each loadPng clears first.
 * savePng goes the other way: readPixels fills a buffer from level 0 and writePngRgba writes it
 * out slice by slice.
 */
#include "engine/texture_manager.h"

#include <GL/glu.h>

#include <cstdio>
#include <iostream>
#include <new>

#include "engine/png_file.h"

// Codes outside 1..6, kTextureOk included, fall to the empty text, which reportTextureNotLoaded
// treats as nothing to add a reason to.
std::string textureErrorText(int code) {
  switch (code) {
    case kTextureFileOpenFailed: return "File open failed.";
    case kTextureNameInUse: return "Texture at given name already exists.";
    case kTextureOutOfMemory: return "Not enough memory to read or store the image.";
    case kTextureNotPowerOfTwo: return "Image width or height are not integer power of two.";
    case kTextureFormatNotSupported: return "Image format not supported.";
    case kTextureGeneralError: return "General error while reading the image.";
    default: return "";
  }
}

void reportTextureNotLoaded(const std::string& what, const TextureLoadFailure& failure) {
  std::string message = textureErrorText(failure.code);
  // The test for an empty message matters because pop_back on an empty string is undefined.
  // Example: code 1 with reason "Permission denied" turns "File open failed." into "File open
  // failed: Permission denied.".
  if (!failure.reason.empty() && !message.empty()) {
    message.pop_back();  // the full stop goes after the reason
    message += ": " + failure.reason + ".";
  }
  std::cout << "ERROR: " << what << " " << failure.file << " not loaded: " << message << std::endl;
}

TextureManager::TextureManager() = default;

// Runs while the list still holds every record ever appended, duplicates included, so each
// generated name is deleted once; this needs the context still current.
TextureManager::~TextureManager() {
  for (TextureRecord& record : records) glDeleteTextures(1, &record.id);
}

// A linear search from the front, so with duplicate names the earliest record is the one found.
GLuint TextureManager::textureId(const std::string& name) const {
  for (const TextureRecord& record : records) {
    if (record.name == name) return record.id;
  }
  return kUnknownTextureId;
}

TextureRecord* TextureManager::find(const std::string& name) {
  for (TextureRecord& record : records) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

// The parts are joined with no separator, so the directory must end with its own slash: "data/"
// and "tarvish" give "data/tarvish.png".
bool TextureManager::exists(const std::string& directory, const std::string& name) {
  FILE* file = std::fopen((directory + name + ".png").c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

int TextureManager::failLoad(int code, const std::string& file, const std::string& reason) {
  lastFailure_ = TextureLoadFailure{code, file, reason};
  return code;
}

// records is a std::list, so the returned reference stays valid when later records are appended.
// Wrap and filter fields keep their defaults from TextureRecord.
TextureRecord& TextureManager::appendRecord(const std::string& fileName, const std::string& name,
                                            int width, int height, int depth) {
  records.emplace_back();
  TextureRecord& record = records.back();
  record.fileName = fileName;
  record.name = name;
  record.width = width;
  record.height = height;
  record.depth = depth;
  glGenTextures(1, &record.id);
  return record;
}

int TextureManager::loadPng(const std::string& fileName, const std::string& name,
                            const Vec3* scale, const Vec3* bias, bool cubeMap,
                            const std::vector<std::string>* cubeFiles, float saturation,
                            int mipLevel, bool buildMipmaps) {
  // Cleared up front so that a load which succeeds reports code 0 even after an earlier failure.
  lastFailure_ = TextureLoadFailure();
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  if (cubeMap) {
    if (!cubeFiles) return kTextureOk;
    GLuint id = 0;
    // GL_TEXTURE_CUBE_MAP_POSITIVE_X and the five face targets after it are consecutive enums, so
    // adding the face index walks +X, -X, +Y, -Y, +Z, -Z; face 3 gives NEGATIVE_Y.
    for (size_t face = 0; face < cubeFiles->size() && face < 6; ++face) {
      const std::string& faceFile = (*cubeFiles)[face];
      std::string reason;
      int code = readPng(faceFile, pixels, width, height, scale, bias, saturation, &reason);
      if (code != kTextureOk) return failLoad(code, faceFile, reason);
      // The record is appended only once the first face has decoded, so a failing first face
      // leaves no record behind; its size is that of the first face.
      if (face == 0) id = appendRecord(fileName, name, width, height, 0).id;
      glBindTexture(GL_TEXTURE_CUBE_MAP, id);
      // Internal format 4 is the legacy count of four components.
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, 4, width, height,
                   0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    return kTextureOk;
  }

  std::string reason;
  int code = readPng(fileName, pixels, width, height, scale, bias, saturation, &reason);
  if (code != kTextureOk) return failLoad(code, fileName, reason);
  // Level 0 makes the record. Any other level uploads into whatever GL_TEXTURE_2D texture the
  // caller left bound, normally the one an earlier level-0 load created.
  if (mipLevel == 0) {
    TextureRecord& record = appendRecord(fileName, name, width, height, 0);
    glBindTexture(GL_TEXTURE_2D, record.id);
  } else {
    std::cout << "mipmap level " << mipLevel << " imageSize: " << width << "," << height
              << " texture id: " << textureId(name) << "\n\n\n";
  }
  // gluBuild2DMipmaps builds the whole chain from this image, so mipLevel plays no part on this
  // path.
  if (buildMipmaps) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, mipLevel, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
  }
  return kTextureOk;
}

int TextureManager::load3DPng(const std::string& directory, const std::string& baseName,
                              const std::string& name, int count, const Vec3* scale,
                              const Vec3* bias, float saturation) {
  if (count < 1) return kTextureGeneralError;
  const std::string base = directory + baseName;
  std::vector<uint8_t> volume;
  std::vector<uint8_t> slice;
  int width = 0;
  int height = 0;
  size_t sliceBytes = 0;
  // Slice names are numbered from 0: base "vol/noise" with count 3 reads vol/noise.0.png,
  // vol/noise.1.png and vol/noise.2.png.
  for (int i = 0; i < count; ++i) {
    int sliceWidth = 0;
    int sliceHeight = 0;
    int code = readPng(base + "." + std::to_string(i) + ".png", slice, sliceWidth, sliceHeight,
                       scale, bias, saturation);
    if (code != kTextureOk) return code;
    // The first slice fixes the size of every slice, and the whole volume is allocated once, here,
    // so later slices only copy into it.
    if (i == 0) {
      width = sliceWidth;
      height = sliceHeight;
      sliceBytes = slice.size();
      // readPng caps one image well below 2^32 bytes, so this product fits 64 bits.
      const uint64_t total = uint64_t(sliceBytes) * uint64_t(count);
      // Sizes beyond half the address space count as out of memory without an allocation attempt;
      // a resize that throws bad_alloc is reported the same way.
      if (total > SIZE_MAX / 2) return kTextureOutOfMemory;
      try {
        volume.resize(static_cast<size_t>(total));
      } catch (const std::bad_alloc&) {
        return kTextureOutOfMemory;
      }
    } else if (sliceWidth != width || sliceHeight != height) {
      return kTextureGeneralError;
    }
    // Slice i starts at i * sliceBytes: for 64x64 slices of 16384 bytes, slice 2 starts at byte
    // 32768.
    std::copy(slice.begin(), slice.end(), volume.begin() + i * sliceBytes);
  }
  // Appended only after every slice has been read, so any failure leaves no record. The file name
  // is the base name without the directory.
  TextureRecord& record = appendRecord(baseName, name, width, height, count);
  glBindTexture(GL_TEXTURE_3D, record.id);
  // glTexImage3D is a GLEW entry point and is null when the driver lacks it; the record and
  // texture name then exist with no image.
  if (glTexImage3D) {
    glTexImage3D(GL_TEXTURE_3D, 0, 4, width, height, count, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 volume.data());
  }
  return kTextureOk;
}

int TextureManager::createFromMemory(const unsigned char* pixels, const std::string& name,
                                     int width, int height, GLint internalFormat) {
  // The empty file name marks a texture made from memory.
  TextureRecord& record = appendRecord("", name, width, height, 0);
  glBindTexture(GL_TEXTURE_2D, record.id);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels);
  return kTextureOk;
}

int TextureManager::create3DFromMemory(const unsigned char* pixels, const std::string& name,
                                       int width, int height, int depth, GLint internalFormat) {
  TextureRecord& record = appendRecord("", name, width, height, depth);
  glBindTexture(GL_TEXTURE_3D, record.id);
  if (glTexImage3D) {
    glTexImage3D(GL_TEXTURE_3D, 0, internalFormat, width, height, depth, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
  }
  return kTextureOk;
}

// The upload uses the record's stored size, so pixels must hold width*height*4 bytes, and the
// texture must already have level 0 at that size.
int TextureManager::update(const unsigned char* pixels, const std::string& name) {
  TextureRecord* record = find(name);
  if (!record) return kTextureOk;
  glBindTexture(GL_TEXTURE_2D, record->id);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, record->width, record->height, GL_RGBA,
                  GL_UNSIGNED_BYTE, pixels);
  return kTextureOk;
}

void TextureManager::applyParameters(const std::string& name) {
  TextureRecord* record = find(name);
  if (!record) return;
  glBindTexture(GL_TEXTURE_2D, record->id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(record->wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(record->wrapT));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(record->minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(record->magFilter));
}

void TextureManager::readPixels(const std::string& name, unsigned char* pixels) {
  TextureRecord* record = find(name);
  if (!record || !pixels) return;
  // A nonzero depth marks a 3D texture; cube maps and 2D textures both have depth 0 and are tried
  // as GL_TEXTURE_2D.
  const GLenum target = record->depth != 0 ? GL_TEXTURE_3D : GL_TEXTURE_2D;
  glBindTexture(target, record->id);
  // A texture of another target (a cube map) fails to bind and leaves some other texture bound:
  // read only when the record's texture is bound and level 0 has exactly the record's size.
  GLint bound = 0;
  glGetIntegerv(target == GL_TEXTURE_3D ? GL_TEXTURE_BINDING_3D : GL_TEXTURE_BINDING_2D, &bound);
  if (static_cast<GLuint>(bound) != record->id) return;
  GLint width = 0;
  GLint height = 0;
  // Starts at 1 so that a 2D texture, whose depth is not queried, matches wantedDepth.
  GLint depth = 1;
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
  if (target == GL_TEXTURE_3D) glGetTexLevelParameteriv(target, 0, GL_TEXTURE_DEPTH, &depth);
  const GLint wantedDepth = record->depth != 0 ? record->depth : 1;
  if (width != record->width || height != record->height || depth != wantedDepth) return;
  // Each row has 4 bytes per texel, so its length is always a multiple of 4; alignment 4 therefore
  // adds no padding and rows land back to back.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

int TextureManager::savePng(const std::string& directory, const std::string& baseName,
                            const std::string& name) {
  TextureRecord* record = find(name);
  if (!record) return kTextureNameInUse;
  // Multiplied in size_t so that large images do not overflow int: 256x256 gives 262144 bytes.
  const size_t sliceBytes = static_cast<size_t>(record->width) * record->height * 4;
  const int slices = record->depth != 0 ? record->depth : 1;
  std::vector<uint8_t> buffer;
  try {
    // Zero-filled so that when readPixels declines (a cube map, or a size mismatch), the files
    // hold zeros rather than stale bytes.
    buffer.assign(sliceBytes * slices, 0);
  } catch (const std::bad_alloc&) {
    return kTextureOutOfMemory;
  }
  readPixels(name, buffer.data());
  for (int i = 0; i < slices; ++i) {
    const std::string path = record->depth != 0
                                 ? directory + baseName + "." + std::to_string(i) + ".png"
                                 : directory + baseName + ".png";
    std::cout << "Generated and saved image " << path << "\n";
    // Each slice is sliceBytes further into the buffer, matching the order load3DPng stacks them
    // in.
    int code = writePngRgba(path, record->width, record->height, buffer.data() + i * sliceBytes);
    if (code != kTextureOk) return code;
  }
  return kTextureOk;
}
