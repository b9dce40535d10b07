// The words of a script file: whitespace-separated, as the standard stream operator reads a word
// into a string, with the line each word stands on; and what counts as a number word.
#pragma once

#include <istream>
#include <string>

class ScriptWords {
 public:
  explicit ScriptWords(std::istream& in) : in_(in) {}

  // The next word into `word`, its line (1-based) into `line`; `reachedEnd` tells whether reading it
  // ran into the end of the file (no whitespace after it). False when no word is left, and also when
  // reading fails (readFailed): the word being read then is dropped, as a word cut off by the end of
  // the file would be. Once a stop has been requested (platform/stop_request.h) no word is left: the
  // program is about to end, and the rest of the file is not read. A line ends at LF, at CR, and at
  // CR LF taken together.
  bool next(std::string& word, int& line, bool& reachedEnd);

  // Whether reading stopped on a read error, its reason ("Input/output error"), and the line it
  // stopped on.
  bool readFailed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  int line() const { return line_; }
  // Whether the words ran to the end of the file: not cut short by a read error or a stop.
  bool reachedFileEnd() const { return reachedFileEnd_; }

 private:
  // Counts the line end that blank `c` makes.
  void countLineEnd(int c);

  std::istream& in_;
  int line_ = 1;
  bool afterCarriageReturn_ = false;
  bool failed_ = false;
  bool reachedFileEnd_ = false;
  std::string failure_;
};

// A word is a number when at least one of its pieces, split at ",", begins with a decimal float as
// the standard stream reads one (a float that overflows does not count); the value is that of the
// last piece that parses. "0.25," is 0.25, "2)" is 2; ",", "(", "pulse[" and "demotime" are not
// numbers.
bool parseNumberWord(const std::string& word, float& value);
