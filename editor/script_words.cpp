#include "editor/script_words.h"

#include <cctype>
#include <locale>
#include <sstream>

namespace {

bool isBlank(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool ScriptWords::next(std::string& word, int& line, bool& reachedEnd) {
  std::streambuf* buffer = in_.rdbuf();
  if (!buffer) return false;
  int c = buffer->sgetc();
  while (c != std::char_traits<char>::eof() && isBlank(c)) {
    if (c == '\n') ++line_;
    c = buffer->snextc();
  }
  if (c == std::char_traits<char>::eof()) return false;
  word.clear();
  line = line_;
  while (c != std::char_traits<char>::eof() && !isBlank(c)) {
    word.push_back(static_cast<char>(c));
    c = buffer->snextc();
  }
  reachedEnd = c == std::char_traits<char>::eof();
  return true;
}

bool parseNumberWord(const std::string& word, float& value) {
  bool found = false;
  size_t start = 0;
  for (;;) {
    const size_t comma = word.find(',', start);
    const std::string piece = word.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!piece.empty()) {
      std::istringstream stream(piece);
      stream.imbue(std::locale::classic());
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
