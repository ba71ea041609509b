#!/usr/bin/env bash
# The real program under Xvfb plays a demo chart from its first note to its last, with SDL's disk
# audio driver writing the mixed output to a file: every clapping note must be heard as one clap
# (two notes on one tick as a clap of twice the level), and ESC must end the program with exit
# code 0. The chart's music is taken out of the copy, so the output holds the claps alone.
# Usage: bash tests/e2e/play_chart_claps.sh <app folder>
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"
cd "$work/app"

# The shortest demo chart (about 33 s); it has no repeat bars, whose silent ends would need the
# note drawing's marks to be counted here.
chart=hoshifuru.ckl
[ -f "patterns/$chart" ] || fail "no demo chart patterns/$chart"
rm -f "patterns/${chart%.ckl}.ogg"

# Its place in the select list, and the screenshot it gives once loaded.
e2e_find_chart "$chart"

# Clapping notes: every note but the ends of holds, repeat segments and drags ("3", "x", "s", "g")
# and the resumed hold "X". Also an upper bound of the chart's length: its last measure at its
# slowest tempo, times the scroll divisor, plus the offset and the 3 s lead-in.
read -r clapping seconds < <(tr -d '\r' < "patterns/$chart" | awk -F: '
  /^#bpm:/ { b = $2 + 0; if (slow == 0 || b < slow) slow = b }
  /^#b:/ { b = $3 + 0; if (slow == 0 || b < slow) slow = b }
  /^#measure:/ { scale = $2 + 0 }
  /^#offset:/ { offset = $2 + 0 }
  /^#p:/ {
    m = $2 + 0; if (m > last) last = m
    grid = $4; sub(/;.*/, "", grid)
    for (i = 1; i <= length(grid); i++) {
      c = substr(grid, i, 1)
      if (c != "0" && c != "-" && c != "3" && c != "x" && c != "s" && c != "g" && c != "X") n++
    }
  }
  END { if (scale <= 0) scale = 1; printf "%d %d\n", n, int(last * 4 * 60 / slow * scale + offset + 3 + 2) }')
[ "$clapping" -gt 0 ] || fail "no clapping notes in $chart"

# --- Clap counter: takes the claps out of the mix one by one --------------------------------------
# A play starts on the first frame of a device buffer (512 frames), fades in over 64 frames and is
# then the clap's samples as they stand, so at each buffer start the mix less the claps found so far
# is a whole number of new claps; the number comes from the samples that did not clip.
cat > "$work/count.c" <<'EOF2'
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Compare(const void* a, const void* b) {
  float x = *(const float*)a, y = *(const float*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* f = fopen(argv[1], "rb");
  if (!f) return 1;
  static unsigned char wav[1 << 20];
  size_t size = fread(wav, 1, sizeof wav, f);
  fclose(f);
  size_t at = 12;
  const unsigned char* data = NULL;
  int n = 0, channels = 1;
  while (at + 8 <= size) {
    unsigned len = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | (unsigned)wav[at + 7] << 24;
    if (memcmp(wav + at, "fmt ", 4) == 0) channels = wav[at + 10];
    if (memcmp(wav + at, "data", 4) == 0) {
      data = wav + at + 8;
      n = (int)(len / 2 / channels);
      break;
    }
    at += 8 + len + (len & 1);
  }
  if (!data || n == 0) return 1;
  float* clap = malloc(sizeof(float) * n);
  for (int j = 0; j < n; ++j) {
    short s = (short)(data[2 * channels * j] | data[2 * channels * j + 1] << 8);
    clap[j] = (float)s / 32768.0f * (j < 64 ? (j + 1) / 65.0f : 1.0f);
  }
  f = fopen(argv[2], "rb");
  if (!f) return 1;
  fseek(f, 0, SEEK_END);
  long frames = ftell(f) / 8;
  fseek(f, 0, SEEK_SET);
  float* mix = malloc(sizeof(float) * 2 * (frames + n));
  if (fread(mix, 8, frames, f) != (size_t)frames) return 1;
  fclose(f);
  memset(mix + 2 * frames, 0, sizeof(float) * 2 * n);
  float* rest = malloc(sizeof(float) * (frames + n));
  for (long t = 0; t < frames + n; ++t) rest[t] = mix[2 * t];
  float* ratios = malloc(sizeof(float) * n);
  long total = 0, onsets = 0;
  for (long t = 0; t < frames; t += 512) {
    float peak = 0;
    for (int j = 0; j < 512; ++j) peak = fmaxf(peak, fabsf(rest[t + j]));
    if (peak < 0.01f) continue;
    int m = 0;
    for (int j = 64; j < n; ++j)
      if (fabsf(clap[j]) > 0.05f && fabsf(mix[2 * (t + j)]) < 0.99f) ratios[m++] = rest[t + j] / clap[j];
    if (m < 50) continue;
    qsort(ratios, m, sizeof(float), Compare);
    int k = (int)lroundf(ratios[m / 2]);
    if (k < 1) continue;
    for (int j = 0; j < n; ++j) rest[t + j] -= k * clap[j];
    total += k;
    onsets++;
    if (k > 1) fprintf(stderr, "%d claps at once at %.3f s\n", k, t / 44100.0);
  }
  printf("%ld %ld\n", total, onsets);
  return 0;
}
EOF2
cc -O2 -o "$work/count" "$work/count.c" -lm || fail "cannot build the clap counter"

# --- Run the program ----------------------------------------------------------------------------

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/mix.raw"
e2e_start_xvfb

e2e_start_program

e2e_shoot_until _000.jpg || fail "F3 in the viewer never wrote _000.jpg: the frame loop does not read the keys"
rm -f ./*.jpg
e2e_press F2
for _ in $(seq "$index"); do e2e_press Down; done
e2e_press Return
e2e_shoot_until "$loaded_shot" || fail "$chart did not load (no screenshot \"$loaded_shot\")"
e2e_press space
sleep "$seconds"
e2e_press Escape
e2e_wait_program_end 10 "after ESC"
[ "$status" -eq 0 ] || fail "exit code $status after ESC"

[ -s "$work/mix.raw" ] || fail "the disk audio driver wrote no output"
read -r heard onsets < <("$work/count" handclap.wav "$work/mix.raw" 2>"$work/chords") || fail "cannot read the mixed output"
[ "$heard" -eq "$clapping" ] || fail "$heard claps heard ($onsets onsets; $(tr '\n' ' ' < "$work/chords")), $clapping clapping notes in $chart"
echo "play_chart_claps: $chart played for $seconds s: $heard claps heard in $onsets onsets, $clapping clapping notes: ok"
