// Movies when FFmpeg's movie libraries cannot be loaded: opening fails as for an unreadable file,
// the log names the missing library or function once, and nothing crashes.
#include "platform/sdl/movie_codecs.h"

#include <gtest/gtest.h>

#include "platform/movie.h"
#include "platform/sdl/movie_decoder.h"
#include "platform/system.h"
#include "tests/movie/movie_fixtures.h"

namespace {

// A library present on every machine with FFmpeg, but without any movie library's functions.
const char* const UtilitySoname = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

struct MissingCase {
  const char* name;
  MovieLibrary library;
  const char* file;  // loaded in place of the library
  std::string logged;
};

class MissingMovieLibrary : public testing::TestWithParam<MissingCase> {
 protected:
  void SetUp() override {
    Fixtures();
    ASSERT_TRUE(work_.Enter("movie_codecs"));
    SetLogOutput(1);
    ChangeWindowMode(1);
    SetScreenMode(64, 64, 32, 60);
    ASSERT_EQ(InitializePlatform(), 0);
    SetMovieLibraryFileForTest(GetParam().library, GetParam().file);
  }
  void TearDown() override {
    ShutdownPlatform();
    SetMovieLibraryFileForTest(GetParam().library, "");
    work_.Leave();
  }

  test_support::TempWorkFolder work_;
};

TEST_P(MissingMovieLibrary, OpensNothingAndLogsWhatIsMissingOnce) {
  EXPECT_EQ(OpenMovieGraph(Fixtures().ogv), -1);
  EXPECT_EQ(OpenMovieGraph(Fixtures().mp4), -1);
  MovieDecoder decoder;
  MovieFrame frame;
  EXPECT_FALSE(decoder.Open(Fixtures().ogv, &frame));
  EXPECT_FALSE(decoder.DecodeNext(&frame));
  EXPECT_FALSE(decoder.SeekTo(1000, &frame));

  ShutdownPlatform();
  const std::string log = movie_fixtures_detail::ReadAll(work_.path() + "/log.txt");
  const std::string line = "Movies not played: " + GetParam().logged;
  const size_t at = log.find("Movies not played");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.substr(at, line.size()), line);
  EXPECT_EQ(log.find("Movies not played", at + 1), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, MissingMovieLibrary,
    testing::Values(
        MissingCase{"format_library", FormatLibrary, "libavformat.so.0-missing",
                    "cannot load libavformat.so.0-missing (libavformat.so.0-missing: cannot open"},
        MissingCase{"codec_library", CodecLibrary, "libavcodec.so.0-missing",
                    "cannot load libavcodec.so.0-missing ("},
        MissingCase{"scale_library", ScaleLibrary, "libswscale.so.0-missing",
                    "cannot load libswscale.so.0-missing ("},
        MissingCase{"codec_function", CodecLibrary, UtilitySoname,
                    std::string(UtilitySoname) + " has no av_packet_alloc\n"},
        MissingCase{"scale_function", ScaleLibrary, UtilitySoname,
                    std::string(UtilitySoname) + " has no sws_getCachedContext\n"}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

}  // namespace
