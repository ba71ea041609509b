// The viewer's key bindings: order, latches, clamps and notices.
#include <climits>
#include <string>
#include <vector>

#include "platform/input.h"
#include "screen_fixture.h"

namespace {

// PressKeys runs one frame with exactly the listed keys down; these tests expect it to return -1
// when Esc quits the viewer and 0 otherwise.
class KeysBindingsTest : public ViewerFixture {
 protected:
  // Presses keys for one frame, then releases every key for one frame.
  void Tap(const std::vector<int>& keys) {
    PressKeys(keys);
    // The all-released frame is needed because each binding group keeps a latch until all of its
    // keys are up; without it the next Tap would be ignored.
    PressKeys({});
  }
};

// Esc is checked first and ends the frame: F2, F8 and 1 in the same frame leave the screen,
// measure and header option unchanged.
TEST_F(KeysBindingsTest, EscQuitsTheViewerBeforeAnyOtherBinding) {
  EXPECT_EQ(PressKeys({KeyEscape, KeyF2, KeyF8, Key1}), -1);
  EXPECT_EQ(ScreenState, ScreenViewer);
  EXPECT_EQ(SelectedMeasure, 0);
  EXPECT_EQ(DrawHeaderOption, 1);
}

TEST_F(KeysBindingsTest, EscQuitsAlsoWhilePlaying) {
  Playing = 1;
  EXPECT_EQ(PressKeys({KeyEscape}), -1);
}

// From the select screen the first Esc only returns to the viewer; the viewer quits only on a
// fresh Esc after a frame with it released.
TEST_F(KeysBindingsTest, EscFromTheSelectScreenQuitsOnlyAfterANewPress) {
  ScreenState = ScreenSelect;
  EXPECT_EQ(PressKeys({KeyEscape}), 0);
  EXPECT_EQ(ScreenState, ScreenViewer);
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(PressKeys({KeyEscape}), 0);  // still held
  EXPECT_EQ(PressKeys({}), 0);
  EXPECT_EQ(PressKeys({KeyEscape}), -1);
}

TEST_F(KeysBindingsTest, UpAndDownCycleTheLaneBaseOncePerPress) {
  std::vector<int> modes;
  for (int i = 0; i < 4; ++i) {
    Tap({KeyUp});
    modes.push_back(LaneBaseMode);
  }
  // Up steps the mode 0 to 1 to 2 and back to 0; Down goes the other way.
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 0, 1}));

  LaneBaseMode = 0;
  modes.clear();
  for (int i = 0; i < 3; ++i) {
    Tap({KeyDown});
    modes.push_back(LaneBaseMode);
  }
  EXPECT_EQ(modes, (std::vector<int>{2, 1, 0}));

  // Held: one step. Both in one frame: UP only.
  for (int i = 0; i < 5; ++i) PressKeys({KeyUp});
  EXPECT_EQ(LaneBaseMode, 1);
  PressKeys({});
  // With Up and Down in one frame only Up applies, taking the mode from 1 to 2.
  PressKeys({KeyUp, KeyDown});
  EXPECT_EQ(LaneBaseMode, 2);
  PressKeys({KeyDown});  // UP released, DOWN still held: the latch holds
  EXPECT_EQ(LaneBaseMode, 2);
}

TEST_F(KeysBindingsTest, F1ShowsHelpWhileHeldAndF2OpensTheSelectScreen) {
  PressKeys({KeyF1});
  EXPECT_EQ(HelpVisible, 1);
  PressKeys({});
  EXPECT_EQ(HelpVisible, 0);
  // Key1 in the same frame as F2 still toggles the header option from 1 to 0.
  PressKeys({KeyF2, Key1});  // the remaining viewer bindings of that frame still run
  EXPECT_EQ(ScreenState, ScreenSelect);
  EXPECT_EQ(DrawHeaderOption, 0);
}

TEST_F(KeysBindingsTest, MeasureKeysStepAndClamp) {
  struct Case {
    int from;
    int key;
    int to;
  };
  // F8 and F6 add 1 and 2 and cap at 1000; F7 and F5 subtract 1 and 2 and floor at 1. Each clamp
  // works only in its own direction: from 1234, F7 gives 1233, and from -1, F8 gives 0.
  const Case cases[] = {
      {0, KeyF8, 1},       {0, KeyF6, 2},          {0, KeyF7, 1},         {0, KeyF5, 1},
      {999, KeyF6, 1000},  {999, KeyF8, 1000},     {-1, KeyF8, 0},        {-1, KeyF6, 1},
      {1234, KeyF8, 1000}, {1234, KeyF7, 1233},    {1234, KeyF5, 1232},   {5, KeyF5, 3},
      {3, KeyF5, 1},       {2, KeyF7, 1},          {998, KeyF6, 1000},    {997, KeyF6, 999},
      {-50, KeyF7, 1},     {INT_MIN, KeyF8, INT_MIN + 1}, {INT_MIN, KeyF6, INT_MIN + 2},
      {INT_MIN, KeyF5, 1}, {INT_MAX, KeyF7, INT_MAX - 1}, {INT_MAX, KeyF6, 1000},
  };
  for (const Case& c : cases) {
    SelectedMeasure = c.from;
    Tap({c.key});
    EXPECT_EQ(SelectedMeasure, c.to) << "from " << c.from << " key " << c.key;
  }
}

TEST_F(KeysBindingsTest, MeasureKeysFireOncePerPressFirstInOrder) {
  SelectedMeasure = 10;
  for (int i = 0; i < 4; ++i) PressKeys({KeyF8});
  EXPECT_EQ(SelectedMeasure, 11);
  PressKeys({KeyF7});  // F8 released but F7 down: the group's latch holds
  EXPECT_EQ(SelectedMeasure, 11);
  PressKeys({});
  // Only the first held key in the order F5, F6, F7, F8 fires. With F5 and F6, F5 gives 11 - 2 =
  // 9. With F6, F7 and F8, F6 gives 9 + 2 = 11.
  PressKeys({KeyF5, KeyF6});
  EXPECT_EQ(SelectedMeasure, 9);
  PressKeys({});
  PressKeys({KeyF6, KeyF7, KeyF8});
  EXPECT_EQ(SelectedMeasure, 11);
}

TEST_F(KeysBindingsTest, MeasureKeysDoNothingWhilePlaying) {
  Playing = 1;
  SelectedMeasure = -3;  // lead-in
  for (int key : {KeyF5, KeyF6, KeyF7, KeyF8}) Tap({key});
  EXPECT_EQ(SelectedMeasure, -3);
  // The latch was not taken: the first frame after the stop steps.
  Playing = 0;
  PressKeys({KeyF8});
  EXPECT_EQ(SelectedMeasure, -2);
}

TEST_F(KeysBindingsTest, ShiftTurnsF5AndF6IntoOffsetStepsButNotF7AndF8) {
  SelectedMeasure = 10;
  PlayHeader.offset = 0.5;
  SetFakeMilliseconds(1000);
  PressKeys({KeyLeftShift, KeyF5});
  EXPECT_EQ(SelectedMeasure, 10);
  EXPECT_DOUBLE_EQ(PlayHeader.offset, 0.48);
  EXPECT_EQ(NoticeText, "Change Offset (-0.02)");
  // The notice expires 3000 ms after the clock value of 1000.
  EXPECT_EQ(NoticeExpiry, 4000);
  PressKeys({});
  PressKeys({KeyLeftShift, KeyF6});
  EXPECT_DOUBLE_EQ(PlayHeader.offset, 0.5);
  EXPECT_EQ(NoticeText, "Change Offset (+0.02)");
  PressKeys({});
  PressKeys({KeyLeftShift, KeyF7});
  EXPECT_EQ(SelectedMeasure, 9);
  PressKeys({});
  PressKeys({KeyLeftShift, KeyF8});
  EXPECT_EQ(SelectedMeasure, 10);
  EXPECT_DOUBLE_EQ(PlayHeader.offset, 0.5);
}

TEST_F(KeysBindingsTest, OffsetStepsOncePerPressAlsoWhilePlaying) {
  Playing = 1;
  PlayHeader.offset = 0.0;
  for (int i = 0; i < 3; ++i) PressKeys({KeyLeftShift, KeyF5, KeyF6});
  // Shift with F5 and F6 held together steps the offset once, by -0.02, since F5 comes first.
  EXPECT_DOUBLE_EQ(PlayHeader.offset, -0.02);
  PressKeys({KeyF5, KeyF6});  // Shift released, keys held: the latch holds
  PressKeys({KeyLeftShift, KeyF6});
  EXPECT_DOUBLE_EQ(PlayHeader.offset, -0.02);
  PressKeys({});
  PressKeys({KeyLeftShift, KeyF6});
  EXPECT_DOUBLE_EQ(PlayHeader.offset, 0.0);
}

TEST_F(KeysBindingsTest, ShiftPressedWhileF5IsHeldAfterAMeasureStepStepsTheOffset) {
  SelectedMeasure = 10;
  PressKeys({KeyF5});
  EXPECT_EQ(SelectedMeasure, 8);
  // The offset keys keep their own latch, so the latch taken by the measure step on F5 does not
  // block them.
  PressKeys({KeyF5, KeyLeftShift});
  EXPECT_EQ(SelectedMeasure, 8);
  EXPECT_DOUBLE_EQ(PlayHeader.offset, -0.02);
}

TEST_F(KeysBindingsTest, RightShiftIsNoModifier) {
  SelectedMeasure = 10;
  PressKeys({KeyRightShift, KeyF5});
  EXPECT_EQ(SelectedMeasure, 8);
  EXPECT_DOUBLE_EQ(PlayHeader.offset, 0.0);
}

TEST_F(KeysBindingsTest, NumberKeysToggleTheOptionsWithTheirNotices) {
  struct Case {
    int key;
    unsigned char* option;
    const char* name;
  };
  const Case cases[] = {
      {Key1, &DrawHeaderOption, "Option 1 [Draw Header]"},
      {Key1 + 1, &BlindOption, "Option 2 [Blind Option]"},
      {Key1 + 2, &BombOption, "Option 3 [Bomb]"},
      {Key1 + 3, &HandclapOption, "Option 4 [Handclap]"},
      {Key1 + 4, &DeleteObjectOption, "Option 5 [Delete Object]"},
      {Key1 + 5, &DrawFpsOption, "Option 6 [Draw FPS]"},
  };
  SetFakeMilliseconds(200);
  for (const Case& c : cases) {
    *c.option = 1;
    Tap({c.key});
    EXPECT_EQ(*c.option, 0) << c.name;
    EXPECT_EQ(NoticeText, std::string(c.name) + " Disabled");
    // The expiry is 3000 ms after the clock value of 200.
    EXPECT_EQ(NoticeExpiry, 3200);
    Tap({c.key});
    EXPECT_EQ(*c.option, 1) << c.name;
    EXPECT_EQ(NoticeText, std::string(c.name) + " Enabled");
  }
}

TEST_F(KeysBindingsTest, OnlyTheLowestOptionKeyFiresAndSpareKeysHoldTheLatch) {
  // 1 and 3 together: option 1 only.
  PressKeys({Key1, Key1 + 2});
  EXPECT_EQ(DrawHeaderOption, 0);
  EXPECT_EQ(BombOption, 1);
  PressKeys({});

  // 7 held: no option key fires until every number key is up.
  PressKeys({Key1 + 6});
  EXPECT_TRUE(NoticeText.find("Option 1") != std::string::npos);  // unchanged notice
  // Because 7 is held, neither 1 nor 2 fires, even when pressed later; the latch stays until all
  // number keys are released.
  PressKeys({Key1 + 6, Key1});
  PressKeys({Key1 + 6, Key1 + 1});
  EXPECT_EQ(DrawHeaderOption, 0);
  EXPECT_EQ(BlindOption, 0);
  PressKeys({Key1});  // 7 released, 1 still held
  EXPECT_EQ(DrawHeaderOption, 0);
  PressKeys({});
  PressKeys({Key1});
  EXPECT_EQ(DrawHeaderOption, 1);
  PressKeys({});

  // Like 7, the keys 8, 9 and 0 toggle no option, but they still hold the latch so that 2 cannot
  // fire.
  for (int spare : {Key1 + 7, Key1 + 8, Key0}) {
    PressKeys({spare});
    PressKeys({spare, Key1 + 1});
    EXPECT_EQ(BlindOption, 0) << spare;
    PressKeys({});
  }
}

}  // namespace
