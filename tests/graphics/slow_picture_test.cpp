// Small files that would hold a decode for seconds: strips and tiles that all name one blob, byte
// count tables named many times, run-length data long past the picture. Each is refused by its
// header check, or decoded, within a bound on the thread's CPU time, and a refusal is logged.
#include <time.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/sdl/graphics_internal.h"
#include "platform/sdl/picture_decode.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/cpu_clock.h"
#include "tests/support/file_text.h"

namespace {

using namespace test_support;

using test_support::ThreadCpuSeconds;

using test_support::FileText;

// The table of `count` LONG values of `value`.
Bytes LongTable(std::uint64_t count, std::uint32_t value) {
  Bytes out;
  out.reserve(count * 4);
  for (std::uint64_t i = 0; i < count; ++i) PutLittle(out, value, 4);
  return out;
}

// An 8-bit RGB TIFF of w x h whose strips (rows each) or tiles (side x side), all of them, name
// one blob of blobBytes, read bit-reversed when fillOrder is 2. Uncompressed, or PackBits: libtiff
// reads the whole blob for every strip or tile, and would refuse uncompressed tiles of more bytes
// than they hold when it reads the file unmapped. Strips without StripByteCounts when not counted.
Bytes SharedBlobTiff(std::uint32_t w, std::uint32_t h, std::uint32_t rows, std::uint32_t side,
                     std::uint32_t blobBytes, std::uint16_t compression,
                     std::uint16_t fillOrder = 1, bool counted = true) {
  const bool tiled = side > 0;
  const std::uint64_t pieces = tiled
                                   ? std::uint64_t{(w + side - 1) / side} * ((h + side - 1) / side)
                                   : (h + rows - 1) / rows;
  const size_t entryCount = tiled ? 12 : counted ? 11 : 10;
  const std::uint64_t tail = TiffTailOffset(false, entryCount);
  const std::uint64_t offsetsAt = tail + 8;
  const std::uint64_t countsAt = offsetsAt + pieces * 4;
  const std::uint64_t blobAt = countsAt + pieces * 4;
  std::vector<TiffEntry> entries = {{256, 4, 1, w},    {257, 4, 1, h},
                                    {258, 3, 3, tail}, {259, 3, 1, compression},
                                    {262, 3, 1, 2},    {266, 3, 1, fillOrder}};
  if (tiled) {
    entries.insert(entries.end(), {{277, 3, 1, 3},
                                   {284, 3, 1, 1},
                                   {322, 4, 1, side},
                                   {323, 4, 1, side},
                                   {324, 4, pieces, offsetsAt},
                                   {325, 4, pieces, countsAt}});
  } else {
    entries.insert(entries.end(), {{273, 4, pieces, offsetsAt},
                                   {277, 3, 1, 3},
                                   {278, 4, 1, rows},
                                   {279, 4, pieces, countsAt},
                                   {284, 3, 1, 1}});
    if (!counted) entries.erase(entries.end() - 2);
  }
  Bytes data = {8, 0, 8, 0, 8, 0, 0, 0};
  const Bytes offsets = LongTable(pieces, static_cast<std::uint32_t>(blobAt));
  const Bytes counts = LongTable(pieces, blobBytes);
  data.insert(data.end(), offsets.begin(), offsets.end());
  data.insert(data.end(), counts.begin(), counts.end());
  data.resize(data.size() + blobBytes, 0x5A);
  return Tiff(false, false, entries, data);
}

// A 1 x 1 grey TIFF with `entries` StripByteCounts entries, each naming one table of tableBytes.
Bytes RepeatedCountTables(int entries, std::uint32_t tableBytes) {
  const std::uint64_t tail = TiffTailOffset(false, 8 + entries);
  std::vector<TiffEntry> list = {{256, 4, 1, 1}, {257, 4, 1, 1},    {258, 3, 1, 8}, {259, 3, 1, 1},
                                 {262, 3, 1, 1}, {273, 4, 1, tail}, {277, 3, 1, 1}, {278, 4, 1, 1}};
  for (int i = 0; i < entries; ++i) list.push_back({279, 4, tableBytes / 4, tail + 4});
  Bytes data = {0x80, 0, 0, 0};
  data.resize(data.size() + tableBytes, 0);
  return Tiff(false, false, list, data);
}

// A 1 x 1 RLE8 BMP whose one pixel is palette entry 1 (0x336699), then `padding` bytes of delta
// escapes that move nowhere, and the end of the picture.
Bytes LongRle8Bmp(std::uint32_t padding) {
  Bytes out = {'B', 'M'};
  PutLittle(out, 0, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 14 + 40 + 8, 4);
  PutLittle(out, 40, 4);
  PutLittle(out, 1, 4);
  PutLittle(out, 1, 4);
  PutLittle(out, 1, 2);
  PutLittle(out, 8, 2);
  PutLittle(out, 1, 4);  // RLE8
  PutLittle(out, 0, 4);
  PutLittle(out, 2835, 4);
  PutLittle(out, 2835, 4);
  PutLittle(out, 2, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 0x336699, 4);
  out.insert(out.end(), {1, 1, 0, 0});
  const size_t runsAt = out.size();
  out.resize(runsAt + padding / 4 * 4, 0);
  for (size_t at = runsAt + 1; at < out.size(); at += 4) out[at] = 2;
  out.insert(out.end(), {0, 1});
  return out;
}

std::string TooMuchStripData(const Bytes& file, std::int64_t pixelBytes) {
  return "names TIFF strips or tiles of more than " +
         std::to_string((static_cast<std::int64_t>(file.size()) + pixelBytes) >> 20) +
         " MB in all, more than its file and pixels hold";
}

struct SlowCase {
  const char* name;
  const char* file;
  std::function<Bytes()> make;
  // what the log says after "it ", given the file; empty when the picture is decoded
  std::function<std::string(const Bytes&)> reason;
};

class SlowPictures : public GraphicsTest, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowPictures, AreRefusedOrDecodedWithinASecondOfCpuAndLogged) {
  const SlowCase& c = GetParam();
  TempWorkFolder work;
  ASSERT_TRUE(work.Enter("gfxlog"));
  ShutdownPlatform();
  SetLogOutput(1);
  ASSERT_EQ(InitializePlatform(), 0);
  const std::string path = work.path() + "/" + c.file;
  const Bytes bytes = c.make();
  ASSERT_TRUE(WriteBytes(path, bytes));
  const std::string reason = c.reason(bytes);

  const double start = ThreadCpuSeconds();
  OpenedPicture opened = OpenPicture(path, DefaultMaxTextureSide, DefaultMaxTextureSide);
  DecodedPicture picture = DecodeOpenedPicture(&opened);
  const double seconds = ThreadCpuSeconds() - start;
  RecordProperty("cpu_seconds", std::to_string(seconds));
  EXPECT_LT(seconds, 1.0) << "s of CPU to check and decode";
  EXPECT_EQ(picture.refusal, reason);
  if (reason.empty()) {
    ASSERT_NE(picture.surface, nullptr);
    EXPECT_EQ(static_cast<const Uint32*>(picture.surface->pixels)[0], 0xFF336699u);
  }
  SDL_FreeSurface(picture.surface);

  const int graph = LoadGraph(path);
  EXPECT_EQ(graph == -1, !reason.empty());
  ShutdownPlatform();
  const std::string log = FileText(work.path() + "/log.txt");
  if (!reason.empty()) {
    const std::string line = "Picture \"" + path + "\" not loaded: it " + reason + "\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
  } else {
    EXPECT_EQ(log.find("not loaded"), std::string::npos) << log;
  }
  work.Leave();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SlowPictures,
    ::testing::Values(
        SlowCase{"tiles naming one blob", "tiles.tif",
                 [] { return SharedBlobTiff(4096, 4096, 0, 16, 1 << 20, 32773); },
                 [](const Bytes& b) { return TooMuchStripData(b, std::int64_t{4096} * 4096 * 6); }},
        SlowCase{
            "one row strips naming one blob", "strips.tif",
            [] { return SharedBlobTiff(4096, 16384, 1, 0, 1 << 20, 32773); },
            [](const Bytes& b) { return TooMuchStripData(b, std::int64_t{4096} * 16384 * 6); }},
        SlowCase{"bit reversed lzw strips naming one blob", "reversed.tif",
                 [] { return SharedBlobTiff(4096, 4096, 1, 0, 1 << 20, 5, 2); },
                 [](const Bytes& b) { return TooMuchStripData(b, std::int64_t{4096} * 4096 * 6); }},
        // libtiff reads each strip to the end of the file.
        SlowCase{
            "one row strips naming one blob without byte counts", "uncounted.tif",
            [] { return SharedBlobTiff(4096, 16384, 1, 0, 1 << 20, 32773, 1, false); },
            [](const Bytes& b) { return TooMuchStripData(b, std::int64_t{4096} * 16384 * 6); }},
        SlowCase{"byte count table named by 4080 entries", "counts.tif",
                 [] { return RepeatedCountTables(4080, 16 << 20); },
                 [](const Bytes&) {
                   return std::string("has TIFF byte count tables larger than the file");
                 }},
        SlowCase{"rle8 bmp with 64 MB of runs past its pixel", "runs.bmp",
                 [] { return LongRle8Bmp(64 << 20); }, [](const Bytes&) { return std::string(); }}),
    CaseName());

}  // namespace
