#!/bin/sh
# Builds every benchmark in BUILD_DIR (default: build; they are turned on there
# with -DBRASK_BENCH=ON), runs each under a virtual X display with the silent
# audio device, and prints one table: figure, goal, the figure now, and the
# peer's figure measured in the same run where there is one.
# Noisy figures are the median of RUNS runs (default 3). SOAK_SECONDS (default 30)
# shortens the soak; EXPORT_RUNS (default 3) is the export benchmark's run count.
# Each benchmark's own output is kept in BUILD_DIR/bench/logs/; TABLE_ONLY=1 prints
# the table again from those logs without running anything.
set -eu
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
SOAK_SECONDS=${SOAK_SECONDS:-30}
EXPORT_RUNS=${EXPORT_RUNS:-3}
BENCHES="demo_frame_bench sync_params_bench obj_load_bench shader_reload_bench audio_bench editor_bench export_bench soak_bench"

LOGS="$BUILD_DIR/bench/logs"
export BRASK_SILENT_AUDIO=1 BRASK_NO_DIALOGS=1

# Runs benchmark $1 (with arguments) once, appending to its log; on an X display of its own.
run() {
  name=$1
  shift
  echo "== run" >>"$LOGS/$name.log"
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$BUILD_DIR/bench/$name" "$@" >>"$LOGS/$name.log" 2>&1 ||
    echo "!! $name failed, see $LOGS/$name.log" >&2
}

if [ "${TABLE_ONLY:-0}" != 1 ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DBRASK_BENCH=ON >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$BUILD_DIR" --target $BENCHES >/dev/null
  mkdir -p "$LOGS"
  for b in $BENCHES; do : >"$LOGS/$b.log"; done
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    run demo_frame_bench
    run sync_params_bench
    run obj_load_bench
    i=$((i + 1))
  done
  run shader_reload_bench
  run audio_bench --silent
  run editor_bench
  run export_bench 10 12 "$EXPORT_RUNS"
  # Without glibc's per-thread caches: blocks freed into them still count as in use,
  # so the heap figure would drift by tens of kB as the renderer's threads fill theirs.
  GLIBC_TUNABLES=glibc.malloc.tcache_count=0
  export GLIBC_TUNABLES
  run soak_bench "$SOAK_SECONDS"
  unset GLIBC_TUNABLES
fi

# The table. Per-run figures are gathered, then medians taken per figure.
awk -v logs="$LOGS" '
function median(list,    n, a, i, j, t) {
  n = split(list, a, " ")
  if (n == 0) return ""
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  return a[int((n + 1) / 2)]
}
function add(key, value) { v[key] = v[key] " " value }
function range(prefix, count, fmt,    e, lo, hi, m) {
  lo = ""; hi = ""
  for (e = 0; e < count; e++) {
    m = median(v[prefix e]) + 0
    if (lo == "" || m < lo) lo = m
    if (hi == "" || m > hi) hi = m
  }
  return lo == hi ? sprintf(fmt, lo) : sprintf(fmt " to " fmt, lo, hi)
}
function row(figure, goal, now, peer) { printf "| %-52s | %-26s | %-22s | %-26s |\n", figure, goal, now, peer }
FILENAME ~ /demo_frame_bench/ {
  if ($0 ~ /^start-up to first complete frame/) add("startup", $(NF - 1))
  if ($1 ~ /^[0-9]+$/ && NF >= 6) {
    effects = $1 + 1 > effects ? $1 + 1 : effects
    add("frame" $1, $2); add("cpu" $1, $3); add("calls" $1, $5); add("alloc" $1, $6)
    if (NF >= 7) add("framecpu" $1, $7)
  }
}
FILENAME ~ /sync_params_bench/ {
  if ($0 ~ /later frames: .* us per frame/) add("sync_us", $3)
  if ($0 ~ /later frames: .* allocations per frame/) add("sync_alloc", $3)
}
FILENAME ~ /obj_load_bench/ && $2 == "engine" {
  r = $NF; sub(/x$/, "", r); add("obj_ratio_" $1, r); add("obj_ours_" $1, $3); add("obj_peer_" $1, $6)
}
FILENAME ~ /shader_reload_bench/ && /reloadShaders/ { for (i = 1; i <= NF; i++) if ($i == "us") { reload = $(i - 1); break } }
FILENAME ~ /shader_reload_bench/ && /shader load/ { for (i = 1; i <= NF; i++) if ($i == "ms") { load = $(i - 1); break } }
FILENAME ~ /audio_bench/ && /reported latency/ { latency = $(NF - 1) " ms" }
FILENAME ~ /editor_bench/ && /HUD \+ sync editor/ { for (i = 1; i <= NF; i++) if ($i == "ms") { editor = $(i - 1); break } }
FILENAME ~ /export_bench/ && /ratio export\/render/ { exportRatio = $3 }
# Growth after the first stretch: the first reloads fill the caches of the driver.
FILENAME ~ /soak_bench/ && /^resident at end/ { gsub(/[(),]/, " "); for (i = 1; i <= NF; i++) if ($i == "since" && $(i + 1) != "start") { resident = $(i + 3); after = $(i + 1) } }
FILENAME ~ /soak_bench/ && /^heap in use at end/ { gsub(/[(),]/, " "); for (i = 1; i <= NF; i++) if ($i == "since" && $(i + 1) != "start") heap = $(i + 3) }
FILENAME ~ /soak_bench/ && /^GL errors/ { glErrors = $NF }
END {
  row("Figure", "Goal", "Now", "Peer (same run)")
  row("---", "---", "---", "---")
  row("Start-up to first complete frame (demo_frame_bench)", "<= 400 ms", median(v["startup"]) " ms", "")
  row("Engine CPU per frame outside GL calls, per effect", "<= 0.25 ms", range("cpu", effects, "%.3f") " ms", "")
  row("GL calls per frame, per effect", "<= 200", range("calls", effects, "%d"), "")
  row("Heap allocations per frame, per effect", "0", range("alloc", effects, "%d"), "")
  row("Median frame time per effect (software GL)", "<= 309 to 435 ms (-30 %)", range("frame", effects, "%.0f") " ms", "")
  row("CPU time per frame, all threads, per effect", "", range("framecpu", effects, "%.0f") " ms", "")
  row("updateSyncParams, 64 parameters x 1,000 keys", "<= 3 us, no allocations", median(v["sync_us"]) " us, " median(v["sync_alloc"]) " alloc", "")
  row("OBJ parse, faceted (engine / tinyobjloader)", "<= 0.35x", median(v["obj_ratio_faceted"]) "x (" median(v["obj_ours_faceted"]) " ms)", "tinyobjloader " median(v["obj_peer_faceted"]) " ms")
  row("OBJ parse, smooth (engine / tinyobjloader)", "<= 0.25x", median(v["obj_ratio_smooth"]) "x (" median(v["obj_ours_smooth"]) " ms)", "tinyobjloader " median(v["obj_peer_smooth"]) " ms")
  row("Shader load, 20 shaders", "", load " ms", "")
  row("reloadShaders(false), nothing changed, 20 shaders", "", reload " us", "")
  row("Editor HUD + sync editor CPU per frame", "", editor " ms", "")
  row("Audio output latency (silent device)", "", latency, "")
  row("Export rate / render rate", ">= 0.9", exportRatio, "")
  row("Soak after " after " s: heap / resident growth", "no heap growth", heap " kB / " resident " kB", "")
  row("Soak: GL errors", "0", glErrors, "")
}
' "$LOGS"/demo_frame_bench.log "$LOGS"/sync_params_bench.log "$LOGS"/obj_load_bench.log \
  "$LOGS"/shader_reload_bench.log "$LOGS"/audio_bench.log "$LOGS"/editor_bench.log \
  "$LOGS"/export_bench.log "$LOGS"/soak_bench.log
