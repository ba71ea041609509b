// Picture sizes read from file headers, and the sizes a load refuses. Same on every backend.
#pragma once
#include <cstdint>
#include <string>

// Side limit used when the renderer reports no largest texture size.
constexpr int DefaultMaxTextureSide = 16384;
// Largest picture a load accepts, in pixels (8192 x 8192, 256 MB once decoded).
constexpr std::int64_t MaxPicturePixels = std::int64_t{64} * 1024 * 1024;

// Width and height that an image file's header declares, read without decoding the pixels:
// PNG (IHDR), JPEG (first SOF), BMP, GIF (first image), QOI, classic TIFF (first directory) and,
// by the ".tga" extension, TGA. false when the file cannot be opened, is none of these, or its
// header is cut short or malformed.
bool ReadPictureHeaderSize(const std::string& path, std::int64_t* width, std::int64_t* height);
// Why a picture of width x height pixels is not loaded: a side above maxWidth x maxHeight (the
// renderer's largest texture), or more than MaxPicturePixels; empty when it may be loaded.
std::string PictureSizeRefusal(std::int64_t width, std::int64_t height, int maxWidth, int maxHeight);
// The log line of a refused picture: its path and the reason PictureSizeRefusal gave.
std::string RefusedPictureLogLine(const std::string& path, const std::string& refusal);
