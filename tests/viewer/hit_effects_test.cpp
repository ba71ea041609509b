// Hit effects and the combo pop-up: what each viewer frame draws (screen 960 x 720, scale 0.5,
// letter-box 90) and how flashes, running steps and the pop-up timer advance.
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "effects_fixture.h"

namespace {

class HitEffectsTest : public EffectsFixture {};

std::string Rect(int x1, int y1, int x2, int y2, const std::string& path) {
  return std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " + std::to_string(y2) +
         " " + path;
}

std::string Cell(const std::string& sheet, int cell) { return "_graphic/" + sheet + ".png#" + std::to_string(cell); }

// A "1" at lane 2, step 5 of measure 1: its flash's corner is (577, 201), 161 x 121 cells.
TEST_F(HitEffectsTest, FlashShowsCellsZeroToFifteenInTheSixteenFramesAfterItsHit) {
  for (unsigned char bomb : {1, 0}) {
    SCOPED_TRACE(static_cast<int>(bomb));
    SetNotes({MakeNote("1", 2, 1, 5)});
    StartPlay();
    BombOption = bomb;
    PlayFrame(360);
    EXPECT_TRUE(DrawsOf("a_flash").empty()) << "opened after the frame was drawn";
    for (int frame = 0; frame < 16; ++frame) {
      ClearRecordedCalls();
      PlayFrame(360 + frame);
      if (bomb)
        EXPECT_EQ(DrawsOf("a_flash"), std::vector<std::string>{Rect(288, 190, 369, 251, Cell("a_flash", frame))});
      else
        EXPECT_TRUE(DrawsOf("a_flash").empty());
    }
    EXPECT_EQ(FlashSlots[0].active, 0);
    ClearRecordedCalls();
    PlayFrame(400);
    EXPECT_TRUE(DrawsOf("a_flash").empty());
  }
}

struct LongCase {
  const char* name;
  std::vector<NoteRecord> notes;
  int pos;                // the second frame's ScrollPos
  std::string sweepFlash; // a_flash_long at the sweep line
  std::string startFlash; // a_flash_longstart at the start note, "" for none
};

class LongEffectTest : public EffectsFixture, public ::testing::WithParamInterface<LongCase> {};

TEST_P(LongEffectTest, RunningLongNoteFlashesAtTheSweepAndAtItsStart) {
  const LongCase& c = GetParam();
  SetNotes(c.notes);
  StartPlay();
  for (NoteRecord& note : NoteTable)
    if (note.kind == "4") note.clapped = note.judged = 1;
  PlayFrame(c.notes.back().tick - 1);  // the end is the last note; the start opens here
  ClearRecordedCalls();
  PlayFrame(c.pos);
  std::vector<std::string> expected{c.sweepFlash};
  if (!c.startFlash.empty()) expected.push_back(c.startFlash);
  EXPECT_EQ(DrawsOf("a_flash_long"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LongEffectTest,
    ::testing::Values(
        // Upper: sweep at 352, row 2 (top 231): long cell at (305, 211); start "2" at x 252: (237, 201).
        LongCase{"HoldUpper", {MakeNote("2", 2, 1, 1), MakeNote("3", 2, 1, 9)}, 100,
                 Rect(152, 195, 203, 246, Cell("a_flash_long", 0)),
                 Rect(118, 190, 179, 251, Cell("a_flash_longstart", 0))},
        // Lower: sweep at 1121, row 3 (top 837): (1074, 817); start at x 1221: (1206, 807).
        LongCase{"HoldLower", {MakeNote("2", 3, 2, 5), MakeNote("3", 3, 2, 13)}, 1900,
                 Rect(537, 498, 587, 549, Cell("a_flash_long", 0)),
                 Rect(603, 493, 663, 554, Cell("a_flash_longstart", 0))},
        LongCase{"HoldResumeXHasNoStartFlash", {MakeNote("X", 2, 1, 1), MakeNote("3", 2, 1, 9)}, 100,
                 Rect(152, 195, 203, 246, Cell("a_flash_long", 0)), ""},
        // An "S" runs from the "4" before it: lane 4, step 1 (row top 447): (237, 417).
        LongCase{"BarSStartsAtItsRepeatStart",
                 {MakeNote("4", 4, 1, 1), MakeNote("S", 2, 1, 3), MakeNote("6", 2, 1, 9)}, 200,
                 Rect(202, 195, 253, 246, Cell("a_flash_long", 0)),
                 Rect(118, 298, 179, 359, Cell("a_flash_longstart", 0))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HitEffectsTest, LongEffectsAnimateButCountNothingWithBombOff) {
  SetNotes({MakeNote("2", 2, 1, 1), MakeNote("3", 2, 1, 9)});
  StartPlay();
  BombOption = 0;
  PlayFrame(0);
  ClearRecordedCalls();
  PlayFrame(200);
  EXPECT_TRUE(DrawsOf("a_flash").empty());
  EXPECT_EQ(UpperLongLanes[1].frame, 1);
  EXPECT_EQ(ComboCount, 1 + 2) << "steps are still counted";
}

// An "X" in measure 2 continuing the "2" of measure 1: its steps put the pop-up over the "2", in
// the upper half of that note's odd measure (x 612 + 45, row 2 top 231 less the caption's 51).
TEST_F(HitEffectsTest, RunningStepsPlaceThePopupOverTheHead) {
  SetNotes({MakeNote("2", 2, 1, 5), MakeNote("X", 2, 2, 1), MakeNote("3", 2, 2, 9)});
  StartPlay();
  NoteTable[0].clapped = NoteTable[0].judged = 1;
  PlayFrame(1440);
  EXPECT_DOUBLE_EQ(ComboPopupX, 0.0) << "an \"X\" does not hit";
  PlayFrame(1540);
  EXPECT_EQ(ComboCount, 1);
  EXPECT_DOUBLE_EQ(ComboPopupX, 657.0);
  EXPECT_DOUBLE_EQ(ComboPopupY, 180.0);
}

// The steps of a frame are counted in one go: the same as taking one whole interval at a time
// while more than an interval has gathered, on random gatherings, scales and limits.
TEST_F(HitEffectsTest, RunningStepsInOneGoCountAsOneAtATime) {
  SetNotes({MakeNote("2", 1, 1, 1), MakeNote("3", 1, 1, 17)});
  std::mt19937 random(99);
  const double scales[] = {1.0, 1.3, 2.0, 0.7, 3.0, 45.0, 89.0, 90.0, 91.0, 500.0, 0.01};
  for (int run = 0; run < 3000; ++run) {
    PlayHeader.measureScale = scales[random() % 11];
    const int accum = static_cast<int>(random() % 5000) - 100;
    const int counted = static_cast<int>(random() % 50);
    const int allowed = static_cast<int>(random() % 60) - 5;
    SCOPED_TRACE(std::to_string(PlayHeader.measureScale) + " " + std::to_string(accum) + " " +
                 std::to_string(counted) + " " + std::to_string(allowed));
    int plainAccum = accum, plainCounted = counted, plainCombo = 0;
    const double interval = 90.0 / PlayHeader.measureScale;
    while (plainAccum > interval && plainCounted <= allowed) {
      ++plainCombo;
      plainAccum -= static_cast<int>(interval);
      ++plainCounted;
    }
    SweepTo(0);
    UpperLongLanes[0] = LongLaneState{.active = 1, .startIndex = 0, .lastDelta = 0, .accumTicks = accum,
                                      .stepsCounted = counted, .stepsAllowed = allowed, .endIndex = 1};
    ComboCount = 0;
    DrawHitEffects();
    EXPECT_EQ(ComboCount, plainCombo);
    EXPECT_EQ(UpperLongLanes[0].accumTicks, plainAccum);
    EXPECT_EQ(UpperLongLanes[0].stepsCounted, plainCounted);
  }
}

// A chart of hostile numbers: huge spans, tiny step intervals, lanes and grids at the ends of int.
// Nothing overflows (the sanitizer build checks), and a frame counts its steps at once.
TEST_F(HitEffectsTest, HostileNumbersStayInsideInt) {
  NoteRecord far = MakeNote("3", 1, 1, 5);
  far.tick = INT_MAX;
  const NoteRecord odd{.lane = INT_MAX, .measure = INT_MAX, .kind = "f", .divisions = INT_MIN, .step = INT_MIN,
                       .tick = INT_MIN};
  SetNotes({MakeNote("2", 1, 1, 1), far, odd, MakeNote("G", INT_MIN, 1, 1), MakeNote("g", INT_MAX, 1, 3)});
  PlayHeader.measureScale = 1e6;
  StartPlay();
  PlayFrame(0);
  PlayFrame(INT_MAX - 1);
  PlayFrame(INT_MIN);
  PlayFrame(INT_MAX);
  EXPECT_EQ(UpperLongLanes[0].active, 0);
  EXPECT_GT(ComboCount, 1000000);
}

// --- Drags ----------------------------------------------------------------------------------------

struct DragPointCase {
  const char* name;
  std::vector<NoteRecord> notes;
  int pos;
  double x;
  double y;
};

class DragPointTest : public EffectsFixture, public ::testing::WithParamInterface<DragPointCase> {};

// From the "G" on lane 1 to the "g" on lane 3 (720 ticks, two rows): the point rides the sweep
// line's centre, nh below the "G"'s row top when the sweep is a span short of the "g", on the
// "g"'s row when it reaches it, and in a straight line between.
TEST_P(DragPointTest, DragPointRidesTheSweepFromRowToRow) {
  const DragPointCase& c = GetParam();
  SetNotes(c.notes);
  StartPlay();
  PlayFrame(NoteTable[0].tick);
  PlayFrame(c.pos);
  EXPECT_EQ(DragSlots[0].active, 1);
  EXPECT_DOUBLE_EQ(DragSlots[0].x, c.x);
  EXPECT_DOUBLE_EQ(DragSlots[0].y, c.y);
  EXPECT_DOUBLE_EQ(ComboPopupX, c.x);
  EXPECT_DOUBLE_EQ(ComboPopupY, c.y - NoteHalfH);
}

std::vector<NoteRecord> UpperDrag() { return {MakeNote("G", 1, 1, 1), MakeNote("g", 3, 1, 9)}; }
std::vector<NoteRecord> LowerDrag() { return {MakeNote("G", 1, 2, 1), MakeNote("g", 3, 2, 9)}; }

INSTANTIATE_TEST_SUITE_P(
    Points, DragPointTest,
    ::testing::Values(DragPointCase{"UpperAtTheStart", UpperDrag(), 0, 255, 123 + 30},
                      DragPointCase{"UpperHalfWay", UpperDrag(), 360, 615, 123 + 108 + 30},
                      DragPointCase{"UpperAtTheEnd", UpperDrag(), 719, 974, 123 + 216 + 30 - 0.3},
                      DragPointCase{"LowerAtTheStart", LowerDrag(), 1440, 1584, 621 + 30},
                      DragPointCase{"LowerHalfWay", LowerDrag(), 1800, 1224, 621 + 108 + 30}),
    [](const auto& info) { return std::string(info.param.name); });

// A drag whose end lies on its start's tick has no span: the point stays on the end's row.
TEST_F(HitEffectsTest, DragWithoutSpanKeepsItsPointOnTheEndsRow) {
  SetNotes({MakeNote("G", 1, 1, 5), MakeNote("g", 3, 1, 5)});
  DragSlots[0] = DragState{.active = 1, .startIndex = 0, .endIndex = 1, .half = 0};
  SweepTo(100);
  DrawHitEffects();
  EXPECT_DOUBLE_EQ(DragSlots[0].x, 352 + LineHalfW);
  EXPECT_DOUBLE_EQ(DragSlots[0].y, 339 + NoteHalfH);
}

TEST_F(HitEffectsTest, DragFlashIsCentredOnThePoint) {
  SetNotes(UpperDrag());
  StartPlay();
  PlayFrame(0);
  ClearRecordedCalls();
  PlayFrame(360);  // point (615, 261): cell 81 x 81 from (575, 221)
  EXPECT_EQ(DrawsOf("a_flash_draglong"),
            std::vector<std::string>{Rect(287, 200, 328, 241, Cell("a_flash_draglong", 0))});
}

// The pop-up of a note hit while a drag runs is drawn at the drag point.
TEST_F(HitEffectsTest, RunningDragHoldsThePopupAtItsPoint) {
  SetNotes({MakeNote("G", 1, 1, 1), MakeNote("1", 4, 1, 3), MakeNote("g", 3, 1, 9)});
  StartPlay();
  PlayFrame(0);
  PlayFrame(180);
  EXPECT_DOUBLE_EQ(ComboPopupX, 252 + 180 + NoteHalfW) << "the judge put it over the \"1\"";
  PlayFrame(200);
  EXPECT_DOUBLE_EQ(ComboPopupX, 455.0);
}

// --- The pop-up -----------------------------------------------------------------------------------

// Combo 7 at (1000.3, 500.15), drawn at scale 1 of the design space: the caption of 201 x 51 and
// one digit cell of 31 x 40, the group 232 wide centred on the point.
TEST_F(HitEffectsTest, PopupShrinksFromOnePointSixToOneAndReturnsToOnePointOneFive) {
  DisplayScale = 1.0;
  DisplayOffsetY = 0.0;
  ComboCount = 7;
  ComboPopupX = 1000.3;
  ComboPopupY = 500.15;
  ComboPopupTimer = 60;
  const struct {
    const char* scale;
    std::vector<std::string> draws;
  } frames[] = {
      {"1.6", {Rect(814, 460, 1136, 541, "_graphic/max_font.png"), Rect(1136, 460, 1185, 524, Cell("max_number", 7))}},
      {"1.45", {Rect(832, 463, 1123, 537, "_graphic/max_font.png"), Rect(1123, 463, 1168, 521, Cell("max_number", 7))}},
      {"1.3", {Rect(849, 467, 1110, 533, "_graphic/max_font.png"), Rect(1110, 467, 1151, 519, Cell("max_number", 7))}},
      {"1.15", {Rect(866, 471, 1098, 530, "_graphic/max_font.png"), Rect(1098, 471, 1133, 517, Cell("max_number", 7))}},
      {"1.0", {Rect(884, 475, 1085, 526, "_graphic/max_font.png"), Rect(1085, 475, 1116, 515, Cell("max_number", 7))}},
      {"1.15 again", {Rect(866, 471, 1098, 530, "_graphic/max_font.png"), Rect(1098, 471, 1133, 517, Cell("max_number", 7))}},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.scale);
    ClearRecordedCalls();
    DrawComboPopup();
    std::vector<std::string> draws;
    for (const std::string& d : DrawsOf("max_")) draws.push_back(d);
    EXPECT_EQ(draws, f.draws);
  }
  EXPECT_EQ(ComboPopupTimer, 54);
}

TEST_F(HitEffectsTest, PopupOfThreeDigitsIsCentredOnItsPointAndEndsWithItsTimer) {
  DisplayScale = 1.0;
  DisplayOffsetY = 0.0;
  ComboCount = 123;
  ComboPopupX = 1000.3;
  ComboPopupY = 500.15;
  ComboPopupTimer = 56;  // scale 1: the group is 201 + 3 x 31 = 294 wide, 147 each side
  DrawComboPopup();
  EXPECT_EQ(DrawsOf("max_"), (std::vector<std::string>{
                                 Rect(853, 475, 1054, 526, "_graphic/max_font.png"),
                                 Rect(1054, 475, 1085, 515, Cell("max_number", 1)),
                                 Rect(1085, 475, 1116, 515, Cell("max_number", 2)),
                                 Rect(1116, 475, 1147, 515, Cell("max_number", 3)),
                             }));
  ComboPopupTimer = 1;
  DrawComboPopup();
  ClearRecordedCalls();
  DrawComboPopup();
  EXPECT_TRUE(DrawsOf("max_").empty());
  EXPECT_EQ(ComboPopupTimer, 0);
}

struct PlaceCase {
  const char* name;
  NoteRecord note;
  double x;
  double y;
};

class PlacePopupTest : public EffectsFixture, public ::testing::WithParamInterface<PlaceCase> {};

// The note's own measure decides the half, whatever pair is shown (here measures 9 and 10).
TEST_P(PlacePopupTest, PopupGoesOverTheNoteInTheHalfOfItsMeasuresParity) {
  const PlaceCase& c = GetParam();
  NoteTable[0] = c.note;
  SelectedMeasure = 9;
  ComboPopupX = ComboPopupY = 1.0;
  PlaceComboPopupAtNote(0);
  EXPECT_DOUBLE_EQ(ComboPopupX, c.x);
  EXPECT_DOUBLE_EQ(ComboPopupY, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, PlacePopupTest,
    ::testing::Values(PlaceCase{"OddMeasureUpper", MakeNote("2", 2, 3, 5), 657, 231 - 51},
                      PlaceCase{"EvenMeasureLower", MakeNote("2", 1, 4, 5), 1266, 621 - 51},
                      PlaceCase{"NegativeOddMeasureLower", MakeNote("2", 1, -1, 5), 1266, 621 - 51},
                      PlaceCase{"ChainNodeRowOffset", MakeNote("b", 3, 1, 5), 657, 123 - 51},
                      PlaceCase{"LastCellLeavesIt", MakeNote("2", 2, 3, 17), 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Other screens --------------------------------------------------------------------------------

// While the select screen shows, the judge still hits notes, but nothing of the effects advances;
// back in the viewer the first frame makes up the missed running steps.
TEST_F(HitEffectsTest, EffectsStandStillOnTheSelectScreenAndCatchUpOnReturn) {
  SetNotes({MakeNote("2", 1, 1, 1), MakeNote("1", 3, 1, 4), MakeNote("3", 1, 1, 9)});
  StartPlay();
  PlayFrame(0);
  PlayFrame(50);
  ScreenState = ScreenSelect;
  for (int pos = 100; pos <= 600; pos += 100) PlayFrame(pos);
  EXPECT_EQ(ComboCount, 2) << "the \"1\" at 270 was hit, no step was counted";
  EXPECT_EQ(ComboPopupTimer, 60);
  EXPECT_EQ(UpperLongLanes[0].frame, 1);
  EXPECT_EQ(FlashSlots[0].frame, 0);
  ScreenState = ScreenViewer;
  PlayFrame(600);
  EXPECT_EQ(ComboCount, 2 + 6) << "600 ticks gathered: six steps at once";
  EXPECT_EQ(FlashSlots[0].frame, 1);
  EXPECT_EQ(ComboPopupTimer, 59);
}

}  // namespace
