// Test support: fontconfig configurations of the test's own, so that what the system has installed
// does not decide which font a test finds.
#pragma once

#include <string>
#include <vector>

// A font file to copy into a configuration's font folder.
struct FontCopy {
  std::string source;
  std::string copy;  // relative to the font folder; subfolders are made as needed
};

// Writes a fontconfig configuration named `name` whose only font folder is a new folder under the
// scratch folder, holding copies of `fontFiles`, and returns the configuration file's path. Its
// cache lives beside it. Point FONTCONFIG_FILE at it (support/scoped_environment.h) to use it.
std::string writeFontConfig(const std::string& name, const std::vector<FontCopy>& fontFiles);
// The font folder of the configuration `name`.
std::string fontConfigFolder(const std::string& name);

// The system's DejaVu Sans, which the dialog finds without a configuration of the test's own.
constexpr const char* kSystemDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Another face of the same package, for a configuration whose answer is not the dialog's fixed path.
constexpr const char* kSystemDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
