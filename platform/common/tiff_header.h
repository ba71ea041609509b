// The TIFF header reader behind ReadPictureHeader. Same on every backend.
#pragma once
#include <cstddef>
#include <cstdio>

#include "platform/picture_size.h"

// The first directory of the classic TIFF or BigTIFF open as file, whose first `got` (8 or more)
// bytes are head: the size, what libtiff holds besides the pixels, and a refusal for a compression
// libtiff does not decode within bounds or for strips and tiles whose data, as libtiff would read
// it, is more than the file and its pixels hold. Reads each byte of the file at most twice.
PictureHeader ReadTiffHeader(std::FILE* file, const unsigned char* head, size_t got);
