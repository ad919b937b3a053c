#!/bin/bash
# What splitting an export into Slurm jobs costs, on a cluster of one node
# (this machine, tools/local_slurm.sh): one local run against
# tools/export.sh --slurm with 4 segments and the join, of the same frames,
# RUNS times each in turn; and the time from the submission (export.sh's
# "Submitted" line) to the first task's first frame (its engine's "Exporting
# frames" line, watched every 20 ms). Medians. As root; BUILD_DIR, default build.
#
#   bench/export/slurm_bench.sh [RUNS [ENGINE OPTIONS...]]   (default 3 --size 320x180 --fps 30 --from 10 --to 16)
#
# Goals: the 4 segments and the join at most 1.1 times the local run (one node
# has no spare cores: this is the overhead), submission to a first frame under 2 s.
set -euo pipefail
cd "$(dirname "$0")/../.."
export BRASK=$PWD/${BUILD_DIR:-build}/brask NO_COLOR=1 BRASK_NO_DIALOGS=1
runs=${1:-3}
shift || true
[ $# -gt 0 ] || set -- --size 320x180 --fps 30 --from 10 --to 16
tmp=$(mktemp -d "${TMPDIR:-/tmp}/brask-slurm-bench.XXXXXX")
# shellcheck source=tools/local_slurm.sh
. tools/local_slurm.sh
trap 'local_slurm_stop; rm -rf "$tmp"' EXIT
local_slurm_start "$tmp/cluster" || { echo "slurm_bench: $local_slurm_reason" >&2; exit 1; }

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: >"$tmp/local" >"$tmp/slurm" >"$tmp/first"
for i in $(seq 1 "$runs"); do
  start=$(now)
  "$BRASK" --export "$tmp/local.mkv" "$@" 2>/dev/null
  echo "$(now) $start" | awk '{ print $1 - $2 }' >>"$tmp/local"
  start=$(now)
  tools/export.sh --slurm --segments 4 --shared "$tmp/shared$i" "$tmp/slurm.mkv" "$@" 2>"$tmp/follow$i.log" &
  follower=$!
  submitted= first=
  while kill -0 $follower 2>/dev/null; do
    [ -n "$submitted" ] || ! grep -q '^Submitted' "$tmp/follow$i.log" || submitted=$(now)
    [ -n "$first" ] || ! cat "$tmp/shared$i"/logs/segment*.log 2>/dev/null | grep -q 'Exporting frames' || first=$(now)
    sleep 0.02
  done
  wait $follower
  echo "$(now) $start" | awk '{ print $1 - $2 }' >>"$tmp/slurm"
  echo "$first $submitted" | awk '{ print $1 - $2 }' >>"$tmp/first"
  rm -f "$tmp/slurm.mkv" "$tmp/local.mkv"
done
l=$(median <"$tmp/local") s=$(median <"$tmp/slurm") f=$(median <"$tmp/first")
echo "export of $* on one node, median of $runs runs:"
echo "  local run:               $l s   (runs: $(paste -sd' ' "$tmp/local"))"
echo "  4 Slurm segments + join: $s s   (runs: $(paste -sd' ' "$tmp/slurm"))"
echo "  ratio: $(echo "$s $l" | awk '{ printf "%.2f", $1 / $2 }') (goal: at most 1.1)"
echo "  submission to a task's first frame: $f s   (runs: $(paste -sd' ' "$tmp/first"); goal: under 2 s)"
