// Hit flashes, the running hold, repeat-bar and drag effects with their running steps, and the
// combo pop-up: drawn and advanced once per viewer frame.
#include <algorithm>
#include <cmath>
#include <string>

#include "pattern/records.h"
#include "platform/graphics.h"
#include "viewer/draw.h"
#include "viewer/effects.h"
#include "viewer/layout.h"
#include "viewer/note_geometry.h"
#include "viewer/playback.h"
#include "viewer/skin.h"
#include "viewer/startup.h"
#include "viewer/viewer_screen.h"

namespace {

constexpr int PopupGrowFrom = 56;  // timer value at which the pop-up has shrunk to scale 1.0

// Draws cell `frame` of a sheet (nothing for a frame outside it) with its top-left at design
// (x, y), at the size the cell handle reports, times scale.
void DrawCell(int cell, double x, double y, double scale = 1.0) {
  int w = 0;
  int h = 0;
  GetGraphSize(cell, &w, &h);
  DrawDesignStretched(x, y, x + w * scale, y + h * scale, cell);
}

int SheetCell(const AnimationSheet& sheet, int frame) {
  return frame >= 0 && frame < SheetCellCount ? sheet.cells[frame] : -1;
}

void DrawFlashes() {
  for (FlashSlot& slot : FlashSlots) {
    if (slot.active != 1) continue;
    if (BombOption != 0) DrawCell(SheetCell(FlashSheetOf(slot.flashKind), slot.frame), slot.x, slot.y);
    if (++slot.frame >= SheetCellCount) slot.active = 0;
  }
}

// The sweep's distance along a running note from its start s to its end e, as last taken:
// accumTicks gathers what the sweep moved since, up to the end note.
void GatherTicks(const NoteRecord& s, const NoteRecord& e, int& lastDelta, int& accumTicks) {
  const long long delta = std::min(static_cast<long long>(ScrollPos) - s.tick,
                                   static_cast<long long>(e.tick) - s.tick);
  accumTicks = ClampToInt(accumTicks + delta - lastDelta);
  lastDelta = ClampToInt(delta);
}

// Counts the running steps now due, as many as taking one whole interval at a time while more
// than a step interval has gathered would count (at most up to stepsAllowed + 1 in all), in one go,
// so that a tiny interval or a huge gathering costs no more than one step. Returns their number.
long long TakeRunningSteps(int& accumTicks, int& stepsCounted, int stepsAllowed) {
  const double interval = StepInterval();
  if (!(accumTicks > interval) || stepsCounted > stepsAllowed) return 0;
  const long long remaining = static_cast<long long>(stepsAllowed) - stepsCounted + 1;
  const long long whole = WholeStepInterval();
  long long due = remaining;  // a whole interval of 0 never brings the gathering down
  if (whole > 0) {
    // The steps k = 0, 1, ... for which accumTicks - k * whole is still above the interval.
    auto above = [&](long long k) { return static_cast<double>(accumTicks - k * whole) > interval; };
    long long k = std::max(1LL, static_cast<long long>(std::ceil((accumTicks - interval) / whole)));
    while (k > 1 && !above(k - 1)) --k;
    while (above(k) && k < remaining) ++k;
    due = std::min(k, remaining);
  }
  RaiseCombo(due);
  accumTicks = ClampToInt(accumTicks - due * whole);
  stepsCounted = ClampToInt(stepsCounted + due);
  return due;
}

void RunLongLane(LongLaneState& lane, int row, int half) {
  const NoteRecord& s = NoteTable[lane.startIndex];
  const NoteRecord& e = NoteTable[lane.endIndex];
  const int nw = NoteNormalImage.width / 2;
  const int nh = NoteNormalImage.height / 2;
  if (BombOption != 0) {
    const double sweep = half == UpperHalf ? SweepX1 : SweepX2;
    DrawCell(SheetCell(FlashLongSheet, lane.frame), sweep + LineImage.width / 2 - FlashLongSheet.cellWidth / 2,
             RowTop(row, half) + nh - FlashLongSheet.cellHeight / 2);
    if (NoteKind(s) != 'X')
      DrawCell(SheetCell(FlashLongStartSheet, lane.frame), NoteX(s, half) + nw - FlashLongStartSheet.cellWidth / 2,
               RowTop(s.lane, half) + nh - FlashLongStartSheet.cellHeight / 2);
  }
  lane.frame = (lane.frame + 1) % SheetCellCount;
  GatherTicks(s, e, lane.lastDelta, lane.accumTicks);
  // Every step puts the pop-up over the head note: once is the same.
  if (TakeRunningSteps(lane.accumTicks, lane.stepsCounted, lane.stepsAllowed) > 0)
    PlaceComboPopupAtNote(lane.headIndex);
}

void RunDrag(DragState& drag) {
  const NoteRecord& G = NoteTable[drag.startIndex];
  const NoteRecord& g = NoteTable[drag.endIndex];
  const int half = drag.half == UpperHalf ? UpperHalf : LowerHalf;
  const double span = static_cast<double>(g.tick) - G.tick;
  const double dRow = (static_cast<double>(g.lane) - G.lane) * RowPitch;
  const double nh = NoteNormalImage.height / 2;
  const double sweep = half == UpperHalf ? SweepX1 : SweepX2;
  const double gx = NoteX(g, half);
  drag.x = sweep + LineImage.width / 2;
  if (span == 0.0) {
    drag.y = RowTop(g.lane, half) + nh;  // an end on the start's tick: the point stays on the end's row
  } else if (half == UpperHalf) {
    drag.y = RowTop(G.lane, half) + dRow - (gx - sweep) / span * dRow + nh;
  } else {
    drag.y = RowTop(g.lane, half) + (gx - sweep) / span * dRow + nh;
  }
  if (BombOption != 0)
    DrawCell(SheetCell(FlashDragLongSheet, drag.frame), drag.x - FlashDragLongSheet.cellWidth / 2,
             drag.y - FlashDragLongSheet.cellHeight / 2);
  drag.frame = (drag.frame + 1) % SheetCellCount;
  GatherTicks(G, g, drag.lastDelta, drag.accumTicks);
  ComboPopupX = drag.x;
  ComboPopupY = drag.y - nh;
  TakeRunningSteps(drag.accumTicks, drag.stepsCounted, drag.stepsAllowed);
}

bool ValidNoteIndex(int i) { return i >= 0 && i < MaxNotes; }

}  // namespace

void DrawHitEffects() {
  DrawFlashes();
  for (int row = 1; row <= LaneRowCount; ++row) {
    for (int half : {UpperHalf, LowerHalf}) {
      LongLaneState& lane = half == UpperHalf ? UpperLongLanes[row - 1] : LowerLongLanes[row - 1];
      if (lane.active != 0 && ValidNoteIndex(lane.startIndex) && ValidNoteIndex(lane.endIndex))
        RunLongLane(lane, row, half);
    }
  }
  for (DragState& drag : DragSlots)
    if (drag.active != 0 && ValidNoteIndex(drag.startIndex) && ValidNoteIndex(drag.endIndex)) RunDrag(drag);
}

void DrawComboPopup() {
  if (ComboPopupTimer <= 0) return;
  const std::string text = FormatText("%d", ComboCount);
  const int n = static_cast<int>(text.size());
  const int k = ComboPopupTimer - PopupGrowFrom;
  const double s = k >= 0 && k <= 4 ? 1.0 + 0.15 * k : 1.15;
  const int W = MaxFontImage.width;
  const int H = MaxFontImage.height;
  const int dw = MaxNumberDigits.cellWidth;
  const int half = (W + n * dw) / 2;
  const double left = ComboPopupX - half * s;
  const double top = ComboPopupY - (H / 2) * s;
  DrawDesignStretched(left, top, left + W * s, top + H * s, MaxFontImage.handle);
  for (int j = 0; j < n; ++j) {
    const int digit = text[j] - '0';
    if (digit < 0 || digit > 9) continue;  // the sign of a negative count has no cell
    DrawCell(MaxNumberDigits.digits[digit], left + (W + j * dw) * s, top, s);
  }
  --ComboPopupTimer;
}

void PlaceComboPopupAtNote(int index) {
  if (!ValidNoteIndex(index)) return;
  const NoteRecord& note = NoteTable[index];
  if (note.step == note.divisions) return;
  const int half = HalfOfMeasure(note.measure);
  ComboPopupX = NoteX(note, half) + NoteNormalImage.width / 2;
  ComboPopupY = RowTop(note.lane, RowOffsetOfKind(NoteKind(note)), half) - MaxFontImage.height;
}
