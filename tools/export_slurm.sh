# The export as jobs of a Slurm cluster; sourced by tools/export.sh (--slurm),
# whose working directory, the repository root, every job shares.
#
# Three submissions: the sound once, an array with one task per segment
# (`brask --segment K/N`, each writes SHARED/segmentK.mkv) and the join, which
# waits for both (afterok). Every task may be re-run: Slurm requeues it when
# its node goes away (--requeue), and a task whose engine was killed asks for
# its own requeue (up to three times). A segment is complete once its marker
# SHARED/segmentK.done exists; the engine writes the video under a temporary
# name, so a segment cut short leaves no marker and is rendered again. Running
# the same command again submits only what is missing; other options start
# over. The segments go once the file is joined; the logs stay.

# Single-quotes $1 for a shell script.
slurm_quote() {
  printf "'%s'" "$(printf %s "$1" | sed "s/'/'\\\\''/g")"
}

slurm_fail() {
  echo "export.sh: $*" >&2
  exit 1
}

# A job script: #!/bin/sh, then the lines given on standard input.
slurm_script() {
  { echo '#!/bin/sh'; cat; } >"$1"
  chmod +x "$1"
}

# The states of the jobs in $1 (a comma-separated list), one "ID STATE" line
# each, array tasks as ARRAY_TASK; into $states.
slurm_poll() {
  states=$(squeue -h -t all -r -j "$1" -o '%i %T' 2>/dev/null || true)
}

# State of job (or array task) $1: from the last poll, else from the
# controller's own record (a cancelled array task can leave the queue's list
# before its record goes), else from the accounting (sacct) where there is one;
# empty when Slurm has forgotten it.
slurm_state() {
  state=$(printf '%s\n' "$states" | awk -v id="$1" '$1 == id { print $2; exit }')
  if [ -z "$state" ]; then
    state=$(scontrol -o show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -n 1)
  fi
  if [ -z "$state" ] && sacct -n -X -P -j "$1" -o State >/dev/null 2>&1; then
    state=$(sacct -n -X -P -j "$1" -o State | head -n 1 | cut -d' ' -f1)
  fi
  echo "$state"
}

slurm_export() {
  partition=
  segments=4
  shared=
  while [ $# -gt 0 ]; do
    case $1 in
      --partition) [ $# -ge 2 ] || usage; partition=$2; shift 2 ;;
      --segments) [ $# -ge 2 ] || usage; segments=$2; shift 2 ;;
      --shared) [ $# -ge 2 ] || usage; shared=$2; shift 2 ;;
      *) break ;;
    esac
  done
  [ $# -ge 1 ] || usage
  out=$1; shift
  case $segments in ''|*[!0-9]*|0) echo "export.sh: --segments needs a whole number above 0" >&2; exit 2 ;; esac
  case $out in *.mp4|*.mkv) ;; *) echo "export.sh: $out: the name must end in .mp4 or .mkv" >&2; exit 2 ;; esac
  for tool in sbatch squeue scontrol scancel; do
    command -v $tool >/dev/null 2>&1 || slurm_fail "$tool not found: --slurm needs Slurm's commands (Debian package slurm-client)"
  done
  # Refused options end here, not in every task.
  "$BRASK" --help --export "$out" "$@" >/dev/null 2>"${TMPDIR:-/tmp}/brask-options.$$" ||
    { cat "${TMPDIR:-/tmp}/brask-options.$$" >&2; rm -f "${TMPDIR:-/tmp}/brask-options.$$"; exit 2; }
  rm -f "${TMPDIR:-/tmp}/brask-options.$$"

  root=$(pwd)
  case $out in /*) ;; *) out=$root/$out ;; esac
  [ -n "$shared" ] || shared=$out.segments
  case $shared in /*) ;; *) shared=$root/$shared ;; esac
  brask=$BRASK
  case $brask in /*) ;; *) brask=$root/$brask ;; esac
  mkdir -p "$shared/logs" "$shared/jobs" || slurm_fail "cannot make $shared"

  # Everything that shapes the pictures; another value starts over.
  options=
  for arg in "$@"; do options="$options $(slurm_quote "$arg")"; done
  key="segments=$segments brask=$brask options=$options"
  if [ -f "$shared/job.key" ] && [ "$(cat "$shared/job.key")" != "$key" ]; then
    echo "Other options than last time: every segment is rendered again" >&2
    rm -f "$shared"/segment* "$shared"/audio.wav*
  fi
  printf %s "$key" >"$shared/job.key"

  q_shared=$(slurm_quote "$shared")
  q_brask=$(slurm_quote "$brask")
  # The engine as a child that Slurm's stop reaches through the job script:
  # the script stays its parent until the engine has ended, because a process
  # whose parent died escapes the tracking of its job (proctrack/linuxproc)
  # and would run on. Status 200 when the task itself was stopped.
  engine_function=$(cat <<EOF
run_engine() {
  $q_brask "\$@" &
  engine=\$!
  stopped=
  trap 'stopped=1; kill -TERM \$engine 2>/dev/null' TERM INT
  status=0
  wait \$engine || status=\$?
  while kill -0 \$engine 2>/dev/null; do
    status=0
    wait \$engine || status=\$?
  done
  trap - TERM INT
  [ -z "\$stopped" ] || return 200
  return \$status
}
EOF
)
  slurm_script "$shared/jobs/sound.sh" <<EOF
# The sound of the whole timeline, once.
cd $(slurm_quote "$root") || exit 1
$engine_function
[ -f $q_shared/audio.wav.done ] && { echo "sound: already complete"; exit 0; }
run_engine --export $q_shared/audio.wav $options || exit \$?
touch $q_shared/audio.wav.done
EOF
  slurm_script "$shared/jobs/segment.sh" <<EOF
# Segment \$SLURM_ARRAY_TASK_ID of $segments.
cd $(slurm_quote "$root") || exit 1
$engine_function
k=\$SLURM_ARRAY_TASK_ID
segment=$q_shared/segment\$k.mkv
if [ -f "\$segment.done" ] && [ -f "\$segment" ]; then
  echo "segment \$k: already complete"
  exit 0
fi
echo "segment \$k: rendering on \$(hostname), attempt \$((\${SLURM_RESTART_COUNT:-0} + 1))"
status=0
run_engine --export "\$segment" --segment "\$k/$segments" $options || status=\$?
if [ \$status -eq 0 ]; then
  touch "\$segment.done"
  exit 0
fi
rm -f "\$segment"
# The engine killed (a signal, or stopped by one: 130) while Slurm did not
# stop the task (that is status 200): once more, from the start.
if [ \$status -ge 128 ] && [ \$status -ne 200 ] && [ "\${SLURM_RESTART_COUNT:-0}" -lt 3 ]; then
  echo "segment \$k: the engine was stopped (status \$status): requeued"
  scontrol requeue "\${SLURM_ARRAY_JOB_ID}_\$k" && sleep 600
fi
exit \$status
EOF
  list=
  k=0
  while [ $k -lt "$segments" ]; do list="$list $q_shared/segment$k.mkv"; k=$((k + 1)); done
  slurm_script "$shared/jobs/join.sh" <<EOF
# The segments' pictures copied into the file with the sound; then they go (the logs stay).
cd $(slurm_quote "$root") || exit 1
tools/export.sh --join $(slurm_quote "$out") $q_shared/audio.wav $list || exit \$?
rm -f $q_shared/segment* $q_shared/audio.wav*
touch $q_shared/joined
EOF

  rm -f "$shared/joined"
  set -- --parsable --chdir="$root" --open-mode=append --requeue
  [ -z "$partition" ] || set -- "$@" --partition="$partition"
  sound=$(sbatch "$@" --job-name=brask-sound --output="$shared/logs/sound.log" "$shared/jobs/sound.sh") ||
    slurm_fail "sbatch refused the sound job"
  sound=${sound%%;*}
  array=$(sbatch "$@" --job-name=brask-segments --array=0-$((segments - 1)) \
    --output="$shared/logs/segment%a.log" "$shared/jobs/segment.sh") ||
    { scancel "$sound"; slurm_fail "sbatch refused the segments' array"; }
  array=${array%%;*}
  joinjob=$(sbatch "$@" --job-name=brask-join --dependency=afterok:$sound:$array --kill-on-invalid-dep=yes \
    --output="$shared/logs/join.log" "$shared/jobs/join.sh") ||
    { scancel "$sound" "$array"; slurm_fail "sbatch refused the join job"; }
  joinjob=${joinjob%%;*}
  echo "Submitted: sound job $sound, segments array $array (tasks 0-$((segments - 1))), join job $joinjob" >&2
  echo "Segments and logs in $shared" >&2

  last=
  failing=0 # polls in a row that found a segment failed
  while :; do
    slurm_poll "$sound,$array,$joinjob"
    finished=0; running=0; pending=0
    k=0
    while [ $k -lt "$segments" ]; do
      state=$(slurm_state "${array}_$k")
      if [ -z "$state" ] && [ -f "$shared/segment$k.mkv.done" ]; then state=COMPLETED; fi
      case $state in
        COMPLETED) finished=$((finished + 1)) ;;
        RUNNING|COMPLETING|CONFIGURING|STAGE_OUT) running=$((running + 1)) ;;
        PENDING|REQUEUED|REQUEUE_FED|REQUEUE_HOLD|RESIZING|SUSPENDED) pending=$((pending + 1)) ;;
        *)
          # A task that is being requeued (its engine killed, or its node lost)
          # can show FAILED, CANCELLED or NODE_FAIL for a moment before it is
          # PENDING again: only a state that lasts 5 s fails the export.
          if [ "$failing" -lt 5 ]; then
            failing=$((failing + 1))
            sleep 1
            continue 2
          fi
          scancel "$sound" "$array" "$joinjob" 2>/dev/null || true
          echo "export.sh: segment $k failed (${state:-unknown to Slurm}); its log: $shared/logs/segment$k.log" >&2
          tail -n 5 "$shared/logs/segment$k.log" >&2 2>/dev/null || true
          exit 1 ;;
      esac
      k=$((k + 1))
    done
    failing=0
    state=$(slurm_state "$sound")
    case $state in
      ''|COMPLETED|COMPLETING|RUNNING|PENDING|REQUEUED|CONFIGURING) ;;
      *)
        scancel "$array" "$joinjob" 2>/dev/null || true
        echo "export.sh: the sound job failed ($state); its log: $shared/logs/sound.log" >&2
        exit 1 ;;
    esac
    state=$(slurm_state "$joinjob")
    now="segments: $finished done, $running running, $pending waiting; join: ${state:-gone}"
    [ "$now" = "$last" ] || echo "$now" >&2
    last=$now
    case $state in
      COMPLETED)
        echo "Exported $out from $segments segments" >&2
        return 0 ;;
      ''|PENDING|RUNNING|COMPLETING|CONFIGURING|REQUEUED) ;;
      *)
        echo "export.sh: the join job failed ($state); its log: $shared/logs/join.log" >&2
        exit 1 ;;
    esac
    if [ -z "$state" ]; then
      [ -f "$shared/joined" ] || slurm_fail "Slurm forgot the join job $joinjob before it ended; its log: $shared/logs/join.log"
      echo "Exported $out from $segments segments" >&2
      return 0
    fi
    sleep 1
  done
}
