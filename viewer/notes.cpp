// Note drawing: normal notes, holds, repeats with their long bars, chains and drags.
#include "viewer/notes.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "pattern/records.h"
#include "platform/graphics.h"
#include "viewer/draw.h"
#include "viewer/effects.h"
#include "viewer/layout.h"
#include "viewer/note_geometry.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/startup.h"

namespace {

// Set by a drawn "S" bar that ends at a "6", cleared by the next "6" the pass reaches (which it
// hides). Cleared at the start of every DrawNotes pass.
unsigned char SkipNextSix = 0;

// Halves (truncated) and heights of the size-only images, read once per pass.
struct NoteSizes {
  int nw, nh;          // note_1_normal halves
  int hw, hh;          // note_2_hold halves
  int rw;              // note_3_repeat half width
  int cw, ch;          // note_4_chainstart halves
  int chainW, chainH;  // note_4_chainstart whole size
  int lw;              // line half width
  int tH, tR, tL, tF;  // hold line, repeat line, long bar and hold flash thickness
};

NoteSizes ReadSizes() {
  NoteSizes z;
  z.nw = NoteNormalImage.width / 2;
  z.nh = NoteNormalImage.height / 2;
  z.hw = NoteHoldImage.width / 2;
  z.hh = NoteHoldImage.height / 2;
  z.rw = NoteRepeatImage.width / 2;
  z.cw = NoteChainStartImage.width / 2;
  z.ch = NoteChainStartImage.height / 2;
  z.chainW = NoteChainStartImage.width;
  z.chainH = NoteChainStartImage.height;
  z.lw = LineImage.width / 2;
  z.tH = NoteHoldLineImage.height;
  z.tR = NoteRepeatLineImage.height;
  z.tL = NoteRepeatLongImage.height;
  z.tF = FlashLongLine1Image.height;
  return z;
}

bool Visible(const NoteRecord& note) { return note.visible != 0; }

// The half of the shown pair the note's measure is in: UpperHalf, LowerHalf or NoHalf.
int HalfOf(const NoteRecord& note) {
  if (note.measure == UpperMeasure) return UpperHalf;
  if (note.measure == LowerMeasure) return LowerHalf;
  return NoHalf;
}

// The sheet's cell for the current beat frame (BeatFrame16 is 0..15; the mask keeps any other
// value inside the sheet).
int Cell(const AnimationSheet& sheet) { return sheet.cells[BeatFrame16 & (SheetCellCount - 1)]; }

// The current cell at (x, y) with the size the kit reports for it.
void DrawCell(const AnimationSheet& sheet, double x, double y) {
  int graph = Cell(sheet);
  int width = 0;
  int height = 0;
  GetGraphSize(graph, &width, &height);
  DrawDesignStretched(x, y, x + width, y + height, graph);
}

// The current cell over (left, top)-(right, bottom), mirrored left to right.
void DrawCellMirrored(const AnimationSheet& sheet, double left, double top, double right, double bottom) {
  DrawDesignCorners(right, top, left, top, left, bottom, right, bottom, Cell(sheet));
}

// Head of a chain start or a resting drag: upright above, mirrored below at the static size.
void DrawChainHead(int half, double x, double y, const NoteSizes& z) {
  if (half == UpperHalf) {
    DrawCell(NoteChainStartSheet, x, y);
  } else {
    DrawCellMirrored(NoteChainStartSheet, x, y, x + z.chainW, y + z.chainH);
  }
}

// Whether the long-lane record of the hold starting at i is running, in either half. Only rows 1 to
// 4 have records: a hold in another lane never runs.
bool HoldRuns(int i, int lane) {
  if (lane < 1 || lane > LaneRowCount) return false;
  const LongLaneState& upper = UpperLongLanes[lane - 1];
  const LongLaneState& lower = LowerLongLanes[lane - 1];
  return (upper.active != 0 && upper.startIndex == i) || (lower.active != 0 && lower.startIndex == i);
}

// "2" (hold start) and "X" (hold resumed at a measure's start), ending at j (-1: no end).
void DrawHold(int i, int j, int half, double x, double y, const NoteSizes& z) {
  const NoteRecord& start = NoteTable[i];
  const bool resumed = NoteKind(start) == 'X';
  const double sx = resumed && half == UpperHalf ? 0.0 : x + z.hw;
  const double sy = y + z.hh;
  bool line = false;
  double left = 0.0;
  double right = 0.0;
  if (j >= 0 && NoteKind(NoteTable[j]) == '3') {
    const NoteRecord& end = NoteTable[j];
    line = Visible(end);
    if (half == UpperHalf) {
      left = sx;
      right = NoteX(end, half) + z.hw;
    } else {
      left = NoteX(end, half) + z.hw;
      right = resumed ? DesignWidth : sx + z.hw - z.rw;
    }
  } else if (j >= 0) {  // an "x": the line runs to the screen edge, shown or not
    line = true;
    left = resumed || half == LowerHalf ? 0.0 : sx;
    right = !resumed && half == LowerHalf ? sx : DesignWidth;
  }
  if (line) {
    const double top = sy - z.tH / 2;
    DrawDesignStretched(left, top, right, top + z.tH, Cell(NoteHoldLineSheet));
  }
  // The flash lies over a drawn line only: a hold without an end or with a hidden "3" gets none.
  if (line && BombOption != 0 && HoldRuns(i, start.lane)) {
    const ImageRecord& flash = FrameParity == 0 ? FlashLongLine1Image : FlashLongLine2Image;
    const double top = sy - z.tF / 2;
    if (half == UpperHalf) {
      DrawDesignStretched(left, top, SweepX1 + z.lw, top + z.tF, flash.handle);
    } else {
      DrawDesignStretched(SweepX2 + z.lw, top, right, top + z.tF, flash.handle);
    }
  }
  // The head shows while its end does; a "2" without an end goes by its own flag.
  if (!resumed && Visible(j >= 0 ? NoteTable[j] : start)) DrawCell(NoteHoldSheet, x, y);
}

// One long bar over (left, right) on the repeat start's row; the part behind the sweep line is cut
// while the owner's measure plays with Delete Object on.
void DrawLongBar(int half, double left, double right, double cy, const NoteRecord& owner,
                 const NoteSizes& z) {
  if (DeleteObjectOption != 0 && Playing == 1 && owner.measure == SelectedMeasure) {
    if (half == UpperHalf) {
      const double cut = SweepX1 + z.lw;
      if (cut > left) left = cut;
    } else {
      const double cut = SweepX2 + z.lw;
      if (right > cut) right = cut;
    }
  }
  const double top = cy - z.tL / 2;
  DrawDesignStretched(left, top, right, top + z.tL, Cell(NoteRepeatLongSheet));
}

// The "S" at k and its bar to the next "6" or "s", drawn in the half of the "S" itself. An "S"
// outside the shown pair has no bar, but still marks its visible "6" end.
void DrawSegmentBar(int k, double cy, const NoteSizes& z, const NoteSearch& search) {
  const int l = search.segmentEnd(k);
  if (l < 0 || !Visible(NoteTable[l])) return;
  const NoteRecord& segment = NoteTable[k];
  NoteRecord& end = NoteTable[l];
  const int half = HalfOf(segment);
  if (half == UpperHalf) {
    DrawLongBar(half, NoteX(segment, half) + z.rw, NoteX(end, half) + z.rw, cy, segment, z);
  } else if (half == LowerHalf) {
    DrawLongBar(half, NoteX(end, half) + z.rw, NoteX(segment, half) + z.rw, cy, segment, z);
  }
  if (NoteKind(end) == '6') {
    SkipNextSix = 1;
    end.clapped = 1;
  }
}

// "4" (repeat start) and "R" (repeat start opening a long segment).
void DrawRepeatStart(int i, int half, double x, double y, const NoteSizes& z, const NoteSearch& search) {
  const NoteRecord& start = NoteTable[i];
  const double cx = x + z.nw;
  const double cy = y + z.nh;
  // Repeat line to the first shown "6" of the start's lane and measure, before the next start.
  bool line = false;
  for (int j = i + 1; j < MaxNotes; ++j) {
    const NoteRecord& end = NoteTable[j];
    const char kind = NoteKind(end);
    if (kind == '4' || kind == 'R') break;
    if (kind != '6' || end.measure != start.measure || end.lane != start.lane || !Visible(end)) continue;
    line = true;
    const double top = cy - z.tR / 2;
    const double endX = NoteX(end, half) + z.rw;
    if (half == UpperHalf) {
      DrawDesignStretched(cx, top, endX, top + z.tR, Cell(NoteRepeatLineSheet));
    } else {
      DrawDesignStretched(endX, top, cx, top + z.tR, Cell(NoteRepeatLineSheet));
    }
    break;
  }
  // Long bars up to the first "6": the "R"'s own bar to its first "s", then one per "S". Only "s"
  // and "S" records do anything in this walk.
  bool metSegmentEnd = false;
  const int walkEnd = search.firstSix(i);
  for (int k = search.nextSegmentNote(i); k < walkEnd; k = search.nextSegmentNote(k + 1)) {
    const char kind = NoteKind(NoteTable[k]);
    if (kind == 's' && NoteKind(start) == 'R' && !metSegmentEnd) {
      metSegmentEnd = true;
      if (Visible(NoteTable[k])) {
        const double endX = NoteX(NoteTable[k], half) + z.rw;
        if (half == UpperHalf) {
          DrawLongBar(half, cx, endX, cy, start, z);
        } else {
          DrawLongBar(half, endX, cx, cy, start, z);
        }
      }
    }
    if (kind == 'S') DrawSegmentBar(k, cy, z, search);
  }
  if (Visible(start) || line) DrawCell(NoteRepeatStartSheet, x, y);
}

// Chain node letters: "a" to "f", "z" and their capitals (row offsets from RowOffsetOfKind).
bool IsNodeLetter(char kind) {
  return (kind >= 'a' && kind <= 'f') || (kind >= 'A' && kind <= 'F') || kind == 'z' || kind == 'Z';
}

// A capital node letter marks the last node of a chain.
bool IsLastNode(char kind) { return (kind >= 'A' && kind <= 'F') || kind == 'Z'; }

// "7" (chain start): all segments, then all node images, then the head.
void DrawChain(int i, int half, double x, double y, const NoteSizes& z, const NoteSearch& search) {
  const NoteRecord& start = NoteTable[i];
  // Carried from record to record and from the first pass into the second.
  int offset = 0;
  bool node = false;
  for (int pass = 0; pass < 2; ++pass) {
    double px = x;
    double py = y;
    for (int j = i + 1; j < MaxNotes; ++j) {
      // Before the first node, records of other kinds change nothing.
      if (!node) j = search.nextNodeOrFree(j);
      if (j >= MaxNotes) break;
      const NoteRecord& record = NoteTable[j];
      const char kind = NoteKind(record);
      // A chain without an in-range last node ends at the first free record.
      if (kind == '-') break;
      if (IsNodeLetter(kind)) {
        offset = RowOffsetOfKind(kind);
        node = true;
      }
      const long long row = static_cast<long long>(start.lane) + offset;
      if (row < 1 || row > LaneRowCount) {
        offset = 0;
        node = false;
        continue;
      }
      if (!node) continue;
      const double nx = NoteX(record, half);
      const double ny = RowTop(record.lane, offset, half);
      if (pass == 0) {
        if (Visible(NoteTable[j - 1]))
          DrawSegmentSprite(px + z.ch, py + z.ch, NoteChainLineSheet, nx + z.ch, ny + z.ch);
        px = nx;
        py = ny;
      } else if (Visible(record)) {
        DrawCell(NoteChainSheet, nx, ny);
      }
      if (IsLastNode(kind)) break;
      // After a hidden record, the hidden records of other kinds that follow draw nothing; the
      // last of them becomes the previous point.
      if (!Visible(record)) {
        const int next = search.nextShownNodeOrFree(j + 1);
        if (pass == 0 && next > j + 1) {
          px = NoteX(NoteTable[next - 1], half);
          py = RowTop(NoteTable[next - 1].lane, offset, half);
        }
        j = next - 1;
      }
    }
  }
  if (Visible(start)) DrawChainHead(half, x, y, z);
}

// The running drag record of the pair (i, p), slot 0 first; null when none is active.
const DragState* RunningDrag(int i, int p) {
  for (const DragState& drag : DragSlots)
    if (drag.active != 0 && drag.startIndex == i && drag.endIndex == p) return &drag;
  return nullptr;
}

// "G" (drag start): resting, or running with its point on the sweep line.
void DrawDrag(int i, int half, double x, double y, const NoteSizes& z, const NoteSearch& search) {
  const NoteRecord& start = NoteTable[i];
  const int p = search.takeDragEnd(i);
  if (p < 0) return;  // a "G" without its "g" draws nothing
  const NoteRecord& end = NoteTable[p];
  if (!Visible(end)) return;
  const double gx = NoteX(end, half) + z.ch;
  const double gy = RowTop(end.lane, half) + z.ch;
  const DragState* running = RunningDrag(i, p);
  if (running == nullptr) {
    DrawSegmentSprite(x + z.ch, y + z.ch, NoteChainLineSheet, gx, gy);
    DrawChainHead(half, x, y, z);
    return;
  }
  // The point rides the sweep line's centre from the "G"'s row to the "g"'s row; with no tick
  // span between them it stands on the "g"'s row.
  const double span = static_cast<double>(end.tick) - start.tick;
  const double rowDistance = (static_cast<double>(end.lane) - start.lane) * RowPitch;
  double px = 0.0;
  double py = 0.0;
  if (running->half == 0) {
    px = SweepX1 + z.lw;
    const double rise = span != 0.0 ? (NoteX(end, UpperHalf) - SweepX1) / span * rowDistance : 0.0;
    py = RowTop(start.lane, UpperHalf) + rowDistance - rise + z.nh;
  } else {
    px = SweepX2 + z.lw;
    const double fall = span != 0.0 ? (NoteX(end, LowerHalf) - SweepX2) / span * rowDistance : 0.0;
    py = RowTop(end.lane, LowerHalf) + fall + z.nh;
  }
  DrawSegmentSprite(px, py, NoteChainLineSheet, gx, gy);
  if (half == UpperHalf) {
    DrawCell(NoteChainStartSheet, px - z.cw, py - z.ch);
  } else {
    DrawCellMirrored(NoteChainStartSheet, px - z.cw, py - z.ch, px + z.cw, py + z.ch);
  }
}

// ---- The per-frame index behind DrawNotes' searches ----

// Lanes 0 to 9 (all a note line can give) have their own "3" lookup; others are searched.
constexpr int IndexedLaneCount = 10;
// The drag ends of each half: leaves hold the ticks of the half's "g" notes in table order.
constexpr int DragTreeLeaves = 2048;
constexpr long long TakenLeaf = LLONG_MIN;

// Rebuilt from NoteTable at the start of every DrawNotes pass by BuildNoteIndex.
int HoldEnds[MaxNotes];
int FirstSixes[MaxNotes + 1];
int NextSegmentNotes[MaxNotes + 1];
int SegmentEnds[MaxNotes + 1];
int NextNodesOrFree[MaxNotes + 1];
int NextShownNodesOrFree[MaxNotes + 1];
// Per half (0 upper, 1 lower): a max-tree of the untaken "g" ticks over its leaf count (a power of
// two), and the note of each leaf. Built by BuildNoteIndex; IndexedTakeDragEnd takes leaves.
long long DragTrees[2][2 * DragTreeLeaves];
int DragTreeNotes[2][DragTreeLeaves];
int DragTreeWidths[2];

int ScanHoldEnd(int i) {
  const int lane = NoteTable[i].lane;
  for (int j = i; j < MaxNotes; ++j) {
    const char kind = NoteKind(NoteTable[j]);
    if (kind == 'x' || (kind == '3' && NoteTable[j].lane == lane)) return j;
  }
  return -1;
}

// The nearer of two record indices, -1 standing for none.
int Nearer(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

void BuildDragTree(int half, int measure, int used) {
  int count = 0;
  for (int j = 0; j < used; ++j)
    if (NoteKind(NoteTable[j]) == 'g' && NoteTable[j].measure == measure) DragTreeNotes[half][count++] = j;
  int width = 1;
  while (width < count) width *= 2;
  DragTreeWidths[half] = width;
  long long* tree = DragTrees[half];
  for (int leaf = 0; leaf < width; ++leaf)
    tree[width + leaf] = leaf < count ? NoteTable[DragTreeNotes[half][leaf]].tick : TakenLeaf;
  for (int node = width - 1; node >= 1; --node) tree[node] = std::max(tree[2 * node], tree[2 * node + 1]);
}

// One backward sweep for the "next of a kind" tables, then the drag trees of the shown pair.
void BuildNoteIndex() {
  int six = MaxNotes, segmentNote = MaxNotes, segmentEnd = -1, nodeOrFree = MaxNotes, lowercaseX = -1;
  int shownNodeOrFree = MaxNotes;
  int threes[IndexedLaneCount];
  std::fill(threes, threes + IndexedLaneCount, -1);
  FirstSixes[MaxNotes] = NextSegmentNotes[MaxNotes] = NextNodesOrFree[MaxNotes] = MaxNotes;
  NextShownNodesOrFree[MaxNotes] = MaxNotes;
  SegmentEnds[MaxNotes] = -1;
  int used = MaxNotes;
  for (int k = MaxNotes - 1; k >= 0; --k) {
    const NoteRecord& note = NoteTable[k];
    const char kind = NoteKind(note);
    const bool indexedLane = note.lane >= 0 && note.lane < IndexedLaneCount;
    if (kind == '6') six = k;
    if (kind == 's' || kind == 'S') segmentNote = k;
    if (kind == '6' || kind == 's') segmentEnd = k;
    if (kind == '-' || IsNodeLetter(kind)) nodeOrFree = shownNodeOrFree = k;
    if (Visible(note)) shownNodeOrFree = k;
    if (kind == '-') used = k;
    if (kind == 'x') lowercaseX = k;
    if (kind == '3' && indexedLane) threes[note.lane] = k;
    FirstSixes[k] = six;
    NextSegmentNotes[k] = segmentNote;
    SegmentEnds[k] = segmentEnd;
    NextNodesOrFree[k] = nodeOrFree;
    NextShownNodesOrFree[k] = shownNodeOrFree;
    if (kind == '2' || kind == 'X')
      HoldEnds[k] = indexedLane ? Nearer(lowercaseX, threes[note.lane]) : ScanHoldEnd(k);
  }
  BuildDragTree(0, UpperMeasure, used);
  BuildDragTree(1, LowerMeasure, used);
}

int IndexedHoldEnd(int i) {
  const char kind = NoteKind(NoteTable[i]);
  return kind == '2' || kind == 'X' ? HoldEnds[i] : ScanHoldEnd(i);
}
int IndexedFirstSix(int k) { return FirstSixes[k]; }
int IndexedNextSegmentNote(int k) { return NextSegmentNotes[k]; }
int IndexedSegmentEnd(int k) { return SegmentEnds[k]; }
int IndexedNextNodeOrFree(int j) { return NextNodesOrFree[j]; }
int IndexedNextShownNodeOrFree(int j) { return NextShownNodesOrFree[j]; }

// The leftmost untaken "g" of the start's half whose tick is at least the start's, taken.
int IndexedTakeDragEnd(int i) {
  const NoteRecord& start = NoteTable[i];
  const int half = start.measure == UpperMeasure ? 0 : start.measure == LowerMeasure ? 1 : -1;
  if (half < 0) return -1;  // the pass pairs only the notes of the shown pair
  long long* tree = DragTrees[half];
  const int width = DragTreeWidths[half];
  int node = 1;  // with a single leaf, the root is that leaf
  if (tree[node] < start.tick) return -1;
  while (node < width) node = tree[2 * node] >= start.tick ? 2 * node : 2 * node + 1;
  const int j = DragTreeNotes[half][node - width];
  tree[node] = TakenLeaf;
  for (node /= 2; node >= 1; node /= 2) tree[node] = std::max(tree[2 * node], tree[2 * node + 1]);
  NoteTable[j].pairMarked = 1;
  return j;
}

const NoteSearch IndexedSearch{IndexedHoldEnd,        IndexedFirstSix,
                               IndexedNextSegmentNote, IndexedSegmentEnd,
                               IndexedNextNodeOrFree,  IndexedNextShownNodeOrFree,
                               IndexedTakeDragEnd};

}  // namespace

void DrawSegmentSprite(double x1, double y1, AnimationSheet sheet, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0.0)) return;  // equal ends: no direction to lay the cell along
  const int h = sheet.cellHeight / 2;
  const double nx = dy * h / len;
  const double ny = -dx * h / len;
  DrawDesignCorners(x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny, Cell(sheet));
}

void DrawNotes() {
  BuildNoteIndex();
  DrawNotesWith(IndexedSearch);
}

void DrawNotesWith(const NoteSearch& search) {
  SkipNextSix = 0;
  for (NoteRecord& note : NoteTable) {
    if (NoteKind(note) == '-') break;
    note.pairMarked = 0;
  }
  const NoteSizes z = ReadSizes();
  for (int i = 0; i < MaxNotes; ++i) {
    const NoteRecord& note = NoteTable[i];
    const char kind = NoteKind(note);
    if (kind == '-') break;
    const int half = HalfOf(note);
    if (half == NoHalf) continue;
    const double x = NoteX(note, half);
    const double y = RowTop(note.lane, half);
    switch (kind) {
      case '1':
        if (Visible(note)) DrawCell(NoteNormalSheet, x, y);
        break;
      case '2':
      case 'X':
        DrawHold(i, search.holdEnd(i), half, x, y, z);
        break;
      case '4':
      case 'R':
        DrawRepeatStart(i, half, x, y, z, search);
        break;
      case '6':
        if (SkipNextSix != 0) {
          SkipNextSix = 0;
          break;
        }
        [[fallthrough]];
      case '5':
      case 'S':
        if (Visible(note)) DrawCell(NoteRepeatSheet, x, y);
        break;
      case '7':
        DrawChain(i, half, x, y, z, search);
        break;
      case 'G':
        DrawDrag(i, half, x, y, z, search);
        break;
      default:
        break;  // ends, nodes and unknown kinds draw nothing of their own
    }
  }
}
