#!/bin/sh
# Builds the engine in BUILD_DIR (default: build) and runs every test on a
# virtual X display with Mesa's software OpenGL. Extra arguments go to CMake.
set -eu
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR"
export BRASK_NO_DIALOGS=1 LIBGL_ALWAYS_SOFTWARE=1
# Each run gets its own display; -a picks a free server number.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${BRASK_TEST_JOBS:-2}"
