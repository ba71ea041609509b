// Drawing in design units, and texts formatted into 256-byte buffers.
#pragma once
#include <string>

#include "pattern/records.h"

// v truncated toward zero; NaN gives 0 and values beyond int saturate, so no float-to-int
// conversion is ever undefined.
int TruncateToInt(double v);
// v held inside int.
int ClampToInt(long long v);
// Design x to screen x, and design y to screen y: times DisplayScale (plus DisplayOffsetY),
// truncated toward zero.
int ToScreenX(double x);
int ToScreenY(double y);
// Draws a graph stretched over the design rectangle (x1, y1)-(x2, y2), transparency on.
void DrawDesignStretched(double x1, double y1, double x2, double y2, int graph);
// Draws a graph onto four design points: its top-left, top-right, bottom-right and bottom-left
// corners, each converted by itself; transparency on.
void DrawDesignCorners(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4, int graph);
// Draws an image at design (x, y) with the width and height held in its record.
void DrawDesignImage(double x, double y, const ImageRecord& image);
// Text colour of every white text.
constexpr unsigned White = 0xFFFFFF;

// Draws text with its top-left corner at design (x, y).
void DrawDesignText(double x, double y, const std::string& text, unsigned color, int font);
// A frame of its own: the cleared screen with text at the top-left (white, TextFont), presented.
// Shown while a reload or list build holds the frame loop, until the next frame replaces it.
void ShowWaitText(const char* text);

// printf-style formatting into at most 255 bytes; a longer result is cut at a UTF-8
// character boundary, never inside a character.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// s cut to at most maxBytes bytes at a UTF-8 character boundary.
std::string CutUtf8(const std::string& s, size_t maxBytes);
