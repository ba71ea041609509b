// TGA pictures: the header and the extension area's attributes type, and the decoder. Pixels are
// read in pieces, so the decoder holds one piece and the colour map whatever the picture's size.
#include "platform/common/tga_picture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/common/bounded_math.h"

namespace {

constexpr int FooterBytes = 26;
constexpr int ExtensionBytes = 495;  // the version 2 extension area, attributes type last
constexpr int DescriptorAttributeBits = 0x0F;
constexpr int DescriptorRightToLeft = 0x10;
constexpr int DescriptorTopToBottom = 0x20;
constexpr int DescriptorInterleave = 0xC0;  // interleaved rows (version 1), 0 in version 2

const char* const CutShort = "is cut short: its pixels run past the end of the file";

std::uint32_t Little(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

int BytesOf(int bits) { return (bits + 7) / 8; }

std::string NotRead(const char* what, int value, const char* unit) {
  return std::string("is a ") + what + std::to_string(value) + unit +
         ", which the viewer does not read";
}

// The attributes type of the extension area named by a version 2 footer at the file's end; -1
// without one. *dataEnd becomes where the footer starts when there is one, and where the extension
// area starts when it is read.
int ExtensionAttributesType(const TgaReader& read, std::int64_t fileBytes, std::int64_t* dataEnd) {
  unsigned char footer[FooterBytes];
  if (fileBytes < TgaHeaderBytes + FooterBytes ||
      !read(fileBytes - FooterBytes, footer, FooterBytes))
    return -1;
  static const char Signature[18] = "TRUEVISION-XFILE.";  // with its closing NUL
  if (std::memcmp(footer + 8, Signature, sizeof Signature) != 0) return -1;
  *dataEnd = fileBytes - FooterBytes;
  const std::int64_t extension = Little(footer, 4);
  unsigned char size[2];
  unsigned char type = 0;
  if (extension < TgaHeaderBytes || extension + ExtensionBytes > *dataEnd ||
      !read(extension, size, 2) || Little(size, 2) < ExtensionBytes ||
      !read(extension + ExtensionBytes - 1, &type, 1))
    return -1;
  *dataEnd = extension;  // the extension area follows the pixels
  return type;
}

// Why a sized header is not decoded, for its kind of pixels; empty when it may be.
std::string KindRefusal(const unsigned char* head, TgaLayout* layout) {
  const int mapType = head[1];
  const int imageType = head[2];
  if (imageType == 0 || layout->width == 0 || layout->height == 0)
    return "is a TGA file without pixels";
  switch (imageType) {
    case 1:
    case 9:
      layout->pixels = TgaPixels::ColourMapped;
      break;
    case 2:
    case 10:
      layout->pixels = TgaPixels::TrueColour;
      break;
    case 3:
    case 11:
      layout->pixels = TgaPixels::Grey;
      break;
    default:
      return NotRead("TGA file of image type ", imageType, "");
  }
  layout->runLength = imageType >= 9;
  if (mapType > 1) return NotRead("TGA file of colour map type ", mapType, "");
  if (head[17] & DescriptorInterleave)
    return "is an interleaved TGA file, which the viewer does not read";
  const int bits = layout->pixelBits;
  switch (layout->pixels) {
    case TgaPixels::ColourMapped:
      if (mapType == 0 || layout->mapLength == 0)
        return "is a colour-mapped TGA file without a colour map";
      if (layout->mapBits != 15 && layout->mapBits != 16 && layout->mapBits != 24 &&
          layout->mapBits != 32)
        return NotRead("TGA file of ", layout->mapBits, "-bit colour map entries");
      if (bits != 8 && bits != 16)
        return NotRead("colour-mapped TGA file of ", bits, "-bit indices");
      break;
    case TgaPixels::TrueColour:
      if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return NotRead("true-colour TGA file of ", bits, " bits a pixel");
      break;
    case TgaPixels::Grey:
      if (bits != 8 && bits != 16) return NotRead("grey TGA file of ", bits, " bits a pixel");
      break;
  }
  return {};
}

// Whether the pixels (or, colour-mapped, the entries) have an alpha field.
bool HasAlphaField(const TgaLayout& layout) {
  switch (layout.pixels) {
    case TgaPixels::ColourMapped:
      return layout.mapBits == 16 || layout.mapBits == 32;
    case TgaPixels::TrueColour:
      return layout.pixelBits == 16 || layout.pixelBits == 32;
    case TgaPixels::Grey:
      return layout.pixelBits == 16;
  }
  return false;
}

TgaAlpha AlphaOf(int descriptor, int attributesType) {
  switch (attributesType) {
    case 0:
    case 1:
    case 2:
      return TgaAlpha::None;
    case 3:
      return TgaAlpha::Straight;
    case 4:
      return TgaAlpha::Premultiplied;
    default:  // no extension area, or a type it does not define
      return (descriptor & DescriptorAttributeBits) ? TgaAlpha::Straight : TgaAlpha::None;
  }
}

// ----- Decoding

std::uint32_t Widen5(std::uint32_t v) { return v << 3 | v >> 2; }

// Premultiplied colour back to straight alpha; alpha 0 has no colour to recover and becomes
// transparent black.
std::uint32_t Straighten(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  const auto straight = [a](std::uint32_t c) {
    return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
  };
  return a << 24 | straight(argb >> 16 & 0xFF) << 16 | straight(argb >> 8 & 0xFF) << 8 |
         straight(argb & 0xFF);
}

// One true-colour or grey value of bits (a pixel or a colour map entry) as 0xAARRGGBB.
std::uint32_t Colour(const unsigned char* p, int bits, bool grey, TgaAlpha alpha) {
  const bool hasAlpha = alpha != TgaAlpha::None;
  std::uint32_t argb = 0;
  if (grey) {
    const std::uint32_t a = bits == 16 && hasAlpha ? p[1] : 255;
    argb = a << 24 | std::uint32_t{p[0]} * 0x010101u;
  } else if (bits == 15 || bits == 16) {
    const std::uint32_t v = Little(p, 2);
    const std::uint32_t a = bits == 16 && hasAlpha && !(v & 0x8000) ? 0 : 255;
    argb = a << 24 | Widen5(v >> 10 & 31) << 16 | Widen5(v >> 5 & 31) << 8 | Widen5(v & 31);
  } else {
    const std::uint32_t a = bits == 32 && hasAlpha ? p[3] : 255;
    argb = a << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
  return alpha == TgaAlpha::Premultiplied ? Straighten(argb) : argb;
}

// The most pixels a run-length packet holds, and those converted at once.
constexpr int ChunkPixels = 128;

// Colours of count pixels (at most ChunkPixels) from their bytes at p; false when an index is
// outside the colour map.
bool ColoursOf(const TgaLayout& layout, const std::vector<std::uint32_t>& map,
               const unsigned char* p, int count, std::uint32_t* out) {
  const int bits = layout.pixelBits;
  if (layout.pixels == TgaPixels::ColourMapped) {
    const auto first = static_cast<std::uint32_t>(layout.mapFirst);
    const auto length = static_cast<std::uint32_t>(layout.mapLength);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t index = bits == 8 ? p[i] : Little(p + 2 * i, 2);
      if (index - first >= length) return false;  // below the first entry too, wrapped
      out[i] = map[index - first];
    }
    return true;
  }
  const int bytes = BytesOf(bits);
  const bool grey = layout.pixels == TgaPixels::Grey;
  for (int i = 0; i < count; ++i) out[i] = Colour(p + i * bytes, bits, grey, layout.alpha);
  return true;
}

// The bytes from mapOffset to mapOffset + dataBytes, read a piece at a time.
class Source {
 public:
  Source(const TgaReader& read, std::int64_t at, std::int64_t bytes)
      : read_(read),
        at_(at),
        end_(at + bytes),
        piece_(static_cast<size_t>(std::clamp<std::int64_t>(bytes, MostTaken, TgaPieceBytes))) {}

  // The next n bytes (1 to MostTaken), or nullptr when they are not there.
  const unsigned char* Take(int n) {
    if (filled_ - used_ < static_cast<size_t>(n) && !Refill(n)) return nullptr;
    const unsigned char* p = &piece_[used_];
    used_ += static_cast<size_t>(n);
    return p;
  }

  // Passes over count bytes without reading those not read yet; false past the end.
  bool Skip(std::int64_t count) {
    const auto held = static_cast<std::int64_t>(filled_ - used_);
    if (count <= held) {
      used_ += static_cast<size_t>(count);
      return true;
    }
    used_ = filled_;
    at_ += count - held;
    return at_ <= end_;
  }

  static constexpr int MostTaken = ChunkPixels * 4;

 private:
  bool Refill(int n) {
    const size_t kept = filled_ - used_;
    std::memmove(piece_.data(), &piece_[used_], kept);
    const std::int64_t want = std::min(static_cast<std::int64_t>(piece_.size() - kept), end_ - at_);
    used_ = 0;
    filled_ = kept;
    if (kept + static_cast<size_t>(std::max<std::int64_t>(want, 0)) < static_cast<size_t>(n) ||
        !read_(at_, &piece_[kept], want))
      return false;
    at_ += want;
    filled_ += static_cast<size_t>(want);
    return true;
  }

  const TgaReader& read_;
  std::int64_t at_;
  std::int64_t end_;
  std::vector<unsigned char> piece_;
  size_t used_ = 0;
  size_t filled_ = 0;
};

// Puts pixels in the order the file holds them, from its origin's corner.
class Placer {
 public:
  Placer(const TgaLayout& layout, std::uint32_t* pixels, std::int64_t rowPixels)
      : layout_(layout),
        pixels_(pixels),
        rowPixels_(rowPixels),
        left_(layout.width * layout.height) {
    StartRow();
  }

  std::int64_t left() const { return left_; }

  // Puts count pixels, at most left(), the i-th of colour(i), running on into the next rows.
  template <class ColourOf>
  void Put(std::int64_t count, ColourOf colour) {
    for (std::int64_t i = 0; i < count;) {
      const std::int64_t n = std::min(count - i, layout_.width - column_);
      for (std::int64_t k = 0; k < n; ++k, at_ += step_) *at_ = colour(i + k);
      i += n;
      column_ += n;
      left_ -= n;
      if (column_ == layout_.width && left_ > 0) {
        column_ = 0;
        ++row_;
        StartRow();
      }
    }
  }

 private:
  void StartRow() {
    const std::int64_t y = layout_.topToBottom ? row_ : layout_.height - 1 - row_;
    at_ = pixels_ + y * rowPixels_ + (layout_.rightToLeft ? layout_.width - 1 : 0);
    step_ = layout_.rightToLeft ? -1 : 1;
  }

  const TgaLayout& layout_;
  std::uint32_t* pixels_;
  std::int64_t rowPixels_;
  std::int64_t left_;
  std::int64_t row_ = 0;
  std::int64_t column_ = 0;
  std::uint32_t* at_ = nullptr;
  std::int64_t step_ = 1;
};

}  // namespace

TgaLayout ReadTgaLayout(const TgaReader& read, std::int64_t fileBytes) {
  TgaLayout layout;
  unsigned char head[TgaHeaderBytes];
  if (fileBytes < TgaHeaderBytes || !read(0, head, TgaHeaderBytes)) return layout;
  layout.sized = true;
  layout.width = Little(head + 12, 2);
  layout.height = Little(head + 14, 2);
  layout.pixelBits = head[16];
  layout.mapFirst = static_cast<int>(Little(head + 3, 2));
  layout.mapLength = static_cast<int>(Little(head + 5, 2));
  layout.mapBits = head[7];
  layout.rightToLeft = head[17] & DescriptorRightToLeft;
  layout.topToBottom = head[17] & DescriptorTopToBottom;
  layout.mapOffset = TgaHeaderBytes + head[0];
  layout.refusal = KindRefusal(head, &layout);
  if (!layout.refusal.empty()) return layout;
  if (head[1] == 0) layout.mapFirst = layout.mapLength = layout.mapBits = 0;  // fields unused

  std::int64_t dataEnd = fileBytes;
  const int attributesType = ExtensionAttributesType(read, fileBytes, &dataEnd);
  layout.alpha = HasAlphaField(layout) ? AlphaOf(head[17], attributesType) : TgaAlpha::None;
  // A map beside true-colour or grey pixels is passed over, whatever its entries.
  const std::int64_t mapBytes = std::int64_t{layout.mapLength} * BytesOf(layout.mapBits);
  const std::int64_t pixelBytes = BytesOf(layout.pixelBits);
  const std::int64_t pixels = layout.width * layout.height;
  // Run-length packets hold 1 to 128 pixels after a byte: all of one value, or each its own.
  const std::int64_t least =
      layout.runLength ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
  const std::int64_t most = layout.runLength ? pixels * (1 + pixelBytes) : pixels * pixelBytes;
  const std::int64_t available = dataEnd - layout.mapOffset;
  if (available < mapBytes + least) {
    layout.refusal = CutShort;
    return layout;
  }
  layout.dataBytes = std::min(available, mapBytes + most);
  return layout;
}

bool DecodeTgaImage(const TgaLayout& layout, const TgaReader& read, std::uint32_t* pixels,
                    std::int64_t rowPixels, std::string* failure) {
  if (!layout.sized || !layout.refusal.empty()) {
    *failure = "the TGA file is not decoded";
    return false;
  }
  const char* const PastTheEnd = "TGA pixels run past the end of the file";
  Source source(read, layout.mapOffset, layout.dataBytes);
  const bool mapped = layout.pixels == TgaPixels::ColourMapped;
  const int mapEntryBytes = BytesOf(layout.mapBits);
  std::vector<std::uint32_t> map;
  if (mapped) {
    map.resize(static_cast<size_t>(layout.mapLength));
    for (std::uint32_t& entry : map) {
      const unsigned char* p = source.Take(mapEntryBytes);
      if (!p) {
        *failure = PastTheEnd;
        return false;
      }
      entry = Colour(p, layout.mapBits, false, layout.alpha);
    }
  } else if (!source.Skip(std::int64_t{layout.mapLength} * mapEntryBytes)) {
    *failure = PastTheEnd;
    return false;
  }
  const int pixelBytes = BytesOf(layout.pixelBits);
  Placer placer(layout, pixels, rowPixels);
  std::uint32_t colours[ChunkPixels];
  while (placer.left() > 0) {
    // Plain pixels are taken ChunkPixels at a time; a run-length packet holds 1 to 128 pixels,
    // all of one colour or each its own, and may run on into the next row. One running past the
    // last pixel stops at it.
    std::int64_t count = std::min<std::int64_t>(ChunkPixels, placer.left());
    bool repeated = false;
    if (layout.runLength) {
      const unsigned char* packet = source.Take(1);
      if (!packet) {
        *failure = PastTheEnd;
        return false;
      }
      repeated = *packet & 0x80;
      count = std::min<std::int64_t>((*packet & 0x7F) + 1, placer.left());
    }
    const int given = repeated ? 1 : static_cast<int>(count);
    const unsigned char* p = source.Take(given * pixelBytes);
    if (!p) {
      *failure = PastTheEnd;
      return false;
    }
    if (!ColoursOf(layout, map, p, given, colours)) {
      *failure = "a TGA colour index is outside the colour map";
      return false;
    }
    if (repeated)
      placer.Put(count, [&colours](std::int64_t) { return colours[0]; });
    else
      placer.Put(count, [&colours](std::int64_t i) { return colours[i]; });
  }
  return true;
}

PictureHeader ReadTgaPictureHeader(std::FILE* file) {
  PictureHeader header;
  header.format = PictureFormat::Tga;
  const std::int64_t fileBytes = OpenFileBytes(file);
  const TgaReader read = [file](std::int64_t offset, unsigned char* out, std::int64_t count) {
    return offset >= 0 && offset <= LONG_MAX &&
           std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(out, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count);
  };
  const TgaLayout layout = ReadTgaLayout(read, fileBytes);
  if (!layout.sized) return header;
  header.sized = true;
  header.width = layout.width;
  header.height = layout.height;
  header.workBytes = TgaWorkBytes;
  header.refusal = layout.refusal;
  return header;
}
