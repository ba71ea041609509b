// gen_handclap <out.wav>: synthesises the hand-clap sound: 16-bit PCM, mono, 44100 Hz, 0.25 s.
// Three quick noise bursts and a short tail, band-passed around 1.3 kHz, as hands clapping.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Used three ways: for the filter coefficients, as the time base of the envelope, and in the WAV
// header's sample and byte rates.
constexpr int SampleRate = 44100;
constexpr double Seconds = 0.25;
constexpr double Pi = 3.14159265358979323846;

// Second-order band-pass (constant peak gain), direct form I.
struct BandPass {
  // Coefficients are pre-divided by a0, so Run needs no division; this band-pass has a zero b1
  // term, so there is no b1 and no x1 product.
  double b0, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(double centre, double q) {
    double w = 2 * Pi * centre / SampleRate;
    double alpha = std::sin(w) / (2 * q);
    double a0 = 1 + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }
  // Computes the output from the stored history first and only then shifts it, so x1 and y1 always
  // hold the previous sample.
  double Run(double x) {
    double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_handclap <out.wav>\n");
    return 2;
  }
  // 44100 × 0.25 gives 11025 samples.
  int frames = static_cast<int>(SampleRate * Seconds);
  std::vector<double> signal(frames);
  // Xorshift state with a fixed seed, so every run writes the same file.
  uint32_t noise = 0x2545F491u;
  BandPass body(1300, 1.1);
  BandPass air(2600, 1.6);
  const double bursts[] = {0.0, 0.0105, 0.0215};
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / SampleRate;
    double envelope = 0;
    for (double start : bursts) {
      // Each burst adds a 3.2 ms decay from its own start; the bursts overlap, so the envelope can
      // go above 1 near them.
      if (t >= start) envelope += std::exp(-(t - start) / 0.0032);
    }
    // The tail rises quadratically to 0.55 over 30 ms and then decays with a 45 ms time constant;
    // both branches give 0.55 at 30 ms, so the joint has no step.
    if (t >= 0.03) envelope += 0.55 * std::exp(-(t - 0.03) / 0.045);
    else envelope += 0.55 * (t / 0.03) * (t / 0.03);
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    // The top 24 bits of the state, scaled by 2^23, give a value in [-1, 1).
    double white = (noise >> 8) / 8388608.0 - 1.0;
    double x = white * envelope;
    signal[i] = body.Run(x) + 0.45 * air.Run(x);
  }
  // Fade the last 20 ms to silence, then normalise the peak to 90 % of full scale.
  int fade = SampleRate / 50;
  // i counts back from the end, so the last sample is scaled by 0 and the sample 882 samples from
  // the end by nearly 1.
  for (int i = 0; i < fade; ++i) signal[frames - 1 - i] *= static_cast<double>(i) / fade;
  // Starts above zero so the division below stays finite even for a silent signal.
  double peak = 1e-9;
  for (double v : signal) peak = std::fmax(peak, std::fabs(v));
  std::vector<uint8_t> wav;
  uint32_t dataBytes = static_cast<uint32_t>(frames) * 2;
  for (char ch : {'R', 'I', 'F', 'F'}) wav.push_back(static_cast<uint8_t>(ch));
  // The RIFF size is the 36 header bytes that follow this field plus the data.
  PutLe(wav, 36 + dataBytes, 4);
  for (char ch : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) wav.push_back(static_cast<uint8_t>(ch));
  PutLe(wav, 16, 4);
  PutLe(wav, 1, 2);  // PCM
  PutLe(wav, 1, 2);  // mono
  PutLe(wav, SampleRate, 4);
  // Byte rate: 2 bytes per mono 16-bit frame. Block align 2 and 16 bits per sample follow.
  PutLe(wav, SampleRate * 2, 4);
  PutLe(wav, 2, 2);
  PutLe(wav, 16, 2);
  for (char ch : {'d', 'a', 't', 'a'}) wav.push_back(static_cast<uint8_t>(ch));
  PutLe(wav, dataBytes, 4);
  for (double v : signal) {
    // The largest magnitude maps to 0.9 × 32767, about 29490, so every sample fits in 16 bits.
    long sample = std::lround(v / peak * 0.9 * 32767);
    // Casting through int16_t keeps the two's-complement bits, and PutLe writes the low two bytes.
    PutLe(wav, static_cast<uint32_t>(static_cast<int16_t>(sample)), 2);
  }
  FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(wav.data(), 1, wav.size(), file) != wav.size()) {
    std::fprintf(stderr, "gen_handclap: cannot write %s\n", argv[1]);
    if (file) std::fclose(file);
    return 1;
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
