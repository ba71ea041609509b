// Arbitrary bytes through the pattern line handling: every line through the splitter and the key
// handler (media keys left out: their paths would reach the file system), then the whole input as
// a pattern file through the reload and the header read. Traps when a table invariant breaks.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fuzz_work_folder.h"
#include "pattern/pattern.h"
#include "pattern/records.h"
#include "viewer/config.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// What the drawing, the judge and the clock rely on after any read.
void CheckTables() {
  for (const NoteRecord& note : NoteTable) {
    if (note.kind == "-") break;
    Check(note.kind.size() == 1 && note.kind != "0");
    Check(note.divisions >= 2 && note.step >= 1 && note.step <= note.divisions);
  }
  for (const BpmChange& change : BpmTable) {
    if (change.bpm == -1.0) break;
    Check(std::isfinite(change.bpm) && std::isfinite(change.measure));
    Check(change.gridDenominator >= 2.0 && change.gridPosition >= 1.0 && change.gridPosition < change.gridDenominator);
    Check(std::isfinite(change.timeMs) && std::fabs(change.timeMs) <= 1e9);
    Check(std::isfinite(change.scrollTick) && std::fabs(change.scrollTick) <= 1e9);
  }
  Check(std::isfinite(PlayHeader.measureScale) && std::isfinite(PlayHeader.offset));
}

void ApplyLines(const uint8_t* data, size_t size) {
  ResetPatternData();
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && data[end] != '\n' && data[end] != 0 && end - start < TextLineMax) ++end;
    std::string_view line(reinterpret_cast<const char*>(data) + start, end - start);
    if (!line.empty()) {
      PatternLine split = SplitPatternLine(line);
      ApplyPatternKey(split.key, split.value, PatternKeySet::WithoutMedia);
    }
    start = end < size && (data[end] == '\n' || data[end] == 0) ? end + 1 : end;
  }
  PlayHeader.bpm = BpmTable[0].bpm;
  ComputeComboAndMaxScore();
  ComputeTempoTimes();
  CheckTables();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterFuzzFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearRecordedCalls();
  ApplyLines(data, size);

  WriteFuzzFile("patterns/fuzz.ckl", data, size);
  ReloadPatternWithoutMedia("fuzz.ckl");
  CheckTables();

  ViewerConfig.loadgraphicforselect = 1;
  ViewerConfig.loadpreviewatonce = 1;  // keep the background path instead of loading it
  ReadPatternHeader("fuzz.ckl");
  Check(PreviewGraph.handle == -1);
  return 0;
}
