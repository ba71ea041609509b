// The first directory of a TIFF: its size, what libtiff holds to decode it, and the bytes libtiff
// reads for its strips or tiles, counted without reading any of them. Strips and tiles may name
// the same bytes, and a byte count table may be named by several entries: the check keeps one
// budget for the tables it reads and stops as soon as the sum of the counts is past its bound.
#include "platform/common/tiff_header.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/bounded_math.h"

namespace {

// Entries of a TIFF directory; libtiff refuses directories with more.
constexpr std::uint64_t MaxTiffEntries = 4096;
constexpr std::int64_t MaxWorkBytes = std::int64_t{1} << 62;
constexpr std::int64_t MaxSide = 0xFFFFFFFF;
// A strip or tile byte count above this is held by libtiff to ten times the decoded strip and
// 4 KB.
constexpr std::int64_t TiffLargeCount = std::int64_t{1} << 20;

bool ReadAt(std::FILE* file, std::uint64_t offset, unsigned char* out, size_t count) {
  return offset <= static_cast<std::uint64_t>(LONG_MAX) &&
         std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(out, 1, count, file) == count;
}

std::uint64_t Read(const unsigned char* p, int n, bool bigEndian) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[bigEndian ? i : n - 1 - i];
  return v;
}

std::int64_t Times(std::int64_t a, std::int64_t b) { return SaturatingProduct(a, b, MaxWorkBytes); }
std::int64_t Plus(std::int64_t a, std::int64_t b) { return SaturatingSum(a, b, MaxWorkBytes); }

PictureHeader Unsized() {
  PictureHeader header;
  header.format = PictureFormat::Tiff;
  return header;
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
    case 4:  // LONG, SLONG, IFD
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

// The byte counts of every strip or tile, summed as libtiff reads them: each held to the file's
// size and, above 1 MB, to ten times the decoded strip and 4 KB.
struct CountSum {
  std::int64_t fileBytes = 0;
  std::int64_t decodedStrip = 0;
  std::int64_t bound = 0;        // the sum refused past
  std::int64_t tableBudget = 0;  // bytes of count tables still to be read
  std::int64_t sum = 0;
  std::int64_t largest = -1;    // the largest count as declared; -1 while none was read
  bool unreadable = false;      // a table could not be read: libtiff fails on it too
  bool tablesTooLarge = false;  // the tables read would pass tableBudget
  bool past() const { return sum > bound || tablesTooLarge; }
  void Add(std::uint64_t count) {
    const auto declared = static_cast<std::int64_t>(std::min<std::uint64_t>(count, MaxWorkBytes));
    largest = std::max(largest, declared);
    std::int64_t read = std::min(declared, fileBytes);
    if (read > TiffLargeCount) read = std::min(read, Plus(Times(decodedStrip, 10), 4096));
    sum = Plus(sum, read);
  }
};

// Adds the values of one StripByteCounts or TileByteCounts entry (SHORT, LONG or LONG8, held in
// the entry or at its offset), stopping as soon as the sum is past its bound.
void AddTiffCounts(std::FILE* file, const unsigned char* entry, bool bigTiff, bool bigEndian,
                   CountSum* counts) {
  const std::uint64_t type = Read(entry + 2, 2, bigEndian);
  const std::uint64_t count = Read(entry + 4, bigTiff ? 8 : 4, bigEndian);
  const unsigned size = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
  if (size == 0) {
    counts->unreadable = true;
    return;
  }
  const unsigned fieldBytes = bigTiff ? 8 : 4;
  const unsigned char* field = entry + (bigTiff ? 12 : 8);
  if (count <= fieldBytes / size) {
    for (unsigned at = 0; at < count * size; at += size)
      counts->Add(Read(field + at, static_cast<int>(size), bigEndian));
    return;
  }
  if (count > static_cast<std::uint64_t>(counts->tableBudget) / size) {
    counts->tablesTooLarge = true;
    return;
  }
  std::uint64_t left = count * size;
  counts->tableBudget -= static_cast<std::int64_t>(left);
  std::uint64_t offset = Read(field, static_cast<int>(fieldBytes), bigEndian);
  unsigned char values[4096];
  while (left > 0 && !counts->past()) {
    const size_t n = static_cast<size_t>(std::min<std::uint64_t>(sizeof values, left));
    if (!ReadAt(file, offset, values, n)) {
      counts->unreadable = true;
      return;
    }
    for (size_t at = 0; at < n; at += size)
      counts->Add(Read(values + at, static_cast<int>(size), bigEndian));
    offset += n;
    left -= n;
  }
}

std::int64_t RoundedUp(std::int64_t side, std::int64_t step) {
  return step > 0 ? Times((side + step - 1) / step, step) : side;
}

}  // namespace

// ImageWidth, ImageLength, SamplesPerPixel, TileWidth and TileLength are each the largest of their
// entries, and every byte count entry is summed. libtiff holds besides the pixels:
// - every entry's values, private ones included: read, then kept (twice their bytes), the strip
//   and tile tables also as 64-bit numbers;
// - one decoded strip or tile of up to 16-bit samples, a strip at most the picture;
// - one strip or tile's raw bytes: the largest byte count, at most ten times the decoded strip
//   and 4 KB (libtiff's own limit, taken whole when the counts cannot be read).
// The bytes read for all strips and tiles are bounded by the file's size and the picture's
// 16-bit samples in whole tiles; without byte counts libtiff reads each strip to the file's end.
PictureHeader ReadTiffHeader(std::FILE* file, const unsigned char* head, size_t got) {
  const PictureHeader none = Unsized();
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
  std::int64_t offsetValues = 0;  // values of the strip and tile offset entries
  std::vector<const unsigned char*> countEntries;
  for (size_t at = 0; at < entries.size(); at += entryBytes) {
    const unsigned char* entry = &entries[at];
    const std::uint64_t tag = read(entry, 2);
    const auto values = static_cast<std::int64_t>(
        std::min<std::uint64_t>(read(entry + 4, bigTiff ? 8 : 4), MaxWorkBytes));
    valueBytes = Plus(valueBytes, Times(Times(values, TiffTypeBytes(read(entry + 2, 2))), 2));
    const bool stripTable = tag == 273 || tag == 279 || tag == 324 || tag == 325;
    if (stripTable) valueBytes = Plus(valueBytes, Times(values, 8));
    if (tag == 279 || tag == 325) countEntries.push_back(entry);
    if (tag == 273 || tag == 324) offsetValues = Plus(offsetValues, values);
    if (tag == 259) {
      const std::int64_t compression = TiffValue(entry, bigTiff, bigEndian);
      if (compression < 0) return none;
      if (!IsBoundedTiffCompression(compression)) refusedCompression = compression;
      continue;
    }
    std::int64_t* field = tag == 256   ? &width
                          : tag == 257 ? &height
                          : tag == 277 ? &samples
                          : tag == 322 ? &tileWidth
                          : tag == 323 ? &tileLength
                                       : nullptr;
    if (!field) continue;
    const std::int64_t value = TiffValue(entry, bigTiff, bigEndian);
    if (value < 0) return none;
    *field = std::max(*field, value);
  }
  if (width < 0 || height < 0) return none;
  const std::int64_t strip = std::max(Times(width, height), Times(tileWidth, tileLength));
  const std::int64_t decodedStrip = Times(Times(strip, samples), 2);
  const std::int64_t rawLimit = Plus(Times(decodedStrip, 10), 4096);
  CountSum counts;
  counts.fileBytes = std::max<std::int64_t>(0, OpenFileBytes(file));
  counts.decodedStrip = decodedStrip;
  counts.tableBudget = counts.fileBytes;
  const std::int64_t decodedPicture =
      Times(Times(Times(RoundedUp(width, tileWidth), RoundedUp(height, tileLength)), samples), 2);
  counts.bound = Plus(counts.fileBytes, decodedPicture);
  for (const unsigned char* entry : countEntries) {
    if (counts.past()) break;
    AddTiffCounts(file, entry, bigTiff, bigEndian, &counts);
  }
  if (countEntries.empty()) counts.sum = Times(offsetValues, counts.fileBytes);
  const bool rawKnown = counts.largest >= 0 && !counts.unreadable;
  const std::int64_t raw = rawKnown ? std::min(counts.largest, rawLimit) : rawLimit;
  PictureHeader header;
  header.format = PictureFormat::Tiff;
  header.sized = true;
  header.width = std::min<std::int64_t>(width, MaxSide);
  header.height = std::min<std::int64_t>(height, MaxSide);
  header.workBytes = Plus(Plus(decodedStrip, valueBytes), raw);
  if (refusedCompression >= 0) {
    header.refusal = "uses TIFF compression " + std::to_string(refusedCompression) +
                     ", which the viewer does not decode";
  } else if (counts.tablesTooLarge) {
    header.refusal = "has TIFF byte count tables larger than the file";
  } else if (counts.sum > counts.bound) {
    header.refusal = "names TIFF strips or tiles of more than " +
                     std::to_string(counts.bound >> 20) +
                     " MB in all, more than its file and pixels hold";
  }
  return header;
}
