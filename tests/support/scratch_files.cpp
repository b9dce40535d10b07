/*
 * Gives tests file paths inside a folder of their own process under the system's temporary
 * directory, made on the first call and removed by a static object's destructor. It also writes
 * raw bytes to files and turns a path into comparable text.
 */
#include "support/scratch_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

std::string scratchFilePath(const std::string& name) {
  // The folder goes away with the process.
  struct ScratchFolder {
    // The process id in the name keeps test programs running side by side out of each other's
    // folders.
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
  // This is built on the first call only. Errors from creating or removing the folder are dropped,
  // so a path comes back even when the folder could not be made.
  static ScratchFolder folder;
  return (folder.path / name).string();
}

std::string freshScratchFilePath(const std::string& name) {
  static std::atomic<long> given{0};
  // One counter serves every name, so calls with "a" then "b" give "1-a" and "2-b".
  return scratchFilePath(std::to_string(++given) + "-" + name);
}

bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked too, because buffered bytes are written out there and can fail then.
  return std::fclose(file) == 0 && written;
}

std::string describePath(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "missing";
  std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_rdev) + " ";
  if (S_ISREG(info.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return text + contents.str();
  }
  if (S_ISDIR(info.st_mode)) {
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* e = readdir(dir)) names.insert(e->d_name);
      closedir(dir);
    }
    for (const std::string& n : names) text += n + "/";
  }
  return text;
}
