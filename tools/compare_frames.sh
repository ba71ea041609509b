#!/usr/bin/env bash
# Runs two builds of the program under Xvfb with the same keys, captures the window at still
# states and counts the pixels that differ between the two runs. Not part of the test suite.
# Each state is captured three times: "early" 1 s after its keys (a notice may still show), "late"
# and "late2" 3.5 s and 4 s after them (notices expired; the two must match within a run).
# Exits 1 when a late capture differs between the runs or is not still.
# Needs xwd (x11-apps) and python3 besides the e2e tests' tools.
# Usage: bash tools/compare_frames.sh <app-before> <app-after> <out-folder>
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $(basename "$0") <app-before> <app-after> <out-folder>" >&2; exit 2; }
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
e2e=$(cd "$(dirname "$0")/../tests/e2e" && pwd)

shoot() { xwd -silent -id "$window" > "$shots/$1.xwd" || fail "cannot capture $1"; }

# Presses the keys $2... then captures state $1.
state() {
  local name=$1 key
  shift
  for key in "$@"; do e2e_press "$key"; done
  sleep 1; shoot "$name-early"
  sleep 2.5; shoot "$name-late"
  sleep 0.5; shoot "$name-late2"
}

# Captures while key $2 is held (the help picture shows only then).
held() {
  xdotool keydown "$2"
  sleep 1; shoot "$1-late"
  sleep 0.5; shoot "$1-late2"
  xdotool keyup "$2"
  sleep 0.5
}

# One run of the program in app folder $1; captures go to $out/$2.
run() (
  # shellcheck source=tests/e2e/lib/common.sh
  source "$e2e/lib/common.sh"
  e2e_begin "$1"
  shots=$out/$2
  rm -rf "$shots"
  mkdir -p "$shots"
  cd "$work/app"
  e2e_start_xvfb
  e2e_start_program
  state 01_start
  held 02_help F1
  state 03_lanebase1 Up
  state 04_lanebase2 Up
  state 05_select Up F2  # the third Up brings the first lane base back
  state 06_select_second Down
  state 07_loaded Return
  state 08_stepped F6 F8
  state 09_header_off 1
  state 10_select_last F2 Down Down
  state 11_loaded_last Return
  state 12_stepped F6 F6
  e2e_press Escape
  e2e_wait_program_end 10 "after ESC"
  [ "$status" -eq 0 ] || fail "exit code $status after ESC"
)

run "$before" before
run "$after" after

# Converts every capture to PNG, compares before with after and each late with late2; writes
# diff-<capture>.png (differing pixels red over a dimmed "after") where they differ.
python3 - "$out" <<'EOF'
import pathlib, struct, sys, zlib

out = pathlib.Path(sys.argv[1])

def read_xwd(path):
    data = path.read_bytes()
    f = struct.unpack(">25I", data[:100])
    size, depth, w, h, order, bpp, stride, ncolors = f[0], f[3], f[4], f[5], f[7], f[11], f[12], f[19]
    masks = f[14:17]
    if bpp != 32 or depth != 24 or masks != (0xFF0000, 0xFF00, 0xFF):
        sys.exit(f"{path}: unsupported XWD ({depth}-bit, {bpp} bpp, masks {masks})")
    pixels = data[size + 12 * ncolors:]
    rgb = bytearray(w * h * 3)
    r, g, b = (2, 1, 0) if order == 0 else (1, 2, 3)
    for y in range(h):
        row = pixels[y * stride:y * stride + w * 4]
        line = memoryview(rgb)[y * w * 3:(y + 1) * w * 3]
        line[0::3], line[1::3], line[2::3] = row[r::4], row[g::4], row[b::4]
    return w, h, bytes(rgb)

def write_png(path, w, h, rgb):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + rgb[y * w * 3:(y + 1) * w * 3] for y in range(h))
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))

# Number of differing pixels and their bounding box; writes the diff picture when any differ.
def compare(a, b, diff_path):
    w, h, pa = a
    if b[:2] != (w, h):
        sys.exit(f"{diff_path.name}: {w} x {h} against {b[0]} x {b[1]}")
    pb = b[2]
    if pa == pb:
        return 0, None
    count, box, diff = 0, [w, h, -1, -1], bytearray(x // 3 for x in pb)
    for i in range(w * h):
        if pa[3 * i:3 * i + 3] != pb[3 * i:3 * i + 3]:
            count += 1
            x, y = i % w, i // w
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
            diff[3 * i:3 * i + 3] = b"\xff\0\0"
    write_png(diff_path, w, h, diff)
    return count, f"x {box[0]}-{box[2]}, y {box[1]}-{box[3]}"

images = {}
for side in ("before", "after"):
    for xwd in sorted((out / side).glob("*.xwd")):
        images[side, xwd.stem] = read_xwd(xwd)
        write_png(xwd.with_suffix(".png"), *images[side, xwd.stem])
        xwd.unlink()

failed = False
print(f"{'capture':28} {'before/after':>12}  {'still':>11}  where")
for (side, name), image in sorted(images.items()):
    if side != "before" or name.endswith("late2"):
        continue
    count, where = compare(image, images["after", name], out / f"diff-{name}.png")
    still = ""
    if name.endswith("-late"):
        moved = [compare(images[s, name], images[s, name + "2"], out / f"moved-{s}-{name}.png")[0]
                 for s in ("before", "after")]
        still = "yes" if moved == [0, 0] else f"no {moved[0]}/{moved[1]}"
        failed = failed or count != 0 or moved != [0, 0]
    print(f"{name:28} {count:12d}  {still:>11}  {where or ''}")
sys.exit(1 if failed else 0)
EOF
