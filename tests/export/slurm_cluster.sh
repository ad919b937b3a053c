#!/bin/bash
# The export on a real Slurm cluster: one node, this machine (tools/local_slurm.sh).
# tools/export.sh --slurm renders a short span of the demo in 4 segments, with
# supersampling and motion blur, into lossless video; the file must hold the
# same frames, pixel for pixel and with the same times, and the same sound as
# one local run. One task's engine is killed mid-render and must come back by
# a requeue; a cancelled task must fail the export naming that segment and its
# log, and the same command again must render only the missing segments.
#
#   tests/export/slurm_cluster.sh      (as root; BUILD_DIR, default build)
#
# Skipped, saying why, where Slurm cannot start. Every daemon it started is
# stopped when it ends, however it ends.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
BRASK=$root/${BUILD_DIR:-build}/brask
[ -x "$BRASK" ] || { echo "slurm_cluster: $BRASK not built" >&2; exit 1; }
export BRASK NO_COLOR=1 BRASK_NO_DIALOGS=1 LIBGL_ALWAYS_SOFTWARE=1

tmp=$(mktemp -d "${TMPDIR:-/tmp}/brask-slurm.XXXXXX")
# shellcheck source=tools/local_slurm.sh
. tools/local_slurm.sh
cleanup() {
  local_slurm_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
check() { # NAME CONDITION-RESULT(0/1) [DETAIL]
  if [ "$2" = 0 ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1${3:+ ($3)}"
    failures=$((failures + 1))
  fi
}

if ! local_slurm_start "$tmp/cluster"; then
  echo "SKIPPED: the Slurm cluster test: $local_slurm_reason"
  exit 0
fi
echo "Slurm $(sinfo -V | cut -d' ' -f2) running on $(hostname -s), configuration $SLURM_CONF"

# Two seconds from 10 s of the demo, 48 frames, each of 4 renders at 4 times the pixels.
options=(--size 192x108 --fps 24 --from 10 --to 12 --ssaa 2 --subframes 2 --shutter 0.5 --codec ffv1)

# Per frame: its time and the MD5 of its pixels (RGB).
fingerprint() {
  ffmpeg -v error -i "$1" -map 0:v -pix_fmt rgb24 -f framemd5 - | grep -v '^#'
}

# Whether the sound of $1 and $2 has the same samples. The one sound job
# decodes the song in one go, a local run frame by frame, which moves a few
# samples by one step of 16 bits; more than that is a fault.
same_sound() {
  ffmpeg -v error -y -i "$1" -map 0:a -f s16le "$tmp/a.raw"
  ffmpeg -v error -y -i "$2" -map 0:a -f s16le "$tmp/b.raw"
  python3 - "$tmp/a.raw" "$tmp/b.raw" <<'PY'
import array, sys
a, b = (array.array("h", open(name, "rb").read()) for name in sys.argv[1:3])
sys.exit(0 if len(a) == len(b) and len(a) > 0 and max(abs(x - y) for x, y in zip(a, b)) <= 1 else 1)
PY
}

start=$(date +%s.%N)
"$BRASK" --export "$tmp/local.mkv" "${options[@]}" 2>"$tmp/local.log" ||
  { cat "$tmp/local.log"; exit 1; }
local_seconds=$(echo "$(date +%s.%N) $start" | awk '{ printf "%.2f", $1 - $2 }')
fingerprint "$tmp/local.mkv" >"$tmp/local.md5"
frames=$(grep -c '^0,' "$tmp/local.md5")
check "the local run has 48 frames" "$([ "$frames" = 48 ] && echo 0 || echo 1)" "$frames"

# --- 1. The whole export, one task's engine killed while it renders. ---------------
shared=$tmp/shared
tools/export.sh --slurm --segments 4 --shared "$shared" "$tmp/cluster.mkv" "${options[@]}" \
  >"$tmp/export1.log" 2>&1 &
follower=$!
# Task 1's engine, once it renders: the process of its job that runs brask.
victim=
for _ in $(seq 1 600); do
  if grep -q "Exporting frames" "$shared/logs/segment1.log" 2>/dev/null; then
    array=$(squeue -h -r -n brask-segments -o '%i %A' | awk '$1 ~ /_1$/ { print $2 }')
    for pid in $(scontrol listpids "$array" 2>/dev/null | awk 'NR > 1 { print $1 }'); do
      [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = brask ] && victim=$pid
    done
    [ -n "$victim" ] && break
  fi
  sleep 0.05
done
if [ -n "$victim" ]; then
  kill -KILL "$victim"
  echo "killed the engine of segment 1 (process $victim) mid-render"
  # Slurm holds a requeued job for two minutes; the test lets it go in two
  # seconds. Not at once: the node refuses a job started again within the
  # second it was stopped in ("Job credential revoked", times in whole seconds),
  # and the task then fails.
  requeued=1
  for _ in $(seq 1 200); do
    line=$(scontrol -o show job "$(squeue -h -r -n brask-segments -o '%i' | grep '_1$')" 2>/dev/null || true)
    if [[ $line == *"JobState=PENDING"* && $line == *"Restarts=1"* ]]; then
      requeued=0
      scontrol update JobId="$(echo "$line" | sed 's/^JobId=\([0-9]*\).*/\1/')" StartTime=now+2
      break
    fi
    sleep 0.1
  done
  check "the killed task is requeued (Restarts=1, pending)" $requeued
else
  check "segment 1's engine found while it renders" 1
fi
status=0
wait $follower || status=$?
check "export.sh --slurm ends with status 0" $status "$(tail -n 5 "$tmp/export1.log")"
check "it printed the job ids" "$(grep -q 'Submitted: sound job [0-9]*, segments array [0-9]*.*join job [0-9]*' "$tmp/export1.log"; echo $?)"
check "segment 1 ran twice, the second time to the end" \
  "$(grep -q 'attempt 2' "$shared/logs/segment1.log" && grep -q 'Exported .*segment1.mkv' "$shared/logs/segment1.log"; echo $?)"
if [ -f "$tmp/cluster.mkv" ]; then
  fingerprint "$tmp/cluster.mkv" >"$tmp/cluster.md5"
  check "the joined file has the local run's frames, with their times and pixels" \
    "$(cmp -s "$tmp/local.md5" "$tmp/cluster.md5"; echo $?)" "$(diff "$tmp/local.md5" "$tmp/cluster.md5" | head -n 4)"
  check "the joined file has the local run's sound" "$(same_sound "$tmp/local.mkv" "$tmp/cluster.mkv"; echo $?)"
else
  check "the joined file exists" 1
fi

# --- 2. A cancelled task fails the export; the same command again resumes. ---------
shared=$tmp/shared2
rm -f "$tmp/cluster.mkv"
# Segment 3's engine starts only once the gate is open (at most a minute later),
# so it is still at work when segments 0 and 1 are complete, however many tasks
# the node runs at once.
gate=$tmp/gate
gated=$tmp/gated-brask
cat >"$gated" <<EOF
#!/bin/sh
case " \$* " in
*" --segment 3/4 "*) i=0; while [ ! -f '$gate' ] && [ \$i -lt 1200 ]; do sleep 0.05; i=\$((i + 1)); done ;;
esac
exec '$BRASK' "\$@"
EOF
chmod +x "$gated"
BRASK=$gated tools/export.sh --slurm --segments 4 --shared "$shared" "$tmp/cluster.mkv" "${options[@]}" \
  >"$tmp/export2.log" 2>&1 &
follower=$!
# Once segments 0 and 1 are complete, segment 3 goes.
for _ in $(seq 1 1200); do
  [ -f "$shared/segment0.mkv.done" ] && [ -f "$shared/segment1.mkv.done" ] && break
  sleep 0.05
done
scancel "$(squeue -h -r -n brask-segments -o '%i' | grep '_3$')"
status=0
wait $follower || status=$?
check "a cancelled segment fails the export" "$([ $status -ne 0 ] && echo 0 || echo 1)"
check "the failure names segment 3 and its log" \
  "$(grep -q "segment 3 failed (CANCELLED.*); its log: $shared/logs/segment3.log" "$tmp/export2.log"; echo $?)" \
  "$(tail -n 3 "$tmp/export2.log")"
status=0
touch "$gate"
BRASK=$gated tools/export.sh --slurm --segments 4 --shared "$shared" "$tmp/cluster.mkv" "${options[@]}" \
  >"$tmp/export3.log" 2>&1 || status=$?
check "the same command again completes the export" $status "$(tail -n 5 "$tmp/export3.log")"
check "segments 0 and 1 were not rendered again" \
  "$(grep -q 'segment 0: already complete' "$shared/logs/segment0.log" &&
     grep -q 'segment 1: already complete' "$shared/logs/segment1.log" &&
     [ "$(grep -c 'Exported ' "$shared/logs/segment0.log")" = 1 ]; echo $?)"
if [ -f "$tmp/cluster.mkv" ]; then
  fingerprint "$tmp/cluster.mkv" >"$tmp/resumed.md5"
  check "the resumed file has the local run's frames and sound" \
    "$(cmp -s "$tmp/local.md5" "$tmp/resumed.md5" && same_sound "$tmp/local.mkv" "$tmp/cluster.mkv"; echo $?)"
else
  check "the resumed file exists" 1
fi

echo "local run: $local_seconds s"
if [ $failures -gt 0 ]; then
  echo "slurm_cluster: $failures checks failed; the cluster's logs:"
  tail -n 20 "$tmp/cluster/log/"*.log
  exit 1
fi
echo "slurm_cluster: all checks passed"
