#!/usr/bin/env bash
# The real program under Xvfb draws the notes of a loaded chart where they belong: F2, DOWN and
# RETURN load the demo chart prism_engine.ckl, F6 and F8 step from measure 0 to 3, which shows
# measure 3 in the upper half and 4 in the lower half (normal notes, a hold and two chains), and F3
# takes a screenshot. Just below the centre of every normal note, hold start, chain start and
# chain node of the pair, the screenshot must show the colour that note's skin sheet has there,
# a colour that the start-up screenshot (no chart loaded) does not show at that point.
# Usage: bash tests/e2e/notes_on_screen.sh <app folder>
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"
cd "$work/app"

# --- What the program should do, worked out from the app folder --------------------------------

chart=prism_engine.ckl
upper=3
lower=4
e2e_find_chart "$chart"
shot=$(e2e_shot_name "$title" "$upper")

e2e_screen_geometry
e2e_build_probe

# Kind, corner x and y (design units) of the notes to look at: "1" normal, "2" hold start, "7"
# chain start, and the node letters after a "7" of the same note line, in the row of the line's
# lane plus the letter's offset. Step k of a line of n cells lies 1440 / (n - 1) x (k - 1) from
# x 252 (upper half, left to right) or 1581 (lower half, right to left); rows lie 108 apart from
# y 123 (upper) and 621 (lower).
notes=$(e2e_chart_text "patterns/$chart" | tr -d '\r' | awk -F: -v up="$upper" -v low="$lower" '
  BEGIN { split("a b c z d e f", letters, " "); for (i = 1; i <= 7; i++) offset[letters[i]] = i - 4 }
  substr($0, 2, 2) == "p:" {
    measure = $2 + 0; lane = $3 + 0; grid = $4; sub(/;.*/, "", grid); n = length(grid)
    if (measure != up && measure != low) next
    chain = 0
    for (k = 1; k <= n; k++) {
      c = substr(grid, k, 1); row = lane; kind = ""
      if (c == "1") kind = "normal"
      else if (c == "2") kind = "hold"
      else if (c == "7") { kind = "chain"; chain = 1 }
      else if (chain && (tolower(c) in offset)) { kind = "node"; row = lane + offset[tolower(c)] }
      if (kind == "" || row < 1 || row > 4) continue
      g = 1440 / (n - 1) * (k - 1)
      if (measure == up) printf "%s %.17g %d\n", kind, 252 + g, 123 + (row - 1) * 108
      else printf "%s %.17g %d\n", kind, 1581 - g, 621 + (row - 1) * 108
    }
  }')
for kind in normal hold chain node; do
  grep -q "^$kind " <<< "$notes" || fail "measures $upper and $lower of $chart hold no $kind note"
done

# The colour each kind's sheet (cell 0: the clock has not run) shows at the sample point, 15
# design units below the centre of the cell, clear of the marks drawn on the centres.
declare -A sheet=([normal]=a_note_1_normal [hold]=a_note_2_hold [chain]=a_note_4_chainstart [node]=a_note_4_chain)
declare -A colour cell_w cell_h
for kind in "${!sheet[@]}"; do
  read -r w h < <("$work/probe" size "_graphic/${sheet[$kind]}.png") || fail "no skin sheet ${sheet[$kind]}"
  cell_w[$kind]=$((w / 4))
  cell_h[$kind]=$((h / 4))
  cx=$((w / 8))
  cy=$((h / 8 + 15))
  colour[$kind]=$("$work/probe" mean "_graphic/${sheet[$kind]}.png" $((cx - 1)) $((cy - 1)) $((cx + 2)) $((cy + 2))) ||
    fail "cannot sample ${sheet[$kind]}"
done

# --- Run the program ----------------------------------------------------------------------------

e2e_start_xvfb
e2e_start_program

e2e_shoot_until _000.jpg || fail "F3 in the viewer never wrote _000.jpg: the frame loop does not read the keys"
mv _000.jpg "$work/start.jpg"  # the lanes without notes
e2e_press F2
for ((k = 0; k < index; k++)); do e2e_press Down; done
e2e_press Return
# The viewer is back with the chart once its screenshot carries the title.
e2e_shoot_until "$loaded_shot" || fail "no screenshot \"$loaded_shot\": $chart did not load"
e2e_press F6  # measure 2: the pair 3 and 2
e2e_press F8  # measure 3: the pair 3 and 4
e2e_shoot_until "$shot" ||
  fail "no screenshot \"$shot\"; JPEGs here: $(ls ./*.jpg 2>/dev/null | tr '\n' ' ')"
e2e_press Escape
e2e_wait_program_end 10 "after ESC"
[ "$status" -eq 0 ] || fail "exit code $status after ESC"

# --- The screenshot -----------------------------------------------------------------------------

# Mean colour of the 3 x 3 screen pixels around design point (x, y) of a screenshot.
screen_colour() {
  local sx sy
  read -r sx sy < <(awk -v x="$2" -v y="$3" -v s="$scale" -v o="$offset_y" \
    'BEGIN { printf "%d %d\n", int(x * s), int(y * s + o) }')
  "$work/probe" mean "$1" $((sx - 1)) $((sy - 1)) $((sx + 2)) $((sy + 2)) || fail "cannot sample $1 at $sx $sy"
}
distance() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, " "); split(b, q, " ");
  printf "%.0f\n", sqrt((p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2 + (p[3] - q[3]) ^ 2) }'; }

# On the screenshot each point is within 60 of its own kind's colour and nearer to it than to the
# colour of any kind of another colour family; on the start-up screen it is not within 60.
checked=0
while read -r kind x y; do
  cx=$(awk -v x="$x" -v w="${cell_w[$kind]}" 'BEGIN { printf "%.17g\n", x + int(w / 2) }')
  cy=$((y + ${cell_h[$kind]} / 2 + 15))
  seen=$(screen_colour "$shot" "$cx" "$cy")
  before=$(screen_colour "$work/start.jpg" "$cx" "$cy")
  own=$(distance "$seen" "${colour[$kind]}")
  [ "$own" -lt 60 ] || fail "$kind note at design ($x, $y): colour $seen, its skin's ${colour[$kind]} (distance $own)"
  for other in "${!colour[@]}"; do
    [ "$(distance "${colour[$other]}" "${colour[$kind]}")" -lt 60 ] && continue  # same colour family
    [ "$(distance "$seen" "${colour[$other]}")" -gt "$own" ] ||
      fail "$kind note at design ($x, $y): colour $seen is nearer to the $other note's ${colour[$other]}"
  done
  [ "$(distance "$before" "${colour[$kind]}")" -ge 60 ] ||
    fail "$kind note at design ($x, $y): the start-up screen already shows $before there"
  checked=$((checked + 1))
done <<< "$notes"

echo "notes_on_screen: $chart measures $upper and $lower, $checked notes (normal, hold, chain, node) in their skin colours: ok"
