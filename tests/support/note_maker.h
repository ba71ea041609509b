// A note record as the reader stores it, for tests and benchmarks that build charts by hand.
#pragma once
#include "pattern/records.h"

namespace test_support {

// A visible note on step `step` of a line of `divisions` cells; its tick as the reader computes it
// at measureScale 1.
inline NoteRecord MakeNote(const char* kind, int lane, int measure, int step, int divisions) {
  NoteRecord note;
  note.kind = kind;
  note.lane = lane;
  note.measure = measure;
  note.divisions = divisions;
  note.step = step;
  note.tick = (measure - 1) * TicksPerMeasure + (step - 1) * (TicksPerMeasure / (divisions - 1));
  note.visible = 1;
  return note;
}

}  // namespace test_support
