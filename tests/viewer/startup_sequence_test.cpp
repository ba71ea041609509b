// Start-up order, splash frames, display geometry, fonts, start values and the frame loop's ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "pattern/records.h"
#include "platform/input.h"
#include "platform/recording.h"
#include "tests/support/temp_folder.h"
#include "viewer/keys.h"
#include "viewer/notice.h"
#include "viewer/playback.h"
#include "viewer/screen.h"
#include "viewer/select.h"
#include "viewer/effects.h"
#include "viewer/startup.h"

namespace {

// A fresh working directory that is also the program's folder, and the viewer state the start-up
// tests read put back to dirty values, so that start-up has to set each one itself.
class StartupTest : public ::testing::Test {
 protected:
  // The fake program path lies inside the work folder, so the config.ini written there is the one
  // start-up reads, and the skin paths it builds begin with folder_, as the first test's skin
  // prefetch shows.
  void SetUp() override {
    ASSERT_TRUE(work_.Enter("corvana-startup"));
    folder_ = work_.path();
    ResetRecording();
    SetFakeProgramPath(folder_ + "/corvana-lisk");

    ScreenWidth = -1.0;
    ScreenHeight = -1;
    DisplayScale = -1.0;
    DisplayOffsetY = -1.0;
    HeaderFont = TextFont = PanelFont = PanelTitleFont = -7;
    Playing = 0;
    MeasureNow = 0;
    EscLatch = UpDownLatch = MeasureKeyLatch = SpaceLatch = 0;
    ScreenshotLatch = OffsetKeyLatch = OptionKeyLatch = ReloadLatch = 0;
    LaneBaseMode = 0;
    HelpVisible = 0;
  }

  void TearDown() override {
    work_.Leave();
    // Other suites of this program draw with the default transform.
    ScreenWidth = 0.0;
    ScreenHeight = 0;
    DisplayScale = 1.0;
    DisplayOffsetY = 0.0;
  }

  // Binary mode keeps the \r\n line ends as written; the temporary stream is closed at the end of
  // the statement, before start-up reads the file.
  void WriteConfig(const std::string& text) { std::ofstream(folder_ + "/config.ini", std::ios::binary) << text; }

  test_support::TempWorkFolder work_;
  std::string folder_;
};

// One recorded call as "Op arg arg ... |text".
std::string Describe(const RecordedCall& call) {
  // A SetScreenMode call with arguments 960, 720, 32, 60 and no text gives "SetScreenMode 960 720
  // 32 60"; the " |text" part appears only when the text is not empty.
  std::string out = call.op;
  for (long long arg : call.args) out += " " + std::to_string(arg);
  if (!call.text.empty()) out += " |" + call.text;
  return out;
}

// Index of the first call at or after from whose description equals wanted; -1 when none.
int FindCall(const std::string& wanted, int from = 0) {
  // The whole description must match, arguments and text included; passing an earlier index as
  // from finds a later occurrence, such as the second splash frame's ClearDrawScreen searched from
  // the first PresentScreen.
  const auto& calls = RecordedCalls();
  for (int i = from; i < static_cast<int>(calls.size()); ++i)
    if (Describe(calls[i]) == wanted) return i;
  return -1;
}

int CountCalls(const std::string& op) { return static_cast<int>(RecordedCallsOf(op).size()); }

TEST_F(StartupTest, SettingsThenInitialisationThenTwoSplashFramesAroundResetSkinAndList) {
  // resolution=720 with aspect=4 gives a 960 x 720 mode; the fake clock of 5000 ms becomes the FPS
  // timer start, and the notice expiry of 8000 is 3000 ms past it.
  WriteConfig("resolution=720\r\naspect=4\r\n");
  SetFakeImageSize("_graphic/title.png", 1920, 1080);
  SetFakeImageSize("_graphic/_null.png", 8, 8);
  SetFakeMilliseconds(5000);

  ASSERT_EQ(InitializeViewer(), 0);

  // The platform calls of start-up itself, in order; the reset, skin and list add only loads.
  const std::set<std::string> ours = {"SetLogOutput", "SetRunInBackground", "ChangeWindowMode",
                                      "SetWindowCaption", "SetScreenMode", "InitializePlatform",
                                      "SetDrawTarget", "SetBilinearDrawing", "CreateFontToHandle",
                                      "ClearDrawScreen", "DrawGraphStretched", "DrawTextWithFont",
                                      "PresentScreen"};
  // Only start-up's own ops and the title picture's load and prefetch enter the trace; any other
  // PrefetchGraphs is the skin's and is cut to its count and first path, so the expectation need
  // not list the whole skin.
  std::vector<std::string> trace;
  int title = -1;
  for (const RecordedCall& call : RecordedCalls()) {
    if (call.op == "LoadGraph" && call.text == "_graphic/title.png") title = static_cast<int>(call.args[0]);
    const bool titleCall = (call.op == "LoadGraph" && call.text == "_graphic/title.png") ||
                           (call.op == "PrefetchGraphs" && call.text == "_graphic/title.png\n");
    // The skin's announcement, by its count and first path.
    if (call.op == "PrefetchGraphs" && !titleCall)
      trace.push_back("PrefetchGraphs " + std::to_string(call.args[0]) + " |" + call.text.substr(0, call.text.find('\n')));
    if (ours.count(call.op) || titleCall)
      trace.push_back(Describe(call));
  }
  ASSERT_GT(title, 0);
  const std::string t = std::to_string(title);
  const std::string text = std::to_string(TextFont);
  // Worked through: a 16:9 picture 960 wide is 540 rows tall, so centred in 720 rows it spans rows
  // 90 to 630. Each font is its 1080-row size halved by the 0.5 scale, e.g. the header's 48 x 36
  // becomes 24 x 18, and its last argument is the handle start-up stored in the matching global.
  const std::vector<std::string> expected = {
      "SetLogOutput 1",
      "SetRunInBackground 0",
      "ChangeWindowMode 1",
      "SetWindowCaption |Corvana Lisk 0.2.0001",
      "SetScreenMode 960 720 32 60",
      "InitializePlatform",
      "SetDrawTarget 0",
      "SetBilinearDrawing 1",
      "PrefetchGraphs 1 |_graphic/title.png\n",
      "PrefetchGraphs 56 |" + folder_ + "/_graphic/_null.png",
      "CreateFontToHandle 24 18 2 -1 -1 0 -1 " + std::to_string(HeaderFont),
      "CreateFontToHandle 15 9 2 -1 -1 0 -1 " + text,
      "CreateFontToHandle 18 18 2 -1 -1 0 -1 " + std::to_string(PanelFont),
      "CreateFontToHandle 36 18 2 -1 -1 0 -1 " + std::to_string(PanelTitleFont),
      "LoadGraph " + t + " |_graphic/title.png",
      "ClearDrawScreen",
      "DrawGraphStretched 0 90 960 630 " + t + " 0 |_graphic/title.png",
      "DrawTextWithFont 0 90 8947848 " + text + " |System Initializing...",
      "PresentScreen",
      "ClearDrawScreen",
      "DrawGraphStretched 0 90 960 630 " + t + " 0 |_graphic/title.png",
      "DrawTextWithFont 0 90 8947848 " + text + " |Get ckl file list...",
      "PresentScreen",
  };
  EXPECT_EQ(trace, expected);

  // The pattern reset (hand-clap sounds) and the skin come between the two splash frames, the
  // reset first; the title picture is released after the second frame.
  const int firstPresent = FindCall("PresentScreen");
  const int secondClear = FindCall("ClearDrawScreen", firstPresent);
  // The first LoadSound stands for the pattern reset, and the first load of _graphic/_null.png
  // stands for the skin.
  int firstSound = -1;
  for (int i = 0; i < static_cast<int>(RecordedCalls().size()); ++i)
    if (RecordedCalls()[i].op == "LoadSound") {
      firstSound = i;
      break;
    }
  int firstSkin = -1;
  for (int i = 0; i < static_cast<int>(RecordedCalls().size()); ++i)
    if (RecordedCalls()[i].op == "LoadGraph" && RecordedCalls()[i].text == "_graphic/_null.png") {
      firstSkin = i;
      break;
    }
  EXPECT_LT(firstPresent, firstSound);
  EXPECT_LT(firstSound, firstSkin);
  EXPECT_LT(firstSkin, secondClear);
  // Searching from secondClear picks the second frame's PresentScreen, so the release must follow
  // both frames, and the prefetch batch must end between that present and the release.
  const int release = FindCall("DeleteGraph " + t);
  EXPECT_GT(release, FindCall("PresentScreen", secondClear));
  // The prefetch batch ends after the list, before the title picture goes.
  const int batchEnd = FindCall("ReleasePrefetchedGraphs");
  EXPECT_GT(batchEnd, FindCall("PresentScreen", secondClear));
  EXPECT_LT(batchEnd, release);
  EXPECT_FALSE(IsGraphLive(title));

  EXPECT_EQ(NoticeText, "Welcome to Corvana Lisk. (Press 'F1' Help)");
  EXPECT_EQ(NoticeExpiry, 8000);
  EXPECT_EQ(FpsTimerStart, 5000);
  EXPECT_EQ(CountCalls("ProcessMessages"), 0);
}

// With no resolution or aspect the mode stays at 640 x 360; colormode=16 reaches SetScreenMode as
// its third argument, and each other setting reaches its call as 0 or 1.
TEST_F(StartupTest, ConfiguredLogBackgroundAndWindowSettingsArePassedOn) {
  WriteConfig("outputlog=0\r\nbackground=1\r\nwindowed=0\r\ncolormode=16\r\n");
  ASSERT_EQ(InitializeViewer(), 0);
  EXPECT_EQ(Describe(RecordedCallsOf("SetLogOutput").at(0)), "SetLogOutput 0");
  EXPECT_EQ(Describe(RecordedCallsOf("SetRunInBackground").at(0)), "SetRunInBackground 1");
  EXPECT_EQ(Describe(RecordedCallsOf("ChangeWindowMode").at(0)), "ChangeWindowMode 0");
  EXPECT_EQ(Describe(RecordedCallsOf("SetScreenMode").at(0)), "SetScreenMode 640 360 16 60");
}

struct GeometryCase {
  const char* config;  // nullptr: no config.ini
  int modeWidth;
  int modeHeight;
  double screenWidth;
  double scale;
  double offsetY;
  int titleY1;  // title picture from (0, titleY1) to (titleX2, titleY2); texts at (0, titleY1)
  int titleX2;
  int titleY2;
};

TEST_F(StartupTest, GeometryFollowsResolutionAndAspect) {
  // Of the aspects tried, only exactly 4 (written 4 or 4.0) and 10 add bars: 4 gives 960 x 720
  // with offset 90, and 10 at 1200 rows gives 1920 wide, scale 1 and offset just over 60. Others,
  // 4.0001, 4.5 and 3.99 included, are 16:9, so 720 rows give 1280 wide at scale 720/1080. The
  // mode truncates, 768 / 9 * 16 = 1365.33 to 1365 and 720.9 rows to 1281 x 720, and 1e300
  // saturates both values at INT_MAX.
  const GeometryCase cases[] = {
      {nullptr, 640, 360, 640.0, 1.0 / 3.0, 0.0, 0, 640, 360},
      {"resolution=720\r\naspect=4\r\n", 960, 720, 960.0, 0.5, 90.0, 90, 960, 630},
      {"resolution=720\r\naspect=4.0\r\n", 960, 720, 960.0, 0.5, 90.0, 90, 960, 630},
      {"resolution=1200\r\naspect=10\r\n", 1920, 1200, 1920.0, 1.0, 60.000014305114746, 60, 1920, 1140},
      {"resolution=900\r\naspect=10\r\n", 1440, 900, 1440.0, 0.75, 45.00001072883606, 45, 1440, 855},
      {"resolution=768\r\naspect=16\r\n", 1365, 768, 768.0 / 9 * 16, 768.0 / 1080, 0.0, 0, 1365, 768},
      {"resolution=1080\r\n", 1920, 1080, 1920.0, 1.0, 0.0, 0, 1920, 1080},
      {"resolution=720\r\naspect=4.0001\r\n", 1280, 720, 1280.0, 720.0 / 1080, 0.0, 0, 1280, 720},
      {"resolution=720\r\naspect=4.5\r\n", 1280, 720, 1280.0, 720.0 / 1080, 0.0, 0, 1280, 720},
      {"resolution=720\r\naspect=3.99\r\n", 1280, 720, 1280.0, 720.0 / 1080, 0.0, 0, 1280, 720},
      {"resolution=720.9\r\n", 1281, 720, 720.9 / 9 * 16, 720.9 / 1080, 0.0, 0, 1281, 720},
      {"resolution=1e300\r\n", INT_MAX, INT_MAX, 1e300 / 9 * 16, 1e300 / 1080, 0.0, 0, INT_MAX, INT_MAX},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "no config.ini");
    // Removing the file lets the nullptr case run with no config, and the recording and fakes are
    // set up again so each case's calls stand alone.
    std::filesystem::remove(folder_ + "/config.ini");
    if (c.config) WriteConfig(c.config);
    ResetRecording();
    SetFakeProgramPath(folder_ + "/corvana-lisk");
    // The picture is 100 x 100 here, yet the 720/aspect 4 case expects the same 0, 90, 960, 630
    // rectangle as the first test's 1920 x 1080 picture, so the stretch follows the screen
    // geometry alone.
    SetFakeImageSize("_graphic/title.png", 100, 100);

    ASSERT_EQ(InitializeViewer(), 0);
    const auto modes = RecordedCallsOf("SetScreenMode");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].args, (std::vector<long long>{c.modeWidth, c.modeHeight, 32, 60}));
    // ScreenHeight holds the integer mode height, while ScreenWidth keeps the fraction, e.g.
    // 1365.33 against a 1365 mode.
    EXPECT_EQ(ScreenHeight, c.modeHeight);
    EXPECT_DOUBLE_EQ(ScreenWidth, c.screenWidth);
    EXPECT_DOUBLE_EQ(DisplayScale, c.scale);
    EXPECT_DOUBLE_EQ(DisplayOffsetY, c.offsetY);

    const auto pictures = RecordedCallsOf("DrawGraphStretched");
    const auto texts = RecordedCallsOf("DrawTextWithFont");
    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    for (int frame = 0; frame < 2; ++frame) {
      EXPECT_EQ(pictures[frame].args[0], 0);
      EXPECT_EQ(pictures[frame].args[1], c.titleY1);
      EXPECT_EQ(pictures[frame].args[2], c.titleX2);
      EXPECT_EQ(pictures[frame].args[3], c.titleY2);
      EXPECT_EQ(texts[frame].args[0], 0);
      EXPECT_EQ(texts[frame].args[1], c.titleY1);
    }
  }
}

// Exact arithmetic gives (1200 - 1080) / 2 = 60; the expected value lies about 1.43e-5 above it
// and the lower bound rejects exactly 60, so the single-precision rounding must stay.
TEST_F(StartupTest, SixteenTenOffsetUsesTheSinglePrecisionFactor) {
  WriteConfig("resolution=1200\r\naspect=10\r\n");
  ASSERT_EQ(InitializeViewer(), 0);
  EXPECT_NEAR(DisplayOffsetY, 60.0000143051147, 1e-9);
  EXPECT_GT(DisplayOffsetY, 60.00001);
}

struct FontCase {
  const char* config;
  int sizes[4][2];  // HeaderFont, TextFont, PanelFont, PanelTitleFont: size and thickness
};

// Each size is the 1080-row size times DisplayScale, truncated: at 768 rows the scale is 0.711, so
// 36 and 18 give 25.6 and 12.8, recorded as 25 and 12. At 900 rows with aspect 10 the scale is
// 0.75, and 30 gives 22. With no config it is 1/3, and 48 x 36 gives 16 x 12.
TEST_F(StartupTest, FontsAreScaledDesignSizesTruncated) {
  const FontCase cases[] = {
      {nullptr, {{16, 12}, {10, 6}, {12, 12}, {24, 12}}},
      {"resolution=1080\r\n", {{48, 36}, {30, 18}, {36, 36}, {72, 36}}},
      {"resolution=768\r\n", {{34, 25}, {21, 12}, {25, 25}, {51, 25}}},
      {"resolution=900\r\naspect=10\r\n", {{36, 27}, {22, 13}, {27, 27}, {54, 27}}},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "no config.ini");
    std::filesystem::remove(folder_ + "/config.ini");
    if (c.config) WriteConfig(c.config);
    ResetRecording();
    SetFakeProgramPath(folder_ + "/corvana-lisk");

    ASSERT_EQ(InitializeViewer(), 0);
    const auto fonts = RecordedCallsOf("CreateFontToHandle");
    ASSERT_EQ(fonts.size(), 4u);
    const int handles[4] = {HeaderFont, TextFont, PanelFont, PanelTitleFont};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(fonts[i].text, "");  // the default face
      EXPECT_EQ(fonts[i].args, (std::vector<long long>{c.sizes[i][0], c.sizes[i][1], 2, -1, -1, 0, -1, handles[i]}))
          << "font " << i;
    }
  }
}

// When platform initialisation fails, RunViewer returns -1 right after InitializePlatform, with no
// fonts, pictures, sounds, frames or shutdown after it.
TEST_F(StartupTest, FailedInitialisationEndsWithMinusOneAndNothingElse) {
  SetFakeInitializeResult(-1);
  EXPECT_EQ(RunViewer(), -1);
  ASSERT_FALSE(RecordedCalls().empty());
  EXPECT_EQ(RecordedCalls().back().op, "InitializePlatform");
  for (const char* op : {"CreateFontToHandle", "LoadGraph", "ClearDrawScreen", "PresentScreen",
                         "LoadSound", "ProcessMessages", "ShutdownPlatform"})
    EXPECT_EQ(CountCalls(op), 0) << op;

  ResetRecording();
  SetFakeInitializeResult(-1);
  EXPECT_EQ(InitializeViewer(), -1);
}

TEST_F(StartupTest, StartValuesReplaceWhateverWasThere) {
  SelectedIndex = 4;
  ScreenState = ScreenSelect;
  SelectedMeasure = 12;
  CurrentPatternFile = "old.ckl";
  MusicStarted = 1;
  // Each option is first set opposite to its start value, so the checks below prove start-up
  // writes every one.
  DrawHeaderOption = BombOption = HandclapOption = DeleteObjectOption = 0;
  BlindOption = DrawFpsOption = 1;
  EdgeFlashEnabled = LineGraphEnabled = ComboPopupEnabled = 0;
  FrameParity = 1;
  FrameCount = 99;
  FpsSeconds = 3;
  FpsValue = 58.0;
  SetFakeMilliseconds(1234);

  ASSERT_EQ(InitializeViewer(), 0);
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_EQ(ScreenState, ScreenViewer);
  EXPECT_EQ(SelectedMeasure, 0);
  EXPECT_EQ(CurrentPatternFile, "");
  EXPECT_EQ(MusicStarted, 0);
  // The start values in this order are: header drawn, blind off, bomb, hand clap and object
  // deletion on, FPS read-out off, and edge flash, line graph and combo pop-up on.
  const unsigned char options[] = {DrawHeaderOption, BlindOption, BombOption, HandclapOption,
                                   DeleteObjectOption, DrawFpsOption, EdgeFlashEnabled,
                                   LineGraphEnabled, ComboPopupEnabled};
  const unsigned char expected[] = {1, 0, 1, 1, 1, 0, 1, 1, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(options[i], expected[i]) << "option " << i;
  EXPECT_EQ(FrameParity, 0);
  EXPECT_EQ(FrameCount, 0);
  EXPECT_EQ(FpsTimerStart, 1234);
  EXPECT_EQ(FpsSeconds, 0);
  EXPECT_EQ(FpsValue, 0.0);
  EXPECT_EQ(Playing, 0);
}

TEST_F(StartupTest, ClosedWindowEndsTheLoopWithZeroAfterShuttingDown) {
  // SetFakeQuitAfter(n) lets n frames run: ProcessMessages is called n + 1 times, the last one
  // reporting the closed window, so even 0 frames ends in exactly one shutdown as the last call.
  for (int frames : {0, 1, 3}) {
    SCOPED_TRACE(frames);
    ResetRecording();
    SetFakeProgramPath(folder_ + "/corvana-lisk");
    SetFakeQuitAfter(frames);

    EXPECT_EQ(RunViewer(), 0);
    EXPECT_EQ(FrameCount, frames);  // the FPS read-out is off, so nothing resets the count
    EXPECT_EQ(CountCalls("ProcessMessages"), frames + 1);
    EXPECT_EQ(CountCalls("ShutdownPlatform"), 1);
    EXPECT_EQ(RecordedCalls().back().op, "ShutdownPlatform");
    EXPECT_EQ(SelectedMeasure, 0);  // what the first frame showed: nothing played
  }
}

TEST_F(StartupTest, EscapeInTheViewerEndsBeforeThatFrameIsDrawn) {
  SetFakeKeys({KeyEscape});
  SetFakeQuitAfter(5);  // ends the test even when escape is not taken
  EXPECT_EQ(RunViewer(), 0);
  EXPECT_EQ(CountCalls("ProcessMessages"), 1);
  EXPECT_EQ(CountCalls("PresentScreen"), 2);  // the two splash frames only
  EXPECT_EQ(CountCalls("ShutdownPlatform"), 1);
  EXPECT_EQ(RecordedCalls().back().op, "ShutdownPlatform");
}

// The judge runs after the frame is presented, in every frame with a play going, the select
// screen's too: F2 during play shows the select screen, and the note that the sweep reaches in
// that frame still claps, after the select screen was presented.
TEST_F(StartupTest, JudgeRunsAfterThePresentWhateverScreenIsShown) {
  // A handclap.wav holding only a RIFF tag is placed in the program folder; the claps are
  // recognised below by the played sound's text ending in that name.
  std::filesystem::create_directories(folder_ + "/patterns");
  std::ofstream(folder_ + "/patterns/order.ckl", std::ios::binary)
      << "#title:Order;\r\n#bpm:120;\r\n#measure:1;\r\n#p:001:1:1-------1--------;\r\n";  // ticks 0, 720
  std::ofstream(folder_ + "/handclap.wav", std::ios::binary) << "RIFF";
  // Each entry is a frame with the milliseconds the fake clock advances and the keys held: frame
  // 5, 3010 ms after play started, passes chart time 0 by 10 ms, and frame 6 adds 1000 ms.
  SetFakeFrameScript({{0, {KeyF2}},          // 0: the select screen
                      {0, {}},               // 1
                      {0, {KeyReturn}},      // 2: loads the chart
                      {0, {}},               // 3
                      {0, {KeySpace}},       // 4: play; chart time 0 is 3000 ms later
                      {3010, {}},            // 5: the sweep reaches tick 0
                      {1000, {KeyF2}}});     // 6: the select screen; the sweep reaches tick 720
  // The run ends with the play still going and the select screen shown, so the second clap came
  // from a frame that drew the select screen.
  ASSERT_EQ(RunViewer(), 0);
  ASSERT_EQ(Playing, 1);
  EXPECT_EQ(ScreenState, ScreenSelect);

  // Per frame (counted from the ProcessMessages that starts it): claps, and whether the frame had
  // been presented before each clap.
  struct Clap {
    int frame;
    bool afterPresent;
  };
  std::vector<Clap> claps;
  // Starting at -1 makes the first ProcessMessages frame 0 and puts the splash presents in frame
  // -1, before any clap.
  int frame = -1;
  bool presented = false;
  for (const RecordedCall& call : RecordedCalls()) {
    if (call.op == "ProcessMessages") {
      ++frame;
      presented = false;
    } else if (call.op == "PresentScreen") {
      presented = true;
    } else if (call.op == "PlaySoundHandle" && call.text.ends_with("handclap.wav")) {
      claps.push_back({frame, presented});
    }
  }
  // There are two claps, one per note, each in the frame whose clock passes it and after that
  // frame's present; a combo of 2 shows both notes were judged.
  ASSERT_EQ(claps.size(), 2u);
  EXPECT_EQ(claps[0].frame, 5);
  EXPECT_EQ(claps[1].frame, 6);
  EXPECT_TRUE(claps[0].afterPresent);
  EXPECT_TRUE(claps[1].afterPresent);
  EXPECT_EQ(ComboCount, 2);
}

}  // namespace
