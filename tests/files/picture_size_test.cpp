// Picture headers read as each format's decoder reads them, and the pictures a load refuses.
#include "platform/picture_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/tga_picture.h"
#include "tests/support/case_name.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace test_support;
using F = PictureFormat;

// Bytes 2 a coefficient x 3 components over the picture rounded up to 32 x 32 blocks.
constexpr std::int64_t Coefficients(std::int64_t w, std::int64_t h) {
  // Each side is rounded up to a multiple of 32 before multiplying. For example, Coefficients(640,
  // 470) is 6 * 640 * 480 = 1843200, and Coefficients(100, 50) is 6 * 128 * 64 = 49152.
  return 6 * ((w + 31) / 32 * 32) * ((h + 31) / 32 * 32);
}

// What the PNG decoder holds besides pixels and chunks: two rows of 8 bytes a pixel, a row
// pointer a row, and 64 KB of zlib window and structures.
constexpr std::int64_t PngRows(std::int64_t w, std::int64_t h) {
  // As a worked number, PngRows(5, 5) is 16 * 13 + 8 * 5 + 65536 = 65784, and every sized 5 x 5
  // PNG case adds this to whatever its chunks cost.
  return 16 * (w + 8) + 8 * h + 65536;
}

// What libjpeg holds besides pixels and coefficients for 3 components: 64 bytes a component and
// column (sample rows), and 64 KB of tables.
constexpr std::int64_t JpegRows(std::int64_t w) { return 64 * 3 * ((w + 31) / 32 * 32) + 65536; }

// Png(5, 5) without its IEND, then a zTXt chunk that declares 100 bytes and has 10.
Bytes PngCutAfterImageData() {
  // Keeps the first 56 bytes, the same cut the "png without iend" case checks. The 8-byte
  // signature and the 25-byte IHDR chunk make up the 33, and the helper's image data makes up the
  // 23.
  Bytes bytes = Cut(Png(5, 5), 33 + 23);
  const Bytes chunk = {0, 0, 0, 100, 'z', 'T', 'X', 't', 'k', 0, 0, 1, 2, 3, 4, 5, 6, 7};
  // The appended chunk has 4 length bytes, 4 type bytes and 10 data bytes, with no CRC, and runs
  // 90 bytes short of its declared length. The expected header still carries no refusal, because
  // nothing after the image data is read.
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return bytes;
}

// Png(5, 5) with a zTXt chunk of 10000 bytes between its image data and IEND.
Bytes PngTextAfterImageData() {
  // This uses the same 56-byte prefix, then adds a 10000-byte zTXt and a closing IEND. The
  // expected work leaves both out.
  Bytes bytes = Cut(Png(5, 5), 33 + 23);
  PutPngChunk(bytes, "zTXt", Bytes(10000));
  PutPngChunk(bytes, "IEND", {});
  return bytes;
}

// Overwrites bytes in order starting at offset at, without checking bounds, so at plus the number
// of values must not pass the size. With offset 12 it replaces the first letter of the first
// chunk's type, which comes after the 8-byte signature and the 4-byte length.
Bytes Patched(Bytes bytes, size_t at, std::initializer_list<unsigned char> values) {
  for (unsigned char v : values) bytes[at++] = v;
  return bytes;
}

// Inserts entry as the third entry, so entries needs at least two elements; in With(With(...)),
// the outer entry lands ahead of the inner one.
std::vector<TiffEntry> With(std::vector<TiffEntry> entries, TiffEntry entry) {
  entries.insert(entries.begin() + 2, entry);
  return entries;
}

// One file to write and the header it must yield; width, height, workBytes and refusal are
// compared only when sized is true.
struct HeaderCase {
  const char* name;
  const char* file;
  Bytes bytes;
  PictureFormat format;
  bool sized;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t workBytes = 0;
  const char* refusal = "";  // the header's own refusal
};

class PictureHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PictureHeaderTest, ReadsWhatTheDecoderWouldAllocate) {
  const HeaderCase& c = GetParam();
  TempFolder folder("picture-size");
  const std::string path = folder.path() + "/" + c.file;
  ASSERT_TRUE(WriteBytes(path, c.bytes));
  const PictureHeader header = ReadPictureHeaderFile(path);
  EXPECT_EQ(header.format, c.format);
  // This is an ASSERT rather than an EXPECT, so a mismatch ends the case before the size fields,
  // which mean nothing in an unsized header.
  ASSERT_EQ(header.sized, c.sized);
  if (c.sized) {
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.workBytes, c.workBytes);
    EXPECT_EQ(header.refusal, c.refusal);
  }
}

// The refusal the TGA header gives when its declared pixels extend past the end of the file; three
// cases below share it.
const char* const TgaCutShort = "is cut short: its pixels run past the end of the file";

const std::vector<TiffEntry> Rgb = RgbTiffEntries(false, 30000, 40000, 3);
// What libtiff keeps of the entries of RgbTiffEntries: twice each entry's value bytes, and 8 bytes
// more for each value of the strip offsets and byte counts. ShortValues has SHORT sides (2 bytes
// each), LongValues LONG ones.
constexpr std::int64_t ShortValues = 2 * (2 + 2 + 6 + 2 + 2 + 4 + 2 + 4 + 4 + 2) + 8 + 8;
// LONG sides take 4 bytes instead of 2, so two sides each kept twice add 2 * 2 + 2 * 2 = 8 bytes:
// LongValues is 84 against ShortValues' 76.
constexpr std::int64_t LongValues = ShortValues + 2 * 2 + 2 * 2;
const std::vector<TiffEntry> BigRgb = RgbTiffEntries(true, 70000, 9, 16);

// TIFF work here is twice the pixel bytes, plus the kept entry values, plus the pixel bytes once,
// so the first TIFF case gives 30000 * 40000 * 3 * 2 + 76 + 30000 * 40000 * 3. A repeated width
// uses the larger value in the doubled term only. A tile larger than the picture sizes that term
// by the tile (8192 * 4096 * 3 * 2), while the single term stays 16 * 16 * 3. The compressed-chunk
// cap shows at 10000 bytes: 1032 * 10000 exceeds 8000000, so 8000000 is counted.
INSTANTIATE_TEST_SUITE_P(
    Formats, PictureHeaderTest,
    ::testing::Values(
        HeaderCase{"png", "a.png", Png(30000, 20000), F::Png, true, 30000, 20000,
                   PngRows(30000, 20000)},
        HeaderCase{"png above 31 bits", "a.png", Png(0xFFFFFFFF, 1), F::Png, true, 0xFFFFFFFF, 1,
                   PngRows(0xFFFFFFFF, 1)},
        HeaderCase{"png without ihdr first", "a.png", Patched(Png(5, 5), 12, {'X'}), F::Png, false},
        HeaderCase{"png cut short", "a.png", Cut(Png(5, 5), 20), F::Png, false},
        HeaderCase{"png text kept twice", "a.png", Png(5, 5, {{"tEXt", Bytes(50, 'a')}}), F::Png,
                   true, 5, 5, 2 * 50 + PngRows(5, 5)},
        HeaderCase{"png compressed chunks at what they inflate to", "a.png",
                   Png(5, 5, {{"zTXt", Bytes(100)}, {"iTXt", Bytes(10)}, {"iCCP", Bytes(1)}}),
                   F::Png, true, 5, 5,
                   2 * (100 + 10 + 1) + 2 * 1032 * (100 + 10 + 1) + PngRows(5, 5)},
        HeaderCase{"png compressed chunk at libpng's limit", "a.png",
                   Png(5, 5, {{"zTXt", Bytes(10000)}}), F::Png, true, 5, 5,
                   2 * 10000 + 2 * 8000000 + PngRows(5, 5)},
        HeaderCase{"png chunks after iend not read", "a.png",
                   Png(5, 5, {{"IEND", {}}, {"zTXt", Bytes(10000)}}), F::Png, true, 5, 5,
                   PngRows(5, 5)},
        HeaderCase{"png chunk longer than libpng reads", "a.png",
                   Patched(Png(5, 5, {{"zTXt", Bytes(10)}}), 33, {0x80}), F::Png, true, 5, 5,
                   PngRows(5, 5)},
        HeaderCase{"png cut inside a chunk", "a.png", Cut(Png(5, 5, {{"zTXt", Bytes(10)}}), 50),
                   F::Png, true, 5, 5, PngRows(5, 5),
                   "is cut short: a chunk runs past the end of the file"},
        HeaderCase{"png image data cut", "a.png", Cut(Png(5, 5), 33 + 22), F::Png, true, 5, 5,
                   PngRows(5, 5), "is cut short: a chunk runs past the end of the file"},
        // The decoder reads nothing after the image data.
        HeaderCase{"png without iend", "a.png", Cut(Png(5, 5), 33 + 23), F::Png, true, 5, 5,
                   PngRows(5, 5)},
        HeaderCase{"png chunk cut after the image data", "a.png", PngCutAfterImageData(), F::Png,
                   true, 5, 5, PngRows(5, 5)},
        HeaderCase{"png chunks after the image data not read", "a.png",
                   PngTextAfterImageData(), F::Png, true, 5, 5, PngRows(5, 5)},
        HeaderCase{"jpeg after app segments", "a.jpg", Jpeg(60000, 50000), F::Jpeg, true, 60000,
                   50000, JpegRows(60000), "has JPEG scans visiting more than 25165824 blocks"},
        HeaderCase{"jpeg garbage between segments", "a.jpg", Jpeg(640, 480, 0xC0, 3, true), F::Jpeg,
                   true, 640, 480, JpegRows(640)},
        HeaderCase{"jpeg progressive keeps coefficients", "a.jpg", Jpeg(640, 470, 0xC2), F::Jpeg,
                   true, 640, 470, Coefficients(640, 470) + JpegRows(640)},
        HeaderCase{"jpeg scan of one component keeps coefficients", "a.jpg", Jpeg(100, 50, 0xC0, 1),
                   F::Jpeg, true, 100, 50, Coefficients(100, 50) + JpegRows(100)},
        HeaderCase{"jpeg cut before frame", "a.jpg", Cut(Jpeg(640, 480), 2000), F::Jpeg, false},
        HeaderCase{"jpeg cut before scan", "a.jpg", Cut(Jpeg(640, 480), 5046), F::Jpeg, false},
        HeaderCase{"jpeg unknown marker before frame", "a.jpg", Patched(Jpeg(640, 480), 21, {0xF7}),
                   F::Jpeg, false},
        HeaderCase{"bmp bottom up", "a.bmp", Bmp(40000, 30), F::Bmp, true, 40000, 30},
        HeaderCase{"bmp top down", "a.bmp", Bmp(64, -20000), F::Bmp, true, 64, 20000},
        HeaderCase{"bmp os2 core header", "a.bmp",
                   Patched(Bmp(0, 0), 14, {12, 0, 0, 0, 0x30, 0x75, 0x10, 0x27}), F::Bmp, true,
                   30000, 10000},
        HeaderCase{"bmp cut short", "a.bmp", Cut(Bmp(64, 64), 20), F::Bmp, false},
        HeaderCase{"gif", "a.gif", Gif(10, 10, 8, 8), F::Unknown, false},
        HeaderCase{"qoi", "a.qoi", Qoi(100000, 2), F::Unknown, false},
        HeaderCase{"tiff little endian short sides", "a.tif", Tiff(false, false, Rgb), F::Tiff,
                   true, 30000, 40000,
                   std::int64_t{30000} * 40000 * 3 * 2 + ShortValues + std::int64_t{30000} * 40000 * 3},
        HeaderCase{"tiff big endian", "a.tif", Tiff(true, false, RgbTiffEntries(false, 70000, 9)),
                   F::Tiff, true, 70000, 9, 70000 * 9 * 3 * 2 + LongValues + 70000 * 9 * 3},
        HeaderCase{"tiff repeated width takes the largest", "a.tif",
                   Tiff(false, false, With(Rgb, {256, 4, 1, 90000})), F::Tiff, true, 90000, 40000,
                   std::int64_t{90000} * 40000 * 3 * 2 + ShortValues + 8 +
                       std::int64_t{30000} * 40000 * 3},
        HeaderCase{
            "tiff tile larger than picture", "a.tif",
            Tiff(false, false,
                 With(With(RgbTiffEntries(false, 16, 16), {322, 4, 1, 8192}), {323, 4, 1, 4096})),
            F::Tiff, true, 16, 16,
            std::int64_t{8192} * 4096 * 3 * 2 + LongValues + 16 + 16 * 16 * 3},
        HeaderCase{"tiff width of two values", "a.tif",
                   Tiff(false, false, With(Rgb, {256, 3, 2, 10})), F::Tiff, false},
        HeaderCase{"tiff negative signed width", "a.tif",
                   Tiff(false, false, With(Rgb, {256, 9, 1, 0xFFFFFFF0})), F::Tiff, false},
        HeaderCase{"tiff without length", "a.tif", Tiff(false, false, {Rgb[0]}), F::Tiff, false},
        HeaderCase{"tiff directory past the end", "a.tif", Cut(Tiff(false, false, Rgb), 40),
                   F::Tiff, false},
        HeaderCase{"bigtiff long8 sides", "a.tif", Tiff(false, true, BigRgb), F::Tiff, true, 70000,
                   9, 70000 * 9 * 3 * 2 + LongValues + 16 + 70000 * 9 * 3},
        HeaderCase{"bigtiff big endian", "a.tif",
                   Tiff(true, true, RgbTiffEntries(true, 20000, 30000)), F::Tiff, true, 20000,
                   30000,
                   std::int64_t{20000} * 30000 * 3 * 2 + LongValues + std::int64_t{20000} * 30000 * 3},
        HeaderCase{"bigtiff bad offset size", "a.tif", Patched(Tiff(false, true, BigRgb), 4, {4}),
                   F::Tiff, false},
        HeaderCase{"webp lossy", "a.webp", WebpLossy(16383, 100), F::Unknown, false},
        HeaderCase{"webp lossless", "a.webp", WebpLossless(8, 8), F::Unknown, false},
        HeaderCase{"webp extended", "a.webp", WebpExtended(9, 9), F::Unknown, false},
        HeaderCase{"tga by extension", "a.TGA", Tga(3, 2, 0xFF336699, 6), F::Tga, true, 3, 2,
                   TgaWorkBytes},
        HeaderCase{"tga pixels past the end", "a.tga", Tga(65535, 2, 0xFF336699, 65535 * 2 - 1),
                   F::Tga, true, 65535, 2, TgaWorkBytes, TgaCutShort},
        HeaderCase{"tga run length", "a.tga", RleTga(300, 2), F::Tga, true, 300, 2, TgaWorkBytes},
        HeaderCase{"tga run length past the end", "a.tga", Cut(RleTga(300, 2), 18 + 4 * 5),
                   F::Tga, true, 300, 2, TgaWorkBytes, TgaCutShort},
        HeaderCase{"tga id and colour map past the end", "a.tga",
                   Patched(Tga(3, 2, 0xFF336699, 6), 0, {1, 1, 2, 0, 0, 1, 0, 24}), F::Tga, true, 3,
                   2, TgaWorkBytes, TgaCutShort},
        HeaderCase{"tga cut short", "a.tga", Cut(Tga(5, 5), 17), F::Tga, false},
        HeaderCase{"tga bytes under another name", "a.png", Tga(65535, 2), F::Unknown, false},
        HeaderCase{"svg under a png name", "a.png", Svg(12000, 12000), F::Unknown, false},
        HeaderCase{"empty file", "a.png", Bytes{}, F::Unknown, false}),
    CaseName());

// A value for the TIFF compression tag, and whether the header lets the file through to the
// decoder.
struct CompressionCase {
  const char* name;
  std::uint64_t compression;
  bool decoded;
};

class TiffCompressionTest : public ::testing::TestWithParam<CompressionCase> {};

TEST_P(TiffCompressionTest, OnlyThoseLibtiffDecodesWithinBoundsReachIt) {
  const CompressionCase& c = GetParam();
  TempFolder folder("picture-size");
  const std::string path = folder.path() + "/a.tif";
  // An 8 x 6 picture keeps the size rule out of the way, so only the compression can refuse the
  // file.
  std::vector<TiffEntry> entries = RgbTiffEntries(false, 8, 6);
  // Replaces the fourth entry with a Compression tag (259) holding one SHORT (type 3) value.
  entries[3] = {259, 3, 1, c.compression};
  // The file is written big-endian, and the header must stay sized whatever the compression, as
  // the ASSERT below requires.
  ASSERT_TRUE(WriteBytes(path, Tiff(true, false, entries)));
  const PictureHeader header = ReadPictureHeaderFile(path);
  ASSERT_TRUE(header.sized);
  // An accepted code leaves the refusal empty; any other code gets the message with its number, so
  // code 0 reads "uses TIFF compression 0, ...".
  EXPECT_EQ(header.refusal, c.decoded ? ""
                                      : "uses TIFF compression " + std::to_string(c.compression) +
                                            ", which the viewer does not decode");
}

// Ten codes pass and eight are refused, including 0 and old-style JPEG (6) between accepted codes,
// so acceptance follows a list rather than a numeric range.
INSTANTIATE_TEST_SUITE_P(
    Compressions, TiffCompressionTest,
    ::testing::Values(CompressionCase{"none", 1, true}, CompressionCase{"ccitt rle", 2, true},
                      CompressionCase{"ccitt group 3", 3, true},
                      CompressionCase{"ccitt group 4", 4, true},
                      CompressionCase{"ccitt rlew", 32771, true}, CompressionCase{"lzw", 5, true},
                      CompressionCase{"jpeg", 7, true}, CompressionCase{"deflate", 8, true},
                      CompressionCase{"old deflate", 32946, true},
                      CompressionCase{"packbits", 32773, true},
                      CompressionCase{"old style jpeg", 6, false},
                      CompressionCase{"jbig", 34661, false}, CompressionCase{"lzma", 34925, false},
                      CompressionCase{"zstd", 50000, false}, CompressionCase{"webp", 50001, false},
                      CompressionCase{"lerc", 34887, false},
                      CompressionCase{"pixarlog", 32909, false}, CompressionCase{"zero", 0, false}),
    CaseName());

// A path that cannot be opened yields the default header, with Unknown format and not sized.
TEST(PictureHeaderFileTest, MissingFileHasNoFormat) {
  const PictureHeader header = ReadPictureHeaderFile("/nonexistent/picture.png");
  EXPECT_EQ(header.format, F::Unknown);
  EXPECT_FALSE(header.sized);
}

TEST(PictureHeaderFileTest, ReadsAnOpenFileFromItsStartWhereverItStands) {
  TempFolder folder("picture-size");
  const std::string path = folder.path() + "/a.tga";
  ASSERT_TRUE(WriteBytes(path, Tga(300, 200)));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The stream is left at offset 7, so a correct result shows that the header is read from the
  // first byte regardless of where the stream stands.
  std::fseek(file, 7, SEEK_SET);
  const PictureHeader header = ReadPictureHeader(file, "named.tga");
  std::fclose(file);
  EXPECT_EQ(header.format, F::Tga);
  EXPECT_EQ(header.width, 300);
  EXPECT_EQ(header.height, 200);
}

// The declared sides, the renderer's largest texture sides, and the expected refusal.
struct LimitCase {
  const char* name;
  std::int64_t width;
  std::int64_t height;
  int maxWidth;
  int maxHeight;
  const char* refusal;  // "" when accepted
};

class PictureLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PictureLimitTest, RefusesSidesAboveTheTextureAndTooManyPixels) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(PictureSizeRefusal(c.width, c.height, c.maxWidth, c.maxHeight), c.refusal);
}

// Sides are checked against the texture before the pixel count, so 30000 x 30000 breaks both rules
// and gets the texture message. The pixel limit of 67108864 is inclusive: 8192 * 8192 equals it
// and passes, while 16384 * 4097 = 67125248 is one 16384-pixel row over.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureLimitTest,
    ::testing::Values(
        LimitCase{"full_hd", 1920, 1080, 16384, 16384, ""},
        LimitCase{"sides_at_the_limit", 16384, 4096, 16384, 16384, ""},
        LimitCase{"exactly_64_mebipixels", 8192, 8192, 16384, 16384, ""},
        LimitCase{"too_wide", 16385, 1, 16384, 16384,
                  "declares 16385 x 1 pixels, more than the largest texture (16384 x 16384)"},
        LimitCase{"too_tall_for_a_smaller_renderer", 100, 8193, 8192, 8192,
                  "declares 100 x 8193 pixels, more than the largest texture (8192 x 8192)"},
        LimitCase{"huge_square", 30000, 30000, 16384, 16384,
                  "declares 30000 x 30000 pixels, more than the largest texture (16384 x 16384)"},
        LimitCase{"sides_fit_but_too_many_pixels", 16384, 4097, 16384, 16384,
                  "declares 16384 x 4097 pixels, more than 67108864 pixels"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// Checks the order of refusals: an unknown format first, then an unsized header, then the size
// rule, and only then the header's own refusal.
TEST(PictureRefusalTest, NamesAnUnknownFormatAnUnreadableSizeOrTheSizeRule) {
  PictureHeader header;
  EXPECT_EQ(PictureRefusal(header, 16384, 16384), "is not a picture format the viewer reads");
  header.format = F::Tiff;
  EXPECT_EQ(PictureRefusal(header, 16384, 16384),
            "has a header cut short or malformed, so its size cannot be read");
  header.sized = true;
  header.width = 16000;
  header.height = 16000;
  // 16000 * 16000 = 256000000 pixels passes the side check but exceeds 67108864.
  EXPECT_EQ(PictureRefusal(header, 16384, 16384),
            "declares 16000 x 16000 pixels, more than 67108864 pixels");
  header.refusal = "uses TIFF compression 34661, which the viewer does not decode";
  // The size rule still wins over the header's own refusal.
  EXPECT_EQ(PictureRefusal(header, 16384, 16384),
            "declares 16000 x 16000 pixels, more than 67108864 pixels");
  header.height = 4000;
  // 16000 * 4000 = 64000000 pixels is within the limit, so the header's own refusal comes through.
  EXPECT_EQ(PictureRefusal(header, 16384, 16384), header.refusal);
  header.refusal.clear();
  // With nothing left to refuse, the result is empty.
  EXPECT_EQ(PictureRefusal(header, 16384, 16384), "");
}

// The reason is joined after "it ", and the path is quoted as given.
TEST(PictureRefusalLogTest, LogLineNamesTheFileAndTheReason) {
  EXPECT_EQ(
      RefusedPictureLogLine("./patterns/big.png", "declares 2 x 3 pixels, more than 1 pixels"),
      "Picture \"./patterns/big.png\" not loaded: it declares 2 x 3 pixels, more than 1 pixels");
}

}  // namespace
