#!/bin/sh
# Opens the demo for authoring: debug mode, with the HUD (F1), the sync editor (F2)
# and live reload of shaders, textures, meshes and sync tracks.
set -eu
cd "$(dirname "$0")/.."
exec ./build/brask --edit "$@"
