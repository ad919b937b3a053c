"""Textures of the demo: surfaces, the smoke's noise, overlay pictures and the
colour lookup strips. Everything is computed here and written as PNG."""
import math
import os
import random

import font
import png

SURFACE = 256          # edge of the tileable surface textures
OVERLAY_W, OVERLAY_H = 1024, 576   # overlays cover the 16:9 screen
LUT = 32               # edge of the colour lookup cube


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def to_bytes(channels_of_pixels):
    """[(r, g, b[, a]) floats 0..1] -> bytes."""
    out = bytearray()
    for px in channels_of_pixels:
        for c in px:
            out.append(int(clamp01(c) * 255.0 + 0.5))
    return out


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# --- tileable noise ---------------------------------------------------------

def value_noise(size, period, seed):
    """Smooth value noise on a size x size grid that wraps with `period` cells."""
    rnd = random.Random(seed)
    lattice = [[rnd.random() for _ in range(period)] for _ in range(period)]
    scale = period / size
    out = [0.0] * (size * size)
    for y in range(size):
        fy = y * scale
        iy = int(fy)
        ty = fy - iy
        ty = ty * ty * (3 - 2 * ty)
        row0 = lattice[iy % period]
        row1 = lattice[(iy + 1) % period]
        base = y * size
        for x in range(size):
            fx = x * scale
            ix = int(fx)
            tx = fx - ix
            tx = tx * tx * (3 - 2 * tx)
            i0, i1 = ix % period, (ix + 1) % period
            a = row0[i0] + (row0[i1] - row0[i0]) * tx
            b = row1[i0] + (row1[i1] - row1[i0]) * tx
            out[base + x] = a + (b - a) * ty
    return out


def fbm(size, period, octaves, seed, gain=0.5):
    """Sum of octaves of value noise, normalised to 0..1; tiles seamlessly."""
    total = [0.0] * (size * size)
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        layer = value_noise(size, period << o, seed * 31 + o)
        for i, v in enumerate(layer):
            total[i] += v * amp
        norm += amp
        amp *= gain
    lo, hi = min(total), max(total)
    return [(v - lo) / (hi - lo) for v in total]


# --- surfaces ---------------------------------------------------------------

def tex_black():
    return 16, 16, 3, bytes(16 * 16 * 3)


def tex_checker():
    n, cells = SURFACE, 8
    px = []
    for y in range(n):
        for x in range(n):
            on = ((x * cells // n) + (y * cells // n)) % 2
            v = 0.8 if on else 0.25
            px.append((v, v, v))
    return n, n, 3, to_bytes(px)


def tex_noise1():
    n = SURFACE
    f = fbm(n, 4, 6, 1, gain=0.55)
    # a little contrast so the smoke gets distinct wisps
    px = [(v, v, v) for v in (clamp01((x - 0.5) * 1.4 + 0.5) for x in f)]
    return n, n, 3, to_bytes(px)


def tex_concrete():
    n = SURFACE
    f = fbm(n, 8, 5, 2)
    spots = fbm(n, 32, 2, 3)
    px = []
    for v, s in zip(f, spots):
        g = 0.48 + 0.22 * (v - 0.5) - (0.12 if s > 0.78 else 0.0)
        px.append((g * 1.02, g, g * 0.95))
    return n, n, 3, to_bytes(px)


def tex_tiles():
    n, cells, grout = SURFACE, 4, 5
    f = fbm(n, 16, 4, 4)
    rnd = random.Random(5)
    tone = [[0.85 + 0.15 * rnd.random() for _ in range(cells)] for _ in range(cells)]
    px = []
    step = n // cells
    for y in range(n):
        for x in range(n):
            v = f[y * n + x]
            if x % step < grout or y % step < grout:
                c = (0.12, 0.11, 0.10)
            else:
                t = tone[y // step][x // step] * (0.75 + 0.25 * v)
                c = (0.62 * t, 0.56 * t, 0.50 * t)
            px.append(c)
    return n, n, 3, to_bytes(px)


def tex_marble():
    n = SURFACE
    f = fbm(n, 4, 6, 6)
    px = []
    for y in range(n):
        for x in range(n):
            t = f[y * n + x]
            # veins: a sine across the tile bent by the noise; integer periods keep it tileable
            s = math.sin(2 * math.pi * (2 * x / n + y / n) + 9.0 * t)
            vein = abs(s) ** 0.25
            base = 0.86 + 0.08 * t
            c = mix((0.25, 0.22, 0.24), (base, base * 0.98, base * 0.95), vein)
            px.append(c)
    return n, n, 3, to_bytes(px)


def tex_scales():
    n, rows = SURFACE, 16
    f = fbm(n, 8, 3, 7)
    cell = n / rows
    px = []
    for y in range(n):
        for x in range(n):
            # scales are half-discs in staggered rows
            r = int(y / cell)
            off = (cell / 2) if r % 2 else 0.0
            cx = ((x + off) % cell) / cell - 0.5
            cy = (y % cell) / cell
            d = math.sqrt(cx * cx * 1.2 + (cy - 0.1) ** 2)
            rim = clamp01((d - 0.45) * 8.0)
            shade = (1.0 - 0.55 * cy) * (1.0 - 0.7 * rim)
            v = f[y * n + x]
            c = (0.20 + 0.25 * v, 0.33 + 0.25 * v, 0.12 + 0.08 * v)
            px.append(tuple(ch * shade for ch in c))
    return n, n, 3, to_bytes(px)


def tex_sand():
    n = SURFACE
    f = fbm(n, 8, 5, 8)
    px = []
    for y in range(n):
        for x in range(n):
            v = f[y * n + x]
            ripple = 0.5 + 0.5 * math.sin(2 * math.pi * (6 * y / n + 1 * x / n) + 4.0 * v)
            g = 0.70 + 0.12 * v + 0.08 * ripple
            px.append((g * 0.92, g * 0.72, g * 0.50))
    return n, n, 3, to_bytes(px)


def tex_runes():
    """Emission map: glowing carved grooves on black, random walks along a grid."""
    n, grid = SURFACE, 16
    step = n // grid
    rnd = random.Random(9)
    lines = [0.0] * (n * n)

    def plot(x, y):
        lines[(y % n) * n + (x % n)] = 1.0

    for _ in range(28):
        x, y = rnd.randrange(grid) * step, rnd.randrange(grid) * step
        for _ in range(rnd.randrange(2, 6)):
            dx, dy = rnd.choice(((1, 0), (-1, 0), (0, 1), (0, -1)))
            for _ in range(rnd.randrange(1, 4) * step):
                plot(x, y)
                plot(x + dy, y + dx)
                x, y = (x + dx) % n, (y + dy) % n
            for ox in range(-2, 3):
                for oy in range(-2, 3):
                    plot(x + ox, y + oy)
    halo = _box_blur(lines, n, n, 3)
    px = []
    for l, g in zip(lines, halo):
        v = max(l, min(1.0, g * 1.5) * 0.5)
        px.append((1.0 * v, 0.55 * v, 0.18 * v))
    return n, n, 3, to_bytes(px)


def tex_ember():
    n = SURFACE
    f = fbm(n, 8, 4, 10)
    px = []
    for v in f:
        h = clamp01((v - 0.45) * 3.0)
        px.append((h, h * h * 0.6, h * h * h * 0.2))
    return n, n, 3, to_bytes(px)


# --- overlays ---------------------------------------------------------------

def _draw_text(alpha, width, text, x0, y0, scale):
    for i, ch in enumerate(text):
        g = font.glyph(ch)
        gx = x0 + i * (font.GLYPH_WIDTH + 1) * scale
        for gy_, row in enumerate(g):
            for gx_, on in enumerate(row):
                if not on:
                    continue
                for yy in range(y0 + gy_ * scale, y0 + (gy_ + 1) * scale):
                    base = yy * width
                    for xx in range(gx + gx_ * scale, gx + (gx_ + 1) * scale):
                        alpha[base + xx] = 1.0


def _box_blur(src, w, h, radius):
    """Separable box blur, edges clamped."""
    tmp = [0.0] * (w * h)
    inv = 1.0 / (2 * radius + 1)
    for y in range(h):
        row = src[y * w:(y + 1) * w]
        acc = sum(row[0] for _ in range(radius + 1)) + sum(row[min(i, w - 1)] for i in range(1, radius + 1))
        for x in range(w):
            tmp[y * w + x] = acc * inv
            acc += row[min(x + radius + 1, w - 1)] - row[max(x - radius, 0)]
    out = [0.0] * (w * h)
    for x in range(w):
        col = tmp[x::w]
        acc = sum(col[0] for _ in range(radius + 1)) + sum(col[min(i, h - 1)] for i in range(1, radius + 1))
        for y in range(h):
            out[y * w + x] = acc * inv
            acc += col[min(y + radius + 1, h - 1)] - col[max(y - radius, 0)]
    return out


def overlay(lines):
    """lines: (text, scale, y, top colour, bottom colour). Returns an RGBA picture:
    gradient-filled pixel text with a dark outline and a warm glow, on transparency."""
    w, h = OVERLAY_W, OVERLAY_H
    text = [0.0] * (w * h)
    fill = [(0.0, 0.0, 0.0)] * (w * h)
    for (s, scale, y0, top, bottom) in lines:
        x0 = (w - font.text_width(s, scale)) // 2
        layer = [0.0] * (w * h)
        _draw_text(layer, w, s, x0, y0, scale)
        th = font.GLYPH_HEIGHT * scale
        for y in range(y0, y0 + th):
            c = mix(top, bottom, (y - y0) / max(1, th - 1))
            for x in range(w):
                i = y * w + x
                if layer[i] > 0.0:
                    text[i] = 1.0
                    fill[i] = c
    outline = _box_blur(text, w, h, 2)
    glow = _box_blur(_box_blur(text, w, h, 10), w, h, 10)
    # a wide, soft shade under the lettering keeps it legible over bright scenes
    shade = _box_blur(_box_blur(_box_blur(text, w, h, 8), w, h, 22), w, h, 22)
    px = []
    for i in range(w * h):
        t = text[i]
        o = min(1.0, outline[i] * 3.0)
        g = min(1.0, glow[i] * 1.6)
        if t > 0.0:
            px.append(fill[i] + (1.0,))
            continue
        # a dark outline over the glow, both over the shade
        oa, ga, sa = o * 0.9, g * 0.55, min(1.0, shade[i] * 6.0) * 0.55
        a = oa + ga * (1.0 - oa)
        a_all = a + sa * (1.0 - a)
        if a_all < 1.0 / 512.0:
            px.append((0.0, 0.0, 0.0, 0.0))
            continue
        k = ga * (1.0 - oa) / a_all
        px.append((0.03 + 0.97 * k, 0.02 + 0.43 * k, 0.02 + 0.10 * k, a_all))
    return w, h, 4, to_bytes(px)


GOLD = ((1.0, 0.93, 0.62), (0.95, 0.45, 0.10))
ICE = ((0.85, 0.95, 1.0), (0.35, 0.60, 0.95))


def tex_logo():
    return overlay([("KALVOR", 20, 150, *GOLD),
                    ("ECHOES OF THE TITANS", 5, 330, *ICE)])


def tex_credits():
    return overlay([("CODE    VARJO", 6, 330, *ICE),
                    ("MUSIC   PAKKAS", 6, 390, *ICE),
                    ("GFX     ROUTA", 6, 450, *ICE)])


def tex_greets():
    return overlay([("GREETINGS", 10, 60, *GOLD),
                    ("TCL  SDL  GLM  STB ", 5, 400, *ICE),
                    ("OPENMPT  MESA  SWIG", 5, 450, *ICE)])


# --- colour lookup strips ---------------------------------------------------

def lut_strip(grade):
    """1024 x 32 strip of 32 slices: pixel (column y*32+x, row z) holds grade(x, y, z)/31,
    so the red input runs along x, green along the slice number, blue down the rows."""
    px = []
    for z in range(LUT):
        for y in range(LUT):
            for x in range(LUT):
                px.append(grade(x / (LUT - 1), y / (LUT - 1), z / (LUT - 1)))
    return LUT * LUT, LUT, 3, to_bytes(px)


def identity(r, g, b):
    return (r, g, b)


def saturate(r, g, b):
    """Richer colour: saturation up, a gentle S-curve, warm highlights, cool shadows."""
    luma = 0.2126 * r + 0.7152 * g + 0.0722 * b
    sat = 1.35
    r, g, b = (luma + (c - luma) * sat for c in (r, g, b))
    def curve(c):
        c = clamp01(c)
        return c + 0.35 * (c * c * (3 - 2 * c) - c)
    r, g, b = curve(r), curve(g), curve(b)
    warm = luma * luma
    cool = (1.0 - luma) ** 3
    return (r + 0.04 * warm - 0.02 * cool, g + 0.01 * warm, b - 0.03 * warm + 0.04 * cool)


# name -> (directory relative to the asset source, generator)
TEXTURES = {
    "textures/black.png": tex_black,
    "textures/checker.png": tex_checker,
    "textures/noise1.png": tex_noise1,
    "textures/concrete.png": tex_concrete,
    "textures/tiles.png": tex_tiles,
    "textures/marble.png": tex_marble,
    "textures/scales.png": tex_scales,
    "textures/sand.png": tex_sand,
    "textures/runes.png": tex_runes,
    "textures/ember.png": tex_ember,
    "textures/logo.png": tex_logo,
    "textures/credits.png": tex_credits,
    "textures/greets.png": tex_greets,
    "colorlut.png": lambda: lut_strip(identity),
    "colorlut_saturate.png": lambda: lut_strip(saturate),
}


def build(data_dir, only=None):
    for rel, make in TEXTURES.items():
        if only and rel not in only:
            continue
        path = os.path.join(data_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        w, h, c, pixels = make()
        png.write(path, w, h, c, pixels)
        yield path
