// The meshes: the AC3D sources in data/ converted into binary mesh files by the model converter.
#include <iostream>
#include <iterator>

#include "engine/mesh_file.h"
#include "tools/datagen.h"

namespace {

// The cubes keep exact float corners; the bone is stored with 16-bit positions and texture
// coordinates, so the quantised path of the reader is used by the demo too.
struct Model {
  const char* name;
  int quantisation;
};
const Model kModels[] = {{"cube", 0}, {"cubec", 0}, {"boney", 1}};

std::string sourcePath(const std::string& dataFolder, const Model& model) {
  return dataFolder + "/" + model.name + ".ac";
}

}  // namespace

std::string modelSourceNames() {
  std::string names;
  const size_t count = std::size(kModels);
  for (size_t i = 0; i < count; ++i) {
    names += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + sourcePath("DATA", kModels[i]);
  }
  return names;
}

bool readModelSources(const std::string& dataFolder, std::vector<MeshFileData>& meshes) {
  meshes.assign(std::size(kModels), MeshFileData());
  for (size_t i = 0; i < meshes.size(); ++i) {
    const std::string in = sourcePath(dataFolder, kModels[i]);
    std::string reason;
    const int code = readModelFile(in, meshes[i], &reason);
    if (code != kConvertOk) {
      std::cerr << "velmora_datagen: " << convertFailureText(code, in, "", reason) << "\n";
      return false;
    }
  }
  return true;
}

int writeModels(const std::string& folder, const std::vector<MeshFileData>& meshes) {
  for (size_t i = 0; i < meshes.size() && i < std::size(kModels); ++i) {
    const std::string out = folder + "/" + kModels[i].name + ".a3d";
    std::string reason;
    const int code =
        writeConvertedModel(meshes[i], out, 1, kModels[i].quantisation, kModels[i].quantisation, &reason);
    if (code != kConvertOk) {
      std::cerr << "velmora_datagen: " << convertFailureText(code, "", out, reason) << "\n";
      return 1;
    }
  }
  return 0;
}
