// Picture headers read without decoding the pixels, and the pictures a load refuses. Same on every
// backend.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Side limit used when the renderer reports no largest texture size.
constexpr int DefaultMaxTextureSide = 16384;
// Largest picture a load accepts, in pixels (8192 x 8192, 256 MB once decoded).
constexpr std::int64_t MaxPicturePixels = std::int64_t{64} * 1024 * 1024;

// The picture formats the viewer reads.
enum class PictureFormat { Unknown, Png, Jpeg, Bmp, Gif, Tga, Tiff, Qoi, Webp, Dds };

// What a picture file's header says.
struct PictureHeader {
  PictureFormat format = PictureFormat::Unknown;  // Unknown: none the viewer reads
  bool sized = false;  // the size was read; false when the header is cut short or malformed
  std::int64_t width = 0;   // 0 .. 2^32 - 1
  std::int64_t height = 0;  // 0 .. 2^32 - 1
  // Bytes a decoder may hold for the whole picture besides the pixels it gives out: the
  // coefficients of a progressive or multi-scan JPEG, one TIFF strip or tile of 16-bit samples,
  // the ARGB pixels of lossless WebP (assumed for VP8X files too), the piece DDS reads at once.
  // At most 2^62.
  std::int64_t workBytes = 0;
  // Why a sized picture is still not decoded (a DDS cube map, a DDS file cut short, ...); nullptr
  // when only its size can stop it.
  const char* refusal = nullptr;
};

// Reads the header of the picture file open as file, from its start, leaving the position
// anywhere. The format is found by content: PNG (IHDR), JPEG (first frame header, as libjpeg
// finds it), BMP, GIF (first image, and its logical screen where larger), TIFF and BigTIFF (first
// directory), QOI, WebP (VP8, VP8L or VP8X), DDS (top-level image); TGA, which has no signature,
// by a name ending in ".tga". Anything else, SVG included, is Unknown.
PictureHeader ReadPictureHeader(std::FILE* file, const std::string& name);
// The same for the file at path; Unknown when it cannot be opened.
PictureHeader ReadPictureHeaderFile(const std::string& path);
// Why a picture with this header is not loaded: a format the viewer does not read, a size that
// cannot be read, one PictureSizeRefusal refuses, or the header's own refusal; empty when it may
// be decoded.
std::string PictureRefusal(const PictureHeader& header, int maxWidth, int maxHeight);
// Why a picture of width x height pixels is not loaded: a side above maxWidth x maxHeight (the
// renderer's largest texture), or more than MaxPicturePixels; empty when it may be loaded.
std::string PictureSizeRefusal(std::int64_t width, std::int64_t height, int maxWidth, int maxHeight);
// The log line of a refused picture: its path and the reason a refusal above gave.
std::string RefusedPictureLogLine(const std::string& path, const std::string& refusal);
