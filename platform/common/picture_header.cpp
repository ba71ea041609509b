// Picture headers: reads and seeks over a file's headers (every chunk header of a PNG, the first
// directory of a TIFF), never the pixel data. Each reader finds the size the way the format's
// decoder does, and what else the decoder may hold besides the pixels.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/bounded_math.h"
#include "platform/common/dds_picture.h"
#include "platform/common/jpeg_scan_limits.h"
#include "platform/picture_size.h"

namespace {

// JPEG segments looked at before the first scan, and bytes between markers skipped (libjpeg
// skips any number; a file with more is not read).
constexpr int MaxJpegSegments = 1024;
constexpr long MaxJpegSkippedBytes = 1 << 20;
// Entries of a TIFF directory; libtiff refuses directories with more.
constexpr std::uint64_t MaxTiffEntries = 4096;
constexpr std::int64_t MaxWorkBytes = std::int64_t{1} << 62;
// What libpng inflates at most for one compressed chunk (zTXt, iTXt, iCCP): its default limit on
// a chunk's memory. Deflate expands a byte into at most 1032.
constexpr std::int64_t MaxPngInflatedBytes = 8000000;
constexpr std::int64_t DeflateMaxRatio = 1032;
// Bytes of TIFF strip or tile byte counts read for the largest one; beyond it the largest is
// taken as the most libtiff reads for a strip.
constexpr std::uint64_t MaxTiffCountBytes = std::uint64_t{1} << 26;
constexpr std::int64_t MaxSide = 0xFFFFFFFF;
// What a PNG or JPEG decoder holds whatever the picture's size: its structures and tables, zlib's
// window.
constexpr std::int64_t DecoderFixedBytes = 64 << 10;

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

std::int64_t Times(std::int64_t a, std::int64_t b) { return SaturatingProduct(a, b, MaxWorkBytes); }
std::int64_t Plus(std::int64_t a, std::int64_t b) { return SaturatingSum(a, b, MaxWorkBytes); }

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

// What libpng may hold for the chunks of a PNG other than its header and image data, found by
// walking the chunk headers up to the end of the image data, after which the decoder reads
// nothing: a chunk read into memory and kept (twice its length), and for zTXt, iTXt and iCCP twice
// what it inflates to as well. A length above 2^31 - 1 stops libpng, and the walk. False when a
// chunk before the image data, or an image data chunk, runs past the file's end; the file may end
// or be cut anywhere after the last image data chunk.
bool WalkPngChunks(std::FILE* file, std::int64_t* bytes) {
  std::uint64_t offset = 8;
  unsigned char chunk[8];
  auto is = [&chunk](const char* type) { return std::memcmp(chunk + 4, type, 4) == 0; };
  bool imageData = false;  // an IDAT chunk was seen
  for (;;) {
    if (!ReadAt(file, offset, chunk, sizeof chunk)) return imageData;
    const auto length = static_cast<std::int64_t>(Big(chunk, 4));
    if (length > 0x7FFFFFFF || is("IEND") || (imageData && !is("IDAT"))) return true;
    unsigned char crc[4];
    if (!ReadAt(file, offset + 8 + static_cast<std::uint64_t>(length), crc, sizeof crc))
      return false;
    imageData = imageData || is("IDAT");
    if (!is("IHDR") && !is("IDAT")) *bytes = Plus(*bytes, 2 * length);
    if (is("zTXt") || is("iTXt") || is("iCCP"))
      *bytes = Plus(*bytes, 2 * std::min(MaxPngInflatedBytes, length * DeflateMaxRatio));
    offset += 12 + static_cast<std::uint64_t>(length);
  }
}

// What the PNG decoder holds besides the pixels and the chunks: libpng's two rows of up to 8 bytes
// a pixel, a row pointer for each row, zlib's window and the two decoders' own structures.
std::int64_t PngRowBytes(std::uint64_t width, std::uint64_t height) {
  const auto w = static_cast<std::int64_t>(std::min<std::uint64_t>(width, MaxSide));
  const auto h = static_cast<std::int64_t>(std::min<std::uint64_t>(height, MaxSide));
  return Plus(Plus(Times(16, w + 8), Times(8, h)), DecoderFixedBytes);
}

// Signature, then the IHDR chunk, which libpng requires first: length, "IHDR", width, height.
PictureHeader PngHeader(std::FILE* file, const unsigned char* head, size_t got) {
  if (got < 24 || std::memcmp(head + 12, "IHDR", 4) != 0) return Unsized(PictureFormat::Png);
  std::int64_t chunkBytes = 0;
  const bool whole = WalkPngChunks(file, &chunkBytes);
  const std::uint64_t width = Big(head + 16, 4);
  const std::uint64_t height = Big(head + 20, 4);
  PictureHeader header = Sized(PictureFormat::Png, width, height,
                               Plus(chunkBytes, PngRowBytes(width, height)));
  if (!whole) header.refusal = "is cut short: a chunk runs past the end of the file";
  return header;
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

// A JPEG file read forward through a buffer, for the walk over its entropy-coded data.
struct JpegBytes {
  std::FILE* file;
  unsigned char buffer[1 << 16];
  size_t at = 0;
  size_t end = 0;

  bool Fill() {
    at = 0;
    end = std::fread(buffer, 1, sizeof buffer, file);
    return end > 0;
  }
  int Get() { return at < end || Fill() ? buffer[at++] : -1; }
  bool Skip(std::uint64_t count) {
    while (count > end - at) {
      count -= end - at;
      if (!Fill()) return false;
    }
    at += static_cast<size_t>(count);
    return true;
  }
  // The next marker after entropy-coded data, as libjpeg finds it (0xFF 0x00 and restart markers
  // are data); -1 at the end of the file.
  int Marker() {
    for (;;) {
      const void* ff = at < end ? std::memchr(buffer + at, 0xFF, end - at) : nullptr;
      if (!ff) {
        if (!Fill()) return -1;
        continue;
      }
      at = static_cast<size_t>(static_cast<const unsigned char*>(ff) - buffer) + 1;
      int c = Get();
      while (c == 0xFF) c = Get();
      if (c != 0 && (c < 0xD0 || c > 0xD7)) return c;
    }
  }
};

// A frame component: its identifier and the blocks libjpeg decodes of it.
struct JpegComponent {
  int id;
  std::int64_t blocks;
};

// The blocks of the components of a scan whose header (after its length) is scan.
std::int64_t JpegScanBlocks(const unsigned char* scan, size_t bytes,
                            const std::vector<JpegComponent>& components) {
  std::int64_t blocks = 0;
  for (size_t i = 0; i < scan[0] && 2 + 2 * i <= bytes; ++i)
    for (const JpegComponent& c : components)
      if (c.id == scan[1 + 2 * i]) blocks += c.blocks;
  return blocks;
}

// Why the scans of a JPEG, from just after the first scan's header, ask too much of libjpeg (see
// jpeg_scan_limits.h), reading each byte of the file once; empty when they do not, or when the
// walk stops where libjpeg would (the end of the file, an end marker or a marker it does not
// expect between scans).
std::string JpegScanRefusal(std::FILE* file, std::int64_t firstScanBlocks,
                            const std::vector<JpegComponent>& components) {
  std::int64_t frameBlocks = 0;
  for (const JpegComponent& c : components) frameBlocks += c.blocks;
  const long long blockLimit = JpegScanBlockLimit(frameBlocks);
  auto bytes = std::make_unique<JpegBytes>();
  bytes->file = file;
  int scans = 1;
  std::int64_t visits = firstScanBlocks;
  unsigned char scan[256];
  for (;;) {
    if (scans > MaxJpegScans) return "has more than " + std::to_string(MaxJpegScans) + " JPEG scans";
    if (visits > blockLimit)
      return "has JPEG scans visiting more than " + std::to_string(blockLimit) + " blocks";
    int marker = bytes->Marker();
    while (marker != 0xDA) {
      if (!IsJpegTableMarker(marker)) return {};  // EOI, the file's end, or what libjpeg refuses
      const int high = bytes->Get();
      const int low = bytes->Get();
      if (low < 0 || (high << 8 | low) < 2 || !bytes->Skip((high << 8 | low) - 2)) return {};
      marker = bytes->Marker();
    }
    const int high = bytes->Get();
    const int low = bytes->Get();
    const int length = high << 8 | low;
    if (low < 0 || length < 3 || length - 2 > static_cast<int>(sizeof scan)) return {};
    for (int i = 0; i < length - 2; ++i) {
      const int c = bytes->Get();
      if (c < 0) return {};
      scan[i] = static_cast<unsigned char>(c);
    }
    ++scans;
    visits += JpegScanBlocks(scan, static_cast<size_t>(length - 2), components);
  }
}

// The first frame header (precision, height, width, components) and the first scan header after
// it, which tells whether libjpeg keeps every coefficient of the picture: for a progressive frame,
// or a first scan without every component; then the later scans, which libjpeg decodes at a cost
// the header's refusal bounds.
PictureHeader JpegHeader(std::FILE* file) {
  const PictureHeader none = Unsized(PictureFormat::Jpeg);
  if (std::fseek(file, 2, SEEK_SET) != 0) return none;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  int components = 0;  // 0 until the frame header
  bool progressive = false;
  long skipped = 0;
  unsigned char segment[6];
  unsigned char specs[255 * 3];  // identifier, sampling factors and table of each component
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
      if (components == 0 || length < 8 + 3 * components ||
          std::fread(specs, 3, static_cast<size_t>(components), file) !=
              static_cast<size_t>(components))
        return none;
      progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      if (std::fseek(file, length - 8 - 3 * components, SEEK_CUR) != 0) return none;
    } else if (marker == 0xDA) {
      unsigned char scan[256];
      if (components == 0 || length < 3 || length - 2 > static_cast<long>(sizeof scan) ||
          std::fread(scan, 1, static_cast<size_t>(length - 2), file) !=
              static_cast<size_t>(length - 2))
        return none;
      // Two bytes a coefficient, in whole blocks of the largest sampling factor.
      const auto round = [](std::uint64_t side) {
        return static_cast<std::int64_t>((side + 31) / 32 * 32);
      };
      // libjpeg's sample rows: per component up to 4 x 12 rows around a block row and 4 upsampled
      // rows, and its tables.
      const std::int64_t rows = Plus(Times(64 * components, round(width)), DecoderFixedBytes);
      const std::int64_t coefficients = Times(Times(2 * components, round(width)), round(height));
      PictureHeader header =
          !progressive && scan[0] >= components
              ? Sized(PictureFormat::Jpeg, width, height, rows)
              : Sized(PictureFormat::Jpeg, width, height, Plus(coefficients, rows));
      // The blocks of each component, as libjpeg counts them: its sampled size in whole blocks.
      int maxH = 1;
      int maxV = 1;
      for (int c = 0; c < components; ++c) {
        maxH = std::max(maxH, specs[3 * c + 1] >> 4);
        maxV = std::max(maxV, specs[3 * c + 1] & 15);
      }
      std::vector<JpegComponent> parts;
      for (int c = 0; c < components; ++c) {
        const auto side = [](std::uint64_t pixels, int factor, int most) {
          return static_cast<std::int64_t>((pixels * factor + 8 * most - 1) / (8 * most));
        };
        parts.push_back({specs[3 * c], Times(side(width, specs[3 * c + 1] >> 4, maxH),
                                             side(height, specs[3 * c + 1] & 15, maxV))});
      }
      header.refusal = JpegScanRefusal(
          file, JpegScanBlocks(scan, static_cast<size_t>(length - 2), parts), parts);
      return header;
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

// Bytes of one value of a TIFF field type; 8 for a type libtiff does not know.
std::int64_t TiffTypeBytes(std::uint64_t type) {
  switch (type) {
    case 1:  // BYTE, ASCII, SBYTE, UNDEFINED
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:  // SHORT, SSHORT
    case 8:
      return 2;
    case 4:  // LONG, SLONG, FLOAT, IFD
    case 9:
    case 11:
    case 13:
      return 4;
    default:  // RATIONAL, SRATIONAL, DOUBLE, LONG8, SLONG8, IFD8
      return 8;
  }
}

// Compressions libtiff decodes holding no more than the strip or tile it decodes: none, CCITT
// (RLE, group 3, group 4, RLEW), LZW, JPEG, deflate (both codes) and PackBits. The others hand the
// data to libraries that allocate by what the data declares (JBIG) or are not bounded as well
// (old-style JPEG, LZMA, ZSTD, WebP, LERC ...).
bool IsBoundedTiffCompression(std::int64_t compression) {
  switch (compression) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 32771:
    case 5:
    case 7:
    case 8:
    case 32946:
    case 32773:
      return true;
    default:
      return false;
  }
}

// The largest value of a strip or tile byte count entry (SHORT, LONG or LONG8, held in the entry
// or at its offset); -1 when it cannot be read or holds more than MaxTiffCountBytes.
std::int64_t LargestTiffCount(std::FILE* file, const unsigned char* entry, bool bigTiff,
                              bool bigEndian) {
  const std::uint64_t type = Read(entry + 2, 2, bigEndian);
  const std::uint64_t count = Read(entry + 4, bigTiff ? 8 : 4, bigEndian);
  const unsigned size = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
  if (size == 0 || count > MaxTiffCountBytes / size) return -1;
  const unsigned fieldBytes = bigTiff ? 8 : 4;
  const unsigned char* field = entry + (bigTiff ? 12 : 8);
  std::uint64_t largest = 0;
  std::uint64_t left = count * size;
  if (left <= fieldBytes) {
    for (unsigned at = 0; at < left; at += size)
      largest = std::max(largest, Read(field + at, static_cast<int>(size), bigEndian));
    return static_cast<std::int64_t>(std::min<std::uint64_t>(largest, MaxWorkBytes));
  }
  std::uint64_t offset = Read(field, static_cast<int>(fieldBytes), bigEndian);
  unsigned char values[4096];
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<std::uint64_t>(sizeof values, left));
    if (!ReadAt(file, offset, values, n)) return -1;
    for (size_t at = 0; at < n; at += size)
      largest = std::max(largest, Read(values + at, static_cast<int>(size), bigEndian));
    offset += n;
    left -= n;
  }
  return static_cast<std::int64_t>(std::min<std::uint64_t>(largest, MaxWorkBytes));
}

// The first directory of a classic TIFF or a BigTIFF: ImageWidth, ImageLength, SamplesPerPixel,
// TileWidth and TileLength, each the largest of its entries (libtiff keeps the last), and the
// compression, refused unless bounded. libtiff holds besides the pixels:
// - every entry's values, private ones included: read, then kept (twice their bytes), the strip
//   and tile tables also as 64-bit numbers;
// - one decoded strip or tile of up to 16-bit samples, a strip at most the picture;
// - one strip or tile's raw bytes: the largest byte count, at most ten times the decoded strip
//   and 4 KB (libtiff's own limit, taken whole when the counts cannot be read).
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
  std::int64_t refusedCompression = -1;  // -1: none refused
  std::int64_t valueBytes = 0;
  std::int64_t largestRaw = -1;  // -1: no byte counts read
  bool countsUnreadable = false;
  for (size_t at = 0; at < entries.size(); at += entryBytes) {
    const unsigned char* entry = &entries[at];
    const std::uint64_t tag = read(entry, 2);
    const auto values = static_cast<std::int64_t>(
        std::min<std::uint64_t>(read(entry + 4, bigTiff ? 8 : 4), MaxWorkBytes));
    valueBytes = Plus(valueBytes, Times(Times(values, TiffTypeBytes(read(entry + 2, 2))), 2));
    const bool stripTable = tag == 273 || tag == 279 || tag == 324 || tag == 325;
    if (stripTable) valueBytes = Plus(valueBytes, Times(values, 8));
    if (tag == 279 || tag == 325) {
      const std::int64_t largest = LargestTiffCount(file, entry, bigTiff, bigEndian);
      if (largest < 0) countsUnreadable = true;
      largestRaw = std::max(largestRaw, largest);
    }
    if (tag == 259) {
      const std::int64_t compression = TiffValue(entry, bigTiff, bigEndian);
      if (compression < 0) return none;
      if (!IsBoundedTiffCompression(compression)) refusedCompression = compression;
      continue;
    }
    std::int64_t* field = tag == 256 ? &width : tag == 257 ? &height : tag == 277 ? &samples
                        : tag == 322 ? &tileWidth : tag == 323 ? &tileLength : nullptr;
    if (!field) continue;
    const std::int64_t value = TiffValue(entry, bigTiff, bigEndian);
    if (value < 0) return none;
    *field = std::max(*field, value);
  }
  if (width < 0 || height < 0) return none;
  const std::int64_t strip = std::max(Times(width, height), Times(tileWidth, tileLength));
  const std::int64_t decodedStrip = Times(Times(strip, samples), 2);
  const std::int64_t rawLimit = Plus(Times(decodedStrip, 10), 4096);
  const bool rawKnown = largestRaw >= 0 && !countsUnreadable;
  const std::int64_t raw = rawKnown ? std::min(largestRaw, rawLimit) : rawLimit;
  PictureHeader header = Sized(PictureFormat::Tiff, width, height,
                               Plus(Plus(decodedStrip, valueBytes), raw));
  if (refusedCompression >= 0) {
    header.refusal = "uses TIFF compression " + std::to_string(refusedCompression) +
                     ", which the viewer does not decode";
  }
  return header;
}

// The header: ID length, colour map type, image type, colour map (first, length, bits), origin,
// width, height, pixel bits. SDL_image's decoder never stops at the file's end: it decodes a file
// cut short to its whole size, spending the time of a full picture on a few bytes. So a file too
// short for its pixels is refused: the least they take is width x height pixels uncompressed, or
// for run-length types (9 to 11) a packet header and one pixel per 128 pixels.
PictureHeader TgaHeader(std::FILE* file, const unsigned char* head) {
  const std::uint64_t width = Little(head + 12, 2);
  const std::uint64_t height = Little(head + 14, 2);
  PictureHeader header = Sized(PictureFormat::Tga, width, height);
  const std::uint64_t pixelBytes = std::max<std::uint64_t>(1, (head[16] + 7u) / 8);
  const std::uint64_t pixels = width * height;
  const std::uint64_t data = head[2] >= 9 ? (pixels + 127) / 128 * (1 + pixelBytes)
                                          : pixels * pixelBytes;
  const std::uint64_t colourMap = head[1] != 0 ? Little(head + 5, 2) * ((head[7] + 7u) / 8) : 0;
  const std::uint64_t least = 18 + head[0] + colourMap + data;
  const std::int64_t fileBytes = OpenFileBytes(file);
  if (fileBytes < 0 || static_cast<std::uint64_t>(fileBytes) < least)
    header.refusal = "is cut short: its pixels run past the end of the file";
  return header;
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
  if (got >= 8 && std::memcmp(head, PngSignature, 8) == 0) return PngHeader(file, head, got);
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return JpegHeader(file);
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') return BmpHeader(head, got);
  if (got >= 4 && (std::memcmp(head, "II", 2) == 0 || std::memcmp(head, "MM", 2) == 0)) {
    const std::uint64_t version = Read(head + 2, 2, head[0] == 'M');
    if (version == 42 || version == 43)
      return got >= 8 ? TiffHeader(file, head, got) : Unsized(PictureFormat::Tiff);
  }
  if (got >= 4 && std::memcmp(head, "DDS ", 4) == 0) return ReadDdsPictureHeader(file);
  if (HasTgaExtension(name)) return got >= 18 ? TgaHeader(file, head) : Unsized(PictureFormat::Tga);
  return {};
}

PictureHeader ReadPictureHeaderFile(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  return file ? ReadPictureHeader(file.get(), path) : PictureHeader{};
}
