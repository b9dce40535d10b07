// Test support: scratch files in a folder of the test process's own, which goes away with it.
#pragma once

#include <string>
#include <vector>

// A path for a scratch file named `name` in a folder of this test process's own under the system's
// temporary folder (made on first use, removed with everything in it when the process ends).
std::string scratchFilePath(const std::string& name);

// A scratch path, in the same folder, that no earlier call in this process has given: "<n>-<name>".
// For code that remembers paths for the whole process (the mesh reader names each failing file
// once), so that a test run again in the same process (--gtest_repeat) meets a path new to it.
std::string freshScratchFilePath(const std::string& name);

// Writes `bytes` to `path` (replacing the file); false on failure. Handy for damaged files.
bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// What a path names, for comparing before and after: its type, permission bits and size, and a
// file's contents or a folder's entries ("missing" when there is nothing).
std::string describePath(const std::string& path);
