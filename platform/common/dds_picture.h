// DDS pictures without SDL: the header of the top-level image and its decoder into ARGB8888
// pixels. Uncompressed RGB and RGBA given by bit masks (16, 24 or 32 bits a pixel) and the
// block-compressed DXT1 to DXT5 are read; anything else in a DDS file is refused.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>

#include "platform/picture_size.h"

// Bytes before the pixels: the magic "DDS " and the 124-byte header.
constexpr int DdsHeaderBytes = 128;
// The most the decoder reads at once, so the most it holds besides the pixels it writes.
constexpr int DdsPieceBytes = 64 * 1024;

enum class DdsPixels { Masked, Dxt1, Dxt2, Dxt3, Dxt4, Dxt5 };

// What a DDS header says of the top-level image.
struct DdsLayout {
  bool sized = false;       // the header was whole and well formed; false: nothing else is set
  std::int64_t width = 0;   // 1 .. 2^32 - 1
  std::int64_t height = 0;  // 1 .. 2^32 - 1
  DdsPixels pixels = DdsPixels::Masked;
  int bytesPerPixel = 0;       // Masked: 2, 3 or 4
  std::uint32_t masks[4] = {};  // Masked: red, green, blue, alpha (0: opaque), within the pixel
  // Bytes of the top-level image after the header, saturating at 2^62.
  std::int64_t imageBytes = 0;
  // Why the picture is not decoded though sized (a cube map, a volume, a DX10 header, a pixel
  // format not read, a file shorter than its top-level image); nullptr when it may be.
  const char* refusal = nullptr;
};

// Reads the first DdsHeaderBytes of a file of fileBytes bytes (got of them present, from the
// magic on). Not sized when got is short, the magic or the header's size field is wrong, or a side
// is 0.
DdsLayout ReadDdsLayout(const unsigned char* head, std::int64_t got, std::int64_t fileBytes);

// Reads count bytes into out from where the previous read stopped; false when fewer were there.
using DdsReader = std::function<bool(unsigned char* out, std::int64_t count)>;
// Decodes the top-level image of a sized layout with no refusal, its bytes read in pieces of at
// most DdsPieceBytes from just after the header, into pixels: rows of width 0xAARRGGBB values,
// rowPixels apart. Straight alpha throughout. False when a read fails (pixels then partly written).
bool DecodeDdsImage(const DdsLayout& layout, const DdsReader& read, std::uint32_t* pixels,
                    std::int64_t rowPixels);

// The picture header of the DDS file open as file, which starts with "DDS ": sized when its
// header is whole and well formed; a refusal (see DdsLayout) when it is not decoded. The position
// is left anywhere.
PictureHeader ReadDdsPictureHeader(std::FILE* file);
