"""Writer for FastTracker 2 extended modules (XM 1.04): patterns, instruments with
volume envelopes, and 16-bit delta-coded samples."""
import math
import struct

KEY_OFF = 97
NOTE_NAMES = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7,
              "G#": 8, "A": 9, "A#": 10, "B": 11}


def note(name):
    """'A-3', 'C#4' -> XM note number (C-0 is 1)."""
    pitch = name[:-1].rstrip("-")
    return int(name[-1]) * 12 + NOTE_NAMES[pitch] + 1


def tuning(sample_rate, tone_hz=None):
    """(relative note, finetune) that make the note C-4 play the sample at `sample_rate`
    (one-shots), or, with `tone_hz`, make C-4 sound at 261.63 Hz for a sample whose
    recorded tone is `tone_hz`."""
    rate = sample_rate if tone_hz is None else sample_rate * 261.6256 / tone_hz
    semis = 12.0 * math.log2(rate / 8363.0)
    rel = int(round(semis))
    fine = int(round((semis - rel) * 128.0))
    return rel, max(-128, min(127, fine))


class Sample:
    def __init__(self, name, data, sample_rate, tone_hz=None, volume=64, loop=None, panning=128):
        """data: floats in -1..1; loop: (start, length) in sample frames, or None."""
        self.name = name
        self.pcm = [max(-32768, min(32767, int(round(v * 32767.0)))) for v in data]
        self.relative_note, self.finetune = tuning(sample_rate, tone_hz)
        self.volume = volume
        self.loop = loop
        self.panning = panning


class Instrument:
    def __init__(self, sample, envelope=None, sustain=None, fadeout=0, vibrato=(0, 0, 0, 0)):
        """envelope: [(tick, volume 0..64)], up to 12 points; sustain: index of the held point;
        vibrato: (type, sweep, depth, rate) of the automatic vibrato."""
        self.sample = sample
        self.envelope = envelope or []
        self.sustain = sustain
        self.fadeout = fadeout
        self.vibrato = vibrato


class Cell:
    __slots__ = ("note", "instrument", "volume", "effect", "param")

    def __init__(self, note=0, instrument=0, volume=0, effect=0, param=0):
        self.note, self.instrument, self.volume, self.effect, self.param = note, instrument, volume, effect, param


class Pattern:
    def __init__(self, rows, channels):
        self.rows = rows
        self.cells = [[Cell() for _ in range(channels)] for _ in range(rows)]

    def set(self, row, channel, note=0, instrument=0, volume=None, effect=0, param=0):
        """volume: 0..64 written to the volume column, or None for none."""
        c = self.cells[row][channel]
        c.note, c.instrument = note, instrument
        c.volume = 0 if volume is None else 0x10 + max(0, min(64, int(volume)))
        if effect or param:     # a note without an effect keeps the cell's effect (panning)
            c.effect, c.param = effect, param

    def packed(self):
        out = bytearray()
        for row in self.cells:
            for c in row:
                fields = (c.note, c.instrument, c.volume, c.effect, c.param)
                flags = 0x80
                for bit, value in enumerate(fields):
                    if value:
                        flags |= 1 << bit
                out.append(flags)
                out += bytes(v for v in fields if v)
        return bytes(out)


def _text(s, n):
    return s.encode("ascii")[:n].ljust(n, b"\0")


def write(name, channels, speed, bpm, order, patterns, instruments):
    out = bytearray()
    out += b"Extended Module: " + _text(name, 20) + b"\x1a" + _text("brask content tool", 20)
    out += struct.pack("<HIHHHHHHHH", 0x0104, 276, len(order), 0, channels, len(patterns),
                       len(instruments), 1, speed, bpm)
    out += bytes(order).ljust(256, b"\0")
    for p in patterns:
        data = p.packed()
        out += struct.pack("<IBHH", 9, 0, p.rows, len(data)) + data
    for ins in instruments:
        s = ins.sample
        env = ins.envelope
        out += struct.pack("<I", 263) + _text(s.name, 22) + struct.pack("<BH", 0, 1)
        out += struct.pack("<I", 40) + bytes(96)
        points = bytearray()
        for tick, vol in env:
            points += struct.pack("<HH", tick, vol)
        out += bytes(points).ljust(48, b"\0") + bytes(48)
        vol_type = (1 if env else 0) | (2 if env and ins.sustain is not None else 0)
        out += struct.pack("<BBBBBBBBBB", len(env), 0, ins.sustain or 0, 0, 0, 0, 0, 0, vol_type, 0)
        out += struct.pack("<BBBB", *ins.vibrato) + struct.pack("<H", ins.fadeout) + bytes(22)
        loop_start, loop_len, loop_type = 0, 0, 0
        if s.loop:
            loop_start, loop_len, loop_type = s.loop[0] * 2, s.loop[1] * 2, 1
        out += struct.pack("<IIIBbBBbB", len(s.pcm) * 2, loop_start, loop_len, s.volume, s.finetune,
                           loop_type | 0x10, s.panning, s.relative_note, 0) + _text(s.name, 22)
        prev = 0
        delta = bytearray()
        for v in s.pcm:
            d = (v - prev) & 0xFFFF
            delta += struct.pack("<H", d)
            prev = v
        out += delta
    return bytes(out)
