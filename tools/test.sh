#!/bin/sh
# Builds the engine in BUILD_DIR (default: build) and runs every test on virtual X
# displays with Mesa's software OpenGL. Extra arguments go to CMake.
set -eu
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR"
# Each test sets its own environment (tests/CMakeLists.txt).
XVFB_ARGS="-screen 0 1920x1080x24 -nolisten tcp"
status=0
# A test that fails is run once more and the failed attempt stays in the output: one
# audio layer test has crashed once in many runs (not reproduced since), and a single
# flaky crash should not hide the rest of the results. A test that fails twice fails.
RETRY="--repeat until-pass:2"
# Most tests run in parallel on one display (-a picks a free server number)...
xvfb-run -a -s "$XVFB_ARGS" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${BRASK_TEST_JOBS:-2}" $RETRY -LE exclusive-display || status=1
# ...the ones that send X input or read the screen run one at a time on a display of their own.
xvfb-run -a -s "$XVFB_ARGS" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure $RETRY -L exclusive-display || status=1
exit $status
