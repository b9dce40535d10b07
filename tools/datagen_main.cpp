// Entry of the data generator:
//   velmora_datagen images FOLDER FONT      the textures and credit images
//   velmora_datagen fonts FOLDER FONT       the two font images
//   velmora_datagen models FOLDER DATA      the meshes from DATA/*.ac
//   velmora_datagen music FOLDER            the soundtrack
//   velmora_datagen bitmaps FOLDER FONT     the settings dialog's bitmaps
#include <iostream>
#include <string>

#include "engine/standard_descriptors.h"
#include "tools/datagen.h"

int main(int argc, char** argv) {
  openClosedStandardDescriptors();
  const std::string group = argc > 1 ? argv[1] : "";
  const std::string folder = argc > 2 ? argv[2] : "";
  const std::string extra = argc > 3 ? argv[3] : "";
  const bool needsExtra = group != "music";
  if (folder.empty() || (needsExtra && extra.empty())) {
    std::cerr << "usage: velmora_datagen images|fonts|bitmaps FOLDER FONT | models FOLDER DATA | music FOLDER\n";
    return 1;
  }
  // Without its font a group would still write its pictures, with their text left out.
  const bool drawsText = group == "images" || group == "fonts" || group == "bitmaps";
  if (drawsText && !canRenderWith(extra)) {
    std::cerr << "velmora_datagen: cannot render with " << extra << "\n";
    return 1;
  }
  if (!makeFolder(folder)) {
    std::cerr << "velmora_datagen: cannot create " << folder << "\n";
    return 1;
  }
  if (group == "images") return generateImages(folder, extra);
  if (group == "fonts") return generateFonts(folder, extra);
  if (group == "models") return generateModels(folder, extra);
  if (group == "music") return generateMusic(folder);
  if (group == "bitmaps") return generateBitmaps(folder, extra);
  std::cerr << "velmora_datagen: unknown group " << group << "\n";
  return 1;
}
