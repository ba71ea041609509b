// Limits of Vorbis setup headers, and the hook that puts every header packet libvorbisfile reads
// through them before libvorbis sees it.
#include <dlfcn.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sdl/vorbis_setup.h"
#include "platform/system.h"

// Where CheckVorbisHookOnce looks symbols up; dlsym, swapped by tests only.
VorbisSymbolLookup VorbisLookupSymbol = dlsym;

namespace {
// The open watched on this thread: whether one is, what its setup headers may still take, and why
// a header was refused. Set by BeginVorbisOpen, cleared by EndVorbisOpen.
thread_local bool Watching = false;
thread_local VorbisFileBudget WatchedBudget;
thread_local std::string WatchedRefusal;
// Whether CheckVorbisHookOnce has run, and what it found, under HookMutex; set by its first call,
// reset by ResetVorbisHookCheck.
std::mutex HookMutex;
bool HookChecked = false;
std::string HookFault;

// Bytes libvorbis 1.3 allocates, with the allocator's own 16, for a link's vorbis_info and codec
// setup, each codebook's header, floor, residue, mapping and mode, and for each block of a
// residue's decode map.
constexpr std::int64_t VorbisLinkBytes = 6 * 1024;
constexpr std::int64_t VorbisBookBytes = 96;
constexpr std::int64_t VorbisFloor0Bytes = 128;
constexpr std::int64_t VorbisFloor1Bytes = 1136;
constexpr std::int64_t VorbisResidueBytes = 3376;
constexpr std::int64_t VorbisMappingBytes = 3232;
constexpr std::int64_t VorbisModeBytes = 32;
constexpr std::int64_t VorbisBlockBytes = 16;

// libvorbis's own header function, found past the program's (nullptr when there is none).
using HeaderIn = int (*)(vorbis_info*, vorbis_comment*, ogg_packet*);
HeaderIn LibraryHeaderIn() {
  static const HeaderIn library = reinterpret_cast<HeaderIn>(dlsym(RTLD_NEXT, "vorbis_synthesis_headerin"));
  return library;
}

// Channels and rate of a Vorbis identification header; false when it is too short.
bool ReadVorbisIdentification(const ogg_packet& packet, int* channels, long* rate) {
  if (packet.bytes < 16 || packet.packet[0] != 1) return false;
  const unsigned char* p = packet.packet;
  *channels = p[11];
  *rate = static_cast<long>(static_cast<std::uint32_t>(p[12]) | static_cast<std::uint32_t>(p[13]) << 8 |
                            static_cast<std::uint32_t>(p[14]) << 16 | static_cast<std::uint32_t>(p[15]) << 24);
  return true;
}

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

std::string SetupBudgetReason() {
  return "the setups of the file's links need more than " + std::to_string(MaxVorbisFileSetupBytes >> 20) +
         " MB of memory";
}

std::string BookReason(long book, const std::string& what) {
  return "codebook " + std::to_string(book) + " " + what;
}
}  // namespace

std::string CheckVorbisSetup(const unsigned char* packet, long bytes, int channels, long rate,
                             VorbisFileBudget* budget) {
  if (bytes > INT_MAX / 8) return "the setup header is too large";
  if (channels <= 0 || rate <= 0) return "the stream has no channels or no rate";
  const std::int64_t samplesPerSecond = std::int64_t{channels} * rate;
  if (samplesPerSecond > MaxVorbisSamplesPerSecond)
    return std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz are more than " +
           std::to_string(MaxVorbisSamplesPerSecond) + " samples a second to decode";
  BitReader in;
  in.bytes = bytes;
  oggpack_readinit(&in.buffer, const_cast<unsigned char*>(packet), static_cast<int>(bytes));
  in.Skip(7 * 8);  // packet type and "vorbis"
  const long books = in.Read(8) + 1;
  std::int64_t setupCells = 0;
  std::int64_t keptBytes = VorbisLinkBytes + books * VorbisBookBytes;
  std::int64_t bookEntries[256] = {};
  std::int64_t bookDimensions[256] = {};
  for (long book = 0; book < books && !in.broken; ++book) {
    if (in.Read(24) != 0x564342) return BookReason(book, "has no sync pattern");
    const std::int64_t dimensions = in.Read(16);
    const std::int64_t entries = in.Read(24);
    if (in.broken) break;
    if (entries > MaxVorbisBookEntries)
      return BookReason(book, "declares " + std::to_string(entries) + " entries (at most " +
                                  std::to_string(MaxVorbisBookEntries) + ")");
    if (dimensions == 0) return BookReason(book, "has no dimensions");
    bookEntries[book] = entries;
    bookDimensions[book] = dimensions;
    // The code's share of the code space, in units of 2^-32 (Kraft's sum), and its codes.
    std::uint64_t codeSpace = 0;
    std::int64_t codes = 0;
    const auto addCodes = [&](std::int64_t count, long length) {
      if (length > 32) codeSpace = std::uint64_t{1} << 33;  // no such code: refused below
      else codeSpace += static_cast<std::uint64_t>(count) << (32 - length);
      codes += count;
    };
    if (in.Read(1)) {
      // Ordered: the first length, then runs of entries of one length each, the lengths counting up.
      long length = in.Read(5) + 1;
      for (std::int64_t entry = 0; entry < entries && !in.broken && codeSpace <= (std::uint64_t{1} << 32);
           ++length) {
        const long run = in.Read(BitsOf(entries - entry));
        addCodes(run, length);
        entry += run;
      }
    } else {
      const bool sparse = in.Read(1);
      for (std::int64_t entry = 0; entry < entries && !in.broken; ++entry)
        if (!sparse || in.Read(1)) addCodes(1, in.Read(5) + 1);
    }
    // libvorbis builds a book's decoder only when its lengths make a whole prefix code (or a
    // single code); a book it cannot build is left zeroed, and a second decode start on the same
    // setup then divides by its zero dimensions.
    if (!in.broken && codes > 1 && codeSpace != (std::uint64_t{1} << 32))
      return BookReason(book, "has code lengths that make no whole prefix code");
    setupCells += entries;
    keptBytes += entries;  // one length a byte
    const long lookup = in.Read(4);
    if (lookup == 1 || lookup == 2) {
      in.Skip(32 + 32);  // minimum and delta
      const int valueBits = static_cast<int>(in.Read(4)) + 1;
      in.Skip(1);  // sequence flag
      const std::int64_t values = lookup == 1 ? Lookup1Values(entries, dimensions) : entries * dimensions;
      in.Skip(values * valueBits);
      setupCells += entries * dimensions + values;
      keptBytes += 8 * values;
    } else if (lookup != 0) {
      return BookReason(book, "has lookup type " + std::to_string(lookup));
    }
    if (setupCells > MaxVorbisSetupCells)
      return "the codebooks of one setup header need more than " + std::to_string(MaxVorbisSetupCells) + " cells";
  }
  if (in.broken) return "the setup header breaks off inside its codebooks";
  // The rest is read for its counts and floor 0's order; what libvorbis refuses (unknown types, a
  // header that breaks off) is left to it.
  const long times = in.Read(6) + 1;
  for (long i = 0; i < times; ++i) in.Read(16);
  const long floors = in.Read(6) + 1;
  long floor0Order = 0;
  for (long floor = 0; floor < floors && !in.broken; ++floor) {
    const long type = in.Read(16);
    if (type == 0) {
      floor0Order = std::max(floor0Order, in.Read(8));
      in.Skip(16 + 16 + 6 + 8);  // rate, bark map size, amplitude bits and offset
      in.Skip(8 * (in.Read(4) + 1));
      keptBytes += VorbisFloor0Bytes;
    } else if (type == 1) {
      const long partitions = in.Read(5);
      long classDimensions[16] = {};
      long classes = 0;
      long partitionClass[31] = {};
      for (long i = 0; i < partitions; ++i) classes = std::max(classes, (partitionClass[i] = in.Read(4)) + 1);
      for (long c = 0; c < classes; ++c) {
        classDimensions[c] = in.Read(3) + 1;
        const long subclasses = in.Read(2);
        if (subclasses) in.Read(8);
        in.Skip(8 * (std::int64_t{1} << subclasses));
      }
      in.Read(2);
      const int rangeBits = static_cast<int>(in.Read(4));
      for (long i = 0; i < partitions; ++i) in.Skip(std::int64_t{rangeBits} * classDimensions[partitionClass[i]]);
      keptBytes += VorbisFloor1Bytes;
    } else {
      return {};
    }
  }
  if (floor0Order > 0 && samplesPerSecond * floor0Order > MaxVorbisFloor0StepsPerSecond)
    return "floor 0 of order " + std::to_string(floor0Order) + " on " + std::to_string(channels) +
           " channels at " + std::to_string(rate) + " Hz is more than " +
           std::to_string(MaxVorbisFloor0StepsPerSecond) + " steps a second to decode";
  const long residues = in.Read(6) + 1;
  for (long residue = 0; residue < residues && !in.broken; ++residue) {
    if (in.Read(16) > 2) return {};
    in.Skip(24 + 24 + 24);  // begin, end, partition size
    const long classifications = in.Read(6) + 1;
    const long classBook = in.Read(8);
    long stages = 0;
    for (long c = 0; c < classifications; ++c) {
      long cascade = in.Read(3);
      if (in.Read(1)) cascade |= in.Read(5) << 3;
      stages += __builtin_popcountl(static_cast<unsigned long>(cascade));
    }
    in.Skip(8 * stages);
    // The decode map of the link that plays: classifications ^ dimensions of the class book,
    // which libvorbis holds within its entries, each a block of one int per dimension.
    const std::int64_t dimensions = bookDimensions[classBook];
    std::int64_t partitionValues = 1;
    for (std::int64_t d = 0; d < dimensions && partitionValues <= bookEntries[classBook]; ++d)
      partitionValues *= classifications;
    partitionValues = std::min(partitionValues, bookEntries[classBook]);
    keptBytes += VorbisResidueBytes + partitionValues * (4 * dimensions + VorbisBlockBytes);
  }
  keptBytes += (in.Read(6) + 1) * VorbisMappingBytes;  // their contents hold no counts of note
  // Modes come after the mappings, 41 bits each; the mapping count bounds their memory well enough.
  keptBytes += 64 * VorbisModeBytes;
  if (in.broken) return {};
  if (keptBytes > budget->bytesLeft) return SetupBudgetReason();
  budget->bytesLeft -= keptBytes;
  return {};
}

std::string CheckVorbisLinks(std::FILE* file) {
  const HeaderIn library = LibraryHeaderIn();
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_stream_state stream;
  vorbis_info info;
  vorbis_comment comment;
  bool tracking = false;  // a link's Vorbis stream whose setup header is still to come
  int links = 0;
  int packets = 0;
  int channels = 0;
  long rate = 0;
  VorbisFileBudget budget;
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
      vorbis_info_init(&info);
      vorbis_comment_init(&comment);
      tracking = true;
      packets = 0;
      ++links;
    }
    if (!tracking || ogg_page_serialno(&page) != stream.serialno) continue;
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    while (tracking && reason.empty() && ogg_stream_packetout(&stream, &packet) == 1) {
      if (++packets == 1 && !ReadVorbisIdentification(packet, &channels, &rate)) channels = 0;
      if (packets == 3 && packet.bytes >= 7 && packet.packet[0] == 5 && channels > 0)
        reason = CheckVorbisSetup(packet.packet, packet.bytes, channels, rate, &budget);
      // libvorbisfile loses what it read of the links before one whose headers libvorbis refuses,
      // so libvorbis reads each link's headers here first, one link at a time.
      if (reason.empty() && library && library(&info, &comment, &packet) != 0)
        reason = "the headers of link " + std::to_string(links - 1) + " do not decode";
      if (packets < 3 && reason.empty()) continue;
      vorbis_comment_clear(&comment);
      vorbis_info_clear(&info);
      ogg_stream_clear(&stream);
      tracking = false;
    }
  }
  if (tracking) {
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_stream_clear(&stream);
  }
  ogg_sync_clear(&sync);
  return reason;
}

void BeginVorbisOpen() {
  Watching = true;
  WatchedBudget = VorbisFileBudget();
  WatchedRefusal.clear();
}

std::string EndVorbisOpen() {
  Watching = false;
  std::string reason;
  reason.swap(WatchedRefusal);
  return reason;
}

// libvorbisfile reaches libvorbis's header parser through this name, so this definition, which the
// program exports, sees every header packet first: a setup header that breaks the limits is
// refused before libvorbis allocates or builds anything for it (libvorbis has read the stream's
// channels and rate into `info` from the first header). Outside a watched open each packet has a
// budget of its own. The library's own function does the rest.
extern "C" int vorbis_synthesis_headerin(vorbis_info* info, vorbis_comment* comment, ogg_packet* packet) {
  const HeaderIn library = LibraryHeaderIn();
  if (!library) return OV_EFAULT;
  if (packet && packet->packet && packet->bytes >= 7 && packet->packet[0] == 5 &&
      std::memcmp(packet->packet + 1, "vorbis", 6) == 0) {
    VorbisFileBudget ownBudget;
    VorbisFileBudget* budget = Watching ? &WatchedBudget : &ownBudget;
    std::string reason = info ? CheckVorbisSetup(packet->packet, packet->bytes, info->channels, info->rate, budget)
                              : "no stream information";
    if (!reason.empty()) {
      if (Watching && WatchedRefusal.empty()) WatchedRefusal = std::move(reason);
      return OV_EBADHEADER;
    }
  }
  return library(info, comment, packet);
}

std::string VorbisHookFault(const void* resolved, const void* library) {
  const void* ours = reinterpret_cast<const void*>(&vorbis_synthesis_headerin);
  if (!library || library == ours)
    return "the Vorbis header check finds no library vorbis_synthesis_headerin past its own, so no Vorbis file "
           "opens";
  if (resolved != ours) {
    Dl_info where{};
    const char* file = resolved && dladdr(resolved, &where) && where.dli_fname ? where.dli_fname : "nowhere";
    return std::string("vorbis_synthesis_headerin resolves to ") + file +
           ", not the program's header check (the program does not export it: hidden visibility, a version "
           "script or static linking), so Vorbis setup headers reach libvorbis unchecked";
  }
  return {};
}

std::string CheckVorbisHookOnce() {
  std::lock_guard<std::mutex> guard(HookMutex);
  if (!HookChecked) {
    HookChecked = true;
    HookFault = VorbisHookFault(VorbisLookupSymbol(RTLD_DEFAULT, "vorbis_synthesis_headerin"),
                                VorbisLookupSymbol(RTLD_NEXT, "vorbis_synthesis_headerin"));
    if (!HookFault.empty()) WriteLog("Sound: " + HookFault);
  }
  return HookFault;
}

void ResetVorbisHookCheck() {
  std::lock_guard<std::mutex> guard(HookMutex);
  HookChecked = false;
  HookFault.clear();
}
