// TGA pictures without SDL: the layout an 18-byte header (and a version 2 file's extension area)
// gives, and its decoder into ARGB8888 pixels. Colour-mapped (8 or 16-bit indices into 15, 16, 24
// or 32-bit entries), true-colour (15, 16, 24 or 32 bits) and grey (8 bits, or 16 with alpha),
// plain or run-length, in any of the four origins, are read; anything else is refused.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/picture_size.h"

constexpr int TgaHeaderBytes = 18;
// The most the decoder reads at once.
constexpr int TgaPieceBytes = 64 * 1024;
// What the decoder holds besides the pixels it writes: one piece and a colour map of every index.
constexpr std::int64_t TgaWorkBytes = TgaPieceBytes + 65536 * 4;

enum class TgaPixels { ColourMapped, TrueColour, Grey };
// What the alpha field of a pixel or colour map entry holds. A file says it by the attribute bits
// of its header's descriptor (0: none), which the extension area's attributes type overrides when
// it has one of 0 to 4: 0, 1 and 2 none, 3 straight alpha, 4 premultiplied. 15-bit and 24-bit
// pixels and entries, and 8-bit grey, have no alpha field and are opaque whatever the file says.
enum class TgaAlpha { None, Straight, Premultiplied };

// What a TGA file's header says of its picture.
struct TgaLayout {
  bool sized = false;       // the 18-byte header was there; false: nothing else is set
  std::int64_t width = 0;   // 0 .. 65535
  std::int64_t height = 0;  // 0 .. 65535
  TgaPixels pixels = TgaPixels::TrueColour;
  bool runLength = false;
  int pixelBits = 0;  // bits of a pixel, or of an index when colour-mapped
  // The colour map, all 0 when the file has none: the index of its first entry, the entries held
  // in the file and the bits of one.
  int mapFirst = 0;
  int mapLength = 0;
  int mapBits = 0;
  TgaAlpha alpha = TgaAlpha::None;
  bool rightToLeft = false;    // the first pixel of a row is its rightmost
  bool topToBottom = false;    // the first row is the top one
  std::int64_t mapOffset = 0;  // where the colour map (or the pixels, without one) starts
  std::int64_t dataBytes = 0;  // bytes after mapOffset that hold the map and the pixels
  // Why the picture is not decoded though sized: no pixels, a kind the viewer does not read, or
  // pixels past the end of the file; empty when it may be.
  std::string refusal;
};

// Reads count bytes at offset into out; false when they are not all there.
using TgaReader = std::function<bool(std::int64_t offset, unsigned char* out, std::int64_t count)>;

// The layout of a TGA file of fileBytes bytes: its header and, when it ends with a version 2
// footer, the attributes type of its extension area. Reads at most 18 + 26 + 2 + 1 bytes.
TgaLayout ReadTgaLayout(const TgaReader& read, std::int64_t fileBytes);

// Decodes the picture of a sized layout with no refusal, reading from mapOffset on in pieces of at
// most TgaPieceBytes and never past mapOffset + dataBytes, into pixels: rows of width 0xAARRGGBB
// values, the top row first, rowPixels apart. Straight alpha throughout. False with a reason in
// *failure when a read fails or a colour index is outside the colour map (pixels then partly
// written); nothing is written outside the width x height pixels.
bool DecodeTgaImage(const TgaLayout& layout, const TgaReader& read, std::uint32_t* pixels,
                    std::int64_t rowPixels, std::string* failure);

// The picture header of the TGA file open as file: sized when its 18-byte header is whole; a
// refusal (see TgaLayout) when it is not decoded. The position is left anywhere.
PictureHeader ReadTgaPictureHeader(std::FILE* file);
