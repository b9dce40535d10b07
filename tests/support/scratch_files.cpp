#include "support/scratch_files.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

std::string scratchFilePath(const std::string& name) {
  // The folder goes away with the process.
  struct ScratchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("velmora-test-" + std::to_string(static_cast<long>(getpid())));
    ScratchFolder() {
      std::error_code ignored;
      std::filesystem::create_directories(path, ignored);
    }
    ~ScratchFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static ScratchFolder folder;
  return (folder.path / name).string();
}

std::string freshScratchFilePath(const std::string& name) {
  static std::atomic<long> given{0};
  return scratchFilePath(std::to_string(++given) + "-" + name);
}

bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}
