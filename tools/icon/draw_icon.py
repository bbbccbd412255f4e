#!/usr/bin/env python3
"""Draws the program's 32 x 32 icon (src/app/resources/icon32.png): a rounded
teal square with a white play triangle above a downward arrow. Standard library
only, with 4 x 4 supersampling for smooth edges."""
import struct
import sys
import zlib

SIZE, SAMPLES = 32, 4


def inside_rounded_square(x, y):
    radius, lo, hi = 7.0, 1.0, 31.0
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)


def white(x, y):
    play = inside_triangle(x, y, (11.5, 6.0), (11.5, 18.0), (22.0, 12.0))
    shaft = 14.5 <= x <= 17.5 and 18.5 <= y <= 23.0
    head = inside_triangle(x, y, (10.5, 22.0), (21.5, 22.0), (16.0, 27.5))
    return play or shaft or head


def pixel(px, py):
    r = g = b = a = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x, y = px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES
            if not inside_rounded_square(x, y):
                continue
            if white(x, y):
                cr, cg, cb = 255, 255, 255
            else:
                t = y / SIZE  # teal at the top to deep blue at the bottom
                cr, cg, cb = 20 + 10 * t, 170 - 90 * t, 190 + 30 * t
            r, g, b, a = r + cr, g + cg, b + cb, a + 1
    n = SAMPLES * SAMPLES
    if a == 0:
        return (0, 0, 0, 0)
    return (round(r / a), round(g / a), round(b / a), round(255 * a / n))


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "src/app/resources/icon32.png"
    with open(target, "wb") as out:
        out.write(png(SIZE, SIZE, [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]))
