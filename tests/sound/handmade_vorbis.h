// Ogg Vorbis files written bit by bit from the format's description, for shapes no encoder makes:
// many channels, high rates, floor 0, and setup headers with the most floors, residues, mappings
// and modes the format allows. Their audio packets are a few bits a channel; the sound is silent.
#pragma once
#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/sound/hostile_music_files.h"

namespace handmade {

using hostile::BitSink;
using hostile::Bytes;

struct VorbisShape {
  int channels = 2;
  long rate = 44100;
  int floorType = 1;        // 0 or 1
  int floor0Order = 255;    // floor 0 only
  double seconds = 5;       // the length the last granule position declares
  int floors = 1;           // counts of the setup header (1 to 64 each); packets use the first
  int residues = 1;
  int mappings = 1;
  int modes = 1;
  bool setupFramed = true;  // false: the setup header lacks its closing bit, and libvorbis refuses it
  bool wholeCode = true;    // false: the book's two codes are 1 and 2 bits long, a quarter unused
};

inline int ILog(unsigned x) {
  int bits = 0;
  for (; x > 0; x >>= 1) ++bits;
  return bits;
}

// Both block sizes are 8192 (4096 frames a packet).
constexpr int BlockExponent = 13;
constexpr int PacketFrames = 4096;

inline Bytes IdentificationHeader(const VorbisShape& shape) {
  BitSink out;
  out.Write(1, 8);
  for (const char c : {'v', 'o', 'r', 'b', 'i', 's'}) out.Write(c, 8);
  out.Write(0, 32);  // version
  out.Write(shape.channels, 8);
  out.Write(shape.rate, 32);
  out.Write(0, 32), out.Write(0, 32), out.Write(0, 32);  // bit rates
  out.Write(BlockExponent, 4), out.Write(BlockExponent, 4);
  out.Write(1, 1);
  return out.bytes;
}

inline Bytes CommentHeader() {
  BitSink out;
  out.Write(3, 8);
  for (const char c : {'v', 'o', 'r', 'b', 'i', 's'}) out.Write(c, 8);
  out.Write(0, 32);  // vendor
  out.Write(0, 32);  // comments
  out.Write(1, 1);
  return out.bytes;
}

// One codebook: two entries of one bit; for floor 0 as wide as its order, with a value table.
inline Bytes SetupHeader(const VorbisShape& shape) {
  BitSink out;
  out.Write(5, 8);
  for (const char c : {'v', 'o', 'r', 'b', 'i', 's'}) out.Write(c, 8);
  out.Write(0, 8);  // one codebook
  const int dimensions = shape.floorType == 0 ? shape.floor0Order : 1;
  out.Write(0x564342, 24);
  out.Write(dimensions, 16);
  out.Write(2, 24);
  out.Write(0, 1), out.Write(0, 1);  // unordered, not sparse
  out.Write(0, 5), out.Write(shape.wholeCode ? 0 : 1, 5);  // lengths of 1, and 1 or 2
  if (shape.floorType == 0) {
    out.Write(1, 4);                     // lookup type 1: one value (1^dimensions <= 2)
    out.Write(0, 32), out.Write(0, 32);  // minimum and delta 0
    out.Write(0, 4), out.Write(0, 1);    // one bit a value, not a sequence
    out.Write(0, 1);
  } else {
    out.Write(0, 4);  // no lookup
  }
  out.Write(0, 6), out.Write(0, 16);  // one time-domain entry
  out.Write(shape.floors - 1, 6);
  for (int i = 0; i < shape.floors; ++i) {
    out.Write(shape.floorType, 16);
    if (shape.floorType == 0) {
      out.Write(shape.floor0Order, 8);
      out.Write(shape.rate > 65535 ? 65535 : shape.rate, 16);
      out.Write(65535, 16);  // bark map size: the curve is drawn at every frequency
      out.Write(1, 6);     // amplitude bits
      out.Write(100, 8);   // amplitude offset
      out.Write(0, 4);     // one book
      out.Write(0, 8);
    } else {
      out.Write(0, 5);  // no partitions: the two implied posts only
      out.Write(0, 2);  // multiplier 1
      out.Write(8, 4);  // range bits
    }
  }
  out.Write(shape.residues - 1, 6);
  for (int i = 0; i < shape.residues; ++i) {
    out.Write(0, 16);
    out.Write(0, 24), out.Write(0, 24);  // begin = end: no residue is read
    out.Write(0, 24);                    // partition size 1
    out.Write(0, 6);                     // one classification
    out.Write(0, 8);                     // class book
    out.Write(0, 3), out.Write(0, 1);    // no stages
  }
  out.Write(shape.mappings - 1, 6);
  for (int i = 0; i < shape.mappings; ++i) {
    out.Write(0, 16);
    out.Write(0, 1);  // one submap
    out.Write(0, 1);  // no coupling
    out.Write(0, 2);
    out.Write(0, 8), out.Write(0, 8), out.Write(0, 8);  // time, floor 0, residue 0
  }
  out.Write(shape.modes - 1, 6);
  for (int i = 0; i < shape.modes; ++i) {
    out.Write(0, 1), out.Write(0, 16), out.Write(0, 16);
    out.Write(0, 8);  // mapping 0
  }
  out.Write(shape.setupFramed ? 1 : 0, 1);
  return out.bytes;
}

// An audio packet: mode 0, then each channel's floor (floor 0: amplitude 1 and the one vector;
// floor 1: unused).
inline Bytes AudioPacket(const VorbisShape& shape) {
  BitSink out;
  out.Write(0, 1);
  out.Write(0, ILog(static_cast<unsigned>(shape.modes - 1)));
  for (int c = 0; c < shape.channels; ++c) {
    if (shape.floorType == 0) out.Write(1, 1), out.Write(0, 1), out.Write(0, 1);
    else out.Write(0, 1);
  }
  if (out.bytes.empty()) out.bytes.push_back(0);
  return out.bytes;
}

// One link: its headers and enough packets for shape.seconds, the last granule position saying it.
inline Bytes VorbisLink(const VorbisShape& shape, int serial) {
  Bytes file;
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_page page;
  const auto flush = [&](bool all) {
    while (all ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      file.insert(file.end(), page.header, page.header + page.header_len);
      file.insert(file.end(), page.body, page.body + page.body_len);
    }
  };
  const Bytes headers[3] = {IdentificationHeader(shape), CommentHeader(), SetupHeader(shape)};
  for (int i = 0; i < 3; ++i) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(headers[i].data());
    packet.bytes = static_cast<long>(headers[i].size());
    packet.b_o_s = i == 0;
    packet.packetno = i;
    ogg_stream_packetin(&stream, &packet);
    if (i != 1) flush(true);
  }
  const std::int64_t total = static_cast<std::int64_t>(shape.seconds * shape.rate);
  const std::int64_t packets = (total + PacketFrames - 1) / PacketFrames + 1;
  const Bytes audio = AudioPacket(shape);
  for (std::int64_t i = 0; i < packets; ++i) {
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(audio.data());
    packet.bytes = static_cast<long>(audio.size());
    packet.packetno = 3 + i;
    packet.granulepos = i + 1 == packets ? total : i * PacketFrames;
    packet.e_o_s = i + 1 == packets;
    ogg_stream_packetin(&stream, &packet);
    flush(false);
  }
  flush(true);
  ogg_stream_clear(&stream);
  return file;
}

}  // namespace handmade
