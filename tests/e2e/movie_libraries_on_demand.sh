#!/usr/bin/env bash
# The real program under Xvfb maps FFmpeg's movie libraries (libavformat, libavcodec, libswscale)
# only once a chart with a movie is loaded: not at start-up, not on the select screen. Loading the
# demo chart prism_engine.ckl (an Ogg Theora movie) maps all three, and the log reports no
# failure to load them.
# Usage: bash tests/e2e/movie_libraries_on_demand.sh <app folder>
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"
cd "$work/app"

chart=prism_engine.ckl
e2e_find_chart "$chart"
grep -q '^#bga:' <(e2e_chart_text "patterns/$chart" | tr -d '\r') || fail "$chart has no movie"
libraries="libavformat libavcodec libswscale"

# The movie libraries the running program has mapped, one name a line.
mapped() { grep -o 'lib\(avformat\|avcodec\|swscale\)\.so[.0-9]*' "/proc/$program_pid/maps" | sort -u || true; }

e2e_start_xvfb
e2e_start_program
e2e_shoot_until _000.jpg || fail "F3 in the viewer never wrote _000.jpg"
[ -z "$(mapped)" ] || fail "mapped at start-up: $(mapped | tr '\n' ' ')"
e2e_press F2
for ((k = 0; k < index; k++)); do e2e_press Down; done
[ -z "$(mapped)" ] || fail "mapped on the select screen: $(mapped | tr '\n' ' ')"
e2e_press Return
e2e_shoot_until "$loaded_shot" || fail "no screenshot \"$loaded_shot\": $chart did not load"
for library in $libraries; do
  mapped | grep -q "^$library\.so\." || fail "$library not mapped after loading $chart: $(mapped | tr '\n' ' ')"
done
e2e_press Escape
e2e_wait_program_end 10 "after ESC"
[ "$status" -eq 0 ] || fail "exit code $status after ESC"
[ -f log.txt ] || fail "no log.txt (config.ini has outputlog=1)"
if grep -q "Movies not played" log.txt; then fail "log: $(grep "Movies not played" log.txt)"; fi

echo "movie_libraries_on_demand: none of $libraries mapped before $chart, all three after it: ok"
