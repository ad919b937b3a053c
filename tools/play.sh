#!/bin/sh
# Plays the demo: in a window when a display is present, otherwise on a virtual display.
set -eu
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/brask "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" ./build/brask "$@"
