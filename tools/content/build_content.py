#!/usr/bin/env python3
"""Regenerates all of the demo's content below data/ (or below --out): textures and
colour lookup strips, OBJ meshes, the music modules with their timing script, and
the sync track files compiled from data/sync/src/*.txt. Deterministic: the same
sources give the same bytes."""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)

import meshes    # noqa: E402
import music     # noqa: E402
import textures  # noqa: E402
import tracks    # noqa: E402

SONG = "music/echoes.xm"
SHORT_SONG = "music/short.xm"


def song_script():
    """The demo's clock, in one place: the main script sources this file."""
    return ("# The demo's music and its clock; written by tools/content/build_content.py.\n"
            "set demo_song %s\n"
            "set demo_short_song %s\n"
            "set demo_bpm %d\n"
            "set demo_rows_per_beat %d\n"
            "# length in seconds, for reference: %.2f\n"
            % (SONG, SHORT_SONG, music.BPM, music.ROWS_PER_BEAT,
               music.song_seconds(len(music.SECTIONS) * music.PATTERN_ROWS + 32)))


def build_music(data_dir):
    os.makedirs(os.path.join(data_dir, "music"), exist_ok=True)
    outputs = {SONG: music.demo_song(), SHORT_SONG: music.short_song(),
               "music/song.tcl": song_script().encode("ascii")}
    for rel, data in outputs.items():
        with open(os.path.join(data_dir, rel), "wb") as f:
            f.write(data)
        yield os.path.join(data_dir, rel)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.join(REPO, "data"),
                        help="data directory to write into (default: the repository's data/)")
    parser.add_argument("--only", choices=("textures", "meshes", "music", "tracks"), action="append",
                        help="build only these kinds of content (may be repeated)")
    parser.add_argument("--tracktool", default=None,
                        help="the engine's track tool; default: a built tools/tracktool/tracktool "
                             "of a build directory, else the built-in writer")
    args = parser.parse_args()
    kinds = args.only or ["textures", "meshes", "music", "tracks"]
    out = os.path.abspath(args.out)

    if "textures" in kinds:
        for path in textures.build(out):
            print("texture", os.path.relpath(path, out))
    if "meshes" in kinds:
        for path in meshes.build(out):
            print("mesh   ", os.path.relpath(path, out))
    if "music" in kinds:
        for path in build_music(out):
            print("music  ", os.path.relpath(path, out))
    if "tracks" in kinds:
        tool = args.tracktool or tracks.find_tracktool(REPO)
        written, used = tracks.build(os.path.join(REPO, "data", "sync", "src"), os.path.join(out, "sync"), tool)
        for path in written:
            print("track  ", os.path.relpath(path, out))
        print("tracks converted with", used if used == "built-in writer" else os.path.relpath(used, REPO))


if __name__ == "__main__":
    main()
