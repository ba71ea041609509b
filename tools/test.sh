#!/usr/bin/env bash
# Sets everything up and runs every test: unit and end-to-end tests, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

# Unit tests never need a display or a sound card.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

bash tools/build.sh
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -DCORVANA_SANITIZE=ON -DCORVANA_APP=OFF -DCORVANA_BENCH=OFF > /dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

# Fuzz targets: tests/fuzz/fuzz_*.cpp on the recording backend, tests/fuzz/sdl/fuzz_*.cpp on the
# real one. Each runs for FUZZ_SECONDS on its seeds, with the extra flags of tests/fuzz/flags/<name>.
targets=$(find tests/fuzz -maxdepth 2 -name 'fuzz_*.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
if [ -n "$targets" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCORVANA_FUZZ=ON -DCORVANA_TESTS=OFF \
    -DCORVANA_APP=OFF -DCORVANA_BENCH=OFF > /dev/null
  cmake --build build-fuzz -j "$jobs" --target $targets
  for name in $targets; do
    fuzzer=build-fuzz/tests/fuzz/$name
    corpus=$(mktemp -d)
    cp tests/fuzz/corpus/"${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
    flags=()
    [ -f tests/fuzz/flags/"${name#fuzz_}" ] && read -r -a flags < tests/fuzz/flags/"${name#fuzz_}"
    echo "running $name for ${FUZZ_SECONDS:-60} s"
    "$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 "${flags[@]}" -print_final_stats=0 \
      "$corpus" 2>&1 | tail -n 3
    test "${PIPESTATUS[0]}" -eq 0
    rm -rf "$corpus"
  done
fi
