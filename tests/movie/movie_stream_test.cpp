// The decoding worker and the frame hand-over, driven by a counter the test sets.
#include "platform/sdl/movie_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "tests/movie/movie_fixtures.h"

namespace {

std::atomic<int> FakeCounter{0};
int ReadFakeCounter() { return FakeCounter.load(); }

int Barcode(const MovieFrame& frame) {
  return ReadMovieBarcode(frame.planes[0].data(), frame.pitches[0], frame.width, frame.height);
}

std::unique_ptr<MovieStream> OpenStream(const std::string& path) {
  auto decoder = std::make_unique<MovieDecoder>();
  auto first = std::make_unique<MovieFrame>();
  if (!decoder->Open(path, first.get())) return nullptr;
  return std::make_unique<MovieStream>(std::move(decoder), std::move(first), ReadFakeCounter);
}

// Takes due frames as a drawing thread would, until one with time `ms` comes (or 5 s pass);
// every frame on the way must lie between the last one and the clock. The frame index shown last;
// *taken counts the frames handed over.
int DrawUntil(MovieStream* stream, long long ms, int* taken = nullptr) {
  long long last = -1;
  int shown = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (last != ms && std::chrono::steady_clock::now() < deadline) {
    std::unique_ptr<MovieFrame> frame = stream->TakeDueFrame();
    if (!frame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    EXPECT_LE(frame->ms, std::max(stream->Tell(), ms));
    EXPECT_EQ(Barcode(*frame), frame->ms / FixtureFrameMs);
    last = frame->ms;
    shown = Barcode(*frame);
    if (taken) ++*taken;
    stream->ReturnFrame(std::move(frame));
  }
  EXPECT_EQ(last, ms) << "no frame at " << ms;
  return shown;
}

// Gives the worker time to decode ahead, then checks that nothing new is due.
void ExpectNothingDue(MovieStream* stream) {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::unique_ptr<MovieFrame> frame = stream->TakeDueFrame();
  EXPECT_EQ(frame, nullptr) << "frame at " << frame->ms;
}

class MovieStreamByFormat : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    FakeCounter = 100000;
    stream_ = OpenStream(GetParam() ? Fixtures().ogv : Fixtures().mp4);
    ASSERT_NE(stream_, nullptr);
  }
  void Advance(int ms) { FakeCounter += ms; }
  std::unique_ptr<MovieStream> stream_;
};

TEST_P(MovieStreamByFormat, ShowsTheFirstFrameAndHoldsItWhilePaused) {
  EXPECT_EQ(stream_->Width(), FixtureWidth);
  EXPECT_EQ(DrawUntil(stream_.get(), 0), 0);
  Advance(500);
  ExpectNothingDue(stream_.get());
  EXPECT_EQ(stream_->State(), 0);
  EXPECT_EQ(stream_->Tell(), 0);
}

TEST_P(MovieStreamByFormat, PlaysInTimeWithTheCounter) {
  stream_->Play();
  EXPECT_EQ(stream_->State(), 1);
  Advance(1000);
  EXPECT_EQ(stream_->Tell(), 1000);
  EXPECT_EQ(DrawUntil(stream_.get(), 1000), 25);
  Advance(39);
  ExpectNothingDue(stream_.get());
  Advance(1);
  EXPECT_EQ(DrawUntil(stream_.get(), 1040), 26);
  stream_->Pause();
  Advance(1000);
  EXPECT_EQ(stream_->Tell(), 1040);
  ExpectNothingDue(stream_.get());
}

TEST_P(MovieStreamByFormat, SeekShowsTheFrameThereOnly) {
  DrawUntil(stream_.get(), 0);
  stream_->Seek(2019);
  EXPECT_EQ(stream_->Tell(), 2019);
  EXPECT_EQ(DrawUntil(stream_.get(), 2000), 50);
  ExpectNothingDue(stream_.get());
  stream_->Seek(480);
  EXPECT_EQ(DrawUntil(stream_.get(), 480), 12);
  stream_->Play();
  Advance(100);
  EXPECT_EQ(DrawUntil(stream_.get(), 560), 14);
  stream_->Seek(1500);  // while playing: plays on from there
  EXPECT_EQ(stream_->State(), 1);
  EXPECT_EQ(DrawUntil(stream_.get(), 1480), 37);
  Advance(60);
  EXPECT_EQ(DrawUntil(stream_.get(), 1560), 39);
}

TEST_P(MovieStreamByFormat, StopsAtTheEndOnTheLastFrame) {
  stream_->Seek(2900);
  stream_->Play();
  Advance(99);
  EXPECT_EQ(stream_->State(), 1);
  Advance(1);
  EXPECT_EQ(stream_->State(), 0);
  EXPECT_EQ(stream_->Tell(), FixtureDurationMs);
  EXPECT_EQ(DrawUntil(stream_.get(), 2960), FixtureFrames - 1);
  Advance(5000);
  EXPECT_EQ(stream_->Tell(), FixtureDurationMs);
  ExpectNothingDue(stream_.get());
  stream_->Play();  // from the end: over at once
  EXPECT_EQ(stream_->State(), 0);
  stream_->Seek(0);
  stream_->Play();
  EXPECT_EQ(stream_->State(), 1);
  EXPECT_EQ(DrawUntil(stream_.get(), 0), 0);
}

// Not drawn for a while: the next draws catch up with the clock instead of replaying the gap.
TEST_P(MovieStreamByFormat, CatchesUpAfterAGapInDrawing) {
  stream_->Play();
  DrawUntil(stream_.get(), 0);
  Advance(2500);
  int taken = 0;
  EXPECT_EQ(DrawUntil(stream_.get(), 2480, &taken), 62);
  // The frames decoded before the gap, then the frame the catch-up seek went to.
  EXPECT_LE(taken, 3);
}

INSTANTIATE_TEST_SUITE_P(Formats, MovieStreamByFormat, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Ogv" : "Mp4");
                         });

TEST(MovieStream, StopsTheWorkerWhateverItIsDoing) {
  for (int round = 0; round < 20; ++round) {
    std::unique_ptr<MovieStream> stream = OpenStream(Fixtures().ogv);
    ASSERT_NE(stream, nullptr);
    stream->Play();
    if (round % 2) stream->Seek(round * 100);
    if (round % 3) stream->ReturnFrame(stream->TakeDueFrame());
    if (round % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(round));
  }
}

// A movie cut short: its length becomes the length of what decodes, and play ends there.
TEST(MovieStream, TruncatedMovieEndsWhereItsFramesEnd) {
  FakeCounter = 0;
  std::unique_ptr<MovieStream> stream = OpenStream(Fixtures().truncatedOgv);
  ASSERT_NE(stream, nullptr);
  stream->Play();
  for (int step = 0; step < 400 && stream->State() == 1; ++step) {
    FakeCounter += 10;
    stream->ReturnFrame(stream->TakeDueFrame());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(stream->State(), 0);
  long long end = stream->Tell();
  EXPECT_GT(end, 400);
  EXPECT_LT(end, FixtureDurationMs);
  EXPECT_EQ(end % FixtureFrameMs, 0);
}

}  // namespace
