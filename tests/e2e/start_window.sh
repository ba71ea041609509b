#!/usr/bin/env bash
# The real program under Xvfb: its window has the caption and the size of config.ini, a close
# request on the window ends it with exit code 0, and without a display it ends with 255 and a
# reason on standard error.
# Usage: bash tests/e2e/start_window.sh <app folder>
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"

e2e_start_xvfb
cd "$work/app"

# 1. Caption and size (config.ini of the app folder: resolution=720, 16:9).
e2e_start_program
[ "$(xdotool getwindowname "$window")" = "$e2e_caption" ] || fail "caption is \"$(xdotool getwindowname "$window")\""
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 720 ] || fail "window is ${WIDTH} x ${HEIGHT}, not 1280 x 720"

# It keeps running until asked to close.
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the program ended on its own"

# 2. A close request on the window, as a window manager sends it when the close button is pressed,
# ends the program with exit code 0.
"$work/window_tool" close "$window" || fail "cannot send the close request"
e2e_wait_program_end 30 "after its window was closed"
[ "$status" -eq 0 ] || fail "exit code $status after the window was closed"

# 3. No display: the platform cannot start; exit code 255 (-1) and a reason on stderr.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 20 ./corvana-lisk >"$work/stdout" 2>"$work/stderr" ||
  status=$?
[ "$status" -eq 255 ] || fail "exit code $status without a display, not 255"
[ -s "$work/stderr" ] || fail "no reason on stderr without a display"

echo "start_window: caption, 1280 x 720, exit 0 on close, 255 without a display: ok"
