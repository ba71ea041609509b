// Movies through the platform API on the real backend (dummy video driver): open as a graph,
// play, pause, seek, tell, state, and the frame that drawing the graph shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/graphics.h"
#include "platform/movie.h"
#include "platform/sdl/backend.h"
#include "platform/system.h"
#include "tests/movie/movie_fixtures.h"

namespace {

// Square screen larger than the 160 x 96 fixture, so the whole graph fits in the top-left corner;
// DrawnFrame reads back all 256 x 256 pixels with a row pitch of 256 x 4 bytes.
constexpr int ScreenSize = 256;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class MovieGraphTest : public testing::Test {
 protected:
  void SetUp() override {
    // Makes the fixture files before the platform starts, so every test finds them written.
    Fixtures();
    SetLogOutput(0);
    ChangeWindowMode(1);
    SetScreenMode(ScreenSize, ScreenSize, 32, 60);
    ASSERT_EQ(InitializePlatform(), 0);
    SetDrawTarget(DrawTargetBack);
  }
  // Runs after every test, so graphs a test leaves open, even playing ones, are released here.
  void TearDown() override { ShutdownPlatform(); }

  // Draws the graph at its own size in the top-left corner and reads back the frame index of its
  // bar code; -1 when nothing was drawn.
  static int DrawnFrame(int graph) {
    ClearDrawScreen();
    DrawGraphStretched(0, 0, FixtureWidth, FixtureHeight, graph, 0);
    std::vector<Uint32> pixels(ScreenSize * ScreenSize);
    // ARGB8888 takes 4 bytes a pixel, hence the pitch; a nonzero result means the read failed,
    // reported like an undrawn graph.
    if (SDL_RenderReadPixels(MainRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             ScreenSize * 4) != 0) {
      return -1;
    }
    // In an ARGB8888 word, green is bits 8 to 15.
    auto green = [&pixels](int x, int y) { return (pixels[y * ScreenSize + x] >> 8) & 0xFF; };
    bool drawn = false;
    // Any nonzero green on the middle row of the graph's width counts as drawn.
    for (int x = 0; x < FixtureWidth; ++x) drawn = drawn || green(x, FixtureHeight / 2) > 0;
    if (!drawn) return -1;
    int index = 0;
    // Bit b is read at the centre of cell b in the top row of cells, set when green is at least
    // 128; bright cells 0 and 2 alone give index 5.
    for (int bit = 0; bit < MovieBarcodeBits; ++bit) {
      if (green(bit * MovieBarcodeCell + MovieBarcodeCell / 2, MovieBarcodeCell / 2) >= 128) {
        index |= 1 << bit;
      }
    }
    return index;
  }

  // Draws until the graph shows the frame (decoding runs behind); the frame shown last.
  static int DrawUntilFrame(int graph, int frame) {
    int shown = -1;
    // At most 1000 tries with 2 ms sleeps, so at least about 2 s before giving up; the caller
    // compares what was shown last.
    for (int tries = 0; tries < 1000 && shown != frame; ++tries) {
      shown = DrawnFrame(graph);
      if (shown != frame) Sleep(2);
    }
    return shown;
  }
};

class MovieGraphByFormat : public MovieGraphTest, public testing::WithParamInterface<bool> {
 protected:
  // True picks the Ogg file and false the MP4, matching the suite names given below.
  std::string Path() const { return GetParam() ? Fixtures().ogv : Fixtures().mp4; }
};

TEST_P(MovieGraphByFormat, OpensPausedAtTheStartShowingTheFirstFrame) {
  int graph = OpenMovieGraph(Path());
  ASSERT_GE(graph, 0);
  int width = 0, height = 0;
  EXPECT_EQ(GetGraphSize(graph, &width, &height), 0);
  EXPECT_EQ(width, FixtureWidth);
  EXPECT_EQ(height, FixtureHeight);
  // A fresh graph is paused (state 0) at position 0.
  EXPECT_EQ(GetMovieState(graph), 0);
  EXPECT_EQ(TellMovie(graph), 0);
  EXPECT_EQ(DrawUntilFrame(graph, 0), 0);
  EXPECT_EQ(DeleteGraph(graph), 0);
}

TEST_P(MovieGraphByFormat, PlaysPausesSeeksAndEnds) {
  int graph = OpenMovieGraph(Path());
  ASSERT_GE(graph, 0);
  EXPECT_EQ(PlayMovie(graph), 0);
  EXPECT_EQ(GetMovieState(graph), 1);
  Sleep(300);
  int position = TellMovie(graph);
  // Lower bound 295 instead of 300 allows for the two truncated clocks.
  EXPECT_GE(position, 295);  // the counter and the sleep read different clocks, each truncated
  EXPECT_LT(position, 2000);

  EXPECT_EQ(PauseMovie(graph), 0);
  EXPECT_EQ(GetMovieState(graph), 0);
  position = TellMovie(graph);
  Sleep(100);
  EXPECT_EQ(TellMovie(graph), position);
  // The frame due at the paused position: about 300 ms gives 300 / 40 = 7, the frame starting at
  // 280 ms.
  EXPECT_EQ(DrawUntilFrame(graph, position / FixtureFrameMs), position / FixtureFrameMs);

  EXPECT_EQ(SeekMovie(graph, 2019), 0);
  // While paused, the position is exactly the time asked; frame 50 starts at 2000 ms and covers
  // 2019.
  EXPECT_EQ(TellMovie(graph), 2019);
  EXPECT_EQ(GetMovieState(graph), 0);
  EXPECT_EQ(DrawUntilFrame(graph, 50), 50);
  EXPECT_EQ(SeekMovie(graph, 1000), 0);
  EXPECT_EQ(DrawUntilFrame(graph, 25), 25);

  // Only 50 ms remain after 2950, so after 200 ms of play the state is back to 0, the position is
  // held at the full 3000 ms and frame 74 stays shown.
  EXPECT_EQ(SeekMovie(graph, 2950), 0);
  EXPECT_EQ(PlayMovie(graph), 0);
  Sleep(200);
  EXPECT_EQ(GetMovieState(graph), 0);
  EXPECT_EQ(TellMovie(graph), FixtureDurationMs);
  EXPECT_EQ(DrawUntilFrame(graph, FixtureFrames - 1), FixtureFrames - 1);
  Sleep(50);
  EXPECT_EQ(TellMovie(graph), FixtureDurationMs);

  // The viewer's restart: seek to the start and play again.
  EXPECT_EQ(SeekMovie(graph, 0), 0);
  EXPECT_EQ(PlayMovie(graph), 0);
  EXPECT_EQ(GetMovieState(graph), 1);
  EXPECT_LT(TellMovie(graph), 1000);
}

INSTANTIATE_TEST_SUITE_P(Formats, MovieGraphByFormat, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Ogv" : "Mp4");
                         });

TEST_F(MovieGraphTest, InvalidHandlesGiveMinusOne) {
  int graph = OpenMovieGraph(Fixtures().ogv);
  ASSERT_GE(graph, 0);
  EXPECT_EQ(DeleteGraph(graph), 0);
  // Covers a negative handle, zero, a handle never given out and the handle just deleted.
  for (int handle : {-1, 0, 123456, graph}) {
    EXPECT_EQ(PlayMovie(handle), -1) << handle;
    EXPECT_EQ(PauseMovie(handle), -1) << handle;
    EXPECT_EQ(SeekMovie(handle, 100), -1) << handle;
    EXPECT_EQ(TellMovie(handle), -1) << handle;
    EXPECT_EQ(GetMovieState(handle), -1) << handle;
  }
}

TEST_F(MovieGraphTest, AnImageGraphIsNoMovie) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  std::string path = Fixtures().folder + "/image.bmp";
  ASSERT_EQ(SDL_SaveBMP(surface, path.c_str()), 0);
  SDL_FreeSurface(surface);
  int image = LoadGraph(path);
  ASSERT_GE(image, 0);
  EXPECT_EQ(PlayMovie(image), -1);
  EXPECT_EQ(TellMovie(image), -1);
  EXPECT_EQ(GetMovieState(image), -1);
}

TEST_F(MovieGraphTest, FilesThatAreNoMovieGiveMinusOne) {
  const MovieFixtures& f = Fixtures();
  // headOfMp4 lacks its index and cannot open; the folder itself is a path that exists but is no
  // file.
  for (const std::string& path : {f.notMedia, f.empty, f.noise, f.missing, f.headOfMp4, f.folder}) {
    EXPECT_EQ(OpenMovieGraph(path), -1) << path;
  }
}

// Cut or damaged movies open or not; when they do they play to their end and draw safely.
TEST_F(MovieGraphTest, BrokenMoviesPlayToTheirEndSafely) {
  const MovieFixtures& f = Fixtures();
  for (const std::string& path : {f.truncatedOgv, f.truncatedMp4, f.damagedOgv}) {
    SCOPED_TRACE(path);
    int graph = OpenMovieGraph(path);
    // Failing to open is allowed here; only opened movies must play to their end.
    if (graph < 0) continue;
    SeekMovie(graph, 500);
    PlayMovie(graph);
    // Draws while playing so broken data gets decoded, giving up after 2000 tries of about 2 ms
    // each.
    for (int tries = 0; tries < 2000 && GetMovieState(graph) == 1; ++tries) {
      DrawnFrame(graph);
      Sleep(2);
    }
    EXPECT_EQ(GetMovieState(graph), 0);
    EXPECT_LE(TellMovie(graph), FixtureDurationMs);
    SeekMovie(graph, 100);
    DrawnFrame(graph);
    EXPECT_EQ(DeleteGraph(graph), 0);
  }
}

TEST_F(MovieGraphTest, ReleasesMoviesStillPlayingAtShutdown) {
  for (const std::string& path : {Fixtures().ogv, Fixtures().mp4, Fixtures().ogv}) {
    int graph = OpenMovieGraph(path);
    ASSERT_GE(graph, 0);
    PlayMovie(graph);
    SeekMovie(graph, 1500);
    DrawnFrame(graph);
  }
}

// Uses no fixture class, so the platform is not started when the graph is asked for.
TEST(MovieGraph, NoGraphBeforeThePlatformStarts) {
  EXPECT_EQ(OpenMovieGraph(Fixtures().ogv), -1);
}

}  // namespace
