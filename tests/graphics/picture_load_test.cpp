// Picture loads: every format the viewer reads is decoded by its own decoder from the file whose
// header was checked, and files whose size cannot be read, or declares more than a texture can
// hold, are refused before decoding, quickly and without the memory.
#include "platform/sdl/picture_load.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>

#include <zlib.h>

#include "platform/sdl/graphics_internal.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/dds_bytes.h"
#include "tests/support/peak_resident.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/file_text.h"

namespace {

using namespace test_support;

using test_support::FileText;

const char* const Unreadable = "has a header cut short or malformed, so its size cannot be read";
const char* const NotAPicture = "is not a picture format the viewer reads";
const char* const TooManyPixels = "declares 16000 x 16000 pixels, more than 67108864 pixels";

struct RefusedCase {
  const char* name;
  const char* file;
  Bytes bytes;
  std::string reason;  // what the log says after "it "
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
  ASSERT_LT(c.bytes.size(), 2u << 20);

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

// A zlib stream of bytes.
Bytes Deflated(const Bytes& bytes) {
  uLongf size = compressBound(bytes.size());
  Bytes out(size);
  if (compress2(out.data(), &size, bytes.data(), bytes.size(), 9) != Z_OK) return {};
  out.resize(size);
  return out;
}

std::string NeedsMb(std::int64_t bytes) {
  return "needs " + std::to_string(bytes >> 20) + " MB to decode, more than 1088 MB";
}

const char* const CutShort = "is cut short: a chunk runs past the end of the file";

// A 1 x 1 TIFF whose one strip is compressed with JBIG, declaring 2^31 x 2^31 pixels: the JBIG
// library aborts the process when it cannot allocate them.
Bytes JbigTiff() {
  const std::uint64_t tail = TiffTailOffset(false, 9);
  const Bytes strip = {0, 0, 1, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x80,
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return Tiff(false, false,
              {{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 1, 1}, {259, 3, 1, 34661}, {262, 3, 1, 0},
               {273, 4, 1, tail}, {277, 3, 1, 1}, {278, 3, 1, 1}, {279, 4, 1, strip.size()}},
              strip);
}

// A 1 x 1 RGB TIFF with tags private tags of blobBytes each, all pointing at one blob: libtiff
// reads and keeps each tag's copy.
Bytes TiffWithPrivateTags(int tags, std::uint32_t blobBytes) {
  const std::uint64_t tail = TiffTailOffset(false, 10 + tags);
  std::vector<TiffEntry> entries = {{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 3, tail},
                                    {259, 3, 1, 1}, {262, 3, 1, 2}, {273, 4, 1, tail + 8},
                                    {277, 3, 1, 3}, {278, 3, 1, 1}, {279, 4, 1, 3},
                                    {284, 3, 1, 1}};
  for (int i = 0; i < tags; ++i)
    entries.push_back({static_cast<std::uint16_t>(40000 + i), 7, blobBytes, tail + 12});
  Bytes bytes = {8, 0, 8, 0, 8, 0, 0, 0, 0x33, 0x66, 0x99, 0};
  bytes.resize(bytes.size() + blobBytes, 0x55);
  return Tiff(false, false, entries, bytes);
}

// An 8192 x 8192 RGB TIFF header whose strip declares 4 GB of raw bytes.
Bytes TiffWithHugeStrip() {
  std::vector<TiffEntry> entries = RgbTiffEntries(false, 8192, 8192);
  entries[8].value = 0xFFFFFFFF;
  return Tiff(false, false, entries);
}

// A 1 x 1 PNG with chunks zTXt chunks, each inflating to almost 8 MB, libpng's limit.
Bytes PngWithCompressedText(int chunks) {
  Bytes text = {'k', 0, 0};
  const Bytes stream = Deflated(Bytes(7999000, 'a'));
  text.insert(text.end(), stream.begin(), stream.end());
  text.resize(text.size() + 64, 0);  // past the stream: libpng warns and keeps the text
  return Png(1, 1, std::vector<PngChunk>(chunks, PngChunk{"zTXt", text}));
}

// What the load of PngWithCompressedText(chunks) reserves: its pixels, and each chunk twice, with
// twice libpng's limit on what it inflates.
std::int64_t CompressedTextBytes(int chunks) {
  const auto length = static_cast<std::int64_t>(3 + Deflated(Bytes(7999000, 'a')).size() + 64);
  return 8 + chunks * (2 * length + 2 * 8000000);
}

// A PNG cut inside an ancillary chunk: libpng, never told of the file's end, would read that
// chunk's header again and again.
Bytes PngCutInText() {
  Bytes text = {'k', 0, 0};
  text.resize(1000, 0);
  return Cut(Png(1, 1, {{"zTXt", text}}), 500);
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
        RefusedCase{"gif", "huge.gif", Gif(16, 16, 16000, 16000), NotAPicture},
        RefusedCase{"tga", "huge.tga", Tga(16000, 16000), TooManyPixels},
        RefusedCase{"tiff", "huge.tif", RgbTiff(false, false, 16000, 16000), TooManyPixels},
        RefusedCase{"bigtiff", "huge.tif", RgbTiff(true, true, 16000, 16000), TooManyPixels},
        RefusedCase{"tiff tiles too large to decode", "tiles.tif",
                    Tiff(false, false, WithTile(RgbTiffEntries(false, 16, 16), 20000)),
                    "needs 2288 MB to decode, more than 1088 MB"},
        RefusedCase{"qoi", "huge.qoi", Qoi(16000, 16000), NotAPicture},
        RefusedCase{"webp", "huge.webp", WebpExtended(16000, 16000), NotAPicture},
        RefusedCase{"tiff jbig", "jbig.tif", JbigTiff(),
                    "uses TIFF compression 34661, which the viewer does not decode"},
        // Pixels (4 bytes), a strip of 16-bit samples (6), entries' values, the raw strip.
        RefusedCase{"tiff private tags sharing one blob", "tags.tif",
                    TiffWithPrivateTags(4000, 1 << 20),
                    NeedsMb(4 + 6 + 76 + std::int64_t{4000} * 2 * (1 << 20) + 3)},
        // The raw strip is held to libtiff's limit: ten times the decoded strip, and 4 KB.
        RefusedCase{"tiff raw strip", "strip.tif", TiffWithHugeStrip(),
                    NeedsMb(std::int64_t{8192} * 8192 * (4 + 6) + 84 +
                            std::int64_t{8192} * 8192 * 60 + 4096)},
        RefusedCase{"png compressed text", "text.png", PngWithCompressedText(80),
                    NeedsMb(CompressedTextBytes(80))},
        RefusedCase{"png cut inside a text chunk", "cut_text.png", PngCutInText(), CutShort},
        RefusedCase{"tga run length cut short", "cut_rle.tga", RleTga(8000, 8000, 0, false),
                    "is cut short: its pixels run past the end of the file"},
        RefusedCase{"png cut short", "cut.png", Cut(Png(16000, 16000), 20), Unreadable},
        RefusedCase{"jpeg cut before its frame", "cut.jpg", Cut(Jpeg(16000, 16000), 3000),
                    Unreadable},
        RefusedCase{"bmp cut short", "cut.bmp", Cut(Bmp(16000, 16000), 22), Unreadable},
        RefusedCase{"tga cut short", "cut.tga", Cut(Tga(16000, 16000), 12), Unreadable},
        RefusedCase{"tiff cut short", "cut.tif",
                    Cut(Tiff(false, false, RgbTiffEntries(false, 16000, 16000)), 50), Unreadable},
        RefusedCase{"bigtiff cut short", "cut.tif",
                    Cut(Tiff(false, true, RgbTiffEntries(true, 16000, 16000)), 60), Unreadable},
        RefusedCase{"svg under a png name", "something.png", Svg(12000, 12000), NotAPicture},
        RefusedCase{"tga bytes under a png name", "tga.png", Tga(16, 16, 0xFF336699, 256),
                    NotAPicture},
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

// The 8 x 6 pixels of 0x336699 as 8-bit RGB.
Bytes RgbBytes() {
  Bytes rgb;
  for (int i = 0; i < 8 * 6; ++i) rgb.insert(rgb.end(), {0x33, 0x66, 0x99});
  return rgb;
}

// PackBits literal runs of up to 128 bytes.
Bytes PackBits(const Bytes& bytes) {
  Bytes out;
  for (size_t at = 0; at < bytes.size(); at += 128) {
    const size_t n = std::min<size_t>(128, bytes.size() - at);
    out.push_back(static_cast<unsigned char>(n - 1));
    out.insert(out.end(), bytes.begin() + at, bytes.begin() + at + n);
  }
  return out;
}

// An 8 x 6 RGB TIFF whose one strip is data, compressed with compression.
Bytes CompressedTiff(std::uint16_t compression, const Bytes& data) {
  std::vector<TiffEntry> entries = RgbTiffEntries(false, 8, 6);
  entries[3].value = compression;
  entries[8].value = data.size();
  Bytes tail = {8, 0, 8, 0, 8, 0, 0, 0};
  tail.insert(tail.end(), data.begin(), data.end());
  return Tiff(false, false, entries, tail);
}

// An 8 x 6 RGB PNG of 0x336699 with a zTXt, an iTXt and an iCCP chunk before its pixels.
Bytes PngWithText() {
  Bytes rows;
  for (int y = 0; y < 6; ++y) {
    rows.push_back(0);
    const Bytes row = RgbBytes();
    rows.insert(rows.end(), row.begin(), row.begin() + 8 * 3);
  }
  Bytes ihdr;
  PutBig(ihdr, 8, 4);
  PutBig(ihdr, 6, 4);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Bytes z = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const Bytes text = Deflated(Bytes(3000, 'x'));
  z.insert(z.end(), text.begin(), text.end());
  Bytes i = {'N', 'o', 't', 'e', 0, 1, 0, 0, 0};
  i.insert(i.end(), text.begin(), text.end());
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutPngChunk(out, "IHDR", ihdr);
  PutPngChunk(out, "zTXt", z);
  PutPngChunk(out, "iTXt", i);
  PutPngChunk(out, "IDAT", Deflated(rows));
  PutPngChunk(out, "IEND", {});
  return out;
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
        FormatCase{"tga", "a.tga", Made(Tga(8, 6, 0xFF336699, 48)), 0},
        FormatCase{"tga run length", "a.tga", Made(RleTga(8, 6)), 0},
        FormatCase{"tiff", "a.tif", Made(RgbTiff(true, false, 8, 6, 0x336699, 48)), 0},
        FormatCase{"bigtiff", "a.tif", Made(RgbTiff(false, true, 8, 6, 0x336699, 48)), 0},
        FormatCase{"tiff packbits", "a.tif", Made(CompressedTiff(32773, PackBits(RgbBytes()))), 0},
        FormatCase{"tiff deflate", "a.tif", Made(CompressedTiff(8, Deflated(RgbBytes()))), 0},
        FormatCase{"png with compressed text", "a.png", Made(PngWithText()), 0},
        FormatCase{"png under a tga name", "a.tga", Made(PngWithText()), 0}),
    CaseName());

TEST_F(GraphicsTest, DecodeReadsTheFileItsHeaderWasReadFromWhateverTheNameNowHolds) {
  const std::string path = SolidPng("shown.png", 8, 6, 0xFF336699);
  const std::string bomb = folder.File("bomb.bmp");
  ASSERT_TRUE(WriteBytes(bomb, Bmp(8000, 8000)));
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
// read is refused before anything is allocated for the pixels. Every refusal of a DDS file is here.
const char* const DdsUnknownPixels = "is a DDS file of a pixel format the viewer does not read";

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
                    DdsUnknownPixels},
        RefusedCase{"dds dx10 extended header", "dx10.dds", DdsBlocks(64, 64, "DX10", Bytes(4096)),
                    "is a DDS file with a DX10 extended header, which the viewer does not read"},
        RefusedCase{"dds cube map", "cube.dds",
                    PatchedWord(DdsSolid(64, 64, 0xF800), DdsCaps2At, 0xFE00),
                    "is a DDS cube map, which the viewer does not read"},
        RefusedCase{"dds volume", "volume.dds",
                    PatchedWord(DdsSolid(64, 64, 0xF800), DdsCaps2At, 0x200000),
                    "is a DDS volume texture, which the viewer does not read"},
        RefusedCase{"dds depth flag and depth 2 is a volume", "volume.dds",
                    PatchedWord(PatchedWord(DdsSolid(8, 6, 0xF800), DdsFlagsAt, 0x801007),
                                DdsDepthAt, 2),
                    "is a DDS volume texture, which the viewer does not read"},
        RefusedCase{"dds luminance", "grey.dds",
                    DdsFile(4, 4, 0x20000, "\0\0\0\0", 8, {0xFF, 0, 0, 0}, Bytes(16)),
                    DdsUnknownPixels},
        RefusedCase{"dds 8 bits a pixel", "rgb332.dds",
                    DdsMasked(4, 4, 8, {0xE0, 0x1C, 0x03, 0}, Bytes(16)), DdsUnknownPixels},
        RefusedCase{"dds mask past the pixel", "mask.dds",
                    DdsMasked(4, 4, 16, {0x1F0000, 0x7E0, 0x1F, 0}, Bytes(32)), DdsUnknownPixels},
        RefusedCase{"dds no colour mask", "alpha.dds",
                    DdsMasked(4, 4, 32, {0, 0, 0, 0xFF000000}, Bytes(64)), DdsUnknownPixels}),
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
