// Note lines, tempo lines and the rule of BpmTable's record 0.
#include "pattern_test_support.h"
#include "tests/support/case_name.h"

namespace {

// One stored note as a case expects it. kind is a single character, compared with the
// one-character string in NoteRecord::kind. tick is the note's position on the 1440-per-measure
// scale that the cases below work out.
struct ExpectedNote {
  char kind;
  int lane;
  int measure;
  int divisions;
  int step;
  int tick;
};

struct NoteLineCase {
  const char* name;
  std::string value;
  std::vector<ExpectedNote> notes;
};

class NoteLineTest : public PatternFolderTest, public ::testing::WithParamInterface<NoteLineCase> {};

// Applies one "p" value to freshly reset tables. The ASSERT on the count keeps the loop from
// reading past what was stored. Records are compared in index order, so notes must be stored left
// to right along the grid.
TEST_P(NoteLineTest, StoresTheNotesOfTheGrid) {
  ResetPatternData();
  EXPECT_EQ(ApplyPatternKey("p", GetParam().value, PatternKeySet::WithoutMedia), PatternKey::NoteLine);
  const std::vector<ExpectedNote>& expected = GetParam().notes;
  ASSERT_EQ(NoteCount(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const NoteRecord& note = NoteTable[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(note.kind, std::string(1, expected[i].kind));
    EXPECT_EQ(note.lane, expected[i].lane);
    EXPECT_EQ(note.measure, expected[i].measure);
    EXPECT_EQ(note.divisions, expected[i].divisions);
    EXPECT_EQ(note.step, expected[i].step);
    EXPECT_EQ(note.tick, expected[i].tick);
  }
}

// Ticks follow (measure − 1) × 1440 + (step − 1) × (1440 / (cells − 1)) with integer division, and
// divisions holds the cell count. For example, "010:a:0Z" gives 9 × 1440 + 1 × 1440 = 14400. The
// cells '0' and '-' hold no note.
INSTANTIATE_TEST_SUITE_P(Grids, NoteLineTest, ::testing::Values(
    // 8 cells: 1440 / 7 = 205 per step, so step 5 lies on 820 (not 822) and step 8 on 1435.
    NoteLineCase{"EightCellsRoundStepsDown", "001:1:1---1---", {{'1', 1, 1, 8, 1, 0}, {'1', 1, 1, 8, 5, 820}}},
    NoteLineCase{"EightCellsLastCell", "001:2:0000000X", {{'X', 2, 1, 8, 8, 1435}}},
    // 17 cells: 90 per step; the last cell is the next measure's first tick.
    NoteLineCase{"SeventeenCellsLastCellIsNextMeasure", "002:3:----------------1", {{'1', 3, 2, 17, 17, 2880}}},
    NoteLineCase{"SeventeenCellsThreeNotes", "003:4:2000000030000000G",
                 {{'2', 4, 3, 17, 1, 2880}, {'3', 4, 3, 17, 9, 3600}, {'G', 4, 3, 17, 17, 4320}}},
    // 16 cells: 96 per step.
    NoteLineCase{"SixteenCells", "001:1:0100000000000000", {{'1', 1, 1, 16, 2, 96}}},
    // Any other character is a note; measure and lane convert like integers.
    NoteLineCase{"MeasureStopsAtLetters", "1x2:9:?0", {{'?', 9, 1, 2, 1, 0}}},
    NoteLineCase{"LetterLaneIsZero", "010:a:0Z", {{'Z', 0, 10, 2, 2, 14400}}},
    NoteLineCase{"EmptyGrid", "001:1:", {}},
    NoteLineCase{"NoGrid", "001:1", {}},
    NoteLineCase{"GridWithoutNotes", "001:1:0000----", {}},
    // A single-cell grid has no spacing and stores nothing.
    NoteLineCase{"SingleCellGrid", "001:1:1", {}}),
    test_support::CaseName());

// 117 lines of 17 notes fill 1989 records. The next line's notes fit only up to step 11, which
// puts the end of the table at 1989 + 11 = 2000 records.
TEST_F(PatternFolderTest, NoteLinesAppendInFileOrderAndStopAtAFullTable) {
  ResetPatternData();
  const std::string full = "001:1:" + std::string(17, '1');
  for (int line = 0; line < 117; ++line) ApplyPatternKey("p", full, PatternKeySet::WithoutMedia);
  EXPECT_EQ(NoteCount(), 1989);
  ApplyPatternKey("p", "002:4:" + std::string(17, '5'), PatternKeySet::WithoutMedia);
  EXPECT_EQ(FindFreeNoteSlot(), -1);  // 11 of the 17 fit
  EXPECT_EQ(NoteTable[1988].kind, "1");
  EXPECT_EQ(NoteTable[1989].kind, "5");
  EXPECT_EQ(NoteTable[1999].step, 11);
  ApplyPatternKey("p", "003:1:1111", PatternKeySet::WithoutMedia);  // dropped, nothing outside
  // Record 1999 still holds the measure-2 note, so a line applied to a full table overwrites
  // nothing.
  EXPECT_EQ(NoteTable[1999].measure, 2);
}

// The 130 note lines of 16 notes each are more than the 2000-record note table holds. The 260 "b"
// lines are more than the tempo table holds, and its record 0 is taken by the "#bpm" value.
TEST_F(PatternFolderTest, FullLoadDropsNotesAndTemposBeyondTheTables) {
  std::vector<std::string> lines = {"#bpm:120;"};
  for (int i = 0; i < 130; ++i) lines.push_back("#p:001:1:" + std::string(16, '1') + ";");
  for (int i = 0; i < 260; ++i) lines.push_back("#b:" + std::to_string(i + 2) + ":140:1;");
  lines.push_back("#title:after;");
  WritePattern("big.ckl", lines);
  LoadPattern("big.ckl");
  EXPECT_EQ(FindFreeNoteSlot(), -1);
  EXPECT_EQ(FindFreeBpmSlot(), -1);
  EXPECT_EQ(NoteTable[MaxNotes - 1].step, 16);  // line 125 fills the last record with its 16th note
  // The "b" lines start at measure 2 in record 1, so the last record, 255, holds measure 256.
  EXPECT_EQ(BpmTable[MaxBpmChanges - 1].measure, 256.0);
  EXPECT_EQ(PlayHeader.title, "after");  // reading goes on after the tables are full
  // Every note here is a '1', and each '1' counts one toward totalCombo, so the combo equals the
  // number of stored notes.
  EXPECT_EQ(PlayHeader.totalCombo, MaxNotes);
}

TEST_F(PatternFolderTest, NoteCursorFillsTheSameRecordsAsTheSearchFromTheStart) {
  // Two of these lines are one-cell grids that store nothing, so the cursor must advance only by
  // the notes each line actually stores.
  const std::vector<std::string> lines = {"001:1:1---1---", "001:2:0", "002:3:2-------3-------G", "001:1:1",
                                          "003:4:" + std::string(30, 'x'), "004:1:--1-"};
  ResetPatternData();
  for (const std::string& line : lines) ApplyPatternKey("p", line, PatternKeySet::WithoutMedia);
  std::vector<NoteRecord> searched(NoteTable, NoteTable + NoteCount());
  ResetPatternData();
  int cursor = 0;
  // The cursor starts at record 0, and each call leaves it past the notes that call stored; the
  // check that it ends at NoteCount shows this.
  for (const std::string& line : lines) ApplyPatternKey("p", line, PatternKeySet::WithoutMedia, &cursor);
  ASSERT_EQ(NoteCount(), static_cast<int>(searched.size()));
  EXPECT_EQ(cursor, NoteCount());
  for (size_t i = 0; i < searched.size(); ++i) {
    EXPECT_EQ(NoteTable[i].kind, searched[i].kind);
    EXPECT_EQ(NoteTable[i].tick, searched[i].tick);
    EXPECT_EQ(NoteTable[i].step, searched[i].step);
  }
}

struct TempoLineCase {
  const char* name;
  std::string value;
  double bpm;
  double measure;
  double gridDenominator;
  double gridPosition;
};

class TempoLineTest : public PatternFolderTest, public ::testing::WithParamInterface<TempoLineCase> {};

TEST_P(TempoLineTest, AppendsOneTempoChange) {
  ResetPatternData();
  // "bpm" fills record 0, so the "b" value lands in record 1. A "b" line applied first would be
  // overwritten by a later "bpm", as BpmKeyAlwaysWritesRecordZero shows.
  ApplyPatternKey("bpm", "120", PatternKeySet::WithoutMedia);
  EXPECT_EQ(ApplyPatternKey("b", GetParam().value, PatternKeySet::WithoutMedia), PatternKey::TempoLine);
  ASSERT_EQ(BpmCount(), 2);
  EXPECT_EQ(BpmTable[1].bpm, GetParam().bpm);
  EXPECT_EQ(BpmTable[1].measure, GetParam().measure);
  EXPECT_EQ(BpmTable[1].gridDenominator, GetParam().gridDenominator);
  EXPECT_EQ(BpmTable[1].gridPosition, GetParam().gridPosition);
}

// When the grid has a '1', gridDenominator is the grid length plus one and gridPosition is the
// 1-based index of the '1', so "0001" gives 5 and 4. Without a grid the whole value is searched:
// "2:150" has 5 characters with '1' third, so it gives 6 and 3.
INSTANTIATE_TEST_SUITE_P(Values, TempoLineTest, ::testing::Values(
    TempoLineCase{"GridPlacesTheChange", "2:180:0001", 180.0, 2.0, 5.0, 4.0},
    TempoLineCase{"NoGridSearchesTheWholeValue", "2:150", 150.0, 2.0, 6.0, 3.0},
    TempoLineCase{"LongGrid", "3:90:01000000", 90.0, 3.0, 9.0, 2.0},
    TempoLineCase{"LeadingColonPassedOver", ":5:7:1", 7.0, 0.0, 2.0, 1.0},
    // A grid without "1" places the change at the start of its measure.
    TempoLineCase{"GridWithoutOne", "4:200:0000", 200.0, 4.0, 2.0, 1.0},
    TempoLineCase{"EmptyGrid", "4:200:", 200.0, 4.0, 2.0, 1.0},
    TempoLineCase{"NoTempoFieldReadsZero", "7", 0.0, 7.0, 2.0, 1.0}),
    test_support::CaseName());

// Each "bpm" key rewrites record 0 with measure 1 and grid 2/1, so the last one wins. The "b" line
// that went to record 0 before it is lost, while the later "b" line appends to record 1.
TEST_F(PatternFolderTest, BpmKeyAlwaysWritesRecordZero) {
  WritePattern("a.ckl", {"#b:2:100:1;", "#bpm:150;", "#b:3:90:1;", "#bpm:160;"});
  LoadPattern("a.ckl");
  ASSERT_EQ(BpmCount(), 2);  // the "b" line before "bpm" is lost
  EXPECT_EQ(BpmTable[0].bpm, 160.0);
  EXPECT_EQ(BpmTable[0].measure, 1.0);
  EXPECT_EQ(BpmTable[0].gridDenominator, 2.0);
  EXPECT_EQ(BpmTable[0].gridPosition, 1.0);
  EXPECT_EQ(BpmTable[1].bpm, 90.0);
  EXPECT_EQ(BpmTable[1].measure, 3.0);
  EXPECT_EQ(PlayHeader.bpm, 160.0);
}

// With no tempo line, PlayHeader.bpm ends at -1. That is the value that marks a free BpmTable
// record, not the 120 that ResetPatternData sets.
TEST_F(PatternFolderTest, FileWithoutTempoLeavesBpmAtTheFreeMarker) {
  WritePattern("a.ckl", {"#title:x;", "#p:001:1:1---;"});
  LoadPattern("a.ckl");
  EXPECT_EQ(BpmCount(), 0);
  EXPECT_EQ(PlayHeader.bpm, -1.0);
}

// Of the 300 "b" lines, only 255 fit after record 0. The last one stored is i = 254, which is
// measure 256.
TEST_F(PatternFolderTest, TempoLinesStopAtAFullTable) {
  ResetPatternData();
  ApplyPatternKey("bpm", "120", PatternKeySet::WithoutMedia);
  for (int i = 0; i < 300; ++i) ApplyPatternKey("b", std::to_string(i + 2) + ":140:1", PatternKeySet::WithoutMedia);
  EXPECT_EQ(FindFreeBpmSlot(), -1);
  EXPECT_EQ(BpmTable[255].measure, 256.0);
}

}  // namespace
