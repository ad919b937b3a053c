#!/bin/sh
# Renders the demo into a video file as segments in separate processes, then
# joins them; the pictures are encoded once, by the segments, and copied.
#
#   tools/export.sh --jobs N FILE [ENGINE OPTIONS...]
#       renders N segments side by side on this machine and joins them into
#       FILE (.mp4 or .mkv); engine options such as --size, --fps, --from, --to
#       apply to every segment.
#   tools/export.sh --slurm [--partition P] [--segments N] [--shared DIR] FILE [ENGINE OPTIONS...]
#       the same as jobs of a Slurm cluster: the sound, an array of N segments
#       (default 4) and the join once all are done; follows them until the join
#       ends or a task fails. DIR (default FILE.segments) must be seen by every
#       node; running the same command again renders only what is missing.
#   tools/export.sh --join FILE AUDIO.wav SEGMENT.mkv...
#       only joins segments rendered elsewhere with the sound exported once.
set -eu
cd "$(dirname "$0")/.."
BRASK=${BRASK:-./build/brask}

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# join FILE AUDIO SEGMENTS...: concatenates the segments' pictures unchanged and
# adds the sound, encoded once. Written under a temporary name, renamed when done.
join() {
  out=$1; audio=$2; shift 2
  list=$(mktemp "${TMPDIR:-/tmp}/brask-join.XXXXXX")
  # Only the segments' pictures, copied: their own sound (and its encoder's
  # start-up delay) must not shift the pictures. Each lasts exactly its frames.
  pictures=$(mktemp -d "${TMPDIR:-/tmp}/brask-join.XXXXXX")
  k=0
  for segment in "$@"; do
    k=$((k + 1))
    ffmpeg -hide_banner -nostdin -loglevel error -y -i "$segment" -map 0:v -c copy "$pictures/$k.mkv" ||
      { rm -rf "$pictures" "$list"; echo "export.sh: cannot read $segment" >&2; exit 1; }
    info=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets,r_frame_rate \
      -of default=noprint_wrappers=1 "$segment")
    duration=$(echo "$info" | awk -F= '/^r_frame_rate=/ { split($2, r, "/") } /^nb_read_packets=/ { n = $2 }
      END { printf "%.9f", n * r[2] / r[1] }')
    printf "file '%s'\nduration %s\n" "$pictures/$k.mkv" "$duration" >>"$list"
  done
  case $out in
    *.mp4) format="-f mp4 -movflags +faststart" ;;
    *.mkv) format="-f matroska" ;;
    *) echo "export.sh: $out: the name must end in .mp4 or .mkv" >&2; rm -f "$list"; exit 2 ;;
  esac
  # The sound as the engine writes it beside these pictures: PCM beside the
  # lossless ffv1, AAC otherwise; H.265 in MP4 as the sample entry players expect.
  codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name \
    -of default=noprint_wrappers=1:nokey=1 "$1")
  sound="-c:a aac -b:a 192k"
  [ "$codec" != ffv1 ] || sound="-c:a pcm_s16le"
  case $codec:$out in hevc:*.mp4) format="$format -tag:v hvc1" ;; esac
  # shellcheck disable=SC2086
  if ! ffmpeg -hide_banner -nostdin -loglevel error -y -f concat -safe 0 -i "$list" -i "$audio" \
      -map 0:v -map 1:a -c:v copy $sound $format "$out.part"; then
    rm -rf "$list" "$pictures" "$out.part"
    echo "export.sh: joining the segments into $out failed" >&2
    exit 1
  fi
  rm -rf "$list" "$pictures"
  mv "$out.part" "$out"
}

[ $# -ge 1 ] || usage
case $1 in
  --join)
    [ $# -ge 4 ] || usage
    shift
    join "$@"
    echo "Joined $(($# - 2)) segments into $1" >&2
    exit 0 ;;
  --slurm)
    shift
    . tools/export_slurm.sh
    slurm_export "$@"
    exit $? ;;
  --jobs)
    [ $# -ge 3 ] || usage
    jobs=$2; out=$3; shift 3 ;;
  *) usage ;;
esac
case $jobs in ''|*[!0-9]*|0) echo "export.sh: --jobs needs a whole number above 0" >&2; exit 2 ;; esac
case $out in *.mp4|*.mkv) ;; *) echo "export.sh: $out: the name must end in .mp4 or .mkv" >&2; exit 2 ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/brask-export.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The sound once, for the whole timeline; its length gives the frame count.
"$BRASK" --export "$work/audio.wav" "$@" 2>"$work/audio.log" || { cat "$work/audio.log" >&2; exit 1; }
fps=60
prev=
for arg in "$@"; do
  case $prev in --fps) fps=$arg ;; esac
  case $arg in --fps=*) fps=${arg#--fps=} ;; esac
  prev=$arg
done
samples=$(ffprobe -v error -show_entries stream=duration_ts -of default=noprint_wrappers=1:nokey=1 "$work/audio.wav")
# The sound of frame n starts at sample floor(n * 44100 / fps).
total=$(( (samples * fps + 44099) / 44100 ))
per=$(( (total + jobs - 1) / jobs ))
echo "Rendering $total frames in $jobs segments of up to $per frames..." >&2

pids=
k=0
while [ $((k * per)) -lt "$total" ]; do
  first=$((k * per)); end=$(( first + per < total ? first + per : total ))
  "$BRASK" --export "$work/segment$k.mkv" --frames "$first:$end" "$@" 2>"$work/segment$k.log" &
  pids="$pids $!"
  k=$((k + 1))
done
failed=0
k=0
segments=
for pid in $pids; do
  if ! wait "$pid"; then
    echo "export.sh: segment $k failed:" >&2
    tail -n 5 "$work/segment$k.log" >&2
    failed=1
  fi
  segments="$segments $work/segment$k.mkv"
  k=$((k + 1))
done
[ $failed -eq 0 ] || exit 1
# shellcheck disable=SC2086
join "$out" "$work/audio.wav" $segments
echo "Exported $out: $total frames from $k segments" >&2
