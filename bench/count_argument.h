// The benchmarks' counts on the command line (frames, charts, repeats): whole numbers in decimal.
#pragma once

#include <cstdlib>

// Sets `value` from `text` and returns true when `text` is a whole number from `low` to 100,000;
// anything else ("abc", "-5", "3x", "", a larger number) leaves `value` as it was and returns false.
inline bool parseCount(const char* text, int low, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > 100000) return false;
  *value = static_cast<int>(v);
  return true;
}
