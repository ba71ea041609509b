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

# DOWN from entry 0 selects entry 1, or entry 0 again when it is the only one.
e2e_chart_list
[ "${#charts[@]}" -gt 0 ] || fail "no demo charts (*.ckl) in $app/patterns"
chart=${charts[0]}
[ "${#charts[@]}" -gt 1 ] && chart=${charts[1]}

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
done < <(e2e_chart_text "patterns/$chart" || fail "cannot decode patterns/$chart")
[ -n "$header" ] || fail "chart $chart has no \"header\" key: its header area would show the default picture"
chart_header="_graphic/header_$header.png"
[ -f "$chart_header" ] || fail "chart $chart names $chart_header, which does not exist"

# The screenshot: "./<title>_<measure>.jpg", forbidden characters replaced; the measure is still
# the start-up value 0, since loading a chart does not move it.
[ "${#title}" -le 200 ] || fail "title of $chart too long for this test"
shot=$(e2e_shot_name "$title" 0)

e2e_screen_geometry
e2e_build_probe

# --- Run the program ----------------------------------------------------------------------------

e2e_start_xvfb

e2e_start_program

# Start-up takes a while; once the frame loop reads the keys, F3 in the viewer writes "_000.jpg"
# (no chart loaded, so no title).
[ "$shot" != "_000.jpg" ] || fail "chart $chart has no title"
e2e_shoot_until _000.jpg || fail "F3 in the viewer never wrote _000.jpg: the frame loop does not read the keys"
mv _000.jpg "$work/start.jpg"  # the viewer with the default header picture
e2e_press F2
e2e_press Down
e2e_press Return  # the load runs inside the frame that draws the loading screen
e2e_shoot_until "$shot" ||
  fail "no screenshot \"$shot\" (chart $chart); JPEGs here: $(ls ./*.jpg 2>/dev/null | tr '\n' ' ')"
e2e_press Escape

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
