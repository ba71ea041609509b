#!/usr/bin/env bash
# The real program under Xvfb: F2 opens the select screen, DOWN and RETURN load the second chart of
# the list, F3 takes a screenshot and ESC quits. The program must end with exit code 0, leaving a
# JPEG named from the chart's title and the measure, as large as the screen, whose header area shows
# the chart's own header picture rather than the default one.
# Usage: bash tests/e2e/screenshot_select_load.sh <app folder>
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"
cd "$work/app"

# --- What the program should do, worked out from the app folder --------------------------------

# The list as the program shows it: *.ckl in any letter case, in case-insensitive name order
# (ties by bytes). DOWN from entry 0 selects entry 1, or entry 0 again when it is the only one.
mapfile -t charts < <(
  for path in patterns/*; do
    name=${path#patterns/}
    lower=$(printf '%s' "$name" | tr 'A-Z' 'a-z')
    case "$lower" in *.ckl) printf '%s\t%s\n' "$lower" "$name" ;; esac
  done | LC_ALL=C sort -t $'\t' -k1,1 -k2,2 | cut -f 2)
[ "${#charts[@]}" -gt 0 ] || fail "no demo charts (*.ckl) in $app/patterns"
chart=${charts[0]}
[ "${#charts[@]}" -gt 1 ] && chart=${charts[1]}

# The chart's text in UTF-8, as the program reads it: encoding from a byte-order mark, else UTF-8
# when the file is valid UTF-8, else Shift-JIS (CP932).
chart_text() {
  case "$(head -c 3 "$1" | od -An -tx1 | tr -d ' \n')" in
    efbbbf*) tail -c +4 "$1" ;;
    fffe* | feff*) iconv -f UTF-16 -t UTF-8 "$1" ;;
    *) if iconv -f UTF-8 -t UTF-8 "$1" > /dev/null 2>&1; then cat "$1"; else iconv -f CP932 -t UTF-8 "$1"; fi ;;
  esac
}

# Header keys of the chart: one character not read, the key up to ":", the value up to ";".
title=""
header=""
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%$'\r'}
  rest=${line:1}
  case "$rest" in *:*) ;; *) continue ;; esac
  key=${rest%%:*}
  value=${rest#*:}
  value=${value%%;*}
  case "$key" in
    title) title=$value ;;
    header) header=$value ;;
  esac
done < <(chart_text "patterns/$chart" || fail "cannot decode patterns/$chart")
[ -n "$header" ] || fail "chart $chart has no \"header\" key: its header area would show the default picture"
chart_header="_graphic/header_$header.png"
[ -f "$chart_header" ] || fail "chart $chart names $chart_header, which does not exist"

# The screenshot: "./<title>_<measure>.jpg", forbidden characters replaced; the measure is still
# the start-up value 0, since loading a chart does not move it.
safe_title=$(printf '%s' "$title" | LC_ALL=C sed 's/[\\/:*?"<>|[:cntrl:]]/_/g')
[ "${#safe_title}" -le 200 ] || fail "title of $chart too long for this test"
shot="${safe_title}_000.jpg"

# Screen geometry from config.ini as start-up computes it (last line of a key wins).
read -r screen_w screen_h scale offset_y < <(
  tr -d '\r' < config.ini | awk -F= '
    $1 == "resolution" { r = $2 + 0; have_r = 1 }
    $1 == "aspect" { a = $2 + 0; have_a = 1 }
    END {
      if (!have_r) r = 360.0
      if (!have_a) a = 16.0
      if (a == 4.0) { w = r / 3 * 4; s = r / 1440; o = (r - r * 0.75) * 0.5 }
      else if (a == 10.0) { w = r / 10 * 16; s = r / 1200; o = (r - r * 0.8999999761581421) * 0.5 }
      else { w = r / 9 * 16; s = r / 1080; o = 0 }
      printf "%d %d %.17g %.17g\n", int(w), int(r), s, o
    }')

# --- Image probe: size of a JPEG or PNG, and how far a screen area is from a picture -------------
cat > "$work/probe.c" <<'EOF'
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <math.h>
#include <png.h>

typedef struct {
  int width, height, channels;
  unsigned char* pixels;
} Image;

static int ReadJpeg(const char* path, Image* image) {
  FILE* file = fopen(path, "rb");
  if (!file) return -1;
  struct jpeg_decompress_struct info;
  struct jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image->width = (int)info.output_width;
  image->height = (int)info.output_height;
  image->channels = 3;
  image->pixels = malloc((size_t)image->width * image->height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->pixels + (size_t)info.output_scanline * image->width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  fclose(file);
  return 0;
}

static int ReadPng(const char* path, Image* image) {
  png_image png;
  memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return -1;
  png.format = PNG_FORMAT_RGBA;
  image->width = (int)png.width;
  image->height = (int)png.height;
  image->channels = 4;
  image->pixels = malloc(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, NULL, image->pixels, 0, NULL) ? 0 : -1;
}

static int ReadImage(const char* path, Image* image) {
  size_t n = strlen(path);
  if (n > 4 && strcmp(path + n - 4, ".png") == 0) return ReadPng(path, image);
  return ReadJpeg(path, image);
}

int main(int argc, char** argv) {
  Image a, b;
  if (argc == 3 && strcmp(argv[1], "size") == 0) {
    if (ReadImage(argv[2], &a) != 0) return 1;
    printf("%d %d\n", a.width, a.height);
    return 0;
  }
  // likeness <screen.jpg> <picture.png> x1 y1 x2 y2 from: correlation (-1 to 1) between the
  // luminance of the screen and that of the picture stretched over (x1, y1)-(x2, y2), compared from
  // column "from" on; the picture's colour weighted by its alpha as it shows over a dark base.
  if (argc == 9 && strcmp(argv[1], "likeness") == 0) {
    if (ReadImage(argv[2], &a) != 0 || ReadImage(argv[3], &b) != 0) return 1;
    int x1 = atoi(argv[4]), y1 = atoi(argv[5]), x2 = atoi(argv[6]), y2 = atoi(argv[7]);
    int from = atoi(argv[8]);
    if (x2 <= x1 || y2 <= y1 || x2 > a.width || y2 > a.height || from < x1) return 1;
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = from; x < x2; ++x) {
        int px = (int)((x - x1 + 0.5) * b.width / (double)(x2 - x1));
        int py = (int)((y - y1 + 0.5) * b.height / (double)(y2 - y1));
        const unsigned char* p = b.pixels + ((size_t)py * b.width + px) * 4;
        const unsigned char* s = a.pixels + ((size_t)y * a.width + x) * 3;
        double la = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
        double lb = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * p[3] / 255.0;
        n += 1;
        sa += la;
        sb += lb;
        saa += la * la;
        sbb += lb * lb;
        sab += la * lb;
      }
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (n == 0 || va <= 0 || vb <= 0) return 1;
    printf("%.4f\n", (sab - sa * sb / n) / sqrt(va * vb));
    return 0;
  }
  return 2;
}
EOF
cc -O2 -o "$work/probe" "$work/probe.c" -ljpeg -lpng -lm || fail "cannot build the image probe"

# --- Run the program ----------------------------------------------------------------------------

e2e_start_xvfb

./corvana-lisk >"$work/stdout" 2>"$work/stderr" &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Corvana Lisk 0\.2\.0001$' | head -n 1) || true
[ -n "$window" ] || fail "no visible window"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
sleep 1

# The program reads key states once per frame: hold each key long enough for a frame to see it.
press() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before the key $1"
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
  sleep 0.5
}
# Presses F3 until the screenshot file appears (up to about 50 s: start-up may be slow).
shoot_until() {
  for _ in $(seq 60); do
    [ -f "$1" ] && return 0
    press F3
  done
  [ -f "$1" ]
}

# Start-up takes a while; once the frame loop reads the keys, F3 in the viewer writes "_000.jpg"
# (no chart loaded, so no title).
[ "$shot" != "_000.jpg" ] || fail "chart $chart has no title"
shoot_until _000.jpg || fail "F3 in the viewer never wrote _000.jpg: the frame loop does not read the keys"
mv _000.jpg "$work/start.jpg"  # the viewer with the default header picture
press F2
press Down
press Return  # the load runs inside the frame that draws the loading screen
shoot_until "$shot" ||
  fail "no screenshot \"$shot\" (chart $chart); JPEGs here: $(ls ./*.jpg 2>/dev/null | tr '\n' ' ')"
press Escape

e2e_wait_program_end 10 "after ESC"
[ "$status" -eq 0 ] || fail "exit code $status after ESC"

# --- The screenshot -----------------------------------------------------------------------------

read -r shot_w shot_h < <("$work/probe" size "$shot") || fail "$shot is not a readable JPEG"
[ "$shot_w" = "$screen_w" ] && [ "$shot_h" = "$screen_h" ] ||
  fail "$shot is $shot_w x $shot_h, the screen $screen_w x $screen_h"

# The header picture is drawn at (0, 0) with the size of the default "_graphic/header.png", over the
# lane base; the header texts cover its left part. In its right third the screenshot must look more
# like the chart's header picture than like the default one, and more so than the start-up screen
# (default header) did.
read -r header_w header_h < <("$work/probe" size _graphic/header.png) || fail "no default header picture"
read -r x2 y1 y2 from < <(awk -v w="$header_w" -v h="$header_h" -v s="$scale" -v o="$offset_y" \
  'BEGIN { x2 = int(w * s); printf "%d %d %d %d\n", x2, int(o), int(h * s + o), int(x2 * 2 / 3) }')
cmp -s "$chart_header" _graphic/header.png && fail "$chart_header is the default header picture itself"
likeness() { "$work/probe" likeness "$1" "$2" 0 "$y1" "$x2" "$y2" "$from" || fail "cannot compare $1 with $2"; }
own_after=$(likeness "$shot" "$chart_header")
own_before=$(likeness "$work/start.jpg" "$chart_header")
default_after=$(likeness "$shot" _graphic/header.png)
awk -v own="$own_after" -v before="$own_before" -v other="$default_after" \
  'BEGIN { exit !(own > other && own > before) }' ||
  fail "header area: likeness to $chart_header $own_after (start-up screen $own_before)," \
    "to the default header $default_after"

echo "screenshot_select_load: $chart loaded, \"$shot\" $shot_w x $shot_h, header likeness $own_after (default header $default_after, start-up screen $own_before): ok"
