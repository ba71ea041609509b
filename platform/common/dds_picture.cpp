// DDS pictures: the header of the top-level image, and its decoder. Pixels are read in pieces of
// whole pixels or blocks, so the decoder holds one piece whatever the picture's size.
#include "platform/common/dds_picture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/common/bounded_math.h"
#include "platform/picture_size.h"

namespace {

constexpr std::uint32_t HeaderSize = 124;
constexpr std::uint32_t FlagDepth = 0x800000;       // header flags: the depth field is set
constexpr std::uint32_t PixelAlpha = 0x1;           // pixel format flags: the alpha mask is set
constexpr std::uint32_t PixelFourCc = 0x4;          // a four-character code names the format
constexpr std::uint32_t PixelRgb = 0x40;            // bit count and colour masks are set
constexpr std::uint32_t CapsCubeMap = 0x200;        // second caps word
constexpr std::uint32_t CapsVolume = 0x200000;
constexpr std::int64_t MaxImageBytes = std::int64_t{1} << 62;

const char* const CutShort = "is a DDS file cut short before the end of its top-level image";
const char* const UnknownPixels = "is a DDS file of a pixel format the viewer does not read";

std::uint32_t Word(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::int64_t Times(std::int64_t a, std::int64_t b) { return SaturatingProduct(a, b, MaxImageBytes); }

bool IsBlockCompressed(DdsPixels pixels) { return pixels != DdsPixels::Masked; }

int BlockBytes(DdsPixels pixels) { return pixels == DdsPixels::Dxt1 ? 8 : 16; }

// The pixel format at head + 76: sets pixels, bytesPerPixel and masks, or returns a refusal.
const char* ReadPixelFormat(const unsigned char* format, DdsLayout* layout) {
  const std::uint32_t flags = Word(format + 4);
  if (flags & PixelFourCc) {
    static const struct {
      char code[5];
      DdsPixels pixels;
    } Codes[] = {{"DXT1", DdsPixels::Dxt1}, {"DXT2", DdsPixels::Dxt2}, {"DXT3", DdsPixels::Dxt3},
                 {"DXT4", DdsPixels::Dxt4}, {"DXT5", DdsPixels::Dxt5}};
    for (const auto& code : Codes) {
      if (std::memcmp(format + 8, code.code, 4) != 0) continue;
      layout->pixels = code.pixels;
      return nullptr;
    }
    if (std::memcmp(format + 8, "DX10", 4) == 0)
      return "is a DDS file with a DX10 extended header, which the viewer does not read";
    return UnknownPixels;
  }
  const std::uint32_t bits = Word(format + 12);
  if (!(flags & PixelRgb) || (bits != 16 && bits != 24 && bits != 32)) return UnknownPixels;
  layout->pixels = DdsPixels::Masked;
  layout->bytesPerPixel = static_cast<int>(bits / 8);
  for (int i = 0; i < 4; ++i) layout->masks[i] = Word(format + 16 + 4 * i);
  if (!(flags & PixelAlpha)) layout->masks[3] = 0;
  // Masks past the pixel's bits, or no colour at all, are no format a writer makes.
  const std::uint32_t within = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const std::uint32_t colour = layout->masks[0] | layout->masks[1] | layout->masks[2];
  if (((colour | layout->masks[3]) & ~within) != 0 || colour == 0)
    return UnknownPixels;
  return nullptr;
}

// ----- Blocks: 4 x 4 pixels, out[i] the pixel at x = i % 4, y = i / 4.

struct Rgb {
  std::uint32_t r, g, b;
};

Rgb From565(std::uint32_t c) {
  const std::uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
  return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// (wa x + wb y) / (wa + wb) for each channel, rounded to nearest; opaque.
std::uint32_t Mix(Rgb x, Rgb y, std::uint32_t wa, std::uint32_t wb) {
  const std::uint32_t d = wa + wb;
  const auto mix = [&](std::uint32_t p, std::uint32_t q) { return (wa * p + wb * q + d / 2) / d; };
  return 0xFF000000u | mix(x.r, y.r) << 16 | mix(x.g, y.g) << 8 | mix(x.b, y.b);
}

// The colour half of a block. DXT1 has a second mode when c0 <= c1: three colours and transparent
// black; the colour of DXT2 to DXT5 always has four.
void ColourBlock(const unsigned char* block, bool dxt1, std::uint32_t out[16]) {
  const std::uint32_t c0 = block[0] | block[1] << 8;
  const std::uint32_t c1 = block[2] | block[3] << 8;
  const Rgb a = From565(c0);
  const Rgb b = From565(c1);
  std::uint32_t palette[4] = {Mix(a, b, 1, 0), Mix(a, b, 0, 1), 0, 0};
  if (!dxt1 || c0 > c1) {
    palette[2] = Mix(a, b, 2, 1);
    palette[3] = Mix(a, b, 1, 2);
  } else {
    palette[2] = Mix(a, b, 1, 1);
    palette[3] = 0;  // transparent black
  }
  const std::uint32_t indices = Word(block + 4);
  for (int i = 0; i < 16; ++i) out[i] = palette[indices >> 2 * i & 3];
}

void SetAlpha(std::uint32_t& pixel, std::uint32_t alpha) {
  pixel = (pixel & 0x00FFFFFFu) | alpha << 24;
}

// DXT2 and DXT3: 4 bits of alpha a pixel, low nibble first.
void ExplicitAlpha(const unsigned char* block, std::uint32_t out[16]) {
  for (int i = 0; i < 16; ++i) SetAlpha(out[i], (block[i / 2] >> 4 * (i & 1) & 0xF) * 17);
}

// DXT4 and DXT5: two alphas and 3-bit indices into eight values between them (a0 > a1), or six
// between them then 0 and 255.
void InterpolatedAlpha(const unsigned char* block, std::uint32_t out[16]) {
  const std::uint32_t a0 = block[0], a1 = block[1];
  std::uint32_t palette[8] = {a0, a1};
  const std::uint32_t steps = a0 > a1 ? 7 : 5;
  for (std::uint32_t k = 1; k < steps; ++k)
    palette[k + 1] = ((steps - k) * a0 + k * a1 + steps / 2) / steps;
  if (steps == 5) {
    palette[6] = 0;
    palette[7] = 255;
  }
  std::uint64_t indices = 0;
  for (int i = 7; i >= 2; --i) indices = indices << 8 | block[i];
  for (int i = 0; i < 16; ++i) SetAlpha(out[i], palette[indices >> 3 * i & 7]);
}

// Premultiplied colour back to straight alpha. A pixel of alpha 0 has no colour to recover: it
// becomes transparent black.
void Unpremultiply(std::uint32_t out[16]) {
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t a = out[i] >> 24;
    if (a == 0) {
      out[i] = 0;
      continue;
    }
    const auto straight = [a](std::uint32_t c) {
      return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
    };
    out[i] = a << 24 | straight(out[i] >> 16 & 0xFF) << 16 | straight(out[i] >> 8 & 0xFF) << 8 |
             straight(out[i] & 0xFF);
  }
}

void DecodeBlock(DdsPixels pixels, const unsigned char* block, std::uint32_t out[16]) {
  if (pixels == DdsPixels::Dxt1) return ColourBlock(block, true, out);
  ColourBlock(block + 8, false, out);
  if (pixels == DdsPixels::Dxt2 || pixels == DdsPixels::Dxt3)
    ExplicitAlpha(block, out);
  else
    InterpolatedAlpha(block, out);
  if (pixels == DdsPixels::Dxt2 || pixels == DdsPixels::Dxt4) Unpremultiply(out);
}

bool DecodeBlocks(const DdsLayout& layout, const DdsReader& read, std::uint32_t* pixels,
                  std::int64_t rowPixels) {
  const int blockBytes = BlockBytes(layout.pixels);
  const std::int64_t wide = (layout.width + 3) / 4;
  const std::int64_t high = (layout.height + 3) / 4;
  const std::int64_t pieceBlocks = std::min<std::int64_t>(wide, DdsPieceBytes / blockBytes);
  std::vector<unsigned char> piece(static_cast<size_t>(pieceBlocks * blockBytes));
  std::uint32_t texels[16];
  for (std::int64_t by = 0; by < high; ++by) {
    for (std::int64_t bx0 = 0; bx0 < wide; bx0 += pieceBlocks) {
      const std::int64_t count = std::min(pieceBlocks, wide - bx0);
      if (!read(piece.data(), count * blockBytes)) return false;
      for (std::int64_t i = 0; i < count; ++i) {
        DecodeBlock(layout.pixels, &piece[static_cast<size_t>(i * blockBytes)], texels);
        // Blocks overhang a side that is no multiple of 4: those pixels are dropped.
        const std::int64_t x0 = (bx0 + i) * 4;
        const std::int64_t y0 = by * 4;
        const std::int64_t w = std::min<std::int64_t>(4, layout.width - x0);
        const std::int64_t h = std::min<std::int64_t>(4, layout.height - y0);
        for (std::int64_t y = 0; y < h; ++y)
          std::copy_n(texels + 4 * y, w, pixels + (y0 + y) * rowPixels + x0);
      }
    }
  }
  return true;
}

// One channel of a masked pixel, scaled from its mask's range to 0..255, rounded to nearest.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t range = 0;  // the mask shifted down; 0 for no mask

  explicit Channel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = __builtin_ctz(m);
    range = m >> shift;
  }
  std::uint32_t Of(std::uint32_t value, std::uint32_t none) const {
    if (range == 0) return none;
    const std::uint64_t part = (value & mask) >> shift;
    return static_cast<std::uint32_t>((part * 255 + range / 2) / range);
  }
};

bool DecodeMasked(const DdsLayout& layout, const DdsReader& read, std::uint32_t* pixels,
                  std::int64_t rowPixels) {
  const int bytes = layout.bytesPerPixel;
  const std::int64_t piecePixels = std::min<std::int64_t>(layout.width, DdsPieceBytes / bytes);
  std::vector<unsigned char> piece(static_cast<size_t>(piecePixels * bytes));
  const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]),
      alpha(layout.masks[3]);
  // Rows are packed: a row of width pixels takes width x bytes, whatever the pitch field says.
  for (std::int64_t y = 0; y < layout.height; ++y) {
    std::uint32_t* row = pixels + y * rowPixels;
    for (std::int64_t x0 = 0; x0 < layout.width; x0 += piecePixels) {
      const std::int64_t count = std::min(piecePixels, layout.width - x0);
      if (!read(piece.data(), count * bytes)) return false;
      for (std::int64_t i = 0; i < count; ++i) {
        const unsigned char* p = &piece[static_cast<size_t>(i * bytes)];
        std::uint32_t v = 0;
        for (int k = bytes - 1; k >= 0; --k) v = v << 8 | p[k];
        row[x0 + i] = alpha.Of(v, 255) << 24 | red.Of(v, 0) << 16 | green.Of(v, 0) << 8 |
                      blue.Of(v, 0);
      }
    }
  }
  return true;
}

}  // namespace

DdsLayout ReadDdsLayout(const unsigned char* head, std::int64_t got, std::int64_t fileBytes) {
  DdsLayout layout;
  if (got < DdsHeaderBytes || std::memcmp(head, "DDS ", 4) != 0 || Word(head + 4) != HeaderSize)
    return layout;
  layout.height = Word(head + 12);
  layout.width = Word(head + 16);
  if (layout.width == 0 || layout.height == 0) return layout;
  layout.sized = true;
  const std::uint32_t flags = Word(head + 8);
  const std::uint32_t depth = Word(head + 24);
  const std::uint32_t caps2 = Word(head + 112);
  if (caps2 & CapsCubeMap) {
    layout.refusal = "is a DDS cube map, which the viewer does not read";
  } else if ((caps2 & CapsVolume) || ((flags & FlagDepth) && depth > 1)) {
    layout.refusal = "is a DDS volume texture, which the viewer does not read";
  } else {
    layout.refusal = ReadPixelFormat(head + 76, &layout);
  }
  if (layout.refusal) return layout;
  // Mipmaps and anything else follow the top-level image; only it must be there.
  if (IsBlockCompressed(layout.pixels)) {
    layout.imageBytes = Times(Times((layout.width + 3) / 4, (layout.height + 3) / 4),
                              BlockBytes(layout.pixels));
  } else {
    layout.imageBytes = Times(Times(layout.width, layout.bytesPerPixel), layout.height);
  }
  if (fileBytes - DdsHeaderBytes < layout.imageBytes) layout.refusal = CutShort;
  return layout;
}

bool DecodeDdsImage(const DdsLayout& layout, const DdsReader& read, std::uint32_t* pixels,
                    std::int64_t rowPixels) {
  if (!layout.sized || layout.refusal) return false;
  if (IsBlockCompressed(layout.pixels)) return DecodeBlocks(layout, read, pixels, rowPixels);
  return DecodeMasked(layout, read, pixels, rowPixels);
}

PictureHeader ReadDdsPictureHeader(std::FILE* file) {
  PictureHeader header;
  header.format = PictureFormat::Dds;
  unsigned char head[DdsHeaderBytes];
  if (std::fseek(file, 0, SEEK_SET) != 0) return header;
  const size_t got = std::fread(head, 1, sizeof head, file);
  const std::int64_t fileBytes = OpenFileBytes(file);
  const DdsLayout layout = ReadDdsLayout(head, static_cast<std::int64_t>(got), fileBytes);
  if (!layout.sized || fileBytes < 0) return header;
  header.sized = true;
  header.width = layout.width;
  header.height = layout.height;
  header.workBytes = DdsPieceBytes;
  if (layout.refusal) header.refusal = layout.refusal;
  return header;
}
