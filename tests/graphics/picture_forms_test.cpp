// Legal TIFF and BMP forms, made at test time, decoded to the pixels their format defines: TIFF
// written by libtiff's own writer, of straight colours known by construction; BMP run-length data
// written byte by byte.
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/sdl/picture_decode.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/picture_bytes.h"

namespace {

using namespace test_support;

// With tiles of 16, the tile columns start at 0, 16 and 32, so the last one covers columns 32 to
// 47 and its columns 40 to 47 lie outside the picture. With strips of 5 rows, the strips start at
// 0, 5, 10, 15 and 20, and the last strip holds only 4 rows.
constexpr int Width = 40;  // not a multiple of the tile side
constexpr int Height = 24;
constexpr uint32_t TileSide = 16;  // 16 x 16 tiles: no multiple of 1024 bytes in any form below

// The straight colour and alpha of each pixel, 0xAARRGGBB, alpha 0 and 255 among them.
Uint32 Straight(int x, int y) {
  // Column 0 is fully transparent and column 1 fully opaque; other columns hash their position,
  // e.g. (2, 0) gives alpha 58.
  const Uint32 a = x == 0 ? 0 : x == 1 ? 255 : (x * 29 + y * 7) & 0xFF;
  const Uint32 r = (x * 37 + y * 11) & 0xFF;
  const Uint32 g = (x * 5 + y * 53 + 40) & 0xFF;
  const Uint32 b = (255 - x * 3 - y * 9) & 0xFF;
  return a << 24 | r << 16 | g << 8 | b;
}

// Associated alpha means the stored colour samples are already multiplied by alpha; Unassociated
// means they are straight; None writes no alpha sample at all.
enum class Alpha { None, Associated, Unassociated };

// Cases are built by position in the table below, so the order of these fields is part of each
// case; fields from compression onward have defaults so that most cases give only six values.
struct TiffCase {
  const char* name;
  uint16_t photometric;  // MINISBLACK, MINISWHITE, RGB, PALETTE, SEPARATED
  uint16_t bits;
  Alpha alpha;
  bool separate;  // one plane per sample
  bool tiled;     // TileSide tiles, else strips of 5 rows
  uint16_t compression = COMPRESSION_NONE;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  const char* refusal = "";  // the start of the decoder's refusal; empty when drawn
  bool garbled = false;      // the first strip's data overwritten with garbage
  bool bottomUp = false;     // Orientation 4: the first row stored is the bottom one
};

// Counts colour samples only; the alpha sample, when present, takes the index equal to this count.
int Colours(const TiffCase& c) {
  return c.photometric == PHOTOMETRIC_RGB ? 3 : c.photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
}

// Cycles through every index the depth allows, e.g. (5, 4) at 4 bits gives 17 % 16 = 1.
int PaletteIndex(int x, int y, int bits) { return (x + 3 * y) % (1 << bits); }
// Always opaque, so palette pixels are compared at full weight.
Uint32 PaletteColour(int i) {
  return 0xFF000000u | ((i * 40) & 0xFF) << 16 | ((255 - i * 13) & 0xFF) << 8 | ((i * 91) & 0xFF);
}

// The value stored for sample s of pixel (x, y), at the case's bits.
uint32_t Stored(const TiffCase& c, int x, int y, int s) {
  const Uint32 p = Straight(x, y);
  // A palette sample holds the index, not the colour; the colour map written by WriteTiff turns it
  // back into PaletteColour.
  if (c.photometric == PHOTOMETRIC_PALETTE)
    return static_cast<uint32_t>(PaletteIndex(x, y, c.bits));
  // Bilevel pixels store a checkerboard whatever the photometric; Expected applies the MinIsWhite
  // inversion instead.
  if (c.bits == 1) return static_cast<uint32_t>((x ^ y) & 1);
  // The all-ones value at this depth, 255 at 8 bits and 65535 at 16; at 32 bits it avoids a shift
  // by 32, which C++ leaves undefined.
  const uint32_t max = c.bits >= 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
  // Multiplying by 257 widens an 8-bit value exactly to 16 bits, e.g. 0xAB becomes 0xABAB, so
  // 16-bit cases expect the same colours as 8-bit ones.
  const uint32_t scale = c.bits == 16 ? 257 : 1;
  const uint32_t a = (p >> 24) * scale;
  // The alpha sample is never inverted or premultiplied.
  if (s == Colours(c)) return a;
  uint32_t v;
  // C, M and Y take the red, green and blue bytes as ink; K takes only the low 6 bits of red, so
  // black ink stays at or below 63.
  if (c.photometric == PHOTOMETRIC_SEPARATED)
    v = (s == 3 ? (p >> 16 & 0x3F) : (p >> (16 - 8 * s) & 0xFF)) * scale;
  else if (Colours(c) == 1)
    v = (p >> 8 & 0xFF) * scale;
  else
    v = (p >> (16 - 8 * s) & 0xFF) * scale;
  // Under MinIsWhite a stored 0 is white, so the value is inverted before any premultiplying.
  if (c.photometric == PHOTOMETRIC_MINISWHITE) v = max - v;
  // Premultiplies with rounding to nearest, e.g. v 200, a 128 at 8 bits: (25600 + 127) / 255 =
  // 100.
  if (c.alpha == Alpha::Associated) v = (v * a + max / 2) / max;
  return v;
}

// The pixel the format defines for (x, y) of the picture as shown, straight alpha.
Uint32 Expected(const TiffCase& c, int x, int shownY) {
  // A bottom-up file stores the shown bottom row first, so shown row 0 comes from stored row 23.
  const int y = c.bottomUp ? Height - 1 - shownY : shownY;
  const Uint32 p = Straight(x, y);
  // Palette pixels take their colour from the map and ignore alpha.
  if (c.photometric == PHOTOMETRIC_PALETTE) return PaletteColour(PaletteIndex(x, y, c.bits));
  if (c.bits == 1) {
    // Stored bit 1 is white under MinIsBlack and black under MinIsWhite; the comparison with the
    // photometric flips it.
    const bool white = ((x ^ y) & 1) != (c.photometric == PHOTOMETRIC_MINISWHITE);
    return white ? 0xFFFFFFFFu : 0xFF000000u;
  }
  // Expected colour stays straight even for associated cases, so the decoder must divide alpha
  // back out; PixelNear absorbs the rounding.
  const Uint32 a = c.alpha == Alpha::None ? 0xFF000000u : (p & 0xFF000000u);
  if (c.photometric == PHOTOMETRIC_SEPARATED) {
    // Each channel is (255 - K) * (255 - ink) / 255, e.g. ink 0 and K 0 give 255.
    const Uint32 k = 255 - (p >> 16 & 0x3F);
    const auto ink = [&](int s) { return k * (255 - (p >> (16 - 8 * s) & 0xFF)) / 255; };
    return a | ink(0) << 16 | ink(1) << 8 | ink(2);
  }
  if (Colours(c) == 1) {
    const Uint32 g = p >> 8 & 0xFF;
    return a | g << 16 | g << 8 | g;
  }
  return a | (p & 0xFFFFFF);
}

// Returns false when the file cannot be opened or when any piece fails to encode.
bool WriteTiff(const std::string& path, const TiffCase& c) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  const int colours = Colours(c);
  // The alpha sample counts toward SamplesPerPixel, so a grey-with-alpha case writes 2 samples.
  const int samples = colours + (c.alpha == Alpha::None ? 0 : 1);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.sampleFormat);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  // Without this tag the writer leaves the default top-left orientation.
  if (c.bottomUp) TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
  if (c.alpha != Alpha::None) {
    const uint16_t extra =
        c.alpha == Alpha::Associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // The TIFF colour map holds 1 << bits entries per channel at 16 bits each, so 8-bit colours are
  // widened by 257.
  std::vector<uint16_t> map[3];
  if (c.photometric == PHOTOMETRIC_PALETTE) {
    for (int i = 0; i < (1 << c.bits); ++i)
      for (int k = 0; k < 3; ++k)
        map[k].push_back(static_cast<uint16_t>((PaletteColour(i) >> (16 - 8 * k) & 0xFF) * 257));
    TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  // A piece is a strip the full width by 5 rows or a TileSide square tile, and is written in one
  // encoded call.
  uint32_t pieceW = Width, pieceH = 5;
  if (c.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, TileSide);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, TileSide);
    pieceW = pieceH = TileSide;
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, pieceH);
  }
  // With separate planes every piece holds one sample per pixel and the planes follow each other;
  // otherwise all samples interleave in one plane.
  const int planes = c.separate ? samples : 1;
  const int perPixel = c.separate ? 1 : samples;
  // Bits are rounded up to whole bytes for each row, e.g. 1-bit strips take 5 bytes for 40 pixels
  // and 1-bit tiles take 2 bytes for 16.
  const size_t rowBytes = (static_cast<size_t>(pieceW) * perPixel * c.bits + 7) / 8;
  bool ok = true;
  // The nesting plane, then piece row, then piece column numbers the pieces in the order libtiff
  // indexes strips and tiles.
  int piece = 0;
  for (int plane = 0; plane < planes; ++plane) {
    for (uint32_t y0 = 0; y0 < Height; y0 += pieceH) {
      for (uint32_t x0 = 0; x0 < Width; x0 += pieceW) {
        // Tiles always carry TileSide rows, padding included; the last strip is cut to what
        // remains, 24 - 20 = 4 rows.
        const uint32_t rows = c.tiled ? pieceH : std::min<uint32_t>(pieceH, Height - y0);
        // Zero-filled so that padding stays zero and the bit packing below can OR into clean
        // bytes.
        std::vector<unsigned char> data(rowBytes * rows, 0);
        for (uint32_t y = 0; y < rows; ++y)
          for (uint32_t x = 0; x < pieceW; ++x)
            for (int i = 0; i < perPixel; ++i) {
              const int px = static_cast<int>(x0 + x), py = static_cast<int>(y0 + y);
              // Pixels of an edge tile that lie outside the picture are left as zero.
              if (px >= Width || py >= Height) continue;
              // In separate mode the plane selects the sample; in contiguous mode the sample index
              // i does.
              const uint32_t v = Stored(c, px, py, c.separate ? plane : i);
              const size_t at = static_cast<size_t>(x) * perPixel + i;
              unsigned char* row = &data[y * rowBytes];
              if (c.bits == 16) {
                const auto wide = static_cast<uint16_t>(v);
                // Copied in the machine's byte order, which is the order TIFFWriteEncodedStrip and
                // TIFFWriteEncodedTile take their data in.
                std::memcpy(row + 2 * at, &wide, 2);
              } else if (c.bits == 8) {
                row[at] = static_cast<unsigned char>(v);
              } else if (c.bits == 32) {  // float samples, 0 to 1
                // Only the refused float case writes this form, and its pixels are never compared.
                const float sample = static_cast<float>(v / 4294967295.0);
                std::memcpy(row + 4 * at, &sample, 4);
              } else {
                // Packs from the high bit down, e.g. 4 bits at sample 3 is bit 12, the low nibble
                // of byte 1; 1 bit at sample 9 shifts by 6 into byte 1.
                const size_t bit = at * c.bits;
                row[bit / 8] |= static_cast<unsigned char>(v << (8 - c.bits - bit % 8));
              }
            }
        // Once a write fails, ok is false and the && skips every later write, but the loop still
        // runs to the end.
        ok = ok && (c.tiled ? TIFFWriteEncodedTile(tif, static_cast<uint32_t>(piece), data.data(),
                                                   static_cast<tmsize_t>(data.size()))
                            : TIFFWriteEncodedStrip(tif, static_cast<uint32_t>(piece), data.data(),
                                                    static_cast<tmsize_t>(data.size()))) >= 0;
        ++piece;
      }
    }
  }
  // Closing writes the directory, so the file is only complete for Decode after this call.
  TIFFClose(tif);
  return ok;
}

// Colour compared with the weight of its alpha: a channel may be off by 1/255 of the picture's
// light, which is what a pixel of alpha a keeps of an error of 255 / a.
::testing::AssertionResult PixelNear(Uint32 got, Uint32 want, int x, int y) {
  // The colour tolerance scales with alpha: d * a <= 255 + a allows d up to 2 at alpha 255, and
  // any difference at alpha 1.
  const int a = static_cast<int>(want >> 24);
  // Alpha itself must be within 1 of the expected value.
  bool near = std::abs(static_cast<int>(got >> 24) - a) <= 1;
  // At alpha 0 the loop does not run, so the colour of a fully transparent pixel is never
  // compared.
  for (int shift = 0; shift < 24 && a > 0; shift += 8) {
    const int d =
        std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF));
    near = near && d * a <= 255 + a;
  }
  if (near) return ::testing::AssertionSuccess();
  char text[96];
  std::snprintf(text, sizeof text, "at (%d, %d): got %08X, expected %08X", x, y, got, want);
  return ::testing::AssertionFailure() << text;
}

// The picture is opened first, with the default texture limit on both sides, and only then decoded
// from that opened handle.
DecodedPicture Decode(const std::string& path) {
  OpenedPicture opened = OpenPicture(path, DefaultMaxTextureSide, DefaultMaxTextureSide);
  return DecodeOpenedPicture(&opened);
}

class TiffForms : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffForms, AreDrawnAsTheFormatDefines) {
  const TiffCase& c = GetParam();
  ::TempFolder folder;
  const std::string path = folder.File("a.tif");
  // A null handler silences libtiff's warnings while the file is written.
  TIFFSetWarningHandler(nullptr);
  ASSERT_TRUE(WriteTiff(path, c));
  // Overwrites 8 bytes of the first strip after libtiff has closed the file, so that only the
  // decode sees the damage.
  if (c.garbled) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(8);  // libtiff's writer puts the first strip right after the header
    file.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
  }
  DecodedPicture picture = Decode(path);
  // A non-empty refusal means the case must fail; rfind at position 0 checks that the reason
  // starts with the expected text.
  if (*c.refusal) {
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_EQ(picture.refusal.rfind(std::string("failed to decode: ") + c.refusal, 0), 0u)
        << picture.refusal;
    return;
  }
  ASSERT_NE(picture.surface, nullptr) << picture.refusal;
  ASSERT_EQ(picture.surface->w, Width);
  ASSERT_EQ(picture.surface->h, Height);
  // Once five pixels have failed, the inner loop condition skips the rest of the picture, which
  // keeps the output short.
  int wrong = 0;
  for (int y = 0; y < Height; ++y) {
    // Rows are pitch bytes apart, and each pixel is read as one 32-bit value.
    const auto* row = reinterpret_cast<const Uint32*>(
        static_cast<const Uint8*>(picture.surface->pixels) + y * picture.surface->pitch);
    for (int x = 0; x < Width && wrong < 5; ++x) {
      const auto near = PixelNear(row[x], Expected(c, x, y), x, y);
      if (!near) ++wrong;
      EXPECT_TRUE(near);
    }
  }
  SDL_FreeSurface(picture.surface);
}

// Short names that keep each row of the case table on one line.
constexpr uint16_t Black = PHOTOMETRIC_MINISBLACK;
constexpr uint16_t White = PHOTOMETRIC_MINISWHITE;
constexpr uint16_t Rgb = PHOTOMETRIC_RGB;
constexpr uint16_t Palette = PHOTOMETRIC_PALETTE;
constexpr uint16_t Cmyk = PHOTOMETRIC_SEPARATED;
using A = Alpha;

// Cases that need bottomUp, a refusal or garbled must spell out every field before it, because the
// fields are given by position.
INSTANTIATE_TEST_SUITE_P(
    Forms, TiffForms,
    ::testing::Values(
        TiffCase{"rgb 8 stripped", Rgb, 8, A::None, false, false},
        TiffCase{"rgb 8 tiled", Rgb, 8, A::None, false, true},
        TiffCase{"rgb 16 separate planes tiled", Rgb, 16, A::None, true, true},
        TiffCase{"rgb 8 lzw", Rgb, 8, A::None, false, false, COMPRESSION_LZW},
        TiffCase{"rgb 8 deflate tiled", Rgb, 8, A::None, false, true, COMPRESSION_ADOBE_DEFLATE},
        TiffCase{"rgba 8 unassociated", Rgb, 8, A::Unassociated, false, false},
        TiffCase{"rgba 8 associated", Rgb, 8, A::Associated, false, false},
        TiffCase{"rgba 8 associated tiled", Rgb, 8, A::Associated, false, true},
        TiffCase{"rgba 8 unassociated separate planes", Rgb, 8, A::Unassociated, true, false},
        TiffCase{"rgba 16 unassociated tiled", Rgb, 16, A::Unassociated, false, true},
        TiffCase{"rgba 16 associated", Rgb, 16, A::Associated, false, false},
        TiffCase{"rgba 16 associated separate planes tiled", Rgb, 16, A::Associated, true, true},
        // Through libtiff's RGBA reader, which premultiplies.
        TiffCase{"rgba 8 unassociated bottom up", Rgb, 8, A::Unassociated, false, false,
                 COMPRESSION_NONE, SAMPLEFORMAT_UINT, "", false, true},
        TiffCase{"rgba 16 associated bottom up tiled", Rgb, 16, A::Associated, false, true,
                 COMPRESSION_NONE, SAMPLEFORMAT_UINT, "", false, true},
        TiffCase{"grey 8 tiled", Black, 8, A::None, false, true},
        TiffCase{"grey 16 tiled", Black, 16, A::None, false, true},
        TiffCase{"grey 16 stripped", Black, 16, A::None, false, false},
        TiffCase{"white is zero grey 8", White, 8, A::None, false, false},
        TiffCase{"grey alpha 8 unassociated tiled", Black, 8, A::Unassociated, false, true},
        TiffCase{"grey alpha 8 associated", Black, 8, A::Associated, false, false},
        TiffCase{"grey alpha 8 unassociated separate planes", Black, 8, A::Unassociated, true,
                 false},
        TiffCase{"grey alpha 16 associated tiled", Black, 16, A::Associated, false, true},
        TiffCase{"grey alpha 16 unassociated separate planes", Black, 16, A::Unassociated, true,
                 true},
        TiffCase{"palette 8 tiled", Palette, 8, A::None, false, true},
        TiffCase{"palette 4", Palette, 4, A::None, false, false},
        TiffCase{"bilevel tiled", Black, 1, A::None, false, true},
        TiffCase{"bilevel ccitt group 4", White, 1, A::None, false, false, COMPRESSION_CCITTFAX4},
        TiffCase{"cmyk 8", Cmyk, 8, A::None, false, false},
        TiffCase{"float samples refused", Rgb, 32, A::None, false, false, COMPRESSION_NONE,
                 SAMPLEFORMAT_IEEEFP,
                 "TIFF of floating-point samples, which the viewer does not draw"},
        TiffCase{"garbled deflate strip refused with libtiff's reason", Rgb, 8, A::None, false,
                 false, COMPRESSION_ADOBE_DEFLATE, SAMPLEFORMAT_UINT, "ZIPDecode: Decoding error",
                 true},
        TiffCase{"garbled deflate palette strip refused with libtiff's reason", Palette, 8, A::None,
                 false, false, COMPRESSION_ADOBE_DEFLATE, SAMPLEFORMAT_UINT,
                 "ZIPDecode: Decoding error", true}),
    CaseName());

}  // namespace

namespace {

// Row sizes are 1 byte at 1 bit, 4 bytes at 4 bits, 7 at 8, 14 at 16 and 21 at 24.
constexpr int BmpWidth = 7;  // rows padded to four bytes at every depth
constexpr int BmpHeight = 5;

// Palette index of (x, y): its own for the first three columns, the row's in the rest (runs).
int BmpIndex(int x, int y, int colours) { return (x < 3 ? x + 2 * y : y + 5) % colours; }
// Shifting three columns keeps Straight's transparent and opaque columns out, so the 32-bit alpha
// case sees partial alpha.
Uint32 BmpColour(int x, int y) { return Straight(x + 3, y); }

struct BmpCase {
  const char* name;
  int bits;
  // The values are the BMP compression field itself and are written into the header unchanged.
  int compression;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  bool topDown;
  std::vector<Uint32> masks;  // red, green, blue, alpha for bit fields
  bool cut = false;           // pixel data cut short: refused with SDL's reason
};

// Depths up to 8 bits carry a colour table of 1 << bits entries.
bool Paletted(const BmpCase& c) { return c.bits <= 8; }

// The colour the format defines at (x, y).
Uint32 BmpExpected(const BmpCase& c, int x, int y) {
  if (Paletted(c)) return PaletteColour(BmpIndex(x, y, 1 << c.bits));
  const Uint32 p = BmpColour(x, y);
  // Widening repeats the top bits, e.g. 0xAB at 5 bits: top 21, 168 | 5 = 173.
  if (c.bits == 16) {  // 5 or 6 bits a channel, widened by repeating their top bits
    // Masks are given only for the 565 bit-fields case; without masks the 16-bit form is 555.
    const int greenBits = c.masks.empty() ? 5 : 6;
    const auto widen = [](Uint32 v, int bits) {
      const Uint32 top = v >> (8 - bits);
      return (top << (8 - bits)) | (top >> (2 * bits - 8));
    };
    return 0xFF000000u | widen(p >> 16 & 0xFF, 5) << 16 | widen(p >> 8 & 0xFF, greenBits) << 8 |
           widen(p & 0xFF, 5);
  }
  // Alpha is kept only when a fourth, non-zero mask is given; otherwise the pixel is opaque.
  return c.masks.size() == 4 && c.masks[3] ? p : (0xFF000000u | p);
}

// One row of pixels as stored, unpadded.
Bytes BmpRow(const BmpCase& c, int y) {
  Bytes row;
  if (c.compression == 1 || c.compression == 2) {
    // Three pixels in absolute mode, then a run of four, then the end of the line.
    const bool rle8 = c.compression == 1;
    const int colours = rle8 ? 256 : 16;
    const int i0 = BmpIndex(0, y, colours), i1 = BmpIndex(1, y, colours),
              i2 = BmpIndex(2, y, colours), run = BmpIndex(3, y, colours);
    if (rle8) {
      // RLE8: escape 0, 3 starts three literal indices, the 0 after them pads the literal run to
      // an even byte count, and 4, run repeats one index four times.
      row = {0,
             3,
             static_cast<unsigned char>(i0),
             static_cast<unsigned char>(i1),
             static_cast<unsigned char>(i2),
             0,
             4,
             static_cast<unsigned char>(run)};
    } else {
      // RLE4: the three literal nibbles fill two bytes, an even count that needs no pad; the run
      // byte holds the index in both nibbles.
      row = {0,
             3,
             static_cast<unsigned char>(i0 << 4 | i1),
             static_cast<unsigned char>(i2 << 4),
             4,
             static_cast<unsigned char>(run << 4 | run)};
    }
    // The end-of-line or end-of-bitmap code is added by BmpFile.
    return row;
  }
  if (Paletted(c)) {
    // Packed from the high bit down, as in the TIFF writer.
    row.assign((BmpWidth * c.bits + 7) / 8, 0);
    for (int x = 0; x < BmpWidth; ++x) {
      const int bit = x * c.bits;
      row[bit / 8] |=
          static_cast<unsigned char>(BmpIndex(x, y, 1 << c.bits) << (8 - c.bits - bit % 8));
    }
    return row;
  }
  for (int x = 0; x < BmpWidth; ++x) {
    const Uint32 p = BmpColour(x, y);
    if (c.bits == 16) {
      // The top 5 bits of red and blue; green takes 5 bits in 555 and 6 bits in 565, and red sits
      // at bit 10 or 11 to match.
      const Uint32 r = p >> 19 & 31, b = p >> 3 & 31;
      const Uint32 v = c.masks.empty() ? (r << 10 | (p >> 11 & 31) << 5 | b)
                                       : (r << 11 | (p >> 10 & 63) << 5 | b);
      PutLittle(row, v, 2);
    } else if (c.bits == 24) {
      // 24-bit pixels are stored blue, green, red.
      row.insert(row.end(), {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                             static_cast<unsigned char>(p >> 16)});
    } else {
      PutLittle(row, p, 4);  // alpha in the top byte, as the masks say
    }
  }
  return row;
}

Bytes BmpFile(const BmpCase& c) {
  Bytes data;
  for (int i = 0; i < BmpHeight; ++i) {
    // A bottom-up file stores the last shown row first; a top-down one is marked by a negative
    // height.
    const int y = c.topDown ? i : BmpHeight - 1 - i;
    Bytes row = BmpRow(c, y);
    if (c.compression == 1 || c.compression == 2) {
      // RLE rows are not padded; each ends with 0, 0 and the last with 0, 1, end of bitmap.
      row.insert(row.end(), {0, static_cast<unsigned char>(i == BmpHeight - 1 ? 1 : 0)});
    } else {
      // Uncompressed rows are padded to a multiple of four bytes.
      row.resize((row.size() + 3) / 4 * 4, 0);
    }
    data.insert(data.end(), row.begin(), row.end());
  }
  // Four masks call for the 108-byte header that holds them; three masks follow a 40-byte header
  // as 12 extra bytes.
  const bool v4 = c.masks.size() == 4;
  const Uint32 infoBytes = v4 ? 108 : 40;
  // Four bytes per entry: 4 << 8 is 1024 at 8 bits.
  const Uint32 paletteBytes = Paletted(c) ? 4u << c.bits : 0;
  const Uint32 masksBytes = c.compression == 3 && !v4 ? 12 : 0;
  // For example an 8-bit paletted file starts its pixels at 14 + 40 + 0 + 1024 = 1078.
  const Uint32 dataAt = 14 + infoBytes + masksBytes + paletteBytes;
  Bytes out = {'B', 'M'};
  PutLittle(out, dataAt + data.size(), 4);
  PutLittle(out, 0, 4);
  PutLittle(out, dataAt, 4);
  PutLittle(out, infoBytes, 4);
  PutLittle(out, BmpWidth, 4);
  // The negative height is stored as its two's complement bits.
  PutLittle(out, static_cast<Uint32>(c.topDown ? -BmpHeight : BmpHeight), 4);
  PutLittle(out, 1, 2);
  PutLittle(out, static_cast<Uint32>(c.bits), 2);
  PutLittle(out, static_cast<Uint32>(c.compression), 4);
  PutLittle(out, data.size(), 4);
  // The resolution fields hold 2835 pixels a metre, about 72 dpi.
  PutLittle(out, 2835, 4);
  PutLittle(out, 2835, 4);
  PutLittle(out, Paletted(c) ? 1u << c.bits : 0, 4);
  PutLittle(out, 0, 4);
  if (v4 || masksBytes) {
    for (size_t i = 0; i < (v4 ? 4 : 3); ++i) PutLittle(out, c.masks[i], 4);
  }
  if (v4) {
    // The colour space field comes after the masks; the rest of the 108-byte header stays zero.
    PutText(out, "BGRs");
    out.resize(14 + infoBytes, 0);
  }
  for (int i = 0; i < (Paletted(c) ? 1 << c.bits : 0); ++i)
    PutLittle(out, PaletteColour(i) & 0xFFFFFF, 4);
  out.insert(out.end(), data.begin(), data.end());
  // Drops the last half of the pixel data, so the header promises more than the file holds.
  if (c.cut) out.resize(out.size() - data.size() / 2);
  return out;
}

class BmpForms : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpForms, AreDrawnAsTheFormatDefines) {
  const BmpCase& c = GetParam();
  ::TempFolder folder;
  const std::string path = folder.File("a.bmp");
  ASSERT_TRUE(WriteBytes(path, BmpFile(c)));
  DecodedPicture picture = Decode(path);
  // A cut file must be refused with this exact text.
  if (c.cut) {
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_EQ(picture.refusal, "failed to decode: Error reading from datastream");
    return;
  }
  ASSERT_NE(picture.surface, nullptr) << picture.refusal;
  ASSERT_EQ(picture.surface->w, BmpWidth);
  ASSERT_EQ(picture.surface->h, BmpHeight);
  for (int y = 0; y < BmpHeight; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(
        static_cast<const Uint8*>(picture.surface->pixels) + y * picture.surface->pitch);
    for (int x = 0; x < BmpWidth; ++x) {
      // SDL widens 5 and 6-bit channels rounding down: within 1 of the nearest.
      EXPECT_TRUE(ColorNear(row[x], BmpExpected(c, x, y), c.bits == 16 ? 1 : 0)) << x << ", " << y;
      // Alpha is compared exactly, with no tolerance.
      EXPECT_EQ(row[x] >> 24, BmpExpected(c, x, y) >> 24) << x << ", " << y;
    }
  }
  SDL_FreeSurface(picture.surface);
}

// Case names come from each case's name field through CaseName.
INSTANTIATE_TEST_SUITE_P(
    Forms, BmpForms,
    ::testing::Values(
        BmpCase{"1 bit", 1, 0, false, {}}, BmpCase{"4 bits", 4, 0, false, {}},
        BmpCase{"8 bits", 8, 0, false, {}}, BmpCase{"8 bits top down", 8, 0, true, {}},
        BmpCase{"rle4", 4, 2, false, {}}, BmpCase{"rle8", 8, 1, false, {}},
        BmpCase{"16 bits 555", 16, 0, false, {}},
        BmpCase{"16 bits 565 bit fields", 16, 3, false, {0xF800, 0x07E0, 0x001F}},
        BmpCase{"24 bits", 24, 0, false, {}}, BmpCase{"24 bits top down", 24, 0, true, {}},
        BmpCase{
            "32 bits bit fields with alpha", 32, 3, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}},
        BmpCase{"24 bits cut short", 24, 0, false, {}, true}),
    CaseName());

}  // namespace
