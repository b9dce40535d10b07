// Shared pieces of the fuzz targets: handing an input to a reader that takes a path, and stopping
// the run when a reader breaks one of its promises.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input into an in-memory regular file that lives as long as the process and returns
// a path that opens it ("/proc/self/fd/N"). Every call replaces the previous content; nothing is
// written to disk, so a crash leaves no file behind but the one the fuzzer keeps.
const char* inputAsFile(const uint8_t* data, size_t size);

// Ends the run as a crash when `condition` is false, naming what the reader did wrong; the fuzzer
// keeps the input that caused it.
void require(bool condition, const char* broken);
