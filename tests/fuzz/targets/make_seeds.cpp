// Makes the seed corpora of the fuzz targets:
//
//   velmora_fuzz_seeds RUN_FOLDER SOURCE_FOLDER OUT_FOLDER
//
// OUT_FOLDER/<target>/ gets the demo's own files of that kind (from the run folder the images, or
// the heads of the largest, the meshes and the head of the music file; from the source folder the
// AC3D models and the script), the hand-written edge files of
// SOURCE_FOLDER/tests/fuzz/edge/<target>/, and small files made here that the demo's data does not
// cover: PNG images of every colour type, bit depth and interlacing, mesh files of every
// quantisation, and short MP3 files at several rates, channel counts and bit rates. Every folder is
// emptied first, so the corpora are the same on every build.
#include <lame/lame.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/mesh_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Copies the files of `from` whose extension is `extension` (any when empty); a missing folder
// gives nothing.
void copyAll(const fs::path& from, const std::string& extension, const fs::path& to) {
  if (!fs::is_directory(from)) return;
  for (const auto& entry : fs::directory_iterator(from)) {
    if (!entry.is_regular_file()) continue;
    if (!extension.empty() && entry.path().extension() != extension) continue;
    fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
}

// ---- PNG images ----

struct PngKind {
  const char* name;
  int colorType;
  int bitDepth;
  bool transparency;  // a tRNS chunk
};

void pngToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void pngFlush(png_structp) {}

// A 7 x 5 image of the given kind with a pattern in every sample, plus a text and a gamma chunk.
Bytes makePng(const PngKind& kind, bool interlaced) {
  const int width = 7, height = 5;
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed on a seed image");
  }
  png_set_write_fn(png, &out, pngToMemory, pngFlush);
  png_set_IHDR(png, info, width, height, kind.bitDepth, kind.colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 5)};
    png_set_PLTE(png, info, palette, 1 << (kind.bitDepth < 4 ? kind.bitDepth : 4));
  }
  if (kind.transparency) {
    png_byte alphas[4] = {0, 128, 255, 64};
    png_color_16 colour{};
    colour.gray = 1;
    colour.red = 2;
    colour.green = 3;
    colour.blue = 4;
    png_set_tRNS(png, info, alphas, kind.colorType == PNG_COLOR_TYPE_PALETTE ? 4 : 0, &colour);
  }
  png_set_gAMA(png, info, 0.45455);
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>("Comment");
  text.text = const_cast<char*>("seed");
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  png_set_packing(png);  // rows hold one sample per byte for low bit depths
  if (kind.bitDepth == 16) png_set_swap(png);
  const int channels = png_get_channels(png, info);
  const int sampleBytes = kind.bitDepth == 16 ? 2 : 1;
  const int maxSample = kind.colorType == PNG_COLOR_TYPE_PALETTE ? (1 << (kind.bitDepth < 4 ? kind.bitDepth : 4)) - 1
                                                                 : (1 << kind.bitDepth) - 1;
  std::vector<Bytes> rows(height, Bytes(size_t(width) * channels * sampleBytes));
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * channels; ++i) {
      const int value = (y * 37 + i * 11) % (maxSample + 1);
      if (sampleBytes == 2) {
        rows[y][i * 2] = png_byte(value);
        rows[y][i * 2 + 1] = png_byte(value >> 8);
      } else {
        rows[y][i] = png_byte(value);
      }
    }
  }
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The demo's images, each whole when it decodes to at most 1 MB; of a larger one (the fonts) only
// the first 16 KB, its header and the start of its data: decoding it whole would take most of a
// second under the sanitizers, close to the time limit of one input.
void copyDemoImages(const fs::path& run, const fs::path& out) {
  for (const auto& entry : fs::directory_iterator(run / "images")) {
    if (entry.path().extension() != ".png") continue;
    Bytes bytes = readFile(entry.path());
    const auto bigEndian = [&](size_t at) {
      return bytes.size() < at + 4 ? 0u
                                   : uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                                         uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
    };
    const uint64_t decoded = uint64_t(bigEndian(16)) * bigEndian(20) * 4;  // IHDR width, height
    std::string name = entry.path().filename().string();
    if (decoded > (1u << 20)) {
      bytes.resize(std::min<size_t>(bytes.size(), 16384));
      name = entry.path().stem().string() + "-head.png";
    }
    writeFile(out / name, bytes);
  }
}

void makePngSeeds(const fs::path& run, const fs::path&, const fs::path& out) {
  copyDemoImages(run, out);
  const PngKind kinds[] = {
      {"grey1", PNG_COLOR_TYPE_GRAY, 1, false},       {"grey2", PNG_COLOR_TYPE_GRAY, 2, false},
      {"grey4", PNG_COLOR_TYPE_GRAY, 4, true},        {"grey8", PNG_COLOR_TYPE_GRAY, 8, true},
      {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},     {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
      {"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, true},          {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
      {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},  {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
      {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false}, {"palette2", PNG_COLOR_TYPE_PALETTE, 2, true},
      {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false}, {"palette8", PNG_COLOR_TYPE_PALETTE, 8, true},
  };
  for (const PngKind& kind : kinds) {
    writeFile(out / (std::string(kind.name) + ".png"), makePng(kind, false));
    writeFile(out / (std::string(kind.name) + "-interlaced.png"), makePng(kind, true));
  }
}

// ---- Mesh files ----

// A small mesh of `vertices` vertices in a fan, with coordinates spread over several ranges.
MeshFileData fanMesh(size_t vertices) {
  MeshFileData mesh;
  mesh.creaseAngle = 30.0f;
  mesh.location[1] = 2.0f;
  for (size_t i = 0; i < vertices; ++i) {
    const float a = float(i) * 0.7f;
    mesh.positions.insert(mesh.positions.end(), {std::cos(a) * 3.0f, std::sin(a), float(i) * -0.5f});
    mesh.texCoords.insert(mesh.texCoords.end(), {float(i % 3) * 0.5f, float(i % 2)});
  }
  for (size_t i = 1; i + 1 < vertices; ++i)
    mesh.indices.insert(mesh.indices.end(), {0u, uint32_t(i), uint32_t(i + 1)});
  return mesh;
}

void makeMeshSeeds(const fs::path& run, const fs::path&, const fs::path& out) {
  copyAll(run / "models", ".a3d", out);
  for (int positions = 0; positions < 3; ++positions) {
    for (int texCoords = 0; texCoords < 3; ++texCoords) {
      const std::string name = "fan-p" + std::to_string(positions) + "-t" + std::to_string(texCoords);
      writeFile(out / (name + ".a3d"), encodeMeshFile(fanMesh(6), positions, texCoords));
    }
  }
  writeFile(out / "empty-mesh.a3d", encodeMeshFile(MeshFileData(), 0, 0));
  writeFile(out / "one-vertex.a3d", encodeMeshFile(fanMesh(1), 1, 2));
}

// ---- AC3D models ----

void makeAc3dSeeds(const fs::path&, const fs::path& source, const fs::path& out) {
  copyAll(source / "data", ".ac", out);
}

// ---- Script files ----

void makeScriptSeeds(const fs::path&, const fs::path& source, const fs::path& out) {
  copyAll(source / "data", ".scr", out);
}

// ---- MP3 files ----

struct Mp3Kind {
  const char* name;
  int rate;
  int channels;
  int kbps;        // constant bit rate; 0 for variable
  bool infoFrame;  // a LAME information frame in front (frame count, delay, padding)
};

// A quarter of a second of a falling tone with a little noise.
Bytes makeMp3(const Mp3Kind& kind) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, kind.rate);
  lame_set_out_samplerate(lame, kind.rate);
  lame_set_num_channels(lame, kind.channels);
  lame_set_mode(lame, kind.channels == 1 ? MONO : JOINT_STEREO);
  if (kind.kbps > 0) {
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, kind.kbps);
  } else {
    lame_set_VBR(lame, vbr_default);
  }
  lame_set_bWriteVbrTag(lame, kind.infoFrame ? 1 : 0);
  lame_set_write_id3tag_automatic(lame, 0);
  if (lame_init_params(lame) < 0) throw std::runtime_error("lame refused a seed's settings");
  const int samples = kind.rate / 4;
  std::vector<short> left(samples), right(samples);
  unsigned noise = 12345;
  for (int i = 0; i < samples; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double t = double(i) / kind.rate;
    const double v = 0.4 * std::sin(2 * M_PI * (880.0 - 1200.0 * t) * t) + 0.05 * ((noise >> 16) / 32768.0 - 1);
    left[i] = short(v * 32767);
    right[i] = short(-v * 16000);
  }
  Bytes out(size_t(samples) * 5 / 4 + 7200 + 8192);
  int produced = lame_encode_buffer(lame, left.data(), right.data(), samples, out.data(), int(out.size()));
  if (produced < 0) throw std::runtime_error("lame failed on a seed");
  const int flushed = lame_encode_flush(lame, out.data() + produced, int(out.size()) - produced);
  if (flushed < 0) throw std::runtime_error("lame failed on a seed");
  out.resize(size_t(produced + flushed));
  if (kind.infoFrame) {
    unsigned char tag[2880];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tagSize > sizeof tag || tagSize > out.size()) throw std::runtime_error("no information frame");
    std::copy(tag, tag + tagSize, out.begin());
  }
  lame_close(lame);
  return out;
}

void makeMusicSeeds(const fs::path& run, const fs::path&, const fs::path& out) {
  const Mp3Kind kinds[] = {
      {"44k-stereo-128", 44100, 2, 128, true}, {"48k-stereo-vbr", 48000, 2, 0, true},
      {"32k-stereo-untagged", 32000, 2, 96, false}, {"22k-mono-64", 22050, 1, 64, true},
      {"11k-mono-untagged", 11025, 1, 32, false},   {"8k-mono-8", 8000, 1, 8, true},
  };
  for (const Mp3Kind& kind : kinds) {
    const Bytes mp3 = makeMp3(kind);
    writeFile(out / (std::string(kind.name) + ".mp3"), mp3);
    if (kind.rate == 44100) {
      // The same behind an ID3v2.3 tag holding one title frame.
      const std::string title = "seed";
      Bytes tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
      const Bytes frame = {'T', 'I', 'T', '2', 0, 0, 0, uint8_t(title.size() + 1), 0, 0, 0};
      tagged.insert(tagged.end(), frame.begin(), frame.end());
      tagged.insert(tagged.end(), title.begin(), title.end());
      tagged[9] = uint8_t(tagged.size() - 10);
      tagged.insert(tagged.end(), mp3.begin(), mp3.end());
      writeFile(out / "44k-stereo-id3.mp3", tagged);
    }
  }
  // The head of the demo's own track: its information frame promises far more than follows.
  Bytes demo = readFile(run / "music" / "velmora.mp3");
  if (demo.size() > 12000) demo.resize(12000);
  writeFile(out / "velmora-head.mp3", demo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: velmora_fuzz_seeds RUN_FOLDER SOURCE_FOLDER OUT_FOLDER\n";
    return 1;
  }
  const fs::path run = argv[1], source = argv[2], out = argv[3];
  try {
    struct Target {
      const char* name;
      void (*make)(const fs::path& run, const fs::path& source, const fs::path& out);
    };
    const Target targets[] = {
        {"png", makePngSeeds},
        {"mesh", makeMeshSeeds},
        {"ac3d", makeAc3dSeeds},
        {"music", makeMusicSeeds},
        {"script", makeScriptSeeds},
    };
    for (const Target& target : targets) {
      const fs::path folder = out / target.name;
      fs::remove_all(folder);
      fs::create_directories(folder);
      target.make(run, source, folder);
      copyAll(source / "tests" / "fuzz" / "edge" / target.name, "", folder);
    }
  } catch (const std::exception& e) {
    std::cerr << "velmora_fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
