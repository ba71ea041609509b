// The frame as a whole and the viewer screen: order of drawing, background and movie, lane base,
// options, header texts, notice bar and help picture.
#include <climits>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/input.h"
#include "screen_fixture.h"

namespace {

class ScreenFrameTest : public ViewerFixture {};

// Turns a graph handle into the decimal text that Describe writes, so expected call strings can
// name handles handed out by the recording backend.
std::string H(int handle) { return std::to_string(handle); }

// Whether s is well-formed UTF-8 (no character cut short at its end).
bool IsWholeUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the character's length: below 0x80 is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4. Any other byte gives 0, such as a stray 10xxxxxx continuation byte. For
    // example, 0xE5 >> 4 is 0xE, so it starts a 3-byte character.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A lead byte whose length runs past the end means a character was cut short. That is exactly
    // what the header-cut test must catch.
    if (length == 0 || i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

TEST_F(ScreenFrameTest, FirstFrameAfterStartUpDrawsEveryItemInOrder) {
  SetFakeMilliseconds(500);
  NoticeText = "Welcome to Corvana Lisk. (Press 'F1' Help)";
  NoticeExpiry = 3000;

  EXPECT_EQ(DrawScreenFrame(), 0);

  // The fixture's reset leaves parity so that the first frame drawn sets it to 1.
  EXPECT_EQ(FrameParity, 1);
  const std::string line = H(LineImage.handle), trail = H(LineGraphImage.handle);
  std::vector<std::string> expected = {
      "ClearDrawScreen",
      // The placeholder fills the design rectangle, letter-boxed at y 90.
      "DrawGraphStretched 0 90 960 630 " + H(BackgroundGraph.handle) + " 1 |_graphic/_null.png",
      "DrawGraphStretched 0 90 960 630 " + H(LaneBaseMeasureImage.handle) + " 1 |_graphic/base_measure1.png",
      "DrawGraphStretched 0 90 500 135 " + H(HeaderGraph.handle) + " 1 |_graphic/header.png",
      "DrawTextWithFont 0 90 16777215 101 |/",
      "DrawTextWithFont 0 115 16777215 102 | Pattern / 小節数:1 / Level:1 / 総コンボ数:1 / 理論値：1 / "
      "オフセット：0.000",
      "DrawTextWithFont 3 136 16777215 102 |Measure:1",
      "DrawTextWithFont 838 607 16777215 102 |Measure:0",
      "DrawTextWithFont 3 607 16777215 102 |120BPM 0:0:000 [0.000sec]",
      // Upper trail ends at the centre of the line at x 0 (half of 7 is 3); the lower one is
      // mirrored and as high as line.png.
      "DrawGraphStretched -148 135 1 340 " + trail + " 1 |_graphic/linegraph.png",
      "DrawGraphCorners 151 384 1 384 1 584 151 584 " + trail + " 1 |_graphic/linegraph.png",
      "DrawGraphStretched 0 135 3 335 " + line + " 1 |_graphic/line.png",
      "DrawGraphStretched 0 384 3 584 " + line + " 1 |_graphic/line.png",
      "DrawFilledBox 0 375 960 390 0",
      "DrawTextWithFont 10 375 16777215 102 |Welcome to Corvana Lisk. (Press 'F1' Help)",
      "PresentScreen",
  };
  EXPECT_EQ(Described(), expected);
  EXPECT_EQ(UpperMeasure, 1);
  EXPECT_EQ(LowerMeasure, 0);
}

// Parity flips on every call to DrawScreenFrame, whatever ScreenState is. Starting from the reset,
// this gives 1, 0, 1, 0.
TEST_F(ScreenFrameTest, ParityAlternatesInEveryScreenState) {
  std::vector<int> parities;
  for (int state : {ScreenViewer, ScreenSelect, ScreenViewer, ScreenSelect}) {
    ScreenState = state;
    DrawScreenFrame();
    parities.push_back(FrameParity);
  }
  EXPECT_EQ(parities, (std::vector<int>{1, 0, 1, 0}));
}

// The help picture must come just before PresentScreen, so it covers everything else drawn that
// frame on both screens.
TEST_F(ScreenFrameTest, HelpPictureIsDrawnLastOverEveryScreen) {
  HelpVisible = 1;
  for (int state : {ScreenViewer, ScreenSelect}) {
    ClearRecordedCalls();
    ScreenState = state;
    DrawScreenFrame();
    std::vector<std::string> calls = Described();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "ClearDrawScreen");
    EXPECT_EQ(calls[calls.size() - 2],
              "DrawGraphStretched 0 90 960 630 " + H(HelpImage.handle) + " 1 |_graphic/help.png");
    EXPECT_EQ(calls.back(), "PresentScreen");
  }
  HelpVisible = 0;
  ClearRecordedCalls();
  DrawScreenFrame();
  for (const std::string& call : Described("DrawGraphStretched"))
    EXPECT_EQ(call.find("help.png"), std::string::npos) << call;
}

// Mode 0 picks the measure base and 1 picks base_1. Every other value tried, including 3 and -1,
// falls to base_2.
TEST_F(ScreenFrameTest, LaneBaseFollowsTheMode) {
  struct Case {
    int mode;
    const char* path;
  };
  for (const Case& c : {Case{0, "_graphic/base_measure1.png"}, Case{1, "_graphic/base_1.png"},
                        Case{2, "_graphic/base_2.png"}, Case{3, "_graphic/base_2.png"},
                        Case{-1, "_graphic/base_2.png"}}) {
    ClearRecordedCalls();
    LaneBaseMode = c.mode;
    DrawScreenFrame();
    std::vector<RecordedCall> graphs = RecordedCallsOf("DrawGraphStretched");
    ASSERT_GE(graphs.size(), 2u);
    EXPECT_EQ(graphs[1].text, c.path) << "mode " << c.mode;
    // Index 1 is used because index 0 is the background. The handle is compared with itself, so
    // only the position, size and last argument are checked.
    EXPECT_EQ(graphs[1].args, (std::vector<long long>{0, 90, 960, 630, graphs[1].args[4], 1}));
  }
}

// The movie replaces the background only when playing, hasBga and movieStarted are all set. When
// playing with hasBga but no started movie, no background is drawn at all, so the lane base comes
// first.
TEST_F(ScreenFrameTest, BackgroundOrMovieByPlayState) {
  struct Case {
    int playing;
    unsigned char hasBga;
    int movieStarted;
    int expectedHandle;  // first image drawn; the lane base when there is no background
  };
  const int bg = BackgroundGraph.handle, bga = BgaGraph.handle, base = LaneBaseMeasureImage.handle;
  for (const Case& c : {Case{0, 0, 0, bg}, Case{0, 1, 1, bg}, Case{1, 0, 1, bg}, Case{1, 1, 1, bga},
                        Case{1, 1, 0, base}}) {
    ClearRecordedCalls();
    Playing = c.playing;
    MusicStarted = 1;
    PlayHeader.hasBga = c.hasBga;
    MovieStarted = c.movieStarted;
    LastMoviePosition = 0;
    DrawScreenFrame();
    std::vector<RecordedCall> graphs = RecordedCallsOf("DrawGraphStretched");
    ASSERT_FALSE(graphs.empty());
    EXPECT_EQ(graphs[0].args[4], c.expectedHandle)
        << "playing " << c.playing << " hasBga " << int(c.hasBga) << " movieStarted " << c.movieStarted;
    EXPECT_EQ(graphs[0].args[0], 0);
    EXPECT_EQ(graphs[0].args[1], 90);
    EXPECT_EQ(graphs[0].args[2], 960);
    EXPECT_EQ(graphs[0].args[3], 630);
  }
}

// The movie's position went back from 5000 to 1000. Its frame is still drawn this time, then it is
// paused, MovieStarted drops to 0 and the new position is kept. TellMovie is read twice in that
// frame.
TEST_F(ScreenFrameTest, MovieThatWentBackIsPausedAfterItsFrameIsDrawn) {
  Playing = 1;
  MusicStarted = 1;
  PlayHeader.hasBga = 1;
  MovieStarted = 1;
  LastMoviePosition = 5000;
  SetFakeMoviePosition(BgaGraph.handle, 1000);

  DrawScreenFrame();

  EXPECT_EQ(RecordedCallsOf("DrawGraphStretched")[0].args[4], BgaGraph.handle);
  EXPECT_EQ(MovieStarted, 0);
  EXPECT_EQ(LastMoviePosition, 1000);
  EXPECT_EQ(Described("PauseMovie"), (std::vector<std::string>{"PauseMovie " + H(BgaGraph.handle)}));
  EXPECT_EQ(RecordedCallsOf("TellMovie").size(), 2u);
}

// Equal (5000) or later (5016) positions leave the movie running and record the new position.
TEST_F(ScreenFrameTest, MovieAtTheSameOrALaterPositionRunsOn) {
  Playing = 1;
  MusicStarted = 1;
  PlayHeader.hasBga = 1;
  for (int position : {5000, 5016}) {
    MovieStarted = 1;
    LastMoviePosition = 5000;
    SetFakeMoviePosition(BgaGraph.handle, position);
    DrawScreenFrame();
    EXPECT_EQ(MovieStarted, 1) << position;
    EXPECT_EQ(LastMoviePosition, position);
  }
  EXPECT_TRUE(RecordedCallsOf("PauseMovie").empty());
}

// With the header off, the FPS text stays at x 900, y 90 and shows FrameCount's value.
TEST_F(ScreenFrameTest, HeaderOptionOffHidesHeaderPictureAndTextsButNotTheFps) {
  DrawHeaderOption = 0;
  DrawFpsOption = 1;
  FrameCount = 7;
  DrawScreenFrame();
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"FPS:7"}));
  EXPECT_EQ(TextCall("FPS:7"), "900 90 16777215 102");
  for (const std::string& call : Described("DrawGraphStretched"))
    EXPECT_EQ(call.find("header.png"), std::string::npos) << call;
}

TEST_F(ScreenFrameTest, HeaderShowsTheLoadedPattern) {
  PlayHeader.title = "Song";
  PlayHeader.artist = "Band";
  PlayHeader.pattern = "Hard";
  // A measureScale of 2.75 shows as 小節数:3 in the second header line.
  PlayHeader.measureScale = 2.75;
  PlayHeader.level = 12;
  PlayHeader.totalCombo = 345;
  PlayHeader.theoreticalScore = 1000000;
  PlayHeader.offset = -0.125;
  DrawScreenFrame();
  EXPECT_EQ(TextsAt(0, 90), (std::vector<std::string>{"Song/Band"}));
  EXPECT_EQ(TextCall("Song/Band"), "0 90 16777215 101");
  EXPECT_EQ(TextsAt(0, 115), (std::vector<std::string>{
                                 "Hard Pattern / 小節数:3 / Level:12 / 総コンボ数:345 / 理論値：1000000 / "
                                 "オフセット：-0.125"}));
}

// Pattern names of 190 to 250 bytes push the full line across 255 bytes, at points that fall
// inside the tail's multi-byte characters. The drawn text must be a prefix of the full line, whole
// UTF-8, and at most 255 bytes.
TEST_F(ScreenFrameTest, HeaderLine2IsCutAtACharacterBoundaryWithin255Bytes) {
  const std::string tail = " Pattern / 小節数:1 / Level:1 / 総コンボ数:1 / 理論値：1 / オフセット：0.000";
  for (int n = 190; n <= 250; ++n) {
    ClearRecordedCalls();
    PlayHeader.pattern = std::string(n, 'a');
    DrawScreenFrame();
    std::vector<std::string> texts = TextsAt(0, 115);
    ASSERT_EQ(texts.size(), 1u);
    const std::string full = PlayHeader.pattern + tail;
    EXPECT_LE(texts[0].size(), 255u) << n;
    EXPECT_TRUE(IsWholeUtf8(texts[0])) << n;
    EXPECT_EQ(full.compare(0, texts[0].size(), texts[0]), 0) << n;
    // Nothing more is cut than the character that does not fit.
    EXPECT_GT(texts[0].size() + 3, std::min<size_t>(full.size(), 255)) << n;
  }
}

// With SweepX1 at -720 during play, the only DrawGraphCorners call is the edge flash. Neither
// line.png nor linegraph.png is drawn.
TEST_F(ScreenFrameTest, BlindOptionHidesSweepLinesButNotTheEdgeWarnings) {
  BlindOption = 1;
  Playing = 1;
  MusicStarted = 1;
  SweepX1 = -720.0;
  DrawScreenFrame();
  for (const RecordedCall& call : RecordedCalls()) {
    EXPECT_NE(call.text, "_graphic/line.png");
    EXPECT_NE(call.text, "_graphic/linegraph.png");
  }
  EXPECT_EQ(RecordedCallsOf("DrawGraphCorners").size(), 1u);
  EXPECT_EQ(RecordedCallsOf("DrawGraphCorners")[0].text, "_graphic/edgeflash.png");
}

// The expiry is inclusive: the notice shows at exactly 4000 ms and is gone at 4001.
TEST_F(ScreenFrameTest, NoticeShowsUpToAndIncludingItsExpiry) {
  NoticeText = "Hello";
  NoticeExpiry = 4000;
  SetFakeMilliseconds(4000);
  DrawScreenFrame();
  EXPECT_EQ(Described("DrawFilledBox"), (std::vector<std::string>{"DrawFilledBox 0 375 960 390 0"}));
  EXPECT_EQ(TextCall("Hello"), "10 375 16777215 102");

  ClearRecordedCalls();
  SetFakeMilliseconds(4001);
  DrawScreenFrame();
  EXPECT_TRUE(RecordedCallsOf("DrawFilledBox").empty());
  EXPECT_EQ(TextCall("Hello"), "");
}

// The notice is still unexpired at 4000, yet nothing of it is drawn while the select screen is up.
TEST_F(ScreenFrameTest, NoticeBarIsNotDrawnOverTheSelectScreen) {
  NoticeText = "Hello";
  NoticeExpiry = 4000;
  ScreenState = ScreenSelect;
  DrawScreenFrame();
  EXPECT_EQ(TextCall("Hello"), "");
}

// F1 and F2 in one frame turn help on and enter the select screen. The select screen does not read
// F1, so help stays on over it through later frames. Only after Escape returns to the viewer does
// the next frame, with F1 up, turn help off.
TEST_F(ScreenFrameTest, HelpHeldWhileEnteringTheSelectScreenStaysUntilTheViewerReadsF1) {
  RunFrame({KeyF1, KeyF2});
  EXPECT_EQ(ScreenState, ScreenSelect);
  for (int frame = 0; frame < 3; ++frame) {
    ClearRecordedCalls();
    RunFrame({});  // F1 released, but only the viewer reads it
    EXPECT_EQ(HelpVisible, 1);
    EXPECT_EQ(Described("DrawGraphStretched").back(),
              "DrawGraphStretched 0 90 960 630 " + H(HelpImage.handle) + " 1 |_graphic/help.png");
  }
  RunFrame({KeyEscape});
  EXPECT_EQ(ScreenState, ScreenViewer);
  ClearRecordedCalls();
  RunFrame({});
  EXPECT_EQ(HelpVisible, 0);
  for (const std::string& call : Described("DrawGraphStretched"))
    EXPECT_EQ(call.find("help.png"), std::string::npos) << call;
}

// The music starts once the clock reaches StartTime (1000 at 1000 ms).
TEST_F(ScreenFrameTest, ViewerScreenStartsTheMusicWhenItIsDue) {
  BgmSound = 77;
  Playing = 1;
  StartTime = 1000.0;
  SetFakeMilliseconds(1000);
  DrawScreenFrame();
  EXPECT_EQ(MusicStarted, 1);

  // The select screen holds a due start back.
  MusicStarted = 0;
  // With MusicStarted cleared and the select screen up, the same due start is not made.
  ScreenState = ScreenSelect;
  DrawScreenFrame();
  EXPECT_EQ(MusicStarted, 0);
}

}  // namespace
