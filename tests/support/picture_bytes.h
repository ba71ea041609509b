// Picture files made byte by byte, for the header reader and the loader's tests: each format's
// header with any declared size (what a decoder would allocate for), and for most formats a small
// whole picture of one colour that SDL_image decodes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<unsigned char>;

inline void PutBytes(Bytes& out, std::uint64_t v, int n, bool big) {
  for (int i = 0; i < n; ++i)
    out.push_back(static_cast<unsigned char>(v >> 8 * (big ? n - 1 - i : i)));
}
inline void PutBig(Bytes& out, std::uint64_t v, int n) { PutBytes(out, v, n, true); }
inline void PutLittle(Bytes& out, std::uint64_t v, int n) { PutBytes(out, v, n, false); }
inline void PutText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

inline Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

inline std::uint32_t Crc32(const unsigned char* data, size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void PutPngChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBig(out, data.size(), 4);
  const size_t start = out.size();
  PutText(out, type);
  out.insert(out.end(), data.begin(), data.end());
  PutBig(out, Crc32(&out[start], out.size() - start), 4);
}

struct PngChunk {
  const char* type;
  Bytes data;
};

// An RGBA PNG whose IHDR (checksum right) declares w x h, then the chunks given, with an empty
// image stream.
inline Bytes Png(std::uint32_t w, std::uint32_t h, const std::vector<PngChunk>& chunks = {}) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBig(header, w, 4);
  PutBig(header, h, 4);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutPngChunk(out, "IHDR", header);
  for (const PngChunk& chunk : chunks) PutPngChunk(out, chunk.type, chunk.data);
  PutPngChunk(out, "IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01});
  PutPngChunk(out, "IEND", {});
  return out;
}

// SOI, APP0 and a long APP1, fill bytes (and garbage, which libjpeg skips, when asked), a frame
// header of three components under marker sof, then a scan of scanComponents of them.
inline Bytes Jpeg(std::uint32_t w, std::uint32_t h, unsigned char sof = 0xC0,
                  int scanComponents = 3, bool garbage = false) {
  Bytes out = {0xFF, 0xD8, 0xFF, 0xE0};
  PutBig(out, 16, 2);
  PutText(out, "JFIF");
  out.resize(out.size() + 10, 0);
  out.insert(out.end(), {0xFF, 0xE1});
  PutBig(out, 2 + 5000, 2);
  out.resize(out.size() + 5000, 0xFF);
  if (garbage) out.insert(out.end(), {'x', 0x00, 0xFF, 0x00, 'y'});
  out.insert(out.end(), {0xFF, 0xFF, 0xFF, sof});
  PutBig(out, 8 + 3 * 3, 2);
  out.push_back(8);
  PutBig(out, h, 2);
  PutBig(out, w, 2);
  out.push_back(3);
  for (unsigned char id = 1; id <= 3; ++id) out.insert(out.end(), {id, 0x11, 0});
  out.insert(out.end(), {0xFF, 0xDA});
  PutBig(out, 6 + 2 * scanComponents, 2);
  out.push_back(static_cast<unsigned char>(scanComponents));
  for (int id = 1; id <= scanComponents; ++id)
    out.insert(out.end(), {static_cast<unsigned char>(id), 0});
  out.insert(out.end(), {0, 63, 0, 0x12, 0x34, 0xFF, 0xD9});
  return out;
}

// A 24-bit BMP header (bottom-up rows for a positive h), no pixel rows.
inline Bytes Bmp(std::int32_t w, std::int32_t h) {
  Bytes out = {'B', 'M'};
  PutLittle(out, 54, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 54, 4);
  PutLittle(out, 40, 4);
  PutLittle(out, static_cast<std::uint32_t>(w), 4);
  PutLittle(out, static_cast<std::uint32_t>(h), 4);
  PutLittle(out, 1, 2);
  PutLittle(out, 24, 2);
  out.resize(54, 0);
  return out;
}

// A GIF with a logical screen of screenW x screenH, a four-colour table (index 1 is rgb), a comment
// block, then one image of w x h with LZW code size codeSize whose first `pixels` pixels are index
// 1: each coded as a clear code and the index, so the code width never grows.
inline Bytes Gif(std::uint32_t screenW, std::uint32_t screenH, std::uint32_t w, std::uint32_t h,
                 std::uint32_t rgb = 0x336699, int pixels = 1, unsigned char codeSize = 2) {
  Bytes out;
  PutText(out, "GIF89a");
  PutLittle(out, screenW, 2);
  PutLittle(out, screenH, 2);
  out.insert(out.end(), {0x81, 0, 0});
  out.insert(out.end(),
             {0, 0, 0, static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
              static_cast<unsigned char>(rgb), 0, 0, 0, 0, 0, 0});
  out.insert(out.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
  out.push_back(0x2C);
  PutLittle(out, 0, 4);
  PutLittle(out, w, 2);
  PutLittle(out, h, 2);
  out.push_back(0);
  out.push_back(codeSize);
  Bytes codes;
  std::uint32_t bits = 0;
  int count = 0;
  auto code = [&](std::uint32_t value) {
    bits |= value << count;
    count += 3;
    while (count >= 8) {
      codes.push_back(static_cast<unsigned char>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (int i = 0; i < pixels; ++i) {
    code(4);
    code(1);
  }
  code(5);
  if (count > 0) codes.push_back(static_cast<unsigned char>(bits));
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    out.push_back(static_cast<unsigned char>(n));
    out.insert(out.end(), codes.begin() + at, codes.begin() + at + n);
  }
  out.insert(out.end(), {0, ';'});
  return out;
}

inline Bytes Qoi(std::uint32_t w, std::uint32_t h, std::uint32_t argb = 0xFF336699,
                 std::uint64_t pixels = 0) {
  Bytes out;
  PutText(out, "qoif");
  PutBig(out, w, 4);
  PutBig(out, h, 4);
  out.insert(out.end(), {4, 0});
  for (std::uint64_t i = 0; i < pixels; ++i)
    out.insert(out.end(),
               {0xFF, static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)});
  out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 1});
  return out;
}

// An uncompressed 32-bit TGA, top row first, with `pixels` pixels of argb.
inline Bytes Tga(std::uint32_t w, std::uint32_t h, std::uint32_t argb = 0xFF336699,
                 std::uint64_t pixels = 0) {
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLittle(out, w, 2);
  PutLittle(out, h, 2);
  out.insert(out.end(), {32, 0x28});
  for (std::uint64_t i = 0; i < pixels; ++i) PutLittle(out, argb, 4);
  return out;
}

// A run-length 32-bit TGA of w x h in runs of 128 pixels of argb (the last one shorter), or a
// header alone when runs is false.
inline Bytes RleTga(std::uint32_t w, std::uint32_t h, std::uint32_t argb = 0xFF336699,
                    bool runs = true) {
  Bytes out = Tga(w, h);
  out[2] = 10;
  for (std::uint64_t left = runs ? std::uint64_t{w} * h : 0; left > 0;) {
    const std::uint64_t run = std::min<std::uint64_t>(left, 128);
    out.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
    PutLittle(out, argb, 4);
    left -= run;
  }
  return out;
}

struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;  // 3 SHORT, 4 LONG, 16 LONG8 ...
  std::uint64_t count;
  std::uint64_t value;  // held in the entry (an offset for values that do not fit)
};

// Where the bytes after the first directory start.
inline std::uint64_t TiffTailOffset(bool bigTiff, size_t entries) {
  return bigTiff ? 16 + 8 + 20 * entries + 8 : 8 + 2 + 12 * entries + 4;
}

// A TIFF or BigTIFF in either byte order: one directory of entries at the start, then tail.
inline Bytes Tiff(bool bigEndian, bool bigTiff, const std::vector<TiffEntry>& entries,
                  const Bytes& tail = {}) {
  Bytes out;
  PutText(out, bigEndian ? "MM" : "II");
  PutBytes(out, bigTiff ? 43 : 42, 2, bigEndian);
  if (bigTiff) {
    PutBytes(out, 8, 2, bigEndian);
    PutBytes(out, 0, 2, bigEndian);
    PutBytes(out, 16, 8, bigEndian);
  } else {
    PutBytes(out, 8, 4, bigEndian);
  }
  PutBytes(out, entries.size(), bigTiff ? 8 : 2, bigEndian);
  const int field = bigTiff ? 8 : 4;
  for (const TiffEntry& e : entries) {
    PutBytes(out, e.tag, 2, bigEndian);
    PutBytes(out, e.type, 2, bigEndian);
    PutBytes(out, e.count, field, bigEndian);
    // Values that fit the field sit at its start (value repeated count times), else value is
    // their offset.
    const std::uint64_t size = e.type == 3 || e.type == 8   ? 2
                               : e.type == 1 || e.type == 6 ? 1
                               : e.type >= 16               ? 8
                                                            : 4;
    if (e.count * size <= static_cast<std::uint64_t>(field)) {
      for (std::uint64_t i = 0; i < e.count; ++i)
        PutBytes(out, e.value, static_cast<int>(size), bigEndian);
      out.resize(out.size() + field - e.count * size, 0);
    } else {
      PutBytes(out, e.value, field, bigEndian);
    }
  }
  PutBytes(out, 0, field, bigEndian);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// The entries of an uncompressed 8-bit RGB picture of w x h whose pixels follow the directory;
// sideType is the type of width and height (3 SHORT, 4 LONG, 16 LONG8 in BigTIFF).
inline std::vector<TiffEntry> RgbTiffEntries(bool bigTiff, std::uint64_t w, std::uint64_t h,
                                             std::uint16_t sideType = 4) {
  const std::uint64_t tail = TiffTailOffset(bigTiff, 10);
  return {{256, sideType, 1, w},
          {257, sideType, 1, h},
          {258, 3, 3, bigTiff ? 8 : tail},  // 8, 8, 8: in the entry, or after the directory
          {259, 3, 1, 1},
          {262, 3, 1, 2},
          {273, 4, 1, tail + 8},
          {277, 3, 1, 3},
          {278, 4, 1, h},
          {279, 4, 1, std::min<std::uint64_t>(w * h * 3, 0xFFFFFFFF)},
          {284, 3, 1, 1}};
}

// An RGB TIFF of w x h whose first `pixels` pixels are rgb (after the bits per sample).
inline Bytes RgbTiff(bool bigEndian, bool bigTiff, std::uint32_t w, std::uint32_t h,
                     std::uint32_t rgb = 0x336699, std::uint64_t pixels = 0) {
  Bytes tail;
  for (int i = 0; i < 3; ++i) PutBytes(tail, 8, 2, bigEndian);
  tail.resize(8, 0);
  for (std::uint64_t i = 0; i < pixels; ++i)
    tail.insert(tail.end(),
                {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                 static_cast<unsigned char>(rgb)});
  return Tiff(bigEndian, bigTiff, RgbTiffEntries(bigTiff, w, h), tail);
}

inline Bytes Riff(const char* chunk, const Bytes& data) {
  Bytes out;
  PutText(out, "RIFF");
  const size_t padded = data.size() + (data.size() & 1);
  PutLittle(out, 4 + 8 + padded, 4);
  PutText(out, "WEBP");
  PutText(out, chunk);
  PutLittle(out, data.size(), 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
  return out;
}

// A whole lossless WebP of one colour: no transforms, and five prefix codes of one symbol each, so
// that every pixel takes no bits at all.
inline Bytes WebpLossless(std::uint32_t w, std::uint32_t h, std::uint32_t argb = 0xFF336699) {
  Bytes data = {0x2F};
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t value, int n) {  // least significant bit first
    for (int i = 0; i < n; ++i) {
      bits |= (value >> i & 1) << count;
      if (++count == 8) {
        data.push_back(static_cast<unsigned char>(bits));
        bits = 0;
        count = 0;
      }
    }
  };
  put(w - 1, 14);
  put(h - 1, 14);
  put(1, 1);  // alpha is used
  put(0, 3);  // version
  put(0, 3);  // no transform, no colour cache, no meta prefix codes
  for (int shift : {8, 16, 0, 24})
    put(1 | 0 << 1 | 1 << 2 | ((argb >> shift) & 0xFF) << 3, 11);  // G, R, B, A
  put(1 | 0 << 1 | 0 << 2 | 0 << 3, 4);                            // distance: symbol 0
  put(0, 8 - count);
  data.resize(data.size() + 4, 0);
  return Riff("VP8L", data);
}

// A lossy WebP key frame header of w x h (sides below 16384), no picture data.
inline Bytes WebpLossy(std::uint32_t w, std::uint32_t h) {
  Bytes data = {0x10, 0x00, 0x00, 0x9D, 0x01, 0x2A};
  PutLittle(data, w, 2);
  PutLittle(data, h, 2);
  data.resize(data.size() + 6, 0);
  return Riff("VP8 ", data);
}

// An extended WebP: its VP8X canvas of w x h alone.
inline Bytes WebpExtended(std::uint32_t w, std::uint32_t h) {
  Bytes data = {0, 0, 0, 0};
  PutLittle(data, w - 1, 3);
  PutLittle(data, h - 1, 3);
  return Riff("VP8X", data);
}

inline Bytes Svg(std::uint32_t w, std::uint32_t h) {
  Bytes out;
  PutText(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                   "\" height=\"" + std::to_string(h) +
                   "\"><rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>\n");
  return out;
}

}  // namespace test_support
