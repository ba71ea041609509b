// Placeholder until the font module lands.
#include "platform/font.h"
#include "platform/sdl/backend.h"

void StopFonts() {}
int CreateFontToHandle(const char*, int, int, int, int, int, int, int) { return -1; }
void DrawTextWithFont(int, int, const std::string&, unsigned, int) {}
void DeleteFont(int) {}
