"""Sync tracks: key lists in data/sync/src/NAME.txt become data/sync/trak_NAME.track.

The engine's track tool (tools/tracktool, `tracktool compile`) does the conversion
when it has been built; otherwise the same little-endian format is written here:
a signed 32-bit key count, then per key a signed 32-bit row, a 32-bit float value
and one signed byte of interpolation type."""
import glob
import os
import struct
import subprocess

TYPES = {"step": 0, "linear": 1, "smooth": 2, "ramp": 3}

# The first line of the editor's recovery files (data/sync/recovery/); older
# builds wrote them beside the key lists as unsaved-DATE-TIME.txt.
RECOVERY_MARKERS = ("# brask recovery file", "# Unsaved sync track edits")


def is_recovery(path, text):
    """A file of unsaved editor edits, not a key list: never compiled."""
    return os.path.basename(path).startswith("unsaved-") or text.startswith(RECOVERY_MARKERS)


def parse(text, name):
    keys = []
    for number, line in enumerate(text.splitlines(), start=1):
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        if len(fields) != 3 or fields[2] not in TYPES:
            raise ValueError("%s:%d: expected 'row value step|linear|smooth|ramp'" % (name, number))
        row, value = int(fields[0]), float(fields[1])
        if keys and row <= keys[-1][0]:
            raise ValueError("%s:%d: row %d does not come after row %d" % (name, number, row, keys[-1][0]))
        keys.append((row, value, TYPES[fields[2]]))
    return keys


def encode(keys):
    out = struct.pack("<i", len(keys))
    for row, value, kind in keys:
        out += struct.pack("<ifb", row, value, kind)
    return out


def find_tracktool(repo):
    for path in sorted(glob.glob(os.path.join(repo, "build*", "tools", "tracktool", "tracktool"))):
        if os.access(path, os.X_OK):
            return path
    return None


def build(src_dir, out_dir, tracktool=None):
    """Converts every key list; answers (written paths, converter used)."""
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for src in sorted(glob.glob(os.path.join(src_dir, "*.txt"))):
        name = os.path.splitext(os.path.basename(src))[0]
        out = os.path.join(out_dir, "trak_%s.track" % name)
        with open(src) as f:
            text = f.read()
        if is_recovery(src, text):
            print("skipped %s: a recovery file of unsaved editor edits, not a key list" % src)
            continue
        keys = parse(text, src)      # checked here as well, for a clear message
        if tracktool:
            subprocess.run([tracktool, "compile", src, out], check=True)
        else:
            with open(out, "wb") as f:
                f.write(encode(keys))
        written.append(out)
    return written, (tracktool or "built-in writer")
