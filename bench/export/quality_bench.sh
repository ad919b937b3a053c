#!/bin/sh
# Cost of supersampling and motion blur: the export benchmark's frame times
# (median of RUNS runs each, render alone and the whole export) with --ssaa 2
# and --subframes K against the plain export of the same frames.
#
#   bench/export/quality_bench.sh [FROM TO [RUNS [WIDTHxHEIGHT [FPS [K]]]]]   (default 10 11 3 640x360 30 4)
#
# Goals: --ssaa 2 at most 4.5 times the frame time of --ssaa 1, --subframes K
# at most K x 1.1.
set -eu
cd "$(dirname "$0")/../.."
bench=${BUILD_DIR:-build}/bench/export_bench
from=${1:-10} to=${2:-11} runs=${3:-3} size=${4:-640x360} fps=${5:-30} k=${6:-4}
# run NAME OPTIONS...: prints "NAME RENDER_MS EXPORT_MS" (milliseconds per frame).
run() {
  name=$1; shift
  out=$("$bench" "$from" "$to" "$runs" "$size" "$fps" "$@" 2>/dev/null)
  echo "$out" | awk -v name="$name" '/^render only:/ { r = 1000 / $3 } /^export:/ { e = 1000 / $2 }
    END { printf "%s %.1f %.1f\n", name, r, e }'
}
echo "export frame times, $size at $fps fps, song time $from to $to s, median of $runs runs"
results=$( { run plain; run ssaa2 --ssaa 2; run "subframes$k" --subframes "$k"; } )
echo "$results" | awk -v k="$k" '
  { name[NR] = $1; render[NR] = $2; export[NR] = $3 }
  END {
    printf "%-12s %12s %12s\n", "", "render ms", "export ms"
    for (i = 1; i <= NR; ++i) printf "%-12s %12.1f %12.1f\n", name[i], render[i], export[i]
    printf "--ssaa 2:      %.2f x the frame time of --ssaa 1 (export %.2f x; goal: at most 4.5)\n", render[2] / render[1], export[2] / export[1]
    printf "--subframes %d: %.2f x the frame time of one render (export %.2f x; goal: at most %.1f)\n", k, render[3] / render[1], export[3] / export[1], k * 1.1
  }'
