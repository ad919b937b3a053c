#!/bin/sh
# Plays the demo in a window when a display is present (the launch dialog asks
# for the picture first). Without a display nobody could see or answer that
# dialog, so the demo is exported to demo.mp4 (1280x720, 30 fps) instead.
# Extra arguments go to the engine.
set -eu
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/brask "$@"
fi
echo "No display: exporting the demo to demo.mp4 (1280x720, 30 fps) instead of playing it; Ctrl+C stops early." >&2
status=0
./build/brask --export demo.mp4 --size 1280x720 --fps 30 "$@" || status=$?
case $status in
  0) echo "The demo is in $(pwd)/demo.mp4" >&2 ;;
  130) echo "Stopped early: $(pwd)/demo.mp4 holds the part rendered so far." >&2 ;;
  *) echo "The export failed (status $status)." >&2 ;;
esac
exit $status
