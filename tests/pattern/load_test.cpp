// The full load with its media, and the reload without media.
#include "pattern_test_support.h"

namespace {

// Writes the placeholder and the default header picture that missing or absent media fall back to.
class LoadTest : public PatternFolderTest {
 protected:
  void SetUp() override {
    PatternFolderTest::SetUp();
    WriteFile("_graphic/_null.png", "x");
    WriteFile("_graphic/header.png", "x");
  }
};

// The header value "blue" is looked up as "./_graphic/header_blue.png". The movie is opened once
// through OpenMovieGraph and sets hasBga. The music's LoadSound call must carry 3 as its second
// argument.
TEST_F(LoadTest, LoadsTheNamedMedia) {
  WriteFile("patterns/bg.png", "x");
  WriteFile("patterns/song.ogg", "x");
  WriteFile("patterns/movie.mp4", "x");
  WriteFile("_graphic/header_blue.png", "x");
  WritePattern("a.ckl", {"#background:bg.png;", "#header:blue;", "#bga:movie.mp4;", "#bgm:song.ogg;"});
  LoadPattern("a.ckl");
  EXPECT_EQ(RecordedGraphPath(BackgroundGraph.handle), "./patterns/bg.png");
  EXPECT_EQ(RecordedGraphPath(HeaderGraph.handle), "./_graphic/header_blue.png");
  EXPECT_EQ(RecordedGraphPath(BgaGraph.handle), "./patterns/movie.mp4");
  EXPECT_EQ(RecordedSoundPath(BgmSound), "./patterns/song.ogg");
  EXPECT_EQ(PlayHeader.hasBga, 1);
  ASSERT_EQ(RecordedCallsOf("OpenMovieGraph").size(), 1u);
  bool musicWithThreeBuffers = false;
  for (const RecordedCall& call : RecordedCallsOf("LoadSound"))
    if (call.text == "./patterns/song.ogg") musicWithThreeBuffers = call.args[1] == 3;
  EXPECT_TRUE(musicWithThreeBuffers);
}

// Missing files fall back to the placeholder path, which has no "./" prefix, for the background
// and the movie, and to the default header. The music gets no handle (-1), and hasBga stays 0.
TEST_F(LoadTest, FallsBackWhenMediaAreMissing) {
  WritePattern("a.ckl", {"#background:missing.png;", "#header:missing;", "#bga:missing.mp4;", "#bgm:missing.ogg;"});
  LoadPattern("a.ckl");
  EXPECT_EQ(RecordedGraphPath(BackgroundGraph.handle), "_graphic/_null.png");
  EXPECT_EQ(RecordedGraphPath(HeaderGraph.handle), "_graphic/header.png");
  EXPECT_EQ(RecordedGraphPath(BgaGraph.handle), "_graphic/_null.png");
  EXPECT_EQ(PlayHeader.hasBga, 0);
  EXPECT_EQ(BgmSound, -1);
}

// 30000 x 30000 exceeds the 16384 side limit. 16384 x 4097 fits both sides but is 67125248 pixels,
// above the 67108864 (16384 x 4096) limit. Each rejection writes one log line and falls back
// exactly as a missing file would.
TEST_F(LoadTest, PicturesDeclaringAHugeSizeFallBackAsIfMissingAndAreLogged) {
  WriteFile("patterns/huge.png", "x");
  WriteFile("_graphic/header_huge.png", "x");
  SetFakeImageSize("./patterns/huge.png", 30000, 30000);
  SetFakeImageSize("./_graphic/header_huge.png", 16384, 4097);
  WritePattern("a.ckl", {"#background:huge.png;", "#header:huge;"});
  LoadPattern("a.ckl");
  EXPECT_EQ(RecordedGraphPath(BackgroundGraph.handle), "_graphic/_null.png");
  EXPECT_EQ(RecordedGraphPath(HeaderGraph.handle), "_graphic/header.png");
  std::vector<std::string> logged;
  for (const RecordedCall& call : RecordedCallsOf("WriteLog")) logged.push_back(call.text);
  EXPECT_EQ(logged, (std::vector<std::string>{
                        "Picture \"./patterns/huge.png\" not loaded: it declares 30000 x 30000 pixels, more than "
                        "the largest texture (16384 x 16384)",
                        "Picture \"./_graphic/header_huge.png\" not loaded: it declares 16384 x 4097 pixels, more "
                        "than 67108864 pixels"}));
}

// With no background or header line, the defaults are loaded, while the movie and music stay at
// -1.
TEST_F(LoadTest, UsesDefaultImagesWithoutBackgroundAndHeaderLines) {
  WritePattern("a.ckl", {"#title:x;"});
  LoadPattern("a.ckl");
  EXPECT_EQ(RecordedGraphPath(BackgroundGraph.handle), "_graphic/_null.png");
  EXPECT_EQ(RecordedGraphPath(HeaderGraph.handle), "_graphic/header.png");
  EXPECT_EQ(BgaGraph.handle, -1);
  EXPECT_EQ(BgmSound, -1);
}

// The earlier picture and sound are released when the later lines load theirs, leaving one
// background, the default header and one sound live.
TEST_F(LoadTest, KeepsOnlyTheLastLineOfARepeatedMediaKey) {
  WriteFile("patterns/a.png", "x");
  WriteFile("patterns/b.png", "x");
  WriteFile("patterns/a.ogg", "x");
  WriteFile("patterns/b.ogg", "x");
  WritePattern("a.ckl", {"#background:a.png;", "#bgm:a.ogg;", "#background:b.png;", "#bgm:b.ogg;"});
  LoadPattern("a.ckl");
  EXPECT_EQ(RecordedGraphPath(BackgroundGraph.handle), "./patterns/b.png");
  EXPECT_EQ(RecordedSoundPath(BgmSound), "./patterns/b.ogg");
  EXPECT_EQ(LiveGraphCount(), 2);  // the background and the default header
  EXPECT_EQ(LiveSoundCount(), 1);
}

// A second load of the same file releases every handle of the first and rebuilds the same chart.
// Later loads of a file without movie or music must set both to -1, not keep or release the old
// handles again.
TEST_F(LoadTest, SecondLoadReleasesTheFirstLoadsMediaOnce) {
  WriteFile("patterns/bg.png", "x");
  WriteFile("patterns/song.ogg", "x");
  WriteFile("patterns/movie.mp4", "x");
  WritePattern("a.ckl", {"#bpm:150;", "#background:bg.png;", "#bga:movie.mp4;", "#bgm:song.ogg;",
                         "#p:001:1:1---1---;", "#b:2:180:0001;"});
  WritePattern("plain.ckl", {"#bpm:120;"});
  LoadPattern("a.ckl");
  const int firstBackground = BackgroundGraph.handle;
  const int firstMovie = BgaGraph.handle;
  const int firstMusic = BgmSound;
  const int notes = NoteCount();
  // The second tempo entry comes from the "#b:2:180:0001" line. Its time must match after the
  // reload, which shows that the tempo table is rebuilt rather than appended to.
  const double secondTempoTime = BpmTable[1].timeMs;

  LoadPattern("a.ckl");
  EXPECT_FALSE(IsGraphLive(firstBackground));
  EXPECT_FALSE(IsGraphLive(firstMovie));
  EXPECT_FALSE(IsSoundLive(firstMusic));
  EXPECT_EQ(NoteCount(), notes);
  EXPECT_EQ(BpmTable[1].timeMs, secondTempoTime);
  EXPECT_EQ(BpmCount(), 2);

  LoadPattern("plain.ckl");  // no movie and no music: their old handles must not come back
  LoadPattern("plain.ckl");
  EXPECT_FALSE(AnyReleasedTwice());
  EXPECT_EQ(BgmSound, -1);
  EXPECT_EQ(BgaGraph.handle, -1);
  EXPECT_EQ(LiveGraphCount(), 2);
  EXPECT_EQ(LiveSoundCount(), 0);
}

// The reload re-reads the edited text and notes but keeps every media handle live and unchanged.
// It clears hasBga even though the movie stays loaded.
TEST_F(LoadTest, ReloadKeepsTheMediaAndClearsHasBga) {
  WriteFile("patterns/bg.png", "x");
  WriteFile("patterns/song.ogg", "x");
  WriteFile("patterns/movie.mp4", "x");
  WriteFile("patterns/other.png", "x");
  WritePattern("a.ckl", {"#title:Song;", "#bpm:150;", "#offset:0.5;", "#background:bg.png;", "#bga:movie.mp4;",
                         "#bgm:song.ogg;", "#p:001:1:1---2---;", "#p:002:1:3-------;"});
  LoadPattern("a.ckl");
  const int background = BackgroundGraph.handle;
  const int header = HeaderGraph.handle;
  const int movie = BgaGraph.handle;
  const int music = BgmSound;
  // The edited file has no offset line, so the reload must bring this value back to 0 rather than
  // keep it or the file's old 0.5.
  PlayHeader.offset = 2.0;  // stepped by the offset keys
  WritePattern("a.ckl", {"#title:Edited;", "#bpm:150;", "#level:9;", "#background:other.png;", "#bga:movie.mp4;",
                         "#bgm:other.ogg;", "#p:001:1:1-1-2-3-;"});
  // Clears the calls made by the first load, so the empty LoadGraph, DeleteGraph and
  // OpenMovieGraph lists can only reflect the reload.
  ClearRecordedCalls();

  ReloadPatternWithoutMedia("a.ckl");
  EXPECT_EQ(BackgroundGraph.handle, background);
  EXPECT_EQ(HeaderGraph.handle, header);
  EXPECT_EQ(BgaGraph.handle, movie);
  EXPECT_EQ(BgmSound, music);
  EXPECT_TRUE(IsGraphLive(background));
  EXPECT_TRUE(IsGraphLive(movie));
  EXPECT_TRUE(IsSoundLive(music));
  EXPECT_EQ(PlayHeader.hasBga, 0);
  EXPECT_EQ(PlayHeader.title, "Edited");
  EXPECT_EQ(PlayHeader.level, 9);
  EXPECT_EQ(PlayHeader.offset, 0.0);
  EXPECT_EQ(NoteCount(), 4);
  EXPECT_EQ(PlayHeader.totalCombo, 2 + 5);  // two singles and a hold from combo step 10 to 14
  EXPECT_TRUE(RecordedCallsOf("LoadGraph").empty());
  EXPECT_TRUE(RecordedCallsOf("DeleteGraph").empty());
  EXPECT_TRUE(RecordedCallsOf("OpenMovieGraph").empty());
}

// A fixture chart from the source tree is fully loaded once. Header fields, note kinds and ticks,
// and tempo times and scroll ticks are saved, then compared after each of two reloads. Running two
// rounds shows that repeated reloads give the same result without piling up.
TEST_F(LoadTest, ReloadGivesTheSameChartAsTheFullLoad) {
  WriteFile(
      "patterns/chart.ckl",
      [] {
        std::ifstream in(std::string(CORVANA_SOURCE_DIR) + "/tests/fixtures/pattern/chart.ckl", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }());
  LoadPattern("chart.ckl");
  const PatternHeader loaded = PlayHeader;
  std::vector<NoteRecord> notes(NoteTable, NoteTable + NoteCount());
  std::vector<BpmChange> tempos(BpmTable, BpmTable + BpmCount());
  ASSERT_GT(notes.size(), 10u);
  ASSERT_GT(tempos.size(), 2u);

  for (int round = 0; round < 2; ++round) {
    ReloadPatternWithoutMedia("chart.ckl");
    EXPECT_EQ(PlayHeader.title, loaded.title);
    EXPECT_EQ(PlayHeader.creator, loaded.creator);
    EXPECT_EQ(PlayHeader.level, loaded.level);
    EXPECT_EQ(PlayHeader.bpm, loaded.bpm);
    EXPECT_EQ(PlayHeader.measureScale, loaded.measureScale);
    EXPECT_EQ(PlayHeader.totalCombo, loaded.totalCombo);
    EXPECT_EQ(PlayHeader.theoreticalScore, loaded.theoreticalScore);
    ASSERT_EQ(NoteCount(), static_cast<int>(notes.size()));
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_EQ(NoteTable[i].kind, notes[i].kind);
      EXPECT_EQ(NoteTable[i].tick, notes[i].tick);
    }
    ASSERT_EQ(BpmCount(), static_cast<int>(tempos.size()));
    for (size_t i = 0; i < tempos.size(); ++i) {
      EXPECT_EQ(BpmTable[i].timeMs, tempos[i].timeMs);
      EXPECT_EQ(BpmTable[i].scrollTick, tempos[i].scrollTick);
    }
  }
}

// Once the file is gone, the reload still resets the chart and then finds nothing to read. The
// title is empty, bpm is -1, and there are no notes, combo or score.
TEST_F(LoadTest, ReloadOfAVanishedFileLeavesTheResetChart) {
  WritePattern("a.ckl", {"#title:x;", "#bpm:150;", "#p:001:1:1---;"});
  LoadPattern("a.ckl");
  std::filesystem::remove(folder_ / "patterns" / "a.ckl");
  ReloadPatternWithoutMedia("a.ckl");
  EXPECT_EQ(PlayHeader.title, "");
  EXPECT_EQ(PlayHeader.bpm, -1.0);
  EXPECT_EQ(NoteCount(), 0);
  EXPECT_EQ(PlayHeader.totalCombo, 0);
  EXPECT_EQ(PlayHeader.theoreticalScore, 0);
}

}  // namespace
