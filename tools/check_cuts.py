#!/usr/bin/env python3
"""Checks that the cuts of a recording of the demo land on their beats.

The cuts are where the key lists data/sync/src/effect.txt or cam_num.txt switch
to another value; their times follow from the tempo and row grid in
data/music/song.tcl. The pictures come from an exported video, or from a
directory of frames named by frame number (000123.png is frame 123 at --fps; the
frames may be sparse, for instance a few around every cut). A cut is found as the
largest change between two consecutive frames near its time; it must fall on the
first frame at or after the beat, give or take --tolerance frames.

Prints one line per cut and exits with status 1 when one is late, early or not
found."""
import argparse
import glob
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
SIZE = (64, 36)   # frames are compared as small grey pictures


def song_clock(data):
    settings = {}
    with open(os.path.join(data, "music", "song.tcl")) as f:
        for line in f:
            m = re.match(r"set\s+(\w+)\s+(\S+)\s*$", line)
            if m:
                settings[m.group(1)] = m.group(2)
    return float(settings["demo_bpm"]), int(settings["demo_rows_per_beat"])


def switches(path):
    """Rows where a stepped key list takes a new value."""
    out, last = [], None
    with open(path) as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) != 3:
                continue
            row, value = int(fields[0]), float(fields[1])
            if last is not None and value != last:
                out.append(row)
            last = value
    return out


def grey(args):
    """Decodes pictures with ffmpeg into small grey frames: a list of byte strings.

    Every decoded frame comes out once (no frame-rate conversion): a container
    whose video starts a little after zero, as Matroska's does behind the AAC
    encoder's delay, would otherwise gain a duplicate first frame and put every
    cut one frame late."""
    w, h = SIZE
    raw = subprocess.run(["ffmpeg", "-v", "error", "-nostdin"] + args +
                         ["-fps_mode", "passthrough", "-vf", "scale=%d:%d" % (w, h), "-pix_fmt", "gray",
                          "-f", "rawvideo", "-"],
                         check=True, stdout=subprocess.PIPE).stdout
    return [raw[i:i + w * h] for i in range(0, len(raw), w * h)]


def difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def video_frames(path):
    rate = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "stream=avg_frame_rate", "-of", "csv=p=0", path],
                          check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
    num, den = (rate.split("/") + ["1"])[:2]
    fps = float(num) / float(den)
    return fps, dict(enumerate(grey(["-i", path])))


def directory_frames(path):
    frames = {}
    for name in sorted(glob.glob(os.path.join(path, "*.png"))):
        stem = os.path.splitext(os.path.basename(name))[0]
        if stem.isdigit():
            frames[int(stem)] = grey(["-i", name])[0]
    return frames


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input", help="an exported video, or a directory of numbered frames")
    parser.add_argument("--fps", type=float, default=60.0, help="frame rate of a frame directory (default 60)")
    parser.add_argument("--data", default=os.path.join(REPO, "data"), help="the demo's data directory")
    parser.add_argument("--tolerance", type=int, default=1, help="frames a cut may be off (default 1)")
    args = parser.parse_args()

    if os.path.isdir(args.input):
        fps, frames = args.fps, directory_frames(args.input)
    else:
        fps, frames = video_frames(args.input)
    bpm, rows_per_beat = song_clock(args.data)
    seconds_per_row = 60.0 / bpm / rows_per_beat
    src = os.path.join(args.data, "sync", "src")
    cuts = sorted(set(switches(os.path.join(src, "effect.txt")) + switches(os.path.join(src, "cam_num.txt"))))

    failures = 0
    for row in cuts:
        t = row * seconds_per_row
        expected = math.ceil(t * fps - 1e-6)      # the first frame drawn at or after the beat
        best, best_diff = None, -1.0
        for k in range(expected - args.tolerance - 2, expected + args.tolerance + 3):
            if k in frames and k - 1 in frames:
                d = difference(frames[k], frames[k - 1])
                if d > best_diff:
                    best, best_diff = k, d
        if best is None:
            print("row %5d  %7.3f s  no frames around it" % (row, t))
            failures += 1
            continue
        off = best - expected
        ok = abs(off) <= args.tolerance
        failures += not ok
        print("row %5d  %7.3f s  cut at frame %6d (%+d frame%s, change %.1f)%s"
              % (row, t, best, off, "" if abs(off) == 1 else "s", best_diff, "" if ok else "  OFF BEAT"))
    print("%d cuts, %d off their beats" % (len(cuts), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
