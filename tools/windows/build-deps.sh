#!/bin/bash
# Cross-builds every library the engine uses for Windows x86-64 (MinGW-w64,
# posix threads) from Debian's own source packages, into one prefix of static
# libraries, and prints that prefix on the last line of its output.
#
#   tools/windows/build-deps.sh            build what is missing, print the prefix
#   tools/windows/build-deps.sh --print    print the prefix of a finished build, or fail
#
# Nothing is downloaded from anywhere but the Debian archive: the script adds a
# deb-src entry for the archive the machine already uses when there is none and
# fetches the sources with `apt-get source`.
#
# The result is cached under ${XDG_CACHE_HOME:-$HOME/.cache}/brask/windows-deps,
# in one prefix. Each package there carries a stamp, a hash of its recipe, its
# source version, the shared build steps and the stamps of the packages it
# uses: it is built again only when one of those changed. The whole prefix
# carries the hash of this script, the toolchain file and the source versions,
# so a second run takes seconds. A failed package is named at the end with the
# last lines of its log; the packages that do not use it are still built, and
# the exit status is 1.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
cache="${XDG_CACHE_HOME:-$HOME/.cache}/brask/windows-deps"
jobs=$(nproc 2>/dev/null || echo 2)

# In build order; "uses" names the packages each one is built against.
packages=(zlib libpng1.6 libjpeg-turbo libsdl2 libepoxy tcl8.6 glm libstb xxhash libsquish imgui
          googletest libogg libvorbis flac opus mpg123 lame libsndfile libopenmpt)
declare -A uses=(
  [libpng1.6]="zlib"
  [imgui]="libsdl2 libstb"
  [libvorbis]="libogg"
  [flac]="libogg"
  [libsndfile]="libogg libvorbis flac opus mpg123 lame"
)

say() { printf 'windows-deps: %s\n' "$*" >&2; }

# --- the deb-src entry -------------------------------------------------------
ensure_deb_src() {
  if apt-get source --print-uris -qq zlib 2>/dev/null | grep -q '\.dsc'; then
    return
  fi
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  local list=/etc/apt/sources.list.d/brask-deb-src.sources
  say "adding the Debian source archive ($list)"
  # The main archive of the same release as the binary entries (the security
  # archive's sources are not needed for a cross build).
  local uri=http://deb.debian.org/debian
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources | grep -v security | head -n1)
  fi
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" | $sudo tee "$list" >/dev/null
  $sudo apt-get update -qq >&2 || { say "apt-get update failed"; exit 1; }
}

# --- the toolchain, as the recipes use it ------------------------------------
setup_env() {
  export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
  export STRIP=$host-strip WINDRES=$host-windres RC=$host-windres NM=$host-nm
  export PKG_CONFIG="$prefix/bin/$host-pkg-config"
  export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig"
  unset PKG_CONFIG_PATH
  export CFLAGS="-O2" CXXFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
  mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"
  # pkg-config for the prefix, always with the libraries a static link needs.
  cat >"$PKG_CONFIG" <<EOF
#!/bin/sh
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig" PKG_CONFIG_PATH= exec pkg-config --static "\$@"
EOF
  chmod +x "$PKG_CONFIG"
  cat >"$prefix/meson-cross.txt" <<EOF
[binaries]
c = '$CC'
cpp = '$CXX'
ar = '$AR'
strip = '$STRIP'
windres = '$WINDRES'
pkgconfig = '$PKG_CONFIG'
exe_wrapper = 'false'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
}

configure_static() {
  ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static "$@"
}

cmake_static() {
  cmake -S "${src_dir:-.}" -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DBRASK_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_COMPILER_LAUNCHER= \
    -DCMAKE_CXX_COMPILER_LAUNCHER= "$@" &&
    cmake --build _build -j "$jobs" && cmake --install _build
}

write_pc() { # name version cflags libs [requires]
  cat >"$prefix/lib/pkgconfig/$1.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib
Name: $1
Description: $1 (cross-built for Windows)
Version: $2
Requires: ${5:-}
Cflags: $3
Libs: $4
EOF
}

# --- the recipes: each runs in the unpacked source tree ----------------------
build_zlib() {
  # Debian's source has no Windows makefile: the library is its C files.
  local f
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    $CC -O2 -c $f.c -o $f.o || return 1
  done
  rm -f "$prefix/lib/libz.a" && $AR rcs "$prefix/lib/libz.a" ./*.o &&
    cp zlib.h zconf.h "$prefix/include/" &&
    write_pc zlib "$version" "-I\${includedir}" "-L\${libdir} -lz"
}

build_libpng1.6() {
  configure_static && make -j "$jobs" && make install
}

build_libjpeg-turbo() {
  cmake_static -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_SIMD=OFF
}

build_libsdl2() {
  cmake_static -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF
}

build_libepoxy() {
  # No program of a cross build runs here: Meson skips its run checks.
  sed '/exe_wrapper/d' "$prefix/meson-cross.txt" >_cross.txt &&
  meson setup _build --cross-file _cross.txt --prefix "$prefix" --libdir lib \
    -Ddefault_library=static -Dtests=false -Ddocs=false -Degl=no -Dglx=no -Dx11=false &&
    ninja -C _build -j "$jobs" && ninja -C _build install
}

build_tcl8.6() {
  cd win &&
    ./configure --host=$host --prefix="$prefix" --enable-64bit --enable-threads --disable-shared &&
    make -j "$jobs" && make install-binaries install-libraries
}

build_glm() {
  rm -rf "$prefix/include/glm" && cp -r glm "$prefix/include/" &&
    find "$prefix/include/glm" -name '*.txt' -delete
}

# Headers, and as Debian's libstb a library of the image writer (the tests write
# their fixtures with it); the engine compiles the image reader itself, so that
# one stays out of the library.
build_libstb() {
  mkdir -p "$prefix/include/stb" _build && cp ./*.h "$prefix/include/stb/" &&
    printf '#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' >_build/stb_image_write.c &&
    $CC -O2 -I. -c _build/stb_image_write.c -o _build/stb_image_write.o &&
    rm -f "$prefix/lib/libstb.a" && $AR rcs "$prefix/lib/libstb.a" _build/stb_image_write.o &&
    write_pc stb "$version" "-I\${includedir}/stb" "-L\${libdir} -lstb"
}

build_xxhash() {
  make CC="$CC" AR="$AR" libxxhash.a -j "$jobs" &&
    cp libxxhash.a "$prefix/lib/" && cp xxhash.h xxh3.h "$prefix/include/" &&
    write_pc libxxhash "$version" "-I\${includedir}" "-L\${libdir} -lxxhash"
}

build_libsquish() {
  cmake_static -DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_WITH_SSE2=ON -DBUILD_SQUISH_EXTRA=OFF
}

build_imgui() {
  mkdir -p _build "$prefix/include/imgui/backends" && local o objs=() f
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
           misc/cpp/imgui_stdlib.cpp backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp; do
    o=_build/$(basename "$f" .cpp).o
    # shellcheck disable=SC2046
    $CXX -O2 -std=c++11 -I. -Ibackends $($PKG_CONFIG --cflags sdl2 stb) -c "$f" -o "$o" || return 1
    objs+=("$o")
  done
  rm -f "$prefix/lib/libimgui.a" && $AR rcs "$prefix/lib/libimgui.a" "${objs[@]}" &&
    cp ./*.h misc/cpp/imgui_stdlib.h "$prefix/include/imgui/" &&
    cp backends/*.h "$prefix/include/imgui/backends/" &&
    write_pc imgui "$version" "-I\${includedir}/imgui" "-L\${libdir} -limgui -lopengl32" "sdl2 stb"
}

build_googletest() {
  cmake_static -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

build_libogg() { configure_static && make -j "$jobs" && make install; }
build_libvorbis() { configure_static --disable-docs --disable-examples --disable-oggtest && make -j "$jobs" && make install; }
build_flac() {
  configure_static --disable-cpplibs --disable-programs --disable-examples --disable-doxygen-docs \
    --disable-xmms-plugin --disable-oggtest --disable-thorough-tests --disable-stack-smash-protection &&
    make -j "$jobs" && make install
}
build_opus() { configure_static --disable-doc --disable-extra-programs && make -j "$jobs" && make install; }
build_mpg123() {
  configure_static --disable-components --enable-libmpg123 --with-cpu=generic_fpu &&
    make -j "$jobs" && make install
}
build_lame() {
  configure_static --disable-frontend --disable-gtktest --disable-decoder &&
    make -j "$jobs" && make install
}
build_libsndfile() {
  # Debian's source has no configure script: its CMake project.
  CFLAGS="$CFLAGS -DFLAC__NO_DLL" cmake_static -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON \
    -DENABLE_PACKAGE_CONFIG=ON
}
build_libopenmpt() {
  configure_static --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
    --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
    --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac &&
    make -j "$jobs" && make install
}

# Touches to the installed files, made after every run (they cost nothing):
# SDL's own main and the GUI subsystem are not for a console program; Opus
# builds with _FORTIFY_SOURCE, whose checks MinGW-w64 keeps in libssp.
fixups() {
  [ -f "$prefix/lib/pkgconfig/sdl2.pc" ] &&
    sed -i -e 's/ -mwindows//' -e 's/-lSDL2main //' -e 's/ *-Dmain=SDL_main//' "$prefix/lib/pkgconfig/sdl2.pc"
  [ -f "$prefix/lib/pkgconfig/opus.pc" ] && ! grep -q -- -lssp "$prefix/lib/pkgconfig/opus.pc" &&
    sed -i 's/^Libs.private:.*/& -lssp/' "$prefix/lib/pkgconfig/opus.pc"
  return 0
}

# --- driving -------------------------------------------------------------------
print_only=0
[ "${1:-}" = "--print" ] && print_only=1

if [ $print_only = 0 ]; then
  for tool in $host-gcc-posix $host-g++-posix dpkg-source meson pkg-config; do
    command -v "$tool" >/dev/null || { say "$tool is missing: run tools/windows/install-deps.sh"; exit 1; }
  done
  ensure_deb_src
fi

# Asking apt for the versions takes a quarter of a minute: they are kept with
# the state of apt's source lists they were read from.
declare -A versions
lists_state=$( (printf '%s\n' "${packages[@]}"; ls -l --time-style=+%s /var/lib/apt/lists/ 2>/dev/null |
  grep '_Sources') | sha256sum | cut -c1-16)
known="$cache/versions-$lists_state"
if [ -f "$known" ]; then
  while read -r p v; do versions[$p]=$v; done <"$known"
else
  uris=$(apt-get source --print-uris -qq "${packages[@]}" 2>/dev/null)
  for p in "${packages[@]}"; do
    versions[$p]=$(printf '%s\n' "$uris" | sed -n "s/^'[^']*' ${p//./\\.}_\(.*\)\.dsc .*/\1/p" | head -n1)
  done
fi
version_list=""
for p in "${packages[@]}"; do
  if [ -z "${versions[$p]:-}" ]; then say "no Debian source package $p"; exit 1; fi
  version_list+="$p=${versions[$p]} "
done
if [ ! -f "$known" ]; then
  mkdir -p "$cache" && rm -f "$cache"/versions-* &&
    for p in "${packages[@]}"; do echo "$p ${versions[$p]}"; done >"$known"
fi
prefix_key=$( (cat "$0" "$toolchain"; echo "$version_list") | sha256sum | cut -c1-16)
prefix="$cache/prefix"

if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$prefix_key" ]; then
  say "up to date ($prefix)"
  echo "$prefix"
  exit 0
fi
if [ $print_only = 1 ]; then
  say "not built yet: run tools/windows/build-deps.sh"
  exit 1
fi

mkdir -p "$cache/sources" "$cache/logs"
# Earlier versions of this script kept one prefix per hash: the one with the
# most finished packages becomes the prefix, its paths rewritten, the rest go.
if [ ! -d "$prefix" ]; then
  best="" most=-1
  for old in "$cache"/prefix-*/; do
    [ -d "$old" ] || continue
    n=$(find "$old.stamps" -type f 2>/dev/null | wc -l)
    if [ "$n" -gt "$most" ]; then best=${old%/} most=$n; fi
  done
  if [ -n "$best" ]; then
    say "taking over ${best##*/} ($most packages)"
    mv "$best" "$prefix"
    grep -rlI -e "$cache/prefix-" "$prefix" | while IFS= read -r f; do
      sed -i "s|$cache/prefix-[0-9a-f]\{16\}|$prefix|g" "$f"
    done
  fi
  rm -rf "$cache"/prefix-*/
fi
rm -f "$prefix/.complete"
mkdir -p "$prefix/.stamps"
setup_env

failed=()
declare -A keys
shared=$( (declare -f setup_env configure_static cmake_static write_pc; cat "$toolchain") | sha256sum | cut -c1-16)
started=$(date +%s)
for p in "${packages[@]}"; do
  version=${versions[$p]}
  recipe=$(declare -f "build_$p")
  chain="$shared"
  for dep in ${uses[$p]:-}; do chain+=" ${keys[$dep]}"; done
  key=$(printf '%s\n%s\n%s\n' "$chain" "$version" "$recipe" | sha256sum | cut -c1-16)
  keys[$p]=$key
  stamp="$prefix/.stamps/$p"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
    continue
  fi
  rm -f "$stamp"
  upstream=${version#*:}
  upstream=${upstream%-*}
  dir="$cache/sources/$p-$version"
  log="$cache/logs/$p.log"
  t0=$(date +%s)
  say "$p $version ..."
  (
    set -e
    if [ ! -d "$dir/src" ]; then
      rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
      apt-get source -qq --download-only "$p" || true
      dsc=$(ls ./*.dsc | head -n1)
      if ! dpkg-source -x "$dsc" src; then
        # The archive lacks Debian's part of a few packages: their upstream
        # source, from the same archive, builds without it.
        orig=$(ls ./*.orig.tar.* | head -n1)
        echo "Debian's changes to $p are not in the archive: building its upstream source"
        rm -rf src && mkdir src && tar -xf "$orig" -C src --strip-components=1
      fi
    fi
    cd "$dir"
    rm -rf build && cp -a src build && cd build
    set +e
    "build_$p"
  ) >"$log" 2>&1
  status=$?
  if [ $status = 0 ]; then
    echo "$key" >"$stamp"
    rm -rf "$dir/build"
    say "$p done in $(($(date +%s) - t0)) s"
  else
    say "$p FAILED (log: $log):"
    tail -n 15 "$log" | sed 's/^/    /' >&2
    failed+=("$p")
    # The packages that use it are built again next time.
    keys[$p]="failed-$key"
  fi
done
fixups

if [ ${#failed[@]} -gt 0 ]; then
  say "failed: ${failed[*]} ($(($(date +%s) - started)) s)"
  exit 1
fi
echo "$prefix_key" >"$prefix/.complete"
say "all built in $(($(date +%s) - started)) s: $prefix"
echo "$prefix"
