#!/usr/bin/env python3
"""Draws the application icon set into config/icons/ (run by hand when the
design changes; the outputs are committed). Pure Python: zlib and struct."""
import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "config" / "icons"

TILE = (0xF3, 0xF8, 0xF5)
LEAF = (0x5F, 0xD4, 0x9A)
DEEP = (0x2E, 0x8F, 0x5E)
INK = (0x14, 0x1A, 0x17)


def coverage(inside, x, y, samples=4):
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def draw(n):
    margin = 2 * n / 32
    radius = 7 * n / 32
    lo, hi = margin, n - margin

    def in_tile(px, py):
        cx = min(max(px, lo + radius), hi - radius)
        cy = min(max(py, lo + radius), hi - radius)
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2 and lo <= px <= hi and lo <= py <= hi

    c = n / 2
    face_r = 9.5 * n / 32
    rim = 1.6 * n / 32

    def in_face(px, py):
        return (px - c) ** 2 + (py - c) ** 2 <= face_r ** 2

    def in_core(px, py):
        return (px - c) ** 2 + (py - c) ** 2 <= (face_r - rim) ** 2

    eye_r = 1.5 * n / 32
    eyes = [(c - 3.5 * n / 32, c - 2 * n / 32), (c + 3.5 * n / 32, c - 2 * n / 32)]

    def in_eye(px, py):
        return any((px - ex) ** 2 + (py - ey) ** 2 <= eye_r ** 2 for ex, ey in eyes)

    smile_r = 4.2 * n / 32
    smile_w = 1.1 * n / 32
    sc = (c, c + 0.5 * n / 32)

    def in_smile(px, py):
        d = math.hypot(px - sc[0], py - sc[1])
        return abs(d - smile_r) <= smile_w / 2 and py > sc[1] + 1.2 * n / 32

    layers = [(in_tile, TILE), (in_face, DEEP), (in_core, LEAF), (in_eye, INK), (in_smile, INK)]
    pixels = bytearray()
    for y in range(n):
        for x in range(n):
            r = g = b = 0.0
            a = 0.0
            for inside, colour in layers:
                k = coverage(inside, x, y)
                if k == 0:
                    continue
                # "over" compositing, straight alpha
                na = k + a * (1 - k)
                if na > 0:
                    r = (colour[0] * k + r * a * (1 - k)) / na
                    g = (colour[1] * k + g * a * (1 - k)) / na
                    b = (colour[2] * k + b * a * (1 - k)) / na
                a = na
            pixels += bytes((round(r), round(g), round(b), round(a * 255)))
    return bytes(pixels)


def png(n, rgba):
    raw = b"".join(b"\x00" + rgba[y * n * 4:(y + 1) * n * 4] for y in range(n))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for n, data in images:
        entries += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return header + entries + blobs


def icns(images):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    art = {n: draw(n) for n in (32, 128, 256)}
    pngs = {n: png(n, art[n]) for n in art}
    (OUT / "32x32.png").write_bytes(pngs[32])
    (OUT / "128x128.png").write_bytes(pngs[128])
    (OUT / "128x128@2x.png").write_bytes(pngs[256])
    (OUT / "32x32.rgba").write_bytes(art[32])
    (OUT / "icon.ico").write_bytes(ico([(32, pngs[32]), (128, pngs[128]), (256, pngs[256])]))
    (OUT / "icon.icns").write_bytes(icns([(b"ic07", pngs[128]), (b"ic08", pngs[256])]))


if __name__ == "__main__":
    main()
