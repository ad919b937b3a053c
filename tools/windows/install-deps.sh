#!/bin/sh
# Installs the Debian packages the Windows build needs on top of
# tools/install-deps.sh: the MinGW-w64 cross compilers (posix threads), Wine to
# run the tests and the release, the tools that cross-build the libraries from
# Debian's source packages, and zip for the release archive.
# wine64 only suggests its preloader, but without it Wine cannot reserve the
# addresses a Windows process needs before the system maps something there:
# about one start in 3,000 then ends at once with status 1, silently.
# Idempotent and non-interactive; safe to run again.
set -eu

PACKAGES="
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine64 wine64-preloader
  dpkg-dev meson nasm autoconf automake libtool
  zip unzip xvfb xauth x11-apps imagemagick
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
