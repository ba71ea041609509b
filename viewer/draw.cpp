// Design-space drawing and bounded text formatting.
#include "viewer/draw.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "platform/font.h"
#include "platform/graphics.h"
#include "viewer/startup.h"

int TruncateToInt(double v) {
  // Only NaN compares unequal to itself.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  // The bounds are INT_MAX and INT_MIN exactly, so 3e9 gives 2147483647; the minimum is written as
  // -2147483647 - 1 because 2147483648 is no int literal.
  if (v <= -2147483648.0) return -2147483647 - 1;
  // Inside the range the cast truncates toward zero: -2.7 gives -2.
  return static_cast<int>(v);
}

int ClampToInt(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int ToScreenX(double x) { return TruncateToInt(x * DisplayScale); }
int ToScreenY(double y) { return TruncateToInt(y * DisplayScale + DisplayOffsetY); }

void DrawDesignStretched(double x1, double y1, double x2, double y2, int graph) {
  DrawGraphStretched(ToScreenX(x1), ToScreenY(y1), ToScreenX(x2), ToScreenY(y2), graph, 1);
}

void DrawDesignCorners(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4, int graph) {
  DrawGraphCorners(ToScreenX(x1), ToScreenY(y1), ToScreenX(x2), ToScreenY(y2), ToScreenX(x3),
                   ToScreenY(y3), ToScreenX(x4), ToScreenY(y4), graph, 1);
}

void DrawDesignImage(double x, double y, const ImageRecord& image) {
  DrawDesignStretched(x, y, x + image.width, y + image.height, image.handle);
}

void DrawDesignText(double x, double y, const std::string& text, unsigned color, int font) {
  DrawTextWithFont(ToScreenX(x), ToScreenY(y), text, color, font);
}

void ShowWaitText(const char* text) {
  ClearDrawScreen();
  DrawDesignText(0, 0, text, White, TextFont);
  PresentScreen();
}

std::string CutUtf8(const std::string& s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the character that straddles the cut.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

std::string FormatText(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the whole text needs, so an n of 1024 or more means the buffer
  // held only part of it.
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  std::string full;
  if (static_cast<size_t>(n) < sizeof buffer) {
    full.assign(buffer, static_cast<size_t>(n));
  } else {
    // One byte more for the terminator vsnprintf writes; the resize after the call drops it again.
    full.resize(static_cast<size_t>(n) + 1);
    // The first call used up the argument list, so it must be started again for the second.
    va_start(args, format);
    std::vsnprintf(full.data(), full.size(), format, args);
    va_end(args);
    full.resize(static_cast<size_t>(n));
  }
  return CutUtf8(full, 255);
}
