// Writing binary mesh files and converting AC3D text models into them or into C source text.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <streambuf>

#include "engine/file_access.h"
#include "engine/mesh_file.h"

bool appendBytes(unsigned char* buffer, const void* source, size_t& position, size_t count,
                 const size_t& bound) {
  if (count > bound || position > bound - count) return false;
  if (count > 0) std::memcpy(buffer + position, source, count);
  position += count;
  return true;
}

namespace {

// Appends little-endian values into an image sized in advance; remembers whether anything failed.
struct ImageWriter {
  std::vector<unsigned char> bytes;
  size_t position = 0;
  bool ok = true;

  explicit ImageWriter(size_t size) : bytes(size) {}

  void raw(const void* source, size_t count) {
    size_t bound = bytes.size();
    ok = appendBytes(bytes.data(), source, position, count, bound) && ok;
  }
  void u32(uint32_t v) {
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    raw(b, 4);
  }
  void u16(uint32_t v) {
    unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    raw(b, 2);
  }
  void u8(uint32_t v) {
    unsigned char b = uint8_t(v);
    raw(&b, 1);
  }
  void f32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    u32(bits);
  }
};

// Per-axis quantisation of `stride`-component values: offsets are minus the minima, sizes the
// ranges. With no values both are 0.
void quantisationRange(const std::vector<float>& values, int stride, float* offset, float* size) {
  for (int a = 0; a < stride; ++a) {
    float lo = 0.0f, hi = 0.0f;
    for (size_t i = a; i < values.size(); i += stride) {
      if (i == size_t(a) || values[i] < lo) lo = values[i];
      if (i == size_t(a) || values[i] > hi) hi = values[i];
    }
    offset[a] = -lo;
    size[a] = hi - lo;
  }
}

// q = trunc((offset + v) / size * maximum), kept within 0 .. maximum; 0 for a zero-size axis.
uint32_t quantise(float v, float offset, float size, float maximum) {
  if (size == 0.0f) return 0;
  float q = (offset + v) / size * maximum;
  if (!(q >= 0.0f)) return 0;  // also NaN
  if (q > maximum) return uint32_t(maximum);
  return uint32_t(q);
}

void writeComponents(ImageWriter& out, const std::vector<float>& values, int stride, int quantisation,
                     const float* offset, const float* size) {
  for (size_t i = 0; i < values.size(); ++i) {
    int a = int(i % stride);
    if (quantisation == 1) {
      out.u16(quantise(values[i], offset[a], size[a], 65535.0f));
    } else if (quantisation == 2) {
      out.u8(quantise(values[i], offset[a], size[a], 255.0f));
    } else {
      out.f32(values[i]);
    }
  }
}

// Why values of `stride` components cannot be quantised: an axis whose range, which the file
// stores as a float, is too large for one ("" when every range fits). `axes` names the components.
std::string rangeProblem(const std::vector<float>& values, int stride, const char* what, const char* axes) {
  float offset[3], size[3];
  quantisationRange(values, stride, offset, size);
  for (int a = 0; a < stride; ++a) {
    if (std::isfinite(size[a])) continue;
    float hi = values[size_t(a)];
    for (size_t i = size_t(a); i < values.size(); i += size_t(stride)) hi = std::max(hi, values[i]);
    std::ostringstream text;
    text << axes[a] << " of the " << what << " runs from " << -offset[a] << " to " << hi << ", a range larger than a float holds";
    return text.str();
  }
  return "";
}

size_t componentBytes(int quantisation) { return quantisation == 1 ? 2 : quantisation == 2 ? 1 : 4; }

}  // namespace

std::string quantisationProblem(const MeshFileData& mesh, int vertexQuantisation, int texCoordQuantisation) {
  std::string problem;
  if (vertexQuantisation == 1 || vertexQuantisation == 2) {
    problem = rangeProblem(mesh.positions, 3, "positions", "xyz");
  }
  if (problem.empty() && (texCoordQuantisation == 1 || texCoordQuantisation == 2)) {
    std::vector<float> tex(mesh.texCoords);
    tex.resize(mesh.vertexCount() * 2, 0.0f);
    problem = rangeProblem(tex, 2, "texture coordinates", "uv");
  }
  return problem;
}

std::vector<unsigned char> encodeMeshFile(const MeshFileData& mesh, int vertexQuantisation,
                                          int texCoordQuantisation) {
  const size_t numVert = mesh.vertexCount();
  const size_t numTriangles = mesh.triangleCount();
  const bool wideIndices = numVert >= 65536;
  const bool positionsQuantised = vertexQuantisation == 1 || vertexQuantisation == 2;
  const bool texQuantised = texCoordQuantisation == 1 || texCoordQuantisation == 2;
  // The image is sized exactly for what follows, so no model is too large for it.
  const size_t size = 20 + (positionsQuantised ? 24 : 0) + (texQuantised ? 16 : 0) + 12 +
                      numVert * 3 * componentBytes(vertexQuantisation) +
                      numTriangles * 3 * (wideIndices ? 4 : 2) +
                      numVert * 2 * componentBytes(texCoordQuantisation);
  ImageWriter out(size);
  const unsigned char marker[4] = {0x30, 0x30, 0x30, 0x00};
  out.raw(marker, 4);
  uint32_t flags = (vertexQuantisation == 1 ? kMeshPositionsU16 : 0) |
                   (vertexQuantisation == 2 ? kMeshPositionsU8 : 0) |
                   (texCoordQuantisation == 1 ? kMeshTexCoordsU16 : 0) |
                   (texCoordQuantisation == 2 ? kMeshTexCoordsU8 : 0);
  out.u32(flags);
  out.u32(uint32_t(numVert));
  out.u32(uint32_t(numTriangles));
  out.f32(mesh.creaseAngle);

  // Texture coordinates: exactly two per vertex, whatever the arrays hold.
  std::vector<float> tex(mesh.texCoords);
  tex.resize(numVert * 2, 0.0f);
  float positionOffset[3], positionSize[3], texOffset[2], texSize[2];
  quantisationRange(mesh.positions, 3, positionOffset, positionSize);
  quantisationRange(tex, 2, texOffset, texSize);
  if (positionsQuantised) {
    for (float v : positionOffset) out.f32(v);
    for (float v : positionSize) out.f32(v);
  }
  if (texQuantised) {
    for (float v : texOffset) out.f32(v);
    for (float v : texSize) out.f32(v);
  }
  for (float v : mesh.location) out.f32(v);
  writeComponents(out, mesh.positions, 3, vertexQuantisation, positionOffset, positionSize);
  for (uint32_t index : mesh.indices) {
    if (wideIndices) {
      out.u32(index);
    } else {
      out.u16(index & 0xFFFF);
    }
  }
  writeComponents(out, tex, 2, texCoordQuantisation, texOffset, texSize);
  if (!out.ok || out.position != size) return {};
  return out.bytes;
}

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The first character at or after `p` that is not white space, or `end`.
const char* skipSpace(const char* p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  return p;
}

// The end of the word at `p`.
const char* skipWord(const char* p, const char* end) {
  while (p < end && !isSpace(*p)) ++p;
  return p;
}

bool isBlank(const char* p, const char* end) { return skipSpace(p, end) == end; }

// The first word of a line, after any leading white space.
std::string firstWord(const std::string& line) {
  const char* end = line.c_str() + line.size();
  const char* begin = skipSpace(line.c_str(), end);
  return std::string(begin, skipWord(begin, end));
}

// The count of a "numvert", "numsurf" or "refs" line: a whole number (digits only) after its
// keyword, alone on the line; -1 when it is not one. A count too large for a long is LONG_MAX.
long parseCount(const std::string& line) {
  const char* end = line.c_str() + line.size();
  const char* p = skipSpace(skipWord(skipSpace(line.c_str(), end), end), end);
  if (p == end || !std::isdigit(static_cast<unsigned char>(*p))) return -1;
  char* after = nullptr;
  const long count = std::strtol(p, &after, 10);
  return isBlank(after, end) ? count : -1;
}

// Reads exactly `count` finite numbers from `p` on (as strtof reads them, each followed by white
// space or the end of the line) with nothing but white space after the last; false when the line
// holds anything else. (strtof also reads "nan", "inf" and a number too large for a float, which
// it makes infinite: none of them is a position or a texture coordinate.)
bool parseNumbers(const char* p, const char* end, float* out, int count) {
  for (int i = 0; i < count; ++i) {
    char* after = nullptr;
    out[i] = std::strtof(p, &after);
    if (after == p || (after < end && !isSpace(*after)) || !std::isfinite(out[i])) {
      return false;
    }
    p = after;
  }
  return isBlank(p, end);
}

// The numbers of a line that begins with a keyword: exactly `count` finite numbers after it (see
// parseNumbers).
bool parseKeywordNumbers(const std::string& line, float* out, int count) {
  const char* end = line.c_str() + line.size();
  return parseNumbers(skipWord(skipSpace(line.c_str(), end), end), end, out, count);
}

// The name of a "name" line: what stands between the quote after the keyword and the next quote
// (or the end of the line). False when no quote follows the keyword.
bool parseName(const std::string& line, std::string& name) {
  const char* end = line.c_str() + line.size();
  const char* p = skipSpace(skipWord(skipSpace(line.c_str(), end), end), end);
  if (p == end || *p != '"') return false;
  const char* close = std::find(p + 1, end, '"');
  name.assign(p + 1, close);
  return true;
}

struct Corner {
  long vertex;
  float u, v;
};

// A corner line: a whole vertex index (it may be negative, to be named in the refusal) and two
// numbers, each followed by white space or the end of the line.
bool parseCorner(const std::string& line, Corner& corner) {
  const char* end = line.c_str() + line.size();
  const char* p = skipSpace(line.c_str(), end);
  const char* digits = p < end && *p == '-' ? p + 1 : p;
  if (digits == end || !std::isdigit(static_cast<unsigned char>(*digits))) return false;
  char* after = nullptr;
  corner.vertex = std::strtol(p, &after, 10);
  if (after == end || !isSpace(*after)) return false;
  float uv[2];
  if (!parseNumbers(after, end, uv, 2)) return false;
  corner.u = uv[0];
  corner.v = uv[1];
  return true;
}

// Reads lines as std::getline does, but stops at a line longer than `limit` bytes instead of
// holding it: next() then returns false from there on and tooLong() is true.
class LineReader {
 public:
  LineReader(std::istream& in, size_t limit) : in_(in), limit_(limit) {}

  bool next(std::string& line) {
    std::streambuf* buffer = in_.rdbuf();
    if (tooLong_ || !in_.good() || !buffer) return false;
    line.clear();
    bool extracted = false;
    whole_ = false;
    for (int c; (c = buffer->sbumpc()) != std::char_traits<char>::eof();) {
      extracted = true;
      if (c == '\n') {
        whole_ = true;
        break;
      }
      if (line.size() == limit_) {
        tooLong_ = true;
        ++number_;
        return false;
      }
      line.push_back(char(c));
    }
    if (!extracted) {
      in_.setstate(std::ios::eofbit | std::ios::failbit);
      return false;
    }
    ++number_;
    return true;
  }
  bool tooLong() const { return tooLong_; }
  // Whether the last line read ended with a line break; one that did not ends the input, and may
  // be all that is left of a longer line.
  bool whole() const { return whole_; }
  // The number of the last line read (from 1), or of the line that was too long.
  long number() const { return number_; }

 private:
  std::istream& in_;
  size_t limit_;
  bool tooLong_ = false;
  bool whole_ = false;
  long number_ = 0;
};

}  // namespace

bool readAcModel(std::istream& in, MeshFileData& mesh, AcModelRefusal* refusal,
                 const AcModelLimits& limits) {
  mesh = MeshFileData();
  if (refusal) *refusal = AcModelRefusal();
  LineReader lines(in, limits.lineBytes);
  const auto refuse = [&](int code, const std::string& detail = std::string()) {
    mesh = MeshFileData();
    if (refusal) *refusal = AcModelRefusal{code, code == kConvertNoModel ? 0 : lines.number(), detail};
    return false;
  };
  // Refuses the line just read: "line N" followed by `what` (" should be ..." or ": ...").
  const auto malformed = [&](const std::string& what) {
    return refuse(kConvertMalformedLine, "line " + std::to_string(lines.number()) + what);
  };
  const auto counted = [](long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  const auto endsAfter = [](long found, long declared, const std::string& what) {
    return "it ends after " + std::to_string(found) + " of the " + std::to_string(declared) + " " + what +
           " declares";
  };
  std::string line;
  // The object: the first name line.
  bool named = false;
  while (!named && lines.next(line)) {
    named = firstWord(line) == "name" && parseName(line, mesh.name);
  }
  // Location (optional) and crease (ends the object header); other header lines are passed over.
  bool creased = false;
  while (named && !creased && lines.next(line)) {
    // A last line without its line break may have been cut short: the input ends before the header.
    if (!lines.whole()) break;
    const std::string word = firstWord(line);
    if (word == "loc" && !parseKeywordNumbers(line, mesh.location, 3)) {
      return malformed(" should be the object's location (loc and three numbers)");
    }
    if (word == "crease") {
      if (!parseKeywordNumbers(line, &mesh.creaseAngle, 1)) {
        return malformed(" should be the object's crease angle (crease and a number)");
      }
      creased = true;
    }
  }
  // From the vertex count on, a line without its line break ends the input and may have been cut
  // short, so it is not taken; only the "kids" line that ends the object may lack one.
  bool cutLine = false;
  // Vertex count, then one vertex line each until the surface count.
  long declaredVertices = -1;
  while (creased && declaredVertices < 0 && lines.next(line)) {
    if (firstWord(line) != "numvert") continue;
    if (!lines.whole()) {
      cutLine = true;
      break;
    }
    declaredVertices = parseCount(line);
    if (declaredVertices < 0) return malformed(": the numvert count is not a whole number");
  }
  if (lines.tooLong()) return refuse(kConvertLineTooLong);
  if (declaredVertices < 0 && !cutLine) return refuse(kConvertNoModel);
  long declaredSurfaces = 0;
  bool surfacesFollow = false, objectEnded = false;
  while (!cutLine && lines.next(line)) {
    const std::string word = firstWord(line);
    if (!lines.whole() && word != "kids") {
      cutLine = true;
      break;
    }
    const long vertices = long(mesh.vertexCount());
    if (vertices < declaredVertices) {
      float p[3];
      if (!parseNumbers(line.c_str(), line.c_str() + line.size(), p, 3)) {
        return malformed(" should be vertex " + std::to_string(vertices + 1) + " of the " +
                         std::to_string(declaredVertices) + " its numvert line declares (three numbers)");
      }
      if (mesh.vertexCount() == limits.vertices) return refuse(kConvertTooManyVertices);
      mesh.positions.insert(mesh.positions.end(), p, p + 3);
    } else if (word == "numsurf") {
      declaredSurfaces = parseCount(line);
      if (declaredSurfaces < 0) return malformed(": the numsurf count is not a whole number");
      surfacesFollow = true;
      break;
    } else if (word == "kids") {
      objectEnded = true;
      break;
    } else {
      return malformed(" should be a numsurf or kids line: the numvert line declares " +
                       counted(declaredVertices, "vertex", "vertices"));
    }
  }
  if (lines.tooLong()) return refuse(kConvertLineTooLong);
  const long numVert = long(mesh.vertexCount());
  if (!surfacesFollow && !objectEnded && numVert < declaredVertices) {
    return refuse(kConvertCutOff, endsAfter(numVert, declaredVertices, "vertices its numvert line"));
  }
  // An object without surfaces still ends with its "kids" line: without either, the surfaces were cut.
  if (!surfacesFollow && !objectEnded && !cutLine) {
    return refuse(kConvertCutOff, "it ends after its vertex lines, before a numsurf or kids line");
  }
  mesh.texCoords.assign(size_t(numVert) * 2, 0.0f);

  // Surfaces: "SURF", "mat", "refs n" and n corner lines "index u v"; "kids" ends the object once
  // every declared surface is there. A surface is complete once its last corner line is read.
  enum class Expected { Surf, Mat, Refs };
  Expected expected = Expected::Surf;
  long surfaces = 0, completeSurfaces = 0;
  long cornersRead = 0, cornersDeclared = 0;  // of a surface the input ends in
  while (surfacesFollow && !cutLine && lines.next(line)) {
    const std::string word = firstWord(line);
    if (word == "kids" && expected == Expected::Surf && surfaces == declaredSurfaces) {
      objectEnded = true;
      break;
    }
    if (!lines.whole()) {
      cutLine = true;
      break;
    }
    if (expected == Expected::Surf) {
      if (surfaces == declaredSurfaces) {
        return malformed(" should be a kids line: the numsurf line declares " +
                         counted(declaredSurfaces, "surface", "surfaces"));
      }
      if (word != "SURF") {
        return malformed(" should be the SURF line of surface " + std::to_string(surfaces + 1) + " of the " +
                         std::to_string(declaredSurfaces) + " its numsurf line declares");
      }
      ++surfaces;
      expected = Expected::Mat;
      continue;
    }
    if (expected == Expected::Mat) {
      if (word != "mat") return malformed(" should be the mat line of surface " + std::to_string(surfaces));
      expected = Expected::Refs;
      continue;
    }
    if (word != "refs") return malformed(" should be the refs line of surface " + std::to_string(surfaces));
    const long refs = parseCount(line);
    if (refs < 0) {
      return malformed(": the refs count of surface " + std::to_string(surfaces) + " is not a whole number");
    }
    expected = Expected::Surf;
    std::vector<Corner> corners;
    const bool kept = refs == 3 || refs == 4;
    long r = 0;
    for (; r < refs && lines.next(line); ++r) {
      if (!lines.whole()) {
        cutLine = true;
        break;
      }
      Corner c;
      if (!parseCorner(line, c)) {
        return malformed(" should be corner " + std::to_string(r + 1) + " of the " + std::to_string(refs) +
                         " the refs line of surface " + std::to_string(surfaces) +
                         " declares (a vertex index and two numbers)");
      }
      if (c.vertex < 0 || c.vertex >= numVert) {
        return malformed(": corner " + std::to_string(r + 1) + " of surface " + std::to_string(surfaces) +
                         " names vertex " + std::to_string(c.vertex) + ", but the model has " +
                         (numVert == 0 ? "no vertices" : "vertices 0 to " + std::to_string(numVert - 1)));
      }
      if (kept) corners.push_back(c);
    }
    if (r < refs) {
      cornersRead = r;
      cornersDeclared = refs;
      break;
    }
    ++completeSurfaces;
    if (!kept) continue;
    const size_t made = refs == 4 ? 2 : 1;
    if (mesh.triangleCount() + made > limits.triangles) return refuse(kConvertTooManyTriangles);
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (size_t t = 0; t < made; ++t) {
      for (int k : triangles[t]) {
        const Corner& c = corners[k];
        mesh.indices.push_back(uint32_t(c.vertex));
        mesh.texCoords[size_t(c.vertex) * 2] = c.u;
        mesh.texCoords[size_t(c.vertex) * 2 + 1] = c.v;
      }
    }
  }
  if (lines.tooLong()) return refuse(kConvertLineTooLong);
  if (surfacesFollow && !objectEnded && completeSurfaces < declaredSurfaces) {
    if (cornersDeclared > 0) {
      return refuse(kConvertCutOff,
                    endsAfter(cornersRead, cornersDeclared,
                              "corners the refs line of surface " + std::to_string(completeSurfaces + 1)));
    }
    return refuse(kConvertCutOff, endsAfter(completeSurfaces, declaredSurfaces, "surfaces its numsurf line"));
  }
  if (cutLine) {
    return refuse(kConvertCutOff, "it ends inside line " + std::to_string(lines.number()) +
                                      ", which has no line break");
  }
  return true;
}

namespace {

// Bytes as the text of a C string literal: the backslash, the quote and every byte outside printable
// ASCII are escaped (in octal, which takes at most three digits, so no following character joins
// an escape), and so is every question mark, so that no "??/" makes a trigraph.
std::string sourceString(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"' || c == '?') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte > 0x7e) {
      const char octal[] = {'\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)), char('0' + (byte & 7))};
      text.append(octal, sizeof octal);
    } else {
      text += c;
    }
  }
  return text;
}

// Rows of a C array: " { a, b, c }" separated by ",\n", the last one followed by "\n" only.
template <typename T>
void writeRows(std::ostream& out, const std::vector<T>& values, size_t stride) {
  const size_t rows = values.size() / stride;
  for (size_t r = 0; r < rows; ++r) {
    out << " { ";
    for (size_t k = 0; k < stride; ++k) out << (k ? ", " : "") << values[r * stride + k];
    out << " }" << (r + 1 < rows ? "," : "") << "\n";
  }
  out << "};\n\n";
}

}  // namespace

void writeMeshSource(std::ostream& out, const MeshFileData& mesh) {
  const size_t n = mesh.vertexCount(), m = mesh.triangleCount();
  out << "static const char *objectName = \"" << sourceString(mesh.name) << "\";\n\n";
  out << "static float location[3] = { " << mesh.location[0] << ", " << mesh.location[1] << ", "
      << mesh.location[2] << " };\n\n";
  out << "static float creaseAngle = " << mesh.creaseAngle << ";\n\n";
  out << "static int numVert = " << n << ";\n\n";
  out << "static int numTriangles = " << m << ";\n\n";
  out << "static float vertices[" << n << "][3] = {\n";
  writeRows(out, mesh.positions, 3);
  out << "static int triangleIndices[" << m << "][3] = {\n";
  writeRows(out, mesh.indices, 3);
  out << "static float verticeTextureCoords[" << n << "][2] = {\n";
  writeRows(out, mesh.texCoords, 2);
}

std::string convertErrorText(int code) {
  const AcModelLimits limits;
  switch (code) {
    case kConvertOk: return "";
    case kConvertNoInput: return "the model file cannot be opened";
    case kConvertNoModel: return "the model has no polygon object with a vertex count";
    case kConvertWriteFailed: return "the output file cannot be written";
    case kConvertLineTooLong:
      return "a line of the model is longer than the " + std::to_string(limits.lineBytes) +
             " bytes the converter takes";
    case kConvertTooManyVertices:
      return "the model has more than the " + std::to_string(limits.vertices) +
             " vertices the converter takes";
    case kConvertTooManyTriangles:
      return "the model has more than the " + std::to_string(limits.triangles) +
             " triangles the converter takes";
    case kConvertCutOff: return "the model file is cut off";
    case kConvertMalformedLine: return "the model file has a malformed line";
    case kConvertCannotQuantise: return "the output file cannot hold the model's quantised values";
    default: return "";
  }
}

namespace {

// Stream input from an open file, a block at a time.
class FileInput : public std::streambuf {
 public:
  explicit FileInput(FILE* file) : file_(file), block_(65536) {}
  // The errno of a failed read, else 0.
  int error() const { return error_; }

 protected:
  int_type underflow() override {
    const size_t got = std::fread(block_.data(), 1, block_.size(), file_);
    if (got == 0) {
      if (std::ferror(file_)) error_ = errno;
      return traits_type::eof();
    }
    setg(block_.data(), block_.data(), block_.data() + got);
    return traits_type::to_int_type(block_[0]);
  }

 private:
  FILE* file_;
  std::vector<char> block_;
  int error_ = 0;
};

}  // namespace

std::string convertFailureText(int code, const std::string& inPath, const std::string& outPath,
                               const std::string& reason) {
  const bool aboutTheOutput = code == kConvertWriteFailed || code == kConvertCannotQuantise;
  std::string text = (aboutTheOutput ? outPath : inPath) + ": " + convertErrorText(code);
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
}

int readModelFile(const std::string& inPath, MeshFileData& mesh, std::string* reason) {
  std::string problem;
  FILE* file = openRegularFile(inPath, &problem);
  if (!file) {
    if (reason) *reason = problem;
    return kConvertNoInput;
  }
  AcModelRefusal refusal;
  FileInput input(file);
  std::istream in(&input);
  const bool read = readAcModel(in, mesh, &refusal);
  std::fclose(file);
  if (input.error() != 0) {
    mesh = MeshFileData();
    if (reason) *reason = std::strerror(input.error());
    return kConvertNoInput;
  }
  if (!read) {
    if (reason && !refusal.detail.empty()) {
      *reason = refusal.detail;
    } else if (reason && refusal.line > 0) {
      *reason = "line " + std::to_string(refusal.line);
    }
    return refusal.code;
  }
  return kConvertOk;
}

int writeConvertedModel(const MeshFileData& mesh, const std::string& outPath, int binary,
                        int vertexQuantisation, int texCoordQuantisation, std::string* reason) {
  std::string image;
  if (binary) {
    const std::string problem = quantisationProblem(mesh, vertexQuantisation, texCoordQuantisation);
    if (!problem.empty()) {
      if (reason) *reason = problem;
      return kConvertCannotQuantise;
    }
    std::vector<unsigned char> bytes = encodeMeshFile(mesh, vertexQuantisation, texCoordQuantisation);
    if (bytes.empty()) {
      if (reason) *reason = "the model cannot be encoded";
      return kConvertWriteFailed;
    }
    image.assign(bytes.begin(), bytes.end());
  } else {
    std::ostringstream source;
    writeMeshSource(source, mesh);
    image = source.str();
  }
  if (mesh.vertexCount() > kMeshMaxVertices) {
    std::cerr << "WARNING: " << outPath << " holds " << mesh.vertexCount()
              << " vertices; the demo's mesh loader takes at most " << kMeshMaxVertices
              << " and will refuse it.\n";
  }
  std::string problem;
  if (!replaceFile(outPath, image.data(), image.size(), problem)) {
    if (reason) *reason = problem;
    return kConvertWriteFailed;
  }
  // Printed only once the file is there, so the line always means a written mesh file.
  if (binary) std::cout << "number of bytes to write: " << image.size() << "\n";
  return kConvertOk;
}

int convertModel(const std::string& inPath, const std::string& outPath, int binary,
                 int vertexQuantisation, int texCoordQuantisation, std::string* reason) {
  MeshFileData mesh;
  const int code = readModelFile(inPath, mesh, reason);
  if (code != kConvertOk) return code;
  return writeConvertedModel(mesh, outPath, binary, vertexQuantisation, texCoordQuantisation, reason);
}
