// gen_screens <graphic folder>: writes the skin's full-screen pictures into the folder (which must
// exist): the three lane bases, the default header band, the help picture, the title picture and
// the placeholder "_null.png", all for the 1920 x 1080 design space.
//
// Lane rows lie 108 apart from y 123 (upper half) and 621 (lower half); notes are 96 x 96 and
// drawn with their top-left corner on the grid point, so row centres lie 48 lower (171, 621 + 48)
// and the beat grid's lines lie 48 right of the grid points: from x 300 to 1740 in the upper half
// (left to right) and from x 1629 to 189 in the lower half (right to left).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gen_raster.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int RowPitch = 108;
constexpr int NoteHalf = 48;
constexpr int UpperRowTop = 123;
constexpr int LowerRowTop = 621;
constexpr int UpperStartX = 252 + NoteHalf;  // first beat line of the upper measure
constexpr int LowerStartX = 1581 + NoteHalf;  // first beat line of the lower measure
constexpr int MeasureWidth = 1440;

const Rgba Ink = Hex(0x060A16);
const Rgba Accent = Hex(0x5FD8FF);
const Rgba Accent2 = Hex(0xFF5FCF);

std::string OutputFolder;
int Failures = 0;
TTF_Font* Regular(int size) { return OpenMatchedFont("Noto Sans CJK JP", size); }
TTF_Font* Bold(int size) { return OpenMatchedFont("Noto Sans CJK JP:weight=bold", size); }

void Save(const Canvas& canvas, const char* name) {
  if (!SavePng(canvas, OutputFolder + "/" + name)) ++Failures;
}

struct LaneBaseStyle {
  float rowAlpha[2];   // alternate rows
  float screenAlpha;   // darkening of the whole screen behind the rows
  bool beats;          // beat lines
  int subdivisions;    // lines per beat (1: none between beats)
  bool labels;         // beat numbers
};

// One half: four rows from rowTop (the top of the first note), the beat grid running from
// startX in direction dir (+1 right, -1 left).
void PaintLaneHalf(Canvas& c, const LaneBaseStyle& style, int rowTop, int startX, int dir,
                   TTF_Font* labelFont, bool upper) {
  float top = rowTop + NoteHalf - RowPitch / 2.0f;
  float bottom = top + 4 * RowPitch;
  float x0 = std::min(startX, startX + dir * MeasureWidth);
  float x1 = std::max(startX, startX + dir * MeasureWidth);
  for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y) {
    int row = (y - static_cast<int>(top)) / RowPitch;
    float inRow = (y + 0.5f - top - row * RowPitch) / RowPitch;
    // Lighter in the middle of the row, where the notes run.
    float centre = std::exp(-std::pow((inRow - 0.5f) / 0.28f, 2.0f));
    for (int x = 0; x < Width; ++x) {
      float inMeasure = (x >= x0 && x <= x1) ? 1.0f : 0.0f;
      Rgba col = Mix(Hex(0x080D1C), Hex(0x10203A), 0.35f * centre + 0.25f * inMeasure);
      BlendPixel(c, x, y, WithAlpha(col, style.rowAlpha[row % 2] + 0.06f * inMeasure), 1);
    }
  }
  // Row separators, and the two borders of the half in the accent colour.
  for (int k = 0; k <= 4; ++k) {
    float y = top + k * RowPitch;
    bool border = k == 0 || k == 4;
    FillRect(c, 0, y - (border ? 1.5f : 0.75f), Width, y + (border ? 1.5f : 0.75f),
             border ? WithAlpha(Accent, 0.55f) : Rgba{0.6f, 0.75f, 1.0f, 0.16f});
  }
  for (int k = 0; k < 4; ++k) {
    float y = top + k * RowPitch + RowPitch / 2.0f;
    FillRect(c, 0, y - 0.5f, Width, y + 0.5f, Rgba{0.7f, 0.85f, 1.0f, 0.07f});
  }
  // Beat grid.
  int lines = 4 * style.subdivisions;
  for (int i = 0; i <= lines; ++i) {
    float x = startX + dir * MeasureWidth * static_cast<float>(i) / lines;
    bool measureEdge = i == 0 || i == lines;
    bool beat = i % style.subdivisions == 0;
    if (!measureEdge && !beat && style.subdivisions == 1) continue;
    if (!measureEdge && beat && !style.beats) continue;
    float half = measureEdge ? 1.6f : (beat ? 1.0f : 0.5f);
    float alpha = measureEdge ? 0.6f : (beat ? 0.3f : 0.11f);
    FillRect(c, x - half, top + 2, x + half, bottom - 2, Rgba{0.75f, 0.9f, 1.0f, alpha});
  }
  // Direction: a small arrow at the measure's start on the outer border.
  float ay = upper ? bottom + 9 : top - 9;
  float ax = startX - dir * 26.0f;
  Rgba arrow = WithAlpha(Accent, 0.85f);
  DrawSegment(c, ax - dir * 9, ay - 6, ax, ay, 2.0f, arrow);
  DrawSegment(c, ax, ay, ax - dir * 9, ay + 6, 2.0f, arrow);
  DrawSegment(c, ax - dir * 20, ay, ax, ay, 2.0f, arrow);
  if (style.labels && labelFont) {
    for (int beat = 0; beat < 4; ++beat) {
      float x = startX + dir * (MeasureWidth / 4.0f) * beat;
      std::string text = std::to_string(beat + 1);
      int ty = upper ? static_cast<int>(top) - 24 : static_cast<int>(bottom) + 2;
      DrawText(c, labelFont, text, static_cast<int>(x) + (dir > 0 ? 6 : -6 - TextWidth(labelFont, text)),
               ty, Rgba{0.75f, 0.9f, 1.0f, 0.6f});
    }
  }
}

Canvas LaneBase(const LaneBaseStyle& style) {
  Canvas c(Width, Height);
  if (style.screenAlpha > 0) FillAll(c, [&](float, float) { return WithAlpha(Ink, style.screenAlpha); });
  TTF_Font* labelFont = Bold(18);
  PaintLaneHalf(c, style, UpperRowTop, UpperStartX, +1, labelFont, true);
  PaintLaneHalf(c, style, LowerRowTop, LowerStartX, -1, labelFont, false);
  if (labelFont) TTF_CloseFont(labelFont);
  return c;
}

// The default header band behind the two header lines (y 0 and 51): dark, translucent, with an
// accent line at its foot and the program's name at the right.
Canvas Header() {
  Canvas c(Width, 90);
  FillAll(c, [](float x, float y) {
    float a = 0.82f - 0.2f * (y / 90.0f) - 0.08f * (x / Width);
    return WithAlpha(Mix(Hex(0x050914), Hex(0x0E1A33), x / Width), a);
  });
  FillShape(c, 0, 86, Width, 89, [](float, float y) { return std::fabs(y - 87.5f) - 1.2f; },
            [](float x, float) { return WithAlpha(Mix(Accent, Accent2, x / Width), 0.85f); });
  TTF_Font* font = Bold(24);
  std::string name = "Corvana Lisk";
  DrawText(c, font, name, Width - 24 - TextWidth(font, name), 48, Rgba{0.7f, 0.9f, 1.0f, 0.4f});
  if (font) TTF_CloseFont(font);
  return c;
}

// A dark, calm backdrop: stands in for a missing background, movie or preview.
Canvas Placeholder() {
  Canvas c(Width, Height);
  FillAll(c, [](float x, float y) {
    float dx = (x - Width * 0.5f) / Width, dy = (y - Height * 0.45f) / Height;
    float v = std::exp(-(dx * dx + dy * dy) * 3.0f);
    return Mix(Hex(0x03050B), Hex(0x0E1730), v);
  });
  return c;
}

// Draws a small note-like mark for the title picture.
void TitleNote(Canvas& c, float x, float y, Rgba color, int shape) {
  AddGlow(c, x, y, 22, WithAlpha(color, 0.45f));
  if (shape == 0) {
    FillCircle(c, x, y, 22, color);
    FillRing(c, x, y, 22, 1.8f, Rgba{1, 1, 1, 0.9f});
  } else if (shape == 1) {
    FillShape(c, x - 24, y - 24, x + 24, y + 24,
              [&](float px, float py) { return RoundRectSdf(px, py, x, y, 21, 21, 9); },
              [&](float, float) { return color; });
    FillShape(c, x - 25, y - 25, x + 25, y + 25,
              [&](float px, float py) { return std::fabs(RoundRectSdf(px, py, x, y, 21, 21, 9)) - 1.8f; },
              [&](float, float) { return Rgba{1, 1, 1, 0.9f}; });
  } else {
    FillShape(c, x - 30, y - 30, x + 30, y + 30,
              [&](float px, float py) { return DiamondSdf(px, py, x, y, 27, 4); },
              [&](float, float) { return color; });
    FillShape(c, x - 31, y - 31, x + 31, y + 31,
              [&](float px, float py) { return std::fabs(DiamondSdf(px, py, x, y, 27, 4)) - 1.8f; },
              [&](float, float) { return Rgba{1, 1, 1, 0.9f}; });
  }
}

Canvas Title() {
  Canvas c(Width, Height);
  FillAll(c, [](float, float y) { return Mix(Hex(0x0A1226), Hex(0x020409), y / Height); });
  AddGlow(c, 600, 420, 300, WithAlpha(Hex(0x1C6FA8), 0.45f));
  AddGlow(c, 1400, 660, 340, WithAlpha(Hex(0x8A2A7A), 0.35f));
  // Four lane rows with a few notes and a sweep line with its trail.
  const float rows[4] = {700, 780, 860, 940};
  for (float y : rows) FillRect(c, 0, y - 1, Width, y + 1, Rgba{0.6f, 0.8f, 1.0f, 0.18f});
  for (int i = 0; i <= 16; ++i) {
    float x = 180 + i * 100.0f;
    FillRect(c, x - 0.6f, 670, x + 0.6f, 970, Rgba{0.7f, 0.85f, 1.0f, i % 4 == 0 ? 0.22f : 0.07f});
  }
  float sweep = 1180;
  for (int x = static_cast<int>(sweep) - 420; x < static_cast<int>(sweep); ++x) {
    float u = (x - (sweep - 420)) / 420.0f;
    for (int y = 660; y < 980; ++y) BlendPixel(c, x, y, WithAlpha(Accent, 0.3f * u * u), 1);
  }
  FillRect(c, 280, 860 - 12, 680, 860 + 12, WithAlpha(Hex(0x3FE08A), 0.55f));
  TitleNote(c, 280, 860, Hex(0x3FE08A), 1);
  TitleNote(c, 480, 780, Hex(0x3CC8FF), 0);
  TitleNote(c, 680, 860, Hex(0x3FE08A), 0);
  DrawSegment(c, 880, 700, 1080, 780, 7, WithAlpha(Hex(0xFF4FCB), 0.8f));
  DrawSegment(c, 1080, 780, 1280, 940, 7, WithAlpha(Hex(0xFF4FCB), 0.8f));
  TitleNote(c, 880, 700, Hex(0xFF4FCB), 2);
  TitleNote(c, 1080, 780, Hex(0xFF4FCB), 2);
  TitleNote(c, 1280, 940, Hex(0xFF4FCB), 2);
  TitleNote(c, 1480, 780, Hex(0xFF9A2E), 0);
  TitleNote(c, 1580, 780, Hex(0xFF9A2E), 0);
  TitleNote(c, 1680, 700, Hex(0x3CC8FF), 0);
  AddGlow(c, sweep, 820, 40, WithAlpha(Accent, 0.5f));
  FillRect(c, sweep - 2, 650, sweep + 2, 990, Rgba{1, 1, 1, 0.95f});
  AddGlow(c, sweep, 860, 16, Rgba{1, 1, 1, 0.9f});

  // The name, glowing.
  TTF_Font* logo = Bold(168);
  std::string name = "Corvana Lisk";
  Canvas mask = TextMask(logo, name);
  int lx = (Width - mask.width) / 2;
  int ly = 250;
  Canvas glow = Placed(mask, mask.width + 160, mask.height + 160, 80, 80);
  BoxBlur(glow, 18, 3);
  DrawMask(c, glow, lx - 80, ly - 80, [](float, float) { return WithAlpha(Hex(0x2FA8FF), 0.9f); });
  DrawMask(c, mask, lx, ly, [&](float, float y) {
    float u = Clamp01((y - ly - mask.height * 0.25f) / (mask.height * 0.6f));
    return Mix(Rgba{1, 1, 1, 1}, Hex(0x9FE6FF), u);
  });
  if (logo) TTF_CloseFont(logo);
  TTF_Font* sub = Regular(36);
  std::string subtitle = "R H Y T H M   C H A R T   V I E W E R";
  DrawText(c, sub, subtitle, (Width - TextWidth(sub, subtitle)) / 2, ly + mask.height + 10,
           Rgba{0.8f, 0.9f, 1.0f, 0.8f});
  if (sub) TTF_CloseFont(sub);
  TTF_Font* small = Regular(26);
  std::string version = "version 0.2.0001";
  DrawText(c, small, version, Width - 40 - TextWidth(small, version), Height - 56,
           Rgba{0.7f, 0.8f, 0.95f, 0.55f});
  if (small) TTF_CloseFont(small);
  return c;
}

// One key binding line of the help picture: key caps joined by "+" or "/", then the meaning.
struct HelpLine {
  std::vector<std::string> keys;  // "+" and "/" stand between caps as plain text
  std::string text;
};

// Draws key caps from (x, y); returns the x after the last one.
int DrawKeys(Canvas& c, TTF_Font* capFont, TTF_Font* textFont, const std::vector<std::string>& keys,
             int x, int y) {
  for (const std::string& key : keys) {
    if (key == "+" || key == "/") {
      DrawText(c, textFont, key, x + 4, y + 4, Rgba{0.75f, 0.85f, 1.0f, 0.9f});
      x += TextWidth(textFont, key) + 8;
      continue;
    }
    int w = TextWidth(capFont, key) + 28;
    float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    FillShape(c, x0, y0, x0 + w, y0 + 44,
              [&](float px, float py) { return RoundRectSdf(px, py, x0 + w / 2.0f, y0 + 22, w / 2.0f, 22, 8); },
              [&](float, float py) { return Mix(Hex(0x2B3B5E), Hex(0x17213A), (py - y0) / 44); });
    FillShape(c, x0 - 1, y0 - 1, x0 + w + 1, y0 + 45,
              [&](float px, float py) {
                return std::fabs(RoundRectSdf(px, py, x0 + w / 2.0f, y0 + 22, w / 2.0f, 22, 8)) - 1;
              },
              [&](float, float) { return WithAlpha(Accent, 0.7f); });
    DrawText(c, capFont, key, x + 14, y + 5, Rgba{1, 1, 1, 1});
    x += w + 6;
  }
  return x;
}

int DrawHelpSection(Canvas& c, TTF_Font* headFont, TTF_Font* capFont, TTF_Font* textFont,
                    const std::string& heading, const std::vector<HelpLine>& lines, int x, int y,
                    int textX, int lineHeight) {
  DrawText(c, headFont, heading, x, y, WithAlpha(Accent, 1));
  FillRect(c, x, y + 46, x + TextWidth(headFont, heading), y + 48, WithAlpha(Accent, 0.6f));
  y += 64;
  for (const HelpLine& line : lines) {
    int after = DrawKeys(c, capFont, textFont, line.keys, x, y);
    DrawText(c, textFont, line.text, std::max(textX, after + 12), y + 2, Rgba{0.92f, 0.95f, 1.0f, 1});
    y += lineHeight;
  }
  return y;
}

Canvas Help() {
  Canvas c(Width, Height);
  FillAll(c, [](float, float y) { return WithAlpha(Mix(Hex(0x070C1A), Hex(0x030610), y / Height), 0.9f); });
  TTF_Font* titleFont = Bold(54);
  TTF_Font* headFont = Bold(34);
  TTF_Font* capFont = Bold(24);
  TTF_Font* textFont = Regular(28);
  TTF_Font* noteFont = Regular(24);
  DrawText(c, titleFont, "Keys", 100, 44, Rgba{1, 1, 1, 1});
  std::string hint = "Shown while F1 is held down";
  DrawText(c, noteFont, hint, Width - 100 - TextWidth(noteFont, hint), 66, Rgba{0.7f, 0.8f, 0.95f, 0.8f});
  FillRect(c, 100, 126, Width - 100, 128, WithAlpha(Mix(Accent, Accent2, 0.3f), 0.7f));

  std::vector<HelpLine> viewer = {
      {{"F1"}, "Show this help (hold)"},
      {{"F2"}, "Open the select screen"},
      {{"Up", "/", "Down"}, "Change the lane base picture"},
      {{"F5", "/", "F6"}, "Measure -2 / +2 (while stopped)"},
      {{"F7", "/", "F8"}, "Measure -1 / +1 (while stopped)"},
      {{"Left Shift", "+", "F5", "/", "F6"}, "Offset -0.02 s / +0.02 s"},
      {{"Space"}, "Play / stop"},
      {{"Left Ctrl", "+", "Space"}, "Play from the shown measure"},
      {{"F3"}, "Save a screenshot (JPEG)"},
      {{"Left Ctrl", "+", "F12"}, "Reload the chart, not its music or pictures"},
      {{"Left Ctrl", "+", "Left Shift", "+", "F12"}, "Reload config.ini and the chart"},
      {{"Esc"}, "Quit"},
  };
  std::vector<HelpLine> options = {
      {{"1"}, "Draw Header (title, texts, status line)"},
      {{"2"}, "Blind (hide the sweep lines)"},
      {{"3"}, "Bomb (hit and hold effects)"},
      {{"4"}, "Handclap (a clap on every note)"},
      {{"5"}, "Delete Object (hide played notes)"},
      {{"6"}, "Draw FPS (frames per second)"},
  };
  std::vector<HelpLine> select = {
      {{"Up", "/", "Down"}, "Move the selection"},
      {{"Return"}, "Load the selected chart"},
      {{"F5"}, "Rebuild the chart list"},
      {{"Esc"}, "Back to the viewer"},
  };
  DrawHelpSection(c, headFont, capFont, textFont, "Viewer", viewer, 100, 160, 560, 66);
  int y = DrawHelpSection(c, headFont, capFont, textFont, "Options: number keys switch on / off",
                          options, 1180, 160, 1250, 66);
  DrawHelpSection(c, headFont, capFont, textFont, "Select screen (F2)", select, 1180, y + 40, 1420, 66);
  for (TTF_Font* f : {titleFont, headFont, capFont, textFont, noteFont}) {
    if (f) TTF_CloseFont(f);
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_screens <graphic folder>\n");
    return 2;
  }
  OutputFolder = argv[1];
  if (!StartRasterLibraries()) return 1;
  Save(LaneBase({{0.50f, 0.58f}, 0.0f, true, 2, true}), "base_measure1.png");
  Save(LaneBase({{0.30f, 0.36f}, 0.0f, false, 1, false}), "base_1.png");
  Save(LaneBase({{0.84f, 0.88f}, 0.55f, true, 4, true}), "base_2.png");
  Save(Header(), "header.png");
  Save(Placeholder(), "_null.png");
  Save(Title(), "title.png");
  Save(Help(), "help.png");
  TTF_Quit();
  return Failures == 0 ? 0 : 1;
}
