// The line reader and the line syntax shared by the three pattern readers.
#include <cstring>

#include "pattern/pattern.h"

// The key skips the first character and runs up to the first colon. For example, "#bpm:150;" gives
// key "bpm" and value "150". With no colon, the key is the whole line after its first character
// and the value runs up to the first ";".
PatternLine SplitPatternLine(std::string_view line) {
  const size_t colon = line.find(':');
  const size_t semicolon = line.find(';');
  PatternLine split;
  if (colon == std::string_view::npos || colon == 0) {
    split.key = line.substr(line.empty() ? 0 : 1);
  } else {
    split.key = line.substr(1, colon - 1);
  }
  if (colon == std::string_view::npos) {
    split.value = line.substr(0, semicolon);
  } else if (semicolon == std::string_view::npos || semicolon < colon) {
    split.value = line.substr(colon + 1);
  } else {
    split.value = line.substr(colon + 1, semicolon - colon - 1);
  }
  return split;
}

PatternFileReader::PatternFileReader(const std::string& name) : file(OpenTextFile("./patterns/" + name)) {}

PatternFileReader::~PatternFileReader() { CloseTextFile(file); }

bool ReadPatternLine(PatternFileReader& reader, PatternLine& line) {
  while (TextFileAtEnd(reader.file) == 0) {
    // A read error ends the file just as its end does.
    if (ReadTextLine(reader.file, reader.buffer) != 0) return false;
    reader.buffer[TextLineMax] = 0;
    size_t length = std::strlen(reader.buffer);
    // Empty lines are skipped, so a file holding only empty lines yields no line.
    if (length == 0) continue;
    line = SplitPatternLine(std::string_view(reader.buffer, length));
    return true;
  }
  return false;
}
