// TGA files made byte by byte, and the table of legal forms with the pixels each must give, known
// by construction: the decoder's own tests and the load tests read the same rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/picture_bytes.h"

namespace test_support {

using TgaPixelRows = std::vector<std::uint32_t>;  // 0xAARRGGBB, top row first

// The 18-byte header's fields.
struct TgaHead {
  int imageType = 2;
  int pixelBits = 24;
  int descriptor = 0x20;  // attribute bits, then origin: 0x10 right to left, 0x20 top to bottom
  int width = 3;
  int height = 2;
  int mapType = 0;
  int mapFirst = 0;
  int mapLength = 0;
  int mapBits = 0;
};

// The header, an ID of idLength bytes, then map and data as they are.
inline Bytes TgaFile(const TgaHead& head, const Bytes& map, const Bytes& data, int idLength = 0) {
  Bytes out = {static_cast<unsigned char>(idLength), static_cast<unsigned char>(head.mapType),
               static_cast<unsigned char>(head.imageType)};
  PutLittle(out, head.mapFirst, 2);
  PutLittle(out, head.mapLength, 2);
  out.push_back(static_cast<unsigned char>(head.mapBits));
  PutLittle(out, 0, 4);  // x and y origin on a screen
  PutLittle(out, head.width, 2);
  PutLittle(out, head.height, 2);
  out.push_back(static_cast<unsigned char>(head.pixelBits));
  out.push_back(static_cast<unsigned char>(head.descriptor));
  for (int i = 0; i < idLength; ++i) out.push_back(static_cast<unsigned char>('a' + i % 26));
  out.insert(out.end(), map.begin(), map.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A version 2 file: a 495-byte extension area whose attributes type is the one given, then the
// footer naming it.
inline Bytes WithTgaExtension(Bytes file, int attributesType) {
  const std::uint64_t offset = file.size();
  PutLittle(file, 495, 2);
  file.resize(file.size() + 492, 0);
  file.push_back(static_cast<unsigned char>(attributesType));
  PutLittle(file, offset, 4);
  PutLittle(file, 0, 4);  // no developer area
  PutText(file, "TRUEVISION-XFILE.");
  file.push_back(0);
  return file;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Pixel and entry bytes: blue, green, red (and alpha) of 0xAARRGGBB; a 16-bit word A RRRRR GGGGG
// BBBBB of 5-bit channels; little-endian words.
inline Bytes Bgr(const std::vector<std::uint32_t>& colours) {
  Bytes out;
  for (std::uint32_t c : colours) PutLittle(out, c, 3);
  return out;
}
inline Bytes Bgra(const std::vector<std::uint32_t>& colours) {
  Bytes out;
  for (std::uint32_t c : colours) PutLittle(out, c, 4);
  return out;
}
inline Bytes Words(const std::vector<std::uint32_t>& values) {
  Bytes out;
  for (std::uint32_t v : values) PutLittle(out, v, 2);
  return out;
}
constexpr std::uint32_t Word5(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 15 | r << 10 | g << 5 | b;
}

struct TgaCase {
  const char* name;
  Bytes file;
  int width;
  int height;
  TgaPixelRows pixels;
  // ImageMagick 6.9, its picture turned to the origin the file names, draws it as its format
  // defines. It does not for 16-bit grey, 16-bit indices, the alpha bit of 16-bit map entries, a
  // map beside true-colour pixels or the extension area's attributes type, and it takes the alpha
  // of 32-bit pixels whatever the attribute bits say.
  bool imageMagickAgrees;
};

// Six colours for a 3 x 2 picture, top row first.
const TgaPixelRows TgaSix = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                             0xFFFFFFFF, 0xFF000000, 0xFF336699};
// The same as 5-bit channels, and their values widened by repeating the high bits: 31 -> 255,
// 16 -> 132, 8 -> 66, 1 -> 8.
const std::vector<std::uint32_t> TgaSixWords = {Word5(1, 31, 0, 0), Word5(1, 0, 31, 0),
                                                Word5(1, 0, 0, 31), Word5(1, 31, 31, 31),
                                                Word5(1, 0, 0, 0),  Word5(1, 1, 8, 16)};
const TgaPixelRows TgaSixWidened = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                    0xFFFFFFFF, 0xFF000000, 0xFF084284};

// A colour map of n entries of 24 bits: entry i is 0xFF000000 | i * 0x010203 (mod 2^24).
inline Bytes RampMap(int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) PutLittle(out, static_cast<std::uint32_t>(i) * 0x010203u, 3);
  return out;
}
constexpr std::uint32_t Ramp(std::uint32_t i) {
  return 0xFF000000u | ((i * 0x010203u) & 0xFFFFFFu);
}

// One row per legal form: every pixel kind and depth, map entry size, first entry, index size,
// plain and run-length, origin, and the alpha a file declares.
inline std::vector<TgaCase> LegalTgaCases() {
  const TgaPixelRows& six = TgaSix;
  std::vector<TgaCase> cases = {
      // ----- True colour
      {"true colour 24 top left", TgaFile({2, 24, 0x20}, {}, Bgr(TgaSix)), 3, 2, six, true},
      {"true colour 24 bottom left",
       TgaFile({2, 24, 0x00}, {}, Bgr({six[3], six[4], six[5], six[0], six[1], six[2]})), 3, 2, six,
       true},
      {"true colour 24 bottom left right to left",
       TgaFile({2, 24, 0x10}, {}, Bgr({six[5], six[4], six[3], six[2], six[1], six[0]})), 3, 2, six,
       true},
      {"true colour 24 top right",
       TgaFile({2, 24, 0x30}, {}, Bgr({six[2], six[1], six[0], six[5], six[4], six[3]})), 3, 2, six,
       true},
      {"true colour 32 with alpha",
       TgaFile({2, 32, 0x28}, {},
               Bgra({0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x01FFFFFF, 0, 0x7F336699})),
       3,
       2,
       {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x01FFFFFF, 0, 0x7F336699},
       true},
      {"true colour 32 bottom left with alpha",
       TgaFile({2, 32, 0x08}, {},
               Bgra({0x01FFFFFF, 0, 0x7F336699, 0x00FF0000, 0x8000FF00, 0xFF0000FF})),
       3,
       2,
       {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x01FFFFFF, 0, 0x7F336699},
       true},
      {"true colour 32 without attribute bits is opaque",
       TgaFile({2, 32, 0x20}, {},
               Bgra({0x00FF0000, 0x8000FF00, 0x000000FF, 0x00FFFFFF, 0, 0x00336699})),
       3, 2, six, false},
      {"true colour 16 with its alpha bit",
       TgaFile({2, 16, 0x21}, {},
               Words({Word5(0, 31, 0, 0), Word5(1, 0, 31, 0), Word5(0, 0, 0, 31),
                      Word5(1, 31, 31, 31), Word5(0, 0, 0, 0), Word5(1, 1, 8, 16)})),
       3,
       2,
       {0x00FF0000, 0xFF00FF00, 0x000000FF, 0xFFFFFFFF, 0x00000000, 0xFF084284},
       true},
      {"true colour 16 bottom left with its alpha bit",
       TgaFile({2, 16, 0x01}, {},
               Words({Word5(1, 31, 31, 31), Word5(0, 0, 0, 0), Word5(1, 1, 8, 16),
                      Word5(0, 31, 0, 0), Word5(1, 0, 31, 0), Word5(0, 0, 0, 31)})),
       3,
       2,
       {0x00FF0000, 0xFF00FF00, 0x000000FF, 0xFFFFFFFF, 0x00000000, 0xFF084284},
       true},
      {"true colour 16 without attribute bits is opaque",
       TgaFile({2, 16, 0x20}, {},
               Words({Word5(0, 31, 0, 0), Word5(0, 0, 31, 0), Word5(0, 0, 0, 31),
                      Word5(0, 31, 31, 31), Word5(0, 0, 0, 0), Word5(0, 1, 8, 16)})),
       3, 2, TgaSixWidened, true},
      {"true colour 15 ignores the top bit",
       TgaFile({2, 15, 0x20}, {},
               Words({Word5(0, 31, 0, 0), Word5(1, 0, 31, 0), Word5(0, 0, 0, 31),
                      Word5(1, 31, 31, 31), Word5(0, 0, 0, 0), Word5(1, 1, 8, 16)})),
       3, 2, TgaSixWidened, true},
      // ----- Grey
      {"grey 8",
       TgaFile({3, 8, 0x20}, {}, {0, 1, 0x80, 0xFE, 0xFF, 0x33}),
       3,
       2,
       {0xFF000000, 0xFF010101, 0xFF808080, 0xFFFEFEFE, 0xFFFFFFFF, 0xFF333333},
       true},
      {"grey 8 bottom left",
       TgaFile({3, 8, 0x00}, {}, {0xFE, 0xFF, 0x33, 0, 1, 0x80}),
       3,
       2,
       {0xFF000000, 0xFF010101, 0xFF808080, 0xFFFEFEFE, 0xFFFFFFFF, 0xFF333333},
       true},
      {"grey 16 with alpha",
       TgaFile({3, 16, 0x28}, {},
               {0, 0xFF, 0x80, 0x40, 0xFF, 0, 0x33, 0xFF, 0x10, 0x01, 0xFF, 0xFF}),
       3,
       2,
       {0xFF000000, 0x40808080, 0x00FFFFFF, 0xFF333333, 0x01101010, 0xFFFFFFFF},
       false},
      // ----- Colour-mapped
      {"colour mapped 24 bit map",
       TgaFile({1, 8, 0x20, 3, 2, 1, 0, 6, 24}, Bgr(TgaSix), {0, 1, 2, 3, 4, 5}), 3, 2, six, true},
      {"colour mapped bottom left",
       TgaFile({1, 8, 0x00, 3, 2, 1, 0, 6, 24}, Bgr(TgaSix), {3, 4, 5, 0, 1, 2}), 3, 2, six, true},
      {"colour mapped map starting at entry 5",
       TgaFile({1, 8, 0x20, 3, 2, 1, 5, 6, 24}, Bgr(TgaSix), {5, 6, 7, 8, 9, 10}), 3, 2, six, true},
      {"colour mapped 32 bit map with several transparent entries",
       TgaFile({1, 8, 0x28, 3, 2, 1, 0, 4, 32},
               Bgra({0x00FF0000, 0x0000FF00, 0x800000FF, 0xFFFFFFFF}), {0, 1, 2, 3, 1, 0}),
       3,
       2,
       {0x00FF0000, 0x0000FF00, 0x800000FF, 0xFFFFFFFF, 0x0000FF00, 0x00FF0000},
       true},
      {"colour mapped 15 bit map widened",
       TgaFile({1, 8, 0x20, 3, 2, 1, 0, 6, 15}, Words(TgaSixWords), {0, 1, 2, 3, 4, 5}), 3, 2,
       TgaSixWidened, true},
      {"colour mapped 16 bit map with its alpha bit",
       TgaFile({1, 8, 0x21, 3, 2, 1, 0, 2, 16}, Words({Word5(0, 31, 31, 31), Word5(1, 31, 31, 31)}),
               {0, 1, 1, 0, 0, 1}),
       3,
       2,
       {0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF},
       false},
      {"colour mapped 16 bit indices into 300 entries",
       TgaFile({1, 16, 0x20, 3, 2, 1, 0, 300, 24}, RampMap(300), Words({0, 255, 256, 299, 1, 298})),
       3,
       2,
       {Ramp(0), Ramp(255), Ramp(256), Ramp(299), Ramp(1), Ramp(298)},
       false},
      {"colour mapped 16 bit indices from entry 1000",
       TgaFile({1, 16, 0x20, 3, 2, 1, 1000, 300, 24}, RampMap(300),
               Words({1000, 1255, 1256, 1299, 1001, 1298})),
       3,
       2,
       {Ramp(0), Ramp(255), Ramp(256), Ramp(299), Ramp(1), Ramp(298)},
       false},
      // ----- Run-length: a repeated packet, a raw one, packets running on into the next row.
      {"run length true colour 24",
       TgaFile({10, 24, 0x20}, {},
               Join({{0x81},
                     Bgr({six[0]}),
                     {0x02},
                     Bgr({six[2], six[3], six[4]}),
                     {0x80},
                     Bgr({six[5]})})),
       3,
       2,
       {six[0], six[0], six[2], six[3], six[4], six[5]},
       true},
      {"run length true colour 32 bottom left with alpha",
       TgaFile({10, 32, 0x08}, {},
               Join({{0x82}, Bgra({0x80336699}), {0x02}, Bgra({0, 0x01FFFFFF, 0xFF00FF00})})),
       3,
       2,
       {0, 0x01FFFFFF, 0xFF00FF00, 0x80336699, 0x80336699, 0x80336699},
       true},
      {"run length true colour 16 with its alpha bit",
       TgaFile({10, 16, 0x21}, {},
               Join({{0x83},
                     Words({Word5(0, 31, 0, 0)}),
                     {0x01},
                     Words({Word5(1, 0, 31, 0), Word5(1, 1, 8, 16)})})),
       3,
       2,
       {0x00FF0000, 0x00FF0000, 0x00FF0000, 0x00FF0000, 0xFF00FF00, 0xFF084284},
       true},
      {"run length grey 8",
       TgaFile({11, 8, 0x20}, {}, {0x84, 0x40, 0x00, 0xC0}),
       3,
       2,
       {0xFF404040, 0xFF404040, 0xFF404040, 0xFF404040, 0xFF404040, 0xFFC0C0C0},
       true},
      {"run length grey 16 with alpha", TgaFile({11, 16, 0x28}, {}, {0x85, 0x40, 0x80}), 3, 2,
       TgaPixelRows(6, 0x80404040), false},
      {"run length colour mapped",
       TgaFile({9, 8, 0x20, 3, 2, 1, 2, 6, 24}, Bgr(TgaSix), {0x82, 7, 0x02, 2, 3, 4}),
       3,
       2,
       {six[5], six[5], six[5], six[0], six[1], six[2]},
       true},
      {"run length colour mapped 16 bit indices",
       TgaFile({9, 16, 0x20, 3, 2, 1, 0, 300, 24}, RampMap(300),
               Join({{0x81}, Words({299}), {0x83}, Words({256})})),
       3,
       2,
       {Ramp(299), Ramp(299), Ramp(256), Ramp(256), Ramp(256), Ramp(256)},
       false},
      {"run length top right", TgaFile({10, 24, 0x30}, {}, Join({{0x85}, Bgr({six[5]})})), 3, 2,
       TgaPixelRows(6, six[5]), true},
      {"run length bottom left right to left",
       TgaFile({10, 24, 0x10}, {}, Join({{0x01}, Bgr({six[5], six[4]}), {0x83}, Bgr({six[3]})})),
       3,
       2,
       {six[3], six[3], six[3], six[3], six[4], six[5]},
       true},
      {"run length packet past the last pixel stops at it",
       TgaFile({10, 24, 0x20}, {}, Join({{0x7F}, Bgr(TgaSix), Bytes(122 * 3, 0x55)})), 3, 2, six,
       true},
      // ----- What surrounds the pixels
      {"id and a colour map beside true colour pixels",
       TgaFile({2, 24, 0x20, 3, 2, 1, 7, 3, 32}, Bgra({1, 2, 3}), Bgr(TgaSix), 33), 3, 2, six,
       false},
      {"extension area says useful alpha",
       WithTgaExtension(TgaFile({2, 32, 0x20}, {}, Bgra({0x80FF0000, 0, 0xFF0000FF, 1, 2, 3})), 3),
       3,
       2,
       {0x80FF0000, 0, 0xFF0000FF, 1, 2, 3},
       true},
      {"extension area says no alpha",
       WithTgaExtension(
           TgaFile({2, 16, 0x21}, {},
                   Words({Word5(0, 31, 0, 0), Word5(0, 0, 31, 0), Word5(0, 0, 0, 31),
                          Word5(0, 31, 31, 31), Word5(0, 0, 0, 0), Word5(0, 1, 8, 16)})),
           0),
       3, 2, TgaSixWidened, false},
      {"extension area says alpha to retain, not draw",
       WithTgaExtension(
           TgaFile({2, 32, 0x28}, {}, Bgra({0x80FF0000, 0x0000FF00, 0x000000FF, 0, 0, 0})), 2),
       3,
       2,
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFF000000, 0xFF000000},
       false},
      {"extension area says premultiplied alpha",
       WithTgaExtension(
           TgaFile({2, 32, 0x28}, {},
                   Bgra({0x80400000, 0x00FFFFFF, 0xFF123456, 0x55333333, 0x11223344, 0x80808080})),
           4),
       3,
       2,
       {0x80800000, 0, 0xFF123456, 0x55999999, 0x11FFFFFF, 0x80FFFFFF},
       false},
  };
  return cases;
}

}  // namespace test_support
