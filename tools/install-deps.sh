#!/bin/sh
# Installs every Debian package the engine, its tools, tests and benchmarks need.
# Idempotent and non-interactive; safe to run again.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config git swig ccache clang lld libclang-rt-14-dev
  ffmpeg
  tcl8.6 tcl8.6-dev
  libsdl2-dev libepoxy-dev libglm-dev libimgui-dev
  libpng-dev libturbojpeg0-dev libstb-dev libsquish-dev libxxhash-dev
  libsndfile1-dev libopenmpt-dev
  libgtest-dev libgmock-dev libbenchmark-dev libtinyobjloader-dev
  xvfb xauth xdotool x11-utils mesa-utils libgl1-mesa-dri libglx-mesa0
  imagemagick python3
  slurm-wlm munge
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  # shellcheck disable=SC2086
  $SUDO apt-get install -y --no-install-recommends $missing
fi
