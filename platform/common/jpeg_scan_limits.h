// The work a JPEG's scans may ask of libjpeg, checked by the header reader before decoding and by
// the decoder's progress monitor as it reads each scan. Same on every backend.
#pragma once
#include <algorithm>

// Scans a JPEG may have, and block visits (the blocks of each scan's components, summed over its
// scans) it may cost: at most MaxJpegVisitsPerBlock times the blocks of its components, though
// MinJpegScanBlocks whatever its size, and never above MaxJpegScanBlocks. A visit costs some 40 ns
// even in a scan that codes nothing. Encoders write at most a few dozen scans, and libjpeg's usual
// ten visit each block 5 or 6 times (15 M visits at 8192 x 8192 without subsampling).
constexpr int MaxJpegScans = 100;
constexpr long long MaxJpegVisitsPerBlock = 16;
constexpr long long MinJpegScanBlocks = 1LL << 20;
constexpr long long MaxJpegScanBlocks = 24LL << 20;

// The block visits allowed to a picture whose components have frameBlocks blocks in all.
inline long long JpegScanBlockLimit(long long frameBlocks) {
  return std::min(MaxJpegScanBlocks,
                  std::max(MinJpegScanBlocks, MaxJpegVisitsPerBlock * frameBlocks));
}
