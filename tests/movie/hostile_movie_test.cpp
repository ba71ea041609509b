// Hostile movie files, each made here: a movie that breaks a limit is refused or stops quickly with
// a log line naming the file and the reason, one that keeps to the limits plays in bounded memory,
// and a movie busy with a far seek ends at once when it is closed.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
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

namespace {

using namespace hostile_movies;

std::atomic<int> FakeCounter{0};
int ReadFakeCounter() { return FakeCounter.load(); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A stream of 64 x 64 pictures that changes to 16000 x 16000 after ten of them.
std::vector<AccessUnit> SwitchingStream() {
  std::vector<AccessUnit> units = {{ParameterSets(4, 4) + IdrPicture(16), true}};
  for (int i = 1; i < 10; ++i) units.push_back({SkippedPicture(i, 16), false});
  const std::string huge = ParameterSets(1000, 1000);
  for (int i = 0; i < 70; ++i) units.push_back({huge + IdrPicture(1), true});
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
  double maxSeconds;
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
  const bool peakReset = test_support::ResetPeakResident();
  const long before = test_support::PeakResidentKb();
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
  EXPECT_LT(SecondsSince(start), c.maxSeconds);
  if (peakReset) {
    EXPECT_LT(test_support::PeakResidentKb() - before, c.maxMb * 1024) << "kB";
  }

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

INSTANTIATE_TEST_SUITE_P(
    Classes, HostileMovies,
    testing::Values(
        HostileCase{"ffconcat naming itself", "self.avi",
                    Bytes("ffconcat version 1.0\nfile self.avi\n"), Outcome::Refused,
                    "it cannot be opened as a movie (", 0, 64, 10},
        HostileCase{"GIF of a 16000 x 16000 canvas", "canvas.gif", Bytes(Gif(16000, 16000, 1)),
                    Outcome::Refused, TooLarge, 0, 64, 10},
        HostileCase{"GIF of 8192 x 8192 while playing", "large.gif",
                    Bytes(Gif(8192, 8192, 25, true)), Outcome::PlaysToTheEnd, "", 25, 600, 120},
        HostileCase{"H.264 switching to 16000 x 16000", "switching.ts",
                    H264("mpegts", 1, 64, SwitchingStream()), Outcome::StopsWhilePlaying, TooLarge,
                    10, 600, 60},
        HostileCase{"NUT of 20 H.264 streams", "streams.nut",
                    H264("nut", 20, 4096, SquareStream(4096)), Outcome::Refused,
                    "it cannot be opened as a movie (", 0, 64, 10},
        HostileCase{"MPEG-TS of 16 H.264 streams", "streams.ts",
                    H264("mpegts", 16, 4096, SquareStream(4096)), Outcome::PlaysToTheEnd, "", 5, 300,
                    60},
        HostileCase{"MPEG-TS of 20 H.264 streams", "more_streams.ts",
                    H264("mpegts", 20, 4096, SquareStream(4096)), Outcome::StopsWhilePlaying,
                    "it has more than 16 streams", 1, 300, 60},
        HostileCase{"far seek in a GIF of one key frame, then close", "far.gif",
                    Bytes(Gif(4096, 4096, 6000)), Outcome::ClosesInAFarSeek, "", 0, 400, 10}),
    test_support::CaseName());

}  // namespace
