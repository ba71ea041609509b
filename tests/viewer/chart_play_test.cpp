// A whole demo chart played to its end on the recording backend, frame by frame as the frame loop
// runs it (clock, drawing, judge), ends with the combo its statistics promise (the note drawing
// silences the "6" at which a drawn "S" bar ends, as the statistics count it), but for one known
// difference of the two rules: a drag of d running steps (d of at least 5) gives the judge its
// start's point and d - 3 steps, d - 2 in all, while the statistics count it d - 3.
#include <filesystem>
#include <string>

#include "effects_fixture.h"
#include "pattern/pattern.h"
#include "viewer/drag_pairs.h"

namespace {

struct ChartCase {
  const char* name;
  const char* file;
};

class ChartPlayTest : public EffectsFixture, public ::testing::WithParamInterface<ChartCase> {};

TEST_P(ChartPlayTest, PlayedToItsEndTheComboReachesTheTotalCombo) {
  const ChartCase& c = GetParam();
  std::filesystem::create_directories(folder_ + "/patterns");
  std::filesystem::copy_file(std::string(CORVANA_SOURCE_DIR) + "/assets/patterns/" + c.file,
                             folder_ + "/patterns/" + c.file);
  LoadPattern(c.file);
  ASSERT_GT(PlayHeader.totalCombo, 0);
  int used = 0;
  int lastTick = 0;
  while (used < MaxNotes && NoteTable[used].kind != "-") lastTick = std::max(lastTick, NoteTable[used++].tick);
  int longDrags = 0;
  ForgetDragPairs();
  for (int i = 0; i < used; ++i) {
    const int g = NoteTable[i].kind == "G" ? DragPartner(i, used) : -1;
    if (g >= 0 && (NoteTable[g].tick - NoteTable[i].tick) * PlayHeader.measureScale / 90 >= 5) ++longDrags;
  }
  for (int& sound : HandclapSounds) sound = Clap0;
  StartPlay();
  int frames = 0;
  for (; ScrollPos <= lastTick + TicksPerMeasure && frames < 60 * 600; ++frames) {
    AdvanceFakeMilliseconds(16);
    UpdatePlaybackClock();
    SelectedMeasure = MeasureNow;
    DrawScreenFrame();
    JudgePassedNotes();
    ClearRecordedCalls();
  }
  EXPECT_EQ(ComboCount, PlayHeader.totalCombo + longDrags) << longDrags << " long drags, " << frames << " frames";
  for (int i = 0; i < used; ++i) EXPECT_EQ(NoteTable[i].clapped, 1) << "note " << i << " never reached";
}

INSTANTIATE_TEST_SUITE_P(DemoCharts, ChartPlayTest,
                         ::testing::Values(ChartCase{"CopperTide", "copper_tide.ckl"},
                                           ChartCase{"Hoshifuru", "hoshifuru.ckl"},
                                           ChartCase{"LanternSteps", "lantern_steps.ckl"},
                                           ChartCase{"PrismEngine", "prism_engine.ckl"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
