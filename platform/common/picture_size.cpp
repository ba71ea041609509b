// Picture sizes from file headers: a few reads and seeks per file, never the pixel data.
#include "platform/picture_size.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// JPEG files put APPn and table segments before the frame header; this many are looked at.
constexpr int MaxJpegSegments = 1024;
// GIF extension blocks looked at before the first image descriptor.
constexpr int MaxGifBlocks = 4096;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadAt(std::FILE* file, long offset, unsigned char* out, size_t count) {
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
}

std::uint32_t Big(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

std::uint32_t Little(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

bool Found(std::int64_t w, std::int64_t h, std::int64_t* width, std::int64_t* height) {
  *width = w;
  *height = h;
  return true;
}

// Signature, then the IHDR chunk: length, "IHDR", width, height (big-endian).
bool PngSize(const unsigned char* head, std::int64_t* width, std::int64_t* height) {
  if (std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  return Found(Big(head + 16, 4), Big(head + 20, 4), width, height);
}

bool IsJpegFrameMarker(unsigned char marker) {
  // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments after SOI to the first frame header: precision, height, width.
bool JpegSize(std::FILE* file, std::int64_t* width, std::int64_t* height) {
  long offset = 2;
  unsigned char segment[9];
  for (int i = 0; i < MaxJpegSegments; ++i) {
    if (!ReadAt(file, offset, segment, 2) || segment[0] != 0xFF) return false;
    const unsigned char marker = segment[1];
    if (marker == 0xFF) {  // fill byte
      ++offset;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      offset += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image or scan before a frame
    if (!ReadAt(file, offset, segment, IsJpegFrameMarker(marker) ? 9 : 4)) return false;
    if (IsJpegFrameMarker(marker)) return Found(Big(segment + 7, 2), Big(segment + 5, 2), width, height);
    const long length = static_cast<long>(Big(segment + 2, 2));
    if (length < 2) return false;
    offset += 2 + length;
  }
  return false;
}

// File header, then the DIB header: OS/2 core (16-bit sides) or Windows (32-bit, height signed).
bool BmpSize(const unsigned char* head, std::int64_t* width, std::int64_t* height) {
  const std::uint32_t dibSize = Little(head + 14, 4);
  if (dibSize == 12) return Found(Little(head + 18, 2), Little(head + 20, 2), width, height);
  if (dibSize < 16) return false;
  const auto w = static_cast<std::int32_t>(Little(head + 18, 4));
  const auto h = static_cast<std::int32_t>(Little(head + 22, 4));
  // A negative height means top-down rows.
  return Found(w < 0 ? -std::int64_t{w} : w, h < 0 ? -std::int64_t{h} : h, width, height);
}

// The frame that is decoded is the first image descriptor's, which may exceed the logical screen.
bool GifSize(std::FILE* file, const unsigned char* head, std::int64_t* width, std::int64_t* height) {
  long offset = 13;
  if (head[10] & 0x80) offset += 3L << ((head[10] & 0x07) + 1);  // global colour table
  unsigned char block[10];
  for (int i = 0; i < MaxGifBlocks; ++i) {
    if (!ReadAt(file, offset, block, 1)) return false;
    if (block[0] == 0x2C) {
      if (!ReadAt(file, offset, block, 10)) return false;
      return Found(Little(block + 5, 2), Little(block + 7, 2), width, height);
    }
    if (block[0] != 0x21) return false;
    offset += 2;  // introducer and label, then data sub-blocks up to an empty one
    for (;;) {
      if (!ReadAt(file, offset, block, 1)) return false;
      offset += 1 + block[0];
      if (block[0] == 0) break;
    }
  }
  return false;
}

// Classic TIFF: the first directory's ImageWidth (256) and ImageLength (257), SHORT or LONG.
bool TiffSize(std::FILE* file, const unsigned char* head, std::int64_t* width, std::int64_t* height) {
  const bool big = head[0] == 'M';
  auto read = [big](const unsigned char* p, int n) { return big ? Big(p, n) : Little(p, n); };
  const long directory = static_cast<long>(read(head + 4, 4));
  unsigned char entry[12];
  if (!ReadAt(file, directory, entry, 2)) return false;
  const std::uint32_t count = read(entry, 2);
  std::int64_t w = -1;
  std::int64_t h = -1;
  for (std::uint32_t i = 0; i < count && (w < 0 || h < 0); ++i) {
    if (!ReadAt(file, directory + 2 + 12 * static_cast<long>(i), entry, 12)) return false;
    const std::uint32_t tag = read(entry, 2);
    const std::uint32_t type = read(entry + 2, 2);
    if (tag != 256 && tag != 257) continue;
    std::int64_t value = -1;
    if (type == 3) value = read(entry + 8, 2);
    if (type == 4) value = read(entry + 8, 4);
    (tag == 256 ? w : h) = value;
  }
  return w >= 0 && h >= 0 && Found(w, h, width, height);
}

bool HasTgaExtension(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".tga";
}

}  // namespace

bool ReadPictureHeaderSize(const std::string& path, std::int64_t* width, std::int64_t* height) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  unsigned char head[26] = {};
  const size_t got = std::fread(head, 1, sizeof head, file.get());
  static const unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 24 && std::memcmp(head, PngSignature, 8) == 0) return PngSize(head, width, height);
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
    return JpegSize(file.get(), width, height);
  if (got >= 26 && head[0] == 'B' && head[1] == 'M') return BmpSize(head, width, height);
  if (got >= 13 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
    return GifSize(file.get(), head, width, height);
  if (got >= 12 && std::memcmp(head, "qoif", 4) == 0)
    return Found(Big(head + 4, 4), Big(head + 8, 4), width, height);
  if (got >= 8 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0))
    return TiffSize(file.get(), head, width, height);
  if (got >= 18 && HasTgaExtension(path))
    return Found(Little(head + 12, 2), Little(head + 14, 2), width, height);
  return false;
}

std::string PictureSizeRefusal(std::int64_t width, std::int64_t height, int maxWidth, int maxHeight) {
  char reason[160];
  if (width > maxWidth || height > maxHeight) {
    std::snprintf(reason, sizeof reason,
                  "declares %lld x %lld pixels, more than the largest texture (%d x %d)",
                  static_cast<long long>(width), static_cast<long long>(height), maxWidth, maxHeight);
    return reason;
  }
  if (width * height > MaxPicturePixels) {
    std::snprintf(reason, sizeof reason, "declares %lld x %lld pixels, more than %lld pixels",
                  static_cast<long long>(width), static_cast<long long>(height),
                  static_cast<long long>(MaxPicturePixels));
    return reason;
  }
  return {};
}

std::string RefusedPictureLogLine(const std::string& path, const std::string& refusal) {
  return "Picture \"" + path + "\" not loaded: it " + refusal;
}
