#!/usr/bin/env bash
# The real program under Xvfb, playing a chart with its sound and movie threads running, ends
# promptly with exit code 1 and a reason on standard error when its X display goes away, instead
# of aborting in its exit handlers or spinning on without a window.
# Usage: bash tests/e2e/display_lost.sh <app folder>
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"
cd "$work/app"

# The first chart of the list, and the screenshot it gives once loaded.
e2e_chart_list
[ "${#charts[@]}" -gt 0 ] || fail "no demo charts (*.ckl) in $app/patterns"
e2e_find_chart "${charts[0]}"

e2e_start_xvfb
e2e_start_program
e2e_shoot_until _000.jpg || fail "F3 in the viewer never wrote _000.jpg"
e2e_press F2
e2e_press Return
e2e_shoot_until "$loaded_shot" || fail "no screenshot \"$loaded_shot\": ${charts[0]} did not load"
e2e_press space   # play: the music's stream worker runs
sleep 1

kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
e2e_wait_program_end 10 "after its display went away"
[ "$status" -eq 1 ] || fail "exit code $status after the display went away, not 1"
grep -q "display connection was lost" "$work/stderr" || fail "no reason on standard error"
echo "PASS: the program ends with exit code 1 when its display goes away"
