// Note positions in design units and the running-step interval.
#include "viewer/note_geometry.h"

#include <cmath>
#include <limits>

#include "viewer/draw.h"
#include "viewer/layout.h"

namespace {

constexpr double TicksPerRunningStep = 90.0;  // a sixteenth of a measure at measureScale 1

double GridOffset(const NoteRecord& note) {
  if (note.divisions < 2) return 0.0;
  return MeasureWidth / (static_cast<double>(note.divisions) - 1.0) * (static_cast<double>(note.step) - 1.0);
}

}  // namespace

double NoteX(const NoteRecord& note, int half) {
  return half == UpperHalf ? UpperLaneStartX + GridOffset(note) : LowerLaneStartX - GridOffset(note);
}

double RowTop(int row, int half) { return RowTop(row, 0, half); }

double RowTop(int lane, int rowOffset, int half) {
  const double row = static_cast<double>(lane) + rowOffset;
  return (half == UpperHalf ? UpperRowY : LowerRowY) + (row - 1.0) * RowPitch;
}

int RowOffsetOfKind(char kind) {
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

int HalfOfMeasure(long long measure) { return measure % 2 == 1 ? UpperHalf : LowerHalf; }

double StepInterval() {
  const double scale = PlayHeader.measureScale;
  // No running steps for a scale of 0 or below (or not a number): nothing to divide by.
  if (!(scale > 0.0)) return std::numeric_limits<double>::infinity();
  return TicksPerRunningStep / scale;
}

int WholeStepInterval() { return TruncateToInt(StepInterval()); }

int WholeStepsIn(long long span) {
  return TruncateToInt(std::floor(static_cast<double>(span) / StepInterval()));
}
