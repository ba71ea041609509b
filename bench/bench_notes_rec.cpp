// DrawNotes per frame on the recording backend: the busiest pair of measures of the demo charts,
// and charts that put all 2000 notes (holds, repeats, chains, drags) into the shown pair: with each
// end right after its start, and with every start before every end, where the partner searches
// walk furthest (drawn, and once the sweep has passed and hidden them all). The time includes
// recording the draw calls, not clearing them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench/bench_folder.h"
#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/graphics.h"
#include "platform/recording.h"
#include "viewer/notes.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/skin.h"

namespace {

// The note images at the sizes the generated skin has: notes of 96 x 96, bands 32 wide.
void LoadNoteSkin() {
  struct Size {
    const char* name;
    int width, height;
  };
  static const Size sizes[] = {
      {"line", 96, 468},           {"note_1_normal", 96, 96},      {"note_2_hold", 96, 96},
      {"note_2_holdline", 32, 40}, {"flash_longline_1", 32, 48},   {"flash_longline_2", 32, 48},
      {"note_3_repeat", 96, 96},   {"note_3_repeatline", 32, 16},  {"note_3_repeatlong", 32, 56},
      {"note_4_chainstart", 96, 96}, {"a_note_1_normal", 384, 384}, {"a_note_2_hold", 384, 384},
      {"a_note_2_holdline", 128, 160}, {"a_note_3_repeatstart", 384, 384}, {"a_note_3_repeat", 384, 384},
      {"a_note_3_repeatline", 128, 64}, {"a_note_3_repeatlong", 128, 224},
      {"a_note_4_chainstart", 384, 384}, {"a_note_4_chainline", 128, 80}, {"a_note_4_chain", 384, 384},
  };
  for (const Size& size : sizes)
    SetFakeImageSize(std::string("_graphic/") + size.name + ".png", size.width, size.height);
  LoadSkinImages();
}

// One note line of the chart text.
std::string NoteLine(int measure, int lane, const std::string& grid) {
  char head[32];
  std::snprintf(head, sizeof head, "#p:%03d:%d:", measure, lane);
  return head + grid + ";\r\n";
}

// 2000 notes in measures 1 and 2, 16 lines of 125 notes: holds, repeats with long bars, chains
// and drags, each end right after its start, and a few normal notes.
std::string MixedChart() {
  // Chain nodes stay within the rows 1 to 4 from each lane.
  const char* const chains[] = {"7deF", "7dzD", "7czC", "7cbA"};
  std::string text = "#title:Mixed;\r\n#bpm:150;\r\n";
  for (int measure = 1; measure <= 2; ++measure)
    for (int lane = 1; lane <= 4; ++lane)
      for (int half = 0; half < 2; ++half) {
        const std::string groups[] = {"23", "45Ss6", "Rs56", chains[lane - 1], "Gg", "1"};
        std::string grid;
        for (int g = 0; grid.size() < 125; ++g) grid += groups[g % 6];
        grid.resize(125);
        text += NoteLine(measure, lane, grid + "---");
      }
  return text;
}

// 2000 notes in measures 1 and 2: in each measure 125 hold starts, drag starts and repeat starts,
// then their 125 ends, with 250 chain starts and ends. chainsApart puts every chain start before
// every chain end, which draws each record between them as a node of each chain unless hidden.
std::string SpreadChart(bool chainsApart) {
  std::string text = "#title:Spread;\r\n#bpm:150;\r\n";
  std::string chainStarts(125, '7');
  std::string chainEnds(125, 'Z');
  if (!chainsApart)
    for (int k = 0; k < 125; ++k) chainStarts[k] = chainEnds[k] = k % 2 == 0 ? '7' : 'Z';
  for (int measure = 1; measure <= 2; ++measure) {
    const std::string lines[] = {std::string(125, '2'), std::string(125, 'G'), std::string(125, '4'),
                                 chainStarts,           std::string(125, '3'), std::string(125, 'g'),
                                 std::string(125, '6'), chainEnds};
    for (int k = 0; k < 8; ++k) text += NoteLine(measure, k % 4 + 1, lines[k] + "---");
  }
  return text;
}

// The pair with the most notes over the demo charts: loads that chart and shows the pair.
std::string LoadBusiestDemoPair() {
  std::string best;
  int bestMeasure = 1;
  int bestCount = -1;
  for (const auto& entry : std::filesystem::directory_iterator(CORVANA_SOURCE_DIR "/assets/patterns")) {
    if (entry.path().extension() != ".ckl") continue;
    const std::string name = entry.path().filename().string();
    std::filesystem::copy_file(entry.path(), BenchFolder() / "patterns" / name,
                               std::filesystem::copy_options::overwrite_existing);
    ReloadPatternWithoutMedia(name);
    for (int m = 1; m <= 999; m += 2) {
      int count = 0;
      for (const NoteRecord& note : NoteTable) {
        if (note.kind == "-") break;
        if (note.measure == m || note.measure == m + 1) ++count;
      }
      if (count > bestCount) {
        best = name;
        bestMeasure = m;
        bestCount = count;
      }
    }
  }
  ReloadPatternWithoutMedia(best);
  SelectedMeasure = UpperMeasure = bestMeasure;
  LowerMeasure = bestMeasure + 1;
  return best + " " + std::to_string(bestMeasure) + "-" + std::to_string(bestMeasure + 1);
}

void BM_DrawNotes(benchmark::State& state) {
  BenchFolder();
  ResetRecording();
  SetFakeProgramPath((BenchFolder() / "corvana-lisk").string());
  LoadNoteSkin();
  std::string label;
  switch (state.range(0)) {
    case 0:
      label = "demo " + LoadBusiestDemoPair();
      break;
    case 1:
      WriteText("patterns/bench.ckl", MixedChart());
      label = "2000 notes, ends next to their starts";
      break;
    case 2:
      WriteText("patterns/bench.ckl", SpreadChart(false));
      label = "2000 notes, all starts before all ends";
      break;
    default:
      WriteText("patterns/bench.ckl", SpreadChart(true));
      label = "2000 notes, all starts before all ends, all passed (hidden)";
      break;
  }
  if (state.range(0) != 0) {
    ReloadPatternWithoutMedia("bench.ckl");
    SelectedMeasure = UpperMeasure = 1;
    LowerMeasure = 2;
  }
  if (state.range(0) == 3)
    for (NoteRecord& note : NoteTable) note.visible = 0;
  ClearRecordedCalls();
  size_t calls = 0;
  for (auto _ : state) {
    DrawNotes();
    state.PauseTiming();
    calls = RecordedCalls().size();
    ClearRecordedCalls();
    state.ResumeTiming();
  }
  int shown = 0;
  for (const NoteRecord& note : NoteTable) {
    if (note.kind == "-") break;
    if (note.measure == UpperMeasure || note.measure == LowerMeasure) ++shown;
  }
  state.counters["notes"] = shown;
  state.counters["draws"] = static_cast<double>(calls);
  state.SetLabel(label);
}
BENCHMARK(BM_DrawNotes)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
