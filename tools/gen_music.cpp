// gen_music <chart.ckl> <out.ogg> <style>: synthesises a demo chart's music and writes it as Ogg
// Vorbis (stereo, 44100 Hz). The tune follows the chart: drums, bass and chords keep the beat
// through every tempo change, and the chart's notes are its melody (row 1 highest), so every
// hand-clap lands on a note of the tune: taps pluck, holds and long segments sustain, repeats
// tap, chains ring like bells and drags glide from row to row. Chart time zero lies "offset"
// seconds into the music, as the viewer plays it. Deterministic: the same chart gives the same
// file.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/gen_chart.h"

namespace {

// Shared by the tone, drum and reverb renderers and by the Ogg encoder, so buffer indices are
// samples at this rate.
constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979323846;

// Chosen in main by matching name against the third argument; keyRoot and the scale degrees below
// decide every chord and melody pitch.
struct Style {
  const char* name;
  int keyRoot;                   // MIDI note of the key's tonic (octave 3)
  bool minor;
  std::vector<int> progression;  // scale degree of each bar's chord, repeating
  bool sevenths;                 // chords with their seventh
  bool breakbeat;                // kick on 1 and the "and" of 3 instead of every beat
  int leadOctave;                // octaves above keyRoot for row 4
};

const Style Styles[] = {
    {"lantern", 53, false, {1, 6, 4, 5}, true, false, 1},
    {"hoshifuru", 50, false, {4, 3, 6, 1}, true, false, 1},
    {"copper", 57, true, {1, 6, 3, 7}, false, true, 1},
    {"prism", 52, true, {1, 6, 7, 5}, false, false, 1},
};

// A partial of a tone: frequency ratio, amplitude, decay rate in 1/s (0: none).
struct Partial {
  // RenderTone multiplies each partial's level by exp(-decay/Rate) every sample, so it falls by a
  // factor e every 1/decay seconds; for example Pluck's fundamental reaches 1/e after about 0.33
  // s.
  double ratio, amp, decay;
};

struct Timbre {
  std::vector<Partial> partials;
  double attack;      // seconds
  double release;     // seconds after the tone's end
  bool sustain;       // holds until its end, else only decays
  double vibrato;     // depth as a frequency ratio (0: none)
  double tremoloHz;   // amplitude tremolo rate (0: none)
};

// Timbres without sustain get a fixed 1.6 s from RenderTone, so their partial decays alone must
// bring them close to silence within it.
const Timbre Pluck = {{{1, 1, 3}, {2, 0.5, 6}, {3, 0.3, 9}, {4, 0.18, 12}, {5, 0.1, 15}, {6, 0.06, 18}},
                      0.003, 0.05, false, 0, 0};
const Timbre Bell = {{{1, 1, 2}, {2, 0.45, 3.5}, {2.76, 0.3, 5}, {5.4, 0.14, 8}, {8.93, 0.06, 12}},
                     0.002, 0.05, false, 0, 0};
const Timbre Marimba = {{{1, 1, 7}, {3.93, 0.35, 16}, {9.54, 0.08, 30}}, 0.002, 0.03, false, 0, 0};
const Timbre Organ = {{{1, 1, 0.25}, {2, 0.42, 0.35}, {3, 0.22, 0.5}, {4, 0.1, 0.7}},
                      0.02, 0.12, true, 0.004, 0};
const Timbre Tremolo = {{{1, 1, 0.2}, {2, 0.35, 0.3}, {3, 0.25, 0.4}, {5, 0.08, 0.6}},
                        0.015, 0.1, true, 0, 1};
const Timbre Glide = {{{1, 1, 0.3}, {2, 0.5, 0.3}, {3, 0.33, 0.4}, {4, 0.25, 0.5}, {5, 0.2, 0.6},
                       {6, 0.16, 0.8}}, 0.01, 0.1, true, 0.003, 0};
const Timbre Bass = {{{1, 1, 5}, {2, 0.45, 7}, {3, 0.25, 9}, {4, 0.12, 12}}, 0.004, 0.04, true, 0, 0};
// Decay 0 keeps every partial at full level; only the attack and the release after dur shape the
// pad.
const Timbre PadTone = {{{1, 1, 0}, {2, 0.28, 0}, {3, 0.1, 0}}, 0.25, 0.35, true, 0.002, 0};

// Sine lookup, 8192 steps with linear interpolation; phase in turns.
std::vector<float> SineTable;
// Wraps the phase into [0, 1) and interpolates between neighbouring entries; the table holds 8193
// entries, filled in main, so i + 1 can reach 8192. Any call before that fill reads an empty
// table.
inline float FastSine(double phase) {
  double p = (phase - std::floor(phase)) * 8192.0;
  int i = static_cast<int>(p);
  float f = static_cast<float>(p - i);
  return SineTable[i] + (SineTable[i + 1] - SineTable[i]) * f;
}

struct Mix {
  std::vector<float> left, right, send;  // send: mono input of the reverb
};
// Every renderer adds into these global buffers. main sizes them before any rendering; AddReverb
// and WriteOgg then read them.
Mix Out;

// MIDI 69 is 440 Hz and each semitone is a factor of 2^(1/12); for example 81 gives 880 Hz.
double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Renders one tone from t0 (seconds into the music) lasting dur (sustained timbres) with its
// pitch moving from midiStart to midiEnd, panned -1..1.
void RenderTone(double t0, double dur, double midiStart, double midiEnd, const Timbre& timbre,
                double gain, double pan, double reverb, double tremoloHz = 0) {
  // Sustained tones last dur plus their release. The others ring for 1.6 s whatever dur is, so a
  // dur of 0 is normal for plucks and bells.
  double length = timbre.sustain ? dur + timbre.release : 1.6;
  // A start before the music is clamped to sample 0, and the t < 0 check below skips samples
  // before a start that falls between samples.
  int first = std::max(0, static_cast<int>(t0 * Rate));
  int count = static_cast<int>(length * Rate);
  int last = std::min(static_cast<int>(Out.left.size()), first + count);
  // Equal-power pan: pan 0 gives sqrt(0.5) to each side, and -1 sends everything to the left.
  double gl = gain * std::sqrt(0.5 * (1 - pan)), gr = gain * std::sqrt(0.5 * (1 + pan));
  size_t partials = timbre.partials.size();
  std::vector<double> phase(partials, 0.0), level(partials), fall(partials);
  for (size_t k = 0; k < partials; ++k) {
    level[k] = timbre.partials[k].amp;
    fall[k] = std::exp(-timbre.partials[k].decay / Rate);
  }
  double f0 = MidiToHz(midiStart);
  // Log of the end/start frequency ratio; it is 0 when both pitches match, which skips the glide
  // work.
  double span = std::log(MidiToHz(midiEnd) / f0);
  for (int i = first; i < last; ++i) {
    double t = (i - t0 * Rate) / Rate;
    if (t < 0) continue;
    double env = std::min(1.0, t / timbre.attack);
    if (timbre.sustain && t > dur) env *= std::max(0.0, 1 - (t - dur) / timbre.release);
    double freq = f0;
    if (span != 0) {
      double g = dur > 0 ? std::min(1.0, t / dur) : 1;
      // Smoothstep g²(3−2g) moves the log frequency from start to end over dur, easing at both
      // ends; at g = 0.5 the pitch is the geometric mean of the two frequencies.
      freq *= std::exp(span * g * g * (3 - 2 * g));
    }
    // Vibrato at 5.2 Hz starts only after 150 ms, so the attack keeps a steady pitch.
    if (timbre.vibrato > 0 && t > 0.15) freq *= 1 + timbre.vibrato * FastSine(5.2 * t);
    // Swings the envelope between 0.44 and 1.0; the quarter-turn phase starts it at its peak.
    if (tremoloHz > 0) env *= 0.72 + 0.28 * FastSine(tremoloHz * t + 0.25);
    double v = 0;
    for (size_t k = 0; k < partials; ++k) {
      double f = freq * timbre.partials[k].ratio;
      phase[k] += f / Rate;
      // Partials at 16 kHz or above are left silent, but their phase and level still advance.
      if (f < 16000) v += level[k] * FastSine(phase[k]);
      level[k] *= fall[k];
    }
    v *= env;
    Out.left[i] += static_cast<float>(v * gl);
    Out.right[i] += static_cast<float>(v * gr);
    // The reverb send takes the unpanned gain, since the reverb input is mono.
    Out.send[i] += static_cast<float>(v * gain * reverb);
  }
}

// A single xorshift state is shared by all drums and the riser, so the order of their calls
// decides every noise sample; moving a call changes the output file.
uint32_t NoiseState = 0x6D2B79F5u;
double Noise() {
  NoiseState ^= NoiseState << 13;
  NoiseState ^= NoiseState >> 17;
  NoiseState ^= NoiseState << 5;
  return (NoiseState >> 8) / 8388608.0 - 1.0;
}

// Bounds-checked, so drum hits near either end of the buffers are simply cut off.
void AddStereo(int i, double v, double pan) {
  if (i < 0 || i >= static_cast<int>(Out.left.size())) return;
  Out.left[i] += static_cast<float>(v * std::sqrt(0.5 * (1 - pan)));
  Out.right[i] += static_cast<float>(v * std::sqrt(0.5 * (1 + pan)));
}

// Pitch sweeps from 158 Hz down to 48 Hz with a 28 ms time constant, plus a 2 ms noise click, over
// 0.4 s.
void Kick(double t0, double gain) {
  int first = static_cast<int>(t0 * Rate);
  double phase = 0;
  for (int n = 0; n < static_cast<int>(0.4 * Rate); ++n) {
    double t = static_cast<double>(n) / Rate;
    double freq = 48 + 110 * std::exp(-t / 0.028);
    phase += freq / Rate;
    double v = std::sin(2 * Pi * phase) * std::exp(-t / 0.2) + 0.3 * Noise() * std::exp(-t / 0.002);
    AddStereo(first + n, gain * v, 0);
  }
}

void Snare(double t0, double gain) {
  int first = static_cast<int>(t0 * Rate);
  double last = 0;
  for (int n = 0; n < static_cast<int>(0.3 * Rate); ++n) {
    double t = static_cast<double>(n) / Rate;
    double white = Noise();
    // Subtracting 0.6 of the previous sample tilts the noise toward the highs; a decaying 185 Hz
    // sine gives the body.
    double bright = white - 0.6 * last;
    last = white;
    double v = 0.7 * bright * std::exp(-t / 0.065) + 0.5 * std::sin(2 * Pi * 185 * t) * std::exp(-t / 0.045);
    AddStereo(first + n, gain * v, -0.05);
    // 15 % of the snare goes to the reverb send, with its own bounds check because AddStereo only
    // guards the dry channels.
    if (first + n < static_cast<int>(Out.send.size())) Out.send[first + n] += static_cast<float>(gain * v * 0.15);
  }
}

void Hat(double t0, double gain, double decay, double pan) {
  int first = static_cast<int>(t0 * Rate);
  double last = 0;
  // Runs six decay time constants; for example a decay of 0.03 gives 0.18 s. The sample-to-sample
  // noise difference acts as a high-pass.
  for (int n = 0; n < static_cast<int>(decay * 6 * Rate); ++n) {
    double t = static_cast<double>(n) / Rate;
    double white = Noise();
    double v = (white - last) * 0.5;
    last = white;
    AddStereo(first + n, gain * v * std::exp(-t / decay), pan);
  }
}

void Crash(double t0, double gain) {
  int first = static_cast<int>(t0 * Rate);
  double last = 0;
  for (int n = 0; n < static_cast<int>(2.6 * Rate); ++n) {
    double t = static_cast<double>(n) / Rate;
    double white = Noise();
    double v = (white - last) * 0.5 * std::exp(-t / 0.8);
    last = white;
    // Alternating the pan every sample between -0.3 and 0.3 spreads the crash across both sides.
    AddStereo(first + n, gain * v, (n % 2) ? 0.3 : -0.3);
  }
}

// A noise swell rising into t1.
void Riser(double t0, double t1, double gain) {
  double last = 0;
  for (int i = std::max(0, static_cast<int>(t0 * Rate)); i < static_cast<int>(t1 * Rate); ++i) {
    // u uses the unclamped t0, so a swell that starts before the music is heard only from partway
    // up its u² curve.
    double u = (i / static_cast<double>(Rate) - t0) / (t1 - t0);
    double white = Noise();
    double v = (white - last) * 0.5;
    last = white;
    AddStereo(i, gain * v * u * u, 0);
  }
}

// Freeverb-style reverb of the send bus, added to both channels.
void AddReverb(double wet) {
  // Four parallel feedback combs into two series all-passes; lengths are in samples, and the right
  // channel adds 23 samples so the two channels differ.
  const int combs[4] = {1557, 1617, 1491, 1422};
  const int passes[2] = {556, 441};
  size_t n = Out.send.size();
  for (int channel = 0; channel < 2; ++channel) {
    int spread = channel * 23;
    std::vector<std::vector<float>> comb(4), pass(2);
    std::vector<int> ci(4, 0), pi(2, 0);
    std::vector<float> store(4, 0);
    for (int k = 0; k < 4; ++k) comb[k].assign(combs[k] + spread, 0);
    for (int k = 0; k < 2; ++k) pass[k].assign(passes[k] + spread, 0);
    std::vector<float>& out = channel == 0 ? Out.left : Out.right;
    for (size_t i = 0; i < n; ++i) {
      float input = Out.send[i] * 0.2f;
      float sum = 0;
      for (int k = 0; k < 4; ++k) {
        float y = comb[k][ci[k]];
        // store low-passes each comb's output to damp its feedback (0.8), so the highs die away
        // sooner than the lows.
        store[k] = y * 0.75f + store[k] * 0.25f;
        comb[k][ci[k]] = input + store[k] * 0.8f;
        ci[k] = (ci[k] + 1) % static_cast<int>(comb[k].size());
        sum += y;
      }
      for (int k = 0; k < 2; ++k) {
        float b = pass[k][pi[k]];
        // All-pass with 0.5 feedback: it delays the signal and changes its phase without changing
        // its spectrum.
        pass[k][pi[k]] = sum + b * 0.5f;
        sum = b - sum;
        pi[k] = (pi[k] + 1) % static_cast<int>(pass[k].size());
      }
      out[i] += static_cast<float>(sum * wet);
    }
  }
}

// Semitones above the key's tonic of scale degree (1-based, may pass 7).
int Degree(const Style& style, int degree) {
  static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
  static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
  const int* scale = style.minor ? minor : major;
  // Degrees below 1 clamp to the tonic; past 7 they wrap up an octave, for example major degree 9
  // gives scale[1] + 12 = 14 semitones.
  int d = std::max(0, degree - 1);
  return scale[d % 7] + 12 * (d / 7);
}

// MIDI notes of the chord of a bar (root position, octave of keyRoot).
std::vector<int> ChordOfBar(const Style& style, int bar) {
  int count = static_cast<int>(style.progression.size());
  // The double modulo keeps the index non-negative even for a negative bar.
  int degree = style.progression[((bar % count) + count) % count];
  std::vector<int> notes(style.sevenths ? 4 : 3);
  // Stacks thirds on the degree; for example lantern's second bar, degree 6, uses degrees 6, 8, 10
  // and 12, giving 53 + 9, 12, 16, 19 = 62, 65, 69, 72.
  for (size_t k = 0; k < notes.size(); ++k) notes[k] = style.keyRoot + Degree(style, degree + 2 * static_cast<int>(k));
  return notes;
}

// Pitch of a lane row (1 top .. 4 bottom) over the chord of its bar.
int RowPitch(const Style& style, int bar, int row) {
  std::vector<int> chord = ChordOfBar(style, bar);
  int base = chord[0] + 12 * style.leadOctave;
  // Rows outside 1..4, possible after chain offsets, clamp to the nearest row; for lantern's first
  // bar (53, 57, 60) rows 4 to 1 give 65, 69, 72 and 77.
  row = std::clamp(row, 1, 4);
  switch (row) {
    case 4: return base;
    case 3: return base + (chord[1] - chord[0]);
    case 2: return base + (chord[2] - chord[0]);
    default: return base + 12;
  }
}

bool WriteOgg(const std::string& path, const ChartSource& chart) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  vorbis_info info;
  vorbis_info_init(&info);
  // Stereo VBR encoding at quality 0.4; on failure the file is closed and the function reports
  // failure.
  if (vorbis_encode_init_vbr(&info, 2, Rate, 0.4f) != 0) {
    std::fclose(file);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", ChartKey(chart, "title").c_str());
  vorbis_comment_add_tag(&comment, "ARTIST", ChartKey(chart, "artist").c_str());
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // A fixed stream serial number keeps repeated runs byte-identical.
  ogg_stream_init(&stream, 0x436B6C00);
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  bool ok = true;
  auto writePage = [&]() {
    ok = ok && std::fwrite(page.header, 1, page.header_len, file) == static_cast<size_t>(page.header_len);
    ok = ok && std::fwrite(page.body, 1, page.body_len, file) == static_cast<size_t>(page.body_len);
  };
  while (ogg_stream_flush(&stream, &page) != 0) writePage();
  size_t total = Out.left.size();
  size_t position = 0;
  bool ended = false;
  while (!ended) {
    size_t chunk = std::min<size_t>(4096, total - position);
    // Once every sample is queued, a zero-length write marks the end of the stream; the loop then
    // keeps draining until a page carrying the end-of-stream flag has been written.
    if (chunk == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
      // Vorbis takes planar buffers, one array per channel.
      std::memcpy(buffer[0], &Out.left[position], chunk * sizeof(float));
      std::memcpy(buffer[1], &Out.right[position], chunk * sizeof(float));
      vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
      position += chunk;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          writePage();
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  // Success needs both a clean close and every page write to have completed in full.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_music <chart.ckl> <out.ogg> <style>\n");
    return 2;
  }
  const Style* style = nullptr;
  for (const Style& s : Styles) {
    // If no name matches, style stays null and main fails below.
    if (std::strcmp(s.name, argv[3]) == 0) style = &s;
  }
  ChartSource chart;
  // A chart with no notes is refused, because the length of the music comes from its last note.
  if (!style || !ReadChartSource(argv[1], &chart) || chart.notes.empty()) {
    std::fprintf(stderr, "gen_music: no style \"%s\" or no usable chart %s\n", argv[3], argv[1]);
    return 1;
  }
  // Must happen before any tone is rendered; the extra entry serves FastSine's i + 1 lookup.
  SineTable.resize(8193);
  for (int i = 0; i <= 8192; ++i) SineTable[i] = static_cast<float>(std::sin(2 * Pi * i / 8192.0));

  // Music seconds of a beat; chart time zero is `offset` seconds into the music.
  auto at = [&](double beat) { return chart.offset + ChartSecondsAtBeat(chart, beat); };
  double lastBeat = 0;
  for (const ChartNote& n : chart.notes) lastBeat = std::max(lastBeat, ChartBeatOfTick(chart, n.tick));
  // For example a last note at beat 30 gives ceil(30.01 / 4) + 1 = 9 bars, the last being the
  // outro; the +0.01 keeps a note exactly on a bar line, such as beat 32, out of the outro bar.
  int bars = static_cast<int>(std::ceil((lastBeat + 0.01) / 4.0)) + 1;
  // The buffers end 2.5 s after the end of the outro bar, and every renderer clips its writes to
  // that length.
  double endSeconds = at(bars * 4.0) + 2.5;
  size_t frames = static_cast<size_t>(endSeconds * Rate);
  Out.left.assign(frames, 0);
  Out.right.assign(frames, 0);
  Out.send.assign(frames, 0);

  // Intro swell into chart time zero, when there is room for it.
  if (at(0) > 0.2) Riser(0, at(0), 0.12);
  else Riser(at(-2), at(0), 0.12);

  // Drums, bass and chords, bar by bar.
  for (int bar = 0; bar < bars; ++bar) {
    bool outro = bar == bars - 1;
    // Bars 0 and 1 are a sparse intro, without snare or the extra hats; the last bar is the outro.
    bool full = bar >= 2 && !outro;
    double b0 = bar * 4.0;
    if (bar % 8 == 0 || outro) Crash(at(b0), outro ? 0.35 : 0.22);
    if (outro) {
      Kick(at(b0), 0.9);
      // The outro resolves onto bar 0's chord, each note doubled 0.05 semitone higher on the other
      // side for width.
      for (int note : ChordOfBar(*style, 0)) {
        RenderTone(at(b0), 2.2, note, note, PadTone, 0.07, -0.4, 0.5);
        RenderTone(at(b0), 2.2, note + 0.05, note + 0.05, PadTone, 0.07, 0.4, 0.5);
      }
      RenderTone(at(b0), 2.0, ChordOfBar(*style, 0)[0] - 12, ChordOfBar(*style, 0)[0] - 12, Bass, 0.3, 0, 0);
      // Stops after the outro, which is the last bar anyway, so it gets no normal drums or bass.
      break;
    }
    for (int beat = 0; beat < 4; ++beat) {
      double b = b0 + beat;
      if (!style->breakbeat || beat == 0) Kick(at(b), 0.7);
      // Breakbeat styles kick only on beat 1 and half a beat after beat 3.
      if (style->breakbeat && beat == 2) Kick(at(b + 0.5), 0.62);
      if (full && (beat == 1 || beat == 3)) Snare(at(b), 0.45);
      Hat(at(b + 0.5), 0.16, 0.03, 0.35);
      if (full) {
        Hat(at(b), 0.08, 0.015, 0.35);
        Hat(at(b + 0.25), 0.06, 0.012, 0.4);
        Hat(at(b + 0.75), 0.06, 0.012, 0.4);
      }
    }
    std::vector<int> chord = ChordOfBar(*style, bar);
    // Measured through the tempo map, so pads fill their bar even when the tempo changes inside
    // it.
    double barSeconds = at(b0 + 4) - at(b0);
    for (int note : chord) {
      RenderTone(at(b0), barSeconds - 0.05, note, note, PadTone, 0.045, -0.45, 0.4);
      RenderTone(at(b0), barSeconds - 0.05, note + 0.06, note + 0.06, PadTone, 0.045, 0.45, 0.4);
    }
    if (bar >= 1) {
      for (int eighth = 0; eighth < 8; ++eighth) {
        double b = b0 + eighth * 0.5;
        // Bass plays eighths an octave below the chord root, jumping back up an octave on the
        // fourth and eighth eighth.
        int note = chord[0] - 12 + ((eighth == 3 || eighth == 7) ? 12 : 0);
        // Each bass note lasts 0.4 beat, converted at its own position so it follows tempo
        // changes.
        RenderTone(at(b), at(b + 0.4) - at(b), note, note, Bass, full ? 0.32 : 0.22, 0, 0.02);
      }
    }
  }

  // The melody: the chart's notes.
  std::vector<bool> used(chart.notes.size(), false);
  // used marks "X" notes already absorbed into an earlier hold; markedDragEnd marks "g" notes
  // already claimed, so each one ends only one drag.
  std::vector<bool> markedDragEnd(chart.notes.size(), false);
  for (size_t i = 0; i < chart.notes.size(); ++i) {
    const ChartNote& n = chart.notes[i];
    double beat = ChartBeatOfTick(chart, n.tick);
    // The 1e-9 keeps a beat that lands just below a multiple of 4 through rounding in the right
    // bar.
    int bar = static_cast<int>(std::floor(beat / 4 + 1e-9));
    // Chain kinds shift the row; for example lane 2 with kind "a" gives row -1, which RowPitch
    // clamps to row 1.
    int row = n.lane + ChartRowOffset(n.kind);
    int pitch = RowPitch(*style, bar, row);
    // Row 1 pans to 0.3 and row 4 to -0.3; pan uses the unclamped row.
    double pan = (2.5 - row) * 0.2;
    double t = at(beat);
    switch (n.kind) {
      case '1':
        RenderTone(t, 0, pitch, pitch, Pluck, 0.26, pan, 0.3);
        break;
      case '2':
      case 'X': {
        if (used[i]) break;
        // A hold carried into the next measure ("x" ... "X") sounds as one tone.
        int end = ChartPartner(chart, static_cast<int>(i), "3x");
        // Follows "x" ... "X" pairs: an "X" in the same lane at the same tick as the "x" continues
        // the hold. For example, with 1440 divisible by the grid length, an "x" on the last step
        // of measure 1 and an "X" on the first step of measure 2 both sit at tick 1440.
        while (end >= 0 && chart.notes[end].kind == 'x') {
          int next = -1;
          for (size_t j = end + 1; j < chart.notes.size(); ++j) {
            if (chart.notes[j].kind == 'X' && chart.notes[j].lane == n.lane &&
                chart.notes[j].tick == chart.notes[end].tick) {
              next = static_cast<int>(j);
              break;
            }
          }
          if (next < 0) break;
          used[next] = true;
          int after = ChartPartner(chart, next, "3x");
          if (after < 0) break;
          end = after;
        }
        // A hold with no end found sounds for 0.4 s.
        double endT = end >= 0 ? at(ChartBeatOfTick(chart, chart.notes[end].tick)) : t + 0.4;
        RenderTone(t, endT - t, pitch, pitch, Organ, 0.17, pan, 0.35);
        break;
      }
      case '4':
      case '5':
        RenderTone(t, 0, pitch, pitch, Marimba, 0.3, pan, 0.25);
        break;
      case '6': {
        // The end of an "S" segment is silent in the viewer, and so it is here.
        bool endsSegment = false;
        // Walks back through earlier notes of the same lane and measure, stopping at the first S,
        // s, 4 or R; only an S there silences this "6".
        for (size_t j = i; j-- > 0;) {
          const ChartNote& p = chart.notes[j];
          if (p.lane != n.lane || p.measure != n.measure) continue;
          if (p.kind == 'S') endsSegment = true;
          if (p.kind == 'S' || p.kind == 's' || p.kind == '4' || p.kind == 'R') break;
        }
        if (!endsSegment) RenderTone(t, 0, pitch, pitch, Marimba, 0.3, pan, 0.25);
        break;
      }
      case 'R':
      case 'S': {
        // "R" adds a plucked attack on top of the tremolo; "S" has only the tremolo.
        if (n.kind == 'R') RenderTone(t, 0, pitch, pitch, Marimba, 0.3, pan, 0.25);
        int end = ChartPartner(chart, static_cast<int>(i), "s6");
        // A segment with no end lasts one beat.
        double endBeat = end >= 0 ? ChartBeatOfTick(chart, chart.notes[end].tick) : beat + 1;
        // Two tremolo cycles per beat; for example 150 bpm gives 5 Hz.
        double tremolo = 2 * ChartBpmAtBeat(chart, beat) / 60.0;  // eighth notes
        RenderTone(t, at(endBeat) - t, pitch, pitch, Tremolo, 0.14, pan, 0.35, tremolo);
        break;
      }
      case 'G': {
        int end = -1;
        for (size_t j = 0; j < chart.notes.size(); ++j) {
          const ChartNote& g = chart.notes[j];
          // Pairs with the first unclaimed "g" in file order, in the same measure and not earlier,
          // in any lane.
          if (g.kind == 'g' && !markedDragEnd[j] && g.measure == n.measure && g.tick >= n.tick) {
            end = static_cast<int>(j);
            break;
          }
        }
        if (end < 0) break;
        markedDragEnd[end] = true;
        const ChartNote& g = chart.notes[end];
        double endT = at(ChartBeatOfTick(chart, g.tick));
        // The target pitch treats the g's lane as its row, without chain offset, over the G's own
        // bar chord.
        int endPitch = RowPitch(*style, bar, g.lane);
        RenderTone(t, endT - t, pitch, endPitch, Glide, 0.13, pan, 0.35);
        break;
      }
      default:
        // "z" and "Z" have row offset 0, so they are listed apart from the other chain kinds to
        // still get the bell.
        if (n.kind == '7' || ChartRowOffset(n.kind) != 0 || n.kind == 'z' || n.kind == 'Z') {
          RenderTone(t, 0, pitch, pitch, Bell, 0.24, pan, 0.4);
        }
        break;
    }
  }

  // Runs after all sends are filled, since it reads the whole send buffer at once.
  AddReverb(0.9);
  // Master: fade the tail, normalise, soft-clip.
  size_t fade = static_cast<size_t>(1.5 * Rate);
  // Fades the last 1.5 s linearly, so the final sample is 0.
  for (size_t i = 0; i < fade && i < frames; ++i) {
    float k = static_cast<float>(i) / fade;
    Out.left[frames - 1 - i] *= k;
    Out.right[frames - 1 - i] *= k;
  }
  float peak = 1e-6f;
  for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(Out.left[i]), std::fabs(Out.right[i])});
  // Scales the peak to 1; the cubic then maps ±1 to ±0.9 and, for example, 0.5 to about 0.62,
  // rising monotonically on [-1, 1].
  float scale = 1.0f / peak;
  for (std::vector<float>* channel : {&Out.left, &Out.right}) {
    for (float& v : *channel) {
      float x = v * scale;
      v = 0.9f * x * (1.5f - 0.5f * x * x);
    }
  }
  if (!WriteOgg(argv[2], chart)) {
    std::fprintf(stderr, "gen_music: cannot write %s\n", argv[2]);
    return 1;
  }
  // Reports the length, which includes the 2.5 s tail.
  std::printf("gen_music: %s, %.1f s\n", argv[2], endSeconds);
  return 0;
}
