"""Minimal PNG writer (8-bit greyscale, RGB or RGBA), stdlib only."""
import struct
import zlib

_COLOR_TYPES = {1: 0, 3: 2, 4: 6}


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode(width, height, channels, pixels):
    """pixels: bytes-like of height rows of width*channels bytes, top row first."""
    stride = width * channels
    if len(pixels) != stride * height:
        raise ValueError("pixel buffer is %d bytes, expected %d" % (len(pixels), stride * height))
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter type None: simple and deterministic
        raw += pixels[y * stride:(y + 1) * stride]
    header = struct.pack(">IIBBBBB", width, height, 8, _COLOR_TYPES[channels], 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def write(path, width, height, channels, pixels):
    with open(path, "wb") as f:
        f.write(encode(width, height, channels, pixels))
