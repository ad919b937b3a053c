#!/bin/bash
# Release archives.
#
#   tools/release.sh --windows    dist/brask-VERSION-win64.zip: brask.exe and
#                                 tracktool.exe cross-built for Windows x86-64
#                                 (tools/windows/build.sh, in build-win-release/),
#                                 the demo's data/, the Tcl library scripts
#                                 (lib/tcl8.6, with its modules in lib/tcl8),
#                                 README.txt and the licence texts
#                                 of every library linked in (licences/).
#
# VERSION is the project's version in CMakeLists.txt, or 0.0 when it names none.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: tools/release.sh --windows" >&2; exit 2; }
[ $# = 1 ] && [ "$1" = "--windows" ] || usage

version=$(sed -n 's/^project(brask[^)]*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt | head -n1)
version=${version:-0.0}
name=brask-$version-win64
build=build-win-release

BUILD_DIR=$build BRASK_TEST_TARGETS="brask tracktool" \
  tools/windows/build.sh -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBRASK_WERROR=ON
prefix=$(tools/windows/build-deps.sh --print | tail -n1)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/brask/windows-deps"

stage=dist/$name
rm -rf "$stage" "dist/$name.zip"
mkdir -p "$stage/lib" "$stage/licences"
x86_64-w64-mingw32-strip -o "$stage/brask.exe" "$build/brask.exe"
x86_64-w64-mingw32-strip -o "$stage/tracktool.exe" "$(find "$build" -name tracktool.exe | head -n1)"
cp -r data "$stage/data"
cp -r "$prefix/lib/tcl8.6" "$stage/lib/tcl8.6"
# Tcl's modules (msgcat for clock, ...), found beside the library.
cp -r "$prefix/lib/tcl8" "$stage/lib/tcl8"
# Every library linked in, with the copyright and licence text Debian ships
# with its source (plus the C++ runtime and threads of MinGW-w64).
for dir in "$cache"/sources/*/; do
  package=$(basename "$dir")
  package=${package%%-[0-9]*}
  for text in "$dir/src/debian/copyright" "$dir/src/COPYING" "$dir/src/LICENSE" "$dir/src/license.terms"; do
    if [ -f "$text" ]; then
      cp "$text" "$stage/licences/$package.txt"
      break
    fi
  done
done
for runtime in gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev; do
  [ -f "/usr/share/doc/$runtime/copyright" ] && cp "/usr/share/doc/$runtime/copyright" "$stage/licences/$runtime.txt"
done
sed 's/$/\r/' >"$stage/README.txt" <<TEXT
brask $version for Windows x86-64
==================================

A real-time demo engine with its own demo. Double-click brask.exe (or run it
from a console in this folder): the launch dialog asks for the picture, then
the demo plays.

From a console in this folder:

  brask.exe                       play the demo
  brask.exe --edit                start in debug mode, with the editor
  brask.exe --export out\\         write every frame as out\\000000.png, ...,
                                  and the sound as out\\audio.wav
  brask.exe --export demo.mp4     a video: needs ffmpeg.exe on PATH
  brask.exe --help                every option

tracktool.exe reads and writes the demo's sync tracks (tracktool.exe --help).

Everything the engine reads is in data\\; lib\\tcl8.6 holds the Tcl library
scripts. licences\\ holds the licence of every library built into the programs.
TEXT
(cd dist && rm -f "$name.zip" && zip -qr "$name.zip" "$name")
echo "dist/$name.zip"
