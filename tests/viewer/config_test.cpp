// The configuration file "./config.ini".
#include "screen_fixture.h"
#include "tests/support/case_name.h"

namespace {

// Each test writes config.ini and calls ReadConfigFile, then checks the shared ViewerConfig fields
// and SpeedMul.
class ConfigTest : public ViewerFixture {
 protected:
  // Replaces config.ini with exactly this text; lines end with "\r\n" unless a case is testing
  // other line endings.
  void WriteConfig(const std::string& text) { WriteFile("config.ini", text); }
};

// These are the values a read leaves when the file names no key. SpeedMul is checked as well
// because ReadConfigFile resets it too, as the missing-file test shows by setting it to 2.0 first.
void ExpectDefaults() {
  EXPECT_EQ(ViewerConfig.resolution, 360.0);
  EXPECT_EQ(ViewerConfig.aspect, 16.0);
  EXPECT_EQ(ViewerConfig.colormode, 32);
  EXPECT_EQ(ViewerConfig.windowed, 1);
  EXPECT_EQ(ViewerConfig.loadgraphicforselect, 1);
  EXPECT_EQ(ViewerConfig.loadpreviewforselect, 1);
  EXPECT_EQ(ViewerConfig.loadpreviewatonce, 0);
  EXPECT_EQ(ViewerConfig.background, 0);
  EXPECT_EQ(ViewerConfig.outputlog, 1);
  EXPECT_EQ(SpeedMul, 1.0);
}

// The fields are moved off their defaults first, so a pass shows that the read resets them, not
// merely that they were never changed.
TEST_F(ConfigTest, MissingFileGivesTheDefaults) {
  ViewerConfig.resolution = 1.0;
  ViewerConfig.loadpreviewatonce = 1;
  SpeedMul = 2.0;
  ReadConfigFile();
  ExpectDefaults();
}

// Every value here differs from its default, so any key the reader skips fails its check.
TEST_F(ConfigTest, ReadsEveryKey) {
  WriteConfig("resolution=720\r\ncolormode=16\r\naspect=4\r\nwindowed=0\r\nloadgraphicforselect=0\r\n"
              "loadpreviewforselect=0\r\nloadpreviewatonce=1\r\nbackground=1\r\noutputlog=0\r\n");
  ReadConfigFile();
  EXPECT_EQ(ViewerConfig.resolution, 720.0);
  EXPECT_EQ(ViewerConfig.colormode, 16);
  EXPECT_EQ(ViewerConfig.aspect, 4.0);
  EXPECT_EQ(ViewerConfig.windowed, 0);
  EXPECT_EQ(ViewerConfig.loadgraphicforselect, 0);
  EXPECT_EQ(ViewerConfig.loadpreviewforselect, 0);
  EXPECT_EQ(ViewerConfig.loadpreviewatonce, 1);
  EXPECT_EQ(ViewerConfig.background, 1);
  EXPECT_EQ(ViewerConfig.outputlog, 0);
}

// Only resolution and windowed are checked; their defaults are 360.0 and 1.
struct ConfigLineCase {
  const char* name;
  std::string text;
  double resolution;
  unsigned char windowed;
};

class ConfigLineTest : public ConfigTest, public ::testing::WithParamInterface<ConfigLineCase> {};

TEST_P(ConfigLineTest, ConvertsOrIgnoresTheLine) {
  WriteConfig(GetParam().text);
  ReadConfigFile();
  EXPECT_EQ(ViewerConfig.resolution, GetParam().resolution);
  EXPECT_EQ(ViewerConfig.windowed, GetParam().windowed);
}

// A value converts up to its first unconvertible character, so "true" gives 0 and "7=2" gives 7.
// Any nonzero number turns a flag on. After a lone "\r", "windowed=0" stays inside the resolution
// line, so windowed keeps 1. "1e999" saturates to the largest double.
INSTANTIATE_TEST_SUITE_P(Lines, ConfigLineTest, ::testing::Values(
    ConfigLineCase{"TextFlagIsOff", "windowed=true\r\n", 360.0, 0},
    ConfigLineCase{"AnyNonZeroFlagIsOn", "windowed=2\r\n", 360.0, 1},
    ConfigLineCase{"NegativeFlagIsOn", "windowed=-1\r\n", 360.0, 1},
    ConfigLineCase{"LastLineWins", "windowed=0\r\nwindowed=1\r\n", 360.0, 1},
    ConfigLineCase{"ValueAfterTheFirstEquals", "resolution=7=2\r\n", 7.0, 1},  // the value is "7=2"
    ConfigLineCase{"SpacedKeyMatchesNothing", "resolution = 720\r\n", 360.0, 1},
    ConfigLineCase{"TrailingSpaces", "resolution=720   \r\n", 720.0, 1},
    ConfigLineCase{"KeysAreCaseSensitive", "Resolution=720\r\n", 360.0, 1},
    ConfigLineCase{"EmptyValueReadsAsZero", "resolution=\r\n", 0.0, 1},
    ConfigLineCase{"HashIsPartOfTheKey", "#resolution=720\r\n", 360.0, 1},
    ConfigLineCase{"LinesWithoutKeyOrEquals", "resolution 720\r\n\r\n=5\r\n", 360.0, 1},
    ConfigLineCase{"OverflowSaturates", "resolution=1e999\r\n", 1.7976931348623157e308, 1},
    ConfigLineCase{"BareLineFeedsEndLines", "resolution=1080\nwindowed=0\n", 1080.0, 0},
    ConfigLineCase{"LoneCarriageReturnStaysInTheLine", "resolution=1080\rwindowed=0\r", 1080.0, 1}),
    test_support::CaseName());

// The second file lacks loadpreviewatonce, so its 0 shows that the read cleared the 1 the first
// file set.
TEST_F(ConfigTest, EveryReadStartsFromTheDefaults) {
  WriteConfig("loadpreviewatonce=1\r\n");
  ReadConfigFile();
  ASSERT_EQ(ViewerConfig.loadpreviewatonce, 1);
  WriteConfig("resolution=720\r\n");
  ReadConfigFile();
  EXPECT_EQ(ViewerConfig.loadpreviewatonce, 0);
  EXPECT_EQ(ViewerConfig.resolution, 720.0);
}

}  // namespace
