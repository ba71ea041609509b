// TGA pictures: every legal form decodes to the pixels its format defines, reading no byte past
// what the picture can use and writing no pixel outside it; broken files are refused by the
// header or fail to decode with a reason.
#include "platform/common/tga_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tga_bytes.h"

namespace {

using namespace test_support;

// The output is filled with this value before decoding, so any pixel still holding it afterwards
// was never written.
constexpr std::uint32_t Untouched = 0x12345678u;

// Reads of a file held in memory: each read checked against where the decoder may read.
struct MemoryFile {
  const Bytes& bytes;
  std::int64_t from = 0;  // the decoder's reads must lie in [from, to)
  std::int64_t to = 0;
  // The largest single read and the sum of all reads, which the tests compare with TgaPieceBytes
  // and with what the runs need.
  std::int64_t largestRead = 0;
  std::int64_t readBytes = 0;
  bool outOfBounds = false;

  // The reader captures this, so it stays valid only while the MemoryFile stays in place; Decode
  // uses it only within its own call.
  TgaReader Reader() {
    return [this](std::int64_t offset, unsigned char* out, std::int64_t count) {
      const auto size = static_cast<std::int64_t>(bytes.size());
      largestRead = std::max(largestRead, count);
      readBytes += count;
      // A read outside [from, to) is flagged but still served when the file holds those bytes, so
      // decoding continues and the flag is checked afterwards.
      if (offset < from || count < 0 || offset + count > to) outOfBounds = true;
      // Comparing count with size - offset keeps offset + count from overflowing; a read past the
      // file's real end fails.
      if (offset < 0 || count > size - offset) return false;
      std::memcpy(out, bytes.data() + offset, static_cast<size_t>(count));
      return true;
    };
  }
};

// Everything one decode produced, kept for the assertions. The file member refers to the caller's
// bytes, which must outlive this value.
struct Decoded {
  TgaLayout layout;
  bool decoded = false;
  std::string failure;
  std::vector<std::uint32_t> out;  // rows of width + 3 pixels, the last 3 never to be written
  MemoryFile file;
};

// Reads the layout of bytes, then decodes them if it may into rows wider than the picture.
Decoded Decode(const Bytes& bytes) {
  Decoded d{TgaLayout{}, false, {}, {}, MemoryFile{bytes}};
  const auto size = static_cast<std::int64_t>(bytes.size());
  // While the header is being read, any byte of the file may be read.
  d.file.to = size;
  d.layout = ReadTgaLayout(d.file.Reader(), size);
  // An unsized or refused header leaves decoded false and out empty.
  if (!d.layout.sized || !d.layout.refusal.empty()) return d;
  d.file.from = d.layout.mapOffset;
  // During decoding, reads must fall between the start of the colour map and the end of the pixel
  // data, so any read of the header or id is flagged.
  d.file.to = d.layout.mapOffset + d.layout.dataBytes;
  // The counters are reset so that they count only the decoder's reads.
  d.file.largestRead = 0;
  d.file.readBytes = 0;
  // Three extra pixels per row catch any write past the row's end, since they must still hold
  // Untouched afterwards.
  const std::int64_t pitch = d.layout.width + 3;
  d.out.assign(static_cast<size_t>(pitch * d.layout.height), Untouched);
  d.decoded = DecodeTgaImage(d.layout, d.file.Reader(), d.out.data(), pitch, &d.failure);
  return d;
}

// Pixels of out that differ from expected (Untouched in the gap after each row), reported.
int WrongPixels(const Decoded& d, const TgaPixelRows& expected) {
  int wrong = 0;
  const std::int64_t w = d.layout.width;
  const std::int64_t pitch = w + 3;
  for (std::int64_t y = 0; y < d.layout.height; ++y) {
    for (std::int64_t x = 0; x < pitch; ++x) {
      const std::uint32_t want =
          x < w ? (expected.empty() ? d.out[y * pitch + x] : expected[y * w + x]) : Untouched;
      const std::uint32_t got = d.out[y * pitch + x];
      // Every wrong pixel is counted, but only the first 5 are reported.
      if (got != want && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of "
                      << want;
    }
  }
  return wrong;
}

class TgaDecodeTest : public ::testing::TestWithParam<TgaCase> {};

TEST_P(TgaDecodeTest, GivesThePixelsItsFormatDefines) {
  const TgaCase& c = GetParam();
  const Decoded d = Decode(c.file);
  ASSERT_TRUE(d.layout.sized);
  ASSERT_EQ(d.layout.refusal, "");
  EXPECT_EQ(d.layout.width, c.width);
  EXPECT_EQ(d.layout.height, c.height);
  ASSERT_TRUE(d.decoded) << d.failure;
  EXPECT_FALSE(d.file.outOfBounds) << "read outside the map and pixels";
  // No single read may be larger than TgaPieceBytes, whatever the picture size.
  EXPECT_LE(d.file.largestRead, TgaPieceBytes);
  EXPECT_EQ(WrongPixels(d, c.pixels), 0);
}

// Wide pictures, read in several pieces with pixels across their ends: each pixel its own colour.
TgaCase WidePlain() {
  TgaCase c{"wide plain true colour 24 in pieces", {}, 30001, 2, {}, true};
  Bytes data;
  // Pixel i holds the low 24 bits of i * 97, written as 3 bytes with the low byte first, and is
  // expected to be opaque, with alpha 0xFF above those bits.
  for (std::uint32_t i = 0; i < 30001 * 2; ++i) {
    PutLittle(data, i * 97, 3);
    c.pixels.push_back(0xFF000000u | ((i * 97) & 0xFFFFFF));
  }
  c.file = TgaFile({2, 24, 0x20, 30001, 2}, {}, data);
  return c;
}

// Alternate packets: a run of 100 pixels, then 27 raw ones, running on across rows.
TgaCase WideRunLength() {
  TgaCase c{"wide run length grey 16 in pieces", {}, 20000, 3, {}, true};
  Bytes data;
  const std::uint32_t total = 20000 * 3;
  for (std::uint32_t i = 0, packet = 0; i < total; ++packet) {
    const std::uint32_t value = (packet * 31) & 0xFFFF;
    // A 16-bit grey value gives its high byte as alpha and its low byte to each of red, green and
    // blue. For example, 0x1F3E becomes 0x1F3E3E3E.
    const auto argb = [](std::uint32_t v) { return (v >> 8) << 24 | (v & 0xFF) * 0x010101u; };
    if (packet % 2 == 0) {
      // The last packet is shortened to the pixels left. The 60000 pixels hold 472 full pairs of
      // 127 pixels, which leaves 56 for a final run.
      const std::uint32_t n = std::min<std::uint32_t>(100, total - i);
      // A run packet has its high bit set and the count minus one in its low bits, followed by one
      // 2-byte value shared by all n pixels.
      data.push_back(static_cast<unsigned char>(0x80 | (n - 1)));
      PutLittle(data, value, 2);
      for (std::uint32_t k = 0; k < n; ++k) c.pixels.push_back(argb(value));
      i += n;
    } else {
      const std::uint32_t n = std::min<std::uint32_t>(27, total - i);
      // A raw packet holds the count minus one, followed by n values of their own.
      data.push_back(static_cast<unsigned char>(n - 1));
      for (std::uint32_t k = 0; k < n; ++k) {
        PutLittle(data, value + k, 2);
        c.pixels.push_back(argb(value + k));
      }
      i += n;
    }
  }
  c.file = TgaFile({11, 16, 0x28, 20000, 3}, {}, data);
  return c;
}

INSTANTIATE_TEST_SUITE_P(Forms, TgaDecodeTest, ::testing::ValuesIn(LegalTgaCases()), CaseName());
INSTANTIATE_TEST_SUITE_P(Pieces, TgaDecodeTest, ::testing::Values(WidePlain(), WideRunLength()),
                         CaseName());

TEST(TgaDecodeTest, ReadsNoMoreThanTheRunsUse) {
  // 1000 pixels in 8 packets of one pixel each, then a megabyte of bytes no pixel needs.
  Bytes data;
  // Each 0xFF packet header is a run of 128 pixels, so the eight packets cover the 1000 pixels
  // with 24 to spare; the filler after them is 0x80 bytes.
  for (int i = 0; i < 8; ++i) data.insert(data.end(), {0xFF, 0x11, 0x22, 0x33});
  data.resize(data.size() + (1 << 20), 0x80);
  const Decoded d = Decode(TgaFile({10, 24, 0x20, 1000, 1}, {}, data));
  ASSERT_TRUE(d.decoded) << d.failure;
  EXPECT_FALSE(d.file.outOfBounds);
  // The eight packets take 32 bytes, and the 4000-byte bound shows the decoder did not read
  // through the megabyte that follows them.
  EXPECT_LE(d.file.readBytes, 1000 * 4);
}

// The header refusal, followed by the decoder's two failure messages, that the broken cases
// expect.
const char* const CutShort = "is cut short: its pixels run past the end of the file";
const char* const PastTheEnd = "TGA pixels run past the end of the file";
const char* const OutsideTheMap = "a TGA colour index is outside the colour map";

// A broken file, whether its header is sized, its header's refusal, and the decoder's failure when
// the header lets the file through.
struct BrokenCase {
  const char* name;
  Bytes file;
  bool sized;
  std::string refusal;  // the header's
  std::string failure;  // the decoder's, when the header lets it decode
};

class TgaBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(TgaBrokenTest, IsRefusedOrFailsWithItsReason) {
  const BrokenCase& c = GetParam();
  const Decoded d = Decode(c.file);
  ASSERT_EQ(d.layout.sized, c.sized);
  EXPECT_EQ(d.layout.refusal, c.refusal);
  // There is nothing more to check when the header stops the file before decoding.
  if (!c.sized || !c.refusal.empty()) return;
  EXPECT_FALSE(d.decoded);
  EXPECT_EQ(d.failure, c.failure);
  EXPECT_FALSE(d.file.outOfBounds);
  EXPECT_EQ(WrongPixels(d, {}), 0);  // only the gaps are checked: nothing written there
}

const Bytes Six = Bgr(TgaSix);
// The colour-mapped head that the broken map cases start from; its map takes Six, and its pixels
// take 6 bytes of indices.
const TgaHead Mapped = {1, 8, 0x20, 3, 2, 1, 0, 6, 24};

// Byte 0 of a TGA header is the id length, so 255 id bytes push the map and pixels past the end of
// the file.
Bytes IdOf(unsigned char length, Bytes file) {
  file[0] = length;
  return file;
}

// Returns head with the field named by the member pointer set to value, so each case changes one
// field, or two by nesting calls.
TgaHead With(TgaHead head, int TgaHead::*field, int value) {
  head.*field = value;
  return head;
}

// Header refusals come from byte counts checked against the file size. Damage found only in the
// data, such as a run ending early or an index outside the map, fails in the decoder, with nothing
// written into the gaps. A 300-pixel run-length picture needs at least 3 packets (300 / 128
// rounded up) of 4 bytes each at 24 bits, so 7 bytes are refused without decoding.
INSTANTIATE_TEST_SUITE_P(
    Files, TgaBrokenTest,
    ::testing::Values(
        BrokenCase{"header cut short", Cut(TgaFile({}, {}, Six), 17), false, "", ""},
        BrokenCase{"plain pixels cut short", Cut(TgaFile({}, {}, Six), 18 + 17), true, CutShort,
                   ""},
        BrokenCase{"colour map cut short", Cut(TgaFile(Mapped, Six, {0, 1, 2, 3, 4, 5}), 18 + 20),
                   true, CutShort, ""},
        BrokenCase{"id past the end", IdOf(255, TgaFile({}, {}, Six)), true, CutShort, ""},
        BrokenCase{"run length under a packet per 128 pixels",
                   TgaFile({10, 24, 0x20, 300, 1}, {}, {0xFF, 1, 2, 3, 0xFF, 1, 2}), true, CutShort,
                   ""},
        BrokenCase{"footer where the pixels should be",
                   WithTgaExtension(Cut(TgaFile({}, {}, Six), 18 + 12), 3), true, CutShort, ""},
        BrokenCase{"run length data ending before the last pixel",
                   TgaFile({10, 24, 0x20}, {}, {0x80, 1, 2, 3, 0x01, 1, 2, 3}), true, "",
                   PastTheEnd},
        BrokenCase{"index past the map", TgaFile(Mapped, Six, {0, 1, 2, 6, 4, 5}), true, "",
                   OutsideTheMap},
        BrokenCase{"index below the first entry",
                   TgaFile(With(Mapped, &TgaHead::mapFirst, 4), Six, {4, 5, 6, 3, 8, 9}), true, "",
                   OutsideTheMap},
        BrokenCase{"16 bit index past the map in a run",
                   TgaFile(With(With(Mapped, &TgaHead::imageType, 9), &TgaHead::pixelBits, 16), Six,
                           {0x85, 0x06, 0x00}),
                   true, "", OutsideTheMap},
        BrokenCase{"no image data", TgaFile(With({}, &TgaHead::imageType, 0), {}, {}), true,
                   "is a TGA file without pixels", ""},
        BrokenCase{"width 0", TgaFile(With({}, &TgaHead::width, 0), {}, {}), true,
                   "is a TGA file without pixels", ""},
        BrokenCase{"huffman coded type 32", TgaFile(With({}, &TgaHead::imageType, 32), {}, Six),
                   true, "is a TGA file of image type 32, which the viewer does not read", ""},
        BrokenCase{
            "true colour of 8 bits", TgaFile(With({}, &TgaHead::pixelBits, 8), {}, Six), true,
            "is a true-colour TGA file of 8 bits a pixel, which the viewer does not read", ""},
        BrokenCase{
            "grey of 24 bits",
            TgaFile(With(With({}, &TgaHead::imageType, 3), &TgaHead::pixelBits, 24), {}, Six), true,
            "is a grey TGA file of 24 bits a pixel, which the viewer does not read", ""},
        BrokenCase{"colour map of 8 bit entries",
                   TgaFile(With(Mapped, &TgaHead::mapBits, 8), Bytes(6), Bytes(6)), true,
                   "is a TGA file of 8-bit colour map entries, which the viewer does not read", ""},
        BrokenCase{"colour mapped with 24 bit indices",
                   TgaFile(With(Mapped, &TgaHead::pixelBits, 24), Six, Six), true,
                   "is a colour-mapped TGA file of 24-bit indices, which the viewer does not read",
                   ""},
        BrokenCase{"colour mapped without a map",
                   TgaFile(With(Mapped, &TgaHead::mapType, 0), {}, Bytes(6)), true,
                   "is a colour-mapped TGA file without a colour map", ""},
        BrokenCase{"colour map of no entries",
                   TgaFile(With(Mapped, &TgaHead::mapLength, 0), {}, Bytes(6)), true,
                   "is a colour-mapped TGA file without a colour map", ""},
        BrokenCase{"colour map type 2", TgaFile(With({}, &TgaHead::mapType, 2), {}, Six), true,
                   "is a TGA file of colour map type 2, which the viewer does not read", ""},
        BrokenCase{"interleaved rows", TgaFile(With({}, &TgaHead::descriptor, 0x60), {}, Six), true,
                   "is an interleaved TGA file, which the viewer does not read", ""}),
    CaseName());

// Writing again to the same path replaces the file, so the second read sees only image type 33.
TEST(TgaHeaderTest, GivesTheSizeTheWorkAndTheRefusal) {
  TempFolder folder("tga-header");
  const std::string path = folder.path() + "/picture.tga";
  ASSERT_TRUE(WriteBytes(path, TgaFile({2, 24, 0x20, 3, 2}, {}, Six)));
  PictureHeader header = ReadPictureHeaderFile(path);
  EXPECT_EQ(header.format, PictureFormat::Tga);
  ASSERT_TRUE(header.sized);
  EXPECT_EQ(header.width, 3);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.workBytes, TgaWorkBytes);
  EXPECT_EQ(header.refusal, "");
  ASSERT_TRUE(WriteBytes(path, TgaFile(With({}, &TgaHead::imageType, 33), {}, Six)));
  header = ReadPictureHeaderFile(path);
  EXPECT_EQ(header.refusal, "is a TGA file of image type 33, which the viewer does not read");
}

}  // namespace
