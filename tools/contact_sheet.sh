#!/bin/sh
# Pictures of the demo for the README, made with ffmpeg from an exported video:
# a contact sheet (one small frame every few seconds, in reading order) and one
# full-size still per scene at the times given.
#
#   tools/contact_sheet.sh [options] INPUT OUTDIR
#
# INPUT is a video file, or a directory of frames named in time order (*.png)
# taken one every EVERY seconds from the start.
#
# Options:
#   -e EVERY     seconds between the frames of the contact sheet (default 3.5)
#   -c COLUMNS   frames per row of the sheet (default 6)
#   -w WIDTH     width of one frame on the sheet in pixels (default 200)
#   -s NAME=T    a still named NAME.jpg at T seconds (video input) or of the frame
#                at T seconds (frame directory input); may be repeated
#   -q QUALITY   JPEG quality scale, 2 (best) to 31 (default 5)
#   -n           no contact sheet, only the stills (e.g. from a short full-size
#                export around one shot, with T counted from its start)
#
# Writes OUTDIR/contact_sheet.jpg (unless -n) and OUTDIR/NAME.jpg for every -s.
set -eu

every=3.5
columns=6
width=200
quality=5
stills=""
sheet=1
while getopts e:c:w:s:q:n opt; do
  case $opt in
    e) every=$OPTARG ;;
    c) columns=$OPTARG ;;
    w) width=$OPTARG ;;
    s) stills="$stills $OPTARG" ;;
    q) quality=$OPTARG ;;
    n) sheet=0 ;;
    *) sed -n '2,21p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -ne 2 ]; then
  sed -n '2,21p' "$0" >&2
  exit 2
fi
input=$1
outdir=$2
mkdir -p "$outdir"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# Frames of a directory become an image sequence at one frame per EVERY seconds.
work=""
cleanup() { if [ -n "$work" ]; then rm -rf "$work"; fi; }
trap cleanup EXIT
if [ -d "$input" ]; then
  work=$(mktemp -d)
  n=0
  for f in "$input"/*.png; do
    [ -e "$f" ] || { echo "no PNG frames in $input" >&2; exit 1; }
    ln -s "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")" "$work/$(printf %05d $n).png"
    n=$((n + 1))
  done
  rate=$(awk "BEGIN { print 1 / $every }")
  source_args="-framerate $rate -i $work/%05d.png"
  sheet_filter="scale=$width:-2"
else
  [ -e "$input" ] || { echo "no such input: $input" >&2; exit 1; }
  n=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$input" |
      awk -v e="$every" '{ print int($1 / e) + 1 }')
  source_args="-i $input"
  sheet_filter="fps=1/$every:round=down,scale=$width:-2"
fi

if [ "$sheet" = 1 ]; then
  rows=$(( (n + columns - 1) / columns ))
  # shellcheck disable=SC2086 # the argument lists are meant to split
  ff $source_args -vf "$sheet_filter,tile=${columns}x${rows}:padding=4:margin=4:color=black" \
    -frames:v 1 -q:v "$quality" "$outdir/contact_sheet.jpg"
  echo "$outdir/contact_sheet.jpg: $n frames, ${columns}x${rows}"
fi

for still in $stills; do
  name=${still%%=*}
  t=${still#*=}
  if [ -d "$input" ]; then
    index=$(awk -v t="$t" -v e="$every" 'BEGIN { printf "%05d", int(t / e + 0.5) }')
    ff -i "$work/$index.png" -frames:v 1 -q:v "$quality" "$outdir/$name.jpg"
  else
    ff -ss "$t" -i "$input" -frames:v 1 -q:v "$quality" "$outdir/$name.jpg"
  fi
  echo "$outdir/$name.jpg: at $t s"
done
