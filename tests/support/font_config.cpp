/*
 * Builds a fontconfig setup of the test's own under the scratch folder. It copies the given font
 * files into its fonts folder, then writes a fonts.conf naming only that folder and a cache folder
 * beside it. Failures become non-fatal expectations, so the file's path is returned even when a
 * step failed.
 */
#include "support/font_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_files.h"

std::string fontConfigFolder(const std::string& name) { return scratchFilePath("fontconfig-" + name) + "/fonts"; }

std::string writeFontConfig(const std::string& name, const std::vector<FontCopy>& fontFiles) {
  namespace fs = std::filesystem;
  const fs::path folder = scratchFilePath("fontconfig-" + name);
  const fs::path fonts = fontConfigFolder(name);
  std::error_code error;
  // The error_code overloads report through `error` instead of throwing, so each failure is
  // attached to the test with its path.
  fs::create_directories(fonts, error);
  EXPECT_FALSE(error) << fonts << ": " << error.message();
  for (const FontCopy& f : fontFiles) {
    const fs::path copy = fonts / f.copy;
    fs::create_directories(copy.parent_path(), error);
    // overwrite_existing lets a configuration of the same name be written again.
    fs::copy_file(f.source, copy, fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << f.source << " -> " << copy << ": " << error.message();
  }
  const fs::path file = folder / "fonts.conf";
  std::ofstream out(file);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
      << "  <dir>" << fonts.string() << "</dir>\n"
      << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n"
      << "</fontconfig>\n";
  EXPECT_TRUE(out.good()) << file;
  return file.string();
}
