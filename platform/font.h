// Fonts and text.
#pragma once
#include <string>

constexpr int FontTypeAntialiased = 2;

// Creates a font: face nullptr or "" for the default face (Noto Sans CJK JP, else any sans-serif),
// size in pixels, thickness 0..9 (7 and above selects the bold face), fontType, charSet -1,
// edgeSize -1, italic 0/1, reuse -1. Returns a font handle, -1 on failure.
int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charSet,
                       int edgeSize, int italic, int reuse);
// Draws UTF-8 text with its top-left corner at (x, y), screen pixels, colour 0xRRGGBB.
// An invalid font draws nothing. A text drawn every frame is rasterised once and cached.
void DrawTextWithFont(int x, int y, const std::string& text, unsigned color, int font);
// Releases a font; -1 or a released handle does nothing.
void DeleteFont(int font);
