// Graph handles: loading each format, invalid and stale handles, shared cell textures, movie
// graphs, a full table, and the life cycle around InitializePlatform and ShutdownPlatform.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "platform/font.h"
#include "platform/sdl/graphics_internal.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// Writes the low 16 bits of v, low byte first: 0x1234 appends 0x34 then 0x12, and any bits above
// bit 15 are dropped.
void PutLe16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
// Splits v into two 16-bit halves, low half first, so 0x01020304 appends 04 03 02 01.
void PutLe32(std::vector<unsigned char>& out, unsigned v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}
// The result is the stream state after the write, so both a file that cannot be opened and a
// failed write give false.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file.good();
}

// Uncompressed 32-bit TGA, top-left origin.
bool WriteTga(const std::string& path, int w, int h, Uint32 argb) {
  // The twelve fixed header bytes come first, then width and height as little-endian 16-bit
  // values, the pixel depth and the descriptor byte. Pixels follow directly, with no ID field or
  // colour map.
  std::vector<unsigned char> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLe16(out, w);
  PutLe16(out, h);
  out.push_back(32);
  out.push_back(0x28);
  // Every pixel gets the same colour, stored blue, green, red, then alpha taken from the top byte
  // of argb.
  for (int i = 0; i < w * h; ++i) {
    out.push_back(Blue(argb));
    out.push_back(Green(argb));
    out.push_back(Red(argb));
    out.push_back(argb >> 24);
  }
  return WriteBytes(path, out);
}

// Baseline uncompressed RGB TIFF, one strip.
bool WriteTiff(const std::string& path, int w, int h, Uint32 rgb) {
  // Layout offsets: 8 header bytes, a 2-byte entry count, ten 12-byte entries and a 4-byte
  // next-directory offset give bitsOffset = 134. The three 16-bit bit depths stored there end at
  // dataOffset = 140, where the pixels start.
  const unsigned entries = 10, bitsOffset = 8 + 2 + entries * 12 + 4, dataOffset = bitsOffset + 6;
  std::vector<unsigned char> out = {'I', 'I', 42, 0};
  PutLe32(out, 8);
  PutLe16(out, entries);
  // Each directory entry is 12 bytes: tag and type as 16-bit values, then count and value as
  // 32-bit values.
  auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
    PutLe16(out, tag);
    PutLe16(out, type);
    PutLe32(out, count);
    PutLe32(out, value);
  };
  const unsigned shortType = 3, longType = 4;
  // Entries are written in ascending tag order. The three-value entry stores bitsOffset instead of
  // the values, because three shorts do not fit in the 4-byte value field.
  entry(256, longType, 1, w);
  entry(257, longType, 1, h);
  entry(258, shortType, 3, bitsOffset);
  entry(259, shortType, 1, 1);
  entry(262, shortType, 1, 2);
  entry(273, longType, 1, dataOffset);
  entry(277, shortType, 1, 3);
  entry(278, longType, 1, h);
  entry(279, longType, 1, w * h * 3);
  entry(284, shortType, 1, 1);
  // A zero next-directory offset ends the directory. The three bit depths land exactly at
  // bitsOffset, and the pixel bytes at dataOffset.
  PutLe32(out, 0);
  for (int i = 0; i < 3; ++i) PutLe16(out, 8);
  // One strip holds every row, so the pixel data is w * h RGB triples, matching the byte count
  // given in the directory.
  for (int i = 0; i < w * h; ++i) {
    out.push_back(Red(rgb));
    out.push_back(Green(rgb));
    out.push_back(Blue(rgb));
  }
  return WriteBytes(path, out);
}

// Alpha is forced to opaque. ColorNear compares only red, green and blue, so the colour check does
// not depend on how the format stores alpha.
bool WriteBmp(const std::string& path, int w, int h, Uint32 argb) {
  SDL_Surface* surface = PaintSurface(w, h, [argb](int, int) { return argb | 0xFF000000u; });
  bool ok = surface && SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

bool WriteJpg(const std::string& path, int w, int h, Uint32 argb) {
  SDL_Surface* surface = PaintSurface(w, h, [argb](int, int) { return argb | 0xFF000000u; });
  // The JPEG is saved at quality 95 and is lossy, which is why its case allows a tolerance of 8
  // per channel.
  bool ok = surface && IMG_SaveJPG(surface, path.c_str(), 95) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

// Adapts WritePng to the writer signature that FormatCase expects.
bool WritePngSolid(const std::string& path, int w, int h, Uint32 argb) {
  return WritePng(path, w, h, [argb](int, int) { return argb; });
}

// name is both the fixture's file name and, through its extension, the format under test.
// tolerance is the per-channel slack passed to ColorNear.
struct FormatCase {
  const char* name;
  bool (*write)(const std::string&, int, int, Uint32);
  int tolerance;
};

class GraphFormats : public GraphicsTest, public ::testing::WithParamInterface<FormatCase> {};

// Writes a 40x24 image of one colour, loads it, checks the reported size, then draws it at its own
// size and samples the middle pixel (20, 12).
TEST_P(GraphFormats, LoadsSizeAndColour) {
  const FormatCase& format = GetParam();
  std::string path = folder.File(format.name);
  const Uint32 color = 0xFF2080C0;
  ASSERT_TRUE(format.write(path, 40, 24, color));
  int graph = LoadGraph(path);
  ASSERT_NE(graph, -1) << format.name;
  int w = 0, h = 0;
  EXPECT_EQ(GetGraphSize(graph, &w, &h), 0);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 24);
  DrawGraphStretched(0, 0, 40, 24, graph, 1);
  std::vector<Uint32> pixels = ReadTarget();
  EXPECT_TRUE(ColorNear(At(pixels, 20, 12), color, format.tolerance)) << format.name;
  EXPECT_EQ(DeleteGraph(graph), 0);
}

// The name generator keeps the text after the dot, so "a.tif" names its instance "tif".
INSTANTIATE_TEST_SUITE_P(Formats, GraphFormats,
                         ::testing::Values(FormatCase{"a.png", WritePngSolid, 0},
                                           FormatCase{"a.bmp", WriteBmp, 0},
                                           FormatCase{"a.jpg", WriteJpg, 8},
                                           FormatCase{"a.tga", WriteTga, 0},
                                           FormatCase{"a.tif", WriteTiff, 0}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           return name.substr(name.find('.') + 1);
                         });

// The closing LiveTextureCount check shows that none of the failed loads leaves a texture behind.
TEST_F(GraphicsTest, UnloadableFilesGiveMinusOne) {
  EXPECT_EQ(LoadGraph(folder.File("missing.png")), -1);
  EXPECT_EQ(LoadGraph(""), -1);
  EXPECT_EQ(LoadGraph(folder.Path()), -1);  // a folder
  std::string text = folder.File("text.png");
  ASSERT_TRUE(WriteBytes(text, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
  EXPECT_EQ(LoadGraph(text), -1);
  std::string truncated = folder.File("truncated.png");
  ASSERT_TRUE(WritePngSolid(truncated, 64, 64, 0xFFFF0000));
  // Cutting the file to 40 bytes keeps the start of a valid PNG but loses the image data.
  std::filesystem::resize_file(truncated, 40);
  EXPECT_EQ(LoadGraph(truncated), -1);
  EXPECT_EQ(LiveTextureCount(), 0);
}

// Every kind of dead handle: queries fail and leave outputs alone, releases fail, draws draw nothing.
TEST_F(GraphicsTest, DeadHandlesDoNothing) {
  std::string path = SolidPng("white.png", 8, 8, 0xFFFFFFFF);
  int released = LoadGraph(path);
  ASSERT_NE(released, -1);
  ASSERT_EQ(DeleteGraph(released), 0);
  // Even if the new graph reuses the released slot, its handle must differ from the released one,
  // as the next assertion requires.
  int live = LoadGraph(path);  // likely takes the released slot
  ASSERT_NE(live, -1);
  ASSERT_NE(live, released);
  // Besides the plain invalid values, the list holds the released handle, its neighbour, both
  // integer extremes, and the live handle with bit 20 flipped.
  const int dead[] = {-1, 0, 1, released, released + 1, INT_MAX, INT_MIN, live ^ (1 << 20)};
  for (int handle : dead) {
    SCOPED_TRACE(handle);
    // Sentinel values show that a failed query writes nothing to its outputs.
    int w = 77, h = 88;
    EXPECT_EQ(GetGraphSize(handle, &w, &h), -1);
    EXPECT_EQ(w, 77);
    EXPECT_EQ(h, 88);
    EXPECT_EQ(DeleteGraph(handle), -1);
    EXPECT_EQ(FindMovieSource(handle), nullptr);
    DrawGraphStretched(0, 0, 256, 256, handle, 1);
    DrawGraphCorners(0, 0, 256, 0, 256, 256, 0, 256, handle, 0);
  }
  std::vector<Uint32> pixels = ReadTarget();
  // Alpha is masked off, and every pixel must still be black.
  for (Uint32 p : pixels) ASSERT_EQ(p & 0xFFFFFF, 0u);
  // The stale handle never reached the graph that took its slot.
  EXPECT_EQ(GetGraphSize(live, nullptr, nullptr), 0);
  EXPECT_EQ(DeleteGraph(live), 0);
  EXPECT_EQ(DeleteGraph(live), -1);
}

// Sixteen 16x16 cells cut from one 64x64 sheet share one texture, while a separate LoadGraph of
// the same file gets its own, giving 2. The shared texture is freed only with the last cell.
TEST_F(GraphicsTest, CellsShareOneTextureUntilTheLastIsReleased) {
  std::string path = SolidPng("sheet.png", 64, 64, 0xFF00FF00);
  int cells[16];
  ASSERT_EQ(LoadDividedGraph(path, 16, 4, 4, 16, 16, cells), 0);
  EXPECT_EQ(LiveTextureCount(), 1);
  int whole = LoadGraph(path);
  EXPECT_EQ(LiveTextureCount(), 2);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(DeleteGraph(cells[i]), 0);
  EXPECT_EQ(DeleteGraph(cells[0]), -1);  // a cell releases only itself, once
  EXPECT_EQ(LiveTextureCount(), 2);
  DrawGraphStretched(0, 0, 16, 16, cells[15], 1);
  // The last remaining cell still draws the sheet's green after the other fifteen cells are gone.
  EXPECT_TRUE(ColorNear(At(ReadTarget(), 8, 8), 0x00FF00, 0));
  EXPECT_EQ(DeleteGraph(cells[15]), 0);
  EXPECT_EQ(LiveTextureCount(), 1);
  EXPECT_EQ(DeleteGraph(whole), 0);
  EXPECT_EQ(LiveTextureCount(), 0);
}

struct DivisionCase {
  const char* what;
  int count, across, down, cellWidth, cellHeight;
};

TEST_F(GraphicsTest, InvalidDivisionsLoadNothing) {
  std::string path = SolidPng("sheet.png", 64, 40, 0xFF00FF00);
  // Worked limits for the 64x40 sheet: 5 columns x 16 = 80 > 64, 5 rows x 10 = 50 > 40, 5 cells >
  // 2 x 2 grid, and INT_MAX x 2 overflows.
  const DivisionCase cases[] = {
      {"no cells across", 4, 0, 4, 16, 10},   {"no rows", 4, 4, 0, 16, 10},
      {"zero-width cell", 4, 4, 1, 0, 10},    {"negative height", 4, 4, 1, 16, -10},
      {"more cells than grid", 5, 2, 2, 16, 10}, {"columns past the image", 5, 5, 1, 16, 10},
      {"rows past the image", 8, 2, 5, 16, 10},  {"overflowing width", 2, 2, 1, INT_MAX, 10},
  };
  for (const DivisionCase& c : cases) {
    SCOPED_TRACE(c.what);
    int handles[8];
    // Pre-filling with 12345 shows that a failed division writes -1 into each of the first count
    // entries.
    for (int& h : handles) h = 12345;
    EXPECT_EQ(LoadDividedGraph(path, c.count, c.across, c.down, c.cellWidth, c.cellHeight,
                               handles),
              -1);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(handles[i], -1);
    EXPECT_EQ(LiveTextureCount(), 0);
  }
  // A missing file also overwrites all four outputs with -1.
  int handles[4] = {1, 2, 3, 4};
  EXPECT_EQ(LoadDividedGraph(folder.File("missing.png"), 4, 2, 2, 8, 8, handles), -1);
  for (int h : handles) EXPECT_EQ(h, -1);
  EXPECT_EQ(LoadDividedGraph(path, 4, 2, 2, 8, 8, nullptr), -1);
  // A zero cell count is refused even with valid grid values.
  EXPECT_EQ(LoadDividedGraph(path, 0, 2, 2, 8, 8, handles), -1);
  // The whole image as exactly its cells is fine.
  EXPECT_EQ(LoadDividedGraph(path, 4, 4, 1, 16, 40, handles), 0);
}

// The test relies on 128 x 128 = 16384 one-pixel cells filling the handle table. After that, both
// a single load and a two-cell load fail, and LiveTextureCount stays 1, so refused loads create no
// texture.
TEST_F(GraphicsTest, FullTableRefusesAndRecovers) {
  std::string path = SolidPng("pixels.png", 128, 128, 0xFFFFFFFF);
  std::vector<int> cells(128 * 128);
  ASSERT_EQ(LoadDividedGraph(path, 128 * 128, 128, 128, 1, 1, cells.data()), 0);
  EXPECT_EQ(LoadGraph(path), -1);
  int two[2];
  EXPECT_EQ(LoadDividedGraph(path, 2, 2, 1, 1, 1, two), -1);
  EXPECT_EQ(two[0], -1);
  EXPECT_EQ(LiveTextureCount(), 1);
  ASSERT_EQ(DeleteGraph(cells[77]), 0);
  int one = LoadGraph(path);
  EXPECT_NE(one, -1);
  // The freed slot went to the new graph, but the old cell handle does not resolve to it.
  EXPECT_EQ(GetGraphSize(cells[77], nullptr, nullptr), -1);
}

// A movie that shows one colour and reports when it is destroyed.
class FakeMovie : public MovieSource {
 public:
  // The pointers belong to the caller and must outlive the movie, including its destruction during
  // ShutdownPlatform.
  FakeMovie(Uint32 color, bool* destroyed, int* uploads)
      : color_(color), destroyed_(destroyed), uploads_(uploads) {}
  ~FakeMovie() override { *destroyed_ = true; }
  // The texture is created on the first upload and reused afterwards. Every call refills it with
  // the single colour, using a pitch of Width() * 4 bytes.
  void UploadDueFrame(SDL_Renderer* renderer, SDL_Texture** texture) override {
    ++*uploads_;
    if (!*texture)
      *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   Width(), Height());
    std::vector<Uint32> pixels(Width() * Height(), color_);
    SDL_UpdateTexture(*texture, nullptr, pixels.data(), Width() * 4);
  }
  int Width() const override { return 32; }
  int Height() const override { return 16; }

 private:
  Uint32 color_;
  bool* destroyed_;
  int* uploads_;
};

TEST_F(GraphicsTest, MovieGraphsDrawTheirFrameAndDieWithTheirHandle) {
  bool destroyed = false;
  int uploads = 0;
  int movie = RegisterMovieGraph(std::make_unique<FakeMovie>(0xFF0000FF, &destroyed, &uploads));
  ASSERT_NE(movie, -1);
  ASSERT_NE(FindMovieSource(movie), nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(GetGraphSize(movie, &w, &h), 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 16);
  DrawGraphStretched(0, 0, 64, 32, movie, 1);
  DrawGraphCorners(64, 0, 128, 0, 128, 32, 64, 32, movie, 1);
  // Each of the two draws asks the movie for its frame once, so uploads counts 2.
  EXPECT_EQ(uploads, 2);
  std::vector<Uint32> pixels = ReadTarget();
  // 0xFF0000FF is pure blue. The samples sit at the centres of the two drawn rectangles.
  EXPECT_TRUE(ColorNear(At(pixels, 32, 16), 0x0000FF, 0));
  EXPECT_TRUE(ColorNear(At(pixels, 96, 16), 0x0000FF, 0));
  EXPECT_EQ(DeleteGraph(movie), 0);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(FindMovieSource(movie), nullptr);
  EXPECT_EQ(DeleteGraph(movie), -1);

  // This movie is never deleted, so only shut-down can destroy it.
  bool destroyedAtShutdown = false;
  ASSERT_NE(RegisterMovieGraph(std::make_unique<FakeMovie>(0xFF00FF00, &destroyedAtShutdown,
                                                           &uploads)),
            -1);
  ShutdownPlatform();
  EXPECT_TRUE(destroyedAtShutdown);
  // Restarting lets the fixture's TearDown shut down a running platform.
  ASSERT_EQ(InitializePlatform(), 0);
}

// A graph, four cells and a font are all created before shut-down, so the test can check that each
// kind of handle stays dead afterwards.
TEST_F(GraphicsTest, ShutdownReleasesEverythingAndOldHandlesStayDead) {
  std::string path = SolidPng("white.png", 8, 8, 0xFFFFFFFF);
  int graph = LoadGraph(path);
  int cells[4];
  ASSERT_EQ(LoadDividedGraph(path, 4, 2, 2, 4, 4, cells), 0);
  int font = CreateFontToHandle(nullptr, 16, 0, FontTypeAntialiased, -1, -1, 0, -1);
  EXPECT_NE(font, -1);
  ShutdownPlatform();
  EXPECT_EQ(LiveTextureCount(), 0);
  EXPECT_EQ(MainRenderer(), nullptr);
  EXPECT_EQ(MainWindow(), nullptr);
  // After shut-down every call is a harmless no-op.
  EXPECT_EQ(LoadGraph(path), -1);
  EXPECT_EQ(GetGraphSize(graph, nullptr, nullptr), -1);
  EXPECT_EQ(DeleteGraph(cells[0]), -1);
  DrawGraphStretched(0, 0, 8, 8, graph, 1);
  DrawTextWithFont(0, 0, "x", 0xFFFFFF, font);
  PresentScreen();
  EXPECT_EQ(SaveScreenJpeg(0, 0, 8, 8, folder.File("shot.jpg"), 80), -1);
  EXPECT_EQ(CreateFontToHandle(nullptr, 16, 0, FontTypeAntialiased, -1, -1, 0, -1), -1);
  // A new start gives new handles; the old ones do not come back to life.
  ASSERT_EQ(InitializePlatform(), 0);
  int again = LoadGraph(path);
  EXPECT_NE(again, -1);
  // New handles differ from old ones, and the old graph, cell and font handles still resolve to
  // nothing after the restart.
  EXPECT_NE(again, graph);
  EXPECT_EQ(GetGraphSize(graph, nullptr, nullptr), -1);
  EXPECT_EQ(GetGraphSize(cells[3], nullptr, nullptr), -1);
  DrawTextWithFont(0, 0, "old font", 0xFFFFFF, font);
  std::vector<Uint32> pixels = ReadTarget();
  for (Uint32 p : pixels) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

// No fixture is used here, so the platform is never started, and TempFolder is created directly
// for the fixture image.
TEST(GraphicsBeforeStart, EveryCallIsAHarmlessNoOp) {
  TempFolder folder;
  std::string path = folder.File("white.png");
  ASSERT_TRUE(WritePngSolid(path, 8, 8, 0xFFFFFFFF));
  EXPECT_EQ(MainRenderer(), nullptr);
  EXPECT_EQ(LoadGraph(path), -1);
  int cells[2] = {5, 6};
  EXPECT_EQ(LoadDividedGraph(path, 2, 2, 1, 4, 4, cells), -1);
  // Even before start, a failed division writes -1 into every output.
  EXPECT_EQ(cells[0], -1);
  EXPECT_EQ(cells[1], -1);
  EXPECT_EQ(GetGraphSize(0, nullptr, nullptr), -1);
  EXPECT_EQ(DeleteGraph(-1), -1);
  bool destroyed = false;
  int uploads = 0;
  // Registration fails but still consumes the movie: the unique_ptr is destroyed rather than kept.
  EXPECT_EQ(RegisterMovieGraph(std::make_unique<FakeMovie>(0, &destroyed, &uploads)), -1);
  EXPECT_TRUE(destroyed);
  SetDrawTarget(DrawTargetFront);
  SetDrawBlendMode(BlendAlpha, 100);
  SetBilinearDrawing(1);
  ClearDrawScreen();
  DrawGraphStretched(0, 0, 8, 8, 0, 1);
  DrawGraphCorners(0, 0, 8, 0, 8, 8, 0, 8, 0, 1);
  DrawFilledBox(0, 0, 8, 8, 0xFFFFFF);
  PresentScreen();
  EXPECT_EQ(SaveScreenJpeg(0, 0, 8, 8, folder.File("shot.jpg"), 80), -1);
  // A failed screenshot must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.File("shot.jpg")));
  EXPECT_EQ(CreateFontToHandle(nullptr, 16, 0, FontTypeAntialiased, -1, -1, 0, -1), -1);
  DrawTextWithFont(0, 0, "x", 0xFFFFFF, 0);
  DeleteFont(0);
  // The draw target, blend mode and bilinear setting are set back to back, BlendNone at 255 and
  // off after the calls above.
  SetDrawTarget(DrawTargetBack);
  SetDrawBlendMode(BlendNone, 255);
  SetBilinearDrawing(0);
}

}  // namespace
