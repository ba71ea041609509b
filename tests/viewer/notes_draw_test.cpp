// Note drawing on the recording backend: the draw calls of every note kind as tables of cases, and
// the frame-level rules (placement in the frame, flags written, a pass that starts afresh).
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "notes_fixture.h"

namespace {

// Upper rows 1-4 lie at y 123, 231, 339, 447 and lower rows at 621, 729, 837, 945. On a line of 17
// cells, step s lies at x 252 + 90 (s - 1) above and 1581 - 90 (s - 1) below.
struct DrawCase {
  const char* name;
  void (*run)();  // builds the chart and state, then draws
  // Recorded draw strings in order, built with the fixture's Cell, HoldLine, RepeatLine, LongBar,
  // Segment, Band, MirroredHead and Quad helpers.
  std::vector<std::string> expected;
};

// Prints only the name, so failures name the case instead of dumping its draws.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const ::testing::TestParamInfo<DrawCase>& info) { return info.param.name; }

class NoteDrawTest : public NotesFixture, public ::testing::WithParamInterface<DrawCase> {};

// The full ordered list of note draws is compared, so both what is drawn and its order are
// checked.
TEST_P(NoteDrawTest, DrawsTheExpectedImages) {
  GetParam().run();
  EXPECT_EQ(NoteDraws(), GetParam().expected);
}

// Line(measure, lane, cells) adds one record per non-'-' cell, spread evenly over the 17 steps;
// with the fixture's defaults measure 1 is drawn above, measure 2 below, measures 0 and 3 not at
// all.
const DrawCase KindCases[] = {
    {"EmptyTable", [] { DrawNotes(); }, {}},
    {"RecordsAfterTheFirstFreeOne",
     [] {
       // Record 0 is left free, so drawing stops before record 1.
       NoteTable[1] = NoteRecord{1, 1, "1", 17, 1, 0, 0, 0, 1, 0};
       DrawNotes();
     },
     {}},
    {"NormalNotesOnTheFirstAndLastCells",
     [] {
       // Steps 1 and 17 give x 252 and 252 + 90 * 16 = 1692 above; below they run right to left,
       // 1581 and 1581 - 1440 = 141.
       Line(1, 1, "1---------------1");
       Line(2, 4, "1---------------1");
       DrawNotes();
     },
     {Cell(NormalCell, 252, 123), Cell(NormalCell, 1692, 123), Cell(NormalCell, 1581, 945),
      Cell(NormalCell, 141, 945)}},
    {"HiddenAndUnshownNotesAreSkipped",
     [] {
       // Three cells span the line, so the second '1' lands on step 17 at 1692; record 0 is
       // hidden, and measures 3 and 0 are not drawn.
       Line(1, 1, "1-1");
       NoteTable[0].visible = 0;
       Line(3, 1, "1--");
       Line(0, 1, "1--");
       DrawNotes();
     },
     {Cell(NormalCell, 1692, 123)}},
    {"RepeatNotes",
     [] {
       // Five cells give steps 1, 9 and 17 (x 252, 972, 1692); '5', 'S' and '6' each draw the
       // repeat cell, and record 4, the second line's 'S', is hidden.
       Line(1, 2, "5-S-6");
       Line(1, 3, "5-S-6");
       NoteTable[4].visible = 0;
       DrawNotes();
     },
     {Cell(RepeatCell, 252, 231), Cell(RepeatCell, 972, 231), Cell(RepeatCell, 1692, 231),
      Cell(RepeatCell, 252, 339), Cell(RepeatCell, 1692, 339)}},
    {"EndsNodesAndUnknownKindsAlone",
     [] {
       // None of these kinds draws a cell of its own without its start.
       Line(1, 1, "3xsgaAzZ9?");
       DrawNotes();
     },
     {}},
    {"CellOfTheBeatFrame",
     [] {
       BeatFrame16 = 11;
       Line(1, 1, "1----------------");
       DrawNotes();
     },
     {Cell(NormalCell, 252, 123, 11)}},
    {"BeatFrameOutsideTheSheetWraps",
     [] {
       // 17 wraps to cell 1, as 17 modulo 16.
       BeatFrame16 = 17;
       Line(1, 1, "1----------------");
       DrawNotes();
     },
     {Cell(NormalCell, 252, 123, 1)}},
    {"OneCellLineAtItsMeasuresStart",
     [] {
       // A one-cell line puts its note on step 1, the measure's start.
       NoteTable[0] = NoteRecord{1, 1, "1", 1, 1, 0, 0, 0, 1, 0};
       DrawNotes();
     },
     {Cell(NormalCell, 252, 123)}},
};
INSTANTIATE_TEST_SUITE_P(Kinds, NoteDrawTest, ::testing::ValuesIn(KindCases), CaseName);

// Hold centres: sx = X + 50, sy = Y + 40.
const DrawCase HoldCases[] = {
    {"UpperHoldToItsEnd",
     [] {
       // The start at (252, 123) has centre (302, 163); the '3' on step 9 ends the line at 972 +
       // 50 = 1022, and the line is drawn before the head.
       Line(1, 1, "2-------3--------");
       DrawNotes();
     },
     {HoldLine(302, 163, 1022), Cell(HoldCell, 252, 123)}},
    {"LowerHoldEndsAtCentreLessRepeatHalf",
     [] {
       // Below, the line runs from the end's centre 861 + 50 = 911 to 1646, right of the start's
       // centre 1631.
       Line(2, 1, "2-------3--------");
       DrawNotes();
     },
     {HoldLine(911, 661, 1646), Cell(HoldCell, 1581, 621)}},
    {"HiddenEndRemovesLineAndHead",
     [] {
       Line(1, 1, "2-------3--------");
       // Hiding the '3' removes both the line and the head of its hold.
       NoteTable[1].visible = 0;
       DrawNotes();
     },
     {}},
    {"EndOfAnotherLaneIsPassedOver",
     [] {
       // The lane-2 '3' is ignored; the lane-1 '3' on step 13 ends the hold at 1332 + 50 = 1382.
       Line(1, 1, "2----------------");
       Line(1, 2, "----3------------");
       Line(1, 1, "------------3----");
       DrawNotes();
     },
     {HoldLine(302, 163, 1382), Cell(HoldCell, 252, 123)}},
    {"LowerCaseXOfAnyLaneEndsTheHold",
     [] {
       // The lane-3 'x' ends the lane-1 hold and carries the line to the right edge 1920, so the
       // later '3' is unused.
       Line(1, 1, "2----------------");
       Line(1, 3, "----x------------");
       Line(1, 1, "--------3--------");
       DrawNotes();
     },
     {HoldLine(302, 163, 1920), Cell(HoldCell, 252, 123)}},
    {"HiddenLowerCaseXKeepsTheLine",
     [] {
       // With the 'x' hidden the line is still drawn, but not the head.
       Line(1, 1, "2----------------");
       Line(1, 3, "----x------------");
       NoteTable[1].visible = 0;
       DrawNotes();
     },
     {HoldLine(302, 163, 1920)}},
    {"UpperResumedHoldFromTheLeftEdge",
     [] {
       // An 'X' draws no head; above, its line starts at the left edge 0.
       Line(1, 1, "X-------3--------");
       DrawNotes();
     },
     {HoldLine(0, 163, 1022)}},
    {"LowerResumedHoldToTheRightEdge",
     [] {
       // Below, an 'X' line runs from the end's centre 911 to the right edge 1920.
       Line(2, 1, "X-------3--------");
       DrawNotes();
     },
     {HoldLine(911, 661, 1920)}},
    {"ResumedHoldToLowerCaseXSpansTheScreen",
     [] {
       // Lane 2 below sits at 729 + 40 = 769.
       Line(1, 1, "X---------------x");
       Line(2, 2, "X---------------x");
       DrawNotes();
     },
     {HoldLine(0, 163, 1920), HoldLine(0, 769, 1920)}},
    {"LowerHoldToLowerCaseXRunsToTheLeftEdge",
     [] {
       // A lower hold ended by 'x' runs from the left edge 0 to the start's centre 1631.
       Line(2, 1, "2---------------x");
       DrawNotes();
     },
     {HoldLine(0, 661, 1631), Cell(HoldCell, 1581, 621)}},
    {"EndOutsideThePairInTheStartsHalf",
     [] {
       // The '3' lies in measure 3, which is not drawn, yet it ends the hold at step 9's x in the
       // start's half.
       Line(1, 1, "2----------------");
       Line(3, 1, "--------3--------");
       DrawNotes();
     },
     {HoldLine(302, 163, 1022), Cell(HoldCell, 252, 123)}},
    {"HoldWithoutEndGoesByItsOwnFlag",
     [] {
       // With no end, each hold draws its head only when its own record is visible.
       Line(1, 1, "2----------------");
       Line(1, 2, "2----------------");
       NoteTable[1].visible = 0;
       DrawNotes();
     },
     {Cell(HoldCell, 252, 123)}},
    {"ResumedHoldWithoutEnd",
     [] {
       Line(1, 1, "X----------------");
       DrawNotes();
     },
     {}},
    {"UpperFlashToTheSweepLine",
     [] {
       Line(1, 1, "2-------3--------");
       // Lane 1 running on record 0 with the sweep at 500 adds a flash band from centre 302 to 500
       // + 3 = 503, between line and head.
       UpperLongLanes[0] = RunningLane(0);
       SweepX1 = 500;
       DrawNotes();
     },
     {HoldLine(302, 163, 1022), Band("flash_longline_1", 302, 163, 503, tF), Cell(HoldCell, 252, 123)}},
    {"FlashAlternatesWithFrameParity",
     [] {
       Line(1, 1, "2-------3--------");
       UpperLongLanes[0] = RunningLane(0);
       SweepX1 = 500;
       // Odd parity picks the second flash image.
       FrameParity = 1;
       DrawNotes();
     },
     {HoldLine(302, 163, 1022), Band("flash_longline_2", 302, 163, 503, tF), Cell(HoldCell, 252, 123)}},
    {"LowerFlashFoundInTheUpperRecords",
     [] {
       Line(2, 1, "2-------3--------");
       // The lower hold's flash is found through UpperLongLanes and runs from SweepX2 + 3 = 1203
       // to 1646.
       UpperLongLanes[0] = RunningLane(0);
       SweepX2 = 1200;
       DrawNotes();
     },
     {HoldLine(911, 661, 1646), Band("flash_longline_1", 1203, 661, 1646, tF), Cell(HoldCell, 1581, 621)}},
    {"NoFlashWithBombOff",
     [] {
       Line(1, 1, "2-------3--------");
       UpperLongLanes[0] = RunningLane(0);
       BombOption = 0;
       DrawNotes();
     },
     {HoldLine(302, 163, 1022), Cell(HoldCell, 252, 123)}},
    {"NoFlashForAnotherStart",
     [] {
       Line(1, 1, "2-------3--------");
       // The running lane names record 5, not this hold's record 0.
       LowerLongLanes[0] = RunningLane(5);
       DrawNotes();
     },
     {HoldLine(302, 163, 1022), Cell(HoldCell, 252, 123)}},
    {"NoFlashWithoutAnEnd",
     [] {
       // Without an end there is no line and so no flash.
       Line(1, 1, "2----------------");
       UpperLongLanes[0] = RunningLane(0);
       DrawNotes();
     },
     {Cell(HoldCell, 252, 123)}},
    {"NoFlashOverAHiddenEnd",
     [] {
       Line(1, 1, "2-------3--------");
       NoteTable[1].visible = 0;
       UpperLongLanes[0] = RunningLane(0);
       DrawNotes();
     },
     {}},
    {"NoFlashOutsideLanesOneToFour",
     [] {
       // Lane 5, at 555 + 40 = 595, gets no flash even with every running slot naming record 0.
       Line(1, 5, "2---------------x");
       for (int row = 0; row < LaneRowCount; ++row)
         UpperLongLanes[row] = LowerLongLanes[row] = RunningLane(0);
       DrawNotes();
     },
     {HoldLine(302, 595, 1920), Cell(HoldCell, 252, 555)}},
};
INSTANTIATE_TEST_SUITE_P(Holds, NoteDrawTest, ::testing::ValuesIn(HoldCases), CaseName);

// 'R' on step 1, 's' on 5 (x 612), '5' on 7 (792), '6' on 9 (972): the line ends at 972 + 35 =
// 1007, the bar runs from the 'R' centre 297 to 612 + 35 = 647, and 's' draws no cell.
void RepeatWithItsBar() { Line(1, 1, "R---s-5-6--------"); }
// Its draws, the long bar starting at left (297 uncut).
std::vector<std::string> RepeatWithItsBarDraws(double left) {
  return {RepeatLine(297, 166, 1007), LongBar(left, 166, 647), Cell(RepeatStartCell, 252, 123),
          Cell(RepeatCell, 792, 123), Cell(RepeatCell, 972, 123)};
}
// Below: '4' at 1581, 'S' at 1221, 's' at 861, '6' at 501; the line spans 536 to 1626 and the bar
// from the 's', 896, to the 'S', 1256.
void LowerSegment() { Line(2, 1, "4---S---s---6----"); }
// Its draws, the long bar ending at right (1256 uncut).
std::vector<std::string> LowerSegmentDraws(double right) {
  return {RepeatLine(536, 664, 1626), LongBar(896, 664, right), Cell(RepeatStartCell, 1581, 621),
          Cell(RepeatCell, 1221, 621), Cell(RepeatCell, 501, 621)};
}

// Repeat start centres: cx = X + 45, cy = Y + 43; ends and "S" notes are placed by X + 35.
const DrawCase RepeatCases[] = {
    {"UpperRepeatLine",
     [] {
       // Steps 1, 3, 5, 7: the line goes from the start centre (297, 382) to the last end 792 + 35
       // = 827.
       Line(1, 3, "4-5-5-6----------");
       DrawNotes();
     },
     {RepeatLine(297, 382, 827), Cell(RepeatStartCell, 252, 339), Cell(RepeatCell, 432, 339),
      Cell(RepeatCell, 612, 339), Cell(RepeatCell, 792, 339)}},
    {"LowerRepeatLine",
     [] {
       Line(2, 3, "4-5-5-6----------");
       DrawNotes();
     },
     {RepeatLine(1076, 880, 1626), Cell(RepeatStartCell, 1581, 837), Cell(RepeatCell, 1401, 837),
      Cell(RepeatCell, 1221, 837), Cell(RepeatCell, 1041, 837)}},
    {"HiddenFirstEndLineGoesToTheNext",
     [] {
       // With the first '6' hidden, the line and the drawn end move to the '6' on step 9.
       Line(1, 1, "4---6---6--------");
       NoteTable[1].visible = 0;
       DrawNotes();
     },
     {RepeatLine(297, 166, 1007), Cell(RepeatStartCell, 252, 123), Cell(RepeatCell, 972, 123)}},
    {"RepeatStartBetweenStopsTheLine",
     [] {
       // A lane-2 repeat start lies before the next visible '6', so the lane-1 start gets no line,
       // though that '6' still draws.
       Line(1, 1, "4---6------------");
       Line(1, 2, "4----------------");
       Line(1, 1, "--------6--------");
       NoteTable[1].visible = 0;
       DrawNotes();
     },
     {Cell(RepeatStartCell, 252, 123), Cell(RepeatStartCell, 252, 231), Cell(RepeatCell, 972, 123)}},
    {"SegmentStartBetweenStopsTheLine",
     [] {
       Line(1, 1, "4---6------------");
       Line(1, 2, "R----------------");
       Line(1, 1, "--------6--------");
       NoteTable[1].visible = 0;
       DrawNotes();
     },
     {Cell(RepeatStartCell, 252, 123), Cell(RepeatStartCell, 252, 231), Cell(RepeatCell, 972, 123)}},
    {"HiddenStartKeepsItsHeadWithALine",
     [] {
       // The start is hidden, yet its head and line are drawn while its end is visible.
       Line(1, 1, "4-----6----------");
       NoteTable[0].visible = 0;
       DrawNotes();
     },
     {RepeatLine(297, 166, 827), Cell(RepeatStartCell, 252, 123), Cell(RepeatCell, 792, 123)}},
    {"HiddenStartWithoutALine",
     [] {
       Line(1, 1, "4-----6----------");
       NoteTable[0].visible = NoteTable[1].visible = 0;
       DrawNotes();
     },
     {}},
    {"BarWalkEndsAtTheFirstEnd",  // a later "S" is not this repeat's bar
     [] {
       // The line ends at the first '6'; the later 'S' draws only a repeat cell with no bar.
       Line(1, 1, "4---6---S---s----");
       DrawNotes();
     },
     {RepeatLine(297, 166, 647), Cell(RepeatStartCell, 252, 123), Cell(RepeatCell, 612, 123),
      Cell(RepeatCell, 972, 123)}},
    {"SegmentStartBarToItsFirstEnd",
     [] {
       RepeatWithItsBar();
       DrawNotes();
     },
     RepeatWithItsBarDraws(297)},
    {"SegmentStartBarOnlyToTheFirstOfTwoEnds",
     [] {
       // The bar ends at the first 's' (647) and the second gets none; the line runs to the '6' at
       // 1332 + 35 = 1367.
       Line(1, 1, "R---s---s---6----");
       DrawNotes();
     },
     {RepeatLine(297, 166, 1367), LongBar(297, 166, 647), Cell(RepeatStartCell, 252, 123),
      Cell(RepeatCell, 1332, 123)}},
    {"HiddenFirstSegmentEndNoBarAtAll",
     [] {
       Line(1, 1, "R---s---s---6----");
       // Hiding the first 's' removes the bar; the second 's' does not take it over.
       NoteTable[1].visible = 0;
       DrawNotes();
     },
     {RepeatLine(297, 166, 1367), Cell(RepeatStartCell, 252, 123), Cell(RepeatCell, 1332, 123)}},
    {"LowerSegmentStartBar",
     [] {
       // Below, the bar runs from the 's' at 1221 + 35 = 1256 to the start centre 1626.
       Line(2, 1, "R---s---6--------");
       DrawNotes();
     },
     {RepeatLine(896, 664, 1626), LongBar(1256, 664, 1626), Cell(RepeatStartCell, 1581, 621),
      Cell(RepeatCell, 861, 621)}},
    {"SegmentBarToItsEnd",
     [] {
       // The bar runs from the 'S' at 612 + 35 = 647 to the 's' at 972 + 35 = 1007.
       Line(1, 1, "4-5-S---s-5-6----");
       DrawNotes();
     },
     {RepeatLine(297, 166, 1367), LongBar(647, 166, 1007), Cell(RepeatStartCell, 252, 123),
      Cell(RepeatCell, 432, 123), Cell(RepeatCell, 612, 123), Cell(RepeatCell, 1152, 123),
      Cell(RepeatCell, 1332, 123)}},
    {"SegmentBarToASixHidesThatSixOnly",
     [] {
       // A bar ending on a '6' hides that '6''s cell, while lane 2's '6' on the same step still
       // draws.
       Line(1, 1, "4-5-S---6--------");
       Line(1, 2, "4-------6--------");
       DrawNotes();
     },
     {RepeatLine(297, 166, 1007), LongBar(647, 166, 1007), Cell(RepeatStartCell, 252, 123),
      Cell(RepeatCell, 432, 123), Cell(RepeatCell, 612, 123), RepeatLine(297, 274, 1007),
      Cell(RepeatStartCell, 252, 231), Cell(RepeatCell, 972, 231)}},
    {"LowerSegmentBar",
     [] {
       LowerSegment();
       DrawNotes();
     },
     LowerSegmentDraws(1256)},
    {"SegmentBarInItsOwnHalfOnTheStartsRow",
     [] {
       // The bar takes its x from the lower 'S' and 's' (896 to 1616) but its y, 166, from the
       // repeat start's row above.
       Line(1, 1, "4----------------");
       Line(2, 1, "S-------s--------");
       DrawNotes();
     },
     {LongBar(896, 166, 1616), Cell(RepeatStartCell, 252, 123), Cell(RepeatCell, 1581, 621)}},
    {"SegmentOutsideThePairStillHidesTheNextSix",
     [] {
       // The 'S' in measure 3 is not drawn, yet the next drawn '6', lane 2's, loses its cell while
       // lane 3's still draws.
       Line(1, 1, "4----------------");
       Line(3, 1, "S-------6--------");
       Line(1, 2, "--------6--------");
       Line(1, 3, "--------6--------");
       DrawNotes();
     },
     {Cell(RepeatStartCell, 252, 123), Cell(RepeatCell, 972, 339)}},
    {"UpperBarCutAtTheSweepLine",
     [] {
       RepeatWithItsBar();
       // Playing with the sweep at 400, past the bar's start 297, cuts the bar's left end to 400 +
       // 3 = 403.
       Playing = 1;
       SweepX1 = 400;
       DrawNotes();
     },
     RepeatWithItsBarDraws(403)},
    {"NoCutWithDeleteObjectOff",
     [] {
       RepeatWithItsBar();
       Playing = 1;
       SweepX1 = 400;
       DeleteObjectOption = 0;
       DrawNotes();
     },
     RepeatWithItsBarDraws(297)},
    {"NoCutWhileStopped",
     [] {
       RepeatWithItsBar();
       SweepX1 = 400;
       DrawNotes();
     },
     RepeatWithItsBarDraws(297)},
    {"NoCutInTheOtherMeasure",
     [] {
       RepeatWithItsBar();
       Playing = 1;
       SweepX1 = 400;
       // Measure 1's bar is not cut once SelectedMeasure is 2.
       SelectedMeasure = 2;
       DrawNotes();
     },
     RepeatWithItsBarDraws(297)},
    {"NoCutBeforeTheBar",
     [] {
       RepeatWithItsBar();
       Playing = 1;
       // The sweep at 200 has not reached the bar's start 297.
       SweepX1 = 200;
       DrawNotes();
     },
     RepeatWithItsBarDraws(297)},
    {"LowerBarCutAtTheSweepLine",
     [] {
       LowerSegment();
       Playing = 1;
       SelectedMeasure = 2;
       // Below, the cut moves the bar's right end to SweepX2 + 3 = 1003.
       SweepX2 = 1000;
       DrawNotes();
     },
     LowerSegmentDraws(1003)},
    {"LowerBarLeftOfTheSweepLineStaysWhole",
     [] {
       LowerSegment();
       Playing = 1;
       SelectedMeasure = 2;
       // The sweep at 1300 lies past the bar's right end 1256, so nothing is cut.
       SweepX2 = 1300;
       DrawNotes();
     },
     LowerSegmentDraws(1256)},
    {"SegmentBarCutByItsOwnMeasure",
     [] {
       Line(1, 1, "4----------------");
       Line(2, 1, "S-------s--------");
       Playing = 1;
       SelectedMeasure = 2;
       // The bar's own measure 2 is the selected one, so it is cut at 1003 though its repeat start
       // lies in measure 1.
       SweepX2 = 1000;
       DrawNotes();
     },
     {LongBar(896, 166, 1003), Cell(RepeatStartCell, 252, 123), Cell(RepeatCell, 1581, 621)}},
};
INSTANTIATE_TEST_SUITE_P(Repeats, NoteDrawTest, ::testing::ValuesIn(RepeatCases), CaseName);

// '7' on step 1 with nodes 'd', 'e', 'F' on steps 5, 9, 13, whose letters put them on rows 2, 3, 4
// (y 231 + 38 = 269 and so on).
void UpperChain() { Line(1, 1, "7---d---e---F----"); }

// Chain points are offset by ch = 38 in x and y.
const DrawCase ChainCases[] = {
    {"UpperChainSegmentsThenNodesThenHead",
     [] {
       // Segments come first, then node cells, then the start's head.
       UpperChain();
       DrawNotes();
     },
     {Segment(290, 161, 650, 269), Segment(650, 269, 1010, 377), Segment(1010, 377, 1370, 485),
      Cell(ChainCell, 612, 231), Cell(ChainCell, 972, 339), Cell(ChainCell, 1332, 447),
      Cell(ChainStartCell, 252, 123)}},
    {"LowerChainHeadMirroredAtTheStaticSize",
     [] {
       Line(2, 1, "7---d---e---F----");
       DrawNotes();
     },
     {Segment(1619, 659, 1259, 767), Segment(1259, 767, 899, 875), Segment(899, 875, 539, 983),
      Cell(ChainCell, 1221, 729), Cell(ChainCell, 861, 837), Cell(ChainCell, 501, 945),
      MirroredHead(1581, 621, 1665, 697)}},
    {"NodeOffsetFromTheNodesOwnLane",
     [] {
       // Node rows count from the node's own lane: in lane 4, 'a' lands on row 1 (y 161) and 'Z'
       // on row 4 (y 485).
       Line(1, 4, "7---a---Z--------");
       DrawNotes();
     },
     {Segment(290, 485, 650, 161), Segment(650, 161, 1010, 485), Cell(ChainCell, 612, 123),
      Cell(ChainCell, 972, 447), Cell(ChainStartCell, 252, 447)}},
    {"OutOfRangeNodesSkippedWithoutEndingTheChain",
     [] {
       // 'a' and 'A' in lane 3 select rows out of range and are skipped without ending the chain,
       // so the first segment joins the start straight to 'd'.
       Line(1, 3, "7---a---A---d---D");
       DrawNotes();
     },
     {Segment(290, 377, 1370, 485), Segment(1370, 485, 1730, 485), Cell(ChainCell, 1332, 447),
      Cell(ChainCell, 1692, 447), Cell(ChainStartCell, 252, 339)}},
    {"HiddenNodeLosesItsImageAndOutgoingSegment",
     [] {
       UpperChain();
       // Hiding 'e' removes its cell and the segment leaving it, not the one into it.
       NoteTable[2].visible = 0;
       DrawNotes();
     },
     {Segment(290, 161, 650, 269), Segment(650, 269, 1010, 377), Cell(ChainCell, 612, 231),
      Cell(ChainCell, 1332, 447), Cell(ChainStartCell, 252, 123)}},
    {"HiddenStartLosesItsHeadAndFirstSegment",
     [] {
       UpperChain();
       NoteTable[0].visible = 0;
       DrawNotes();
     },
     {Segment(650, 269, 1010, 377), Segment(1010, 377, 1370, 485), Cell(ChainCell, 612, 231),
      Cell(ChainCell, 972, 339), Cell(ChainCell, 1332, 447)}},
    {"ChainWithoutLastNodeEndsAtTheFirstFreeRecord",
     [] {
       // With no last node the chain stops at the first free record, drawing what it has.
       Line(1, 1, "7---d---e--------");
       DrawNotes();
     },
     {Segment(290, 161, 650, 269), Segment(650, 269, 1010, 377), Cell(ChainCell, 612, 231),
      Cell(ChainCell, 972, 339), Cell(ChainStartCell, 252, 123)}},
    {"NodeStateCarriedIntoTheSecondPass",  // the "1" takes the last node's offset: row 4
     [] {
       Line(1, 1, "7-1-d---F--------");
       DrawNotes();
     },
     {Segment(290, 161, 650, 269), Segment(650, 269, 1010, 485), Cell(ChainCell, 432, 447),
      Cell(ChainCell, 612, 231), Cell(ChainCell, 972, 447), Cell(ChainStartCell, 252, 123),
      Cell(NormalCell, 432, 123)}},
    {"OtherKindAfterANodeIsANode",
     [] {
       // The '1' joins the chain at the row of the node before it (269) and still draws its normal
       // cell after the chain.
       Line(1, 1, "7---d---1---F----");
       DrawNotes();
     },
     {Segment(290, 161, 650, 269), Segment(650, 269, 1010, 269), Segment(1010, 269, 1370, 485),
      Cell(ChainCell, 612, 231), Cell(ChainCell, 972, 231), Cell(ChainCell, 1332, 447),
      Cell(ChainStartCell, 252, 123), Cell(NormalCell, 972, 123)}},
    {"NodesOutsideThePairInTheStartsHalf",
     [] {
       // Nodes in measure 3 still count, placed in the start's half.
       Line(1, 1, "7----------------");
       Line(3, 1, "----d---F--------");
       DrawNotes();
     },
     {Segment(290, 161, 650, 269), Segment(650, 269, 1010, 485), Cell(ChainCell, 612, 231),
      Cell(ChainCell, 972, 447), Cell(ChainStartCell, 252, 123)}},
};
INSTANTIATE_TEST_SUITE_P(Chains, NoteDrawTest, ::testing::ValuesIn(ChainCases), CaseName);

// 'G' in lane 1 on step 1 and 'g' in lane 4 on step 9: the resting line joins (290, 161) to (1010,
// 485).
void UpperDrag() {
  Line(1, 1, "G----------------");
  Line(1, 4, "--------g--------");
}
void LowerDrag() {
  Line(2, 1, "G----------------");
  Line(2, 4, "--------g--------");
}

// The "g" end lies at (972, 447) above and (861, 945) below; the running point adds nh = 43.
const DrawCase DragCases[] = {
    {"UpperRestingDrag",
     [] {
       UpperDrag();
       DrawNotes();
     },
     {Segment(290, 161, 1010, 485), Cell(ChainStartCell, 252, 123)}},
    {"LowerRestingDragMirrored",
     [] {
       LowerDrag();
       DrawNotes();
     },
     {Segment(1619, 659, 899, 983), MirroredHead(1581, 621, 1665, 697)}},
    {"HiddenEndDrawsNothing",
     [] {
       UpperDrag();
       NoteTable[1].visible = 0;
       DrawNotes();
     },
     {}},
    {"HiddenStartIsDrawnInFull",
     [] {
       UpperDrag();
       // A hidden 'G' is drawn anyway while its end is visible.
       NoteTable[0].visible = 0;
       DrawNotes();
     },
     {Segment(290, 161, 1010, 485), Cell(ChainStartCell, 252, 123)}},
    {"NoEndInTheMeasureDrawsNothing",
     [] {
       // The only 'g' is in measure 2, so the 'G' in measure 1 has no end.
       Line(1, 1, "G----------------");
       Line(2, 4, "--------g--------");
       DrawNotes();
     },
     {}},
    {"EndBeforeTheStartsTickIsNotTaken",
     [] {
       Line(1, 1, "--------G--------");
       Line(1, 4, "g----------------");
       DrawNotes();
     },
     {}},
    {"TwoDragsTakeDifferentEnds",
     [] {
       // The first 'G' takes the step-3 'g' in lane 3 at (470, 377), the second the step-9 one;
       // each drag draws its line, then its head.
       Line(1, 1, "G---G------------");
       Line(1, 3, "--g--------------");
       Line(1, 4, "--------g--------");
       DrawNotes();
     },
     {Segment(290, 161, 470, 377), Cell(ChainStartCell, 252, 123), Segment(650, 161, 1010, 485),
      Cell(ChainStartCell, 612, 123)}},
    {"RunningUpperAtTheStartsRow",
     [] {
       UpperDrag();
       // With the sweep on the start's step, the running point sits on the start's row, at x 252 +
       // 3 = 255 and y 123 + 43 = 166.
       DragSlots[0] = RunningDrag(0, 1, 0);
       SweepX1 = 252;
       DrawNotes();
     },
     {Segment(255, 166, 1010, 485), Cell(ChainStartCell, 213, 128)}},
    {"RunningUpperAtTheEndsRow",
     [] {
       UpperDrag();
       DragSlots[0] = RunningDrag(0, 1, 0);
       // With the sweep at the end's x 972, the point is on the end's row, y 447 + 43 = 490.
       SweepX1 = 972;
       DrawNotes();
     },
     {Segment(975, 490, 1010, 485), Cell(ChainStartCell, 933, 452)}},
    {"RunningLowerInSlotOneAtTheStartsRow",
     [] {
       LowerDrag();
       // Below, slot 1 follows SweepX2 and the head stays mirrored.
       DragSlots[1] = RunningDrag(0, 1, 1);
       SweepX2 = 1581;
       DrawNotes();
     },
     {Segment(1584, 664, 899, 983), MirroredHead(1542, 626, 1626, 702)}},
    {"RunningLowerAtTheEndsRow",
     [] {
       LowerDrag();
       DragSlots[1] = RunningDrag(0, 1, 1);
       SweepX2 = 861;
       DrawNotes();
     },
     {Segment(864, 988, 899, 983), MirroredHead(822, 950, 906, 1026)}},
    {"RunningWithoutTickSpanStandsOnTheEndsRow",
     [] {
       // Start and end share a step, so the point stands on the end's row, 490, at 600 + 3 = 603.
       Line(1, 1, "G----------------");
       Line(1, 4, "g----------------");
       DragSlots[0] = RunningDrag(0, 1, 0);
       SweepX1 = 600;
       DrawNotes();
     },
     {Segment(603, 490, 290, 485), Cell(ChainStartCell, 561, 452)}},
    {"RecordOfAnotherPairLeavesTheDragResting",
     [] {
       UpperDrag();
       // A slot naming a record of another pair leaves this drag at rest.
       DragSlots[0] = RunningDrag(0, 5, 0);
       DrawNotes();
     },
     {Segment(290, 161, 1010, 485), Cell(ChainStartCell, 252, 123)}},
    {"HeadFollowsTheStartsHalfNotTheRecords",
     [] {
       UpperDrag();
       // The slot puts the point in the lower half at SweepX2, but the head stays the unmirrored
       // image of the upper start.
       DragSlots[0] = RunningDrag(0, 1, 1);
       SweepX2 = 861;
       DrawNotes();
     },
     {Segment(864, 988, 1010, 485), Cell(ChainStartCell, 822, 950)}},
};
INSTANTIATE_TEST_SUITE_P(Drags, NoteDrawTest, ::testing::ValuesIn(DragCases), CaseName);

// The chain line's cells are 24 x 18: 9 to each side of the segment.
const DrawCase SegmentCases[] = {
    {"ToTheRightUpright",
     [] { DrawSegmentSprite(100, 200, NoteChainLineSheet, 300, 200); },
     {Quad("a_note_4_chainline#0", 100, 191, 300, 191, 300, 209, 100, 209)}},
    {"ToTheLeftHalfATurn",
     [] { DrawSegmentSprite(300, 200, NoteChainLineSheet, 100, 200); },
     {Quad("a_note_4_chainline#0", 300, 209, 100, 209, 100, 191, 300, 191)}},
    {"Down",
     [] { DrawSegmentSprite(100, 200, NoteChainLineSheet, 100, 400); },
     {Quad("a_note_4_chainline#0", 109, 200, 109, 400, 91, 400, 91, 200)}},
    {"Up",
     [] { DrawSegmentSprite(100, 400, NoteChainLineSheet, 100, 200); },
     {Quad("a_note_4_chainline#0", 91, 400, 91, 200, 109, 200, 109, 400)}},
    {"Diagonal",
     [] { DrawSegmentSprite(0, 0, NoteChainLineSheet, 300, 400); },
     {Quad("a_note_4_chainline#0", 7.2, -5.4, 307.2, 394.6, 292.8, 405.4, -7.2, 5.4)}},
    {"EqualEndsDrawNothing", [] { DrawSegmentSprite(100, 200, NoteChainLineSheet, 100, 200); }, {}},
    {"OddCellHeightHalvedDown",
     [] {
       // The half-height is integer division: 19 / 2 gives 9, the same corners as 18.
       AnimationSheet sheet = NoteChainLineSheet;
       sheet.cellHeight = 19;
       DrawSegmentSprite(100, 200, sheet, 300, 200);
     },
     {Quad("a_note_4_chainline#0", 100, 191, 300, 191, 300, 209, 100, 209)}},
    {"CellOfTheBeatFrame",
     [] {
       BeatFrame16 = 7;
       DrawSegmentSprite(100, 200, NoteChainLineSheet, 300, 200);
     },
     {Quad("a_note_4_chainline#7", 100, 191, 300, 191, 300, 209, 100, 209)}},
};
// In the Diagonal case the segment (300, 400) is 500 long, so the corners sit 9 to each side along
// (9 * 400 / 500, -9 * 300 / 500) = (7.2, -5.4).
INSTANTIATE_TEST_SUITE_P(Segments, NoteDrawTest, ::testing::ValuesIn(SegmentCases), CaseName);

using NoteFrameTest = NotesFixture;

// Position of the first draw of an image whose name starts with prefix; -1 when none.
int FirstDrawOf(const std::vector<std::string>& draws, const std::string& prefix) {
  // rfind from position 0 matches only at the start, so this is a prefix test.
  for (size_t k = 0; k < draws.size(); ++k)
    if (draws[k].rfind(prefix, 0) == 0) return static_cast<int>(k);
  return -1;
}

TEST_F(NoteFrameTest, NotesComeAfterTheSweepLinesAndBeforeTheEdgeWarnings) {
  Line(1, 1, "1----------------");
  Playing = 1;
  MusicStarted = 1;
  SweepX1 = -720;  // the left warning shows
  // Only the relative order of sweep lines, notes and edge warnings in the whole frame is checked.
  DrawScreenFrame();
  std::vector<std::string> draws = NoteDraws();
  int line = FirstDrawOf(draws, "line ");
  int note = FirstDrawOf(draws, "a_note_1_normal#");
  int warning = FirstDrawOf(draws, "edgeflash ");
  ASSERT_GE(line, 0);
  EXPECT_GT(note, line + 1);  // both sweep lines first
  EXPECT_GT(warning, note);
}

TEST_F(NoteFrameTest, BlindOptionHidesTheSweepLinesNotTheNotes) {
  Line(1, 1, "1----------------");
  // BlindOption removes the sweep lines, yet the note is still drawn at its cell.
  BlindOption = 1;
  DrawScreenFrame();
  std::vector<std::string> draws = NoteDraws();
  EXPECT_EQ(FirstDrawOf(draws, "line "), -1);
  EXPECT_NE(std::find(draws.begin(), draws.end(), Cell(NormalCell, 252, 123)), draws.end());
}

TEST_F(NoteFrameTest, StartUpPairShowsMeasureOneAboveAndZeroBelow) {
  // With SelectedMeasure 0, measure 1 is above and measure 0 below, the lower note drawn first;
  // measure 2 is not drawn.
  SelectedMeasure = 0;
  Line(0, 1, "1----------------");
  Line(1, 1, "1----------------");
  Line(2, 1, "1----------------");
  DrawScreenFrame();
  std::vector<std::string> draws = NoteDraws();
  std::vector<std::string> notes;
  for (const std::string& draw : draws)
    if (draw.rfind("a_note_", 0) == 0) notes.push_back(draw);
  EXPECT_EQ(notes, (std::vector<std::string>{Cell(NormalCell, 1581, 621), Cell(NormalCell, 252, 123)}));
}

TEST_F(NoteFrameTest, DragPairMarksAreRenewedEveryFrame) {
  Line(1, 1, "G---G------------");
  Line(1, 3, "--g--------------");
  Line(1, 4, "--------g-------g");
  NoteTable[6].pairMarked = 1;  // beyond the first free record: left alone
  for (int frame = 0; frame < 2; ++frame) {
    for (int i = 0; i < 5; ++i) NoteTable[i].pairMarked = 1;  // stale marks, e.g. the judge's
    ClearRecordedCalls();
    DrawNotes();
    EXPECT_EQ(NoteDraws().size(), 4u) << "frame " << frame;  // two lines and two heads
    std::vector<int> marks;
    for (int i = 0; i < 7; ++i) marks.push_back(NoteTable[i].pairMarked);
    // Records 2 and 3, the ends taken, are marked; the unused 'g' and both starts are cleared;
    // record 6, past the free record 5, keeps its mark.
    EXPECT_EQ(marks, (std::vector<int>{0, 0, 1, 1, 0, 0, 1})) << "frame " << frame;
  }
}

TEST_F(NoteFrameTest, SegmentBarMarksItsSixClapped) {
  Line(1, 1, "4-5-S---6--------");  // the bar ends at record 3
  Line(1, 2, "4-------6--------");  // record 5 ends no bar
  Line(1, 3, "4----------------");
  Line(3, 1, "S---6------------");  // a bar outside the pair still marks record 8
  DrawNotes();
  EXPECT_EQ(NoteTable[3].clapped, 1);
  EXPECT_EQ(NoteTable[5].clapped, 0);
  EXPECT_EQ(NoteTable[8].clapped, 1);
}

TEST_F(NoteFrameTest, HiddenSegmentEndMarksNothing) {
  Line(1, 1, "4-5-S---6--------");
  // A hidden '6' at the bar's end is not marked.
  NoteTable[3].visible = 0;
  DrawNotes();
  EXPECT_EQ(NoteTable[3].clapped, 0);
}

TEST_F(NoteFrameTest, SkippedSixDoesNotOutlastTheFrame) {
  Line(1, 1, "4----------------");
  Line(3, 1, "S-------6--------");  // sets the skip; no "6" of the pair follows
  DrawNotes();
  // Every record is overwritten, so only the next line's '6' is in the table.
  for (NoteRecord& note : NoteTable) note = NoteRecord{0, 0, "-", 0, 0, 0, 0, 0, 1, 0};
  Line(1, 2, "--------6--------");
  ClearRecordedCalls();
  DrawNotes();
  // The '6' still draws, so the skip set in the previous pass did not carry over.
  EXPECT_EQ(NoteDraws(), (std::vector<std::string>{Cell(RepeatCell, 972, 231)}));
}

}  // namespace
