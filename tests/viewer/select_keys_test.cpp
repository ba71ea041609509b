// The select screen's keys: leaving it, loading, rebuilding, and moving the selection.
#include <string>
#include <vector>

#include "platform/input.h"
#include "screen_fixture.h"

namespace {

class SelectKeysTest : public ViewerFixture {
 protected:
  // Every test starts on the select screen.
  void SetUp() override {
    ViewerFixture::SetUp();
    ScreenState = ScreenSelect;
  }

  // A listed pattern file per name, titled by the name's first letter in upper case.
  void List(const std::vector<std::string>& names) {
    // Writes one pattern file per name and lists it in PatternFileNames, followed by the "-" end
    // marker. LastPatternIndex becomes the count minus one.
    for (size_t i = 0; i < names.size(); ++i) {
      PatternFileNames[i] = names[i];
      // The names used here start with a lower-case letter, so "b.ckl" gets the title "B".
      std::string title(1, static_cast<char>(names[i][0] - 'a' + 'A'));
      WriteFile("patterns/" + names[i], "#title:" + title + ";\r\n");
    }
    PatternFileNames[names.size()] = "-";
    LastPatternIndex = static_cast<int>(names.size()) - 1;
  }
};

TEST_F(SelectKeysTest, LeavingLoadingAndRebuildingByLevelWithTheLastOneWinning) {
  struct Case {
    std::vector<int> keys;
    int state;
  };
  // ESC leads to the viewer, RETURN to loading and F5 to a rebuild. When several are pressed, the
  // later one in that order decides the state.
  const Case cases[] = {
      {{KeyEscape}, ScreenViewer},
      {{KeyReturn}, ScreenLoading},
      {{KeyF5}, ScreenListRebuild},
      {{KeyEscape, KeyReturn}, ScreenLoading},
      {{KeyEscape, KeyF5}, ScreenListRebuild},
      {{KeyReturn, KeyF5}, ScreenListRebuild},
      {{KeyEscape, KeyReturn, KeyF5}, ScreenListRebuild},
      {{KeyF1, KeyF2, KeyF3, KeySpace, Key1, KeyF8}, ScreenSelect},  // viewer keys do nothing here
  };
  for (const Case& c : cases) {
    ScreenState = ScreenSelect;
    // EscLatch is cleared for each case, so ESC counts as a fresh press every time.
    EscLatch = 0;
    EXPECT_EQ(PressKeys(c.keys), 0);
    EXPECT_EQ(ScreenState, c.state) << c.keys.size() << " keys";
  }
  // After all cases, none of the viewer's own state has changed and no screenshot was saved.
  EXPECT_EQ(HelpVisible, 0);
  EXPECT_EQ(Playing, 0);
  EXPECT_EQ(SelectedMeasure, 0);
  EXPECT_EQ(DrawHeaderOption, 1);
  EXPECT_TRUE(RecordedCallsOf("SaveScreenJpeg").empty());
}

TEST_F(SelectKeysTest, EscNeedsAPressButReturnAndF5ActWhileHeld) {
  EscLatch = 1;  // ESC still held from an earlier frame
  // The held ESC is ignored while the latch is set.
  PressKeys({KeyEscape});
  EXPECT_EQ(ScreenState, ScreenSelect);
  // A frame without ESC clears the latch, so the next ESC acts and sets the latch again.
  PressKeys({});
  EXPECT_EQ(EscLatch, 0);
  PressKeys({KeyEscape});
  EXPECT_EQ(ScreenState, ScreenViewer);
  EXPECT_EQ(EscLatch, 1);
}

TEST_F(SelectKeysTest, UpAndDownWrapAndReadTheSelectedHeader) {
  List({"a.ckl", "b.ckl", "c.ckl"});
  struct Step {
    int key;
    int index;
    const char* title;
  };
  // Three entries wrap: UP from 0 goes to 2, and DOWN from 2 goes back to 0. The header title
  // follows each move.
  const Step steps[] = {{KeyUp, 2, "C"}, {KeyUp, 1, "B"}, {KeyDown, 2, "C"}, {KeyDown, 0, "A"},
                        {KeyDown, 1, "B"}};
  for (const Step& s : steps) {
    PressKeys({s.key});
    // Releasing every key ends the press, so the next step counts as a new one.
    PressKeys({});
    EXPECT_EQ(SelectedIndex, s.index);
    EXPECT_EQ(SelectHeader.title, s.title);
  }
}

TEST_F(SelectKeysTest, OneMovePerPressAndUpWinsOverDown) {
  List({"a.ckl", "b.ckl", "c.ckl"});
  // Five frames of held DOWN move only once, from 0 to 1.
  for (int i = 0; i < 5; ++i) PressKeys({KeyDown});
  EXPECT_EQ(SelectedIndex, 1);
  PressKeys({KeyUp});  // DOWN released, UP down: still the same press group
  EXPECT_EQ(SelectedIndex, 1);
  PressKeys({});
  // After a release, UP and DOWN pressed together move up, from 1 to 0.
  PressKeys({KeyUp, KeyDown});
  EXPECT_EQ(SelectedIndex, 0);
}

TEST_F(SelectKeysTest, OneEntryStaysSelectedAndStillUpdatesTheHeader) {
  List({"a.ckl"});
  // With one entry, UP and DOWN both stay on 0, but the header is still read again and replaces
  // "stale".
  for (int key : {KeyUp, KeyDown}) {
    SelectHeader.title = "stale";
    PressKeys({key});
    PressKeys({});
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(SelectHeader.title, "A");
  }
}

TEST_F(SelectKeysTest, EmptyListKeepsIndexZeroAndShowsTheDefaultHeader) {
  // With nothing listed, the index stays 0 and the header is reset to its default, whose creator
  // is "Unknown".
  for (int key : {KeyUp, KeyDown}) {
    SelectHeader.creator = "stale";
    PressKeys({key});
    PressKeys({});
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(SelectHeader.creator, "Unknown");
  }
}

TEST_F(SelectKeysTest, NoHeaderUpdateWithoutThePanel) {
  List({"a.ckl", "b.ckl"});
  ViewerConfig.loadpreviewforselect = 0;
  ViewerConfig.loadpreviewatonce = 1;
  SelectHeader.title = "stale";
  // With the panel off, the move still happens but the header keeps "stale".
  PressKeys({KeyDown});
  EXPECT_EQ(SelectedIndex, 1);
  EXPECT_EQ(SelectHeader.title, "stale");
}

TEST_F(SelectKeysTest, CachedModeCopiesTheEntryAndBorrowsItsPreview) {
  List({"a.ckl", "b.ckl"});
  ViewerConfig.loadpreviewatonce = 1;
  // The handle PreviewGraph holds before any move; the test expects the first move to release it.
  const int owned = PreviewGraph.handle;
  HeaderCache[1].title = "Cached B";
  HeaderCache[1].level = 9;
  HeaderCache[1].previewGraph = FakeImage("patterns/b.png", 64, 36).handle;
  HeaderCacheOwnsPreview[1] = true;
  HeaderCache[0].title = "Cached A";
  HeaderCache[0].previewGraph = NullImage.handle;
  // From here on, only the moves' own DeleteGraph calls are recorded.
  ClearRecordedCalls();

  // DOWN copies entry 1 from HeaderCache, takes its preview handle without owning it, and deletes
  // the preview that was owned.
  PressKeys({KeyDown});
  EXPECT_EQ(SelectHeader.title, "Cached B");
  EXPECT_EQ(SelectHeader.level, 9);
  EXPECT_EQ(PreviewGraph.handle, HeaderCache[1].previewGraph);
  EXPECT_FALSE(PreviewGraphOwned);
  EXPECT_FALSE(IsGraphLive(owned));  // its own picture was released

  PressKeys({});
  // With two entries, DOWN wraps from 1 to 0.
  PressKeys({KeyDown});
  EXPECT_EQ(SelectHeader.title, "Cached A");
  EXPECT_EQ(PreviewGraph.handle, NullImage.handle);
  EXPECT_TRUE(IsGraphLive(HeaderCache[1].previewGraph));  // a borrowed handle is only forgotten
  EXPECT_TRUE(IsGraphLive(NullImage.handle));
  // Across both moves, only the previously owned preview is deleted.
  EXPECT_EQ(Described("DeleteGraph"), (std::vector<std::string>{"DeleteGraph " + std::to_string(owned)}));
}

TEST_F(SelectKeysTest, ReturnWithDownLoadsTheEntryBelowTheOldSelection) {
  List({"a.ckl", "b.ckl", "c.ckl"});
  // Within one frame the move from 0 to 1 is handled before the load, so b.ckl is read and the
  // frame ends back on the viewer.
  RunFrame({KeyReturn, KeyDown});
  EXPECT_EQ(SelectedIndex, 1);
  EXPECT_EQ(CurrentPatternFile, "b.ckl");
  EXPECT_EQ(PlayHeader.title, "B");
  EXPECT_EQ(ScreenState, ScreenViewer);
}

TEST_F(SelectKeysTest, ReturnHeldWhileF2IsPressedLoadsInThatFrame) {
  List({"a.ckl"});
  ScreenState = ScreenViewer;
  // F2 opens the select screen and the held RETURN starts loading in the same frame, so a.ckl is
  // loaded and the viewer is shown again.
  RunFrame({KeyF2, KeyReturn});
  EXPECT_EQ(CurrentPatternFile, "a.ckl");
  EXPECT_EQ(ScreenState, ScreenViewer);
}

TEST_F(SelectKeysTest, F2FrameHandsTheSameKeysToTheSelectBlock) {
  List({"a.ckl", "b.ckl"});
  ScreenState = ScreenViewer;
  SelectedMeasure = 10;
  // UP is taken by the viewer (lane base) and not again by the select block.
  PressKeys({KeyF2, KeyUp});
  EXPECT_EQ(LaneBaseMode, 1);
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_EQ(ScreenState, ScreenSelect);
  PressKeys({});
  // F5 acts in both: a measure step in the viewer, the rebuild on the select screen.
  ScreenState = ScreenViewer;
  PressKeys({KeyF2, KeyF5});
  // On the viewer side, SelectedMeasure moves from 10 to 8.
  EXPECT_EQ(SelectedMeasure, 8);
  EXPECT_EQ(ScreenState, ScreenListRebuild);
}

TEST_F(SelectKeysTest, HoldingF5RebuildsInEveryFrame) {
  List({"a.ckl"});
  for (int frame = 0; frame < 3; ++frame) {
    ClearRecordedCalls();
    // F5 needs no fresh press: every frame with it held shows both wait texts and returns to the
    // select screen.
    RunFrame({KeyF5});
    EXPECT_EQ(TextsAt(0, 90), (std::vector<std::string>{"Initialize Ckl file list.",
                                                        "Ckl file list is Making. Please Wait."}))
        << frame;
    EXPECT_EQ(ScreenState, ScreenSelect);
  }
}

}  // namespace
