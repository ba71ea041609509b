// DDS pictures: known blocks and masked pixels decode to the colours their format defines, the
// header gives the top-level image's size, and what the decoder does not read is refused.
#include "platform/common/dds_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/dds_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace test_support;
using Pixels = std::vector<std::uint32_t>;

// Concatenates the parts in order, so a block's alpha half can be placed ahead of its colour half.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A colour half of a block: c0, c1 (RGB 565) and one index byte a row (pixel 0 in the low bits).
Bytes Colours(std::uint16_t c0, std::uint16_t c1, std::initializer_list<unsigned char> rows) {
  Bytes out;
  PutLittle(out, c0, 2);
  PutLittle(out, c1, 2);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

// Writes each value as `bytes` little-endian bytes: 2 gives the 16-bit masked pixels and 3 the
// packed 24-bit ones.
Bytes Words(std::initializer_list<std::uint32_t> values, int bytes) {
  Bytes out;
  for (std::uint32_t v : values) PutLittle(out, v, bytes);
  return out;
}

// Lays the same row down `times` times, for pictures whose rows all decode alike.
Pixels Repeat(const Pixels& row, int times) {
  Pixels out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), row.begin(), row.end());
  return out;
}

constexpr std::uint16_t Red565 = 0xF800, Green565 = 0x07E0, Blue565 = 0x001F;
// Rows of indices 0 1 2 3, 3 2 1 0, all 0, all 3.
const std::initializer_list<unsigned char> MixedRows = {0xE4, 0x1B, 0x00, 0xFF};

// The 4 x 4 pixels that MixedRows selects from a palette, row by row; the second row walks the
// palette backwards.
Pixels MixedRowsOf(const Pixels& palette) {
  const Pixels& p = palette;
  return {p[0], p[1], p[2], p[3], p[3], p[2], p[1], p[0],
          p[0], p[0], p[0], p[0], p[3], p[3], p[3], p[3]};
}

// 20000 pixels of 32-bit ARGB, each its own index, so a piece read out of place shows.
Bytes WideArgb() {
  Bytes image;
  for (std::uint32_t x = 0; x < 20000; ++x) PutLittle(image, 0xFF000000u | x, 4);
  // 20000 pixels of 4 bytes make 80000 image bytes; the masks put alpha, red, green and blue where
  // the ARGB output keeps them.
  return DdsMasked(20000, 1, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, image);
}

// Each expected pixel is the stored word itself, because the masks move no channel.
Pixels WideArgbPixels() {
  Pixels out;
  for (std::uint32_t x = 0; x < 20000; ++x) out.push_back(0xFF000000u | x);
  return out;
}

// 20000 x 4 in DXT5 blocks: each block opaque, colour index 0, c0 = the block's number.
Bytes WideDxt5() {
  Bytes image;
  for (std::uint32_t b = 0; b < 5000; ++b) {
    // Alpha endpoints of 255 and 255 with every index 0 give each pixel alpha 255, and 5000 blocks
    // of 4 columns cover the 20000 columns in one block row.
    image.insert(image.end(), {255, 255, 0, 0, 0, 0, 0, 0});
    const Bytes colour = Colours(static_cast<std::uint16_t>(b), 0, {0, 0, 0, 0});
    image.insert(image.end(), colour.begin(), colour.end());
  }
  return DdsBlocks(20000, 4, "DXT5", image);
}

Pixels WideDxt5Pixels() {
  Pixels out(20000 * 4);
  for (std::uint32_t x = 0; x < 20000; ++x) {
    // Column x lies in block x / 4, whose c0 is its block number, and each 565 field widens by
    // copying its top bits into the low ones. Block 1 has blue 1, which gives 1 << 3 | 0 = 8, so
    // the pixel is 0xFF000008.
    const std::uint32_t c = x / 4;
    const std::uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    const std::uint32_t argb =
        0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    for (int y = 0; y < 4; ++y) out[y * 20000 + x] = argb;
  }
  return out;
}

// The file and the expected pixels are built by functions only when the case runs, while width and
// height are what the header must report.
struct DecodeCase {
  const char* name;
  std::function<Bytes()> file;
  std::int64_t width;
  std::int64_t height;
  std::function<Pixels()> pixels;  // 0xAARRGGBB, row by row
};

class DdsDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DdsDecodeTest, GivesTheColoursItsFormatDefines) {
  const DecodeCase& c = GetParam();
  const Bytes file = c.file();
  const auto size = static_cast<std::int64_t>(file.size());
  const DdsLayout layout = ReadDdsLayout(file.data(), size, size);
  ASSERT_TRUE(layout.sized);
  ASSERT_EQ(layout.refusal, nullptr) << layout.refusal;
  EXPECT_EQ(layout.width, c.width);
  EXPECT_EQ(layout.height, c.height);

  size_t at = DdsHeaderBytes;
  std::int64_t largestRead = 0;
  // Hands out the file's bytes after the header in order and records the largest request. A
  // request that runs past the end fails without copying.
  const DdsReader read = [&](unsigned char* out, std::int64_t count) {
    largestRead = std::max(largestRead, count);
    if (count > size - static_cast<std::int64_t>(at)) return false;
    std::memcpy(out, &file[at], static_cast<size_t>(count));
    at += static_cast<size_t>(count);
    return true;
  };
  // A pitch wider than the picture: nothing may land in the gap or past the rows.
  const std::int64_t pitch = c.width + 3;
  // Every slot starts as a sentinel, so a pixel written into the three-column gap, or one left
  // unwritten inside the picture, shows as a mismatch.
  Pixels out(static_cast<size_t>(pitch * c.height), 0x12345678u);
  ASSERT_TRUE(DecodeDdsImage(layout, read, out.data(), pitch));
  // However large the image, no single request may exceed one piece.
  EXPECT_LE(largestRead, DdsPieceBytes);
  // The decoder must consume exactly the top-level image bytes, neither fewer nor the later mip
  // levels that follow them.
  EXPECT_EQ(static_cast<std::int64_t>(at) - DdsHeaderBytes, layout.imageBytes);

  const Pixels expected = c.pixels();
  ASSERT_EQ(static_cast<std::int64_t>(expected.size()), c.width * c.height);
  int wrong = 0;
  for (std::int64_t y = 0; y < c.height; ++y) {
    for (std::int64_t x = 0; x < pitch; ++x) {
      const std::uint32_t want = x < c.width ? expected[y * c.width + x] : 0x12345678u;
      const std::uint32_t got = out[y * pitch + x];
      // Only the first five wrong pixels are printed, while the count below still includes all of
      // them.
      if (got != want && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of "
                      << want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Eight-value and six-value alpha palettes: 210 > 0 gives 210 0 180 150 120 90 60 30; 0 <= 250
// gives 0 250 50 100 150 200, then 0 and 255. Indices 0..7 twice, 3 bits each.
const Bytes EightAlphas = {210, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
const Bytes SixAlphas = {0, 250, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};

// Pixel i takes palette entry i % 8, matching indices 0..7 twice, and colour 0xFFFF in both
// endpoints decodes to white.
Pixels WhiteWithAlphas(const Pixels& alphas) {
  Pixels out;
  for (int i = 0; i < 16; ++i) out.push_back(alphas[i % 8] << 24 | 0xFFFFFFu);
  return out;
}

// Premultiplied colour RGB 565 (10, 20, 5), that is (82, 81, 41), under alphas 255, 85, 0 and 17:
// straight, times 3, transparent black, and clamped at 255.
constexpr std::uint16_t Premultiplied565 = 10 << 11 | 20 << 5 | 5;
// Alpha 85 scales each channel by 255 / 85 = 3, so 82 gives 246 (0xF6), 81 gives 243 and 41 gives
// 123. Alpha 17 scales by 15, which goes past 255 in every channel.
const Pixels StraightOfPremultiplied = {0xFF525129, 0x55F6F37B, 0x00000000, 0x11FFFFFF};

INSTANTIATE_TEST_SUITE_P(
    Blocks, DdsDecodeTest,
    ::testing::Values(
        DecodeCase{"dxt1 c0 above c1 four colours",
                   [] { return DdsBlocks(4, 4, "DXT1", Colours(Red565, Blue565, MixedRows)); }, 4,
                   4,
                   [] {
                     // After red and blue come the thirds between them: 2/3 red plus 1/3 blue is
                     // 0xAA, 0x00, 0x55, and the reverse is 0x55, 0x00, 0xAA.
                     return MixedRowsOf({0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA});
                   }},
        DecodeCase{"dxt1 c0 not above c1 three colours and transparent black",
                   [] { return DdsBlocks(4, 4, "DXT1", Colours(0x0010, 0x8000, MixedRows)); }, 4,
                   4,
                   [] { return MixedRowsOf({0xFF000084, 0xFF840000, 0xFF420042, 0x00000000}); }},
        // c0 (8, 4, 8) and black: thirds of 5.33, 2.67 and 1.33, rounded to 5, 3 and 1.
        DecodeCase{"dxt1 thirds round to nearest",
                   [] { return DdsBlocks(4, 4, "DXT1", Colours(0x0821, 0, MixedRows)); }, 4, 4,
                   [] {
                     return MixedRowsOf({0xFF080408, 0xFF000000, 0xFF050305, 0xFF030103});
                   }},
        DecodeCase{"dxt1 equal colours take the three colour mode",
                   [] { return DdsBlocks(4, 4, "DXT1", Colours(Red565, Red565, MixedRows)); }, 4, 4,
                   [] { return MixedRowsOf({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0x00000000}); }},
        DecodeCase{"dxt3 explicit alpha and four colours whatever c0 and c1",
                   [] {
                     // Each alpha byte holds two 4-bit alphas, low nibble first, so pixel i gets
                     // alpha i. Every colour row has indices 0 1 2 3, and c0 below c1 still yields
                     // four colours.
                     return DdsBlocks(4, 4, "DXT3",
                                      Join({{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE},
                                            Colours(Blue565, Red565, {0xE4, 0xE4, 0xE4, 0xE4})}));
                   },
                   4, 4,
                   [] {
                     // Blue and red, then 2/3 blue plus 1/3 red, then 1/3 blue plus 2/3 red.
                     const Pixels colour = {0xFF0000FF, 0xFFFF0000, 0xFF5500AA, 0xFFAA0055};
                     Pixels out;
                     for (std::uint32_t i = 0; i < 16; ++i)
                       out.push_back((i * 17) << 24 | (colour[i % 4] & 0xFFFFFF));
                     return out;
                   }},
        DecodeCase{"dxt5 eight alphas",
                   [] {
                     return DdsBlocks(4, 4, "DXT5",
                                      Join({EightAlphas, Colours(0xFFFF, 0xFFFF, {0, 0, 0, 0})}));
                   },
                   4, 4, [] { return WhiteWithAlphas({210, 0, 180, 150, 120, 90, 60, 30}); }},
        // 2 > 0: sevenths of 1.71, 1.43, 1.14, 0.86, 0.57 and 0.29, rounded.
        DecodeCase{"dxt5 alpha sevenths round to nearest",
                   [] {
                     return DdsBlocks(4, 4, "DXT5",
                                      Join({{2, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA},
                                            Colours(0xFFFF, 0xFFFF, {0, 0, 0, 0})}));
                   },
                   4, 4, [] { return WhiteWithAlphas({2, 0, 2, 1, 1, 1, 1, 0}); }},
        DecodeCase{"dxt5 six alphas then 0 and 255",
                   [] {
                     return DdsBlocks(4, 4, "DXT5",
                                      Join({SixAlphas, Colours(0xFFFF, 0xFFFF, {0, 0, 0, 0})}));
                   },
                   4, 4, [] { return WhiteWithAlphas({0, 250, 50, 100, 150, 200, 0, 255}); }},
        DecodeCase{"dxt2 premultiplied back to straight alpha",
                   [] {
                     // Each 0x5F gives alphas 15 then 5, and each 0x10 gives 0 then 1. Widened by
                     // 17 these are 255, 85, 0 and 17 across every row.
                     return DdsBlocks(4, 4, "DXT2",
                                      Join({{0x5F, 0x10, 0x5F, 0x10, 0x5F, 0x10, 0x5F, 0x10},
                                            Colours(Premultiplied565, Premultiplied565,
                                                    {0, 0, 0, 0})}));
                   },
                   4, 4, [] { return Repeat(StraightOfPremultiplied, 4); }},
        DecodeCase{"dxt4 premultiplied back to straight alpha",
                   [] {
                     // Alphas 0 85 17 34 51 68 0 255; rows of indices 1 7 6 2.
                     return DdsBlocks(4, 4, "DXT4",
                                      Join({{0, 85, 0xB9, 0x95, 0x5B, 0xB9, 0x95, 0x5B},
                                            Colours(Premultiplied565, Premultiplied565,
                                                    {0, 0, 0, 0})}));
                   },
                   4, 4,
                   [] {
                     const Pixels& s = StraightOfPremultiplied;
                     // Row indices 1 7 6 2 pick alphas 85, 255, 0 and 17, so each row is the
                     // straight list with its first two entries swapped.
                     return Repeat({s[1], s[0], s[2], s[3]}, 4);
                   }},
        DecodeCase{"dxt1 odd size drops the overhanging pixels",
                   [] {
                     // Red, then blue in column 0 and green elsewhere (c0 == c1 mode too).
                     return DdsBlocks(5, 3, "DXT1",
                                      Join({Colours(Red565, Red565, {0, 0, 0, 0}),
                                            Colours(Blue565, Green565, {0x54, 0x54, 0x54, 0x54})}));
                   },
                   5, 3,
                   [] {
                     // Two blocks across and one down cover 8 x 4 pixels, but only columns 0..4
                     // and rows 0..2 are kept. The second block therefore contributes just its
                     // column 0, which is blue.
                     return Repeat({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF}, 3);
                   }},
        DecodeCase{"mipmapped reads the top level only",
                   [] {
                     // Three DXT1 blocks: the 4 x 4 top level in green, then a 2 x 2 level in red
                     // and a 1 x 1 level in blue, each stored as one whole block.
                     Bytes file = DdsBlocks(4, 4, "DXT1",
                                            Join({Colours(Green565, Green565, {0, 0, 0, 0}),
                                                  Colours(Red565, Red565, {0, 0, 0, 0}),
                                                  Colours(Blue565, Blue565, {0, 0, 0, 0})}));
                     // Adds the DDS mipmap-count flag (0x20000) to the header flags, so the count
                     // of 3 takes effect; only the green level may be decoded.
                     file = PatchedWord(file, DdsFlagsAt, 0x1007 | 0x20000 | 0x80000);
                     return PatchedWord(file, DdsMipCountAt, 3);
                   },
                   4, 4, [] { return Pixels(16, 0xFF00FF00); }},
        DecodeCase{"wide dxt5 in two pieces", WideDxt5, 20000, 4, WideDxt5Pixels}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Masked, DdsDecodeTest,
    ::testing::Values(
        DecodeCase{"rgb 565",
                   [] {
                     // The fourth pixel 0x8410 has fields 16, 32 and 16, and widening copies the
                     // top bits down, turning 16 into 132 (0x84) and 32 into 130 (0x82). An alpha
                     // mask of 0 leaves every pixel opaque.
                     return DdsMasked(2, 2, 16, {0xF800, 0x07E0, 0x001F, 0},
                                      Words({0xF800, 0x07E0, 0x001F, 0x8410}, 2));
                   },
                   2, 2, [] { return Pixels{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848284}; }},
        DecodeCase{"argb 1555",
                   [] {
                     // The top bit is alpha: 0x7C00 has it clear, so its red comes out fully
                     // transparent, while 0x83E0 has it set.
                     return DdsMasked(1, 2, 16, {0x7C00, 0x03E0, 0x001F, 0x8000},
                                      Words({0x7C00, 0x83E0}, 2));
                   },
                   1, 2, [] { return Pixels{0x00FF0000, 0xFF00FF00}; }},
        DecodeCase{"argb 4444",
                   [] {
                     // Each nibble widens by a factor of 17, so 8, F, 4 and C become 0x88, 0xFF,
                     // 0x44 and 0xCC.
                     return DdsMasked(1, 1, 16, {0x0F00, 0x00F0, 0x000F, 0xF000},
                                      Words({0x8F4C}, 2));
                   },
                   1, 1, [] { return Pixels{0x88FF44CC}; }},
        DecodeCase{"rgb 24 rows packed without padding",
                   [] {
                     // Three 3-byte pixels make a 9-byte row, read back to back with no padding to
                     // a multiple of four.
                     return DdsMasked(3, 2, 24, {0xFF0000, 0xFF00, 0xFF, 0},
                                      Words({0x336699, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF},
                                            3));
                   },
                   3, 2,
                   [] {
                     return Pixels{0xFF336699, 0xFFFF0000, 0xFF00FF00,
                                   0xFF0000FF, 0xFF000000, 0xFFFFFFFF};
                   }},
        DecodeCase{"argb 32",
                   [] {
                     return DdsMasked(1, 1, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                      Words({0x80336699}, 4));
                   },
                   1, 1, [] { return Pixels{0x80336699}; }},
        DecodeCase{"abgr 32 by its masks",
                   [] {
                     // With red in the low byte, the stored 0x80996633 gives red 0x33, green 0x66
                     // and blue 0x99.
                     return DdsMasked(1, 1, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                                      Words({0x80996633}, 4));
                   },
                   1, 1, [] { return Pixels{0x80336699}; }},
        DecodeCase{"alpha mask without the alpha flag is opaque",
                   [] {
                     const Bytes file = DdsMasked(1, 1, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                                  Words({0x00336699}, 4));
                     // Pixel flags of 0x40 keep the RGB flag without the alpha-pixels flag, so the
                     // alpha mask is ignored and the stored alpha 0 comes out as 255.
                     return PatchedWord(file, DdsPixelFlagsAt, 0x40);
                   },
                   1, 1, [] { return Pixels{0xFF336699}; }},
        DecodeCase{"wide argb in two pieces", WideArgb, 20000, 1, WideArgbPixels}),
    CaseName());

TEST(DdsDecodeTest, StopsAtAFailedRead) {
  const Bytes file = DdsSolid(64, 64, Red565);
  const auto size = static_cast<std::int64_t>(file.size());
  const DdsLayout layout = ReadDdsLayout(file.data(), size, size);
  int reads = 0;
  // Calls 1 and 2 succeed and call 3 fails. A count of exactly 3 shows that the decoder stopped at
  // the first failed read instead of reading on.
  const DdsReader read = [&](unsigned char*, std::int64_t) { return ++reads < 3; };
  Pixels out(64 * 64);
  EXPECT_FALSE(DecodeDdsImage(layout, read, out.data(), 64));
  EXPECT_EQ(reads, 3);
}

const char* const CutShort = "is a DDS file cut short before the end of its top-level image";

struct HeaderCase {
  const char* name;
  Bytes bytes;
  bool sized;
  std::int64_t width = 0;
  std::int64_t height = 0;
  // A null refusal stands for the empty string the header must give, and unsized cases check
  // nothing past the sized flag.
  const char* refusal = nullptr;
};

// The files the header refuses, each for its reason, are in the picture load test's table.
class DdsHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DdsHeaderTest, ReadsTheTopLevelSize) {
  const HeaderCase& c = GetParam();
  TempFolder folder("dds-header");
  const std::string path = folder.path() + "/picture.png";  // found by content, not by name
  ASSERT_TRUE(WriteBytes(path, c.bytes));
  const PictureHeader header = ReadPictureHeaderFile(path);
  EXPECT_EQ(header.format, PictureFormat::Dds);
  ASSERT_EQ(header.sized, c.sized);
  if (!c.sized) return;
  EXPECT_EQ(header.width, c.width);
  EXPECT_EQ(header.height, c.height);
  // The reported work size is one piece, even for the cases with sides of 0xFFFFFFFF.
  EXPECT_EQ(header.workBytes, DdsPieceBytes);
  EXPECT_EQ(header.refusal, c.refusal ? c.refusal : "");
}

// An 8 x 6 DXT1 file with its full image, so dropping its last byte cuts only the image.
const Bytes Small = DdsSolid(8, 6, Red565);

// A complete header over a short image still gives its size, along with the cut-short refusal. A
// header under 128 bytes, a header-size field of 128 or a width of 0 leaves the file unsized, and
// a depth of 1 counts as flat.
INSTANTIATE_TEST_SUITE_P(
    Files, DdsHeaderTest,
    ::testing::Values(
        HeaderCase{"dxt1", Small, true, 8, 6},
        HeaderCase{"sides up to 32 bits", DdsBlocks(0xFFFFFFFF, 3, "DXT1", {}), true, 0xFFFFFFFF, 3,
                   CutShort},
        HeaderCase{"image one byte short", Cut(Small, Small.size() - 1), true, 8, 6, CutShort},
        HeaderCase{"huge masked image in a small file",
                   DdsMasked(0xFFFFFFFF, 0xFFFFFFFF, 32, {0xFF0000, 0xFF00, 0xFF, 0}, {}), true,
                   0xFFFFFFFF, 0xFFFFFFFF, CutShort},
        HeaderCase{"header cut short", Cut(Small, 127), false},
        HeaderCase{"header size field wrong", PatchedWord(Small, 4, 128), false},
        HeaderCase{"width 0", DdsBlocks(0, 4, "DXT1", {}), false},
        HeaderCase{"depth flag and depth 1 is a plain picture",
                   PatchedWord(PatchedWord(Small, DdsFlagsAt, 0x801007), DdsDepthAt, 1), true, 8,
                   6}),
    CaseName());

TEST(DdsRefusalTest, SizeLimitsComeBeforeTheFilesOwnRefusal) {
  TempFolder folder("dds-header");
  const std::string path = folder.path() + "/big.dds";
  // 16000 x 16000 is 256000000 pixels, within the 16384 side limits passed below but over the
  // pixel limit. That refusal therefore wins over the cube-map one that caps2 0x200 declares.
  const Bytes cube = PatchedWord(DdsBlocks(16000, 16000, "DXT1", {}), DdsCaps2At, 0x200);
  ASSERT_TRUE(WriteBytes(path, cube));
  const PictureHeader header = ReadPictureHeaderFile(path);
  EXPECT_EQ(PictureRefusal(header, 16384, 16384),
            "declares 16000 x 16000 pixels, more than 67108864 pixels");
  const std::string small = folder.path() + "/small.dds";
  // The same cube flag on an 8 x 8 picture gets the cube-map refusal, since no size limit applies
  // to it.
  ASSERT_TRUE(WriteBytes(small, PatchedWord(DdsSolid(8, 8, Red565), DdsCaps2At, 0x200)));
  EXPECT_EQ(PictureRefusal(ReadPictureHeaderFile(small), 16384, 16384),
            "is a DDS cube map, which the viewer does not read");
}

}  // namespace
