// Drawing of the select screen in both modes, the list rebuild and the loading screen.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/input.h"
#include "screen_fixture.h"

namespace {

// Green marks the selected entry and the panel lines, and grey marks the other entries. 0x00FF00
// is the 65280 written in the TextCall strings below.
constexpr long long GreenColor = 0x00FF00;
constexpr long long GreyColor = 0x999999;

class SelectScreenTest : public ViewerFixture {
 protected:
  // Every test starts on the select screen.
  void SetUp() override {
    ViewerFixture::SetUp();
    ScreenState = ScreenSelect;
  }

  void List(const std::vector<std::string>& names) {
    // Unlike the key tests, only the names are listed; no pattern files are written. "-" ends the
    // list.
    for (size_t i = 0; i < names.size(); ++i) PatternFileNames[i] = names[i];
    PatternFileNames[names.size()] = "-";
    LastPatternIndex = static_cast<int>(names.size()) - 1;
  }

  // The list's label calls ("x y color |label"), drawn at x 15 (screen 7) in TextFont.
  std::vector<std::string> Labels() {
    std::vector<std::string> out;
    // Screen x 7 together with TestTextFont picks out the list labels and leaves out the panel
    // texts.
    for (const RecordedCall& call : RecordedCallsOf("DrawTextWithFont"))
      if (call.args[0] == 7 && call.args[3] == TestTextFont)
        out.push_back(std::to_string(call.args[1]) + " " + std::to_string(call.args[2]) + " |" + call.text);
    return out;
  }
};

TEST_F(SelectScreenTest, LabelsAreTheNamesUpToTheirFirstDot) {
  List({"a.b.ckl", "noext", ".x.ckl", "Song.CKL"});
  SelectedIndex = 1;
  DrawScreenFrame();
  const std::string green = std::to_string(GreenColor), grey = std::to_string(GreyColor);
  // Labels end before the first dot, so ".x.ckl" gives an empty label. The selected entry 1 sits
  // at y 342, and entries are 18 screen pixels apart.
  EXPECT_EQ(Labels(), (std::vector<std::string>{
                          "324 " + grey + " |a",
                          "342 " + green + " |noext",
                          "360 " + grey + " |",
                          "378 " + grey + " |Song",
                      }));
}

TEST_F(SelectScreenTest, SelectedEntryStandsAtY504AndEveryEntryIsDrawn) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("p" + std::to_string(i) + ".ckl");
  List(names);
  SelectedIndex = 14;
  // With 14 selected, entry i sits at design y 504 + 36 x (i - 14) and is drawn at half that plus
  // 90, so entry 29 at 1044 lands at 612. Entries below the screen are still drawn.
  DrawScreenFrame();
  std::vector<std::string> labels = Labels();
  ASSERT_EQ(labels.size(), 40u);
  EXPECT_EQ(labels[0], "90 " + std::to_string(GreyColor) + " |p0");     // design y 0
  EXPECT_EQ(labels[14], "342 " + std::to_string(GreenColor) + " |p14");  // design y 504
  EXPECT_EQ(labels[29], "612 " + std::to_string(GreyColor) + " |p29");   // design y 1044
  EXPECT_EQ(labels[39], "792 " + std::to_string(GreyColor) + " |p39");   // below the screen
}

TEST_F(SelectScreenTest, ListWithoutAnEndEntryStopsAtTheTableEnd) {
  // With no "-" anywhere, drawing stops only after all MaxPatternFiles entries.
  for (std::string& name : PatternFileNames) name = "x.ckl";
  DrawScreenFrame();
  EXPECT_EQ(Labels().size(), static_cast<size_t>(MaxPatternFiles));
}

TEST_F(SelectScreenTest, DirectModeDrawsPreviewListAndPanel) {
  List({"a.ckl"});
  SelectHeader.genre = "Pop";
  SelectHeader.title = "Title";
  SelectHeader.artist = "Artist";
  SelectHeader.creator = "Maker";
  SelectHeader.pattern = "Hard";
  SelectHeader.level = 12;
  DrawScreenFrame();
  const std::string green = std::to_string(GreenColor);
  // Each translucent part is wrapped in blend 128 and a reset. Panel lines go down 20 at a time
  // from y 510, with a 40 gap after the title. The creator and pattern lines are formatted around
  // their fields.
  EXPECT_EQ(Described(), (std::vector<std::string>{
                             "ClearDrawScreen",
                             "SetDrawBlendMode 1 128",
                             // PreviewGraph at its own 64 x 36 design size.
                             "DrawGraphStretched 0 90 32 108 " + std::to_string(PreviewGraph.handle) +
                                 " 1 |_graphic/_null.png",
                             "SetDrawBlendMode 0 255",
                             "DrawTextWithFont 7 342 " + green + " 102 |a",
                             "SetDrawBlendMode 1 128",
                             "DrawFilledBox 320 510 960 630 0",
                             "SetDrawBlendMode 0 255",
                             "DrawTextWithFont 320 510 " + green + " 103 |Pop",
                             "DrawTextWithFont 320 530 " + green + " 104 |Title",
                             "DrawTextWithFont 320 570 " + green + " 103 |Artist",
                             "DrawTextWithFont 320 590 " + green + " 103 |Ckl File by Maker",
                             "DrawTextWithFont 320 610 " + green + " 103 |Hard Pattern / Lv12",
                             "PresentScreen",
                         }));
}

TEST_F(SelectScreenTest, CachedModeStretchesTheSelectedEntrysPreview) {
  List({"a.ckl", "b.ckl"});
  ViewerConfig.loadpreviewatonce = 1;
  HeaderCache[0].previewGraph = NullImage.handle;
  HeaderCache[1].previewGraph = FakeImage("patterns/b.png", 200, 100).handle;
  SelectedIndex = 1;
  ClearRecordedCalls();
  DrawScreenFrame();
  std::vector<std::string> calls = Described();
  // calls[0] is the screen clear.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1], "SetDrawBlendMode 1 128");
  // In cached mode, the selected entry's 200 x 100 picture is stretched over the whole area from
  // (0, 90) to (960, 630).
  EXPECT_EQ(calls[2], "DrawGraphStretched 0 90 960 630 " + std::to_string(HeaderCache[1].previewGraph) +
                          " 1 |patterns/b.png");
  EXPECT_EQ(calls[3], "SetDrawBlendMode 0 255");
}

TEST_F(SelectScreenTest, SettingsChoosePreviewAndPanel) {
  List({"a.ckl"});
  struct Case {
    unsigned char graphic, panel, atOnce;
    bool preview, box;
  };
  // In these cases, the preview is drawn only when loadgraphicforselect and loadpreviewforselect
  // are both on with loadpreviewatonce off. The panel box and its creator line follow
  // loadpreviewforselect.
  for (const Case& c : {Case{1, 1, 0, true, true}, Case{0, 1, 0, false, true}, Case{0, 1, 1, false, true},
                        Case{1, 0, 0, false, false}, Case{1, 0, 1, false, false}}) {
    ClearRecordedCalls();
    ViewerConfig.loadgraphicforselect = c.graphic;
    ViewerConfig.loadpreviewforselect = c.panel;
    ViewerConfig.loadpreviewatonce = c.atOnce;
    DrawScreenFrame();
    EXPECT_EQ(RecordedCallsOf("DrawGraphStretched").size(), c.preview ? 1u : 0u)
        << int(c.graphic) << int(c.panel) << int(c.atOnce);
    EXPECT_EQ(RecordedCallsOf("DrawFilledBox").size(), c.box ? 1u : 0u);
    // TextCall gives "" when the text was not drawn.
    EXPECT_EQ(TextCall("Ckl File by "), c.box ? "320 590 65280 103" : "");
  }
}

TEST_F(SelectScreenTest, FormattedPanelLinesHoldAtMost255Bytes) {
  List({"a.ckl"});
  SelectHeader.creator = std::string(300, 'c');
  SelectHeader.pattern = "";
  // Each "難" is three bytes, so the pattern field alone is 300 bytes before its suffix.
  for (int i = 0; i < 100; ++i) SelectHeader.pattern += "難";
  SelectHeader.title = std::string(300, 't');  // drawn whole
  DrawScreenFrame();
  std::vector<std::string> at590 = TextsAt(320, 590), at610 = TextsAt(320, 610), at530 = TextsAt(320, 530);
  ASSERT_EQ(at590.size(), 1u);
  ASSERT_EQ(at610.size(), 1u);
  ASSERT_EQ(at530.size(), 1u);
  // The 12 bytes of "Ckl File by " leave room for 243 of the creator's 300 bytes.
  EXPECT_EQ(at590[0], "Ckl File by " + std::string(243, 'c'));
  EXPECT_EQ(at610[0].size(), 255u);  // 85 whole characters of three bytes
  // The title is drawn without formatting and keeps all 300 bytes.
  EXPECT_EQ(at530[0].size(), 300u);
}

TEST_F(SelectScreenTest, RebuildReleasesCachedPicturesBetweenItsWaitTextsAndSelectsEntryZero) {
  WriteFile("patterns/b.ckl", "#title:Bee;\r\n");
  WriteFile("patterns/a.ckl", "#title:Ay;\r\n");
  List({"old.ckl", "older.ckl"});
  const int owned = FakeImage("patterns/old.png", 64, 36).handle;
  HeaderCache[0].previewGraph = owned;
  HeaderCacheOwnsPreview[0] = true;
  // The shared NullImage sits in entry 1 without ownership.
  HeaderCache[1].previewGraph = NullImage.handle;
  SelectedIndex = 1;
  ScreenState = ScreenListRebuild;
  ClearRecordedCalls();

  // The rebuild clears the screen, shows the first wait text, deletes the owned cached picture,
  // clears again and shows the second wait text, as the first eight calls pin.
  DrawScreenFrame();

  std::vector<std::string> calls = Described();
  std::vector<std::string> start(calls.begin(), calls.begin() + 6);
  EXPECT_EQ(start, (std::vector<std::string>{
                       "ClearDrawScreen",
                       "ClearDrawScreen",
                       "DrawTextWithFont 0 90 16777215 102 |Initialize Ckl file list.",
                       "PresentScreen",
                       "DeleteGraph " + std::to_string(owned),
                       "ClearDrawScreen",
                   }));
  EXPECT_EQ(calls[6], "DrawTextWithFont 0 90 16777215 102 |Ckl file list is Making. Please Wait.");
  EXPECT_EQ(calls[7], "PresentScreen");
  EXPECT_TRUE(IsGraphLive(NullImage.handle));
  // The rebuilt list holds the two files written above, followed by the end marker.
  EXPECT_EQ(PatternFileNames[0], "a.ckl");
  EXPECT_EQ(PatternFileNames[1], "b.ckl");
  EXPECT_EQ(PatternFileNames[2], "-");
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_EQ(ScreenState, ScreenSelect);
  // The select screen follows in the same frame, without another clear.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ClearDrawScreen"), 3);
  // After the rebuild, entry 0 is selected, so "a" is green at y 342 and the panel title "Ay"
  // comes from the new a.ckl.
  EXPECT_EQ(TextCall("a"), "7 342 65280 102");
  EXPECT_EQ(TextCall("Ay"), "320 530 65280 104");
  EXPECT_EQ(calls.back(), "PresentScreen");
}

TEST_F(SelectScreenTest, LoadingScreenLoadsTheSelectionAndPostsItsNotice) {
  WriteFile("patterns/b.ckl", "#title:Bee;\r\n#bpm:140;\r\n");
  List({"a.ckl", "b.ckl"});
  SelectedIndex = 1;
  ScreenState = ScreenLoading;
  // The notice expiry is counted from this clock value.
  SetFakeMilliseconds(700);

  DrawScreenFrame();

  std::vector<std::string> calls = Described();
  ASSERT_GE(calls.size(), 5u);
  // Before loading, the frame shows the preview at its design size and "Now Loading...".
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
            (std::vector<std::string>{
                "ClearDrawScreen",
                "ClearDrawScreen",
                "DrawGraphStretched 0 90 32 108 " + std::to_string(PreviewGraph.handle) + " 1 |_graphic/_null.png",
                "DrawTextWithFont 0 90 16777215 102 |Now Loading...",
                "PresentScreen",
            }));
  EXPECT_EQ(CurrentPatternFile, "b.ckl");
  EXPECT_EQ(PlayHeader.title, "Bee");
  // The clock does not move during the load, so the time reads 0.000sec.
  EXPECT_EQ(NoticeText, "Read File Complete, (Name : b.ckl / Time : 0.000sec)");
  // 700 ms at load time plus 3000 ms of display gives 3700.
  EXPECT_EQ(NoticeExpiry, 3700);
  EXPECT_EQ(ScreenState, ScreenViewer);
  EXPECT_EQ(calls.back(), "PresentScreen");

  // The viewer with the notice from the next frame on.
  ClearRecordedCalls();
  DrawScreenFrame();
  // The notice is drawn at (10, 375), and the header line of the loaded pattern starts with its
  // title "Bee".
  EXPECT_EQ(TextCall("Read File Complete, (Name : b.ckl / Time : 0.000sec)"), "10 375 16777215 102");
  EXPECT_EQ(TextCall("Bee/"), "0 90 16777215 101");
}

TEST_F(SelectScreenTest, LoadingFromAnEmptyListNamesTheEndEntry) {
  ScreenState = ScreenLoading;
  DrawScreenFrame();
  // With no entries, index 0 holds the "-" end marker, which is what gets loaded and named.
  EXPECT_EQ(CurrentPatternFile, "-");
  EXPECT_EQ(NoticeText, "Read File Complete, (Name : - / Time : 0.000sec)");
}

}  // namespace
