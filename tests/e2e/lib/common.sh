# Set-up shared by the end-to-end tests that run the real program under Xvfb. A test sources this
# file after `set -euo pipefail`, calls e2e_begin "$@" first and e2e_start_xvfb before it starts
# the program.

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
# DISPLAY; fails when Xvfb does not answer within 10 s.
e2e_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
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
