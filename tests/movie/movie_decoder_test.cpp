// The FFmpeg decoder core: frames in order with their times, seeks exact to the frame, broken files.
#include "platform/sdl/movie_decoder.h"

#include <gtest/gtest.h>

#include "tests/movie/movie_fixtures.h"
#include "tests/support/case_name.h"

namespace {

// Reads the frame index painted into the luma plane, plane 0.
int Barcode(const MovieFrame& frame) {
  return ReadMovieBarcode(frame.planes[0].data(), frame.pitches[0], frame.width, frame.height);
}

class DecoderByFormat : public testing::TestWithParam<const char*> {
 protected:
  // Any name other than "ogv" or "mp4" maps to the index-first MP4.
  std::string Path() const {
    std::string format = GetParam();
    if (format == "ogv") return Fixtures().ogv;
    if (format == "mp4") return Fixtures().mp4;
    return Fixtures().mp4IndexFirst;
  }
};

TEST_P(DecoderByFormat, DecodesEveryFrameInOrderWithItsTime) {
  MovieDecoder decoder;
  MovieFrame frame;
  // Open already fills the first frame, so the do-while checks frame 0 before any DecodeNext.
  ASSERT_TRUE(decoder.Open(Path(), &frame));
  EXPECT_EQ(decoder.Width(), FixtureWidth);
  EXPECT_EQ(decoder.Height(), FixtureHeight);
  EXPECT_EQ(decoder.DurationMs(), FixtureDurationMs);
  EXPECT_EQ(decoder.FrameLengthMs(), FixtureFrameMs);
  int count = 0;
  do {
    ASSERT_EQ(frame.width, FixtureWidth);
    ASSERT_EQ(frame.height, FixtureHeight);
    // The chroma planes are half width and half height, with a pitch equal to their width, so a
    // plane's size is pitch times rows.
    ASSERT_EQ(frame.pitches[1], FixtureWidth / 2);
    ASSERT_EQ(frame.planes[2].size(), size_t{FixtureWidth / 2 * FixtureHeight / 2});
    EXPECT_EQ(frame.ms, count * FixtureFrameMs);
    EXPECT_EQ(Barcode(frame), count);
    ++count;
  } while (decoder.DecodeNext(&frame));
  EXPECT_EQ(count, FixtureFrames);
  // Once the decoder has reached the end, later calls still return false.
  EXPECT_FALSE(decoder.DecodeNext(&frame));
}

TEST_P(DecoderByFormat, SeekShowsTheFrameAtTheTimeAndGoesOnAfterIt) {
  struct SeekCase {
    long long ms;
    int frame;  // the frame showing at ms
  };
  // In this order on one decoder: forward and back, across key frames, to the last frame.
  const SeekCase cases[] = {
      {1000, 25}, {999, 24},  {1019, 25}, {39, 0},    {40, 1},   {1960, 49}, {2000, 50},
      {0, 0},     {2999, 74}, {1500, 37}, {3000, 74}, {60000, 74}, {-50, 0}, {2040, 51},
  };
  MovieDecoder decoder;
  MovieFrame frame;
  ASSERT_TRUE(decoder.Open(Path(), &frame));
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.ms);
    ASSERT_TRUE(decoder.SeekTo(c.ms, &frame));
    EXPECT_EQ(frame.ms, c.frame * FixtureFrameMs);
    EXPECT_EQ(Barcode(frame), c.frame);
    // Only the last frame has no successor, so after a seek to 74 DecodeNext returns false.
    bool more = decoder.DecodeNext(&frame);
    EXPECT_EQ(more, c.frame + 1 < FixtureFrames);
    if (more) {
      EXPECT_EQ(frame.ms, (c.frame + 1) * FixtureFrameMs);
      EXPECT_EQ(Barcode(frame), c.frame + 1);
    }
  }
}

TEST_P(DecoderByFormat, SeeksAgainAfterDecodingToTheEnd) {
  MovieDecoder decoder;
  MovieFrame frame;
  ASSERT_TRUE(decoder.Open(Path(), &frame));
  while (decoder.DecodeNext(&frame)) {
  }
  // A decoder that has run to the end must still seek: 520 ms is frame 13, and decoding goes on to
  // 14.
  ASSERT_TRUE(decoder.SeekTo(520, &frame));
  EXPECT_EQ(Barcode(frame), 13);
  ASSERT_TRUE(decoder.DecodeNext(&frame));
  EXPECT_EQ(Barcode(frame), 14);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecoderByFormat, testing::Values("ogv", "mp4", "mp4IndexFirst"),
                         test_support::CaseName());

TEST(MovieDecoderOpen, RefusesFilesWithoutAPlayableVideoTrack) {
  const MovieFixtures& f = Fixtures();
  // Covers non-media, empty, noise, missing, a truncated MP4 head, a folder and the empty path.
  for (const std::string& path :
       {f.notMedia, f.empty, f.noise, f.missing, f.headOfMp4, f.folder, std::string()}) {
    MovieDecoder decoder;
    MovieFrame frame;
    EXPECT_FALSE(decoder.Open(path, &frame)) << path;
    // After a failed Open, DecodeNext also fails and gives no frame.
    EXPECT_FALSE(decoder.DecodeNext(&frame)) << path;
  }
}

TEST(MovieDecoderOpen, ANameWithAColonIsAFileNotAProtocol) {
  std::string path = Fixtures().folder + "/a:b.ogv";
  // The copy has a colon in its name; Open must treat the part before the colon as part of the
  // file name, not a protocol.
  std::filesystem::copy_file(Fixtures().ogv, path,
                             std::filesystem::copy_options::overwrite_existing);
  MovieDecoder decoder;
  MovieFrame frame;
  EXPECT_TRUE(decoder.Open(path, &frame));
}

// A broken movie either fails to open or gives frames that are what they claim to be, and every
// call ends.
TEST(MovieDecoderOpen, BrokenMoviesGiveOnlyTrueFramesAndEnd) {
  const MovieFixtures& f = Fixtures();
  for (const std::string& path : {f.truncatedOgv, f.truncatedMp4, f.damagedOgv}) {
    SCOPED_TRACE(path);
    MovieDecoder decoder;
    MovieFrame frame;
    // A file that fails to open is skipped. One that opens must start at 0 with strictly rising
    // times, and the ASSERT_LE bound catches a decoder that repeats frames.
    if (!decoder.Open(path, &frame)) continue;
    EXPECT_EQ(frame.ms, 0);
    int frames = 1;
    long long last = frame.ms;
    while (decoder.DecodeNext(&frame)) {
      EXPECT_GT(frame.ms, last);
      last = frame.ms;
      ++frames;
      ASSERT_LE(frames, FixtureFrames);
    }
    for (long long ms : {2500LL, 500LL, 0LL}) {
      if (!decoder.SeekTo(ms, &frame)) continue;
      // A seek that succeeds never lands after the requested time.
      EXPECT_LE(frame.ms, std::max(ms, 0LL));
    }
  }
}

TEST(MovieDecoderOpen, TruncatedTheoraKeepsItsIntactFrames) {
  MovieDecoder decoder;
  MovieFrame frame;
  ASSERT_TRUE(decoder.Open(Fixtures().truncatedOgv, &frame));
  int frames = 1;
  while (decoder.DecodeNext(&frame)) {
    // Each frame that survives carries the index its time implies. The count lying strictly
    // between 10 and FixtureFrames shows the front of the movie was kept and the tail was lost.
    EXPECT_EQ(Barcode(frame), frame.ms / FixtureFrameMs);
    ++frames;
  }
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, FixtureFrames);
}

}  // namespace

namespace {

// Movies with bytes changed here and there: every call ends, and frames keep the movie's size.
TEST(MovieDecoderOpen, MutatedMoviesDecodeSafely) {
  for (const std::string& source : {Fixtures().ogv, Fixtures().mp4IndexFirst}) {
    std::string original = movie_fixtures_detail::ReadAll(source);
    // Each seed gives its own fixed set of changes. Seed % 8 + 1 gives 1 to 8 flips, and XOR with
    // a value from 1 to 255 always changes the byte.
    for (unsigned seed = 1; seed <= 24u; ++seed) {
      std::string bytes = original;
      unsigned state = seed;
      for (int flips = 0; flips < 1 + static_cast<int>(seed % 8); ++flips) {
        // A linear congruential step; the position uses the bits from bit 8 up, and the XOR value
        // uses the top bits.
        state = state * 1103515245u + 12345u;
        size_t at = (state >> 8) % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + (state >> 24) % 255));
      }
      // Keeps the source's four-character extension, so each seed overwrites the same file per
      // source.
      std::string path = Fixtures().folder + "/mutated" + source.substr(source.size() - 4);
      movie_fixtures_detail::WriteAll(path, bytes);
      SCOPED_TRACE(source + " seed " + std::to_string(seed));
      MovieDecoder decoder;
      MovieFrame frame;
      if (!decoder.Open(path, &frame)) continue;
      int frames = 0;
      // Stops after 4 * FixtureFrames frames, so a decoder that never ends cannot hang the test.
      while (decoder.DecodeNext(&frame) && ++frames < 4 * FixtureFrames) {
        ASSERT_EQ(frame.width, decoder.Width());
        ASSERT_GE(frame.ms, 0);
      }
      for (long long ms : {1500LL, 0LL, 2990LL}) {
        if (decoder.SeekTo(ms, &frame)) {
          ASSERT_EQ(frame.height, decoder.Height());
        }
        // Called whether or not the seek succeeded, so decoding after a failed seek is exercised
        // as well.
        decoder.DecodeNext(&frame);
      }
    }
  }
}

}  // namespace
