// The named texture registry.
//
// Everything that draws a texture looks it up here by name ("tarvish", "billbig", "dynamicNoise",
// "cubemap.bill", "basicOutputFont", ...). Textures come from 8-bit PNG files (two-dimensional, cube
// maps from six face files, three-dimensional from numbered slice files) or from pixel buffers in
// memory, and the registry can write a texture back out as PNG files.
//
// Records are kept in creation order. Creating a texture always appends a record; a second record
// under a name already in use is unreachable by name (every lookup returns the first one).
//
// Pixel buffers exchanged with the registry hold width*height texels of four bytes (red, green,
// blue, alpha), rows directly one after another, the first row of the file first (it becomes
// texture row 0).
//
// Creating a texture sends no texture parameters: the four stored modes of a record reach OpenGL only
// through `applyParameters`. Every operation but `textureId`, `find` and `exists` needs a current
// OpenGL context; the registry is used on that context's thread only.
#pragma once

#include <GL/glew.h>

#include <list>
#include <string>
#include <vector>

#include "engine/vec3.h"

// The texture name that `TextureManager::textureId` gives for a name no record has.
constexpr GLuint kUnknownTextureId = 10001000;

// Result codes of the loading and saving operations.
enum TextureResult {
  kTextureOk = 0,
  kTextureFileOpenFailed = 1,
  kTextureNameInUse = 2,  // also "no record under that name" for savePng
  kTextureOutOfMemory = 3,
  kTextureNotPowerOfTwo = 4,
  kTextureFormatNotSupported = 5,
  kTextureGeneralError = 6,
};

// The message of a result code; the empty text for 0 and for unknown codes.
std::string textureErrorText(int code);

// Why a load failed.
struct TextureLoadFailure {
  int code = 0;        // the load's result code; 0 when it succeeded
  std::string file;    // the file that failed (for a cube map, the face)
  std::string reason;  // with code 1: why the file could not be opened ("No such file or directory",
                       // "not a regular file", ...); empty otherwise
};

// Writes the line "ERROR: <what> <file> not loaded: <message>" to standard output and flushes it
// (what: "image", "font image", ...). The message is that of the code, with the reason, when there is
// one, before its full stop: "File open failed: Permission denied."
void reportTextureNotLoaded(const std::string& what, const TextureLoadFailure& failure);

struct TextureRecord {
  std::string fileName;  // PNG file (cube map: the name given to loadPng; 3D: the base name); "" from memory
  std::string name;      // the registry key
  int width = 0;         // pixels (cube map: first face; 3D: last slice)
  int height = 0;
  int depth = 0;         // slices of a three-dimensional texture, 0 otherwise
  GLuint id = 0;         // from glGenTextures
  GLenum wrapS = GL_REPEAT;
  GLenum wrapT = GL_REPEAT;
  GLenum minFilter = GL_LINEAR;
  GLenum magFilter = GL_LINEAR;
};

class TextureManager {
 public:
  TextureManager();
  // Deletes every record's OpenGL texture (one name at a time).
  ~TextureManager();

  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  // Texture name of the first record called `name` (exact, case-sensitive); kUnknownTextureId when
  // no record has it.
  GLuint textureId(const std::string& name) const;

  // The first record called `name`, or null. The pointer stays valid as long as the registry.
  // Users may change the stored wrap and filter modes through it.
  TextureRecord* find(const std::string& name);

  // True when the file directory + name + ".png" can be opened for reading.
  static bool exists(const std::string& directory, const std::string& name);

  // Loads a PNG file (see readPng for scale, bias and saturation).
  // Two-dimensional (cubeMap false):
  //   mipLevel 0: appends a record with the creation defaults and binds it as GL_TEXTURE_2D;
  //   mipLevel L > 0: makes no record, binds nothing, prints a line and uploads level L into the
  //   GL_TEXTURE_2D texture bound at the time.
  //   buildMipmaps builds the whole chain with gluBuild2DMipmaps, else glTexImage2D at mipLevel.
  // Cube map (cubeMap true): `cubeFiles` lists the faces +X, -X, +Y, -Y, +Z, -Z (at most six are
  //   used); the record (fileName = `fileName`) is appended when the first face has been read; a
  //   failing face returns its code at once, the faces uploaded before stay. mipLevel and
  //   buildMipmaps are not used.
  // Returns 0, or 1/3/5/6 from readPng (see lastFailure). Leaves the texture bound and
  // GL_UNPACK_ALIGNMENT unchanged.
  int loadPng(const std::string& fileName, const std::string& name, const Vec3* scale = nullptr,
              const Vec3* bias = nullptr, bool cubeMap = false,
              const std::vector<std::string>* cubeFiles = nullptr, float saturation = 1.0f,
              int mipLevel = 0, bool buildMipmaps = false);

  // Loads a GL_TEXTURE_3D texture from the slices directory + baseName + "." + i + ".png",
  // i = 0 .. count-1, all of the first slice's size. Returns 0, a readPng code, 3 when the volume
  // cannot be allocated, 6 for a count below 1 or a slice of another size (nothing is made then).
  int load3DPng(const std::string& directory, const std::string& baseName, const std::string& name,
                int count, const Vec3* scale = nullptr, const Vec3* bias = nullptr,
                float saturation = 1.0f);

  // Appends a record and uploads `pixels` (may be null: contents undefined) as level 0 of a new
  // GL_TEXTURE_2D texture with the given internal format. Leaves it bound. Returns 0.
  int createFromMemory(const unsigned char* pixels, const std::string& name, int width, int height,
                       GLint internalFormat);

  // The same for a GL_TEXTURE_3D texture of `depth` slices. Returns 0.
  int create3DFromMemory(const unsigned char* pixels, const std::string& name, int width,
                         int height, int depth, GLint internalFormat);

  // Replaces level 0 of the named GL_TEXTURE_2D texture with `pixels` (the record's width*height
  // texels); leaves it bound. An unknown name does nothing. Returns 0.
  int update(const unsigned char* pixels, const std::string& name);

  // Binds the named texture as GL_TEXTURE_2D and sends its stored wrap and filter modes; an unknown
  // name does nothing.
  void applyParameters(const std::string& name);

  // Reads level 0 of the named texture (GL_TEXTURE_3D when depth is not 0, else GL_TEXTURE_2D) into
  // `pixels`, which must hold width*height*4 bytes, times depth for a 3D texture. Does nothing for
  // an unknown name, or when the texture cannot be bound under that target (a cube map) or its
  // level 0 does not have the record's size, so the buffer is never overrun. Leaves the texture
  // bound and GL_PACK_ALIGNMENT at 4.
  void readPixels(const std::string& name, unsigned char* pixels);

  // Writes the named texture as RGBA PNG files: directory + baseName + ".png", or one file
  // directory + baseName + "." + i + ".png" per slice of a 3D texture. Prints
  // "Generated and saved image <path>" before each file. Returns 0, 2 for an unknown name, 1 when a
  // file cannot be opened, 6 when the image library fails.
  int savePng(const std::string& directory, const std::string& baseName, const std::string& name);

  // The records in creation order.
  std::list<TextureRecord> records;

  // Why the latest loadPng failed (code 0 when it succeeded).
  const TextureLoadFailure& lastFailure() const { return lastFailure_; }

 private:
  // Records a failed load for lastFailure and returns its code.
  int failLoad(int code, const std::string& file, const std::string& reason);

  TextureLoadFailure lastFailure_;
  TextureRecord& appendRecord(const std::string& fileName, const std::string& name, int width,
                              int height, int depth);
};
