// DDS files made byte by byte for the decoder's and the loader's tests: the magic and the 124-byte
// header of any size and pixel format, then the image bytes given.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "tests/support/picture_bytes.h"

namespace test_support {

// Offsets in the file (after the 4-byte magic) of the header fields the tests change.
constexpr size_t DdsFlagsAt = 8;
constexpr size_t DdsDepthAt = 24;
constexpr size_t DdsMipCountAt = 28;
constexpr size_t DdsPixelFlagsAt = 80;
constexpr size_t DdsFourCcAt = 84;
constexpr size_t DdsCaps2At = 112;

inline Bytes PatchedWord(Bytes bytes, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> 8 * i);
  return bytes;
}

// Header of a w x h picture whose pixel format has pixelFlags, fourCc (4 bytes) or bits and four
// masks (red, green, blue, alpha), then image.
inline Bytes DdsFile(std::uint32_t w, std::uint32_t h, std::uint32_t pixelFlags, const char* fourCc,
                     std::uint32_t bits, std::initializer_list<std::uint32_t> masks,
                     const Bytes& image) {
  Bytes out;
  PutText(out, "DDS ");
  PutLittle(out, 124, 4);
  PutLittle(out, 0x1007 | (pixelFlags & 0x4 ? 0x80000 : 0x8), 4);  // caps, sides, format, pitch
  PutLittle(out, h, 4);
  PutLittle(out, w, 4);
  PutLittle(out, image.size(), 4);  // pitch or linear size, which the reader ignores
  PutLittle(out, 0, 4);             // depth
  PutLittle(out, 0, 4);             // mipmap count
  out.resize(out.size() + 11 * 4, 0);
  PutLittle(out, 32, 4);
  PutLittle(out, pixelFlags, 4);
  out.insert(out.end(), fourCc, fourCc + 4);
  PutLittle(out, bits, 4);
  for (std::uint32_t mask : masks) PutLittle(out, mask, 4);
  PutLittle(out, 0x1000, 4);  // caps: texture
  out.resize(out.size() + 4 * 4, 0);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

// A block-compressed picture: fourCc "DXT1" to "DXT5", image its blocks in file order.
inline Bytes DdsBlocks(std::uint32_t w, std::uint32_t h, const char* fourCc, const Bytes& image) {
  return DdsFile(w, h, 0x4, fourCc, 0, {0, 0, 0, 0}, image);
}

// An uncompressed picture of bits a pixel given by four masks; with alpha when the alpha mask is
// not 0.
inline Bytes DdsMasked(std::uint32_t w, std::uint32_t h, std::uint32_t bits,
                       std::initializer_list<std::uint32_t> masks, const Bytes& image) {
  const bool alpha = masks.begin()[3] != 0;
  return DdsFile(w, h, 0x40 | (alpha ? 0x1 : 0), "\0\0\0\0", bits, masks, image);
}

// A DXT1 picture of one colour (RGB 565) in every block.
inline Bytes DdsSolid(std::uint32_t w, std::uint32_t h, std::uint16_t colour) {
  Bytes image;
  for (std::uint64_t i = 0; i < std::uint64_t{(w + 3) / 4} * ((h + 3) / 4); ++i) {
    PutLittle(image, colour, 2);
    PutLittle(image, colour, 2);
    PutLittle(image, 0, 4);
  }
  return DdsBlocks(w, h, "DXT1", image);
}

}  // namespace test_support
