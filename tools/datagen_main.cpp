// Entry of the data generator:
//   velmora_datagen images FOLDER FONT      the textures and credit images
//   velmora_datagen fonts FOLDER FONT       the two font images
//   velmora_datagen models FOLDER DATA      the meshes from DATA/cube.ac, cubec.ac and boney.ac
//   velmora_datagen music FOLDER            the soundtrack
//   velmora_datagen bitmaps FOLDER FONT     the settings dialog's bitmaps
// Its inputs (the font, the AC3D sources) and FOLDER are checked before anything is written; a
// group stops at the first file it cannot write. A stop signal (SIGINT, SIGTERM, SIGHUP or SIGQUIT)
// ends the generator as it would any program, leaving no temporary file behind.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/file_access.h"
#include "engine/standard_descriptors.h"
#include "tools/datagen.h"

int main(int argc, char** argv) {
  openClosedStandardDescriptors();
  // Sound with the music group's synthesis threads: they are joined before it writes, so no file is
  // replaced while another thread runs, and a stop signal one of them takes finds no temporary file.
  removeTemporaryFileOnStopSignals();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string group = arguments.empty() ? "" : arguments[0];
  const bool known = group == "images" || group == "fonts" || group == "models" || group == "music" ||
                     group == "bitmaps";
  const size_t expected = group == "music" ? 2 : 3;
  bool filled = arguments.size() == expected;
  for (const std::string& argument : arguments) filled = filled && !argument.empty();
  if (!known || !filled) {
    std::cerr << "usage: velmora_datagen images|fonts|bitmaps FOLDER FONT | models FOLDER DATA | music FOLDER\n"
                 "models converts "
              << modelSourceNames() << " (no other file of DATA); it reads them all before it writes any\n";
    return 1;
  }
  const std::string& folder = arguments[1];
  const std::string extra = expected == 3 ? arguments[2] : "";
  std::string reason;
  // Without its font a group would still write its pictures, with their text left out.
  const bool drawsText = group == "images" || group == "fonts" || group == "bitmaps";
  if (drawsText) {
    // FreeType opens the font as it is; this open does not block, so a named pipe is refused at once.
    FILE* font = openRegularFile(extra, &reason);
    if (!font) {
      std::cerr << "velmora_datagen: cannot read " << extra << " (" << reason << ")\n";
      return 1;
    }
    std::fclose(font);
    if (!canRenderWith(extra)) {
      std::cerr << "velmora_datagen: cannot render with " << extra << "\n";
      return 1;
    }
  }
  std::vector<MeshFileData> meshes;
  if (group == "models" && !readModelSources(extra, meshes)) return 1;
  if (!prepareFolder(folder, reason)) {
    std::cerr << "velmora_datagen: cannot write in " << folder << " (" << reason << ")\n";
    return 1;
  }
  if (group == "images") return generateImages(folder, extra);
  if (group == "fonts") return generateFonts(folder, extra);
  if (group == "models") return writeModels(folder, meshes);
  if (group == "music") return generateMusic(folder);
  return generateBitmaps(folder, extra);
}
