// The auto-play judge: when notes are hit, the claps, flashes, combo and pop-up they give, the
// records that starts and ends open and close, and Delete Object.
#include <string>
#include <vector>

#include "effects_fixture.h"

namespace {

class JudgeTest : public EffectsFixture {};

struct FlashSeen {
  int kind;
  double x;
  double y;
  bool operator==(const FlashSeen&) const = default;
};

std::vector<FlashSeen> ActiveFlashes() {
  std::vector<FlashSeen> out;
  for (const FlashSlot& slot : FlashSlots)
    if (slot.active) out.push_back({slot.flashKind, slot.x, slot.y});
  return out;
}

void PrintTo(const FlashSeen& f, std::ostream* os) { *os << "{" << f.kind << ", " << f.x << ", " << f.y << "}"; }

// Play key frame: ScrollPos -99999 passes every note; then the first frame whose ScrollPos reaches
// a tick (equal counts) hits it, on the real clock at 120 BPM (a beat of 360 ticks in 500 ms).
TEST_F(JudgeTest, NoteIsHitInTheFirstFrameWhoseScrollPosReachesItsTick) {
  SetNotes({MakeNote("1", 1, 1, 1), MakeNote("1", 2, 1, 5)});  // ticks 0 and 360
  StartPlay();  // counter 0: StartTime 3000
  JudgePassedNotes();
  EXPECT_TRUE(ClapsPlayed().empty()) << "hit in the frame of the play key";
  const struct {
    int ms;
    size_t claps;
  } frames[] = {{16, 0}, {2998, 0}, {2999, 1}, {3499, 1}, {3500, 2}, {3600, 2}};  // 2999: -0.72 ticks truncate to 0
  for (const auto& f : frames) {
    SCOPED_TRACE(f.ms);
    SetFakeMilliseconds(f.ms);
    UpdatePlaybackClock();
    SelectedMeasure = MeasureNow;
    JudgePassedNotes();
    EXPECT_EQ(ClapsPlayed().size(), f.claps);
  }
  EXPECT_EQ(ComboCount, 2);
}

TEST_F(JudgeTest, PassesOverNotesNotYetReachedAndStopsAtTheFirstFreeRecord) {
  SetNotes({MakeNote("1", 1, 1, 9), MakeNote("1", 2, 1, 1)});
  NoteTable[3] = MakeNote("1", 3, 1, 1);  // after the free record 2
  StartPlay();
  JudgeAt(0);
  EXPECT_EQ(NoteTable[0].clapped, 0);
  EXPECT_EQ(NoteTable[1].clapped, 1);
  EXPECT_EQ(NoteTable[3].clapped, 0);
  EXPECT_EQ(ComboCount, 1);
}

// --- Holds and repeat bars: running steps --------------------------------------------------------

struct HoldCase {
  const char* name;
  double measureScale;
  int endTick;
  std::vector<int> positions;  // ScrollPos of the frames after the one that hits the start
  int combo;                   // the start's own point plus the running steps
};

class HoldStepsTest : public EffectsFixture, public ::testing::WithParamInterface<HoldCase> {};

std::vector<int> Steady(int from, int to, int step) {
  std::vector<int> out;
  for (int p = from; p <= to; p += step) out.push_back(p);
  return out;
}

TEST_P(HoldStepsTest, HoldAddsItsRunningStepsAndItsEndStaysSilent) {
  const HoldCase& c = GetParam();
  PlayHeader.measureScale = c.measureScale;
  NoteRecord start = MakeNote("2", 2, 1, 1);
  NoteRecord end = MakeNote("3", 2, 1, 1);
  end.tick = c.endTick;
  SetNotes({start, end});
  StartPlay();
  PlayFrame(0);
  EXPECT_EQ(ComboCount, 1);
  for (int pos : c.positions) PlayFrame(pos);
  EXPECT_EQ(ComboCount, c.combo);
  EXPECT_EQ(ClapsPlayed(), std::vector<long long>{Clap0}) << "only the start claps";
  EXPECT_EQ(UpperLongLanes[1].active, 0) << "the end closes the record";
  // Every running step put the pop-up over the head: the "2" at x 252 of row 2 in the upper half.
  EXPECT_DOUBLE_EQ(ComboPopupX, 252 + NoteHalfW);
  EXPECT_DOUBLE_EQ(ComboPopupY, 231 - CaptionH);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, HoldStepsTest,
    ::testing::Values(HoldCase{"OneBeatSweptSteadily", 1.0, 360, Steady(30, 390, 30), 5},
                      HoldCase{"OneBeatInOneJump", 1.0, 360, {400}, 5},
                      HoldCase{"OneBeatEndReachedFirstThing", 1.0, 360, {360, 390}, 5},
                      HoldCase{"ExactlyOneStep", 1.0, 90, Steady(30, 120, 30), 2},
                      HoldCase{"ShorterThanAStep", 1.0, 60, Steady(30, 90, 30), 1},
                      HoldCase{"ScaleTwoHalvesTheInterval", 2.0, 360, Steady(20, 380, 20), 9},
                      HoldCase{"ScaleOnePointThree", 1.3, 360, Steady(10, 370, 10), 6},
                      HoldCase{"ScaleZeroCountsNoSteps", 0.0, 360, Steady(30, 390, 30), 1},
                      HoldCase{"NegativeScaleCountsNoSteps", -1.0, 360, Steady(30, 390, 30), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps counted while the sweep runs along the hold, frame by frame.
TEST_F(JudgeTest, RunningStepsComeEachTimeMoreThanAStepHasGathered) {
  SetNotes({MakeNote("2", 2, 1, 1), MakeNote("3", 2, 1, 5)});
  StartPlay();
  PlayFrame(0);
  const struct {
    int pos;
    int combo;
  } frames[] = {{90, 1}, {91, 2}, {180, 2}, {182, 3}, {300, 4}, {359, 4}, {360, 5}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.pos);
    PlayFrame(f.pos);
    EXPECT_EQ(ComboCount, f.combo);
  }
}

// --- Drags ----------------------------------------------------------------------------------------

struct DragCase {
  const char* name;
  int endStep;  // the "g" on a line of 17 (90 ticks a cell)
  int combo;
};

class DragStepsTest : public EffectsFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragStepsTest, DragAllowsFourStepsFewerThanItsLengthButAlwaysOne) {
  const DragCase& c = GetParam();
  SetNotes({MakeNote("G", 1, 1, 1), MakeNote("g", 2, 1, c.endStep)});
  StartPlay();
  for (int pos : Steady(0, (c.endStep - 1) * 90 + 60, 30)) PlayFrame(pos);
  EXPECT_EQ(ComboCount, c.combo);
  EXPECT_EQ(ClapsPlayed(), std::vector<long long>{Clap0});
  EXPECT_EQ(DragSlots[0].active, 0);
}

INSTANTIATE_TEST_SUITE_P(Drags, DragStepsTest,
                         ::testing::Values(DragCase{"TwoStepsLong", 3, 2}, DragCase{"FiveStepsLong", 6, 3},
                                           DragCase{"TenStepsLong", 11, 8}, DragCase{"OnItsOwnTick", 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JudgeTest, TwoDragsOnOneLineEachEndAtTheFollowingEnd) {
  SetNotes({MakeNote("G", 1, 1, 1), MakeNote("g", 1, 1, 3), MakeNote("G", 1, 1, 5), MakeNote("g", 1, 1, 7)});
  StartPlay();
  PlayFrame(0);
  EXPECT_EQ(DragSlots[0].startIndex, 0);
  EXPECT_EQ(DragSlots[0].endIndex, 1);
  PlayFrame(180);
  EXPECT_EQ(DragSlots[0].active, 0);
  PlayFrame(360);
  EXPECT_EQ(DragSlots[0].active, 1);
  EXPECT_EQ(DragSlots[0].startIndex, 2);
  EXPECT_EQ(DragSlots[0].endIndex, 3);
  PlayFrame(540);
  EXPECT_EQ(DragSlots[0].active, 0);
  EXPECT_EQ(DragSlots[1].active, 0);
}

// Both starts are judged in one pass: each partner sequence starts from clear marks.
TEST_F(JudgeTest, TwoDragStartsJudgedInOneFrameTakeDifferentEnds) {
  SetNotes({MakeNote("G", 1, 1, 1), MakeNote("G", 3, 1, 1), MakeNote("g", 1, 1, 9), MakeNote("g", 3, 1, 13)});
  StartPlay();
  JudgeAt(0);
  EXPECT_EQ(DragSlots[0].active, 1);
  EXPECT_EQ(DragSlots[0].endIndex, 2);
  EXPECT_EQ(DragSlots[1].active, 1);
  EXPECT_EQ(DragSlots[1].startIndex, 1);
  EXPECT_EQ(DragSlots[1].endIndex, 3);
}

TEST_F(JudgeTest, AThirdDragStartTakesSlotOne) {
  SetNotes({MakeNote("G", 1, 1, 1), MakeNote("G", 2, 1, 2), MakeNote("G", 3, 1, 3), MakeNote("g", 1, 1, 10),
            MakeNote("g", 2, 1, 11), MakeNote("g", 3, 1, 12)});
  StartPlay();
  JudgeAt(0);
  JudgeAt(90);
  JudgeAt(180);
  EXPECT_EQ(DragSlots[0].startIndex, 0);
  EXPECT_EQ(DragSlots[0].endIndex, 3);
  EXPECT_EQ(DragSlots[1].active, 1);
  EXPECT_EQ(DragSlots[1].startIndex, 2);
  EXPECT_EQ(DragSlots[1].endIndex, 5);
}

// An end before its start in the table, already judged when the start is reached, would leave the
// drag running for the rest of the play: it closes at once, and only the start's own point counts.
TEST_F(JudgeTest, DragWhoseEndWasJudgedFirstClosesAtOnceWithoutSteps) {
  SetNotes({MakeNote("g", 2, 1, 5), MakeNote("G", 1, 1, 5), MakeNote("1", 3, 1, 9)});
  StartPlay();
  JudgeAt(360);
  EXPECT_EQ(DragSlots[0].active, 0);
  EXPECT_EQ(ComboCount, 1);
  JudgeAt(720);
  ComboPopupX = 0.0;
  SweepTo(800);
  DrawHitEffects();
  EXPECT_DOUBLE_EQ(ComboPopupX, 0.0) << "no drag holds the pop-up";
}

// A partner's grid must be at least as fine as the start's; the lane plays no part.
TEST_F(JudgeTest, DragEndOfACoarserGridIsPassedOver) {
  SetNotes({MakeNote("G", 1, 1, 1, 17), MakeNote("g", 2, 1, 3, 9), MakeNote("g", 4, 1, 9, 17)});
  StartPlay();
  JudgeAt(0);
  EXPECT_EQ(DragSlots[0].endIndex, 2);
}

// --- Flashes --------------------------------------------------------------------------------------

// Flash corners for a note at lane 2, step 5 of measure 1 (x 612, row top 231) and for a repeat
// start at lane 1, step 1 of measure 1 (x 252, row top 123), centred on a 91 x 61 note.
constexpr FlashSeen PlainAtNote{FlashPlain, 612 + 45 - 80, 231 + 30 - 60};
constexpr FlashSeen RepeatAtNote{FlashRepeat, 612 + 45 - 75, 231 + 30 - 50};
constexpr FlashSeen RepeatStartAtNote{FlashRepeatStart, 612 + 45 - 65, 231 + 30 - 45};
constexpr FlashSeen RepeatStartAtFirst{FlashRepeatStart, 252 + 45 - 65, 123 + 30 - 45};

struct FlashCase {
  const char* name;
  const char* earlier;  // a note already judged before the hit one in table order ("" none)
  int earlierMeasure;
  const char* kind;     // the note hit: lane 2, step 5 of measure 1
  std::vector<FlashSeen> flashes;
};

class FlashTableTest : public EffectsFixture, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FlashTableTest, FlashesByKind) {
  const FlashCase& c = GetParam();
  std::vector<NoteRecord> notes;
  if (*c.earlier) notes.push_back(MakeNote(c.earlier, 1, c.earlierMeasure, 1));
  notes.push_back(MakeNote(c.kind, 2, 1, 5));
  notes.push_back(MakeNote("3", 2, 1, 9));  // an end for the starts, past the sweep
  notes.push_back(MakeNote("g", 2, 1, 9));
  SetNotes(notes);
  StartPlay();
  if (*c.earlier) NoteTable[0].clapped = NoteTable[0].judged = 1;
  JudgeAt(360);
  EXPECT_EQ(ActiveFlashes(), c.flashes);
  EXPECT_EQ(FlashSlotIndex, static_cast<int>(c.flashes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FlashTableTest,
    ::testing::Values(
        FlashCase{"RepeatStart4", "", 1, "4", {RepeatAtNote, RepeatStartAtNote}},
        FlashCase{"Repeat5After4", "4", 1, "5", {RepeatAtNote, RepeatStartAtFirst}},
        FlashCase{"Repeat6AfterR", "R", 1, "6", {RepeatAtNote, RepeatStartAtFirst}},
        FlashCase{"Repeat5WithoutStart", "", 1, "5", {PlainAtNote}},
        FlashCase{"Repeat6WithoutStart", "1", 1, "6", {PlainAtNote}},
        FlashCase{"BarSAfter4", "4", 1, "S", {RepeatAtNote}},
        FlashCase{"BarSWithoutStart", "", 1, "S", {PlainAtNote}},
        FlashCase{"BarStartR", "", 1, "R", {RepeatStartAtNote}},
        FlashCase{"HoldStart2", "", 1, "2", {}},
        FlashCase{"DragStartG", "", 1, "G", {}},
        FlashCase{"Normal1", "", 1, "1", {PlainAtNote}},
        FlashCase{"ChainStart7", "", 1, "7", {PlainAtNote}},
        FlashCase{"ChainNodeZ", "", 1, "z", {PlainAtNote}},
        // The repeat start of the lower half: lane 1 of measure 2 (x 1581, row top 621).
        FlashCase{"RepeatStartInTheOtherHalf", "4", 2, "5",
                  {RepeatAtNote, {FlashRepeatStart, 1581 + 45 - 65, 621 + 30 - 45}}},
        // A repeat start outside the shown pair has no place: it takes no slot.
        FlashCase{"RepeatStartOutsideThePair", "4", 5, "5", {RepeatAtNote}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
  const char* name;
  const char* kind;
  int lane;
  int measure;
  int step;
  FlashSeen flash;
  double popupX;
  double popupY;
};

class HitPlaceTest : public EffectsFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(HitPlaceTest, FlashAndPopupStandOverTheNotesRow) {
  const PlaceCase& c = GetParam();
  SetNotes({MakeNote(c.kind, c.lane, c.measure, c.step)});
  StartPlay();
  JudgeAt(NoteTable[0].tick);
  EXPECT_EQ(ActiveFlashes(), std::vector<FlashSeen>{c.flash});
  EXPECT_DOUBLE_EQ(ComboPopupX, c.popupX);
  EXPECT_DOUBLE_EQ(ComboPopupY, c.popupY);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, HitPlaceTest,
    ::testing::Values(
        PlaceCase{"Normal1", "1", 2, 1, 5, PlainAtNote, 657, 231 - 51},
        PlaceCase{"NodeBOnLane3FlashesOnRow1", "b", 3, 1, 5, {FlashPlain, 577, 123 + 30 - 60}, 657, 123 - 51},
        PlaceCase{"LastNodeFOnLane1LowerHalf", "F", 1, 2, 5, {FlashPlain, 1221 + 45 - 80, 945 + 30 - 60}, 1266, 945 - 51},
        // A last-cell note is reached once the pair has moved on; it stays in its own measure's half.
        PlaceCase{"LastCellOfMeasure1", "1", 2, 1, 17, {FlashPlain, 1692 + 45 - 80, 201}, 1737, 180},
        PlaceCase{"LastCellOfMeasure2", "1", 2, 2, 17, {FlashPlain, 141 + 45 - 80, 729 + 30 - 60}, 186, 729 - 51}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JudgeTest, LastCellHoldStartOpensItsRecordInItsOwnHalf) {
  SetNotes({MakeNote("2", 2, 2, 17), MakeNote("3", 2, 2, 17)});
  NoteTable[1].tick += 360;
  StartPlay();
  JudgeAt(2880);
  EXPECT_EQ(SelectedMeasure, 3);
  EXPECT_EQ(LowerLongLanes[1].active, 1);
  EXPECT_EQ(UpperLongLanes[1].active, 0);
}

TEST_F(JudgeTest, SeventeenthFlashWithinSixteenFramesRestartsSlotZero) {
  std::vector<NoteRecord> notes;
  for (int i = 0; i < 16; ++i) notes.push_back(MakeNote("1", 1 + i % 4, 1, 1));
  notes.push_back(MakeNote("1", 3, 1, 2));
  SetNotes(notes);
  StartPlay();
  PlayFrame(0);
  EXPECT_EQ(FlashSlotIndex, 0);
  PlayFrame(30);
  PlayFrame(60);
  PlayFrame(90);  // three frames drawn, then the 17th flash
  EXPECT_EQ(FlashSlotIndex, 1);
  EXPECT_EQ(FlashSlots[0].frame, 0);
  EXPECT_EQ(FlashSlots[0].y, 339 + 30 - 60);
  EXPECT_EQ(FlashSlots[1].frame, 3);
  EXPECT_EQ(FlashSlots[1].active, 1);
}

// --- Hand-claps, combo, Delete Object -------------------------------------------------------------

TEST_F(JudgeTest, HandclapRotationMovesOnWhileTheOptionIsOff) {
  std::vector<NoteRecord> notes;
  for (int step = 1; step <= 5; ++step) notes.push_back(MakeNote("1", 1, 1, step));
  for (int lane = 1; lane <= 4; ++lane) notes.push_back(MakeNote("1", lane, 1, 9));  // a chord
  SetNotes(notes);
  StartPlay();
  HandclapOption = 0;
  JudgeAt(0);
  JudgeAt(90);
  HandclapOption = 1;
  JudgeAt(180);
  JudgeAt(270);
  JudgeAt(360);
  JudgeAt(720);
  EXPECT_EQ(ClapsPlayed(), (std::vector<long long>{Clap2, Clap0, Clap1, Clap2, Clap0, Clap1, Clap2}));
  EXPECT_EQ(HandclapIndex, 0);
  EXPECT_EQ(ComboCount, 9);
}

TEST_F(JudgeTest, WithoutTheComboPopupNothingIsCounted) {
  SetNotes({MakeNote("1", 1, 1, 1)});
  StartPlay();
  ComboPopupEnabled = 0;
  JudgeAt(0);
  EXPECT_EQ(ComboCount, 0);
  EXPECT_EQ(ComboPopupTimer, 0);
  EXPECT_EQ(ClapsPlayed().size(), 1u);
}

struct HideCase {
  const char* name;
  const char* kind;
  bool hidden;
};

class DeleteObjectTest : public EffectsFixture, public ::testing::WithParamInterface<HideCase> {};

TEST_P(DeleteObjectTest, PassedNotesDisappearOnlyWhileDeleteObjectIsOn) {
  const HideCase& c = GetParam();
  for (unsigned char option : {1, 0}) {
    SCOPED_TRACE(static_cast<int>(option));
    SetNotes({MakeNote(c.kind, 1, 1, 5), MakeNote(c.kind, 2, 1, 9), MakeNote("3", 1, 1, 13),
              MakeNote("6", 2, 1, 13), MakeNote("g", 3, 1, 17)});
    StartPlay();
    DeleteObjectOption = option;
    JudgeAt(360);
    EXPECT_EQ(NoteTable[0].visible, option && c.hidden ? 0 : 1);
    EXPECT_EQ(NoteTable[1].visible, 1) << "not reached yet";
    TogglePlay();  // stop: every note shows again
    EXPECT_EQ(NoteTable[0].visible, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeleteObjectTest,
                         ::testing::Values(HideCase{"HoldStart2", "2", true}, HideCase{"BarStartR", "R", true},
                                           HideCase{"BarS", "S", true}, HideCase{"DragStartG", "G", true},
                                           HideCase{"Normal1", "1", true}, HideCase{"ChainNodeA", "a", true},
                                           HideCase{"HoldEnd3", "3", true}, HideCase{"HoldEndX", "x", true},
                                           HideCase{"BarEndS", "s", true}, HideCase{"RepeatEnd6", "6", true},
                                           HideCase{"DragEndG", "g", true}, HideCase{"HoldResumeX", "X", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Inputs the judge settles by its own choice ---------------------------------------------------

TEST_F(JudgeTest, StartsAndEndsOutsideLanesOneToFourOpenAndCloseNothing) {
  SetNotes({MakeNote("2", 5, 1, 1), MakeNote("3", 5, 1, 5), MakeNote("R", 0, 1, 1), MakeNote("s", 0, 1, 5)});
  UpperLongLanes[0] = LongLaneState{.active = 0, .stepsCounted = 0, .stepsAllowed = 3};
  StartPlay();
  for (int pos : Steady(0, 400, 40)) PlayFrame(pos);
  for (int row = 0; row < LaneRowCount; ++row) {
    EXPECT_EQ(UpperLongLanes[row].active, 0);
    EXPECT_EQ(LowerLongLanes[row].active, 0);
  }
  EXPECT_EQ(ComboCount, 2) << "the starts still clap and count";
  EXPECT_EQ(NoteTable[1].judged, 1);
}

TEST_F(JudgeTest, StartWithoutAnEndOfItsLaneAndMeasureOpensNothing) {
  SetNotes({MakeNote("2", 1, 1, 1), MakeNote("3", 2, 1, 5), MakeNote("3", 1, 2, 5)});
  StartPlay();
  JudgeAt(0);
  EXPECT_EQ(UpperLongLanes[0].active, 0);
  EXPECT_EQ(NoteTable[0].judged, 1);
  EXPECT_EQ(ComboCount, 1);
}

// The end search goes on past free records.
TEST_F(JudgeTest, EndAfterAFreeRecordStillClosesTheHold) {
  SetNotes({MakeNote("2", 1, 1, 1)});
  NoteTable[5] = MakeNote("3", 1, 1, 5);
  StartPlay();
  JudgeAt(0);
  EXPECT_EQ(UpperLongLanes[0].active, 1);
  EXPECT_EQ(UpperLongLanes[0].endIndex, 5);
}

TEST_F(JudgeTest, HoldResumeTakesTheEarlierHoldStartOfItsLaneAsHead) {
  SetNotes({MakeNote("2", 2, 1, 5), MakeNote("2", 3, 1, 9), MakeNote("X", 2, 2, 1), MakeNote("3", 2, 2, 9),
            MakeNote("X", 4, 2, 1), MakeNote("3", 4, 2, 9)});
  StartPlay();
  NoteTable[0].clapped = NoteTable[0].judged = NoteTable[1].clapped = NoteTable[1].judged = 1;
  JudgeAt(1440);
  EXPECT_EQ(LowerLongLanes[1].startIndex, 2);
  EXPECT_EQ(LowerLongLanes[1].headIndex, 0);
  // No "2" before it in lane 4: the "X" is its own head.
  EXPECT_EQ(LowerLongLanes[3].headIndex, 4);
  EXPECT_EQ(ComboCount, 0) << "an \"X\" never claps";
}

TEST_F(JudgeTest, BarSRunsFromTheRepeatStartBeforeIt) {
  SetNotes({MakeNote("4", 3, 1, 1), MakeNote("S", 1, 1, 5), MakeNote("6", 1, 1, 9)});
  StartPlay();
  NoteTable[0].clapped = NoteTable[0].judged = 1;
  JudgeAt(360);
  const LongLaneState& bar = UpperLongLanes[0];
  EXPECT_EQ(bar.startIndex, 0);
  EXPECT_EQ(bar.headIndex, 0);
  EXPECT_EQ(bar.endIndex, 2);
  EXPECT_EQ(bar.stepsAllowed, 3) << "measured from the \"S\", not from its start";
  EXPECT_EQ(bar.lastDelta, 360);
}

TEST_F(JudgeTest, DragStartWithoutAPartnerOpensNoDrag) {
  SetNotes({MakeNote("G", 1, 1, 1), MakeNote("g", 1, 2, 1)});
  DragSlots[0].endIndex = 7;
  StartPlay();
  JudgeAt(0);
  EXPECT_EQ(DragSlots[0].active, 0);
  EXPECT_EQ(DragSlots[0].endIndex, 7);
  EXPECT_EQ(DragSlots[1].active, 0);
  EXPECT_EQ(ComboCount, 1);
}

// The pair has moved past the notes before they were reached (a very long frame): they clap and
// count, but nothing that needs a place on screen opens and the pop-up stays.
TEST_F(JudgeTest, NotesInNeitherHalfCountButOpenAndMoveNothing) {
  SetNotes({MakeNote("1", 1, 1, 5), MakeNote("2", 2, 1, 5), MakeNote("3", 2, 1, 9), MakeNote("G", 3, 1, 5),
            MakeNote("g", 3, 1, 9)});
  StartPlay();
  ComboPopupX = 5.0;
  ComboPopupY = 6.0;
  JudgeAt(4400);
  EXPECT_EQ(SelectedMeasure, 4);
  EXPECT_EQ(ComboCount, 3);
  EXPECT_EQ(ClapsPlayed().size(), 3u);
  EXPECT_TRUE(ActiveFlashes().empty());
  EXPECT_EQ(FlashSlotIndex, 0);
  EXPECT_DOUBLE_EQ(ComboPopupX, 5.0);
  EXPECT_DOUBLE_EQ(ComboPopupY, 6.0);
  EXPECT_EQ(UpperLongLanes[1].active + LowerLongLanes[1].active, 0);
  EXPECT_EQ(DragSlots[0].active + DragSlots[1].active, 0);
}

// An end reached only after the pair has moved past it closes the records that end at it, with
// the steps they have not counted; another record of its row keeps running.
TEST_F(JudgeTest, EndInNeitherHalfClosesTheRecordsEndingAtIt) {
  SetNotes({MakeNote("2", 2, 1, 1), MakeNote("3", 2, 1, 9)});
  StartPlay();
  JudgeAt(0);
  ASSERT_EQ(UpperLongLanes[1].active, 1);
  LowerLongLanes[1] = LongLaneState{.active = 1, .startIndex = 0, .endIndex = 0};
  JudgeAt(4400);  // pair 3-4: the end lies in neither half
  EXPECT_EQ(UpperLongLanes[1].active, 0);
  EXPECT_EQ(LowerLongLanes[1].active, 1);
  EXPECT_EQ(ComboCount, 1 + 8);
}

// Records left from an earlier play hold steps that no start of this play opened.
TEST_F(JudgeTest, EndsAddTheStepsOfActiveRecordsOnly) {
  SetNotes({MakeNote("3", 1, 1, 5), MakeNote("g", 2, 1, 5)});
  UpperLongLanes[0] = LongLaneState{.active = 1, .stepsCounted = 0, .stepsAllowed = 5};
  DragSlots[1] = DragState{.active = 1, .endIndex = 1, .stepsCounted = 1, .stepsAllowed = 6};
  StartPlay();  // marks them inactive
  JudgeAt(360);
  EXPECT_EQ(ComboCount, 0);
  EXPECT_EQ(ComboPopupTimer, 0);
}

TEST_F(JudgeTest, EndsAddTheStepsTheSweepHasNotCounted) {
  SetNotes({MakeNote("2", 1, 1, 1), MakeNote("3", 1, 1, 9), MakeNote("G", 2, 1, 1), MakeNote("g", 2, 1, 9)});
  StartPlay();
  JudgeAt(0);
  EXPECT_EQ(UpperLongLanes[0].stepsAllowed, 7);
  EXPECT_EQ(DragSlots[0].stepsAllowed, 4);
  UpperLongLanes[0].stepsCounted = 2;
  JudgeAt(720);
  EXPECT_EQ(ComboCount, 2 + 6 + 5);
  EXPECT_EQ(UpperLongLanes[0].stepsCounted, 8);
  EXPECT_EQ(DragSlots[0].stepsCounted, 5);
  EXPECT_EQ(ComboPopupTimer, 60);
}

}  // namespace
