// Commands behind the viewer keys: play keys, screenshot and the two reloads.
#include <string>
#include <vector>

#include "platform/input.h"
#include "screen_fixture.h"
#include "viewer/commands.h"

namespace {

class KeysCommandsTest : public ViewerFixture {};

// Space acts on the press, not the hold: the first frame with it down starts play, three more held
// frames change nothing, and only a frame with no keys re-arms it, so the next press stops play.
TEST_F(KeysCommandsTest, SpaceTogglesPlayOncePerPress) {
  PressKeys({KeySpace});
  EXPECT_EQ(Playing, 1);
  EXPECT_EQ(ScrollPos, -99999);
  for (int i = 0; i < 3; ++i) PressKeys({KeySpace});
  EXPECT_EQ(Playing, 1);
  PressKeys({});
  PressKeys({KeySpace});
  EXPECT_EQ(Playing, 0);
}

// With left Control held, Space plays from SelectedMeasure; the notice built from the measure and
// the record set here shows that this path ran, unlike the plain toggle below.
TEST_F(KeysCommandsTest, LeftControlSpacePlaysFromTheSelectedMeasure) {
  SelectedMeasure = 5;
  NoteTable[0] = NoteRecord{1, 2, "1", 2, 1, 1440, 0, 0, 1, 0};
  PressKeys({KeyLeftControl, KeySpace});
  EXPECT_EQ(Playing, 1);
  EXPECT_EQ(NoticeText, "Play from Measure '5' / 5760 / 1440");
  // Control released with SPACE still held: the latch holds, no toggle.
  PressKeys({KeySpace});
  EXPECT_EQ(Playing, 1);
  PressKeys({});
  // After a full release the same pair stops play even with Space listed before Control, so key
  // order within a frame does not matter.
  PressKeys({KeySpace, KeyLeftControl});
  EXPECT_EQ(Playing, 0);
}

// Right Control is no modifier here: the press is the plain toggle, which posts no notice and
// leaves MusicStartSample at 0 even with a measure selected.
TEST_F(KeysCommandsTest, RightControlSpaceIsThePlainToggle) {
  SelectedMeasure = 5;
  PressKeys({KeyRightControl, KeySpace});
  EXPECT_EQ(Playing, 1);
  EXPECT_EQ(NoticeText, "");
  EXPECT_EQ(MusicStartSample, 0);
}

// The notice lasts until the press time plus 3000, here 100 + 3000 = 3100.
TEST_F(KeysCommandsTest, ScreenshotSavesTheFrontBufferAndPostsItsName) {
  PlayHeader.title = "Song";
  SelectedMeasure = 5;
  SetFakeMilliseconds(100);
  PressKeys({KeyF3});
  // The save is wrapped in a switch of draw target to 1 and back to 0; the path is './', the
  // title, an underscore and the measure padded to three digits (5 gives 005).
  EXPECT_EQ(Described(), (std::vector<std::string>{
                             "SetDrawTarget 1",
                             "SaveScreenJpeg 0 0 960 720 80 |./Song_005.jpg",
                             "SetDrawTarget 0",
                         }));
  EXPECT_EQ(NoticeText, "Save Screen Shot (Filename : Song_005.jpg)");
  EXPECT_EQ(NoticeExpiry, 3100);
  // Only calls after this point count, so the three held frames must add no save and the press
  // after a full release exactly one.
  ClearRecordedCalls();
  for (int i = 0; i < 3; ++i) PressKeys({KeyF3});
  EXPECT_TRUE(RecordedCallsOf("SaveScreenJpeg").empty());
  PressKeys({});
  PressKeys({KeyF3});
  EXPECT_EQ(RecordedCallsOf("SaveScreenJpeg").size(), 1u);
}

TEST_F(KeysCommandsTest, ScreenshotTakesTheScreenSizeSetAtStartUp) {
  // The fractional width reaches the save call cut to 1365; with no title the name is just the
  // underscore and 000.
  ScreenWidth = 1365.3333333333333;
  ScreenHeight = 768;
  PressKeys({KeyF3});
  EXPECT_EQ(Described("SaveScreenJpeg"),
            (std::vector<std::string>{"SaveScreenJpeg 0 0 1365 768 80 |./_000.jpg"}));
}

// Each case checks ScreenshotFileName directly, then that TakeScreenshot uses the same name in the
// saved path after './' and in the notice. A negative measure is padded with its sign to three
// characters, four or five digits stay whole, slash, backslash, colon, star, question mark, quote,
// angle brackets, bar, tab, newline and DEL each become an underscore, and '..', spaces,
// parentheses and non-ASCII text are kept.
TEST_F(KeysCommandsTest, ScreenshotNames) {
  struct Case {
    const char* title;
    int measure;
    const char* name;
  };
  const Case cases[] = {
      {"", 0, "_000.jpg"},
      {"Song", -1, "Song_-01.jpg"},
      {"Song", 1000, "Song_1000.jpg"},
      {"Song", 12345, "Song_12345.jpg"},
      {"a/b\\c", 7, "a_b_c_007.jpg"},
      {"1:2*3?4\"5<6>7|8", 1, "1_2_3_4_5_6_7_8_001.jpg"},
      {"tab\there\nnew\x7f", 1, "tab_here_new__001.jpg"},
      {"..", 1, ".._001.jpg"},
      {"曲名 (Remix)", 2, "曲名 (Remix)_002.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenshotFileName(c.title, c.measure), c.name) << c.title;
    // Clearing first makes index 0 this case's save call.
    ClearRecordedCalls();
    PlayHeader.title = c.title;
    SelectedMeasure = c.measure;
    TakeScreenshot();
    EXPECT_EQ(RecordedCallsOf("SaveScreenJpeg")[0].text, std::string("./") + c.name);
    EXPECT_EQ(NoticeText, std::string("Save Screen Shot (Filename : ") + c.name + ")");
  }
}

// A title of 450 bytes or more must be shortened so path and notice stay within 255 bytes while
// the long negative measure suffix survives whole.
TEST_F(KeysCommandsTest, LongTitleIsShortenedAtACharacterBoundaryKeepingTheMeasure) {
  for (int extra = 0; extra < 3; ++extra) {
    // Three-byte characters after 0, 1 or 2 ASCII bytes, so the cut falls at every offset.
    std::string title = std::string(extra, 'x');
    for (int i = 0; i < 150; ++i) title += "あ";
    PlayHeader.title = title;
    SelectedMeasure = -1234567;
    ClearRecordedCalls();
    TakeScreenshot();
    const std::string path = RecordedCallsOf("SaveScreenJpeg")[0].text;
    // Dropping the leading './' leaves the bare name that the notice must quote.
    const std::string name = path.substr(2);
    EXPECT_EQ(path.compare(0, 2, "./"), 0);
    EXPECT_LE(path.size(), 255u);
    EXPECT_LE(NoticeText.size(), 255u);
    EXPECT_EQ(NoticeText, "Save Screen Shot (Filename : " + name + ")");
    const std::string suffix = "_-1234567.jpg";
    ASSERT_GT(name.size(), suffix.size());
    EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
    const std::string kept = name.substr(0, name.size() - suffix.size());
    EXPECT_EQ(title.compare(0, kept.size(), kept), 0);
    EXPECT_EQ((kept.size() - extra) % 3, 0u) << "cut inside a character";
    // Adding one more three-byte character must overflow 255, so no whole character was removed
    // beyond what the limit needed.
    EXPECT_GT(NoticeText.size() + 3, 255u) << "shortened more than needed";
  }
}

// The notice is the 29-byte prefix, the name and ')': 29 + 217 + 8 + 1 = 255, so one more title
// byte, the 'u' below, is the one dropped.
TEST_F(KeysCommandsTest, TitleThatFitsIsKeptWhole) {
  std::string title(217, 't');  // the notice then holds exactly 255 bytes
  EXPECT_EQ(ScreenshotFileName(title, 0), title + "_000.jpg");
  EXPECT_EQ(ScreenshotFileName(title + "u", 0), title + "_000.jpg");
}

class KeysReloadTest : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    // The pattern sets a title and bpm and names a background image that does not exist; lines end
    // in CR LF.
    WriteFile("patterns/song.ckl", "#title:Reloaded;\r\n#bpm:150;\r\n#background:missing.png;\r\n");
    WriteFile("config.ini", "loadpreviewatonce=1\r\n");
    CurrentPatternFile = "song.ckl";
    ViewerConfig.loadgraphicforselect = 0;  // not in the file: back to its default
  }
};

// Left Control, left Shift and F12 reload both files; the wait text is cleared, drawn and
// presented before anything is read, and the notice expiry is 50 + 3000 = 3050.
TEST_F(KeysReloadTest, FullReloadReadsConfigAndPatternAfterItsWaitText) {
  SetFakeMilliseconds(50);
  PressKeys({KeyLeftControl, KeyLeftShift, KeyF12});
  std::vector<std::string> calls = Described();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{
                "ClearDrawScreen",
                "DrawTextWithFont 0 90 16777215 102 |Config File Reloading. And CklFile Reloading. Please Wait.",
                "PresentScreen"}));
  EXPECT_EQ(ViewerConfig.loadpreviewatonce, 1);
  // Set to 0 in SetUp and absent from config.ini, so reading the file returns it to 1.
  EXPECT_EQ(ViewerConfig.loadgraphicforselect, 1);
  EXPECT_EQ(PlayHeader.title, "Reloaded");
  EXPECT_EQ(PlayHeader.bpm, 150.0);
  EXPECT_EQ(NoticeText, "Reload Successful. (Config, Ckl)");
  EXPECT_EQ(NoticeExpiry, 3050);
}

// Without Shift only the pattern is reread: the title changes, but the background handle stays
// although the pattern names a missing image.
TEST_F(KeysReloadTest, ReloadWithoutMediaKeepsTheImages) {
  const int background = BackgroundGraph.handle;
  PressKeys({KeyLeftControl, KeyF12});
  std::vector<std::string> calls = Described();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1],
            "DrawTextWithFont 0 90 16777215 102 |Reload Ckl File without Sound,Movie,Background. Please Wait.");
  EXPECT_EQ(PlayHeader.title, "Reloaded");
  EXPECT_EQ(BackgroundGraph.handle, background);
  EXPECT_EQ(ViewerConfig.loadpreviewatonce, 0);  // the configuration is not read
  EXPECT_EQ(NoticeText, "Reload Successful. (Ckl[Without Sound, Movie, Background)");
}

TEST_F(KeysReloadTest, ReloadKeysFireOncePerPressOfTheWholeGroup) {
  // Counts reloads by wait texts drawn, since both reload kinds end their text in 'Please Wait.'.
  auto reloads = [] {
    int n = 0;
    for (const RecordedCall& call : RecordedCallsOf("DrawTextWithFont"))
      if (call.text.find("Please Wait.") != std::string::npos) ++n;
    return n;
  };
  PressKeys({KeyLeftControl, KeyLeftShift, KeyF12});
  EXPECT_EQ(reloads(), 1);
  // Holding any part of the group across frames keeps the latch set; only a frame with no keys
  // clears it, after which Control and F12 fire the reload without media.
  PressKeys({KeyLeftControl, KeyLeftShift, KeyF12});
  PressKeys({KeyLeftControl, KeyF12});  // Shift released: still the same press
  PressKeys({KeyLeftControl});           // F12 up, Ctrl held: the latch holds
  PressKeys({KeyLeftControl, KeyF12});
  EXPECT_EQ(reloads(), 1);
  PressKeys({});
  PressKeys({KeyLeftControl, KeyF12});
  EXPECT_EQ(reloads(), 2);
  EXPECT_EQ(NoticeText, "Reload Successful. (Ckl[Without Sound, Movie, Background)");
}

TEST_F(KeysReloadTest, OnlyTheLeftModifiersCount) {
  for (const std::vector<int>& keys : {std::vector<int>{KeyRightControl, KeyRightShift, KeyF12},
                                       std::vector<int>{KeyRightControl, KeyLeftShift, KeyF12},
                                       std::vector<int>{KeyRightControl, KeyF12},
                                       std::vector<int>{KeyLeftShift, KeyF12}, std::vector<int>{KeyF12}}) {
    // Right Control, Shift alone or bare F12 must draw no wait text and leave the title unloaded.
    PressKeys(keys);
    PressKeys({});
  }
  EXPECT_TRUE(RecordedCallsOf("DrawTextWithFont").empty());
  EXPECT_EQ(PlayHeader.title, "");
  // Left Ctrl with the right Shift: left Shift is up, so the reload without media.
  PressKeys({KeyLeftControl, KeyRightShift, KeyF12});
  EXPECT_EQ(NoticeText, "Reload Successful. (Ckl[Without Sound, Movie, Background)");
}

TEST_F(KeysReloadTest, ReloadEndsARunningPlay) {
  PressKeys({KeySpace});
  ASSERT_EQ(Playing, 1);
  // A reload stops play that Space started.
  PressKeys({KeyLeftControl, KeyF12});
  EXPECT_EQ(Playing, 0);
}

}  // namespace
