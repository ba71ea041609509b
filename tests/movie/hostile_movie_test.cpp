// Hostile movie files, each made here: a movie that breaks a limit (codec, JPEG kind, memory, size,
// streams) is refused or stops quickly with a log line naming the file and the reason, one that
// keeps to the limits plays in bounded memory, and a movie busy with a far seek ends at once when
// it is closed.
#include <gtest/gtest.h>
#include <malloc.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sdl/movie_stream.h"
#include "platform/system.h"
#include "tests/movie/hostile_movies.h"
#include "tests/movie/movie_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/peak_resident.h"
#include "tests/support/temp_folder.h"
#include "tests/support/cpu_clock.h"

namespace {

using namespace hostile_movies;

std::atomic<int> FakeCounter{0};
int ReadFakeCounter() { return FakeCounter.load(); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of the whole process: FFmpeg decodes on threads of its own.
using test_support::ProcessCpuSeconds;

// A stream of 64 x 64 pictures that changes to side x side after ten of them; `references` for
// the large pictures.
std::vector<AccessUnit> SwitchingStream(int side, int references) {
  std::vector<AccessUnit> units = {{ParameterSets(4, 4) + IdrPicture(16), true}};
  for (int i = 1; i < 10; ++i) units.push_back({SkippedPicture(i, 16), false});
  const std::string large = ParameterSets(side / 16, side / 16, references);
  for (int i = 0; i < 20; ++i) units.push_back({large + IdrPicture(1), true});
  return units;
}

// 25 pictures of side x side keeping `references` reference frames.
std::vector<AccessUnit> ReferencingStream(int side, int references) {
  const int macroblocks = side / 16 * (side / 16);
  std::vector<AccessUnit> units = {
      {ParameterSets(side / 16, side / 16, references) + IdrPicture(1), true}};
  for (int i = 1; i < 25; ++i) units.push_back({SkippedPicture(i, macroblocks), false});
  return units;
}

// MJPEG pictures: `cheap` small baseline ones encoded by FFmpeg, then `count` pictures of the
// frame header `kind` at side x side with `scans` scans each.
std::vector<AccessUnit> JpegStream(int cheap, uint8_t kind, int side, int scans, int count) {
  std::vector<AccessUnit> units;
  if (cheap > 0) EncodeGrey(AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, 64, 64, cheap, &units);
  for (int i = 0; i < count; ++i) units.push_back({Jpeg(kind, side, side, scans), true});
  return units;
}

// `count` copies of one grey 4:2:0 MJPEG picture of side x side.
std::vector<AccessUnit> LargeJpegs(int side, int count) {
  std::vector<AccessUnit> units;
  EncodeGrey(AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, side, side, 1, &units);
  if (units.empty()) return units;
  return std::vector<AccessUnit>(count, units.front());
}

// MPEG-4 part 2: ten 64 x 64 pictures, then one of side x side, each with its own headers.
std::vector<AccessUnit> Mpeg4Switching(int side) {
  std::vector<AccessUnit> units;
  EncodeGrey(AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, 64, 64, 10, &units);
  EncodeGrey(AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P, side, side, 1, &units);
  return units;
}

// Five pictures of side x side: a key picture and skipped ones.
std::vector<AccessUnit> SquareStream(int side) {
  const int macroblocks = side / 16 * (side / 16);
  std::vector<AccessUnit> units = {
      {ParameterSets(side / 16, side / 16) + IdrPicture(macroblocks), true}};
  for (int i = 1; i < 5; ++i) units.push_back({SkippedPicture(i, macroblocks), false});
  return units;
}

enum class Outcome {
  Refused,          // Open fails
  StopsWhilePlaying,  // opens, and decoding stops before the end of the file
  PlaysToTheEnd,    // opens and plays every frame through a MovieStream
  ClosesInAFarSeek, // a MovieStream seeking far from the only key frame is closed at once
};

struct HostileCase {
  const char* name;
  const char* file;
  std::function<std::string(const std::string& path)> write;  // "" once written
  Outcome outcome;
  const char* logged;  // the log line's reason (after "not played: " or "stopped: "); "" for none
  int frames;          // the frames that play: all of them, or those before the stop
  long maxMb;          // peak resident growth allowed
  double maxSeconds;  // CPU time of the process; for a close, the time the close takes
};

std::function<std::string(const std::string&)> Bytes(std::string bytes) {
  return [bytes](const std::string& path) {
    movie_fixtures_detail::WriteAll(path, bytes);
    return std::string();
  };
}

std::function<std::string(const std::string&)> H264(const char* container, int streams, int side,
                                                     std::vector<AccessUnit> units) {
  return [=](const std::string& path) { return MuxH264(path, container, streams, side, side, units); };
}

// Units made when the row runs, not when the table is built.
std::function<std::string(const std::string&)> Muxed(const char* container, AVCodecID codec,
                                                      int side,
                                                      std::function<std::vector<AccessUnit>()> units) {
  return [=](const std::string& path) { return MuxVideo(path, container, codec, 1, side, side, units()); };
}

class HostileMovies : public testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work_.Enter("hostile_movies"));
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

// Takes frames as a drawing thread would, the clock following the frames, until `frames` came.
int PlayThrough(MovieStream* stream, int frames) {
  stream->Play();
  int taken = 0;
  const auto start = std::chrono::steady_clock::now();
  while (taken < frames && SecondsSince(start) < 60) {
    std::unique_ptr<MovieFrame> frame = stream->TakeDueFrame();
    if (frame) {
      ++taken;
      FakeCounter = static_cast<int>(frame->ms) + 40;
    }
    stream->ReturnFrame(std::move(frame));
    // Slower than the worker, so that it fills its queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(taken % 5 == 0 ? 100 : 2));
  }
  return taken;
}

TEST_P(HostileMovies, AreRefusedStoppedOrBoundedQuicklyAndLogged) {
  const HostileCase& c = GetParam();
  const std::string path = work_.path() + "/" + c.file;
  ASSERT_EQ(c.write(path), "");
  FakeCounter = 0;

  // Memory freed by earlier rows of the same process would hide this row's growth.
  malloc_trim(0);
  ASSERT_TRUE(test_support::ResetPeakResident()) << "the peak resident size cannot be reset";
  const long before = test_support::PeakResidentKb();
  ASSERT_GT(before, 0) << "the peak resident size cannot be read";
  const double cpuStart = ProcessCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  auto decoder = std::make_unique<MovieDecoder>();
  auto first = std::make_unique<MovieFrame>();
  const bool opened = decoder->Open(path, first.get());
  EXPECT_EQ(opened, c.outcome != Outcome::Refused);
  if (opened && c.outcome == Outcome::StopsWhilePlaying) {
    int frames = 1;
    while (decoder->DecodeNext(first.get())) ++frames;
    EXPECT_EQ(frames, c.frames);
  }
  if (opened && c.outcome == Outcome::PlaysToTheEnd) {
    MovieStream stream(std::move(decoder), std::move(first), ReadFakeCounter);
    EXPECT_EQ(PlayThrough(&stream, c.frames), c.frames);
  }
  if (opened && c.outcome == Outcome::ClosesInAFarSeek) {
    auto stream = std::make_unique<MovieStream>(std::move(decoder), std::move(first), ReadFakeCounter);
    stream->Play();
    stream->Seek(200000);
    // Lets the worker get into the seek, which would take minutes; closing it must not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    start = std::chrono::steady_clock::now();
    stream.reset();
  }
  decoder.reset();
  if (c.outcome == Outcome::ClosesInAFarSeek) {
    EXPECT_LT(SecondsSince(start), c.maxSeconds);
  } else {
    EXPECT_LT(ProcessCpuSeconds() - cpuStart, c.maxSeconds);
  }
  const long growthKb = test_support::PeakResidentKb() - before;
  EXPECT_LT(growthKb, c.maxMb * 1024) << "kB";
  std::printf("%s: peak resident growth %ld MB, process CPU %.2f s\n", c.name, growthKb / 1024,
              ProcessCpuSeconds() - cpuStart);

  ShutdownPlatform();
  const std::string log = movie_fixtures_detail::ReadAll(work_.path() + "/log.txt");
  const char* verb = c.outcome == Outcome::Refused ? "\" not played: " : "\" stopped: ";
  if (*c.logged) {
    EXPECT_NE(log.find("Movie \"" + path + verb + c.logged), std::string::npos) << log;
  } else {
    EXPECT_EQ(log.find("Movie \""), std::string::npos) << log;
  }
}

// A seek asked for while the worker is deep in a far one is served at once: the far one is dropped
// at its next frame rather than decoded to its end.
TEST(HostileMovieSeek, ASeekBackEndsAFarSeekUnderWay) {
  test_support::TempFolder folder("hostile_seek");
  const std::string path = folder.path() + "/far.gif";
  movie_fixtures_detail::WriteAll(path, Gif(4096, 4096, 6000));
  auto decoder = std::make_unique<MovieDecoder>();
  auto first = std::make_unique<MovieFrame>();
  ASSERT_TRUE(decoder->Open(path, first.get()));
  MovieStream stream(std::move(decoder), std::move(first), ReadFakeCounter);
  stream.ReturnFrame(stream.TakeDueFrame());
  stream.Seek(200000);
  // Lets the worker get into the far seek, which would take minutes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  stream.Seek(40);
  std::unique_ptr<MovieFrame> frame;
  while (!frame && SecondsSince(start) < 60) {
    frame = stream.TakeDueFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->ms, 40);
  EXPECT_LT(SecondsSince(start), 10.0);
  stream.ReturnFrame(std::move(frame));
}

const char* const TooLarge = "it declares 16000 x 16000 pixels, more than the largest texture (8192 x 8192)";
const char* const Progressive = "a picture of its MJPEG track is a progressive JPEG";

INSTANTIATE_TEST_SUITE_P(
    Classes, HostileMovies,
    testing::Values(
        HostileCase{"ffconcat naming itself", "self.avi",
                    Bytes("ffconcat version 1.0\nfile self.avi\n"), Outcome::Refused,
                    "it cannot be opened as a movie (", 0, 64, 10},
        HostileCase{"GIF of a 16000 x 16000 canvas", "canvas.gif", Bytes(Gif(16000, 16000, 1)),
                    Outcome::Refused, TooLarge, 0, 64, 10},
        HostileCase{"GIF of 4096 x 4096 while playing", "large.gif",
                    Bytes(Gif(4096, 4096, 25, true)), Outcome::PlaysToTheEnd, "", 25, 200, 30},
        HostileCase{"GIF of 8192 x 8192", "larger.gif", Bytes(Gif(8192, 8192, 25)),
                    Outcome::Refused, "its pictures of 8192 x 8192 need ", 0, 64, 10},
        HostileCase{"MJPEG of 8192 x 8192 while playing", "large.avi",
                    Muxed("avi", AV_CODEC_ID_MJPEG, 8192, [] { return LargeJpegs(8192, 10); }),
                    Outcome::PlaysToTheEnd, "", 10, 300, 30},
        HostileCase{"H.264 switching to 16000 x 16000", "switching.ts",
                    H264("mpegts", 1, 64, SwitchingStream(16000, 1)), Outcome::StopsWhilePlaying,
                    TooLarge, 10, 64, 10},
        HostileCase{"H.264 switching to 8192 x 8192", "switching_8192.ts",
                    H264("mpegts", 1, 64, SwitchingStream(8192, 1)), Outcome::StopsWhilePlaying,
                    "its pictures of 8192 x 8192 need ", 10, 64, 10},
        HostileCase{"H.264 of 8192 x 8192 keeping 16 references", "references_16.ts",
                    H264("mpegts", 1, 8192, ReferencingStream(8192, 16)), Outcome::Refused,
                    "its pictures of 8192 x 8192 need ", 0, 400, 30},
        HostileCase{"H.264 of 8192 x 8192 keeping 1 reference", "references_1.avi",
                    H264("avi", 1, 8192, ReferencingStream(8192, 1)), Outcome::Refused,
                    "its pictures of 8192 x 8192 need ", 0, 400, 30},
        HostileCase{"H.264 of 4096 x 4096 keeping 4 references", "references_4.ts",
                    H264("mpegts", 1, 4096, ReferencingStream(4096, 4)), Outcome::PlaysToTheEnd, "",
                    25, 450, 30},
        HostileCase{"MPEG-4 switching to 8176 x 8176", "switching.avi",
                    Muxed("avi", AV_CODEC_ID_MPEG4, 64, [] { return Mpeg4Switching(8176); }),
                    Outcome::StopsWhilePlaying, "its pictures of 8176 x 8176 need ", 10, 450, 30},
        HostileCase{"PNG in MOV inflating 64 MB of text", "text.mov",
                    Muxed("mov", AV_CODEC_ID_PNG, 1,
                          [] { return std::vector<AccessUnit>(3, {PngWithText(64 << 20), true}); }),
                    Outcome::Refused, "its video codec png is not one movies are made with", 0, 32, 5},
        HostileCase{"MJPEG turning progressive after a cheap picture", "progressive_later.mov",
                    Muxed("mov", AV_CODEC_ID_MJPEG, 64,
                          [] { return JpegStream(1, 0xC2, 8192, 33000, 20); }),
                    Outcome::StopsWhilePlaying, Progressive, 1, 64, 5},
        HostileCase{"MJPEG of progressive pictures", "progressive.avi",
                    Muxed("avi", AV_CODEC_ID_MJPEG, 64,
                          [] { return JpegStream(0, 0xC2, 8192, 33000, 3); }),
                    Outcome::Refused, Progressive, 0, 64, 5},
        HostileCase{"MJPEG of lossless pictures", "lossless.avi",
                    Muxed("avi", AV_CODEC_ID_MJPEG, 64, [] { return JpegStream(0, 0xC3, 8192, 1, 3); }),
                    Outcome::Refused, "a picture of its MJPEG track is a lossless JPEG", 0, 64, 5},
        HostileCase{"MJPEG of arithmetic-coded pictures", "arithmetic.avi",
                    Muxed("avi", AV_CODEC_ID_MJPEG, 64, [] { return JpegStream(0, 0xC9, 8192, 1, 3); }),
                    Outcome::Refused, "a picture of its MJPEG track is an arithmetic-coded JPEG", 0, 64, 5},
        HostileCase{"MJPEG of baseline pictures of many scans", "scans.avi",
                    Muxed("avi", AV_CODEC_ID_MJPEG, 64,
                          [] { return JpegStream(1, 0xC0, 8192, 33000, 3); }),
                    Outcome::StopsWhilePlaying, "a picture of its MJPEG track has more than 4 scans",
                    1, 64, 5},
        HostileCase{"NUT container, which movies do not use", "streams.nut",
                    H264("nut", 1, 64, SquareStream(64)), Outcome::Refused,
                    "it cannot be opened as a movie (", 0, 64, 10},
        HostileCase{"MPEG-TS of 16 H.264 streams", "streams.ts",
                    H264("mpegts", 16, 4096, SquareStream(4096)), Outcome::PlaysToTheEnd, "", 5, 500,
                    60},
        HostileCase{"MPEG-TS of 20 H.264 streams", "more_streams.ts",
                    H264("mpegts", 20, 4096, SquareStream(4096)), Outcome::StopsWhilePlaying,
                    "it has more than 16 streams", 1, 300, 60},
        HostileCase{"far seek in a GIF of one key frame, then close", "far.gif",
                    Bytes(Gif(4096, 4096, 6000)), Outcome::ClosesInAFarSeek, "", 0, 400, 10}),
    test_support::CaseName());

}  // namespace
