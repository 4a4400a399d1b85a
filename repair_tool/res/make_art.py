#!/usr/bin/env python3
"""Draws the repair tool's icon with nothing but the standard library.

Usage: python3 make_art.py   (writes QuarnRepairTool.ico next to this script,
then reads it back as a check)
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- shapes
# Shapes are predicates over unit coordinates (0..1 across the picture), so
# the drawing does not depend on the icon size.


def rounded_box(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def capsule(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def inside(x, y):
        t = min(1.0, max(0.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= r * r
    return inside


def vgradient(top, bottom):
    def colour(x, y):
        t = min(1.0, max(0.0, y))
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return colour


def arc(cx, cy, r0, r1, gap_from, gap_to):
    """Ring with the angles gap_from..gap_to (degrees, y down) left out."""
    inner = ring(cx, cy, r0, r1)

    def inside(x, y):
        if not inner(x, y):
            return False
        ang = math.degrees(math.atan2(y - cy, x - cx))
        return not gap_from < ang < gap_to
    return inside


def triangle(p, q, r):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])

    def inside(x, y):
        s1, s2, s3 = side(p, q, x, y), side(q, r, x, y), side(r, p, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or \
            (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def placed(layers, ox, oy, s):
    """Moves a drawing made in the unit square into the box (ox, oy, s)."""
    out = []
    for shape, colour in layers:
        def sh(x, y, shape=shape):
            return shape((x - ox) / s, (y - oy) / s)
        if callable(colour):
            def co(x, y, colour=colour):
                return colour((x - ox) / s, (y - oy) / s)
        else:
            co = colour
        out.append((sh, co))
    return out


# ---------------------------------------------------------------- drawing

BLUE_EDGE = (20, 66, 138)
BLUE_TOP = (78, 150, 232)
BLUE_BOTTOM = (30, 96, 190)
WHITE = (255, 255, 255)


def logo_layers():
    """Rounded blue tile with a white, slightly open 'Q'."""
    return [
        (rounded_box(0.04, 0.04, 0.96, 0.96, 0.22), BLUE_EDGE),
        (rounded_box(0.075, 0.075, 0.925, 0.925, 0.19),
         vgradient(BLUE_TOP, BLUE_BOTTOM)),
        # soft highlight across the upper half
        (rounded_box(0.11, 0.10, 0.89, 0.46, 0.16), (255, 255, 255, 28)),
        (ring(0.49, 0.47, 0.18, 0.30), WHITE),
        # the tail starts inside the bowl so it reads as a Q, not a lens
        (capsule(0.50, 0.57, 0.74, 0.79, 0.06), WHITE),
    ]


def repair_layers():
    """Logo moved up-right, with a green 'restore' badge (a circular arrow)
    at the bottom left, where it leaves the Q's tail visible."""
    cx, cy, r = 0.25, 0.75, 0.12
    return placed(logo_layers(), 0.12, 0.0, 0.88) + [
        (disc(cx, cy, 0.245), WHITE),
        (disc(cx, cy, 0.205), vgradient((80, 186, 96), (32, 130, 56))),
        (arc(cx, cy, r - 0.025, r + 0.025, -90, -25), WHITE),
        # arrowhead at the top of the arc, pointing clockwise
        (triangle((cx + 0.085, cy - r), (cx - 0.005, cy - r - 0.075),
                  (cx - 0.005, cy - r + 0.075)), WHITE),
    ]


def render(size, layers, ss=4):
    """Supersampled rasteriser; returns rows of straight (r, g, b, a)."""
    rows = []
    step = 1.0 / (size * ss)
    offs = [(k + 0.5) * step for k in range(ss)]
    for j in range(size):
        row = []
        for i in range(size):
            r = g = b = a = 0.0  # premultiplied, 0..1
            px, py = i / size, j / size
            for shape, colour in layers:
                n = 0
                for oy in offs:
                    for ox in offs:
                        if shape(px + ox, py + oy):
                            n += 1
                if not n:
                    continue
                c = colour(px + 0.5 / size, py + 0.5 / size) \
                    if callable(colour) else colour
                ca = n / (ss * ss) * (c[3] / 255.0 if len(c) > 3 else 1.0)
                r = c[0] / 255.0 * ca + r * (1 - ca)
                g = c[1] / 255.0 * ca + g * (1 - ca)
                b = c[2] / 255.0 * ca + b * (1 - ca)
                a = ca + a * (1 - ca)
            if a <= 0.0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a * 255), round(g / a * 255),
                            round(b / a * 255), round(a * 255)))
        rows.append(row)
    return rows


# ---------------------------------------------------------------- ICO


def and_mask(pix, clear):
    w = len(pix[0])
    stride = (w + 31) // 32 * 4
    out = bytearray()
    for row in reversed(pix):
        bits = bytearray(stride)
        for i, p in enumerate(row):
            if clear(p):
                bits[i >> 3] |= 0x80 >> (i & 7)
        out += bits
    return bytes(out)


def dib_header(w, h, bpp, image_size, colours=0):
    return struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, 0, image_size,
                       0, 0, colours, 0)


def icon_dib32(pix):
    w, h = len(pix[0]), len(pix)
    xor = bytearray()
    for row in reversed(pix):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a)) if a else b'\0\0\0\0'
    mask = and_mask(pix, lambda p: p[3] == 0)
    return dib_header(w, 2 * h, 32, len(xor) + len(mask)) + bytes(xor) + mask


def write_ico(path, images):
    """images: list of (width, height, bpp, dib bytes)."""
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b'', b''
    for w, h, bpp, dib in images:
        colours = 1 << bpp if bpp < 8 else 0
        entries += struct.pack('<BBBBHHII', w % 256, h % 256, colours, 0, 1,
                               bpp, len(dib), offset)
        offset += len(dib)
        blobs += dib
    with open(path, 'wb') as f:
        f.write(head + entries + blobs)


# ---------------------------------------------------------------- check


def check_ico(path, expect):
    data = open(path, 'rb').read()
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    assert (reserved, kind, count) == (0, 1, len(expect)), path
    for k, (w, h, bpp) in enumerate(expect):
        ew, eh, _, _, planes, ebpp, size, off = struct.unpack_from(
            '<BBBBHHII', data, 6 + 16 * k)
        assert (ew, eh, planes, ebpp) == (w % 256, h % 256, 1, bpp), path
        hs, bw, bh, _, bb = struct.unpack_from('<IiiHH', data, off)
        assert (hs, bw, bh, bb) == (40, w, 2 * h, bpp), path
        pal = 4 * 256 if bpp == 8 else 0
        rowx = (w * bpp + 31) // 32 * 4
        rowm = (w + 31) // 32 * 4
        assert size == 40 + pal + h * (rowx + rowm), path
        assert off + size <= len(data), path


def main():
    ico = os.path.join(HERE, 'QuarnRepairTool.ico')
    write_ico(ico, [(48, 48, 32, icon_dib32(render(48, repair_layers())))])
    check_ico(ico, [(48, 48, 32)])
    print('wrote QuarnRepairTool.ico')


if __name__ == '__main__':
    main()
