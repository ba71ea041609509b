// Shared set-up of the note drawing tests: the viewer fixture plus note skins of distinct sizes, the
// effect records cleared, the pair 1 (upper) and 2 (lower) shown, and a chart builder.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "viewer/notes.h"

namespace {

// Size-only images: halves nw 45, nh 43, hw 50, hh 40, rw 35, cw 42, ch 38, lw 3; thicknesses
// tH 20, tR 12, tL 50, tF 30. note_2_hold is wider than note_3_repeat; every sheet cell differs
// from its static image.
constexpr int nw = 45, nh = 43, hw = 50, hh = 40, rw = 35, cw = 42, ch = 38, CW = 84, CH = 76, lw = 3;
constexpr int tH = 20, tR = 12, tL = 50, tF = 30;

struct TestSheet {
  const char* name;  // file name without folder and ".png"
  int w, h;          // cell size
};
constexpr TestSheet NormalCell{"a_note_1_normal", 92, 88};
constexpr TestSheet HoldCell{"a_note_2_hold", 96, 82};
constexpr TestSheet HoldLineCell{"a_note_2_holdline", 32, 22};
constexpr TestSheet RepeatStartCell{"a_note_3_repeatstart", 94, 90};
constexpr TestSheet RepeatCell{"a_note_3_repeat", 74, 70};
constexpr TestSheet RepeatLineCell{"a_note_3_repeatline", 30, 14};
constexpr TestSheet RepeatLongCell{"a_note_3_repeatlong", 28, 54};
constexpr TestSheet ChainStartCell{"a_note_4_chainstart", 88, 80};
constexpr TestSheet ChainLineCell{"a_note_4_chainline", 24, 18};
constexpr TestSheet ChainCell{"a_note_4_chain", 60, 62};

// A design point on the fixture's screen (DisplayScale 0.5, DisplayOffsetY 90), as "x y".
inline std::string ScreenPoint(double x, double y) {
  return std::to_string(static_cast<int>(std::trunc(x * 0.5))) + " " +
         std::to_string(static_cast<int>(std::trunc(y * 0.5 + 90.0)));
}

// Expected draw calls, in the form NoteDraws gives them.
inline std::string Rect(const std::string& image, double x1, double y1, double x2, double y2) {
  return image + " " + ScreenPoint(x1, y1) + " " + ScreenPoint(x2, y2);
}
inline std::string Quad(const std::string& image, double x1, double y1, double x2, double y2, double x3,
                        double y3, double x4, double y4) {
  return image + " " + ScreenPoint(x1, y1) + " " + ScreenPoint(x2, y2) + " " + ScreenPoint(x3, y3) + " " +
         ScreenPoint(x4, y4);
}
// Cell `frame` of a sheet at (x, y) with the cell's own size.
inline std::string Cell(const TestSheet& sheet, double x, double y, int frame = 0) {
  return Rect(std::string(sheet.name) + "#" + std::to_string(frame), x, y, x + sheet.w, y + sheet.h);
}
// A band of `thickness` whose top is centre - thickness / 2 (halves truncated).
inline std::string Band(const std::string& image, double left, double centre, double right, int thickness) {
  return Rect(image, left, centre - thickness / 2, right, centre - thickness / 2 + thickness);
}
inline std::string HoldLine(double left, double centre, double right) {
  return Band("a_note_2_holdline#0", left, centre, right, tH);
}
inline std::string RepeatLine(double left, double centre, double right) {
  return Band("a_note_3_repeatline#0", left, centre, right, tR);
}
inline std::string LongBar(double left, double centre, double right) {
  return Band("a_note_3_repeatlong#0", left, centre, right, tL);
}
// The chain start cell mirrored over (left, top)-(right, bottom).
inline std::string MirroredHead(double left, double top, double right, double bottom) {
  return Quad("a_note_4_chainstart#0", right, top, left, top, left, bottom, right, bottom);
}
// A chain line cell laid along (x1, y1)-(x2, y2), half its cell height (9) to each side.
inline std::string Segment(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1, len = std::sqrt(dx * dx + dy * dy);
  const double nx = dy * 9 / len, ny = -dx * 9 / len;
  return Quad("a_note_4_chainline#0", x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny);
}

// Appends the notes of one note line ("0" and "-" empty) at the first free records, as the reader
// stores them: divisions the grid length, 1-based step, tick from the measure start.
inline void Line(int measure, int lane, const std::string& grid) {
  int slot = 0;
  for (char cell : grid) {
    ++slot;
    if (cell == '0' || cell == '-') continue;
    int free = FindFreeNoteSlot();
    if (free < 0) return;
    NoteTable[free] = NoteRecord{lane, measure, std::string(1, cell), static_cast<int>(grid.size()), slot,
                                 (measure - 1) * TicksPerMeasure +
                                     TicksPerMeasure / (static_cast<int>(grid.size()) - 1) * (slot - 1),
                                 0, 0, 1, 0};
  }
}

inline LongLaneState RunningLane(int startIndex) {
  LongLaneState lane;
  lane.active = 1;
  lane.startIndex = startIndex;
  return lane;
}

inline DragState RunningDrag(int startIndex, int endIndex, int half) {
  DragState drag;
  drag.active = 1;
  drag.startIndex = startIndex;
  drag.endIndex = endIndex;
  drag.half = half;
  return drag;
}

// Image name of a graph handle: its path without "_graphic/" and ".png", cells as "name#cell".
inline std::string GraphName(int graph) {
  std::string path = RecordedGraphPath(graph);
  if (path.rfind("_graphic/", 0) == 0) path.erase(0, 9);
  size_t png = path.find(".png");
  if (png != std::string::npos) path.erase(png, 4);
  return path;
}

// The image draws recorded since the last clear, as "name x1 y1 x2 y2" (stretched) or
// "name x1 y1 ... x4 y4" (four points); " opaque" marks a draw without transparency.
inline std::vector<std::string> NoteDraws() {
  std::vector<std::string> out;
  for (const RecordedCall& call : RecordedCalls()) {
    size_t points = call.op == "DrawGraphStretched" ? 4 : call.op == "DrawGraphCorners" ? 8 : 0;
    if (points == 0) continue;
    std::string line = GraphName(static_cast<int>(call.args[points]));
    for (size_t k = 0; k < points; ++k) line += " " + std::to_string(call.args[k]);
    if (call.args[points + 1] != 1) line += " opaque";
    out.push_back(line);
  }
  return out;
}

class NotesFixture : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    NoteNormalImage = FakeImage("_graphic/note_1_normal.png", 90, 86);
    NoteHoldImage = FakeImage("_graphic/note_2_hold.png", 100, 80);
    NoteHoldLineImage = FakeImage("_graphic/note_2_holdline.png", 30, tH);
    FlashLongLine1Image = FakeImage("_graphic/flash_longline_1.png", 40, tF);
    FlashLongLine2Image = FakeImage("_graphic/flash_longline_2.png", 44, 34);
    NoteRepeatImage = FakeImage("_graphic/note_3_repeat.png", 70, 72);
    NoteRepeatLineImage = FakeImage("_graphic/note_3_repeatline.png", 26, tR);
    NoteRepeatLongImage = FakeImage("_graphic/note_3_repeatlong.png", 24, tL);
    NoteChainStartImage = FakeImage("_graphic/note_4_chainstart.png", CW, CH);
    NoteNormalSheet = Sheet(NormalCell);
    NoteHoldSheet = Sheet(HoldCell);
    NoteHoldLineSheet = Sheet(HoldLineCell);
    NoteRepeatStartSheet = Sheet(RepeatStartCell);
    NoteRepeatSheet = Sheet(RepeatCell);
    NoteRepeatLineSheet = Sheet(RepeatLineCell);
    NoteRepeatLongSheet = Sheet(RepeatLongCell);
    NoteChainStartSheet = Sheet(ChainStartCell);
    NoteChainLineSheet = Sheet(ChainLineCell);
    NoteChainSheet = Sheet(ChainCell);
    SelectedMeasure = 1;
    UpperMeasure = 1;
    LowerMeasure = 2;
    ClearRecordedCalls();
  }

  static AnimationSheet Sheet(const TestSheet& sheet) {
    const std::string path = std::string("_graphic/") + sheet.name + ".png";
    SetFakeImageSize(path, sheet.w * 4, sheet.h * 4);
    return LoadAnimationSheet(path);
  }
};

}  // namespace
