// Picture loads: files declaring sizes no texture can hold are refused before decoding, and the
// prefetch batch gives the same graphs as plain loads, one decode and one texture per file.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/sdl/graphics_internal.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

void PutBig(Bytes& bytes, size_t at, std::uint32_t value, int n) {
  for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<unsigned char>(value >> 8 * (n - 1 - i));
}

std::uint32_t Crc32(const unsigned char* data, size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A small valid PNG whose IHDR (with a correct checksum) declares width x height: a few hundred
// bytes on disk, while a decoder would make room for every declared pixel.
bool WriteHugePng(const std::string& path, std::uint32_t width, std::uint32_t height) {
  if (!WritePng(path, 4, 4, [](int, int) { return 0xFF336699u; })) return false;
  Bytes png = ReadBytes(path);
  PutBig(png, 16, width, 4);
  PutBig(png, 20, height, 4);
  PutBig(png, 29, Crc32(&png[12], 17), 4);
  return WriteBytes(path, png);
}

// A small baseline JPEG whose frame header declares width x height.
bool WriteHugeJpeg(const std::string& path, std::uint32_t width, std::uint32_t height) {
  SDL_Surface* surface = PaintSurface(16, 16, [](int, int) { return 0xFF336699u; });
  const bool saved = surface && IMG_SaveJPG(surface, path.c_str(), 90) == 0;
  SDL_FreeSurface(surface);
  if (!saved) return false;
  Bytes jpeg = ReadBytes(path);
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      PutBig(jpeg, i + 5, height, 2);
      PutBig(jpeg, i + 7, width, 2);
      return WriteBytes(path, jpeg);
    }
  }
  return false;
}

// Peak resident size of this process in kB since the last ResetPeakResident.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct HugeCase {
  const char* name;
  const char* file;
  bool (*write)(const std::string&, std::uint32_t, std::uint32_t);
  std::uint32_t width;
  std::uint32_t height;
  const char* reason;
};

class HugePictures : public GraphicsTest, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugePictures, AreRefusedFastWithoutTheMemoryAndLogged) {
  const HugeCase& c = GetParam();
  // The log goes to "log.txt" of the working directory at initialisation.
  test_support::TempWorkFolder work;
  ASSERT_TRUE(work.Enter("gfxlog"));
  ShutdownPlatform();
  SetLogOutput(1);
  ASSERT_EQ(InitializePlatform(), 0);
  const std::string path = work.path() + "/" + c.file;
  ASSERT_TRUE(c.write(path, c.width, c.height));
  ASSERT_LT(std::filesystem::file_size(path), 4096u);

  const bool peakReset = ResetPeakResident();
  const long before = PeakResidentKb();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LoadGraph(path), -1);
  int cells[4] = {1, 1, 1, 1};
  EXPECT_EQ(LoadDividedGraph(path, 4, 2, 2, 8, 8, cells), -1);
  for (int cell : cells) EXPECT_EQ(cell, -1);
  PrefetchGraphs({path, path});
  EXPECT_EQ(LoadGraph(path), -1);
  ReleasePrefetchedGraphs();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);
  if (peakReset) {
    EXPECT_LT(PeakResidentKb() - before, 200 * 1024) << "kB held while refusing";
  }
  EXPECT_EQ(LiveTextureCount(), 0);

  ShutdownPlatform();
  const std::string line = "Picture \"" + path + "\" not loaded: it declares " + c.reason;
  const std::string log = FileText(work.path() + "/log.txt");
  EXPECT_NE(log.find(line + "\n"), std::string::npos) << log;
  work.Leave();
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HugePictures,
    ::testing::Values(
        HugeCase{"png_30000_square", "huge.png", WriteHugePng, 30000, 30000,
                 "30000 x 30000 pixels, more than the largest texture (16384 x 16384)"},
        HugeCase{"png_sides_fit_but_too_many_pixels", "many.png", WriteHugePng, 16000, 16000,
                 "16000 x 16000 pixels, more than 67108864 pixels"},
        HugeCase{"jpeg_60000_by_50000", "huge.jpg", WriteHugeJpeg, 60000, 50000,
                 "60000 x 50000 pixels, more than the largest texture (16384 x 16384)"}),
    [](const ::testing::TestParamInfo<HugeCase>& info) { return std::string(info.param.name); });

class PrefetchTest : public GraphicsTest {
 public:
  // Draws a graph over the whole screen; the colour at its centre.
  Uint32 Drawn(int graph) {
    ClearDrawScreen();
    DrawGraphStretched(0, 0, TestScreenWidth, TestScreenHeight, graph, 0);
    return At(ReadTarget(), TestScreenWidth / 2, TestScreenHeight / 2);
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

}  // namespace
