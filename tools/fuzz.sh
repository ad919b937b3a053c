#!/bin/sh
# Runs one fuzz target for SECONDS (default 60) on its seed corpus:
#   tools/fuzz.sh NAME [SECONDS] [extra libFuzzer options...]
# NAME is a directory of fuzz/ (obj, track, track_text, image, audio,
# shader_include, resolution). Builds the targets first if needed, with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, in FUZZ_BUILD_DIR
# (default build-fuzz). Inputs that find new paths collect in
# BUILD_DIR/corpus/NAME; the committed seeds in fuzz/NAME/corpus are only read.
# A crash, leak or timeout ends the run with a failure and leaves the input in
# BUILD_DIR/findings/NAME/: once fixed, add it to fuzz/NAME/corpus, where every
# input that ever failed stays as a regression case.
set -eu
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ ! -d "fuzz/$1/corpus" ]; then
  echo "usage: $0 NAME [SECONDS] [libFuzzer options...]; NAME one of:" $(cd fuzz && ls -d -- */ | tr -d /) >&2
  exit 2
fi
name=$1
seconds=${2:-60}
[ $# -ge 2 ] && shift 2 || shift 1
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}

# Builds in other checkouts share the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASK_FUZZ=ON -DBUILD_TESTING=OFF -DBRASK_BENCH=OFF -DBRASK_WERROR=ON
fi
cmake --build "$BUILD_DIR" --target brask_fuzzers

mkdir -p "$BUILD_DIR/corpus/$name" "$BUILD_DIR/findings/$name"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks of the system's libraries that no caller can free (fuzz/lsan.supp says which).
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
log="$BUILD_DIR/findings/$name/last-run.log"
status=0
# A dictionary of the format's words, where the target has one.
dict=""
[ -f "fuzz/$name/dict" ] && dict="-dict=fuzz/$name/dict"
"$BUILD_DIR/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$BUILD_DIR/findings/$name/" $dict "$@" "$BUILD_DIR/corpus/$name" "fuzz/$name/corpus" >"$log" 2>&1 ||
  status=$?
# Every run's inputs are counted in BUILD_DIR/fuzz-runs.log.
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$(date -u +%FT%TZ) $name $seconds ${runs:-0} status=$status" >>"$BUILD_DIR/fuzz-runs.log"
if [ $status -ne 0 ]; then
  cat "$log"
  echo "fuzz $name: FAILED (status $status) after ${runs:-?} inputs; the input is in $BUILD_DIR/findings/$name/" >&2
  exit 1
fi
echo "fuzz $name: ${runs:-?} inputs in ${seconds} s, no crash, leak or timeout"
