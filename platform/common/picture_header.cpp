// Picture headers: a few reads and seeks per file, never the pixel data. Each reader finds the
// size the way the format's decoder does, or reports no size where the decoder could go on to
// another one.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/common/dds_picture.h"
#include "platform/picture_size.h"

namespace {

// JPEG segments looked at before the first scan, and bytes between markers skipped (libjpeg
// skips any number; a file with more is not read).
constexpr int MaxJpegSegments = 1024;
constexpr long MaxJpegSkippedBytes = 1 << 20;
// GIF extension blocks looked at before the first image descriptor.
constexpr int MaxGifBlocks = 4096;
// Entries of a TIFF directory; libtiff refuses directories with more.
constexpr std::uint64_t MaxTiffEntries = 4096;
constexpr std::int64_t MaxWorkBytes = std::int64_t{1} << 62;
constexpr std::int64_t MaxSide = 0xFFFFFFFF;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadAt(std::FILE* file, std::uint64_t offset, unsigned char* out, size_t count) {
  return offset <= static_cast<std::uint64_t>(LONG_MAX) &&
         std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(out, 1, count, file) == count;
}

std::uint64_t Big(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

std::uint64_t Little(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

std::uint64_t Read(const unsigned char* p, int n, bool bigEndian) {
  return bigEndian ? Big(p, n) : Little(p, n);
}

// a x b for non-negative factors, saturating at MaxWorkBytes.
std::int64_t Times(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) || product > MaxWorkBytes ? MaxWorkBytes : product;
}

PictureHeader Sized(PictureFormat format, std::uint64_t width, std::uint64_t height,
                    std::int64_t workBytes = 0) {
  PictureHeader header;
  header.format = format;
  header.sized = true;
  header.width = static_cast<std::int64_t>(std::min<std::uint64_t>(width, MaxSide));
  header.height = static_cast<std::int64_t>(std::min<std::uint64_t>(height, MaxSide));
  header.workBytes = workBytes;
  return header;
}

PictureHeader Unsized(PictureFormat format) {
  PictureHeader header;
  header.format = format;
  return header;
}

// Signature, then the IHDR chunk, which libpng requires first: length, "IHDR", width, height.
PictureHeader PngHeader(const unsigned char* head, size_t got) {
  if (got < 24 || std::memcmp(head + 12, "IHDR", 4) != 0) return Unsized(PictureFormat::Png);
  return Sized(PictureFormat::Png, Big(head + 16, 4), Big(head + 20, 4));
}

bool IsJpegFrameMarker(int marker) {
  // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers with a length field that libjpeg skips or reads before the first scan: DHT, DAC, DQT,
// DNL, DRI, APPn, COM. It stops at any other.
bool IsJpegTableMarker(int marker) {
  return marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDC || marker == 0xDD ||
         (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// The next marker code after the current position, found as libjpeg finds it: bytes other than
// 0xFF are skipped, then fill bytes; 0xFF 0x00 is no marker. -1 at the end of the file.
int NextJpegMarker(std::FILE* file, long* skipped) {
  for (;;) {
    int c = std::getc(file);
    while (c != 0xFF) {
      if (c == EOF || ++*skipped > MaxJpegSkippedBytes) return -1;
      c = std::getc(file);
    }
    while (c == 0xFF) c = std::getc(file);
    if (c != 0) return c;  // EOF too
  }
}

// The first frame header (precision, height, width, components) and the first scan header after
// it, which tells whether libjpeg keeps every coefficient of the picture: for a progressive frame,
// or a first scan without every component.
PictureHeader JpegHeader(std::FILE* file) {
  const PictureHeader none = Unsized(PictureFormat::Jpeg);
  if (std::fseek(file, 2, SEEK_SET) != 0) return none;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  int components = 0;  // 0 until the frame header
  bool progressive = false;
  long skipped = 0;
  unsigned char segment[6];
  for (int i = 0; i < MaxJpegSegments; ++i) {
    const int marker = NextJpegMarker(file, &skipped);
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length field
    const bool frame = IsJpegFrameMarker(marker);
    if (!frame && marker != 0xDA && !IsJpegTableMarker(marker)) return none;
    if (std::fread(segment, 1, 2, file) != 2) return none;
    const long length = static_cast<long>(Big(segment, 2));
    if (frame) {
      if (components > 0 || length < 8 || std::fread(segment, 1, 6, file) != 6) return none;
      height = Big(segment + 1, 2);
      width = Big(segment + 3, 2);
      components = segment[5];
      if (components == 0) return none;
      progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      if (std::fseek(file, length - 8, SEEK_CUR) != 0) return none;
    } else if (marker == 0xDA) {
      if (components == 0 || length < 3 || std::fread(segment, 1, 1, file) != 1) return none;
      if (!progressive && segment[0] >= components)
        return Sized(PictureFormat::Jpeg, width, height);
      // Two bytes a coefficient, in whole blocks of the largest sampling factor.
      const auto round = [](std::uint64_t side) {
        return static_cast<std::int64_t>((side + 31) / 32 * 32);
      };
      const std::int64_t coefficients = Times(Times(2 * components, round(width)), round(height));
      return Sized(PictureFormat::Jpeg, width, height, coefficients);
    } else if (length < 2 || std::fseek(file, length - 2, SEEK_CUR) != 0) {
      return none;
    }
  }
  return none;
}

// File header, then the DIB header: OS/2 core (16-bit sides) or Windows (32-bit, height signed).
PictureHeader BmpHeader(const unsigned char* head, size_t got) {
  const std::uint64_t dibSize = Little(head + 14, 4);
  if (got < 26 || dibSize < 12 || (dibSize > 12 && dibSize < 16))
    return Unsized(PictureFormat::Bmp);
  if (dibSize == 12) return Sized(PictureFormat::Bmp, Little(head + 18, 2), Little(head + 20, 2));
  const auto w = static_cast<std::int32_t>(Little(head + 18, 4));
  const auto h = static_cast<std::int32_t>(Little(head + 22, 4));
  // A negative height means top-down rows.
  return Sized(PictureFormat::Bmp, w < 0 ? -std::int64_t{w} : w, h < 0 ? -std::int64_t{h} : h);
}

// SDL_image decodes the first image whose descriptor and LZW code size it can read, skipping
// extension blocks before it; an image with no pixels or a code size above 12 would send it on
// to a later image, so such a file has no size here. The logical screen bounds the size too.
PictureHeader GifHeader(std::FILE* file, const unsigned char* head, size_t got) {
  const PictureHeader none = Unsized(PictureFormat::Gif);
  if (got < 13) return none;
  std::uint64_t offset = 13;
  if (head[10] & 0x80) offset += 3u << ((head[10] & 0x07) + 1);  // global colour table
  unsigned char block[10];
  for (int i = 0; i < MaxGifBlocks; ++i) {
    if (!ReadAt(file, offset, block, 1)) return none;
    if (block[0] == 0x2C) {
      if (!ReadAt(file, offset, block, 10)) return none;
      const std::uint64_t width = Little(block + 5, 2);
      const std::uint64_t height = Little(block + 7, 2);
      offset += 10;
      if (block[9] & 0x80) offset += 3u << ((block[9] & 0x07) + 1);  // local colour table
      if (width == 0 || height == 0 || !ReadAt(file, offset, block, 1) || block[0] > 12)
        return none;
      return Sized(PictureFormat::Gif, std::max(width, Little(head + 6, 2)),
                   std::max(height, Little(head + 8, 2)));
    }
    if (block[0] != 0x21) return none;
    offset += 2;  // introducer and label, then data sub-blocks up to an empty one
    for (;;) {
      if (!ReadAt(file, offset, block, 1)) return none;
      offset += 1 + block[0];
      if (block[0] == 0) break;
    }
  }
  return none;
}

// The value of a TIFF directory entry as libtiff reads a count-1 integer tag: any integer type
// with a non-negative value held in the entry itself; -1 for anything else (libtiff fails on it).
std::int64_t TiffValue(const unsigned char* entry, bool bigTiff, bool bigEndian) {
  const std::uint64_t type = Read(entry + 2, 2, bigEndian);
  const std::uint64_t count = Read(entry + 4, bigTiff ? 8 : 4, bigEndian);
  const unsigned char* value = entry + (bigTiff ? 12 : 8);
  // The value of n bytes; -1 when signed and negative.
  auto number = [&](int n, bool isSigned) -> std::int64_t {
    const std::uint64_t v = Read(value, n, bigEndian);
    if (isSigned && (v >> (8 * n - 1) & 1)) return -1;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(v, MaxSide));
  };
  if (count != 1) return -1;
  switch (type) {
    case 1:  // BYTE, SBYTE
    case 6:
      return number(1, type == 6);
    case 3:  // SHORT, SSHORT
    case 8:
      return number(2, type == 8);
    case 4:   // LONG, SLONG, IFD
    case 9:
    case 13:
      return number(4, type == 9);
    case 16:  // LONG8, SLONG8 and IFD8 are held in the entry only in BigTIFF
    case 17:
    case 18:
      return bigTiff ? number(8, type == 17) : -1;
    default:
      return -1;
  }
}

// The first directory of a classic TIFF or a BigTIFF: ImageWidth, ImageLength, SamplesPerPixel,
// TileWidth and TileLength, each the largest of its entries (libtiff keeps the last). The
// decoder reads whole strips or tiles of up to 16-bit samples, a strip at most the picture.
PictureHeader TiffHeader(std::FILE* file, const unsigned char* head, size_t got) {
  const PictureHeader none = Unsized(PictureFormat::Tiff);
  const bool bigEndian = head[0] == 'M';
  auto read = [bigEndian](const unsigned char* p, int n) { return Read(p, n, bigEndian); };
  const bool bigTiff = read(head + 2, 2) == 43;
  if (bigTiff && (got < 16 || read(head + 4, 2) != 8 || read(head + 6, 2) != 0)) return none;
  const std::uint64_t directory = bigTiff ? read(head + 8, 8) : read(head + 4, 4);
  const int countBytes = bigTiff ? 8 : 2;
  const size_t entryBytes = bigTiff ? 20 : 12;
  unsigned char countField[8];
  if (!ReadAt(file, directory, countField, countBytes)) return none;
  const std::uint64_t count = read(countField, countBytes);
  if (count > MaxTiffEntries) return none;
  std::vector<unsigned char> entries(count * entryBytes);
  if (!ReadAt(file, directory + countBytes, entries.data(), entries.size())) return none;
  std::int64_t width = -1;
  std::int64_t height = -1;
  std::int64_t samples = 1;
  std::int64_t tileWidth = 0;
  std::int64_t tileLength = 0;
  for (size_t at = 0; at < entries.size(); at += entryBytes) {
    const unsigned char* entry = &entries[at];
    const std::uint64_t tag = read(entry, 2);
    std::int64_t* field = tag == 256 ? &width : tag == 257 ? &height : tag == 277 ? &samples
                        : tag == 322 ? &tileWidth : tag == 323 ? &tileLength : nullptr;
    if (!field) continue;
    const std::int64_t value = TiffValue(entry, bigTiff, bigEndian);
    if (value < 0) return none;
    *field = std::max(*field, value);
  }
  if (width < 0 || height < 0) return none;
  const std::int64_t strip = std::max(Times(width, height), Times(tileWidth, tileLength));
  return Sized(PictureFormat::Tiff, width, height, Times(Times(strip, samples), 2));
}

// "RIFF", size, "WEBP", then the first chunk, which SDL_image requires to be VP8, VP8L or VP8X:
// libwebp takes the VP8X canvas, else the size in the VP8 key frame or VP8L header.
PictureHeader WebpHeader(const unsigned char* head, size_t got) {
  const PictureHeader none = Unsized(PictureFormat::Webp);
  const unsigned char* data = head + 20;
  if (got >= 30 && std::memcmp(head + 12, "VP8 ", 4) == 0) {
    if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return none;
    return Sized(PictureFormat::Webp, Little(data + 6, 2) & 0x3FFF, Little(data + 8, 2) & 0x3FFF);
  }
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  if (got >= 25 && std::memcmp(head + 12, "VP8L", 4) == 0 && data[0] == 0x2F) {
    const std::uint64_t bits = Little(data + 1, 4);
    width = (bits & 0x3FFF) + 1;
    height = (bits >> 14 & 0x3FFF) + 1;
  } else if (got >= 30 && std::memcmp(head + 12, "VP8X", 4) == 0) {
    width = Little(data + 4, 3) + 1;
    height = Little(data + 7, 3) + 1;
  } else {
    return none;
  }
  // Lossless pictures are decoded whole into ARGB first.
  const auto pixels = static_cast<std::int64_t>(width * height);
  return Sized(PictureFormat::Webp, width, height, Times(pixels, 4));
}

bool HasTgaExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".tga";
}

}  // namespace

PictureHeader ReadPictureHeader(std::FILE* file, const std::string& name) {
  unsigned char head[32] = {};
  if (std::fseek(file, 0, SEEK_SET) != 0) return {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  static const unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 8 && std::memcmp(head, PngSignature, 8) == 0) return PngHeader(head, got);
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return JpegHeader(file);
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') return BmpHeader(head, got);
  if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
    return GifHeader(file, head, got);
  if (got >= 4 && std::memcmp(head, "qoif", 4) == 0) {
    if (got < 12) return Unsized(PictureFormat::Qoi);
    return Sized(PictureFormat::Qoi, Big(head + 4, 4), Big(head + 8, 4));
  }
  if (got >= 4 && (std::memcmp(head, "II", 2) == 0 || std::memcmp(head, "MM", 2) == 0)) {
    const std::uint64_t version = Read(head + 2, 2, head[0] == 'M');
    if (version == 42 || version == 43)
      return got >= 8 ? TiffHeader(file, head, got) : Unsized(PictureFormat::Tiff);
  }
  if (got >= 4 && std::memcmp(head, "DDS ", 4) == 0) return ReadDdsPictureHeader(file);
  if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
    return WebpHeader(head, got);
  if (HasTgaExtension(name)) {
    if (got < 18) return Unsized(PictureFormat::Tga);
    return Sized(PictureFormat::Tga, Little(head + 12, 2), Little(head + 14, 2));
  }
  return {};
}

PictureHeader ReadPictureHeaderFile(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  return file ? ReadPictureHeader(file.get(), path) : PictureHeader{};
}
