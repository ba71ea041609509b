// Pattern reading speed on the recording backend: the full load of a large chart without media,
// and the pattern list over 199 files in the direct and the cached mode.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_folder.h"
#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/recording.h"
#include "viewer/config.h"

namespace {

// 2000 notes and 255 tempo lines after the "bpm" line. notesPerLine 4 gives 500 note lines of
// 17 cells (a dense chart); 1 gives 2000 lines, the most free-slot searching a chart can cause.
std::string LargeChart(int notesPerLine) {
  std::string text = "#title:Bench;\r\n#artist:Bench;\r\n#creator:Bench;\r\n#level:12;\r\n#bpm:150;\r\n";
  // Mostly single notes, with holds, repeats, chains and drags whose ends follow their starts.
  const std::string kinds = "1121311456117a1AG1g1";
  int next = 0;
  for (int line = 0; line < 2000 / notesPerLine; ++line) {
    std::string grid(17, '0');
    for (int k = 0; k < notesPerLine; ++k) grid[k * 4 + line % 4] = kinds[next++ % kinds.size()];
    char head[32];
    std::snprintf(head, sizeof head, "#p:%03d:%d:", line / 4 + 1, line % 4 + 1);
    text += head + grid + ";\r\n";
  }
  for (int i = 0; i < 255; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "#b:%d:%d:0001;\r\n", i + 2, 120 + i % 60);
    text += line;
  }
  return text;
}

void BM_LoadPattern(benchmark::State& state) {
  BenchFolder();
  WriteText("patterns/bench.ckl", LargeChart(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    LoadPattern("bench.ckl");
    ClearRecordedCalls();
  }
  if (FindFreeNoteSlot() != -1 || FindFreeBpmSlot() != -1) state.SkipWithError("tables not filled");
  state.counters["notes"] = MaxNotes;
}
BENCHMARK(BM_LoadPattern)->Arg(4)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReloadPatternWithoutMedia(benchmark::State& state) {
  BenchFolder();
  WriteText("patterns/bench.ckl", LargeChart(4));
  for (auto _ : state) {
    ReloadPatternWithoutMedia("bench.ckl");
    ClearRecordedCalls();
  }
}
BENCHMARK(BM_ReloadPatternWithoutMedia)->Unit(benchmark::kMicrosecond);

// 199 pattern files of 100 note lines each, each naming an existing background picture.
void WritePatternFolder() {
  static bool written = false;
  if (written) return;
  written = true;
  WriteText("_graphic/_null.png", "x");
  std::string notes;
  for (int line = 0; line < 100; ++line) notes += "#p:001:1:1000100010001000;\r\n";
  for (int i = 0; i < 199; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "song%03d", i);
    WriteText(std::string("patterns/") + name + ".png", "x");
    WriteText(std::string("patterns/") + name + ".ckl", std::string("#title:") + name +
                                                             ";\r\n#level:5;\r\n#background:" + name + ".png;\r\n" + notes);
  }
}

void BM_BuildPatternList(benchmark::State& state) {
  BenchFolder();
  WritePatternFolder();
  ViewerConfig = ViewerConfigValues{};
  ViewerConfig.loadpreviewatonce = static_cast<unsigned char>(state.range(0));
  for (auto _ : state) {
    ReleaseCachedPreviews();
    BuildPatternList();
    ClearRecordedCalls();
  }
  if (LastPatternIndex != 198) state.SkipWithError("list not built");
  ReleaseCachedPreviews();
  ReleasePreviewGraph();
  state.SetLabel(state.range(0) ? "cached" : "direct");
}
BENCHMARK(BM_BuildPatternList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
