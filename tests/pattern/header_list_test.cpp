// The header-only read, the pattern list, the header cache and the ownership of preview pictures.
#include "pattern_test_support.h"
#include "tests/support/case_name.h"

namespace {

// Adds to the folder fixture a placeholder picture and two backgrounds. It loads both NullImage
// and a start-up PreviewGraph from that placeholder, then clears the recorded calls so that each
// test's call checks see only its own calls.
class HeaderReadTest : public PatternFolderTest {
 protected:
  void SetUp() override {
    PatternFolderTest::SetUp();
    WriteFile("_graphic/_null.png", "x");
    WriteFile("patterns/bg.png", "x");
    WriteFile("patterns/bg2.png", "x");
    // NullImage and the start-up preview come from two separate LoadGraph calls. The preview tests
    // check that the start-up handle is let go while NullImage's handle stays live.
    NullImage.handle = LoadGraph("_graphic/_null.png");
    PreviewGraph.handle = LoadGraph("_graphic/_null.png");  // the start-up picture, owned
    // Without this, the two LoadGraph calls above would appear in RecordedCallsOf checks such as
    // the empty LoadSound and OpenMovieGraph lists.
    ClearRecordedCalls();
  }
};

// Only the exact lowercase keys title, artist, genre, pattern and level are applied. "#Title" and
// "#LEVEL" are ignored, the later of two title lines wins, and "5x" gives 5 because the number
// stops at the letter. Creator falls back to "Unknown". No note, tempo, sound or movie work
// happens.
TEST_F(HeaderReadTest, ReadsOnlyTheHeaderKeys) {
  // A marker value set before the read, so that finding it unchanged proves the header read does
  // not touch totalCombo.
  SelectHeader.totalCombo = 77;
  WritePattern("a.ckl", {"#title:One;", "#title:Two;", "#artist:A;", "#genre:G;", "#pattern:EASY;", "#level:5x;",
                         "#Title:no;", "#LEVEL:9;", "#bpm:150;", "#measure:2;", "#offset:1;", "#header:h;",
                         "#bga:m.mp4;", "#bgm:s.ogg;", "#p:001:1:1111;", "#b:2:120:1;"});
  // Clears notes and tempos left by earlier work, so that the zero counts below can only come from
  // this read.
  ResetPatternData();
  ClearRecordedCalls();
  ReadPatternHeader("a.ckl");
  EXPECT_EQ(SelectHeader.title, "Two");
  EXPECT_EQ(SelectHeader.artist, "A");
  EXPECT_EQ(SelectHeader.genre, "G");
  EXPECT_EQ(SelectHeader.pattern, "EASY");
  EXPECT_EQ(SelectHeader.level, 5);
  EXPECT_EQ(SelectHeader.creator, "Unknown");
  EXPECT_EQ(SelectHeader.totalCombo, 77);  // not the header read's field
  EXPECT_EQ(NoteCount(), 0);
  EXPECT_EQ(BpmCount(), 0);
  EXPECT_TRUE(RecordedCallsOf("LoadSound").empty());
  EXPECT_TRUE(RecordedCallsOf("OpenMovieGraph").empty());
}

// Each header read starts from cleared fields. A file that has only a bpm line therefore shows
// empty strings, level 0, creator "Unknown" and no background path, not the values of full.ckl.
TEST_F(HeaderReadTest, ResetsTheFieldsOfTheFileReadBefore) {
  WritePattern("full.ckl", {"#title:T;", "#artist:A;", "#genre:G;", "#pattern:P;", "#creator:C;", "#level:3;",
                            "#background:bg.png;"});
  WritePattern("empty.ckl", {"#bpm:120;"});
  // In this mode the read keeps the background path instead of loading the picture, which gives a
  // nonempty path that the second read must clear.
  ViewerConfig.loadpreviewatonce = 1;
  ReadPatternHeader("full.ckl");
  EXPECT_EQ(SelectHeader.backgroundPath, "./patterns/bg.png");
  ReadPatternHeader("empty.ckl");
  EXPECT_EQ(SelectHeader.title, "");
  EXPECT_EQ(SelectHeader.artist, "");
  EXPECT_EQ(SelectHeader.genre, "");
  EXPECT_EQ(SelectHeader.pattern, "");
  EXPECT_EQ(SelectHeader.creator, "Unknown");
  EXPECT_EQ(SelectHeader.level, 0);
  EXPECT_EQ(SelectHeader.backgroundPath, "");
}

// One header-read setting. previewPath is the recorded load path of the picture that PreviewGraph
// ends up holding. backgroundPath is what SelectHeader keeps.
struct PreviewCase {
  const char* name;
  std::vector<std::string> lines;
  unsigned char loadGraphic;
  unsigned char atOnce;
  const char* previewPath;  // nullptr: no picture
  const char* backgroundPath;
};

class PreviewSettingTest : public HeaderReadTest, public ::testing::WithParamInterface<PreviewCase> {};

// The cases show three outcomes. With graphics off there is neither a picture nor a path. With "at
// once" on, the path is kept but nothing is loaded. Otherwise the last background line is loaded,
// and a missing file loads the placeholder file instead.
TEST_P(PreviewSettingTest, LoadsKeepsOrSkipsThePreview) {
  const PreviewCase& c = GetParam();
  ViewerConfig.loadgraphicforselect = c.loadGraphic;
  ViewerConfig.loadpreviewatonce = c.atOnce;
  // Saved before the read, because the read replaces PreviewGraph.handle.
  const int startUp = PreviewGraph.handle;
  WritePattern("a.ckl", c.lines);
  ReadPatternHeader("a.ckl");
  EXPECT_FALSE(IsGraphLive(startUp)) << "the previous preview is let go whatever the settings";
  if (c.previewPath) {
    EXPECT_EQ(RecordedGraphPath(PreviewGraph.handle), c.previewPath);
    EXPECT_TRUE(PreviewGraphOwned);
    // Even for a missing background the placeholder is loaded anew rather than NullImage's handle
    // being reused, so PreviewGraph owns a picture of its own.
    EXPECT_NE(PreviewGraph.handle, NullImage.handle);
  } else {
    EXPECT_EQ(PreviewGraph.handle, -1);
  }
  EXPECT_EQ(SelectHeader.backgroundPath, c.backgroundPath);
  EXPECT_TRUE(IsGraphLive(NullImage.handle));
  // The start-up preview has been released, so only NullImage and any newly loaded preview count:
  // 1 + 1 = 2, or 1 when no picture is loaded.
  EXPECT_EQ(LiveGraphCount(), c.previewPath ? 2 : 1);  // NullImage and at most one preview
}

INSTANTIATE_TEST_SUITE_P(Settings, PreviewSettingTest, ::testing::Values(
    PreviewCase{"loads the background", {"#background:bg.png;"}, 1, 0, "./patterns/bg.png", ""},
    PreviewCase{"last background line wins", {"#background:bg.png;", "#background:bg2.png;"}, 1, 0,
                "./patterns/bg2.png", ""},
    PreviewCase{"missing background loads its own placeholder", {"#background:none.png;"}, 1, 0,
                "_graphic/_null.png", ""},
    PreviewCase{"no background line, no picture", {"#title:x;"}, 1, 0, nullptr, ""},
    PreviewCase{"at once keeps the path", {"#background:bg.png;"}, 1, 1, nullptr, "./patterns/bg.png"},
    PreviewCase{"graphics off ignores the line", {"#background:bg.png;"}, 0, 0, nullptr, ""},
    PreviewCase{"graphics off keeps no path either", {"#background:bg.png;"}, 0, 1, nullptr, ""}),
    test_support::CaseName());

// A preview that is not owned (PreviewGraphOwned false), such as a picture held by the header
// cache, must be forgotten without being released. After the read the handle is -1, because the
// file has no background, and the flag is back to true.
TEST_F(HeaderReadTest, ForgetsABorrowedPreviewWithoutReleasingIt) {
  const int cached = LoadGraph("patterns/bg.png");
  // Frees the start-up picture first, so that the borrowed handle is the only preview in play.
  ReleasePreviewGraph();
  PreviewGraph.handle = cached;
  PreviewGraphOwned = false;
  WritePattern("a.ckl", {"#title:x;"});
  ReadPatternHeader("a.ckl");
  EXPECT_TRUE(IsGraphLive(cached));
  EXPECT_EQ(PreviewGraph.handle, -1);
  EXPECT_TRUE(PreviewGraphOwned);
}

// Reading the same file again loads a fresh picture and releases the old one exactly once.
// AnyReleasedTwice catches a second release of the first handle.
TEST_F(HeaderReadTest, ReadingTheSameFileTwiceReplacesThePicture) {
  WritePattern("a.ckl", {"#title:x;", "#background:bg.png;"});
  ReadPatternHeader("a.ckl");
  const int first = PreviewGraph.handle;
  ReadPatternHeader("a.ckl");
  EXPECT_FALSE(IsGraphLive(first));
  EXPECT_TRUE(IsGraphLive(PreviewGraph.handle));
  EXPECT_EQ(SelectHeader.title, "x");
  EXPECT_FALSE(AnyReleasedTwice());
}

// Adds the cached mode. With both flags set, BuildPatternList fills HeaderCache with every file's
// header and preview. In direct mode it reads only the first file into SelectHeader.
class PatternListTest : public HeaderReadTest {
 protected:
  void UseCachedMode() {
    ViewerConfig.loadpreviewforselect = 1;
    ViewerConfig.loadpreviewatonce = 1;
  }
};

// Only names ending in ".ckl", in any letter case, are listed, directories included. ".bak",
// ".txt" and extensionless names are skipped. LastPatternIndex is the last filled slot (3 for four
// names), and the slot after it holds "-". The expected order puts SONG.CKL after the lowercase
// names.
TEST_F(PatternListTest, ListsCklEntriesInListingOrder) {
  WritePattern("b.ckl", {"#title:B;"});
  WritePattern("a.ckl", {"#title:A;"});
  WritePattern("SONG.CKL", {"#title:S;"});
  WriteFile("patterns/c.txt", "x");
  WriteFile("patterns/song.ckl.bak", "x");
  WriteFile("patterns/song", "x");
  std::filesystem::create_directory(folder_ / "patterns" / "dir.ckl");
  BuildPatternList();
  EXPECT_EQ(LastPatternIndex, 3);
  EXPECT_EQ(PatternFileNames[0], "a.ckl");
  EXPECT_EQ(PatternFileNames[1], "b.ckl");
  EXPECT_EQ(PatternFileNames[2], "dir.ckl");
  EXPECT_EQ(PatternFileNames[3], "SONG.CKL");
  EXPECT_EQ(PatternFileNames[4], "-");
  EXPECT_EQ(SelectHeader.title, "A");  // direct mode: the first file's header

  // After two removals only dir.ckl and SONG.CKL remain. Slot 2, which held "dir.ckl" before, is
  // overwritten with "-" instead of keeping the stale name.
  std::filesystem::remove(folder_ / "patterns" / "a.ckl");
  std::filesystem::remove(folder_ / "patterns" / "b.ckl");
  BuildPatternList();
  EXPECT_EQ(LastPatternIndex, 1);
  EXPECT_EQ(PatternFileNames[2], "-");
}

// Of 205 files only 199 are listed, in slots 0 to 198 (p000 to p198), and slot 199 holds the "-"
// end mark. The cached build fills HeaderCache up to the same last slot.
TEST_F(PatternListTest, KeepsTheFirst199OfALargerFolder) {
  for (int i = 0; i < 205; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03d.ckl", i);
    WritePattern(name, {"#title:x;"});
  }
  BuildPatternList();
  EXPECT_EQ(LastPatternIndex, 198);
  EXPECT_EQ(PatternFileNames[198], "p198.ckl");
  EXPECT_EQ(PatternFileNames[199], "-");

  UseCachedMode();
  ReleaseCachedPreviews();
  BuildPatternList();
  EXPECT_EQ(HeaderCache[198].title, "x");
}

// With no files in direct mode, the header shows the reset defaults (creator "Unknown", level 0)
// and no preview is loaded.
TEST_F(PatternListTest, EmptyFolderShowsTheDefaultHeaderInDirectMode) {
  BuildPatternList();
  EXPECT_EQ(LastPatternIndex, -1);
  EXPECT_EQ(PatternFileNames[0], "-");
  EXPECT_EQ(SelectHeader.creator, "Unknown");
  EXPECT_EQ(SelectHeader.level, 0);
  EXPECT_EQ(PreviewGraph.handle, -1);
}

// Cached mode behaves differently from direct mode on an empty folder. After an earlier build
// showed "Stale", SelectHeader comes back with an empty creator rather than "Unknown", and with
// every other field empty or zero.
TEST_F(PatternListTest, EmptyFolderShowsTheNeverFilledHeaderInCachedMode) {
  UseCachedMode();
  WritePattern("a.ckl", {"#title:Stale;", "#creator:Old;", "#level:4;"});
  BuildPatternList();
  ASSERT_EQ(SelectHeader.title, "Stale");
  std::filesystem::remove(folder_ / "patterns" / "a.ckl");
  ReleaseCachedPreviews();
  BuildPatternList();
  EXPECT_EQ(LastPatternIndex, -1);
  EXPECT_EQ(SelectHeader.title, "");
  EXPECT_EQ(SelectHeader.creator, "");
  EXPECT_EQ(SelectHeader.level, 0);
}

// Each file's header lands in its own HeaderCache slot. A file with no background line, or whose
// background is missing, shares NullImage's handle instead of loading a placeholder. SelectHeader
// takes entry 0's fields.
TEST_F(PatternListTest, CachedModeReadsEveryHeaderAndPreview) {
  UseCachedMode();
  WritePattern("a.ckl", {"#title:A;", "#level:2;", "#background:bg.png;"});
  WritePattern("b.ckl", {"#title:B;"});
  WritePattern("c.ckl", {"#title:C;", "#background:missing.png;"});
  BuildPatternList();
  EXPECT_EQ(HeaderCache[0].title, "A");
  EXPECT_EQ(HeaderCache[1].title, "B");
  EXPECT_EQ(HeaderCache[2].title, "C");
  EXPECT_EQ(HeaderCache[1].creator, "Unknown");
  EXPECT_EQ(RecordedGraphPath(HeaderCache[0].previewGraph), "./patterns/bg.png");
  EXPECT_EQ(HeaderCache[1].previewGraph, NullImage.handle);
  EXPECT_EQ(HeaderCache[2].previewGraph, NullImage.handle);
  EXPECT_EQ(SelectHeader.title, "A");
  EXPECT_EQ(SelectHeader.level, 2);
  EXPECT_EQ(PreviewGraph.handle, -1);  // every header read let go of it; nothing was handed to it
}

// One PrefetchGraphs call comes first. It lists every background path in list order, each ending
// in a newline, and includes the missing file and the repeated bg.png but not b.ckl, which has no
// background line. The loads follow in that same order, then ReleasePrefetchedGraphs is called
// with empty text.
TEST_F(PatternListTest, CachedModeAnnouncesEveryPreviewBeforeLoadingThem) {
  UseCachedMode();
  WritePattern("a.ckl", {"#background:bg.png;"});
  WritePattern("b.ckl", {"#title:B;"});
  WritePattern("c.ckl", {"#background:missing.png;"});
  WritePattern("d.ckl", {"#background:bg2.png;"});
  WritePattern("e.ckl", {"#background:bg.png;"});
  BuildPatternList();
  std::vector<std::string> trace;
  for (const RecordedCall& call : RecordedCalls())
    if (call.op == "PrefetchGraphs" || call.op == "ReleasePrefetchedGraphs" || call.op == "LoadGraph")
      trace.push_back(call.op + " " + call.text);
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "PrefetchGraphs ./patterns/bg.png\n./patterns/missing.png\n./patterns/bg2.png\n./patterns/bg.png\n",
                       "LoadGraph ./patterns/bg.png", "LoadGraph ./patterns/missing.png",
                       "LoadGraph ./patterns/bg2.png", "LoadGraph ./patterns/bg.png",
                       "ReleasePrefetchedGraphs "}));
  EXPECT_EQ(RecordedGraphPath(HeaderCache[3].previewGraph), "./patterns/bg2.png");
  EXPECT_EQ(HeaderCache[2].previewGraph, NullImage.handle);
}

TEST_F(PatternListTest, DirectModeAnnouncesNothing) {
  WritePattern("a.ckl", {"#background:bg.png;"});
  BuildPatternList();
  EXPECT_TRUE(RecordedCallsOf("PrefetchGraphs").empty());
}

// One setting for the first-preview announcement, made before any list is built.
struct FirstPreviewCase {
  const char* name;
  std::vector<std::string> firstLines;  // a.ckl; b.ckl always has a background
  unsigned char loadGraphic;
  unsigned char atOnce;
  const char* announced;  // the PrefetchGraphs text; nullptr: no announcement
};

class FirstPreviewTest : public PatternListTest, public ::testing::WithParamInterface<FirstPreviewCase> {};

// The announcement names exactly the loads the direct-mode list then makes.
TEST_P(FirstPreviewTest, AnnouncesTheLoadsOfTheListsFirstHeader) {
  // The test announces first and only then builds, so every LoadGraph call the build makes can be
  // compared with the announced text, joined the same way with newlines.
  const FirstPreviewCase& c = GetParam();
  ViewerConfig.loadgraphicforselect = c.loadGraphic;
  ViewerConfig.loadpreviewatonce = c.atOnce;
  // Leaving a.ckl unwritten makes b.ckl the first listed file, whose bg2.png must then be
  // announced.
  if (!c.firstLines.empty()) WritePattern("a.ckl", c.firstLines);
  WritePattern("b.ckl", {"#background:bg2.png;"});
  PrefetchFirstListPreview();
  const auto announced = RecordedCallsOf("PrefetchGraphs");
  // No announcement is expected when nothing would load, meaning no background line or graphics
  // off, or in cached mode, whose build makes its own announcement.
  ASSERT_EQ(announced.size(), c.announced ? 1u : 0u);
  if (!c.announced) return;
  EXPECT_EQ(announced[0].text, c.announced);
  ClearRecordedCalls();
  BuildPatternList();
  std::string loads;
  for (const RecordedCall& call : RecordedCallsOf("LoadGraph")) loads += call.text + "\n";
  EXPECT_EQ(loads, c.announced);
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstPreviewTest, ::testing::Values(
    FirstPreviewCase{"one background", {"#title:A;", "#background:bg.png;"}, 1, 0, "./patterns/bg.png\n"},
    FirstPreviewCase{"every background line", {"#background:bg.png;", "#background:bg2.png;"}, 1, 0,
                     "./patterns/bg.png\n./patterns/bg2.png\n"},
    FirstPreviewCase{"no background line", {"#title:A;"}, 1, 0, nullptr},
    FirstPreviewCase{"graphics off", {"#background:bg.png;"}, 0, 0, nullptr},
    FirstPreviewCase{"cached mode announces its own", {"#background:bg.png;"}, 1, 1, nullptr},
    FirstPreviewCase{"the first listed file counts", {}, 1, 0, "./patterns/bg2.png\n"}),
    test_support::CaseName());

// Direct mode loads only the first listed file's background (bg.png, not bg2.png) and keeps it as
// an owned preview.
TEST_F(PatternListTest, DirectModeLoadsTheFirstPreview) {
  WritePattern("a.ckl", {"#title:A;", "#background:bg.png;"});
  WritePattern("b.ckl", {"#title:B;", "#background:bg2.png;"});
  BuildPatternList();
  EXPECT_EQ(RecordedGraphPath(PreviewGraph.handle), "./patterns/bg.png");
  EXPECT_TRUE(PreviewGraphOwned);
}

// b.ckl has no background, so entry 1 holds NullImage's handle. Releasing the cache across three
// rebuilds must free each loaded picture exactly once, never free NullImage, and reset every
// entry, and the borrowed PreviewGraph, to -1.
TEST_F(PatternListTest, ReleasingTheCacheReleasesEachOwnedPictureOnce) {
  UseCachedMode();
  WritePattern("a.ckl", {"#background:bg.png;"});
  WritePattern("b.ckl", {"#title:no picture;"});
  WritePattern("c.ckl", {"#background:bg2.png;"});
  BuildPatternList();
  const int first = HeaderCache[0].previewGraph;
  const int third = HeaderCache[2].previewGraph;
  // A selection move lends entry 1 (NullImage's handle) to PreviewGraph.
  ReleasePreviewGraph();
  PreviewGraph.handle = HeaderCache[1].previewGraph;
  PreviewGraphOwned = false;

  for (int rebuild = 0; rebuild < 3; ++rebuild) {
    ReleaseCachedPreviews();
    ReleaseCachedPreviews();  // a second release finds nothing left to release
    for (int i = 0; i < 3; ++i) EXPECT_EQ(HeaderCache[i].previewGraph, -1);
    EXPECT_EQ(PreviewGraph.handle, -1);
    BuildPatternList();
  }
  EXPECT_FALSE(IsGraphLive(first));
  EXPECT_FALSE(IsGraphLive(third));
  EXPECT_FALSE(AnyReleasedTwice());
  EXPECT_TRUE(IsGraphLive(NullImage.handle));
  for (long long handle : DeletedGraphs()) EXPECT_NE(handle, NullImage.handle);
  // NullImage plus the a.ckl and c.ckl previews, which is 3. b.ckl adds nothing because it shares
  // NullImage's handle.
  EXPECT_EQ(LiveGraphCount(), 3);  // NullImage and the two pictures of the last build
}

TEST_F(PatternListTest, SwitchingToDirectModeAfterACachedBuildLeaksNothing) {
  UseCachedMode();
  WritePattern("a.ckl", {"#background:bg.png;"});
  WritePattern("b.ckl", {"#background:bg2.png;"});
  BuildPatternList();
  // Turning the mode off after the cached build means the next build runs in direct mode. The
  // cache is released before it so that the cached pictures do not stay live.
  ViewerConfig.loadpreviewatonce = 0;
  ReleaseCachedPreviews();
  BuildPatternList();
  EXPECT_EQ(LiveGraphCount(), 2);  // NullImage and the first file's preview
  EXPECT_EQ(RecordedGraphPath(PreviewGraph.handle), "./patterns/bg.png");
  EXPECT_FALSE(AnyReleasedTwice());
}

}  // namespace
