#!/usr/bin/env python3
"""tools/check_cuts.py finds a cut on the frame where it is, in the containers
the export writes: Matroska and MP4 with AAC sound start their pictures a little
after zero, which must not move the cut by a frame."""
import math
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "tools", "check_cuts.py")
FPS = 30
CUT_ROW = 16                                     # a beat at 125 bpm, 8 rows per beat: 0.96 s
CUT_FRAME = math.ceil(CUT_ROW * 0.06 * FPS)     # frame 29, the first at or after it


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def data_dir(root):
    """A demo data directory holding only what the checker reads."""
    os.makedirs(os.path.join(root, "music"))
    os.makedirs(os.path.join(root, "sync", "src"))
    write(os.path.join(root, "music", "song.tcl"), "set demo_bpm 125\nset demo_rows_per_beat 8\n")
    write(os.path.join(root, "sync", "src", "effect.txt"), "0 0 step\n%d 2 step\n" % CUT_ROW)
    write(os.path.join(root, "sync", "src", "cam_num.txt"), "0 1 step\n")
    return root


def video(path, first_new_frame):
    """Two seconds of black turning white at `first_new_frame`, with AAC sound."""
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    "color=c=black:s=64x36:r=%d:d=2,drawbox=c=white:t=fill:enable='gte(n,%d)'"
                    % (FPS, first_new_frame),
                    "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "2",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", path], check=True)


class CheckCuts(unittest.TestCase):
    def run_check(self, name, first_new_frame):
        with tempfile.TemporaryDirectory() as tmp:
            data = data_dir(os.path.join(tmp, "data"))
            path = os.path.join(tmp, name)
            video(path, first_new_frame)
            return subprocess.run([sys.executable, CHECK, "--data", data, "--tolerance", "0", path],
                                  stdout=subprocess.PIPE, text=True)

    def test_cut_found_on_its_frame(self):
        for name, shift, status, report in [
                ("on.mkv", 0, 0, "cut at frame     29 (+0 frames"),
                ("on.mp4", 0, 0, "cut at frame     29 (+0 frames"),
                ("late.mkv", 1, 1, "cut at frame     30 (+1 frame,"),
                ("early.mp4", -1, 1, "cut at frame     28 (-1 frame,")]:
            with self.subTest(name=name):
                result = self.run_check(name, CUT_FRAME + shift)
                self.assertEqual(result.returncode, status, result.stdout)
                self.assertIn(report, result.stdout)


if __name__ == "__main__":
    unittest.main()
