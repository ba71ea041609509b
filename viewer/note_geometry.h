// Where a note stands in either half of the screen, and the interval of the running steps.
#pragma once
#include <string>

#include "pattern/records.h"
#include "viewer/layout.h"

constexpr int UpperHalf = 0;
constexpr int LowerHalf = 1;
constexpr int NoHalf = -1;

// The note's one-character kind, or 0 for a kind of any other length.
inline char NoteKind(const NoteRecord& note) { return note.kind.size() == 1 ? note.kind[0] : 0; }
// The free marker "-" ends the used part of NoteTable.
inline bool IsFreeNote(const NoteRecord& note) { return NoteKind(note) == '-'; }

// Offset of the note from its lane start. A line of fewer than two cells has no grid: its notes
// stand at the lane start.
inline double GridOffset(const NoteRecord& note) {
  if (note.divisions < 2) return 0.0;
  return MeasureWidth / (static_cast<double>(note.divisions) - 1.0) * (static_cast<double>(note.step) - 1.0);
}
// Design x of the note's top-left corner in half (UpperHalf, or any other value for the lower
// half), in double arithmetic. Inline: the note drawing takes it for every shown note.
inline double NoteX(const NoteRecord& note, int half) {
  return half == UpperHalf ? UpperLaneStartX + GridOffset(note) : LowerLaneStartX - GridOffset(note);
}
// The row a chain node's offset puts a note of `lane` in, without int overflow: its top in half.
inline double RowTop(int lane, int rowOffset, int half) {
  const double row = static_cast<double>(lane) + rowOffset;
  return (half == UpperHalf ? UpperRowY : LowerRowY) + (row - 1.0) * RowPitch;
}
// Design y of the top of lane row `row` (1 to 4 lie on the lanes) in half.
inline double RowTop(int row, int half) { return RowTop(row, 0, half); }
// Rows a chain node stands above (negative) or below its lane: "a"/"A" -3 ... "f"/"F" +3, else 0.
inline int RowOffsetOfKind(char kind) {
  switch (kind) {
    case 'a': case 'A': return -3;
    case 'b': case 'B': return -2;
    case 'c': case 'C': return -1;
    case 'd': case 'D': return 1;
    case 'e': case 'E': return 2;
    case 'f': case 'F': return 3;
    default: return 0;
  }
}
// The half, UpperHalf or LowerHalf, that an odd or an even measure takes (remainder with the
// sign of the measure, so a negative measure counts as even).
int HalfOfMeasure(long long measure);

// Scroll ticks per running step: 90 / measureScale. A measureScale of 0 or below gives +infinity,
// so no running step is ever counted.
double StepInterval();
// StepInterval truncated, the amount a counted step takes away (saturated for +infinity).
int WholeStepInterval();
// floor(span / StepInterval()), held inside int (0 with no running steps).
int WholeStepsIn(long long span);
