// WAV files written byte by byte for the WAV tests: PCM and float in the plain or the extensible
// header, with the samples each one holds as a reader must give them back (-1..1).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wavbytes {

using Bytes = std::vector<unsigned char>;

enum Coding { Pcm, Float };

struct Layout {
  Coding coding = Pcm;
  int bits = 16;            // PCM: 8, 16, 24 or 32; float: 32 or 64
  int channels = 2;
  int rate = 44100;
  bool extensible = false;  // WAVE_FORMAT_EXTENSIBLE with `mask`
  std::uint32_t mask = 0;
};

inline void Put(Bytes* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<unsigned char>(value >> (8 * i)));
}
inline void PutTag(Bytes* out, const char* tag) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(tag[i]));
}

// The value a sample of `layout` stores for v (-1..1), as a reader gives it back: integers are
// read as q / 2^(bits - 1) (8-bit ones around 128), floats as they are.
inline double Stored(const Layout& layout, double v) {
  v = std::fmax(-1.0, std::fmin(1.0, v));
  if (layout.coding == Float) return layout.bits == 32 ? static_cast<double>(static_cast<float>(v)) : v;
  const double full = std::ldexp(1.0, layout.bits - 1);
  return std::fmin(std::round(v * full), full - 1) / full;
}

// A canonical WAV file of `layout` holding the interleaved samples (each -1..1) as Stored gives
// them; `dataSize`, when not -1, replaces the size the data chunk declares.
inline Bytes Wav(const Layout& layout, const std::vector<double>& samples, std::int64_t dataSize = -1) {
  const int sampleBytes = layout.bits / 8;
  const std::uint64_t dataBytes = samples.size() * sampleBytes;
  Bytes fmt;
  const int tag = layout.extensible ? 0xFFFE : layout.coding == Float ? 3 : 1;
  Put(&fmt, tag, 2);
  Put(&fmt, layout.channels, 2);
  Put(&fmt, layout.rate, 4);
  Put(&fmt, static_cast<std::uint64_t>(layout.rate) * layout.channels * sampleBytes, 4);
  Put(&fmt, layout.channels * sampleBytes, 2);
  Put(&fmt, layout.bits, 2);
  if (layout.extensible) {
    Put(&fmt, 22, 2);
    Put(&fmt, layout.bits, 2);  // valid bits
    Put(&fmt, layout.mask, 4);
    // KSDATAFORMAT_SUBTYPE_PCM or _IEEE_FLOAT: the format tag, then a fixed tail.
    static const unsigned char Tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                           0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Put(&fmt, layout.coding == Float ? 3 : 1, 2);
    fmt.insert(fmt.end(), Tail, Tail + 14);
  }
  Bytes out;
  PutTag(&out, "RIFF");
  Put(&out, 4 + 8 + fmt.size() + 8 + dataBytes, 4);
  PutTag(&out, "WAVE");
  PutTag(&out, "fmt ");
  Put(&out, fmt.size(), 4);
  out.insert(out.end(), fmt.begin(), fmt.end());
  PutTag(&out, "data");
  Put(&out, dataSize >= 0 ? static_cast<std::uint64_t>(dataSize) : dataBytes, 4);
  for (double s : samples) {
    const double v = std::fmax(-1.0, std::fmin(1.0, s));
    if (layout.coding == Float && layout.bits == 32) {
      const float f = static_cast<float>(v);
      std::uint32_t u;
      std::memcpy(&u, &f, 4);
      Put(&out, u, 4);
    } else if (layout.coding == Float) {
      std::uint64_t u;
      std::memcpy(&u, &v, 8);
      Put(&out, u, 8);
    } else {
      const double full = std::ldexp(1.0, layout.bits - 1);
      const auto q = static_cast<std::int64_t>(std::fmin(std::round(v * full), full - 1));
      Put(&out, static_cast<std::uint64_t>(layout.bits == 8 ? q + 128 : q), sampleBytes);
    }
  }
  return out;
}

}  // namespace wavbytes
