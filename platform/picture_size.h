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
enum class PictureFormat { Unknown, Png, Jpeg, Bmp, Tga, Tiff, Dds };

// What a picture file's header says.
struct PictureHeader {
  PictureFormat format = PictureFormat::Unknown;  // Unknown: none the viewer reads
  bool sized = false;  // the size was read; false when the header is cut short or malformed
  std::int64_t width = 0;   // 0 .. 2^32 - 1
  std::int64_t height = 0;  // 0 .. 2^32 - 1
  // Bytes a decoder may hold for the whole picture besides the pixels it gives out: the
  // coefficients of a progressive or multi-scan JPEG and libjpeg's rows; libpng's rows and what it
  // may inflate and keep for the chunks before the end of the image data; TIFF's directory data,
  // its largest raw strip or tile and one strip or tile of 16-bit samples; the piece DDS reads at
  // once; TGA's piece and colour map. At most 2^62.
  std::int64_t workBytes = 0;
  // Why the file must not reach its decoder although its size was read (a TIFF compression
  // libtiff cannot decode within bounds, a PNG chunk before the pixels or TGA pixels past the
  // file's end, a TGA kind not read, JPEG scans costing more than jpeg_scan_limits.h allows, a DDS
  // cube map or a DDS file cut short); empty otherwise.
  std::string refusal;
};

// Reads the header of the picture file open as file, from its start, leaving the position
// anywhere. The format is found by content: PNG (IHDR, then every chunk's header up to the end of
// the image data), JPEG (first frame header as libjpeg finds it, then every scan header), BMP, TIFF and BigTIFF (first directory), DDS (top-level
// image); TGA, which has no signature, by a name ending in ".tga". Anything else, SVG, GIF, QOI
// and WebP included, is Unknown.
PictureHeader ReadPictureHeader(std::FILE* file, const std::string& name);
// The same for the file at path; Unknown when it cannot be opened.
PictureHeader ReadPictureHeaderFile(const std::string& path);
// Why a picture with this header is not loaded: a format the viewer does not read, a size that
// cannot be read, a size PictureSizeRefusal refuses, or the header's own refusal; empty when it
// may be decoded.
std::string PictureRefusal(const PictureHeader& header, int maxWidth, int maxHeight);
// Why a picture of width x height pixels is not loaded: a side above maxWidth x maxHeight (the
// renderer's largest texture), or more than MaxPicturePixels; empty when it may be loaded.
std::string PictureSizeRefusal(std::int64_t width, std::int64_t height, int maxWidth, int maxHeight);
// The log line of a refused picture: its path and the reason a refusal above gave.
std::string RefusedPictureLogLine(const std::string& path, const std::string& refusal);
