// Music files that ask too much or lie about their length, made at test time from small legal
// files of the sound fixtures: Vorbis setup headers with codebooks added after their own, Ogg
// streams whose audio pages repeat, chained Ogg files, and MP3 files whose Xing frame count is tiny.
#pragma once
#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hostile {

using Bytes = std::vector<unsigned char>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// An Ogg file of one logical stream: its header packets, and its audio pages (whole pages, the
// first of which starts a packet) as they are in the file.
struct OggFile {
  std::vector<Bytes> headers;
  std::vector<Bytes> audioPages;
};

// Splits a one-stream Ogg file whose first `headerCount` packets are headers; empty on failure.
inline OggFile ReadOgg(const std::string& path, int headerCount) {
  OggFile file;
  const Bytes bytes = ReadBytes(path);
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::memcpy(buffer, bytes.data(), bytes.size());
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  ogg_stream_state stream;
  bool started = false;
  ogg_page page;
  bool sharedPage = false;  // audio begins on the page that ends the headers
  while (ogg_sync_pageout(&sync, &page) == 1) {
    if (!started) ogg_stream_init(&stream, ogg_page_serialno(&page));
    started = true;
    if (static_cast<int>(file.headers.size()) == headerCount) {
      Bytes raw(page.header, page.header + page.header_len);
      raw.insert(raw.end(), page.body, page.body + page.body_len);
      file.audioPages.push_back(raw);
      continue;
    }
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    while (ogg_stream_packetout(&stream, &packet) == 1) file.headers.emplace_back(packet.packet, packet.packet + packet.bytes);
    sharedPage |= static_cast<int>(file.headers.size()) > headerCount;
  }
  if (started) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  if (sharedPage || file.audioPages.empty()) file = OggFile();
  return file;
}

// The stream as an Ogg file with serial `serial`: the headers, each of the first and the last on
// pages of their own, then the audio pages `repeats` times over (granule positions going on
// across the copies), renumbered and checksummed anew. `lastGranule` >= 0 replaces the granule
// position of the last page, which is what a reader takes for the stream's length.
inline Bytes BuildOgg(const OggFile& file, int serial, int repeats, std::int64_t lastGranule) {
  Bytes out;
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_page page;
  auto append = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  for (std::size_t i = 0; i < file.headers.size(); ++i) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(file.headers[i].data());
    packet.bytes = static_cast<long>(file.headers[i].size());
    packet.b_o_s = i == 0;
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    if (i == 0 || i + 1 == file.headers.size())
      while (ogg_stream_flush(&stream, &page)) append(page);
  }
  long sequence = stream.pageno;
  ogg_stream_clear(&stream);
  std::int64_t period = 0;
  std::memcpy(&period, file.audioPages.back().data() + 6, 8);
  for (int r = 0; r < repeats; ++r) {
    for (std::size_t i = 0; i < file.audioPages.size(); ++i) {
      Bytes raw = file.audioPages[i];
      const bool last = r + 1 == repeats && i + 1 == file.audioPages.size();
      std::int64_t granule = 0;
      std::memcpy(&granule, raw.data() + 6, 8);
      if (granule >= 0) granule += r * period;
      if (last && lastGranule >= 0) granule = lastGranule;
      raw[5] = static_cast<unsigned char>(last ? raw[5] | 4 : raw[5] & ~4);
      std::memcpy(raw.data() + 6, &granule, 8);
      std::memcpy(raw.data() + 14, &serial, 4);
      const auto number = static_cast<std::uint32_t>(sequence++);
      std::memcpy(raw.data() + 18, &number, 4);
      ogg_page copy;
      copy.header = raw.data();
      copy.header_len = 27 + raw[26];
      copy.body = raw.data() + copy.header_len;
      copy.body_len = static_cast<long>(raw.size()) - copy.header_len;
      ogg_page_checksum_set(&copy);
      out.insert(out.end(), raw.begin(), raw.end());
    }
  }
  return out;
}

// Bits of a packet, least significant first, as Vorbis packs them.
struct BitCursor {
  const Bytes* bytes;
  std::int64_t at = 0;
  std::int64_t Read(int bits) {
    std::int64_t value = 0;
    for (int i = 0; i < bits; ++i, ++at) {
      const std::size_t byte = static_cast<std::size_t>(at >> 3);
      const int bit = byte < bytes->size() ? ((*bytes)[byte] >> (at & 7)) & 1 : 0;
      value |= static_cast<std::int64_t>(bit) << i;
    }
    return value;
  }
};

struct BitSink {
  Bytes bytes;
  std::int64_t at = 0;
  void Write(std::int64_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++at) {
      if ((at >> 3) >= static_cast<std::int64_t>(bytes.size())) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= static_cast<unsigned char>(1 << (at & 7));
    }
  }
  void Copy(const Bytes& from, std::int64_t begin, std::int64_t end) {
    BitCursor in{&from, begin};
    while (in.at < end) Write(in.Read(1), 1);
  }
};

inline int BitsOf(std::int64_t x) {
  int bits = 0;
  for (; x > 0; x >>= 1) ++bits;
  return bits;
}

// The bit just past the codebooks of a Vorbis setup header written by a real encoder.
inline std::int64_t CodebooksEnd(const Bytes& setup) {
  BitCursor in{&setup, 56};
  const std::int64_t books = in.Read(8) + 1;
  for (std::int64_t book = 0; book < books; ++book) {
    in.Read(24);
    const std::int64_t dimensions = in.Read(16);
    const std::int64_t entries = in.Read(24);
    if (in.Read(1)) {
      in.Read(5);
      for (std::int64_t entry = 0; entry < entries;) entry += in.Read(BitsOf(entries - entry));
    } else {
      const bool sparse = in.Read(1);
      for (std::int64_t entry = 0; entry < entries; ++entry)
        if (!sparse || in.Read(1)) in.Read(5);
    }
    const std::int64_t lookup = in.Read(4);
    if (lookup == 1 || lookup == 2) {
      in.Read(32), in.Read(32);
      const int valueBits = static_cast<int>(in.Read(4)) + 1;
      in.Read(1);
      std::int64_t values = entries * dimensions;
      if (lookup == 1) {
        values = 0;
        for (;;) {
          std::int64_t power = 1;
          for (std::int64_t i = 0; i < dimensions && power <= entries; ++i) power *= values + 1;
          if (power > entries) break;
          ++values;
        }
      }
      in.at += values * valueBits;
    }
  }
  return in.at;
}

// The setup header with `count` codebooks of 2^bits - 1 entries added after its own: one vector,
// ordered lengths (one entry bits - 1 long, the rest bits long: a complete code), no value table;
// 13 bytes each in the file.
inline Bytes AddCodebooks(const Bytes& setup, int count, int bits) {
  const std::int64_t end = CodebooksEnd(setup);
  const std::int64_t books = setup[7] + 1;
  BitSink out;
  out.Copy(setup, 0, 56);
  out.Write(books + count - 1, 8);
  out.Copy(setup, 64, end);
  const std::int64_t entries = (std::int64_t{1} << bits) - 1;
  for (int i = 0; i < count; ++i) {
    out.Write(0x564342, 24);
    out.Write(1, 16);  // dimensions
    out.Write(entries, 24);
    out.Write(1, 1);         // ordered
    out.Write(bits - 2, 5);  // the first length, less one
    out.Write(1, BitsOf(entries));
    out.Write(entries - 1, BitsOf(entries - 1));
    out.Write(0, 4);  // no lookup
  }
  out.Copy(setup, end, static_cast<std::int64_t>(setup.size()) * 8);
  return out.bytes;
}

// Bytes of the MPEG audio frame whose header is at `h`; 0 when it is no layer III frame header.
inline std::size_t Mp3FrameBytes(const unsigned char* h) {
  static const int Mpeg1Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int Mpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  static const int Rates[4] = {44100, 48000, 32000, 0};
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1) return 0;
  const int version = (h[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int kbps = (version == 3 ? Mpeg1Kbps : Mpeg2Kbps)[h[2] >> 4];
  int rate = Rates[(h[2] >> 2) & 3];
  if (version == 1 || kbps == 0 || rate == 0) return 0;
  if (version != 3) rate /= version == 2 ? 2 : 4;
  return static_cast<std::size_t>((version == 3 ? 144000 : 72000) * kbps / rate + ((h[2] >> 1) & 1));
}

// An MP3 file (an optional ID3v2 tag, then a Xing or Info frame) with its audio frames `repeats`
// times over and the Xing frame count set to `frames` (< 256); empty when the file is not of that
// shape.
inline Bytes Mp3WithXingFrames(const std::string& path, int repeats, unsigned char frames) {
  Bytes file = ReadBytes(path);
  std::size_t start = 0;
  if (file.size() >= 10 && std::memcmp(file.data(), "ID3", 3) == 0)
    start = 10 + (std::size_t{file[6]} << 21 | std::size_t{file[7]} << 14 | std::size_t{file[8]} << 7 | file[9]);
  if (start + 4 > file.size()) return {};
  const std::size_t first = start + Mp3FrameBytes(&file[start]);
  if (first == start || first > file.size()) return {};
  std::size_t tag = 0;
  for (std::size_t i = start + 4; i + 12 <= first && tag == 0; ++i)
    if (std::memcmp(&file[i], "Xing", 4) == 0 || std::memcmp(&file[i], "Info", 4) == 0) tag = i;
  if (tag == 0 || !(file[tag + 7] & 1)) return {};
  file[tag + 8] = 0, file[tag + 9] = 0, file[tag + 10] = 0, file[tag + 11] = frames;
  std::size_t end = first;
  while (end + 4 <= file.size() && Mp3FrameBytes(&file[end]) > 0 && end + Mp3FrameBytes(&file[end]) <= file.size())
    end += Mp3FrameBytes(&file[end]);
  const auto at = [&file](std::size_t offset) { return file.begin() + static_cast<std::ptrdiff_t>(offset); };
  Bytes out(file.begin(), at(first));
  for (int r = 0; r < repeats; ++r) out.insert(out.end(), at(first), at(end));
  return out;
}

}  // namespace hostile
