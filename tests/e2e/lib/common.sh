# Set-up shared by the end-to-end tests that run the real program under Xvfb. A test sources this
# file after `set -euo pipefail`, calls e2e_begin "$@" first and e2e_start_xvfb before it starts
# the program.

# This folder, absolute: the tests change directory after sourcing this file.
e2e_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Sets app (the app folder made absolute; exits when it holds no program), work (a scratch folder
# holding a copy of the app in $work/app, removed on exit), program_pid and xvfb_pid (killed on
# exit while set). Leaves the unit tests' dummy video driver behind: it would open no window.
e2e_begin() {
  app=$(cd "${1:?usage: $(basename "$0") <app folder>}" && pwd)
  [ -x "$app/corvana-lisk" ] || { echo "FAIL: no program in $app" >&2; exit 1; }

  unset SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

  work=$(mktemp -d)
  xvfb_pid=""
  program_pid=""
  trap e2e_cleanup EXIT
  cp -r "$app" "$work/app"
}

e2e_cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}

# Prints the reason and the program's standard error (from $work/stderr), then exits 1.
fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/stderr" ]; then sed 's/^/  program: /' "$work/stderr" >&2; fi
  exit 1
}

# A display of our own: Xvfb picks a free number and writes it once it accepts clients. Exports
# DISPLAY; fails when Xvfb does not answer within 30 s.
e2e_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local deadline=$((SECONDS + 30))
  until [ -s "$work/display" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# Waits up to $1 seconds for the program to end; fails with "the program still runs $1 s $2" when
# it does not. Sets status to its exit code and clears program_pid.
e2e_wait_program_end() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program still runs $1 s $2"
  status=0
  wait "$program_pid" || status=$?
  program_pid=""
}

# Builds lib/image_probe.c into $work/probe (see the file for its commands).
e2e_build_probe() {
  cc -O2 -o "$work/probe" "$e2e_lib/image_probe.c" -ljpeg -lpng -lm ||
    fail "cannot build the image probe"
}

# Screen geometry from ./config.ini as start-up computes it (the last line of a key wins): sets
# screen_w, screen_h, scale (screen pixels per design unit) and offset_y (letter-box offset).
e2e_screen_geometry() {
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
}

# The caption of the program's window.
e2e_caption="Corvana Lisk 0.2.0001"

# Looks up the program's window for up to $1 seconds and sets window: a visible window with the
# program's caption whose owner answers a ping, so the program is pumping its messages. Windows
# come and go meanwhile: SDL shows a first window and replaces it while the renderer starts (before
# it pumps any message), and `xdotool search` stops with BadWindow, printing nothing, when a window
# goes between its listing and its query. So each try is one pass, repeated until a window answers.
# Fails when the program ends or no window answers in time.
e2e_find_window() {
  local deadline=$((SECONDS + $1)) pattern="^${e2e_caption//./\\.}\$" id
  [ -x "$work/window_tool" ] || cc -O2 -o "$work/window_tool" "$e2e_lib/window_tool.c" -lX11 ||
    fail "cannot build the window tool"
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window answered"
    for id in $(timeout 10 xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
      "$work/window_tool" ready "$id" $((deadline - SECONDS)) && { window=$id; return 0; }
    done
    sleep 0.1
  done
  fail "no visible window \"$e2e_caption\" answered within $1 s"
}

# Starts ./corvana-lisk (output in $work/stdout and $work/stderr), waits up to 60 s for its window
# (start-up may be slow) and focuses it. Sets program_pid and window.
e2e_start_program() {
  ./corvana-lisk >"$work/stdout" 2>"$work/stderr" &
  program_pid=$!
  e2e_find_window 60
  timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
}

# The program reads key states once per frame: holds the key long enough for a frame to see it.
e2e_press() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before the key $1"
  xdotool keydown "$1"
  sleep 0.3
  xdotool keyup "$1"
  sleep 0.5
}

# Presses F3 until the screenshot file $1 appears (up to about 50 s: start-up may be slow).
e2e_shoot_until() {
  for _ in $(seq 60); do
    [ -f "$1" ] && return 0
    e2e_press F3
  done
  [ -f "$1" ]
}

# The chart list as the program shows it, from ./patterns: *.ckl in any letter case, in
# case-insensitive name order (ties by bytes). Sets the array charts.
e2e_chart_list() {
  mapfile -t charts < <(
    for path in patterns/*; do
      name=${path#patterns/}
      lower=$(printf '%s' "$name" | tr 'A-Z' 'a-z')
      case "$lower" in *.ckl) printf '%s\t%s\n' "$lower" "$name" ;; esac
    done | LC_ALL=C sort -t $'\t' -k1,1 -k2,2 | cut -f 2)
}

# Finds chart file $1 of ./patterns in the program's list. Sets index (its place in the list),
# title (its last "title" value) and loaded_shot (the screenshot name once it is loaded); fails
# when the chart is not listed or has no title.
e2e_find_chart() {
  e2e_chart_list
  index=-1
  local k
  for k in "${!charts[@]}"; do [ "${charts[$k]}" = "$1" ] && index=$k; done
  [ "$index" -ge 0 ] || fail "no demo chart $1 in $app/patterns"
  title=$(e2e_chart_text "patterns/$1" | tr -d '\r' | sed -n 's/^.title:\([^;]*\);.*/\1/p' | tail -n 1)
  [ -n "$title" ] || fail "chart $1 has no title"
  loaded_shot=$(e2e_shot_name "$title" 0)
}

# The text of chart file $1 in UTF-8, as the program reads it: encoding from a byte-order mark,
# else UTF-8 when the file is valid UTF-8, else Shift-JIS (CP932).
e2e_chart_text() {
  case "$(head -c 3 "$1" | od -An -tx1 | tr -d ' \n')" in
    efbbbf*) tail -c +4 "$1" ;;
    fffe* | feff*) iconv -f UTF-16 -t UTF-8 "$1" ;;
    *) if iconv -f UTF-8 -t UTF-8 "$1" > /dev/null 2>&1; then cat "$1"; else iconv -f CP932 -t UTF-8 "$1"; fi ;;
  esac
}

# The screenshot name for title $1 and measure $2: "<title>_<measure, 3 digits>.jpg", with the
# characters that cannot stand in a file name replaced by "_".
e2e_shot_name() {
  local safe
  safe=$(printf '%s' "$1" | LC_ALL=C sed 's/[\\/:*?"<>|[:cntrl:]]/_/g')
  printf '%s_%03d.jpg\n' "$safe" "$2"
}
