// Shared set-up of the screen, key and select tests: the viewer state as start-up leaves it, on a
// 4:3 screen of 960 x 720 (DisplayScale 0.5, DisplayOffsetY 90), in a fresh working directory.
// Everything lives in an anonymous namespace: each test file gets its own copy.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pattern/records.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/recording.h"
#include "tests/support/temp_folder.h"
#include "tests/viewer/state_reset.h"
#include "viewer/config.h"
#include "viewer/effects.h"
#include "viewer/keys.h"
#include "viewer/notice.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/select.h"
#include "viewer/skin.h"
#include "viewer/startup.h"

namespace {

constexpr int TestHeaderFont = 101;
constexpr int TestTextFont = 102;
constexpr int TestPanelFont = 103;
constexpr int TestPanelTitleFont = 104;
constexpr long long WhiteColor = 0xFFFFFF;

// Loads path on the recording backend as an image of the given size.
inline ImageRecord FakeImage(const std::string& path, int width, int height) {
  SetFakeImageSize(path, width, height);
  return ImageRecord{LoadGraph(path), width, height};
}

// One recorded call as "Op arg arg ... |text".
inline std::string Describe(const RecordedCall& call) {
  std::string out = call.op;
  for (long long arg : call.args) out += " " + std::to_string(arg);
  if (!call.text.empty()) out += " |" + call.text;
  return out;
}

// Descriptions of every recorded call (ops empty) or of the calls named op.
inline std::vector<std::string> Described(const std::string& op = "") {
  std::vector<std::string> out;
  for (const RecordedCall& call : RecordedCalls())
    if (op.empty() || call.op == op) out.push_back(Describe(call));
  return out;
}

// The texts drawn, in order.
inline std::vector<std::string> DrawnTexts() {
  std::vector<std::string> out;
  for (const RecordedCall& call : RecordedCallsOf("DrawTextWithFont")) out.push_back(call.text);
  return out;
}

// The DrawTextWithFont call that drew text, as "x y color font"; "" when none did.
inline std::string TextCall(const std::string& text) {
  for (const RecordedCall& call : RecordedCallsOf("DrawTextWithFont"))
    if (call.text == text)
      return std::to_string(call.args[0]) + " " + std::to_string(call.args[1]) + " " +
             std::to_string(call.args[2]) + " " + std::to_string(call.args[3]);
  return "";
}

// The texts drawn at screen point (x, y).
inline std::vector<std::string> TextsAt(int x, int y) {
  std::vector<std::string> out;
  for (const RecordedCall& call : RecordedCallsOf("DrawTextWithFont"))
    if (call.args[0] == x && call.args[1] == y) out.push_back(call.text);
  return out;
}

class ViewerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work_.Enter("corvana-viewer"));
    folder_ = work_.path();
    ResetRecording();
    SetFakeProgramPath(folder_ + "/corvana-lisk");
    ResetViewerState();

    // Beyond the start values: the 4:3 screen, test fonts and skin, no music, the pattern reset's
    // tables and a list of no entries, no notice bar unless a test posts one.
    ScreenWidth = 960.0;
    ScreenHeight = 720;
    DisplayScale = 0.5;
    DisplayOffsetY = 90.0;
    HeaderFont = TestHeaderFont;
    TextFont = TestTextFont;
    PanelFont = TestPanelFont;
    PanelTitleFont = TestPanelTitleFont;

    BackgroundGraph = FakeImage("_graphic/_null.png", 64, 36);
    PreviewGraph = FakeImage("_graphic/_null.png", 64, 36);
    NullImage = FakeImage("_graphic/_null.png", 64, 36);
    LaneBase1Image = FakeImage("_graphic/base_1.png", 1920, 1080);
    LaneBase2Image = FakeImage("_graphic/base_2.png", 1920, 1080);
    LaneBaseMeasureImage = FakeImage("_graphic/base_measure1.png", 1920, 1080);
    HeaderGraph = FakeImage("_graphic/header.png", 1000, 90);
    HelpImage = FakeImage("_graphic/help.png", 1920, 1080);
    EdgeFlashImage = FakeImage("_graphic/edgeflash.png", 120, 400);
    LineImage = FakeImage("_graphic/line.png", 7, 400);
    LineGraphImage = FakeImage("_graphic/linegraph.png", 300, 410);
    BgaGraph = FakeImage("_graphic/_null.png", 64, 36);
    BgmSound = -1;

    // PlayHeader and the tables as the pattern reset leaves them, with the starting tempo 120.
    PlayHeader.measureScale = 1.0;
    PlayHeader.level = PlayHeader.totalCombo = PlayHeader.theoreticalScore = 1;
    PlayHeader.bpm = 120.0;
    PlayHeader.creator = "Unknown";
    for (NoteRecord& note : NoteTable) note = NoteRecord{0, 0, "-", 0, 0, 0, 0, 0, 1, 0};
    for (BpmChange& change : BpmTable) change = BpmChange{-1.0, 0, 0, 0, 0, 0};
    BpmTable[0] = BpmChange{120.0, 1.0, 2.0, 1.0, 0.0, 0.0};
    PatternFileNames[0] = "-";
    LastPatternIndex = -1;
    NoticeExpiry = -1;
    ClearRecordedCalls();
  }

  void TearDown() override {
    work_.Leave();
    // Other suites of this program draw with the default transform.
    ScreenWidth = 0.0;
    ScreenHeight = 0;
    DisplayScale = 1.0;
    DisplayOffsetY = 0.0;
  }

  // Writes a file under the working directory (folders created as needed).
  void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::path full = std::filesystem::path(folder_) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
  }

  // One frame of keys: the listed keys down, all others up; returns HandleKeyInput's result.
  int PressKeys(const std::vector<int>& down) {
    SetFakeKeys(down);
    return HandleKeyInput();
  }

  // One whole frame as the frame loop runs it: count, keys, drawing.
  int RunFrame(const std::vector<int>& down) {
    ++FrameCount;
    int result = PressKeys(down);
    if (result == 0) DrawScreenFrame();
    return result;
  }

  test_support::TempWorkFolder work_;
  std::string folder_;
};

}  // namespace
