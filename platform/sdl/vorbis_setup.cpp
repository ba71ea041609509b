// Codebook limits of Vorbis setup headers, and the hook that puts every header packet
// libvorbisfile reads through them before libvorbis sees it.
#include <dlfcn.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/sdl/vorbis_setup.h"

namespace {
// The open watched on this thread: the file cells its codebooks may still take (-1: no open
// watched) and why a header was refused. Set by BeginVorbisOpen, cleared by EndVorbisOpen.
thread_local std::int64_t WatchedCellsLeft = -1;
thread_local std::string WatchedRefusal;

// Bits needed to hold x (0 for 0), as the format counts them.
int BitsOf(std::int64_t x) {
  int bits = 0;
  for (; x > 0; x >>= 1) ++bits;
  return bits;
}

// The value count of a type-1 lookup table: the largest r with r^dimensions <= entries.
std::int64_t Lookup1Values(std::int64_t entries, std::int64_t dimensions) {
  for (std::int64_t r = 0;; ++r) {
    std::int64_t power = 1;
    for (std::int64_t i = 0; i < dimensions && power <= entries; ++i) power *= r + 1;
    if (power > entries) return r;
  }
}

// Reads the packet's bits; any read past the end marks it broken and gives 0.
struct BitReader {
  oggpack_buffer buffer;
  long bytes = 0;
  bool broken = false;

  long Read(int bits) {
    const long value = oggpack_read(&buffer, bits);
    if (value < 0) broken = true;
    return value < 0 ? 0 : value;
  }
  // Skips `bits`, or marks the packet broken when it has fewer left.
  void Skip(std::int64_t bits) {
    if (bits > static_cast<std::int64_t>(bytes) * 8 - oggpack_bits(&buffer)) {
      broken = true;
      return;
    }
    for (; bits > 0; bits -= 1 << 30) oggpack_adv(&buffer, static_cast<int>(std::min<std::int64_t>(bits, 1 << 30)));
  }
};

std::string BookReason(long book, const std::string& what) {
  return "codebook " + std::to_string(book) + " " + what;
}
}  // namespace

std::string CheckVorbisSetup(const unsigned char* packet, long bytes, std::int64_t* fileCellsLeft) {
  if (bytes > INT_MAX / 8) return "the setup header is too large";
  BitReader in;
  in.bytes = bytes;
  oggpack_readinit(&in.buffer, const_cast<unsigned char*>(packet), static_cast<int>(bytes));
  in.Skip(7 * 8);  // packet type and "vorbis"
  const long books = in.Read(8) + 1;
  std::int64_t setupCells = 0;
  std::int64_t fileCells = 0;
  for (long book = 0; book < books && !in.broken; ++book) {
    if (in.Read(24) != 0x564342) return BookReason(book, "has no sync pattern");
    const std::int64_t dimensions = in.Read(16);
    const std::int64_t entries = in.Read(24);
    if (in.broken) break;
    if (entries > MaxVorbisBookEntries)
      return BookReason(book, "declares " + std::to_string(entries) + " entries (at most " +
                                  std::to_string(MaxVorbisBookEntries) + ")");
    if (dimensions == 0) return BookReason(book, "has no dimensions");
    if (in.Read(1)) {
      // Ordered: the first length, then runs of entries of one length each, the lengths counting up.
      in.Read(5);
      for (std::int64_t entry = 0; entry < entries && !in.broken;) entry += in.Read(BitsOf(entries - entry));
    } else {
      const bool sparse = in.Read(1);
      for (std::int64_t entry = 0; entry < entries && !in.broken; ++entry)
        if (!sparse || in.Read(1)) in.Read(5);
    }
    setupCells += entries;
    fileCells += entries;
    const long lookup = in.Read(4);
    if (lookup == 1 || lookup == 2) {
      in.Skip(32 + 32);  // minimum and delta
      const int valueBits = static_cast<int>(in.Read(4)) + 1;
      in.Skip(1);  // sequence flag
      const std::int64_t values = lookup == 1 ? Lookup1Values(entries, dimensions) : entries * dimensions;
      in.Skip(values * valueBits);
      setupCells += entries * dimensions + values;
      fileCells += values;
    } else if (lookup != 0) {
      return BookReason(book, "has lookup type " + std::to_string(lookup));
    }
    if (setupCells > MaxVorbisSetupCells)
      return "the codebooks of one setup header need more than " + std::to_string(MaxVorbisSetupCells) + " cells";
    if (fileCells > *fileCellsLeft)
      return "the codebooks of the file need more than " + std::to_string(MaxVorbisFileCells) + " cells";
  }
  if (in.broken) return "the setup header breaks off inside its codebooks";
  *fileCellsLeft -= fileCells;
  return {};
}

std::string CheckVorbisLinks(std::FILE* file) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_stream_state stream;
  bool tracking = false;  // a link's Vorbis stream whose setup header is still to come
  int packets = 0;
  std::int64_t fileCellsLeft = MaxVorbisFileCells;
  std::string reason;
  ogg_page page;
  while (reason.empty()) {
    const int got = ogg_sync_pageout(&sync, &page);
    if (got == 0) {
      constexpr long Chunk = 65536;
      char* buffer = ogg_sync_buffer(&sync, Chunk);
      const std::size_t read = buffer ? std::fread(buffer, 1, Chunk, file) : 0;
      if (read == 0) break;
      ogg_sync_wrote(&sync, static_cast<long>(read));
      continue;
    }
    if (got < 0) continue;
    if (!tracking && ogg_page_bos(&page) && page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      tracking = true;
      packets = 0;
    }
    if (!tracking || ogg_page_serialno(&page) != stream.serialno) continue;
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    while (tracking && ogg_stream_packetout(&stream, &packet) == 1) {
      if (++packets < 3) continue;
      if (packet.bytes >= 7 && packet.packet[0] == 5) reason = CheckVorbisSetup(packet.packet, packet.bytes, &fileCellsLeft);
      ogg_stream_clear(&stream);
      tracking = false;
    }
  }
  if (tracking) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return reason;
}

void BeginVorbisOpen() {
  WatchedCellsLeft = MaxVorbisFileCells;
  WatchedRefusal.clear();
}

std::string EndVorbisOpen() {
  WatchedCellsLeft = -1;
  std::string reason;
  reason.swap(WatchedRefusal);
  return reason;
}

// libvorbisfile reaches libvorbis's header parser through this name, so this definition, which the
// program exports, sees every header packet first: a setup header whose codebooks break the limits
// is refused before libvorbis allocates or builds anything for it. Outside a watched open each
// packet has a budget of its own. The library's own function does the rest.
extern "C" int vorbis_synthesis_headerin(vorbis_info* info, vorbis_comment* comment, ogg_packet* packet) {
  using HeaderIn = int (*)(vorbis_info*, vorbis_comment*, ogg_packet*);
  static const HeaderIn library = reinterpret_cast<HeaderIn>(dlsym(RTLD_NEXT, "vorbis_synthesis_headerin"));
  if (!library) return OV_EFAULT;
  if (packet && packet->packet && packet->bytes >= 7 && packet->packet[0] == 5 &&
      std::memcmp(packet->packet + 1, "vorbis", 6) == 0) {
    std::int64_t ownBudget = MaxVorbisFileCells;
    std::int64_t* cellsLeft = WatchedCellsLeft >= 0 ? &WatchedCellsLeft : &ownBudget;
    std::string reason = CheckVorbisSetup(packet->packet, packet->bytes, cellsLeft);
    if (!reason.empty()) {
      if (WatchedCellsLeft >= 0 && WatchedRefusal.empty()) WatchedRefusal = std::move(reason);
      return OV_EBADHEADER;
    }
  }
  return library(info, comment, packet);
}
