// Fonts and text.
#pragma once
#include <string>

constexpr int FontTypeAntialiased = 2;

// Creates a font: face nullptr or "" for the default face (Noto Sans CJK JP, else any sans-serif),
// size in pixels: the height of a line of text (below 1: 16; at most 512), thickness in pixels like size (the bold face from
// 7/10 of size on, so 48/36 and 36/36 are bold and 30/18 and 72/36 regular at any scale),
// fontType, charSet -1, edgeSize -1, italic 0/1, reuse -1. Every font is anti-aliased.
// Returns a font handle, -1 before InitializePlatform or with 64 fonts made. The face opens when
// the handle first draws; a face that is not found or does not open leaves a handle that draws
// nothing.
int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charSet,
                       int edgeSize, int italic, int reuse);
// Draws UTF-8 text with its top-left corner at (x, y), screen pixels, colour 0xRRGGBB.
// An invalid font draws nothing. A text drawn every frame is rasterised once and cached.
void DrawTextWithFont(int x, int y, const std::string& text, unsigned color, int font);
// Releases a font; -1 or a released handle does nothing.
void DeleteFont(int font);
