#!/usr/bin/env python3
"""Draws the program's icon: a rounded teal square with a white play triangle
above a downward arrow. One drawing, in a 32-unit square, gives the PNGs at
the usual hicolor sizes (4 x 4 supersampling for smooth edges) and the
scalable SVG. Standard library only.

    tools/icon/draw_icon.py [ICON_THEME_FOLDER]   (default: data/icons/hicolor)
"""
import os
import struct
import sys
import zlib

APP_ID = "org.vidlark.Vidlark"
SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4
UNITS = 32.0

# The shapes, in units of the 32-unit square.
SQUARE = (1.0, 31.0, 7.0)  # low edge, high edge, corner radius
PLAY = ((11.5, 6.0), (11.5, 18.0), (22.0, 12.0))
SHAFT = (14.5, 18.5, 17.5, 23.0)  # left, top, right, bottom
HEAD = ((10.5, 22.0), (21.5, 22.0), (16.0, 27.5))
TOP_COLOUR = (20, 170, 190)  # teal at the top to deep blue at the bottom
BOTTOM_COLOUR = (30, 80, 220)


def inside_rounded_square(x, y):
    lo, hi, radius = SQUARE
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)


def white(x, y):
    left, top, right, bottom = SHAFT
    shaft = left <= x <= right and top <= y <= bottom
    return inside_triangle(x, y, *PLAY) or shaft or inside_triangle(x, y, *HEAD)


def background(y):
    t = y / UNITS
    return tuple(lo + (hi - lo) * t for lo, hi in zip(TOP_COLOUR, BOTTOM_COLOUR))


def pixel(px, py, scale):
    r = g = b = a = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x, y = (px + (sx + 0.5) / SAMPLES) / scale, (py + (sy + 0.5) / SAMPLES) / scale
            if not inside_rounded_square(x, y):
                continue
            cr, cg, cb = (255, 255, 255) if white(x, y) else background(y)
            r, g, b, a = r + cr, g + cg, b + cb, a + 1
    if a == 0:
        return (0, 0, 0, 0)
    return (round(r / a), round(g / a), round(b / a), round(255 * a / (SAMPLES * SAMPLES)))


def png(size):
    scale = size / UNITS
    rows = [[pixel(x, y, scale) for x in range(size)] for y in range(size)]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def svg():
    lo, hi, radius = SQUARE
    left, top, right, bottom = SHAFT

    def points(triangle):
        return " ".join(f"{x:g},{y:g}" for x, y in triangle)

    def rgb(colour):
        return "#%02x%02x%02x" % colour
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <defs>
    <linearGradient id="body" x1="0" y1="0" x2="0" y2="32" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="{rgb(TOP_COLOUR)}"/>
      <stop offset="1" stop-color="{rgb(BOTTOM_COLOUR)}"/>
    </linearGradient>
  </defs>
  <rect x="{lo:g}" y="{lo:g}" width="{hi - lo:g}" height="{hi - lo:g}" rx="{radius:g}" fill="url(#body)"/>
  <g fill="#ffffff">
    <polygon points="{points(PLAY)}"/>
    <rect x="{left:g}" y="{top:g}" width="{right - left:g}" height="{bottom - top:g}"/>
    <polygon points="{points(HEAD)}"/>
  </g>
</svg>
"""


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    theme = sys.argv[1] if len(sys.argv) > 1 else "data/icons/hicolor"
    for size in SIZES:
        write(os.path.join(theme, f"{size}x{size}", "apps", APP_ID + ".png"), png(size))
    write(os.path.join(theme, "scalable", "apps", APP_ID + ".svg"), svg().encode())
