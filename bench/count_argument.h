// The benchmarks' counts on the command line (frames, charts, repeats): whole numbers in decimal.
#pragma once

#include <cstring>

// Sets `value` from `text` and returns true when `text` is a whole number from `low` to 100,000,
// written as the scripts take it (bench/arguments.bash): decimal digits, no sign, space or leading
// zero, "0" itself where `low` is 0. Anything else ("abc", "-5", "+5", " 5", "007", "3x", "", a
// larger number) leaves `value` as it was and returns false.
inline bool parseCount(const char* text, int low, int* value) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 6 || (text[0] == '0' && length > 1)) return false;
  long v = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (v < low || v > 100000) return false;
  *value = static_cast<int>(v);
  return true;
}
