// The pattern reset as the viewer runs it: the play end hook registered at start-up.
#include "pattern/pattern.h"
#include "screen_fixture.h"

namespace {

using PatternResetTest = ViewerFixture;

TEST_F(PatternResetTest, EndsARunningPlay) {
  WriteFile("patterns/song.ogg", "x");
  WriteFile("patterns/movie.mp4", "x");
  WriteFile("patterns/a.ckl", "#bgm:song.ogg;\r\n#bga:movie.mp4;\r\n");
  LoadPattern("a.ckl");
  ASSERT_EQ(PlayHeader.hasBga, 1);
  Playing = 1;
  MusicStarted = 1;
  MovieStarted = 1;
  MusicStartSample = 44100;
  ClearRecordedCalls();

  ResetPatternData();
  EXPECT_EQ(Playing, 0);
  EXPECT_EQ(MusicStarted, 0);
  EXPECT_EQ(MovieStarted, 0);
  EXPECT_EQ(MusicStartSample, 0);
  ASSERT_EQ(RecordedCallsOf("StopSoundHandle").size(), 1u);
  EXPECT_EQ(RecordedCallsOf("StopSoundHandle")[0].args[0], BgmSound);
  ASSERT_EQ(RecordedCallsOf("PauseMovie").size(), 1u);
  EXPECT_EQ(RecordedCallsOf("PauseMovie")[0].args[0], BgaGraph.handle);
  EXPECT_TRUE(IsSoundLive(BgmSound));  // the reset stops the music, it does not release it
}

}  // namespace
