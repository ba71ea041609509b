#!/usr/bin/env bash
# Builds the program and lays out build/app (binary, _graphic/, patterns/, handclap.wav, config.ini).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)"
