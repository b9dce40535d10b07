// The data generator: writes the demo's run folder (images, fonts, meshes, music) from code and from
// the AC3D sources in data/. Every output is a pure function of the generator and its inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mesh_file.h"

// An 8-bit image, rows top first, `channels` bytes per pixel (3 RGB or 4 RGBA).
struct Image {
  int width = 0;
  int height = 0;
  int channels = 4;
  std::vector<uint8_t> pixels;

  Image() = default;
  Image(int w, int h, int c) : width(w), height(h), channels(c), pixels(size_t(w) * h * c, 0) {}
  uint8_t* at(int x, int y) { return &pixels[(size_t(y) * width + x) * channels]; }
};

// Writes `bytes` as the file at `path` whole or not at all, through replaceFile: on failure the path
// keeps what it had, no temporary file is left, and the message on standard error names the file
// and the system's reason ("No space left on device"). False on failure.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Encodes an image as PNG and writes it with writeWholeFile; false (with a message) on failure.
bool writePng(const std::string& path, const Image& image);

// Makes a folder and its parents where they are missing, and checks that files may be made in it:
// false otherwise, with the system's reason (a path naming something other than a folder gives
// "Not a directory").
bool prepareFolder(const std::string& path, std::string& reason);

// A text line rendered with FreeType into an 8-bit coverage map.
struct Coverage {
  int width = 0;
  int height = 0;
  int baseline = 0;              // row of the text's baseline, counted from the top row
  std::vector<uint8_t> values;  // rows top first
};

// Renders text in one line with the font file at the given pixel sizes (horizontal and vertical em),
// cropped to its ink; empty coverage when the font cannot be used or the text has no ink.
Coverage renderText(const std::string& fontPath, const std::string& text, int emWidth, int emHeight);

// True when the font file renders a capital letter.
bool canRenderWith(const std::string& fontPath);

// Adds white with alpha = coverage * opacity into an RGBA image, the coverage's centre at (cx, cy)
// (pixels). Alpha combines as "over"; colour stays white.
void stampCoverage(Image& image, const Coverage& coverage, float cx, float cy, float opacity);

// The same with the coverage's top-left pixel at (left, top).
void stampCoverageAt(Image& image, const Coverage& coverage, int left, int top, float opacity);

// The groups of the run folder. Each returns 0, or prints a message and returns 1 at the first file
// it cannot write, leaving the files after it unwritten.
int generateImages(const std::string& folder, const std::string& fontPath);
int generateFonts(const std::string& folder, const std::string& fontPath);
// The meshes come in two steps, so that every source is read before anything is written: the
// sources the demo loads (no other file of the folder is read), then their mesh files. Reading
// returns false after a message naming the first source it cannot convert.
bool readModelSources(const std::string& dataFolder, std::vector<MeshFileData>& meshes);
int writeModels(const std::string& folder, const std::vector<MeshFileData>& meshes);
// "DATA/cube.ac, ..." for the usage text.
std::string modelSourceNames();
int generateMusic(const std::string& folder);
int generateBitmaps(const std::string& folder, const std::string& fontPath);
