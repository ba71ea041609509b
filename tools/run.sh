#!/usr/bin/env bash
# Sets everything up, builds, and starts the viewer on the bundled demo charts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
# Started from its own folder, so its config.ini and title picture are the ones read before the
# program makes that folder its working directory.
cd build/app
exec ./corvana-lisk
