#!/usr/bin/env python3
"""Draws the uninstaller's icon and bitmaps with nothing but the standard library.

Usage: python3 make_art.py   (writes Uninstall.ico, banner.bmp, banner_zh.bmp
and logo.bmp next to this script, then reads them back as a check)
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- shapes
# Shapes are predicates over unit coordinates (0..1 across the picture), so
# one drawing serves every icon size.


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


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def vgradient(top, bottom):
    def colour(x, y):
        t = min(1.0, max(0.0, y))
        return tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    return colour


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


def removal_layers():
    """Logo moved up-right, with a red 'minus' badge at the bottom left
    (where it leaves the Q's tail visible)."""
    return placed(logo_layers(), 0.12, 0.0, 0.88) + [
        (disc(0.25, 0.75, 0.245), WHITE),
        (disc(0.25, 0.75, 0.205), vgradient((236, 86, 72), (190, 36, 30))),
        (rect(0.135, 0.715, 0.365, 0.785), WHITE),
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


def median_cut(counts, n):
    """Palette of at most n colours for a {rgb: count} histogram."""
    boxes = [list(counts)]
    while len(boxes) < n:
        best, axis, spread = None, 0, 0
        for k, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for ch in range(3):
                vals = [c[ch] for c in box]
                if max(vals) - min(vals) > spread:
                    best, axis, spread = k, ch, max(vals) - min(vals)
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda c: c[axis])
        total = sum(counts[c] for c in box)
        acc, cut = 0, 1
        for k, c in enumerate(box[:-1]):
            acc += counts[c]
            if acc * 2 >= total:
                cut = k + 1
                break
        boxes += [box[:cut], box[cut:]]
    pal = []
    for box in boxes:
        t = sum(counts[c] for c in box)
        pal.append(tuple(round(sum(c[ch] * counts[c] for c in box) / t)
                         for ch in range(3)))
    return pal


def icon_dib8(pix):
    """256-colour icon: alpha becomes a hard mask, colours are quantised."""
    w, h = len(pix[0]), len(pix)
    counts = {}
    for row in pix:
        for r, g, b, a in row:
            if a >= 128:
                counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
    # index 0 stays black so that masked pixels leave the screen untouched
    pal = [(0, 0, 0)] + median_cut(counts, 255)
    pal += [(0, 0, 0)] * (256 - len(pal))
    cache = {}

    def nearest(c):
        if c not in cache:
            cache[c] = min(range(1, 256), key=lambda k: sum(
                (c[ch] - pal[k][ch]) ** 2 for ch in range(3)))
        return cache[c]

    stride = (w + 3) // 4 * 4
    xor = bytearray()
    for row in reversed(pix):
        line = bytearray(stride)
        for i, (r, g, b, a) in enumerate(row):
            line[i] = nearest((r, g, b)) if a >= 128 else 0
        xor += line
    mask = and_mask(pix, lambda p: p[3] < 128)
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in pal)
    return (dib_header(w, 2 * h, 8, len(xor) + len(mask), 256) + table
            + bytes(xor) + mask)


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


# ---------------------------------------------------------------- BMP


def bmp_file(info, table, pixels):
    off = 14 + len(info) + len(table)
    return struct.pack('<2sIHHI', b'BM', off + len(pixels), 0, 0, off) \
        + info + table + pixels


def write_bmp4(path, idx, palette):
    h, w = len(idx), len(idx[0])
    stride = (w * 4 + 31) // 32 * 4
    data = bytearray()
    for row in reversed(idx):
        line = bytearray(stride)
        for i, v in enumerate(row):
            line[i >> 1] |= v << (0 if i & 1 else 4)
        data += line
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(data),
                       2835, 2835, 16, 0)
    with open(path, 'wb') as f:
        f.write(bmp_file(info, table, bytes(data)))


def write_bmp32(path, pix):
    h, w = len(pix), len(pix[0])
    data = bytearray()
    for row in reversed(pix):
        for r, g, b, a in row:
            data += bytes((b, g, r, a))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 32, 0, len(data),
                       2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(bmp_file(info, b'', bytes(data)))


# ---------------------------------------------------------------- text

# 5-wide Latin glyphs; rows 0-6 sit on the baseline, rows 7-8 are descenders.
LATIN = {
    'D': ['###..', '#..#.', '#...#', '#...#', '#...#', '#..#.', '###..'],
    'N': ['#...#', '##..#', '##..#', '#.#.#', '#..##', '#..##', '#...#'],
    'Q': ['.###.', '#...#', '#...#', '#...#', '#.#.#', '#..#.', '.##.#'],
    'U': ['#...#', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'a': ['.....', '.....', '.###.', '....#', '.####', '#...#', '.####'],
    'b': ['#....', '#....', '#.##.', '##..#', '#...#', '#...#', '####.'],
    'c': ['.....', '.....', '.###.', '#....', '#....', '#...#', '.###.'],
    'e': ['.....', '.....', '.###.', '#...#', '#####', '#....', '.###.'],
    'f': ['..##', '.#..', '.#..', '###.', '.#..', '.#..', '.#..'],
    'i': ['.#.', '...', '##.', '.#.', '.#.', '.#.', '###'],
    'l': ['##.', '.#.', '.#.', '.#.', '.#.', '.#.', '###'],
    'm': ['.....', '.....', '##.#.', '#.#.#', '#.#.#', '#.#.#', '#...#'],
    'n': ['.....', '.....', '#.##.', '##..#', '#...#', '#...#', '#...#'],
    'o': ['.....', '.....', '.###.', '#...#', '#...#', '#...#', '.###.'],
    'p': ['.....', '.....', '####.', '#...#', '#...#', '#...#', '####.',
          '#....', '#....'],
    'r': ['....', '....', '#.##', '##..', '#...', '#...', '#...'],
    's': ['.....', '.....', '.####', '#....', '.###.', '....#', '####.'],
    't': ['.#..', '.#..', '####', '.#..', '.#..', '.#..', '..##'],
    'u': ['.....', '.....', '#...#', '#...#', '#...#', '#..##', '.##.#'],
    'y': ['.....', '.....', '#...#', '#...#', '#...#', '#...#', '.####',
          '....#', '.###.'],
    '.': ['.', '.', '.', '.', '.', '.', '#'],
}

# 12x12 Hanzi, drawn by hand for the few characters the Chinese banner needs.
HANZI = {
    '从': ['...#.....#..',
           '...#.....#..',
           '...#.....#..',
           '...#.....#..',
           '...#.....#..',
           '...##....#..',
           '..#.#...#.#.',
           '..#.#...#.#.',
           '.#...#.#...#',
           '.#....##...#',
           '#.....#.....',
           '............'],
    '您': ['..#..#......',
           '.#..######..',
           '##.#..#..#..',
           '.#...#.#....',
           '.#..#..#.#..',
           '.#.....#..#.',
           '.#....##....',
           '......#.....',
           '.#..#...#...',
           '#...#....#.#',
           '....#.....#.',
           '....######..'],
    '的': ['..#....#....',
           '.#....#.....',
           '####..######',
           '#..#.#.....#',
           '#..#.......#',
           '#..#...#...#',
           '####....#..#',
           '#..#.......#',
           '#..#.......#',
           '#..#.......#',
           '####.....#.#',
           '..........#.'],
    '计': ['#.......#...',
           '.#......#...',
           '........#...',
           '##......#...',
           '.#.#########',
           '.#......#...',
           '.#......#...',
           '.#......#...',
           '.#.#....#...',
           '.##.....#...',
           '.#......#...',
           '........#...'],
    '算': ['.#....#.....',
           '.####.####..',
           '#.#..#..#...',
           '..########..',
           '..#......#..',
           '..########..',
           '..#......#..',
           '..########..',
           '...#....#...',
           '############',
           '..#.....#...',
           '.#......#...'],
    '机': ['..#.........',
           '..#..####...',
           '#####.#..#..',
           '..#...#..#..',
           '.###..#..#..',
           '.###..#..#..',
           '#.#.#.#..#..',
           '..#...#..#..',
           '..#..#...#.#',
           '..#..#...#.#',
           '..#.#.....##',
           '..#.........'],
    '中': ['.....#......',
           '.....#......',
           '#########...',
           '#....#..#...',
           '#....#..#...',
           '#....#..#...',
           '#########...',
           '.....#......',
           '.....#......',
           '.....#......',
           '.....#......',
           '.....#......'],
    '删': ['..........#.',
           '###.###.#.#.',
           '#.#.#.#.#.#.',
           '#.#.#.#.#.#.',
           '#.#.#.#.#.#.',
           '#.#.#.#.#.#.',
           '#######.#.#.',
           '#.#.#.#.#.#.',
           '#.#.#.#.#.#.',
           '#.#.#.#...#.',
           '#.#.#.#...#.',
           '#.#.#.#..##.'],
    '除': ['###....#....',
           '#.#...#.#...',
           '#.#..#...#..',
           '##..#.....##',
           '#.#..#####..',
           '#..#...#....',
           '#.#.#######.',
           '##.....#....',
           '#....#.#.#..',
           '#...#..#..#.',
           '#.....##....',
           '#...........'],
    '。': ['....',
           '....',
           '....',
           '....',
           '....',
           '....',
           '....',
           '....',
           '.##.',
           '#..#',
           '#..#',
           '.##.'],
}


# Title Hanzi get more room (16x16) since bold doubling clogs 12 px strokes.
HANZI16 = {
    '卸': ['..#.............',
           '.#######..######',
           '#...#.....#....#',
           '....#.....#....#',
           '#########.#....#',
           '....#.....#....#',
           '....#.....#....#',
           '....#.....#....#',
           '....#.....#....#',
           '.#..#.....#....#',
           '.#..####..#....#',
           '.#..#.....#..###',
           '.#..#.....#.....',
           '.#..#.....#.....',
           '#########.#.....',
           '..........#.....'],
    '载': ['....#....#......',
           '....#....#..#...',
           '.#######.#...#..',
           '....#.....#.....',
           '....#.....#.....',
           '###############.',
           '..........#.....',
           '.#######...#...#',
           '...#.#.....#..#.',
           '..#..#......##..',
           '..######....#...',
           '.....#.....#.#..',
           '.....#....#..#..',
           '#########.....#.',
           '.....#........#.',
           '.....#.........#'],
}


def glyph_columns(rows):
    """Trims blank columns at both sides so Latin text is proportional."""
    width = max(len(r) for r in rows)
    used = [c for c in range(width) if any(c < len(r) and r[c] == '#'
                                           for r in rows)]
    return (used[0], used[-1]) if used else (0, -1)


def draw_text(canvas, x, top, text, ink, scale=2, bold=False, hanzi=HANZI,
              hanzi_top=None):
    """Draws text; returns the x just after it.  Latin glyphs are scaled,
    Hanzi are drawn at their natural size, which is close to the Latin caps."""
    if hanzi_top is None:
        hanzi_top = top + 1

    def plot(px, py, size):
        for dy in range(size):
            for dx in range(size + (1 if bold else 0)):
                yy, xx = py + dy, px + dx
                if 0 <= yy < len(canvas) and 0 <= xx < len(canvas[0]):
                    canvas[yy][xx] = ink

    for ch in text:
        if ch == ' ':
            x += 3 * scale
            continue
        if ch in hanzi:
            rows = hanzi[ch]
            for j, r in enumerate(rows):
                for i, c in enumerate(r):
                    if c == '#':
                        plot(x + i, hanzi_top + j, 1)
            x += max(len(r) for r in rows) + 2 + (1 if bold else 0)
            continue
        rows = LATIN[ch]
        c0, c1 = glyph_columns(rows)
        for j, r in enumerate(rows):
            for i in range(c0, c1 + 1):
                if i < len(r) and r[i] == '#':
                    plot(x + (i - c0) * scale, top + j * scale, scale)
        x += (c1 - c0 + 2) * scale + (1 if bold else 0)
    return x


# 16-colour palette: white, black, then greys for the rule and spare slots.
PALETTE16 = [(255, 255, 255), (0, 0, 0)] + \
    [(v, v, v) for v in (128, 192, 160, 224, 96, 64, 32, 48, 80, 112,
                         144, 176, 208, 240)]
INK, RULE = 1, 2


def banner(title, subtitle):
    w, h = 582, 64
    canvas = [[0] * w for _ in range(h)]
    draw_text(canvas, 20, 9, title, INK, bold=True, hanzi=HANZI16, hanzi_top=8)
    draw_text(canvas, 34, 34, subtitle, INK)
    canvas[h - 1] = [RULE] * w
    return canvas


# ---------------------------------------------------------------- checks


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


def check_bmp(path, w, h, bpp):
    data = open(path, 'rb').read()
    magic, fsize, _, _, off = struct.unpack_from('<2sIHHI', data, 0)
    hs, bw, bh, planes, bb, comp = struct.unpack_from('<IiiHHI', data, 14)
    assert magic == b'BM' and fsize == len(data), path
    assert (hs, bw, bh, planes, bb, comp) == (40, w, h, 1, bpp, 0), path
    assert off + h * ((w * bpp + 31) // 32 * 4) == len(data), path


def main():
    big = render(48, removal_layers())
    small = render(32, removal_layers())
    ico = os.path.join(HERE, 'Uninstall.ico')
    write_ico(ico, [(32, 32, 8, icon_dib8(small)),
                    (48, 48, 32, icon_dib32(big))])
    check_ico(ico, [(32, 32, 8), (48, 48, 32)])

    for name, title, sub in (
            ('banner.bmp', 'Uninstall Nimbrel Quarn',
             'Delete Nimbrel Quarn from your computer.'),
            ('banner_zh.bmp', '卸载 Nimbrel Quarn',
             '从您的计算机中删除 Nimbrel Quarn。')):
        path = os.path.join(HERE, name)
        write_bmp4(path, banner(title, sub), PALETTE16)
        check_bmp(path, 582, 64, 4)

    # logo on white, fully opaque so it looks the same with or without alpha
    tile = render(45, logo_layers())
    pix = [[(255, 255, 255, 255)] * 49 for _ in range(51)]
    for j, row in enumerate(tile):
        for i, (r, g, b, a) in enumerate(row):
            k = a / 255.0
            pix[3 + j][2 + i] = (round(r * k + 255 * (1 - k)),
                                 round(g * k + 255 * (1 - k)),
                                 round(b * k + 255 * (1 - k)), 255)
    path = os.path.join(HERE, 'logo.bmp')
    write_bmp32(path, pix)
    check_bmp(path, 49, 51, 32)
    print('wrote Uninstall.ico, banner.bmp, banner_zh.bmp, logo.bmp')


if __name__ == '__main__':
    main()
