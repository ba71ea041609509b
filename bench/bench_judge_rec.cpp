// The auto-play's frame logic on the recording backend: JudgePassedNotes, DrawHitEffects and
// DrawComboPopup, alone and after DrawNotes, with all 2000 notes in the shown pair (measures 1
// and 2), the time including the recording of the calls. Two shapes per chart:
// a whole play swept at 60 frames a second (time per frame; the slowest frame as a counter), and
// the worst frame, in which every note (starts, ends and partners alike) is reached at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "pattern/records.h"
#include "platform/graphics.h"
#include "platform/recording.h"
#include "tests/support/note_maker.h"
#include "viewer/config.h"
#include "viewer/effects.h"
#include "viewer/judge.h"
#include "viewer/notes.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/skin.h"
#include "viewer/startup.h"
#include "viewer/viewer_screen.h"

namespace {

enum Shape { Normal, Holds, Bars, Drags, Mixed };
const char* const ShapeNames[] = {"normal notes", "holds", "repeat bars", "drags", "mixed"};

// 2000 notes over measures 1 and 2 on lines of 49 cells (30 ticks apart). `sameTick` puts every
// note on tick 0 of measure 1 instead, and their ends and partners on tick 1410.
void MakeChart(Shape shape, bool sameTick) {
  for (NoteRecord& note : NoteTable) note = NoteRecord{.kind = "-"};
  std::mt19937 random(7);
  int n = 0;
  auto add = [&](const char* kind, int lane, int measure, int step) {
    if (n < MaxNotes) NoteTable[n++] = test_support::MakeNote(kind, lane, measure, step, 49);
  };
  while (n < MaxNotes) {
    const int lane = 1 + static_cast<int>(random() % 4);
    const int measure = sameTick ? 1 : 1 + static_cast<int>(random() % 2);
    const int step = sameTick ? 1 : 1 + static_cast<int>(random() % 43);
    const int end = sameTick ? 48 : step + 6;
    const Shape s = shape == Mixed ? static_cast<Shape>(random() % 4) : shape;
    if (s == Normal) add("1", lane, measure, step);
    if (s == Holds) add("2", lane, measure, step), add("3", lane, measure, end);
    if (s == Bars) add("R", lane, measure, step), add("5", lane, measure, sameTick ? 1 : step + 2), add("6", lane, measure, end);
    if (s == Drags) add("G", lane, measure, step), add("g", 1 + lane % 4, measure, end);
  }
}

void SetUpViewer() {
  ResetRecording();
  PlayHeader = PatternHeader{};
  PlayHeader.measureScale = 1.0;
  for (BpmChange& change : BpmTable) change = BpmChange{.bpm = -1.0};
  BpmTable[0] = BpmChange{120.0, 1.0, 2.0, 1.0, 0.0, 0.0};
  StartDelay = 3.0;
  SpeedMul = 1.0;
  BgmSound = -1;
  for (int i = 0; i < HandclapSoundCount; ++i) HandclapSounds[i] = 50 + i;
  BombOption = HandclapOption = DeleteObjectOption = ComboPopupEnabled = 1;
  auto sheet = [](const char* path) {
    SetFakeImageSize(path, 512, 512);
    return LoadAnimationSheet(path);
  };
  FlashSheet = sheet("_graphic/a_flash.png");
  FlashRepeatSheet = sheet("_graphic/a_flash_repeat.png");
  FlashRepeatStartSheet = sheet("_graphic/a_flash_repeatstart.png");
  FlashLongSheet = sheet("_graphic/a_flash_long.png");
  FlashLongStartSheet = sheet("_graphic/a_flash_longstart.png");
  FlashDragLongSheet = sheet("_graphic/a_flash_draglong.png");
  SetFakeImageSize("_graphic/note_1_normal.png", 90, 90);
  NoteNormalImage = ImageRecord{LoadGraph("_graphic/note_1_normal.png"), 90, 90};
  SetFakeImageSize("_graphic/max_font.png", 200, 50);
  MaxFontImage = ImageRecord{LoadGraph("_graphic/max_font.png"), 200, 50};
  SetFakeImageSize("_graphic/max_number.png", 300, 40);
  LoadDividedGraph("_graphic/max_number.png", 10, 10, 1, 30, 40, MaxNumberDigits.digits);
  MaxNumberDigits.cellWidth = 30;
  SetFakeImageSize("_graphic/line.png", 7, 400);
  LineImage = ImageRecord{LoadGraph("_graphic/line.png"), 7, 400};
}

void StartPlay() {
  Playing = 0;
  TogglePlay();
}

// Sweep at pos as the clock leaves it (ScrollPos, sweep lines, the shown pair).
void SweepTo(int pos) {
  BpmTable[0].scrollTick = pos;
  BpmChangeIndex = 0;
  StartTime = 0.0;
  SetFakeMilliseconds(0);
  UpdatePlaybackClock();
  SelectedMeasure = MeasureNow;
  const bool odd = SelectedMeasure % 2 == 1;
  UpperMeasure = odd ? SelectedMeasure : SelectedMeasure + 1;
  LowerMeasure = odd ? SelectedMeasure + 1 : SelectedMeasure;
}

double ThreadCpuMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// The frame's note logic in the viewer screen's order, with or without the note drawing.
void FrameLogic(bool withNotes) {
  if (withNotes) DrawNotes();
  DrawHitEffects();
  DrawComboPopup();
  JudgePassedNotes();
}

// A whole play over the pair, 12 ticks a frame (120 BPM at 60 frames a second).
void BM_PlayFrames(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const bool withNotes = state.range(1) != 0;
  SetUpViewer();
  MakeChart(shape, false);
  // The least CPU time each frame of the play took over the repeated plays: a busy machine's
  // interruptions left out, the slowest of them is the play's worst frame.
  std::vector<double> fastest(2 * TicksPerMeasure / 12 + 7, 1e9);
  int pos = 0;
  StartPlay();
  for (auto _ : state) {
    if (pos > 2 * TicksPerMeasure + 60) {
      state.PauseTiming();
      StartPlay();
      pos = 0;
      state.ResumeTiming();
    }
    SweepTo(pos);
    const double begin = ThreadCpuMicroseconds();
    FrameLogic(withNotes);
    double& best = fastest[pos / 12];
    best = std::min(best, ThreadCpuMicroseconds() - begin);
    pos += 12;
    state.PauseTiming();
    ClearRecordedCalls();  // keeps the recording's own growth out of the frames
    state.ResumeTiming();
  }
  double slowest = 0;
  for (double t : fastest)
    if (t < 1e9) slowest = std::max(slowest, t);
  state.counters["slowest_frame_us"] = slowest;
  state.SetLabel(std::string(ShapeNames[shape]) + (withNotes ? ", with DrawNotes" : ""));
}

// The frame that reaches all 2000 notes at once, followed by one frame of the effects they open.
void BM_EveryNoteInOneFrame(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const bool withNotes = state.range(1) != 0;
  SetUpViewer();
  MakeChart(shape, true);
  for (auto _ : state) {
    state.PauseTiming();
    StartPlay();
    SweepTo(TicksPerMeasure - 30);
    ClearRecordedCalls();
    state.ResumeTiming();
    FrameLogic(withNotes);
    FrameLogic(withNotes);
  }
  state.SetLabel(std::string(ShapeNames[shape]) + (withNotes ? ", with DrawNotes" : ""));
}

}  // namespace

BENCHMARK(BM_PlayFrames)->ArgsProduct({{Normal, Holds, Bars, Drags, Mixed}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EveryNoteInOneFrame)->ArgsProduct({{Normal, Holds, Bars, Drags, Mixed}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
