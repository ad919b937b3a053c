#!/bin/bash
# Cross-builds the engine for Windows x86-64 into BUILD_DIR (default build-win),
# with the libraries of tools/windows/build-deps.sh (built first if missing).
# Extra arguments go to CMake; BRASK_TEST_TARGETS builds only the targets named.
set -euo pipefail
cd "$(dirname "$0")/../.."
prefix=$(tools/windows/build-deps.sh | tail -n1)
# Compiler cache hits in any clone of the repository.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
BUILD_DIR=${BUILD_DIR:-build-win}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DBRASK_WINDOWS_PREFIX="$prefix" "$@"
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" ${BRASK_TEST_TARGETS:+--target $BRASK_TEST_TARGETS}
