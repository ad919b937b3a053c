#!/bin/sh
# Builds the engine and its tests in BUILD_DIR (default: build; the tests are
# turned on there with -DBUILD_TESTING=ON) and runs every test on virtual X
# displays with Mesa's software OpenGL. Extra arguments go to CMake.
# BRASK_TEST_TARGETS builds only the targets named (space-separated), and
# BRASK_TEST_REGEX runs only the tests whose names match it (ctest -R).
# A test that fails once fails the run: nothing is retried.
set -eu
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DBUILD_TESTING=ON "$@"
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" ${BRASK_TEST_TARGETS:+--target $BRASK_TEST_TARGETS}
# Each test sets its own environment (tests/CMakeLists.txt).
XVFB_ARGS="-screen 0 1920x1080x24 -nolisten tcp"
set --
if [ -n "${BRASK_TEST_REGEX:-}" ]; then set -- -R "$BRASK_TEST_REGEX"; fi
status=0
# Most tests run in parallel on one display (-a picks a free server number)...
xvfb-run -a -s "$XVFB_ARGS" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${BRASK_TEST_JOBS:-2}" "$@" -LE exclusive-display || status=1
# ...the ones that send X input or read the screen run one at a time on a display of their own.
xvfb-run -a -s "$XVFB_ARGS" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure "$@" -L exclusive-display || status=1
exit $status
