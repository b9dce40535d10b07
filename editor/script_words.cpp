#include "editor/script_words.h"

#include <cctype>
#include <locale>
#include <sstream>
#include <system_error>

#include "platform/stop_request.h"

namespace {

bool isBlank(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Only a piece that starts like this can begin a float for the stream; the rest need no stream.
bool canStartNumber(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace

void ScriptWords::countLineEnd(int c) {
  if (c == '\r' || (c == '\n' && !afterCarriageReturn_)) ++line_;
  afterCarriageReturn_ = c == '\r';
}

bool ScriptWords::next(std::string& word, int& line, bool& reachedEnd) {
  std::streambuf* buffer = in_.rdbuf();
  // A large script takes long to read; a program asked to stop gives it up.
  if (!buffer || failed_ || stopRequested()) return false;
  constexpr int kEnd = std::char_traits<char>::eof();
  // The file buffer throws when a read fails part way; the words before stay read.
  try {
    int c = buffer->sgetc();
    while (c != kEnd && isBlank(c)) {
      countLineEnd(c);
      c = buffer->snextc();
    }
    if (c == kEnd) {
      reachedFileEnd_ = true;
      return false;
    }
    word.clear();
    line = line_;
    afterCarriageReturn_ = false;
    while (c != kEnd && !isBlank(c)) {
      word.push_back(static_cast<char>(c));
      c = buffer->snextc();
    }
    reachedEnd = c == kEnd;
    reachedFileEnd_ = reachedEnd;
    return true;
  } catch (const std::ios_base::failure& error) {
    failed_ = true;
    // The buffer passes on the system's error number ("Input/output error").
    const std::error_code code = error.code();
    const bool fromSystem = code.category() == std::generic_category() || code.category() == std::system_category();
    failure_ = fromSystem && code.value() != 0 ? code.message() : "read error";
    return false;
  }
}

bool parseNumberWord(const std::string& word, float& value) {
  // One stream, reset for every piece: making and imbuing a stream per word costs more than the rest
  // of reading the word.
  static std::istringstream stream = [] {
    std::istringstream s;
    s.imbue(std::locale::classic());
    return s;
  }();
  bool found = false;
  size_t start = 0;
  for (;;) {
    const size_t comma = word.find(',', start);
    const size_t end = comma == std::string::npos ? word.size() : comma;
    if (end > start && canStartNumber(word[start])) {
      stream.clear();
      stream.str(word.substr(start, end - start));
      float v = 0;
      if (stream >> v) {
        value = v;
        found = true;
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return found;
}
