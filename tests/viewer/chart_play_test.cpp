// A whole demo chart played to its end on the recording backend, frame by frame as the frame loop
// runs it (clock, drawing, judge), ends with the combo its statistics promise (the note drawing
// silences the "6" at which a drawn "S" bar ends, as the statistics count it), but for one known
// difference of the two rules: a drag of d running steps (d of at least 5) gives the judge its
// start's point and d - 3 steps, d - 2 in all, while the statistics count it d - 3.
#include <filesystem>
#include <fstream>
#include <string>

#include "effects_fixture.h"
#include "pattern/pattern.h"
#include "viewer/drag_pairs.h"

namespace {

int UsedNotes() {
  int used = 0;
  while (used < MaxNotes && NoteTable[used].kind != "-") ++used;
  return used;
}

class ChartPlayFixture : public EffectsFixture {
 protected:
  // Plays the loaded chart from the top, frame by frame as the frame loop runs it (clock, drawing,
  // judge), until the sweep is a measure past its last note; returns the frames played.
  static int PlayLoadedChartToItsEnd() {
  int lastTick = 0;
  for (int i = 0; i < MaxNotes && NoteTable[i].kind != "-"; ++i) lastTick = std::max(lastTick, NoteTable[i].tick);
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
  return frames;
  }
};

struct ChartCase {
  const char* name;
  const char* file;
};

class ChartPlayTest : public ChartPlayFixture, public ::testing::WithParamInterface<ChartCase> {};

TEST_P(ChartPlayTest, PlayedToItsEndTheComboReachesTheTotalCombo) {
  const ChartCase& c = GetParam();
  std::filesystem::create_directories(folder_ + "/patterns");
  std::filesystem::copy_file(std::string(CORVANA_SOURCE_DIR) + "/assets/patterns/" + c.file,
                             folder_ + "/patterns/" + c.file);
  LoadPattern(c.file);
  ASSERT_GT(PlayHeader.totalCombo, 0);
  const int used = UsedNotes();
  int longDrags = 0;
  ForgetDragPairs();
  for (int i = 0; i < used; ++i) {
    const int g = NoteTable[i].kind == "G" ? DragPartner(i, used) : -1;
    if (g >= 0 && (NoteTable[g].tick - NoteTable[i].tick) * PlayHeader.measureScale / 90 >= 5) ++longDrags;
  }
  const int frames = PlayLoadedChartToItsEnd();
  EXPECT_EQ(ComboCount, PlayHeader.totalCombo + longDrags) << longDrags << " long drags, " << frames << " frames";
  for (int i = 0; i < used; ++i) EXPECT_EQ(NoteTable[i].clapped, 1) << "note " << i << " never reached";
}

INSTANTIATE_TEST_SUITE_P(DemoCharts, ChartPlayTest,
                         ::testing::Values(ChartCase{"CopperTide", "copper_tide.ckl"},
                                           ChartCase{"Hoshifuru", "hoshifuru.ckl"},
                                           ChartCase{"LanternSteps", "lantern_steps.ckl"},
                                           ChartCase{"PrismEngine", "prism_engine.ckl"}),
                         [](const auto& info) { return std::string(info.param.name); });

class WrittenChartPlayTest : public ChartPlayFixture {};

// A drag across a bar line: the "G" of measure 2 takes as its end the earlier "g" of that measure,
// which the sweep has judged already. That drag closes at once without steps, so the play counts
// the two "G"s and the "1", as the statistics do.
TEST_F(WrittenChartPlayTest, DragWhoseEndCameFirstAddsNoSteps) {
  std::filesystem::create_directories(folder_ + "/patterns");
  std::ofstream(folder_ + "/patterns/cross.ckl", std::ios::binary)
      << "#title:Cross;\r\n#bpm:120;\r\n#measure:1;\r\n"
         "#p:001:1:--------G--------;\r\n"
         "#p:002:1:----g------------;\r\n"
         "#p:002:2:--------G---g----;\r\n"
         "#p:003:1:1----------------;\r\n";
  LoadPattern("cross.ckl");
  ASSERT_EQ(UsedNotes(), 5);
  EXPECT_EQ(PlayHeader.totalCombo, 3);
  PlayLoadedChartToItsEnd();
  EXPECT_EQ(ComboCount, 3);
  EXPECT_EQ(DragSlots[0].active + DragSlots[1].active, 0);
}

}  // namespace
