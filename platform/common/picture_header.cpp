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
#include "platform/common/tga_picture.h"
#include "platform/common/tiff_header.h"
#include "platform/picture_size.h"

namespace {

// JPEG segments looked at before the first scan, and bytes between markers skipped (libjpeg
// skips any number; a file with more is not read).
constexpr int MaxJpegSegments = 1024;
constexpr long MaxJpegSkippedBytes = 1 << 20;
constexpr std::int64_t MaxWorkBytes = std::int64_t{1} << 62;
// What libpng inflates at most for one compressed chunk (zTXt, iTXt, iCCP): its default limit on
// a chunk's memory. Deflate expands a byte into at most 1032.
constexpr std::int64_t MaxPngInflatedBytes = 8000000;
constexpr std::int64_t DeflateMaxRatio = 1032;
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
      return got >= 8 ? ReadTiffHeader(file, head, got) : Unsized(PictureFormat::Tiff);
  }
  if (got >= 4 && std::memcmp(head, "DDS ", 4) == 0) return ReadDdsPictureHeader(file);
  if (HasTgaExtension(name)) return ReadTgaPictureHeader(file);
  return {};
}

PictureHeader ReadPictureHeaderFile(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  return file ? ReadPictureHeader(file.get(), path) : PictureHeader{};
}
