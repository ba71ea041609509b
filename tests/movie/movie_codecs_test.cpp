// Movies when FFmpeg's movie libraries cannot be loaded or do not fit the headers: opening fails
// as for an unreadable file, the log names the missing library or function, or the version found,
// once, and nothing crashes.
#include "platform/sdl/movie_codecs.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/movie.h"
#include "platform/sdl/movie_decoder.h"
#include "platform/system.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/support/case_name.h"

namespace {

// A library present on every machine with FFmpeg, but without any movie library's functions.
const char* const UtilitySoname = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

// Opens movies with `file` loaded in place of `library`, expecting nothing to open; gives the log.
class MovieLibraryTest {
 protected:
  void Start(MovieLibrary library, const std::string& file) {
    Fixtures();
    ASSERT_TRUE(work_.Enter("movie_codecs"));
    SetLogOutput(1);
    ChangeWindowMode(1);
    SetScreenMode(64, 64, 32, 60);
    ASSERT_EQ(InitializePlatform(), 0);
    library_ = library;
    SetMovieLibraryFileForTest(library, file);
  }
  void Stop() {
    ShutdownPlatform();
    SetMovieLibraryFileForTest(library_, "");
    work_.Leave();
  }
  std::string LogOfRefusedMovies() {
    EXPECT_EQ(OpenMovieGraph(Fixtures().ogv), -1);
    EXPECT_EQ(OpenMovieGraph(Fixtures().mp4), -1);
    MovieDecoder decoder;
    MovieFrame frame;
    EXPECT_FALSE(decoder.Open(Fixtures().ogv, &frame));
    EXPECT_FALSE(decoder.DecodeNext(&frame));
    EXPECT_FALSE(decoder.SeekTo(1000, &frame));
    ShutdownPlatform();
    return movie_fixtures_detail::ReadAll(work_.path() + "/log.txt");
  }
  // The one "Movies not played" line of the log, asserting there is exactly one.
  static std::string RefusalLine(const std::string& log) {
    const size_t at = log.find("Movies not played");
    EXPECT_NE(at, std::string::npos) << log;
    if (at == std::string::npos) return "";
    EXPECT_EQ(log.find("Movies not played", at + 1), std::string::npos) << log;
    return log.substr(at, log.find('\n', at) - at);
  }

  test_support::TempWorkFolder work_;
  MovieLibrary library_ = FormatLibrary;
};

struct MissingCase {
  const char* name;
  MovieLibrary library;
  const char* file;  // loaded in place of the library
  std::string logged;
};

class MissingMovieLibrary : public MovieLibraryTest, public testing::TestWithParam<MissingCase> {
 protected:
  void SetUp() override { Start(GetParam().library, GetParam().file); }
  void TearDown() override { Stop(); }
};

TEST_P(MissingMovieLibrary, OpensNothingAndLogsWhatIsMissingOnce) {
  const std::string line = RefusalLine(LogOfRefusedMovies());
  EXPECT_EQ(line.substr(0, GetParam().logged.size()), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, MissingMovieLibrary,
    testing::Values(
        MissingCase{"utility_library", UtilityLibrary, "libavutil.so.0-missing",
                    "Movies not played: cannot load libavutil.so.0-missing ("},
        MissingCase{"format_library", FormatLibrary, "libavformat.so.0-missing",
                    "Movies not played: cannot load libavformat.so.0-missing "
                    "(libavformat.so.0-missing: cannot open"},
        MissingCase{"codec_library", CodecLibrary, "libavcodec.so.0-missing",
                    "Movies not played: cannot load libavcodec.so.0-missing ("},
        MissingCase{"scale_library", ScaleLibrary, "libswscale.so.0-missing",
                    "Movies not played: cannot load libswscale.so.0-missing ("},
        MissingCase{"version_function", CodecLibrary, UtilitySoname,
                    std::string("Movies not played: ") + UtilitySoname + " has no avcodec_version"}),
    test_support::CaseName());

// The version of the headers for each library.
const unsigned BuiltVersions[MovieLibraryCount] = {LIBAVUTIL_VERSION_INT, LIBAVFORMAT_VERSION_INT,
                                                   LIBAVCODEC_VERSION_INT, LIBSWSCALE_VERSION_INT};

struct VersionCase {
  const char* name;
  MovieLibrary library;
  int majorStep;  // the fake library's version: the headers' major and minor, moved by these
  int minorStep;
  const char* missing;  // the version fits, and the first function is missing; nullptr: refused
};

// The fake library stands in for one library with a chosen version; the others are the real ones.
class MovieLibraryVersion : public MovieLibraryTest, public testing::TestWithParam<VersionCase> {
 protected:
  void SetUp() override {
    const VersionCase& c = GetParam();
    major_ = AV_VERSION_MAJOR(BuiltVersions[c.library]) + c.majorStep;
    minor_ = AV_VERSION_MINOR(BuiltVersions[c.library]) + c.minorStep;
    if (major_ < 0 || minor_ < 0 || minor_ > 255) GTEST_SKIP() << "no such version next to the headers'";
    fake_ = dlopen(FAKE_MOVIE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fake_, nullptr) << dlerror();
    auto* version = static_cast<unsigned*>(dlsym(fake_, "fake_movie_library_version"));
    ASSERT_NE(version, nullptr);
    *version = AV_VERSION_INT(major_, minor_, 100);
    Start(c.library, FAKE_MOVIE_LIBRARY);
  }
  void TearDown() override {
    if (!fake_) return;
    Stop();
    dlclose(fake_);
  }

  void* fake_ = nullptr;
  int major_ = 0;
  int minor_ = 0;
};

// A fitting version goes on to the functions, and the first one the fake library lacks is logged;
// one that does not fit is refused with the version found and the one needed.
TEST_P(MovieLibraryVersion, OnlyTheHeadersMajorFromTheirMinorOnIsUsed) {
  const VersionCase& c = GetParam();
  const std::string line = RefusalLine(LogOfRefusedMovies());
  const unsigned built = BuiltVersions[c.library];
  const std::string needed = std::to_string(AV_VERSION_MAJOR(built)) + "." +
                             std::to_string(AV_VERSION_MINOR(built)) + " or a later " +
                             std::to_string(AV_VERSION_MAJOR(built)) + ".x";
  const std::string refusal = std::string("Movies not played: ") + FAKE_MOVIE_LIBRARY + " is version " +
                              std::to_string(major_) + "." + std::to_string(minor_) + ".100; needs " +
                              needed;
  if (c.missing) {
    EXPECT_EQ(line, std::string("Movies not played: ") + FAKE_MOVIE_LIBRARY + " has no " + c.missing);
  } else {
    EXPECT_EQ(line, refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MovieLibraryVersion,
    testing::Values(
        VersionCase{"utility older minor", UtilityLibrary, 0, -1, nullptr},
        VersionCase{"format next major", FormatLibrary, 1, 0, nullptr},
        VersionCase{"codec older minor", CodecLibrary, 0, -1, nullptr},
        VersionCase{"scale older major newer minor", ScaleLibrary, -1, 5, nullptr},
        VersionCase{"format newer minor", FormatLibrary, 0, 1, "avformat_open_input"},
        VersionCase{"codec same version", CodecLibrary, 0, 0, "av_packet_alloc"},
        VersionCase{"scale same version", ScaleLibrary, 0, 0, "sws_alloc_context"}),
    test_support::CaseName());

}  // namespace

namespace {

// A codec of chart movies that FFmpeg can encode, written into a container that holds it.
struct PlayedCase {
  const char* name;
  const char* encoder;
  const char* file;
  int barcodeBits = 0xFFF;  // the bar code's bits the codec keeps at its finest quantiser
};

class PlayedCodec : public testing::TestWithParam<PlayedCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work_.Enter("played_codecs"));
    SetLogOutput(1);
    ChangeWindowMode(1);
    SetScreenMode(64, 64, 32, 60);
    ASSERT_EQ(InitializePlatform(), 0);
  }
  void TearDown() override {
    ShutdownPlatform();
    work_.Leave();
  }
  test_support::TempWorkFolder work_;
};

// Each frame decodes with the index its writer painted into it, in order, and nothing is logged.
TEST_P(PlayedCodec, PlaysEveryFrameInOrder) {
  const PlayedCase& c = GetParam();
  if (!avcodec_find_encoder_by_name(c.encoder)) GTEST_SKIP() << "FFmpeg has no " << c.encoder << " encoder";
  const std::string path = work_.path() + "/" + c.file;
  constexpr int Frames = 30;
  MovieEncoding encoding;
  encoding.codec = c.encoder;
  ASSERT_EQ(WriteMovie(path, Frames, 160, 96, encoding, PaintMovieFrame), "");
  MovieDecoder decoder;
  MovieFrame frame;
  ASSERT_TRUE(decoder.Open(path, &frame));
  EXPECT_EQ(decoder.Width(), 160);
  EXPECT_EQ(decoder.Height(), 96);
  int decoded = 0;
  do {
    EXPECT_EQ(ReadMovieBarcode(frame.planes[0].data(), frame.pitches[0], frame.width, frame.height) &
                  c.barcodeBits,
              decoded & c.barcodeBits);
    ++decoded;
  } while (decoder.DecodeNext(&frame));
  EXPECT_EQ(decoded, Frames);
  ShutdownPlatform();
  const std::string log = movie_fixtures_detail::ReadAll(work_.path() + "/log.txt");
  EXPECT_EQ(log.find("Movie"), std::string::npos) << log;
}

// msmpeg4v1, WMV3 and VC-1 have decoders but no encoders in FFmpeg; GIF is played by the hostile
// movie table.
INSTANTIATE_TEST_SUITE_P(
    Whitelist, PlayedCodec,
    testing::Values(PlayedCase{"mpeg1video", "mpeg1video", "movie.mpg"},
                    PlayedCase{"mpeg2video", "mpeg2video", "movie.mpg"},
                    PlayedCase{"mpeg4", "mpeg4", "movie.avi"},
                    // Their DC prediction blurs some of the code's cells: the frames are counted.
                    PlayedCase{"msmpeg4v2", "msmpeg4v2", "movie.avi", 0},
                    PlayedCase{"msmpeg4v3", "msmpeg4", "movie.avi", 0},
                    PlayedCase{"wmv1", "wmv1", "movie.wmv"},
                    PlayedCase{"wmv2", "wmv2", "movie.wmv"},
                    PlayedCase{"h264", "libx264", "movie.mkv"},
                    PlayedCase{"h264_in_mp4", "libx264", "movie.mp4"},
                    PlayedCase{"h264_in_ts", "libx264", "movie.ts"},
                    PlayedCase{"vp8", "libvpx", "movie.webm"},
                    PlayedCase{"vp9", "libvpx-vp9", "movie.webm"},
                    PlayedCase{"theora", "libtheora", "movie.ogv"},
                    PlayedCase{"flv1", "flv", "movie.flv"},
                    PlayedCase{"mjpeg", "mjpeg", "movie.avi"}),
    test_support::CaseName());

}  // namespace
