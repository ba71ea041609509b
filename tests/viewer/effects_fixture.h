// Shared set-up of the judge and hit-effect tests: the viewer of screen_fixture.h with the effect
// skin at odd sizes (so every integer half shows), four hand-clap handles, the effect records at
// rest and a play running whose clock each test moves. Everything lives in an anonymous namespace.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "screen_fixture.h"
#include "tests/support/note_maker.h"
#include "viewer/judge.h"
#include "viewer/viewer_screen.h"

namespace {

constexpr int Clap0 = 61, Clap1 = 62, Clap2 = 63, Clap3 = 64;

// Half sizes of the skin below, as the code takes them.
constexpr int NoteHalfW = 45, NoteHalfH = 30;  // note_1_normal 91 x 61
constexpr int LineHalfW = 3;                   // line.png 7 wide
constexpr int CaptionW = 201, CaptionH = 51;   // max_font.png
constexpr int DigitW = 31, DigitH = 40;        // max_number.png cells

// A note on a line of `divisions` cells (17 unless given).
inline NoteRecord MakeNote(const char* kind, int lane, int measure, int step, int divisions = 17) {
  return test_support::MakeNote(kind, lane, measure, step, divisions);
}

class EffectsFixture : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    NoteNormalImage = FakeImage("_graphic/note_1_normal.png", 91, 61);
    FlashSheet = FakeSheet("_graphic/a_flash.png", 644, 484);                  // cells 161 x 121
    FlashRepeatSheet = FakeSheet("_graphic/a_flash_repeat.png", 600, 400);      // 150 x 100
    FlashRepeatStartSheet = FakeSheet("_graphic/a_flash_repeatstart.png", 520, 364);  // 130 x 91
    FlashLongSheet = FakeSheet("_graphic/a_flash_long.png", 404, 404);          // 101 x 101
    FlashLongStartSheet = FakeSheet("_graphic/a_flash_longstart.png", 484, 484);  // 121 x 121
    FlashDragLongSheet = FakeSheet("_graphic/a_flash_draglong.png", 324, 324);  // 81 x 81
    MaxFontImage = FakeImage("_graphic/max_font.png", CaptionW, CaptionH);
    SetFakeImageSize("_graphic/max_number.png", DigitW * 10, DigitH);
    MaxNumberDigits = DigitStrip{};
    LoadDividedGraph("_graphic/max_number.png", 10, 10, 1, DigitW, DigitH, MaxNumberDigits.digits);
    MaxNumberDigits.cellWidth = DigitW;
    MaxNumberDigits.cellHeight = DigitH;
    HandclapSounds[0] = Clap0;
    HandclapSounds[1] = Clap1;
    HandclapSounds[2] = Clap2;
    HandclapSounds[3] = Clap3;
    DrawHeaderOption = 0;  // keeps the recorded frames to the parts under test
    LineGraphEnabled = 0;
    EdgeFlashEnabled = 0;
    ClearRecordedCalls();
  }

  void TearDown() override {
    Playing = 0;
    for (int& sound : HandclapSounds) sound = -1;
    ViewerFixture::TearDown();
  }

  static AnimationSheet FakeSheet(const std::string& path, int width, int height) {
    SetFakeImageSize(path, width, height);
    return LoadAnimationSheet(path);
  }

  // Stores the notes from record 0 on; the record after them is free.
  static void SetNotes(const std::vector<NoteRecord>& notes) {
    for (size_t i = 0; i < notes.size(); ++i) NoteTable[i] = notes[i];
  }

  // Starts a play from the top as the space bar does (flags reset, effects inactive), stopping a
  // running one first.
  static void StartPlay() {
    if (Playing == 1) TogglePlay();
    TogglePlay();
    ASSERT_EQ(Playing, 1);
  }

  // Moves the clock so that ScrollPos is pos, with the sweep lines, BeatFrame16 and the shown
  // pair that the frame loop then has (whatever measureScale the test has set).
  static void SweepTo(int pos) {
    BpmTable[0] = BpmChange{120.0, 1.0, 2.0, 1.0, 0.0, static_cast<double>(pos)};
    BpmChangeIndex = 0;
    StartTime = GetMilliseconds();
    const double scale = PlayHeader.measureScale;
    PlayHeader.measureScale = 1.0;
    UpdatePlaybackClock();
    PlayHeader.measureScale = scale;
    SelectedMeasure = MeasureNow;
  }

  // One frame of a play with the sweep at pos: clock, drawing, judge.
  static void PlayFrame(int pos) {
    SweepTo(pos);
    DrawScreenFrame();
    if (Playing == 1) JudgePassedNotes();
  }

  // The judge alone with the sweep at pos.
  static void JudgeAt(int pos) {
    SweepTo(pos);
    JudgePassedNotes();
  }

  // Hand-clap handles played, in order (the music's start left out).
  static std::vector<long long> ClapsPlayed() {
    std::vector<long long> out;
    for (const RecordedCall& call : RecordedCallsOf("PlaySoundHandle"))
      if (call.args[0] >= Clap0 && call.args[0] <= Clap3) out.push_back(call.args[0]);
    return out;
  }

  // Drawn rectangles of the calls whose graph was loaded from a path containing `part`, as
  // "x1 y1 x2 y2 path".
  static std::vector<std::string> DrawsOf(const std::string& part) {
    std::vector<std::string> out;
    for (const RecordedCall& call : RecordedCallsOf("DrawGraphStretched")) {
      const std::string path = RecordedGraphPath(static_cast<int>(call.args[4]));
      if (path.find(part) == std::string::npos) continue;
      out.push_back(std::to_string(call.args[0]) + " " + std::to_string(call.args[1]) + " " +
                    std::to_string(call.args[2]) + " " + std::to_string(call.args[3]) + " " + path);
    }
    return out;
  }
};

}  // namespace
