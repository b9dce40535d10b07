// Test helper: runs a test from a fresh folder of its own under the test-picture folder, with an
// empty images/ inside, for code that reads files relative to the working folder
// ("./images/font2.png"). The previous working folder comes back when the helper goes out of scope.
#pragma once

#include <filesystem>
#include <string>

#include "support/gl_test_window.h"

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& relativePath)
      : previous_(std::filesystem::current_path()) {
    const std::string folder = testOutputDir() + "/" + relativePath;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/images");
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }

  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};
