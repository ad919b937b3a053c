#!/usr/bin/env python3
"""Regenerates the generated content of the project template (template/ in the
repository; `brask new` copies it): the song "First Light" with its timing script,
the mesh "ring", the texture "pattern" (and "black", no emission), the overlay "title" and the sync tracks compiled from
template/data/sync/src/*.txt. Deterministic: the same sources give the same bytes.
The engine's own shaders, the shader preprocessor and the colour lookups join the
template when it is staged by the build (cmake/install.cmake)."""
import argparse
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)

import meshes    # noqa: E402
import music     # noqa: E402
import png       # noqa: E402
import textures  # noqa: E402
import tracks    # noqa: E402
import xm        # noqa: E402
from xm import note, KEY_OFF  # noqa: E402

TAU = 2.0 * math.pi

# --- the song: "First Light", D minor, 120 bpm, four patterns of 16 beats ------

BPM = 120
SPEED = 6             # 4 pattern rows per beat at 120 bpm
ROWS = 64             # pattern rows: 16 beats
ROWS_PER_BEAT = 8     # the engine's row grid (sync tracks are keyed by it)
PATTERNS = 4

KICK, SNARE, HAT, BASS, PAD, PLUCK, BELL = range(1, 8)
CH_KICK, CH_SNARE, CH_HAT, CH_BASS, CH_PAD, CH_PLUCK, CH_BELL, CH_FX = 0, 1, 2, 3, 4, 7, 8, 9
CHANNELS = 10

# i - VI - III - VII: (bass root, pad triad), one chord per four beats.
CHORDS = [("D-2", ("A-3", "D-4", "F-4")), ("A#1", ("A#3", "D-4", "F-4")),
          ("F-1", ("A-3", "C-4", "F-4")), ("C-2", ("G-3", "C-4", "E-4"))]
# The bell's tune over the four chords: (row, note, length in rows).
TUNE = [(0, "A-4", 6), (6, "F-4", 2), (8, "G-4", 4), (12, "A-4", 4),
        (16, "D-5", 8), (24, "C-5", 4), (28, "A#4", 4),
        (32, "A-4", 6), (38, "G-4", 2), (40, "F-4", 8),
        (48, "E-4", 4), (52, "G-4", 4), (56, "C-5", 8)]
# The answer in the third pattern, a fourth higher where it climbs.
ANSWER = [(0, "D-5", 4), (4, "E-5", 4), (8, "F-5", 8),
          (16, "F-5", 4), (20, "E-5", 4), (24, "D-5", 8),
          (32, "C-5", 6), (38, "A-4", 2), (40, "C-5", 8),
          (48, "E-5", 8), (56, "D-5", 8)]


def instruments():
    ins = [xm.Instrument(xm.Sample("kick", music.kick(), music.SR, volume=52)),
           xm.Instrument(xm.Sample("snare", music.snare(), music.SR, volume=42)),
           xm.Instrument(xm.Sample("hat", music.hat(0.03, 0.12), music.SR, volume=24))]
    data, tone, loop = music.bass()
    ins.append(xm.Instrument(xm.Sample("bass", data, music.SR, tone_hz=tone, volume=40, loop=loop),
                             envelope=[(0, 64), (6, 50), (24, 40)], sustain=2, fadeout=3000))
    data, tone, loop, sr = music.pad()
    ins.append(xm.Instrument(xm.Sample("pad", data, sr, tone_hz=tone, volume=24, loop=loop),
                             envelope=[(0, 10), (30, 64), (80, 50)], sustain=2, fadeout=400))
    data, tone = music.pluck()
    ins.append(xm.Instrument(xm.Sample("pluck", data, music.SR, tone_hz=tone, volume=30)))
    data, tone, sr = music.bell()
    ins.append(xm.Instrument(xm.Sample("bell", data, sr, tone_hz=tone, volume=34)))
    return ins


def pattern(section):
    """section 0: pad and bell; 1: the groove joins; 2: the peak; 3: the outro."""
    p = xm.Pattern(ROWS, CHANNELS)
    for bar, (root, triad) in enumerate(CHORDS):
        r0 = bar * 16
        for i, n in enumerate(triad):
            p.set(r0, CH_PAD + i, note(n), PAD, 40 if section in (0, 3) else 32)
        if section in (1, 2):
            for r in range(r0, r0 + 16, 2):
                p.set(r, CH_BASS, note(root), BASS, 48 if r % 4 == 0 else 34)
        if section == 2:
            arp = [note(n) + 12 for n in triad]
            for k, r in enumerate(range(r0, r0 + 16)):
                p.set(r, CH_PLUCK, arp[(k * 2 + k // 4) % 3], PLUCK, 30 if k % 2 else 40)
    for beat in range(16):
        r = beat * 4
        if section in (1, 2) or (section == 3 and beat < 8 and beat % 2 == 0):
            p.set(r, CH_KICK, note("C-4"), KICK, 60)
        if section in (1, 2):
            p.set(r + 2, CH_HAT, note("C-4"), HAT, 40)
        if section == 2 and beat % 2 == 1:
            p.set(r, CH_SNARE, note("C-4"), SNARE, 50)
    melody = ANSWER if section == 2 else TUNE
    if section != 1:
        for r, n, length in melody:
            p.set(r, CH_BELL, note(n), BELL, 44)
            if r + length < ROWS and length >= 6:
                p.set(r + length - 1, CH_BELL, KEY_OFF)
    if section == 3:
        # the last chord dies away: the global volume slides down over the second half
        for r in range(32, ROWS):
            p.set(r, CH_FX, effect=0x11, param=0x02)
    return p


def song():
    patterns = [pattern(s) for s in range(PATTERNS)]
    patterns[0].set(0, CH_FX, effect=0x10, param=64)
    return xm.write("First Light", CHANNELS, SPEED, BPM, list(range(PATTERNS)), patterns, instruments())


def song_script():
    seconds = PATTERNS * ROWS * SPEED * 2.5 / BPM
    return ("# The project's music and its clock; written by tools/content/build_template.py.\n"
            "set demo_song music/song.xm\n"
            "set demo_bpm %d\n"
            "set demo_rows_per_beat %d\n"
            "# length: %.1f seconds, %d rows\n"
            % (BPM, ROWS_PER_BEAT, seconds, int(seconds * BPM / 60 * ROWS_PER_BEAT)))


# --- the mesh: a standing ring with a scalloped tube ------------------------------------

def mesh_ring():
    m = meshes.Mesh()
    big, small = 1.0, 0.32

    def f(u, v):
        a, b = TAU * u, -TAU * v
        r = small * (1.0 + 0.12 * math.cos(8 * a))
        c = big + r * math.cos(b)
        # standing in the XY plane, facing +Z
        return (c * math.cos(a), c * math.sin(a), -r * math.sin(b)), (u * 8.0, v * 2.0)
    m.grid(72, 18, f)
    return m


# --- the texture: warm tiles with a soft grain ---------------------------------

def tex_pattern():
    n, cells = 256, 8
    grain = textures.fbm(n, 16, 4, 11)
    px = []
    for y in range(n):
        for x in range(n):
            cx, cy = (x % (n // cells)) / (n / cells), (y % (n // cells)) / (n / cells)
            edge = min(cx, 1 - cx, cy, 1 - cy)
            lit = 0.55 + 0.45 * textures.clamp01(edge * 6.0)
            odd = ((x * cells // n) + (y * cells // n)) % 2
            g = 0.85 + 0.3 * (grain[y * n + x] - 0.5)
            base = (0.85, 0.55, 0.3) if odd else (0.3, 0.45, 0.7)
            px.append(tuple(c * lit * g for c in base))
    return n, n, 3, textures.to_bytes(px)


def tex_title():
    return textures.overlay([("FIRST LIGHT", 12, 200, *textures.GOLD),
                             ("MADE WITH BRASK", 4, 360, *textures.ICE)])


def build(out, tracktool):
    written = []
    os.makedirs(os.path.join(out, "music"), exist_ok=True)
    for rel, data in (("music/song.xm", song()), ("music/song.tcl", song_script().encode("ascii"))):
        with open(os.path.join(out, rel), "wb") as f:
            f.write(data)
        written.append(rel)
    os.makedirs(os.path.join(out, "meshes"), exist_ok=True)
    with open(os.path.join(out, "meshes", "ring.obj"), "w", newline="\n") as f:
        f.write(mesh_ring().obj_text("ring"))
    written.append("meshes/ring.obj")
    os.makedirs(os.path.join(out, "textures"), exist_ok=True)
    for name, make in (("pattern", tex_pattern), ("black", textures.tex_black), ("title", tex_title)):
        png.write(os.path.join(out, "textures", name + ".png"), *make())
        written.append("textures/%s.png" % name)
    paths, used = tracks.build(os.path.join(REPO, "template", "data", "sync", "src"),
                               os.path.join(out, "sync"), tracktool)
    written += [os.path.relpath(p, out) for p in paths]
    return written, used


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.join(REPO, "template", "data"),
                        help="data directory to write into (default: the template's data/)")
    parser.add_argument("--tracktool", default=None,
                        help="the engine's track tool; default: a built one of a build directory, "
                             "else the built-in writer")
    args = parser.parse_args()
    written, used = build(os.path.abspath(args.out), args.tracktool or tracks.find_tracktool(REPO))
    for rel in written:
        print("wrote", rel)
    print("tracks converted with", used if used == "built-in writer" else os.path.relpath(used, REPO))


if __name__ == "__main__":
    main()
