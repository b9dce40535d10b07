// Test support: scratch files in a folder of the test process's own, which goes away with it.
#pragma once

#include <string>
#include <vector>

// A path for a scratch file named `name` in a folder of this test process's own under the system's
// temporary folder (made on first use, removed with everything in it when the process ends).
std::string scratchFilePath(const std::string& name);

// Writes `bytes` to `path` (replacing the file); false on failure. Handy for damaged files.
bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
