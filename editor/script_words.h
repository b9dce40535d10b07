// The words of a script file: whitespace-separated, as the standard stream operator reads a word
// into a string, with the line each word stands on; and what counts as a number word.
#pragma once

#include <istream>
#include <string>

class ScriptWords {
 public:
  explicit ScriptWords(std::istream& in) : in_(in) {}

  // The next word into `word`, its line (1-based) into `line`; `reachedEnd` tells whether reading it
  // ran into the end of the file (no whitespace after it). False when no word is left.
  bool next(std::string& word, int& line, bool& reachedEnd);

 private:
  std::istream& in_;
  int line_ = 1;
};

// A word is a number when at least one of its pieces, split at ",", begins with a decimal float as
// the standard stream reads one (a float that overflows does not count); the value is that of the
// last piece that parses. "0.25," is 0.25, "2)" is 2; ",", "(", "pulse[" and "demotime" are not
// numbers.
bool parseNumberWord(const std::string& word, float& value);
