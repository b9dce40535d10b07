// Reading and writing PNG files (libpng), free of OpenGL.
//
// Pixel buffers hold four bytes per texel (red, green, blue, alpha), rows one after another, the
// first row of the file first. Failures inside the image library never end the process and print
// nothing: they become result code 6 (see engine/texture_manager.h for the codes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/vec3.h"

// Reads one PNG file into `pixels` (resized to width*height*4 bytes) and sets width and height.
// Any valid PNG loads: grey, grey-alpha, palette, low bit depths, 16-bit and interlaced images are
// first normalised to 8-bit RGB or RGBA (palette and grey transparency become alpha).
// For every pixel, with scale (sx, sy, sz) (default 1, 1, 1), bias (bx, by, bz) (default 0, 0, 0)
// and saturation s:
//   R' = R*sx + bx*255 (likewise G', B'), grey = min(255, 0.299 R' + 0.587 G' + 0.114 B'),
//   colour = c'*s + grey*(1 - s), truncated toward zero and clamped to 0 .. 255;
//   alpha = the file's alpha, or 255 for an image without one.
// Returns 0; 1 when the file cannot be opened or is not a regular file (a folder, a named pipe: the
// open never blocks), with `openFailure` (when given) set to why: the system's message ("No such
// file or directory", "Permission denied", ...) or "not a regular file"; 5 when it does not start
// with the eight bytes of the PNG signature; 3 when the image is too large to allocate; 6 on any
// other failure (damaged or truncated data). On failure `pixels` is empty and width and height are 0.
int readPng(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height,
            const Vec3* scale = nullptr, const Vec3* bias = nullptr, float saturation = 1.0f,
            std::string* openFailure = nullptr);

// Writes width*height RGBA texels starting at `pixels` (rows first row first) as an 8-bit RGBA PNG
// file, unfiltered, at compression level 9. Returns 0, 1 when the file cannot be opened, 6 when the
// image library fails.
int writePngRgba(const std::string& path, int width, int height, const uint8_t* pixels);
