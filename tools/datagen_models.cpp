// The meshes: the AC3D sources in data/ converted into binary mesh files by the model converter.
#include <iostream>

#include "engine/mesh_file.h"
#include "tools/datagen.h"

int generateModels(const std::string& folder, const std::string& dataFolder) {
  // The cubes keep exact float corners; the bone is stored with 16-bit positions and texture
  // coordinates, so the quantised path of the reader is used by the demo too.
  struct Model {
    const char* name;
    int quantisation;
  };
  const Model models[] = {{"cube", 0}, {"cubec", 0}, {"boney", 1}};
  for (const Model& model : models) {
    const std::string in = dataFolder + "/" + model.name + ".ac";
    const std::string out = folder + "/" + model.name + ".a3d";
    std::string reason;
    int code = convertModel(in, out, 1, model.quantisation, model.quantisation, &reason);
    if (code != kConvertOk) {
      std::cerr << "velmora_datagen: " << convertFailureText(code, in, out, reason) << "\n";
      return 1;
    }
  }
  return 0;
}
