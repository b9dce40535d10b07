// Command-line model converter: AC3D text model -> binary mesh file or C source text.
//
//   velmora_convert [-source] [-positions N] [-texcoords N] input.ac output
//
// -source writes C source text instead of a binary mesh file; -positions and -texcoords choose the
// quantisation of positions and texture coordinates (1 = 16 bits, 2 = 8 bits, 0 = floats, the default).
// Exit code 0 on success, 1 for a wrong command line, 2 when the conversion fails (the message names
// the input or the output and why). The output is replaced only once it is completely written; a stop
// signal (SIGINT, SIGTERM, SIGHUP or SIGQUIT) ends the converter as it would any program, leaving no
// temporary file behind.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "engine/file_access.h"
#include "engine/mesh_file.h"
#include "engine/standard_descriptors.h"

namespace {

int usage() {
  std::cerr << "usage: velmora_convert [-source] [-positions 0|1|2] [-texcoords 0|1|2] input.ac output\n";
  return 1;
}

// Parses a quantisation argument: exactly "0", "1" or "2".
bool parseQuantisation(const char* text, int& value) {
  if (std::strlen(text) != 1 || text[0] < '0' || text[0] > '2') return false;
  value = text[0] - '0';
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  openClosedStandardDescriptors();
  removeTemporaryFileOnStopSignals();
  int binary = 1, positions = 0, texCoords = 0;
  std::string paths[2];
  int pathCount = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-source") {
      binary = 0;
    } else if (arg == "-positions" || arg == "-texcoords") {
      if (i + 1 >= argc || !parseQuantisation(argv[++i], arg == "-positions" ? positions : texCoords)) {
        return usage();
      }
    } else if (!arg.empty() && arg[0] != '-' && pathCount < 2) {
      paths[pathCount++] = arg;
    } else {
      return usage();
    }
  }
  if (pathCount != 2) return usage();
  std::string reason;
  int code = convertModel(paths[0], paths[1], binary, positions, texCoords, &reason);
  if (code != kConvertOk) {
    std::cerr << "velmora_convert: " << convertFailureText(code, paths[0], paths[1], reason) << "\n";
    return 2;
  }
  return 0;
}
