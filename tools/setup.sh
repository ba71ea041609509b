#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine (as root, or through sudo).
set -euo pipefail
# Everything is listed, even what most images carry: a minimal Debian 12 has no compiler or make.
# libclang-rt-14-dev holds the fuzzer and sanitizer runtimes that clang links the fuzz targets with;
# libx11-dev is for the small X client an end-to-end test compiles; imagemagick is the picture
# tests' independent decoder.
packages=(make cmake gcc g++ pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libsdl2-image-dev
  libsdl2-ttf-dev libjpeg-dev libtiff-dev libpng-dev zlib1g-dev libfontconfig-dev libvorbis-dev
  libopusfile-dev libogg-dev libmpg123-dev libsndfile1-dev libavformat-dev libavcodec-dev
  libswscale-dev libswresample-dev libavutil-dev fonts-noto-cjk fonts-dejavu-core libgl1-mesa-dri
  xvfb xauth xdotool clang libclang-rt-14-dev libx11-dev imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
