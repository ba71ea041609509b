// The prefetch batch: it gives the same graphs as plain loads, one decode and one texture per
// file, and its workers decode within the memory budget however many there are.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "platform/sdl/graphics_internal.h"
#include "platform/sdl/picture_load.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/peak_resident.h"

namespace {

class PrefetchTest : public GraphicsTest {
 public:
  // Draws a graph over the whole screen; the colour at its centre.
  Uint32 Drawn(int graph) {
    ClearDrawScreen();
    DrawGraphStretched(0, 0, TestScreenWidth, TestScreenHeight, graph, 0);
    return At(ReadTarget(), TestScreenWidth / 2, TestScreenHeight / 2);
  }
  void TearDown() override {
    SetPrefetchCores(0);
    GraphicsTest::TearDown();
  }

  // A PNG of one colour and n - 1 copies of it under other names; their paths.
  std::vector<std::string> Copies(const std::string& stem, int n, int width, int height, Uint32 color) {
    std::vector<std::string> paths = {SolidPng(stem + "0.png", width, height, color)};
    for (int i = 1; i < n; ++i) {
      paths.push_back(folder.File(stem + std::to_string(i) + ".png"));
      std::filesystem::copy_file(paths[0], paths.back());
    }
    return paths;
  }
};

TEST_F(PrefetchTest, LoadsTakeTheirOwnPicturesInAnyNumberAndOrder) {
  // More files than workers, each its own colour and size, so that a mix-up shows.
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i)
    paths.push_back(SolidPng("p" + std::to_string(i) + ".png", 8 + i, 4 + i, 0xFF000000u | (i * 10) << 16 | 0x40));
  std::vector<std::string> listed = paths;
  listed.push_back(paths[3]);  // loaded twice
  listed.push_back(folder.File("missing.png"));
  PrefetchGraphs(listed);

  std::vector<int> graphs;
  for (int i = 23; i >= 0; --i) graphs.insert(graphs.begin(), LoadGraph(paths[i]));  // reverse order
  const int again = LoadGraph(paths[3]);
  const int beyond = LoadGraph(paths[3]);  // past its listings: read from the file
  EXPECT_EQ(LoadGraph(folder.File("missing.png")), -1);
  ReleasePrefetchedGraphs();

  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    int w = 0, h = 0;
    ASSERT_EQ(GetGraphSize(graphs[i], &w, &h), 0);
    EXPECT_EQ(w, 8 + i);
    EXPECT_EQ(h, 4 + i);
    EXPECT_TRUE(ColorNear(Drawn(graphs[i]), 0xFF000000u | (i * 10) << 16 | 0x40, 0));
  }
  // Both loads of one listed file share one texture; each handle is released on its own.
  EXPECT_NE(again, graphs[3]);
  EXPECT_EQ(LiveTextureCount(), 24 + 1);
  EXPECT_EQ(DeleteGraph(graphs[3]), 0);
  EXPECT_TRUE(ColorNear(Drawn(again), 0xFF1E0040, 0));
  EXPECT_TRUE(ColorNear(Drawn(beyond), 0xFF1E0040, 0));
  for (int graph : graphs) DeleteGraph(graph);
  DeleteGraph(again);
  DeleteGraph(beyond);
  EXPECT_EQ(LiveTextureCount(), 0);
}

TEST_F(PrefetchTest, SheetLoadedWholeThenDividedDecodesOnce) {
  const std::string sheet = folder.File("sheet.png");
  ASSERT_TRUE(WritePng(sheet, 8, 8, [](int x, int y) { return x < 4 && y < 4 ? 0xFFFF0000u : 0xFF0000FFu; }));
  PrefetchGraphs({sheet, sheet});
  const int whole = LoadGraph(sheet);
  int cells[4] = {};
  ASSERT_EQ(LoadDividedGraph(sheet, 4, 2, 2, 4, 4, cells), 0);
  EXPECT_EQ(DeleteGraph(whole), 0);
  ReleasePrefetchedGraphs();
  EXPECT_EQ(LiveTextureCount(), 1);
  EXPECT_TRUE(ColorNear(Drawn(cells[0]), 0xFFFF0000, 0));
  EXPECT_TRUE(ColorNear(Drawn(cells[3]), 0xFF0000FF, 0));
  int w = 0, h = 0;
  EXPECT_EQ(GetGraphSize(cells[3], &w, &h), 0);
  EXPECT_EQ(w, 4);
  for (int cell : cells) DeleteGraph(cell);
  EXPECT_EQ(LiveTextureCount(), 0);
}

TEST_F(PrefetchTest, EndedBatchLetsLoadsReadTheFileAgainAndLeavesNothingBehind) {
  const std::string path = SolidPng("c.png", 6, 6, 0xFFFF0000);
  PrefetchGraphs({path, path, path});  // three listings, one load
  const int red = LoadGraph(path);
  ReleasePrefetchedGraphs();
  EXPECT_EQ(LiveTextureCount(), 1);

  SolidPng("c.png", 6, 6, 0xFF00FF00);
  const int green = LoadGraph(path);
  EXPECT_TRUE(ColorNear(Drawn(red), 0xFFFF0000, 0));
  EXPECT_TRUE(ColorNear(Drawn(green), 0xFF00FF00, 0));
  EXPECT_EQ(LiveTextureCount(), 2);

  // A batch that no load used, and one still running at shut-down, release everything.
  PrefetchGraphs({path, folder.File("missing.png")});
  PrefetchGraphs({path});
  DeleteGraph(red);
  DeleteGraph(green);
  EXPECT_EQ(LiveTextureCount(), 0);
  ShutdownPlatform();
  EXPECT_EQ(LoadGraph(path), -1);
}

TEST_F(PrefetchTest, LaterAnnouncementsJoinTheRunningBatch) {
  const std::string red = SolidPng("red.png", 6, 6, 0xFFFF0000);
  const std::string blue = SolidPng("blue.png", 7, 5, 0xFF0000FF);
  PrefetchGraphs({red});
  PrefetchGraphs({blue, red});  // a second listing of red, and a new file
  const int red1 = LoadGraph(red);
  const int blueGraph = LoadGraph(blue);
  const int red2 = LoadGraph(red);
  // Both listings of red share the batch's one texture of it.
  EXPECT_EQ(LiveTextureCount(), 2);
  const int red3 = LoadGraph(red);  // past its two listings: a texture of its own
  EXPECT_EQ(LiveTextureCount(), 3);
  ReleasePrefetchedGraphs();
  EXPECT_TRUE(ColorNear(Drawn(red2), 0xFFFF0000, 0));
  EXPECT_TRUE(ColorNear(Drawn(blueGraph), 0xFF0000FF, 0));
  for (int graph : {red1, blueGraph, red2, red3}) EXPECT_EQ(DeleteGraph(graph), 0);
  EXPECT_EQ(LiveTextureCount(), 0);
}

TEST_F(PrefetchTest, PathsNameTheSameFileHoweverWritten) {
  const std::string path = SolidPng("d.png", 5, 5, 0xFF102030);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  PrefetchGraphs({"./d.png"});
  const int graph = LoadGraph(path);
  const int second = LoadGraph("d.png");
  ReleasePrefetchedGraphs();
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_NE(graph, -1);
  EXPECT_NE(second, -1);
  // One listing: the second load read the file and made a texture of its own.
  EXPECT_EQ(LiveTextureCount(), 2);
}

TEST_F(PrefetchTest, LargePicturesOnManyCoresStayWithinTheDecodingBudget) {
  SetPrefetchCores(64);  // as many workers as the pool starts
  // 2048 x 2048 RGBA: 16 MiB once decoded; a decode reserves 32 MiB until its picture is stored.
  const std::vector<std::string> paths = Copies("large", 16, 2048, 2048, 0xFF204060);
  const std::int64_t reservation = std::int64_t{2048} * 2048 * 8;
  const bool peakReset = test_support::ResetPeakResident();
  const long before = test_support::PeakResidentKb();
  TakePeakDecodeBytes();
  PrefetchGraphs(paths);
  // Nothing is taken meanwhile: the workers fill the budget and stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_LE(TakePeakDecodeBytes(), DecodeBytesBudget);
  if (peakReset) {
    // What a decode reserves bounds what it holds, the decoder's own rows included.
    EXPECT_LT(test_support::PeakResidentKb() - before, (DecodeBytesBudget >> 10) + 16 * 1024)
        << "kB held by the workers";
  }
  for (const std::string& path : paths) {
    const int graph = LoadGraph(path);
    int w = 0, h = 0;
    ASSERT_EQ(GetGraphSize(graph, &w, &h), 0);
    EXPECT_EQ(w, 2048);
    if (&path == &paths.back()) {
      EXPECT_TRUE(ColorNear(Drawn(graph), 0xFF204060, 0));
    }
    DeleteGraph(graph);
  }
  ReleasePrefetchedGraphs();
  // Loads may hurry, or decode, one picture beyond the budget.
  EXPECT_LE(TakePeakDecodeBytes(), DecodeBytesBudget + reservation);
}

TEST_F(PrefetchTest, PicturesLargerThanTheBudgetDecodeOneAtATimeAndLoadInAnyOrder) {
  SetPrefetchCores(64);
  // 4096 x 4352 RGBA: a reservation of 136 MiB, more than the budget. One worker decodes the
  // first alone; the others wait, and a load that wants their picture starts it.
  const std::vector<std::string> paths = Copies("huge", 3, 4096, 4352, 0xFF112233);
  const std::int64_t reservation = std::int64_t{4096} * 4352 * 8;
  ASSERT_GT(reservation, DecodeBytesBudget);
  TakePeakDecodeBytes();
  PrefetchGraphs(paths);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 2; i >= 0; --i) {
    const int graph = LoadGraph(paths[i]);
    int w = 0, h = 0;
    ASSERT_EQ(GetGraphSize(graph, &w, &h), 0);
    EXPECT_EQ(h, 4352);
    DeleteGraph(graph);
  }
  ReleasePrefetchedGraphs();
  EXPECT_LE(TakePeakDecodeBytes(), 2 * reservation);
}

}  // namespace
