"""The demo's music: "Echoes of the Titans", an A-minor piece at 125 bpm written as an
XM module. Every sample is synthesised here; nothing is recorded.

The arrangement follows the demo's arc, one 16-beat pattern per section: a quiet
opening with the theme on a bell, a build, a first peak, a break in D minor, a
second, higher peak with the lead doubled in thirds, a calmer part for the credits
and greetings, an outro that takes the theme back to the bell, and a last chord."""
import math
import random

import xm
from xm import note, KEY_OFF

# The demo's clock. The main script reads these through data/music/song.tcl.
BPM = 125
SPEED = 6                 # ticks per pattern row: 4 pattern rows per beat at 125 bpm
PATTERN_ROWS = 64         # 16 beats
ROWS_PER_BEAT = 8         # the engine's row grid (sync tracks are keyed by it)

SR = 44100
TAU = 2.0 * math.pi


# --- synthesis --------------------------------------------------------------

def soft_clip(x):
    return math.tanh(x)


def normalize(data, peak=0.95):
    m = max(abs(v) for v in data) or 1.0
    return [v * peak / m for v in data]


def one_pole_lp(data, coeff):
    out, y = [], 0.0
    for x in data:
        y += coeff * (x - y)
        out.append(y)
    return out


def one_pole_hp(data, coeff):
    lp = one_pole_lp(data, coeff)
    return [x - l for x, l in zip(data, lp)]


def kick():
    n = int(0.45 * SR)
    rnd = random.Random(1)
    out, phase = [], 0.0
    for i in range(n):
        t = i / SR
        f = 44.0 + 120.0 * math.exp(-t / 0.035)
        phase += TAU * f / SR
        body = math.sin(phase) * math.exp(-t / 0.28)
        click = (rnd.uniform(-1, 1) * 0.5 + math.sin(TAU * 1800 * t) * 0.4) * math.exp(-t / 0.003)
        out.append(soft_clip(1.6 * body + click))
    return normalize(out)


def snare():
    n = int(0.32 * SR)
    rnd = random.Random(2)
    noise = one_pole_hp([rnd.uniform(-1, 1) for _ in range(n)], 0.15)
    out = []
    for i in range(n):
        t = i / SR
        tone = (math.sin(TAU * 185 * t) + 0.5 * math.sin(TAU * 330 * t)) * math.exp(-t / 0.06)
        out.append(soft_clip(0.8 * tone + 1.1 * noise[i] * math.exp(-t / 0.09)))
    return normalize(out)


def hat(decay, length):
    n = int(length * SR)
    rnd = random.Random(3)
    # metallic: a few inharmonic square waves over bright noise, high-passed twice
    freqs = [2 * 317.0, 2 * 439.5, 2 * 563.3, 2 * 731.1, 2 * 917.9, 2 * 1063.2]
    raw = []
    for i in range(n):
        t = i / SR
        sq = sum(1.0 if math.sin(TAU * f * t) > 0 else -1.0 for f in freqs) / len(freqs)
        raw.append(0.6 * sq + 0.8 * rnd.uniform(-1, 1))
    hp = one_pole_hp(one_pole_hp(raw, 0.45), 0.45)
    return normalize([v * math.exp(-(i / SR) / decay) for i, v in enumerate(hp)])


def riser(length=3.84):
    """Noise that swells and brightens towards its end: a transition whoosh."""
    sr = 22050
    n = int(length * sr)
    rnd = random.Random(4)
    out, y1, y2 = [], 0.0, 0.0
    for i in range(n):
        t = i / n
        coeff = 0.02 + 0.5 * t * t
        x = rnd.uniform(-1, 1)
        y1 += coeff * (x - y1)
        y2 += coeff * (y1 - y2)
        out.append(y2 * (t ** 2.2) * (1.0 - max(0.0, (t - 0.97) / 0.03)))
    return normalize(out, 0.9), sr


def crash():
    n = int(1.8 * SR)
    rnd = random.Random(5)
    raw = [rnd.uniform(-1, 1) for _ in range(n)]
    hp = one_pole_hp(raw, 0.3)
    lp = one_pole_lp(hp, 0.6)
    return normalize([v * math.exp(-(i / SR) / 0.6) for i, v in enumerate(lp)], 0.8)


def additive_cycle(period, harmonics):
    """One period of `period` frames with harmonics [(k, amplitude, phase)]."""
    return [sum(a * math.sin(TAU * k * i / period + ph) for k, a, ph in harmonics) for i in range(period)]


def bass():
    """A warm saw-like bass: loop of one period, harmonics rolled off, plus a sub."""
    period = 672                     # 65.625 Hz at 44.1 kHz, about C-2
    h = [(1, 1.3, 0.0)] + [(k, (1.0 / k) * math.exp(-k / 7.0), 0.0) for k in range(2, 24)]
    cycle = normalize(additive_cycle(period, h), 0.9)
    return cycle * 4, SR / period, (0, period * 4)


def lead():
    """A bright lead between saw and square, one period looped."""
    period = 168                     # 262.5 Hz, about C-4
    h = []
    for k in range(1, 28):
        a = (1.0 / k) * (1.0 if k % 2 else 0.55) * math.exp(-k / 14.0)
        h.append((k, a, 0.0))
    cycle = normalize(additive_cycle(period, h), 0.9)
    return cycle * 16, SR / period, (0, period * 16)


def pad():
    """A one-second loop of three detuned voices; every partial completes whole cycles
    in the loop, so it repeats without a seam."""
    sr = 22050
    n = sr                           # one second: partials on whole hertz
    base = 131.0                     # about C-3
    rnd = random.Random(6)
    partials = {}
    for detune in (-0.0045, 0.0, 0.0052):
        for k in range(1, 30):
            f = int(round(k * base * (1.0 + detune)))
            a = (1.0 / k) * math.exp(-k / 6.0)
            partials[f] = partials.get(f, 0.0) + a
    table = [math.sin(TAU * i / 4096) for i in range(4096)]
    out = [0.0] * n
    for f, a in sorted(partials.items()):
        ph = int(rnd.random() * 4096)
        step = f * 4096 / n
        for i in range(n):
            out[i] += a * table[(ph + int(i * step)) & 4095]
    return normalize(out, 0.9), base, (0, n), sr


def pluck():
    """Karplus-Strong string at about C-4, left to ring out."""
    period = 168
    n = int(1.4 * SR)
    rnd = random.Random(7)
    buf = [rnd.uniform(-1, 1) for _ in range(period)]
    # soften the excitation a little
    buf = one_pole_lp(buf, 0.6)
    out = []
    for i in range(n):
        v = buf[i % period]
        nxt = buf[(i + 1) % period]
        buf[i % period] = 0.498 * (v + nxt)
        out.append(v)
    fade = int(0.05 * SR)
    for i in range(fade):
        out[n - fade + i] *= 1.0 - i / fade
    return normalize(out, 0.9), SR / (period + 0.5)


def tom():
    """A pitched tom for fills: a sine that drops a little, with a short noise skin."""
    n = int(0.4 * SR)
    rnd = random.Random(8)
    out, phase = [], 0.0
    for i in range(n):
        t = i / SR
        f = 130.0 * (1.0 + 0.35 * math.exp(-t / 0.04))
        phase += TAU * f / SR
        body = math.sin(phase) * math.exp(-t / 0.16)
        skin = rnd.uniform(-1, 1) * math.exp(-t / 0.012)
        out.append(soft_clip(1.4 * body + 0.35 * skin))
    return normalize(out), 130.0


def bell():
    """A two-operator FM bell at about C-5: bright strike, long inharmonic ring."""
    sr = 22050
    n = int(2.4 * sr)
    f = 523.25
    out = []
    for i in range(n):
        t = i / sr
        index = 2.2 * math.exp(-t / 0.5) + 0.4
        mod = math.sin(TAU * 3.5 * f * t)
        carrier = math.sin(TAU * f * t + index * mod)
        partial = 0.25 * math.sin(TAU * 2.0 * f * t) * math.exp(-t / 0.3)
        out.append((carrier + partial) * math.exp(-t / 0.7) * min(1.0, t / 0.002))
    return normalize(out, 0.9), f, sr


# --- instruments ------------------------------------------------------------

# Numbering: the first ten are those of short.xm as well; new ones go at the end.
KICK, SNARE, HAT, OHAT, BASS, PAD, PLUCK, LEAD, RISER, CRASH, TOM, BELL = range(1, 13)


def instruments():
    ins = []
    ins.append(xm.Instrument(xm.Sample("kick", kick(), SR, volume=54)))
    ins.append(xm.Instrument(xm.Sample("snare", snare(), SR, volume=50)))
    ins.append(xm.Instrument(xm.Sample("hat", hat(0.025, 0.12), SR, volume=30)))
    ins.append(xm.Instrument(xm.Sample("open hat", hat(0.18, 0.6), SR, volume=26)))
    data, tone, loop = bass()
    ins.append(xm.Instrument(xm.Sample("bass", data, SR, tone_hz=tone, volume=44, loop=loop),
                             envelope=[(0, 64), (4, 56), (30, 44)], sustain=2, fadeout=2500))
    data, tone, loop, sr = pad()
    ins.append(xm.Instrument(xm.Sample("pad", data, sr, tone_hz=tone, volume=28, loop=loop),
                             envelope=[(0, 28), (20, 64), (60, 52)], sustain=2, fadeout=500))
    data, tone = pluck()
    ins.append(xm.Instrument(xm.Sample("pluck", data, SR, tone_hz=tone, volume=36)))
    data, tone, loop = lead()
    ins.append(xm.Instrument(xm.Sample("lead", data, SR, tone_hz=tone, volume=30, loop=loop),
                             envelope=[(0, 0), (2, 64), (12, 50)], sustain=2, fadeout=1200,
                             vibrato=(0, 40, 3, 12)))
    data, sr = riser()
    ins.append(xm.Instrument(xm.Sample("riser", data, sr, volume=36)))
    ins.append(xm.Instrument(xm.Sample("crash", crash(), SR, volume=34)))
    data, tone = tom()
    ins.append(xm.Instrument(xm.Sample("tom", data, SR, tone_hz=tone, volume=44)))
    data, tone, sr = bell()
    ins.append(xm.Instrument(xm.Sample("bell", data, sr, tone_hz=tone, volume=30)))
    return ins


# --- composition ------------------------------------------------------------

CH_KICK, CH_SNARE, CH_HAT, CH_BASS, CH_PAD, CH_PLUCK, CH_LEAD, CH_ECHO, CH_FX, CH_PECHO = 0, 1, 2, 3, 4, 7, 8, 9, 10, 11
CH_HARM, CH_TOM, CH_BELL, CH_BECHO = 12, 13, 14, 15
CHANNELS = 16
PANNING = {CH_PAD: 0x50, CH_PAD + 1: 0x80, CH_PAD + 2: 0xB0, CH_PLUCK: 0x68, CH_PECHO: 0xA8,
           CH_LEAD: 0x70, CH_ECHO: 0xA0, CH_HAT: 0x98, CH_HARM: 0x90, CH_TOM: 0x78,
           CH_BELL: 0x60, CH_BECHO: 0xB8}

# (bass root, pad triad) per bar
AM = ("A-1", ("A-3", "C-4", "E-4"))
F = ("F-1", ("A-3", "C-4", "F-4"))
C = ("C-2", ("G-3", "C-4", "E-4"))
G = ("G-1", ("G-3", "B-3", "D-4"))
EM = ("E-1", ("G-3", "B-3", "E-4"))
DM = ("D-2", ("A-3", "D-4", "F-4"))
BB = ("A#1", ("A#3", "D-4", "F-4"))
E = ("E-1", ("G#3", "B-3", "E-4"))
PROG_A = (AM, F, C, G)
PROG_B = (F, G, EM, AM)
PROG_C = (DM, BB, F, E)        # the break: D minor, resolving onto E
PROG_D = (AM, G, F, E)         # the credits: a descending cadence

# Melodies: (row in the pattern, note, length in rows).
# The theme over PROG_A, and its answer over PROG_B.
LEAD_A = [(0, "E-5", 4), (4, "D-5", 2), (6, "C-5", 2), (8, "D-5", 4), (12, "E-5", 4),
          (16, "F-5", 6), (22, "E-5", 2), (24, "C-5", 8),
          (32, "G-5", 4), (36, "E-5", 4), (40, "C-5", 4), (44, "E-5", 4),
          (48, "D-5", 8), (56, "B-4", 4), (60, "D-5", 4)]
LEAD_B = [(0, "A-5", 4), (4, "G-5", 2), (6, "F-5", 2), (8, "E-5", 4), (12, "F-5", 4),
          (16, "G-5", 6), (22, "D-5", 2), (24, "B-4", 8),
          (32, "E-5", 4), (36, "G-5", 4), (40, "B-5", 4), (44, "G-5", 4),
          (48, "A-5", 12), (60, "E-5", 4)]
# The theme's outline, slow, on the bell: the opening and the outro.
BELL_THEME = [(0, "E-5", 16), (16, "F-5", 8), (24, "C-5", 8), (32, "G-5", 12), (44, "E-5", 4),
              (48, "D-5", 8), (56, "B-4", 8)]
# The break's song over PROG_C.
LEAD_C = [(0, "F-5", 12), (12, "E-5", 4), (16, "D-5", 12), (28, "F-5", 4),
          (32, "C-5", 12), (44, "A-4", 4), (48, "B-4", 8), (56, "G#4", 8)]
# The theme an octave higher and busier: the second peak.
LEAD_D = [(0, "A-5", 2), (2, "C-6", 2), (4, "B-5", 2), (6, "A-5", 2), (8, "G-5", 4), (12, "E-5", 4),
          (16, "F-5", 4), (20, "A-5", 4), (24, "C-6", 8),
          (32, "G-5", 2), (34, "A-5", 2), (36, "B-5", 4), (40, "D-6", 4), (44, "B-5", 4),
          (48, "A-5", 6), (54, "G-5", 2), (56, "E-5", 8)]
# The credits' tune over PROG_D.
LEAD_E = [(0, "E-5", 8), (8, "C-5", 4), (12, "A-4", 4), (16, "D-5", 8), (24, "B-4", 8),
          (32, "C-5", 8), (40, "A-4", 4), (44, "C-5", 4), (48, "B-4", 12), (60, "G#4", 4)]

# The harmony voice plays a third below the melody, along A minor with the chord's
# own accidentals (G sharp over E major, B flat over B flat major); where a chord
# tone lies a third or a fourth below, it takes that instead.
NATURAL = [note(n) % 12 for n in ("A-0", "B-0", "C-0", "D-0", "E-0", "F-0", "G-0")]


def third_below(n, triad):
    chord = [note(name) % 12 for name in triad]
    for step in (3, 4, 5):
        if (n - step) % 12 in chord:
            return n - step
    scale = list(NATURAL)
    for pc in chord:
        if pc not in scale:            # the chord's accidental replaces its neighbour
            scale[min(range(7), key=lambda i: min((scale[i] - pc) % 12, (pc - scale[i]) % 12))] = pc
    scale.sort()
    pc = n % 12
    if pc not in scale:
        return n - 3
    below = scale[(scale.index(pc) - 2) % len(scale)]
    return n - ((pc - below) % 12)


def arp_notes(triad):
    """Chord tones over two octaves for the pluck: up and back down."""
    n = [note(x) for x in triad]
    up = n + [v + 12 for v in n]
    return up + up[-2:0:-1]


def put_melody(p, rows, phrase, ch, echo_ch, instrument, vol, keyoff, prog=None):
    """A phrase on one channel with a quieter, later echo on another; with the bars'
    chords `prog` it plays a third lower, as harmony."""
    for r, name, length in phrase:
        if r >= rows:
            continue
        n = note(name)
        if prog:
            n = third_below(n, prog[(r // 16) % len(prog)][1])
        p.set(r, ch, n, instrument, vol, effect=0x8, param=PANNING[ch])
        if keyoff and r + length - 1 < rows:
            p.set(r + length - 1, ch, xm.KEY_OFF)
        if echo_ch is None:
            continue
        if r + 3 < rows:
            p.set(r + 3, echo_ch, n, instrument, vol * 0.4, effect=0x8, param=PANNING[echo_ch])
        if keyoff and r + 3 + length - 1 < rows:
            p.set(r + 3 + length - 1, echo_ch, xm.KEY_OFF)


def put_fill(p, r0):
    """The last two beats of a bar: toms falling, then a snare flam into the next section."""
    for r, n in ((8, "G-3"), (10, "E-3"), (11, "E-3"), (12, "C-3"), (13, "C-3")):
        p.set(r0 + r, CH_TOM, note(n), TOM, 50 if r % 2 == 0 else 38)
    for r, vol in ((14, 44), (15, 56)):
        p.set(r0 + r, CH_SNARE, note("C-4"), SNARE, vol)


def build_pattern(s, rows=PATTERN_ROWS):
    p = xm.Pattern(rows, CHANNELS)
    for ch, pan in PANNING.items():
        p.set(0, ch, effect=0x8, param=pan)
    bars = rows // 16
    prog = s["prog"]
    for bar in range(bars):
        root, triad = prog[bar % len(prog)]
        r0 = bar * 16
        last_bar = bar == bars - 1
        if s.get("pad"):
            for i, n in enumerate(triad):
                p.set(r0, CH_PAD + i, note(n), PAD, s.get("pad_vol", 48), effect=0x8, param=PANNING[CH_PAD + i])
        bass = s.get("bass")
        if bass == "long":
            p.set(r0, CH_BASS, note(root), BASS, 52)
            p.set(r0 + 14, CH_BASS, KEY_OFF)
        elif bass == "drive":
            for k in range(8):
                n = note(root) + (12 if k in (2, 6) else 0)
                p.set(r0 + 2 * k, CH_BASS, n, BASS, 60 if k % 2 == 0 else 44)
        pl = s.get("pluck")
        if pl:
            tones = arp_notes(triad)
            step = 2 if pl == "8th" else 1
            for k, r in enumerate(range(r0, r0 + 16, step)):
                n = tones[k % len(tones)]
                vol = 40 if k % 4 == 0 else 30
                p.set(r, CH_PLUCK, n, PLUCK, vol)
                if s.get("pluck_echo") and r + 3 < rows:
                    p.set(r + 3, CH_PECHO, n, PLUCK, vol // 2)
        drums = s.get("drums")
        fill = s.get("fill") and last_bar
        if drums == "groove":
            for r in (0, 7, 10):
                p.set(r0 + r, CH_KICK, note("C-4"), KICK, 64)
            for r in (4, 12):
                p.set(r0 + r, CH_SNARE, note("C-4"), SNARE, 56)
            for r in range(0, 16, 2):
                ins = OHAT if r == 14 else HAT
                p.set(r0 + r, CH_HAT, note("C-4"), ins, 44 if r % 4 == 2 else 30)
        elif drums in ("four", "build"):
            for r in (0, 4, 8, 12):
                p.set(r0 + r, CH_KICK, note("C-4"), KICK, 64)
            if drums == "build" and bar >= bars - 2:
                # a snare roll: eighths, then sixteenths, rising
                step = 2 if bar == bars - 2 else 1
                for r in range(0, 16, step):
                    vol = 20 + (bar - (bars - 2)) * 16 + r * 1.5
                    p.set(r0 + r, CH_SNARE, note("C-4"), SNARE, vol)
            else:
                for r in (4, 12):
                    p.set(r0 + r, CH_SNARE, note("C-4"), SNARE, 58)
            for r in range(16):
                if r % 4 == 2:
                    p.set(r0 + r, CH_HAT, note("C-4"), OHAT, 34)
                else:
                    p.set(r0 + r, CH_HAT, note("C-4"), HAT, 36 if r % 2 == 0 else 22)
        elif drums == "hats":
            for r in range(0, 16, 2):
                p.set(r0 + r, CH_HAT, note("C-4"), HAT, 34 if r % 4 == 2 else 22)
        elif drums == "half":
            p.set(r0, CH_KICK, note("C-4"), KICK, 52)
            p.set(r0 + 8, CH_SNARE, note("C-4"), SNARE, 40)
        if fill:
            for r in range(8, 16):        # the fill replaces the bar's last two beats
                p.set(r0 + r, CH_SNARE)
                p.set(r0 + r, CH_KICK)
            p.set(r0 + 8, CH_KICK, note("C-4"), KICK, 60)
            put_fill(p, r0)
    lead = s.get("lead")
    if lead:
        vol = s.get("lead_vol", 56)
        put_melody(p, rows, lead, CH_LEAD, CH_ECHO, LEAD, vol, True)
        if s.get("harm"):
            put_melody(p, rows, lead, CH_HARM, None, LEAD, vol * 0.7, True, prog=prog)
    bell_line = s.get("bell")
    if bell_line:
        put_melody(p, rows, bell_line, CH_BELL, CH_BECHO, BELL, s.get("bell_vol", 56), False)
        if s.get("bell_harm"):
            put_melody(p, rows, bell_line, CH_HARM, None, BELL, s.get("bell_vol", 56) * 0.6, False, prog=prog)
    if s.get("crash"):
        p.set(0, CH_FX, note("C-4"), CRASH, 48)
    if s.get("riser") is not None:
        p.set(s["riser"], CH_FX, note("C-4"), RISER, 50)
    for row, ch in s.get("offs", ()):
        p.set(row, ch, KEY_OFF)
    return p


# One section per pattern; the demo's timeline (data/sync/src) is keyed to these.
SECTIONS = [
    # opening: the title
    dict(prog=PROG_A, pad=True, pad_vol=36, bell=BELL_THEME, bell_vol=44),
    dict(prog=PROG_A, pad=True, bass="long", pluck="8th", pluck_echo=True, bell=BELL_THEME),
    dict(prog=PROG_A, pad=True, bass="long", pluck="8th", pluck_echo=True, drums="hats", riser=32, fill=True),
    # build
    dict(prog=PROG_A, pad=True, bass="drive", pluck="8th", pluck_echo=True, drums="groove", crash=True),
    dict(prog=PROG_A, pad=True, bass="drive", pluck="8th", drums="groove", lead=LEAD_A, lead_vol=44, fill=True),
    dict(prog=PROG_B, pad=True, bass="drive", pluck="16th", drums="build", lead=LEAD_B, lead_vol=44, riser=32),
    # first peak
    dict(prog=PROG_A, pad=True, bass="drive", pluck="16th", drums="four", lead=LEAD_A, crash=True),
    dict(prog=PROG_B, pad=True, bass="drive", pluck="16th", pluck_echo=True, drums="four", lead=LEAD_B, fill=True),
    dict(prog=PROG_A, pad=True, bass="drive", pluck="16th", drums="four", lead=LEAD_A, harm=True, fill=True),
    # break
    dict(prog=PROG_C, pad=True, bass="long", pluck="16th", pluck_echo=True, drums="half", crash=True),
    dict(prog=PROG_C, pad=True, bass="long", bell=LEAD_C),
    dict(prog=PROG_C, pad=True, bass="long", pluck="8th", pluck_echo=True, drums="hats", bell=LEAD_C,
         bell_harm=True, riser=32),
    dict(prog=PROG_B, pad=True, bass="drive", pluck="16th", drums="build", lead=LEAD_B, lead_vol=48, riser=32),
    # second peak
    dict(prog=PROG_A, pad=True, bass="drive", pluck="16th", drums="four", lead=LEAD_D, harm=True, crash=True),
    dict(prog=PROG_B, pad=True, bass="drive", pluck="16th", pluck_echo=True, drums="four", lead=LEAD_B, harm=True,
         fill=True),
    dict(prog=PROG_A, pad=True, bass="drive", pluck="16th", drums="four", lead=LEAD_D, harm=True, crash=True),
    dict(prog=PROG_B, pad=True, bass="drive", pluck="16th", pluck_echo=True, drums="four", lead=LEAD_B, harm=True,
         fill=True),
    # credits and greetings
    dict(prog=PROG_D, pad=True, bass="drive", pluck="8th", pluck_echo=True, drums="groove", lead=LEAD_E,
         lead_vol=44, crash=True),
    dict(prog=PROG_D, pad=True, bass="drive", pluck="8th", pluck_echo=True, drums="groove", lead=LEAD_E,
         lead_vol=48, harm=True, fill=True),
    # outro and the closing shot
    dict(prog=PROG_A, pad=True, bass="long", pluck="8th", pluck_echo=True, drums="hats", bell=BELL_THEME,
         crash=True),
    dict(prog=PROG_A, pad=True, pad_vol=40, bass="long", bell=BELL_THEME, bell_vol=44),
]
# The last chord, struck with the full band, rings for a bar and dies away in the second.
ENDING = dict(prog=(AM,), pad=True, bass="long", crash=True,
              offs=[(16, CH_PAD), (16, CH_PAD + 1), (16, CH_PAD + 2)])


def ending_pattern():
    p = build_pattern(ENDING, rows=32)
    p.set(0, CH_KICK, note("C-4"), KICK, 64)
    p.set(0, CH_BELL, note("A-4"), BELL, 56, effect=0x8, param=PANNING[CH_BELL])
    p.set(0, CH_LEAD, note("A-4"), LEAD, 40, effect=0x8, param=PANNING[CH_LEAD])
    p.set(12, CH_LEAD, KEY_OFF)
    # The chord dies away with the picture's fade instead of being cut by the
    # song's end: from the second bar the global volume slides down one step a
    # tick, and reaches silence a few rows before the last.
    for row in range(16, 32):
        p.set(row, CH_FX, effect=0x11, param=0x01)
    return p


# Global volume of the whole song, 0..64: the mix's loudness against its true peak.
GLOBAL_VOLUME = 64


def demo_song():
    patterns = [build_pattern(s) for s in SECTIONS] + [ending_pattern()]
    patterns[0].set(0, CH_FX, effect=0x10, param=GLOBAL_VOLUME)
    order = list(range(len(patterns)))
    return xm.write("Echoes of the Titans", CHANNELS, SPEED, BPM, order, patterns, instruments())


def short_song():
    """Two seconds of the same instruments, for quick end-to-end runs."""
    s = dict(prog=(AM,), pad=True, bass="long", drums="four")
    used = {KICK, SNARE, HAT, OHAT, BASS, PAD}
    ins = instruments()
    for i, instrument in enumerate(ins, start=1):
        if i not in used:   # keep the numbering, drop the sample data
            instrument.sample = xm.Sample(instrument.sample.name, [0.0], SR)
            instrument.envelope = []
    return xm.write("Echoes (short)", CHANNELS, SPEED, BPM, [0], [build_pattern(s, rows=16)], ins)


def song_seconds(rows):
    return rows * SPEED * 2.5 / BPM
