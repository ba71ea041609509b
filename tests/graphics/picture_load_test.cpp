// Picture loads: every format the viewer reads is decoded by its own decoder from the file whose
// header was checked, and files whose size cannot be read, or declares more than a texture can
// hold, are refused before decoding, quickly and without the memory.
#include "platform/sdl/picture_load.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/sdl/graphics_internal.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/dds_bytes.h"
#include "tests/support/peak_resident.h"
#include "tests/support/picture_bytes.h"

namespace {

using namespace test_support;

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* const Unreadable = "has a header cut short or malformed, so its size cannot be read";
const char* const NotAPicture = "is not a picture format the viewer reads";
const char* const TooManyPixels = "declares 16000 x 16000 pixels, more than 67108864 pixels";

struct RefusedCase {
  const char* name;
  const char* file;
  Bytes bytes;
  const char* reason;  // what the log says after "it "
};

class RefusedPictures : public GraphicsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPictures, AreRefusedFastWithoutTheMemoryAndLogged) {
  const RefusedCase& c = GetParam();
  // The log goes to "log.txt" of the working directory at initialisation.
  TempWorkFolder work;
  ASSERT_TRUE(work.Enter("gfxlog"));
  ShutdownPlatform();
  SetLogOutput(1);
  ASSERT_EQ(InitializePlatform(), 0);
  const std::string path = work.path() + "/" + c.file;
  ASSERT_TRUE(WriteBytes(path, c.bytes));
  ASSERT_LT(c.bytes.size(), 8192u);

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
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);
  if (peakReset) {
    EXPECT_LT(PeakResidentKb() - before, 200 * 1024) << "kB held while refusing";
  }
  EXPECT_EQ(LiveTextureCount(), 0);

  ShutdownPlatform();
  const std::string line = "Picture \"" + path + "\" not loaded: it " + c.reason + "\n";
  const std::string log = FileText(work.path() + "/log.txt");
  EXPECT_NE(log.find(line), std::string::npos) << log;
  work.Leave();
}

std::vector<TiffEntry> WithTile(std::vector<TiffEntry> entries, std::uint32_t side) {
  entries.insert(entries.begin() + 9, {{322, 4, 1, side}, {323, 4, 1, side}});
  return entries;
}

// Every file would make SDL_image allocate and clear (or fill) what its header declares.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedPictures,
    ::testing::Values(
        RefusedCase{"png above the largest texture", "huge.png", Png(30000, 30000),
                    "declares 30000 x 30000 pixels, more than the largest texture (16384 x 16384)"},
        RefusedCase{"png", "many.png", Png(16000, 16000), TooManyPixels},
        RefusedCase{"jpeg", "huge.jpg", Jpeg(60000, 50000),
                    "declares 60000 x 50000 pixels, more than the largest texture (16384 x 16384)"},
        RefusedCase{"bmp", "huge.bmp", Bmp(16000, -16000), TooManyPixels},
        RefusedCase{"gif", "huge.gif", Gif(16, 16, 16000, 16000), TooManyPixels},
        RefusedCase{"tga", "huge.tga", Tga(16000, 16000), TooManyPixels},
        RefusedCase{"tiff", "huge.tif", RgbTiff(false, false, 16000, 16000), TooManyPixels},
        RefusedCase{"bigtiff", "huge.tif", RgbTiff(true, true, 16000, 16000), TooManyPixels},
        RefusedCase{"tiff tiles too large to decode", "tiles.tif",
                    Tiff(false, false, WithTile(RgbTiffEntries(false, 16, 16), 20000)),
                    "needs 2288 MB to decode, more than 1088 MB"},
        RefusedCase{"qoi", "huge.qoi", Qoi(16000, 16000), TooManyPixels},
        RefusedCase{"webp lossy", "huge.webp", WebpLossy(16383, 16383),
                    "declares 16383 x 16383 pixels, more than 67108864 pixels"},
        RefusedCase{"webp lossless", "huge.webp", WebpLossless(16000, 16000), TooManyPixels},
        RefusedCase{"webp extended", "huge.webp", WebpExtended(16000, 16000), TooManyPixels},
        RefusedCase{"png cut short", "cut.png", Cut(Png(16000, 16000), 20), Unreadable},
        RefusedCase{"jpeg cut before its frame", "cut.jpg", Cut(Jpeg(16000, 16000), 3000),
                    Unreadable},
        RefusedCase{"bmp cut short", "cut.bmp", Cut(Bmp(16000, 16000), 22), Unreadable},
        RefusedCase{"gif cut short", "cut.gif", Cut(Gif(16, 16, 16000, 16000), 40), Unreadable},
        RefusedCase{"gif decoder would go on to a later image", "later.gif",
                    Gif(16, 16, 16, 16, 0x336699, 1, 13), Unreadable},
        RefusedCase{"tga cut short", "cut.tga", Cut(Tga(16000, 16000), 12), Unreadable},
        RefusedCase{"tiff cut short", "cut.tif",
                    Cut(Tiff(false, false, RgbTiffEntries(false, 16000, 16000)), 50), Unreadable},
        RefusedCase{"bigtiff cut short", "cut.tif",
                    Cut(Tiff(false, true, RgbTiffEntries(true, 16000, 16000)), 60), Unreadable},
        RefusedCase{"qoi cut short", "cut.qoi", Cut(Qoi(16000, 16000), 9), Unreadable},
        RefusedCase{"webp cut short", "cut.webp", Cut(WebpLossless(16000, 16000), 22), Unreadable},
        RefusedCase{"svg under a png name", "something.png", Svg(12000, 12000), NotAPicture},
        RefusedCase{"tga bytes under a png name", "tga.png", Tga(16, 16, 0xFF336699, 256),
                    NotAPicture},
        RefusedCase{"webp under a png name", "something.png", WebpLossless(16000, 16000),
                    TooManyPixels},
        RefusedCase{"png under a jpeg name", "something.jpg", Png(16000, 16000), TooManyPixels},
        RefusedCase{"bigtiff under a webp name", "something.webp",
                    Tiff(false, true, RgbTiffEntries(true, 16000, 16000)), TooManyPixels}),
    CaseName());

TEST_F(GraphicsTest, MissingFilesAndFoldersLoadNothingAndLogNothing) {
  TempWorkFolder work;
  ASSERT_TRUE(work.Enter("gfxlog"));
  ShutdownPlatform();
  SetLogOutput(1);
  ASSERT_EQ(InitializePlatform(), 0);
  std::filesystem::create_directory(work.path() + "/folder.png");
  EXPECT_EQ(LoadGraph(work.path() + "/missing.png"), -1);
  EXPECT_EQ(LoadGraph(work.path() + "/folder.png"), -1);
  ShutdownPlatform();
  EXPECT_EQ(FileText(work.path() + "/log.txt").find("not loaded"), std::string::npos);
  work.Leave();
}

struct FormatCase {
  const char* name;
  const char* file;
  std::function<bool(const std::string& path)> write;  // a picture of 8 x 6 pixels of 0x336699
  int tolerance;
};

bool WriteSurface(const std::string& path, bool jpeg) {
  SDL_Surface* surface = PaintSurface(8, 6, [](int, int) { return 0xFF336699u; });
  const bool ok = surface && (jpeg ? IMG_SaveJPG(surface, path.c_str(), 95)
                                   : SDL_SaveBMP(surface, path.c_str())) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

std::function<bool(const std::string&)> Made(Bytes bytes) {
  return [bytes](const std::string& path) { return WriteBytes(path, bytes); };
}

class PictureFormats : public GraphicsTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PictureFormats, DecodeToTheirSizeAndColour) {
  const FormatCase& c = GetParam();
  const std::string path = folder.File(c.file);
  ASSERT_TRUE(c.write(path));
  const int graph = LoadGraph(path);
  ASSERT_NE(graph, -1);
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphSize(graph, &w, &h), 0);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 6);
  DrawGraphStretched(0, 0, TestScreenWidth, TestScreenHeight, graph, 0);
  EXPECT_TRUE(ColorNear(At(ReadTarget(), 100, 100), 0xFF336699, c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureFormats,
    ::testing::Values(
        FormatCase{"png", "a.png",
                   [](const std::string& p) {
                     return WritePng(p, 8, 6, [](int, int) { return 0xFF336699u; });
                   },
                   0},
        FormatCase{"jpeg", "a.jpg", [](const std::string& p) { return WriteSurface(p, true); }, 6},
        FormatCase{"bmp", "a.bmp", [](const std::string& p) { return WriteSurface(p, false); }, 0},
        FormatCase{"gif", "a.gif", Made(Gif(8, 6, 8, 6, 0x336699, 48)), 0},
        FormatCase{"tga", "a.tga", Made(Tga(8, 6, 0xFF336699, 48)), 0},
        FormatCase{"tiff", "a.tif", Made(RgbTiff(true, false, 8, 6, 0x336699, 48)), 0},
        FormatCase{"bigtiff", "a.tif", Made(RgbTiff(false, true, 8, 6, 0x336699, 48)), 0},
        FormatCase{"qoi", "a.qoi", Made(Qoi(8, 6, 0xFF336699, 48)), 0},
        FormatCase{"webp lossless", "a.webp", Made(WebpLossless(8, 6, 0xFF336699)), 0},
        FormatCase{"qoi under a png name", "qoi.png", Made(Qoi(8, 6, 0xFF336699, 48)), 0}),
    CaseName());

TEST_F(GraphicsTest, DecodeReadsTheFileItsHeaderWasReadFromWhateverTheNameNowHolds) {
  const std::string path = SolidPng("shown.png", 8, 6, 0xFF336699);
  const std::string bomb = folder.File("bomb.webp");
  ASSERT_TRUE(WriteBytes(bomb, WebpLossless(8000, 8000)));
  OpenedPicture opened = OpenPicture(path, 16384, 16384);
  ASSERT_NE(opened.file, nullptr);
  ASSERT_EQ(std::rename(bomb.c_str(), path.c_str()), 0);
  DecodedPicture picture = DecodeOpenedPicture(&opened);
  ASSERT_NE(picture.surface, nullptr);
  EXPECT_EQ(picture.surface->w, 8);
  EXPECT_EQ(picture.surface->h, 6);
  SDL_FreeSurface(picture.surface);
}

// DDS, read by our own decoder: its size passes the same limits, and what the decoder does not
// read is refused before anything is allocated for the pixels.
INSTANTIATE_TEST_SUITE_P(
    Dds, RefusedPictures,
    ::testing::Values(
        RefusedCase{"dds", "huge.dds", DdsBlocks(16000, 16000, "DXT1", {}), TooManyPixels},
        RefusedCase{"dds above the largest texture", "wide.dds", DdsBlocks(40000, 4, "DXT5", {}),
                    "declares 40000 x 4 pixels, more than the largest texture (16384 x 16384)"},
        RefusedCase{"dds header cut short", "cut.dds", Cut(DdsSolid(64, 64, 0xF800), 100),
                    Unreadable},
        RefusedCase{"dds image cut short", "cut.dds", DdsBlocks(8192, 8192, "DXT1", Bytes(1000)),
                    "is a DDS file cut short before the end of its top-level image"},
        RefusedCase{"dds unknown pixel format", "ati2.dds", DdsBlocks(64, 64, "ATI2", Bytes(4096)),
                    "is a DDS file of a pixel format the viewer does not read"},
        RefusedCase{"dds dx10 extended header", "dx10.dds", DdsBlocks(64, 64, "DX10", Bytes(4096)),
                    "is a DDS file with a DX10 extended header, which the viewer does not read"},
        RefusedCase{"dds cube map", "cube.dds",
                    PatchedWord(DdsSolid(64, 64, 0xF800), DdsCaps2At, 0xFE00),
                    "is a DDS cube map, which the viewer does not read"},
        RefusedCase{"dds volume", "volume.dds",
                    PatchedWord(DdsSolid(64, 64, 0xF800), DdsCaps2At, 0x200000),
                    "is a DDS volume texture, which the viewer does not read"}),
    CaseName());

Bytes SolidArgbDds(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
  Bytes image;
  for (std::uint32_t i = 0; i < w * h; ++i) PutLittle(image, argb, 4);
  return DdsMasked(w, h, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, image);
}

// 0x3333 is 0x336699 in RGB 565, which widens to 0x31659C.
INSTANTIATE_TEST_SUITE_P(
    Dds, PictureFormats,
    ::testing::Values(FormatCase{"dds dxt1", "a.dds", Made(DdsSolid(8, 6, 0x3333)), 3},
                      FormatCase{"dds argb 32", "a.dds", Made(SolidArgbDds(8, 6, 0xFF336699)), 0},
                      FormatCase{"dds under a png name", "dds.png", Made(DdsSolid(8, 6, 0x3333)),
                                 3}),
    CaseName());

}  // namespace
