// Total combo, theoretical score and tempo-change times.
#include <cmath>
#include <cstdio>

#include "pattern_test_support.h"
#include "tests/support/case_name.h"

namespace {

// Resets the tables and applies "p" lines (values only) with the given measureScale.
void LoadNoteLines(const std::vector<std::string>& lines, double measureScale = 1.0) {
  ResetPatternData();
  // Set after the reset, because the reset puts measureScale back to 1.0.
  PlayHeader.measureScale = measureScale;
  for (const std::string& line : lines) ApplyPatternKey("p", line, PatternKeySet::WithoutMedia);
}

// A "p" value: measure and lane, then a grid of cells with the given kinds at 1-based steps.
std::string Line(int measure, int lane, int cells, std::initializer_list<std::pair<int, char>> notes) {
  std::string grid(cells, '0');
  for (const auto& [step, kind] : notes) grid[step - 1] = kind;
  char head[16];
  // "%03d" pads the measure to three digits, so Line(1, 1, 17, …) starts with "001:1:".
  std::snprintf(head, sizeof head, "%03d:%d:", measure, lane);
  return head + grid;
}

struct ScoreCase {
  const char* name;
  int combo;
  int score;
};

class TheoreticalScoreTest : public PatternFolderTest, public ::testing::WithParamInterface<ScoreCase> {};

// The first combo records become single '1' notes; the rest of the table stays free.
TEST_P(TheoreticalScoreTest, FollowsTheTiers) {
  ResetPatternData();
  for (int i = 0; i < GetParam().combo; ++i) {
    NoteTable[i].kind = "1";
    NoteTable[i].divisions = 2;
    NoteTable[i].step = 1;
  }
  ComputeComboAndMaxScore();
  EXPECT_EQ(PlayHeader.totalCombo, GetParam().combo);
  EXPECT_EQ(PlayHeader.theoreticalScore, GetParam().score);
}

// The per-note points follow from these cases: 334 for each of the first 50 notes, then 349 up to
// 100, 364 up to 200, 382 up to 300, 385 up to 400 and 388 beyond. So 2000 notes give 147250 +
// 1600 × 388 = 768050.
INSTANTIATE_TEST_SUITE_P(Tiers, TheoreticalScoreTest, ::testing::Values(
    ScoreCase{"NoNotes", 0, 0}, ScoreCase{"OneNote", 1, 334}, ScoreCase{"LastBeforeTier50", 49, 16366},
    ScoreCase{"Tier50Start", 50, 16700}, ScoreCase{"Tier50Step", 51, 17049},
    ScoreCase{"Tier100Start", 100, 34150}, ScoreCase{"Tier100Step", 101, 34514},
    ScoreCase{"Tier200Start", 200, 70550}, ScoreCase{"Tier200Step", 201, 70932},
    ScoreCase{"Tier300Start", 300, 108750}, ScoreCase{"Tier300Step", 301, 109135},
    ScoreCase{"Tier400Start", 400, 147250}, ScoreCase{"Tier400Step", 401, 147638},
    ScoreCase{"FarIntoTier400", 2000, 768050}),
    test_support::CaseName());

struct ComboCase {
  const char* name;
  std::vector<std::string> lines;
  double measureScale;
  int combo;
};

class TotalComboTest : public PatternFolderTest, public ::testing::WithParamInterface<ComboCase> {};

TEST_P(TotalComboTest, CountsTheChart) {
  LoadNoteLines(GetParam().lines, GetParam().measureScale);
  ComputeComboAndMaxScore();
  EXPECT_EQ(PlayHeader.totalCombo, GetParam().combo) << GetParam().name;
}

// Kinds such as 1, 4 to 7 and the letters in the first case count one each. A '2' to '3' hold 1440
// ticks apart gives 1440 / 90 = 16, plus 1, for 17, and measureScale 2 doubles the 16 to 32,
// giving 33. On 13 cells the steps lie 120 ticks apart, so 120 / 90 + 1 = 2.33, which is cut to 2.
INSTANTIATE_TEST_SUITE_P(Charts, TotalComboTest, ::testing::Values(
    ComboCase{"singles and chain", {"001:1:1000400050006000", "001:2:7abczdefABCZDEF"}, 1.0, 19},
    ComboCase{"ends count nothing alone", {"001:1:3xsg0000"}, 1.0, 0},
    ComboCase{"2 to x on the last cell", {Line(1, 1, 17, {{1, '2'}, {17, 'x'}})}, 1.0, 16},
    ComboCase{"X to 3 at step 9", {Line(1, 1, 17, {{1, 'X'}, {9, '3'}})}, 1.0, 9},
    ComboCase{"2 to 3 on the last cell", {Line(1, 1, 17, {{1, '2'}, {17, '3'}})}, 1.0, 17},
    ComboCase{"2 to 3 with measureScale 2", {Line(1, 1, 17, {{1, '2'}, {17, '3'}})}, 2.0, 33},
    ComboCase{"13 cells truncate 2.33 to 2", {Line(1, 1, 13, {{1, '2'}, {2, '3'}})}, 1.0, 2},
    ComboCase{"13 cells give 5 at step 4", {Line(1, 1, 13, {{1, '2'}, {4, '3'}})}, 1.0, 5},
    ComboCase{"R to 6 plus the 6 itself", {Line(1, 1, 17, {{1, 'R'}, {17, '6'}})}, 1.0, 17},
    ComboCase{"S to s on 5 cells", {Line(1, 1, 5, {{1, 'S'}, {5, 's'}})}, 1.0, 17},
    ComboCase{"drag over the whole line", {Line(1, 1, 17, {{1, 'G'}, {17, 'g'}})}, 1.0, 13},
    ComboCase{"short drag gives 2", {Line(1, 1, 17, {{1, 'G'}, {3, 'g'}})}, 1.0, 2},
    ComboCase{"drag end too early on its grid", {Line(1, 1, 5, {{3, 'G'}}), Line(1, 2, 9, {{5, 'g'}})}, 1.0, 0},
    ComboCase{"drag end late enough", {Line(1, 1, 5, {{3, 'G'}}), Line(1, 2, 9, {{7, 'g'}})}, 1.0, 2},
    ComboCase{"each g closes one drag", {Line(1, 1, 17, {{1, 'G'}, {5, 'g'}, {9, 'G'}, {13, 'g'}})}, 1.0, 4},
    ComboCase{"drag end earlier in the table", {Line(1, 2, 17, {{17, 'g'}}), Line(1, 1, 17, {{1, 'G'}})}, 1.0, 13},
    ComboCase{"drag end in another measure", {Line(1, 1, 17, {{1, 'G'}}), Line(2, 1, 17, {{17, 'g'}})}, 1.0, 0},
    ComboCase{"hold end in another lane and measure", {Line(1, 1, 17, {{9, '2'}}), Line(2, 3, 17, {{17, '3'}})}, 1.0, 9},
    ComboCase{"two starts share one end", {Line(1, 1, 17, {{1, '2'}, {2, '2'}, {9, '3'}})}, 1.0, 17},
    ComboCase{"starts without ends", {"001:1:2RSGX"}, 1.0, 0},
    ComboCase{"end before start counts negative", {Line(1, 1, 17, {{3, '2'}}), Line(2, 1, 17, {{1, '3'}})}, 1.0, -1}),
    test_support::CaseName());

// The single pairing counted as -1 scores -1 × 334, the points of the first tier.
TEST_F(PatternFolderTest, NegativeComboScoresNegative) {
  LoadNoteLines({Line(1, 1, 17, {{3, '2'}}), Line(2, 1, 17, {{1, '3'}})});
  ComputeComboAndMaxScore();
  EXPECT_EQ(PlayHeader.theoreticalScore, -334);
}

// Pairing clears old pairMarked flags first, so the stale mark on the 'g' does not stop it closing
// the drag. Pairing then marks the 'g' itself, and a second run still gives 13.
TEST_F(PatternFolderTest, DragPairingClearsOldMarksFirst) {
  LoadNoteLines({Line(1, 1, 17, {{1, 'G'}, {17, 'g'}})});
  NoteTable[1].pairMarked = 1;  // left over from another pairing
  ComputeComboAndMaxScore();
  EXPECT_EQ(PlayHeader.totalCombo, 13);
  EXPECT_EQ(NoteTable[1].pairMarked, 1);
  ComputeComboAndMaxScore();
  EXPECT_EQ(PlayHeader.totalCombo, 13);
}

// Each scale is applied to a chart of holds and a drag plus 40 more '2' to '3' lines. The checks
// only bound the results, so any handling that keeps them in range passes.
TEST_F(PatternFolderTest, AbsurdMeasureScaleKeepsComboAndScoreInRange) {
  for (const char* scale : {"1e300", "-1e300", "1e308"}) {
    LoadNoteLines({Line(1, 1, 17, {{1, '2'}, {17, 'x'}}), Line(1, 2, 17, {{1, 'G'}, {17, 'g'}}),
                   Line(1, 3, 17, {{1, 'R'}, {17, '6'}})},
                  TextToDouble(scale));
    for (int i = 0; i < 40; ++i) ApplyPatternKey("p", Line(1, 1, 17, {{1, '2'}, {17, '3'}}), PatternKeySet::WithoutMedia);
    ComputeComboAndMaxScore();
    EXPECT_LE(std::abs(static_cast<long long>(PlayHeader.totalCombo)), 5000000) << scale;
    EXPECT_GT(PlayHeader.theoreticalScore, -2000000000) << scale;
    EXPECT_LT(PlayHeader.theoreticalScore, 2000000000) << scale;
  }
}

// Tempo times: the records of a chart, measureScale, expected timeMs and scrollTick.
struct TempoCase {
  const char* name;
  std::vector<BpmChange> records;
  double measureScale;
  std::vector<double> timeMs;
  std::vector<double> scrollTick;
};

class TempoTimesTest : public PatternFolderTest, public ::testing::WithParamInterface<TempoCase> {};

// PlayHeader.bpm is taken from record 0 before the walk, matching what the load in
// BpmKeyAlwaysWritesRecordZero leaves.
TEST_P(TempoTimesTest, WalksTheTempoChanges) {
  ResetPatternData();
  PlayHeader.measureScale = GetParam().measureScale;
  for (size_t i = 0; i < GetParam().records.size(); ++i) BpmTable[i] = GetParam().records[i];
  PlayHeader.bpm = BpmTable[0].bpm;
  ComputeTempoTimes();
  for (size_t i = 0; i < GetParam().timeMs.size(); ++i) {
    SCOPED_TRACE(std::string(GetParam().name) + " record " + std::to_string(i));
    EXPECT_NEAR(BpmTable[i].timeMs, GetParam().timeMs[i], 1e-6);
    EXPECT_NEAR(BpmTable[i].scrollTick, GetParam().scrollTick[i], 1e-6);
  }
}

// Record 2 sits at measure 9 + (3 − 1)/(5 − 1) = 9.5. At 120 bpm, measures 1 to 5 take 4 × 2000 ms
// = 8000 ms; at 240 bpm, the 4.5 measures up to 9.5 take 4500 ms, for 12500. scrollTick grows 1440
// per measure, giving 5760 and 12240.
const std::vector<BpmChange> ThreeTempos = {{120, 1, 2, 1, 0, 0}, {240, 5, 2, 1, 0, 0}, {60, 9, 5, 3, 0, 0}};

// Each record is timed from the one before it. In the unsorted case the measure-3 record follows
// the measure-5 one, giving 8000 − 2 × 2000 = 4000 ms. measureScale 2 halves the scroll to 720
// ticks per measure.
INSTANTIATE_TEST_SUITE_P(Charts, TempoTimesTest, ::testing::Values(
    TempoCase{"three tempos", ThreeTempos, 1.0, {0, 8000, 12500}, {0, 5760, 12240}},
    TempoCase{"measureScale 2", ThreeTempos, 2.0, {0, 8000, 12500}, {0, 2880, 6120}},
    TempoCase{"unsorted records go back in time", {{120, 1, 2, 1, 0, 0}, {120, 5, 2, 1, 0, 0}, {120, 3, 2, 1, 0, 0}},
              1.0, {0, 8000, 4000}, {0, 5760, 2880}},
    // A tempo of 0 or below passes no time and no scroll until the next change.
    TempoCase{"zero tempo", {{0, 1, 2, 1, 0, 0}, {120, 5, 2, 1, 0, 0}, {120, 9, 2, 1, 0, 0}}, 1.0, {0, 0, 8000}, {0, 0, 5760}},
    TempoCase{"negative tempo", {{120, 1, 2, 1, 0, 0}, {-60, 5, 2, 1, 0, 0}, {120, 9, 2, 1, 0, 0}}, 1.0,
              {0, 8000, 8000}, {0, 5760, 5760}},
    // A measureScale of 0 or below scrolls as 1.0.
    TempoCase{"zero measureScale", ThreeTempos, 0.0, {0, 8000, 12500}, {0, 5760, 12240}},
    TempoCase{"negative measureScale", ThreeTempos, -2.0, {0, 8000, 12500}, {0, 5760, 12240}}),
    test_support::CaseName());

// The -1 in record 1 ends the walk, so record 2 keeps the 777 and 888 written into it.
TEST_F(PatternFolderTest, TempoWalkStopsAtTheFreeMarker) {
  ResetPatternData();
  BpmTable[0] = {120, 1, 2, 1, 0, 0};
  BpmTable[1] = {-1.0, 5, 2, 1, 0, 0};
  BpmTable[2] = {60, 9, 2, 1, 777, 888};
  PlayHeader.bpm = 120;
  ComputeTempoTimes();
  EXPECT_EQ(BpmTable[1].timeMs, 0.0);
  EXPECT_EQ(BpmTable[2].timeMs, 777.0);
  EXPECT_EQ(BpmTable[2].scrollTick, 888.0);
}

TEST_F(PatternFolderTest, ExtremeTempoValuesStayFinite) {
  // These charts use tiny, huge, zero and negative tempos, measures and grid values. Each stored
  // record must come out finite and within 1e9.
  const std::vector<std::vector<std::string>> charts = {
      {"#bpm:1e-300;", "#b:999:120:1;", "#b:5:0:1;"},
      {"#bpm:1e308;", "#b:1e308:1e-308:1;", "#b:-1e308:1e308:1;", "#b:3:5:1;"},
      {"#bpm:120;", "#measure:1e-308;", "#b:1e300:120:1;", "#b:2:120:1;"},
      {"#bpm:120;", "#major:1e308;", "#b:1e-300:1e300:0000000001;"},
  };
  for (const std::vector<std::string>& lines : charts) {
    WritePattern("a.ckl", lines);
    ReloadPatternWithoutMedia("a.ckl");
    // BpmCount stops at the first free record, so only records the walk reached are checked.
    for (int i = 0; i < BpmCount(); ++i) {
      SCOPED_TRACE(lines[0] + " record " + std::to_string(i));
      EXPECT_TRUE(std::isfinite(BpmTable[i].timeMs));
      EXPECT_TRUE(std::isfinite(BpmTable[i].scrollTick));
      EXPECT_LE(std::abs(BpmTable[i].timeMs), 1e9);
      EXPECT_LE(std::abs(BpmTable[i].scrollTick), 1e9);
    }
  }
}

}  // namespace
