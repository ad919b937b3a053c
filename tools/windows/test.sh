#!/bin/bash
# Cross-builds the engine and its tests for Windows (tools/windows/build.sh) and
# runs them with ctest through Wine, in a fresh Wine prefix, on a virtual X
# display with Mesa's software OpenGL, on the silent audio device. The tests
# that cannot run under Wine are listed, each with its reason, in
# tests/windows-skipped.txt. Extra arguments go to CMake; BRASK_TEST_TARGETS
# and BRASK_TEST_REGEX work as for tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build-win}
export BUILD_DIR
tools/windows/build.sh -DBRASK_WERROR=ON -DBUILD_TESTING=ON "$@"

# Without its preloader Wine sometimes cannot map what a Windows process needs,
# and that process ends at once with status 1 and no output.
loader=$(readlink -f "$(command -v wine64 || echo /usr/lib/wine/wine64)")
if [ ! -e "$(dirname "$loader")/wine64-preloader" ]; then
  echo "Wine's preloader is missing: tools/windows/install-deps.sh installs it (wine64-preloader)." >&2
  exit 1
fi
# shellcheck source=tools/windows/wine-prefix.sh
. tools/windows/wine-prefix.sh
export BRASK_SILENT_AUDIO=1
# Mesa runs on the Unix side of Wine and reads the Unix environment, which a
# test program's own setenv of the test environment (tests/CMakeLists.txt)
# does not reach: a shader cache would hide the compiler warnings tests read.
export LIBGL_ALWAYS_SOFTWARE=1 MESA_SHADER_CACHE_DISABLE=true

skipped=$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' tests/windows-skipped.txt | sed -n 's/^\([^ |]*\).*/\1/p' |
  grep -v '^$' | paste -sd'|')
set --
if [ -n "${BRASK_TEST_REGEX:-}" ]; then set -- -R "$BRASK_TEST_REGEX"; fi
if [ -n "$skipped" ]; then set -- "$@" -E "$skipped"; fi
# Wine's desktop process starts with the first program that opens a window on
# the display and keeps the output of that program open: it is started here,
# apart from ctest's pipes, or ctest would wait for it. As on Linux, most tests
# run in parallel, and the ones that send input or read the screen one at a
# time on a display of their own.
run_on_display() {
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash -c '
    wineserver -p 2>/dev/null || true
    wine cmd /c exit </dev/null >/dev/null 2>&1
    status=0
    ctest --test-dir "$BUILD_DIR" --output-on-failure "$@" || status=$?
    wineserver -k 2>/dev/null || true
    exit $status' ctest "$@"
}
status=0
run_on_display -j"${BRASK_TEST_JOBS:-2}" "$@" -LE exclusive-display || status=1
run_on_display "$@" -L exclusive-display || status=1
exit $status
