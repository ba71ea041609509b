#!/usr/bin/env bash
# Checks the generated program folder: every skin picture at the size the layouts expect, the
# hand-clap sound, config.ini, and the demo charts with their music, pictures and movie (their
# encodings, line ends, note kinds, tempo changes, offset, measure value and length).
# usage: bash assets_layout.sh <app folder>
set -uo pipefail
app=${1:?usage: assets_layout.sh <app folder>}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Width and height of a PNG from its IHDR chunk ("" when the file is no PNG).
png_size() {
  local b
  [ -f "$1" ] || return
  read -ra b < <(od -An -tu1 -w24 -N24 "$1")
  [ "${#b[@]}" -eq 24 ] && [ "${b[*]:0:8}" = "137 80 78 71 13 10 26 10" ] || return
  echo "$(((b[16] << 24) + (b[17] << 16) + (b[18] << 8) + b[19])) $(((b[20] << 24) + (b[21] << 16) + (b[22] << 8) + b[23]))"
}

# Little-endian unsigned integer of n bytes at offset.
le() { od -An -tu"$3" -j"$2" -N"$3" "$1" | tr -d ' '; }

# name, then "W H" (exact), or "sheet" (sides divisible by 4), or "strip" (width divisible by 10).
expect_png() {
  local name=$1 want=$2
  local size
  size=$(png_size "$app/_graphic/$name")
  if [ -z "$size" ]; then
    fail "_graphic/$name missing or not a PNG"
    return
  fi
  read -r w h <<< "$size"
  case $want in
    sheet) [ $((w % 4)) -eq 0 ] && [ $((h % 4)) -eq 0 ] || fail "$name is $w x $h, not 4 x 4 whole cells" ;;
    strip) [ $((w % 10)) -eq 0 ] || fail "$name is $w wide, not 10 whole digit cells" ;;
    *) [ "$w $h" = "$want" ] || fail "$name is $w x $h, expected $want" ;;
  esac
}

for name in _null base_1 base_2 base_measure1 help title; do expect_png "$name.png" "1920 1080"; done
expect_png header.png "1920 90"
for name in note_1_normal note_2_hold note_3_repeat note_4_chainstart; do expect_png "$name.png" "96 96"; done
expect_png line.png "96 468"
expect_png linegraph.png "320 468"
expect_png edgeflash.png "64 468"
for name in note_2_holdline note_3_repeatline note_3_repeatlong flash_longline_1 flash_longline_2 max_font; do
  expect_png "$name.png" "$(png_size "$app/_graphic/$name.png")"
done
for name in a_flash a_flash_repeat a_flash_long a_flash_longstart a_flash_repeatstart a_flash_draglong \
  a_note_1_normal a_note_2_hold a_note_2_holdline a_note_3_repeatstart a_note_3_repeat \
  a_note_3_repeatline a_note_3_repeatlong a_note_4_chainstart a_note_4_chainline a_note_4_chain; do
  expect_png "$name.png" sheet
done
expect_png max_number.png strip
# Note sheets hold 96 x 96 cells, as the static note pictures whose sizes place them.
for name in a_note_1_normal a_note_2_hold a_note_3_repeatstart a_note_3_repeat a_note_4_chainstart a_note_4_chain; do
  [ "$(png_size "$app/_graphic/$name.png")" = "384 384" ] || fail "$name.png cells are not 96 x 96"
done
# Line thicknesses: each sheet's cell height equals its static picture's height.
for pair in "a_note_2_holdline note_2_holdline" "a_note_3_repeatline note_3_repeatline" \
  "a_note_3_repeatlong note_3_repeatlong"; do
  read -r sheet still <<< "$pair"
  read -r _ sh <<< "$(png_size "$app/_graphic/$sheet.png")"
  read -r _ h <<< "$(png_size "$app/_graphic/$still.png")"
  [ "$((sh / 4))" = "$h" ] || fail "$sheet.png cell height $((sh / 4)) differs from $still.png height $h"
done
read -r cw ch <<< "$(png_size "$app/_graphic/max_number.png")"
read -r _ fh <<< "$(png_size "$app/_graphic/max_font.png")"
[ "$ch" = "$fh" ] || fail "max_number.png is $ch high, max_font.png $fh"

# The hand-clap: 16-bit PCM mono or stereo at 44100 Hz, shorter than 0.3 s.
wav=$app/handclap.wav
if [ "$(head -c 4 "$wav" 2>/dev/null)" != "RIFF" ] || [ "$(dd if="$wav" bs=1 skip=8 count=4 2>/dev/null)" != "WAVE" ]; then
  fail "handclap.wav missing or not a WAVE file"
else
  [ "$(le "$wav" 20 2)" = 1 ] || fail "handclap.wav is not PCM"
  [ "$(le "$wav" 24 4)" = 44100 ] || fail "handclap.wav is not 44100 Hz"
  [ "$(le "$wav" 34 2)" = 16 ] || fail "handclap.wav is not 16-bit"
  bytes=$(le "$wav" 40 4)
  block=$(le "$wav" 32 2)
  [ $((bytes * 10 / block)) -lt $((44100 * 3)) ] || fail "handclap.wav is 0.3 s or longer"
fi

# config.ini: every key at its default but resolution=720.
expected_config=$'resolution=720\ncolormode=32\naspect=16\nwindowed=1\nloadgraphicforselect=1\nloadpreviewforselect=1\nloadpreviewatonce=0\nbackground=0\noutputlog=1'
[ "$(tr -d '\r' < "$app/config.ini" 2>/dev/null)" = "$expected_config" ] || fail "config.ini differs from the defaults with resolution=720"

# Seconds of an Ogg Vorbis file at 44100 Hz: the granule position of its last page.
ogg_seconds() {
  local offset
  offset=$(grep -obUa "OggS" "$1" | tail -n 1 | cut -d: -f1)
  echo $(($(le "$1" $((offset + 6)) 8) / 44100))
}

# The demo charts, read as UTF-8 (the Shift-JIS one converted).
charts=("$app"/patterns/*.ckl)
[ -e "${charts[0]}" ] || fail "no charts in patterns/"
all_text=""
sjis_crlf=0
utf8_lf=0
for chart in "${charts[@]}"; do
  [ -e "$chart" ] || continue
  name=$(basename "$chart" .ckl)
  if iconv -f UTF-8 -t UTF-8 "$chart" > /dev/null 2>&1; then
    text=$(cat "$chart")
    # UTF-8 beyond plain ASCII, every line ending in LF alone.
    if ! grep -q $'\r' "$chart" && LC_ALL=C grep -q $'[\x80-\xff]' "$chart"; then utf8_lf=$((utf8_lf + 1)); fi
  else
    text=$(iconv -f CP932 -t UTF-8 "$chart") || fail "$name.ckl is neither UTF-8 nor Shift-JIS"
    # Every line ends in CR LF.
    [ "$(grep -c $'\r$' "$chart")" = "$(wc -l < "$chart")" ] && sjis_crlf=$((sjis_crlf + 1))
    text=$(tr -d '\r' <<< "$text")
  fi
  all_text+=$text$'\n'
  value() { sed -n "s/^#$1:\([^;]*\);.*/\1/p" <<< "$text" | tail -n 1; }
  for key in bgm background header; do
    [ -n "$(value $key)" ] || fail "$name.ckl has no $key"
  done
  music=$app/patterns/$(value bgm)
  if [ "$(head -c 4 "$music" 2>/dev/null)" != "OggS" ] || ! head -c 200 "$music" | grep -qa vorbis; then
    fail "$name: music $(value bgm) missing or not Ogg Vorbis"
  else
    seconds=$(ogg_seconds "$music")
    { [ "$seconds" -ge 30 ] && [ "$seconds" -le 60 ]; } || fail "$name: music lasts $seconds s"
  fi
  read -r bw bh <<< "$(png_size "$app/patterns/$(value background)")"
  { [ "${bw:-0}" -ge 1280 ] && [ "${bh:-0}" -ge 720 ]; } || fail "$name: background $(value background) missing or small"
  [ "$(png_size "$app/_graphic/header_$(value header).png")" = "1920 90" ] || fail "$name: header picture missing or not 1920 x 90"
  if [ -n "$(value bga)" ]; then
    movie=$app/patterns/$(value bga)
    { [ "$(head -c 4 "$movie" 2>/dev/null)" = "OggS" ] && head -c 200 "$movie" | grep -qa theora; } ||
      fail "$name: movie $(value bga) missing or not Ogg Theora"
    [ -n "$(value bgaoffset)" ] || fail "$name: movie without bgaoffset"
  fi
  last=$(sed -n 's/^#p:\([0-9][0-9][0-9]\):.*/\1/p' <<< "$text" | sort -n | tail -n 1)
  [ "$((10#${last:-0}))" -ge 16 ] || fail "$name: only ${last:-0} measures"
done
[ "$sjis_crlf" -ge 1 ] || fail "no Shift-JIS chart with CR LF line ends"
[ "$utf8_lf" -ge 1 ] || fail "no UTF-8 chart (beyond ASCII) with LF line ends"

# Together the charts use every note kind, tempo changes, an offset, measure 2 and a movie.
kinds=$(sed -n 's/^#p:[0-9]*:[0-9]:\([^;]*\);.*/\1/p' <<< "$all_text" | fold -w1 | sort -u | tr -d '\n-0')
for kind in 1 2 3 4 5 6 7 a b c z d e f A B C Z D E F G g R S s X x; do
  [[ $kinds == *"$kind"* ]] || fail "no chart uses the note kind $kind"
done
grep -q '^#b:' <<< "$all_text" || fail "no chart changes its tempo"
grep -q '^#offset:[-0-9.]*[1-9]' <<< "$all_text" || fail "no chart has an offset"
grep -q '^#measure:2;' <<< "$all_text" || fail "no chart has measure 2"
grep -q '^#bga:' <<< "$all_text" || fail "no chart has a movie"

if [ "$failures" -gt 0 ]; then
  echo "$failures problem(s) in $app"
  exit 1
fi
echo "program folder $app is complete"
