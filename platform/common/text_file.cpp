// Placeholder until the text reader lands.
#include "platform/files.h"
#include <cstring>

int OpenTextFile(const std::string&) { return 0; }
int TextFileAtEnd(int) { return -1; }
int ReadTextLine(int, char* buffer) {
  buffer[0] = 0;
  return -1;
}
void CloseTextFile(int) {}
