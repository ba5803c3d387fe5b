#!/usr/bin/env python3
"""Draws the plug-in's icons and logo and writes them, with PNG previews, into a folder.

    make_art.py OUTPUT_FOLDER

Writes help.ico (118), channels.ico (119), frequency.ico (120), lame_logo.bmp (114) and
previews/*.png. Standard library only, so the Windows build needs nothing beyond python3.

Shapes are signed distance functions in pixel units; a pixel's coverage is taken from the distance
at its centre, which anti-aliases edges without supersampling. Each icon size is drawn from its own
geometry, snapped to whole pixels where that keeps small sizes sharp, never scaled from another.
"""

import math
import os
import struct
import sys
import zlib

ICON_SIZES = (16, 24, 32, 48, 256)


# ---------------------------------------------------------------- canvas and shapes

class Canvas:
    """Premultiplied RGBA floats, 0..1, row 0 at the top."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, distance, bounds, colour, opacity=1.0):
        """Composites colour over the canvas where distance(x, y) <= 0, within bounds."""
        r, g, b = (c / 255.0 for c in colour)
        x0, y0, x1, y1 = self._clip(bounds)
        for y in range(y0, y1):
            row = y * self.width
            for x in range(x0, x1):
                coverage = 0.5 - distance(x + 0.5, y + 0.5)
                if coverage <= 0.0:
                    continue
                a = min(coverage, 1.0) * opacity
                p = self.pixels[row + x]
                keep = 1.0 - a
                p[0] = r * a + p[0] * keep
                p[1] = g * a + p[1] * keep
                p[2] = b * a + p[2] * keep
                p[3] = a + p[3] * keep

    def _clip(self, bounds):
        x0, y0, x1, y1 = bounds
        return (max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1),
                min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1))

    def rgba_bytes(self, over=None):
        """Straight (not premultiplied) 8-bit RGBA rows, or opaque RGB over a background colour."""
        out = bytearray()
        for p in self.pixels:
            if over is not None:
                keep = 1.0 - p[3]
                out += bytes(_byte(p[i] + over[i] / 255.0 * keep) for i in range(3)) + b"\xff"
            elif p[3] <= 0.0:
                out += b"\0\0\0\0"
            else:
                out += bytes(_byte(p[i] / p[3]) for i in range(3)) + bytes((_byte(p[3]),))
        return bytes(out)


def _byte(v):
    return max(0, min(255, int(round(v * 255.0))))


def disc(cx, cy, radius):
    def distance(x, y):
        return math.hypot(x - cx, y - cy) - radius
    return distance, (cx - radius, cy - radius, cx + radius, cy + radius)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def arc_distance(x, y, cx, cy, radius, start, end):
    """Distance to the arc from angle start to end (radians, y down, start < end)."""
    angle = math.atan2(y - cy, x - cx)
    while angle < start:
        angle += 2 * math.pi
    if angle <= end:
        return abs(math.hypot(x - cx, y - cy) - radius)
    return min(math.hypot(x - cx - radius * math.cos(a), y - cy - radius * math.sin(a))
               for a in (start, end))


def stroke(parts, width):
    """A union of strokes of one width; parts are ('line', ax, ay, bx, by) and
    ('arc', cx, cy, r, start, end). One distance for all, so joints do not blend twice."""
    half = width / 2.0
    xs, ys = [], []
    for part in parts:
        if part[0] == "line":
            xs += [part[1], part[3]]
            ys += [part[2], part[4]]
        else:
            xs += [part[1] - part[3], part[1] + part[3]]
            ys += [part[2] - part[3], part[2] + part[3]]

    def distance(x, y):
        best = math.inf
        for part in parts:
            if part[0] == "line":
                d = segment_distance(x, y, *part[1:])
            else:
                d = arc_distance(x, y, *part[1:])
            best = min(best, d)
        return best - half
    return distance, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)


def rounded_box(x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return distance, (x0, y0, x1, y1)


def polyline(canvas, points, width, colour):
    """A wide polyline: the distance field is built per segment over that segment's bounds only,
    since evaluating every segment at every pixel is too slow in pure Python at 256 pixels."""
    half = width / 2.0
    field = [math.inf] * (canvas.width * canvas.height)
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        x0, y0, x1, y1 = canvas._clip((min(ax, bx) - half, min(ay, by) - half,
                                       max(ax, bx) + half, max(ay, by) + half))
        for y in range(y0, y1):
            for x in range(x0, x1):
                i = y * canvas.width + x
                field[i] = min(field[i], segment_distance(x + 0.5, y + 0.5, ax, ay, bx, by))
    canvas.paint(lambda x, y: field[int(y) * canvas.width + int(x)] - half,
                 (0, 0, canvas.width, canvas.height), colour)


# ---------------------------------------------------------------- the icons

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
MARK_BLUE = (24, 92, 204)
SPEAKER_GREY = (112, 112, 112)
CONE_GREY = (176, 176, 176)
LISTENER_GREY = (72, 72, 72)
WAVE_GREY = (104, 104, 104)


def help_icon(size):
    """A blue question mark in a white disc with a black ring."""
    canvas = Canvas(size, size)
    c = size / 2.0
    outer = c - (0.0 if size <= 24 else size / 64.0)
    ring = max(1.25, size / 14.0)
    canvas.paint(*disc(c, c, outer), BLACK)
    canvas.paint(*disc(c, c, outer - ring), WHITE)
    inner = outer - ring
    # At 16 and 24 pixels the strokes need more than their share of the disc to stay legible.
    width = max(1.7, inner * (0.30 if size <= 24 else 0.22))
    hook_r = inner * 0.30
    hook_cy = c - inner * 0.24
    end = math.radians(40)
    hx, hy = c + hook_r * math.cos(end), hook_cy + hook_r * math.sin(end)
    neck_y = c + inner * 0.12
    foot_y = c + inner * 0.22
    canvas.paint(*stroke([("arc", c, hook_cy, hook_r, -math.pi, end),
                          ("line", hx, hy, c, neck_y),
                          ("line", c, neck_y, c, foot_y)], width), MARK_BLUE)
    canvas.paint(*disc(c, c + inner * 0.55, width * 0.62), MARK_BLUE)
    return canvas


def channels_icon(size):
    """Speakers at the four corners and the top middle around a small square for the listener."""
    canvas = Canvas(size, size)
    box = round(size * 0.25)
    # Gaps of two pixels at the smallest sizes keep the top row from reading as one bar.
    margin = round(size / 32.0)
    far = size - margin - box
    middle = (size - box) / 2.0
    if size < 32:
        middle = float(round(middle))
    corner = 0.0 if size < 24 else box * 0.16
    for x, y in ((margin, margin), (middle, margin), (far, margin), (margin, far), (far, far)):
        canvas.paint(*rounded_box(x, y, x + box, y + box, corner), SPEAKER_GREY)
        if size >= 32:
            canvas.paint(*disc(x + box / 2.0, y + box / 2.0, box * 0.28), CONE_GREY)
    listener = max(2, round(size / 8.0))
    at = (size - listener) / 2.0
    if size < 32:
        at = float(math.floor(at))
    canvas.paint(*rounded_box(at, at, at + listener, at + listener, 0.0 if size < 48 else listener * 0.2),
                 LISTENER_GREY)
    return canvas


def frequency_icon(size):
    """A grey waveform: a tone burst that swells and fades across the icon."""
    canvas = Canvas(size, size)
    c = size / 2.0
    small = size <= 24
    width = max(1.6, size / 13.0)
    left, right = width, size - width
    amplitude = c - width
    # Small sizes get fewer, wider cycles: steep strokes one pixel wide turn to grey mist.
    cycles = 2.0 if small else 3.5
    steps = max(24, size // 2)
    points = []
    for i in range(steps + 1):
        t = i / steps
        envelope = 0.45 + 0.55 * math.sin(math.pi * t) if small else math.sin(math.pi * t) ** 0.8
        points.append((left + (right - left) * t,
                       c - amplitude * envelope * math.sin(2 * math.pi * cycles * t)))
    polyline(canvas, points, width, WAVE_GREY)
    return canvas


# ---------------------------------------------------------------- the logo

MAGENTA = (255, 0, 255)
LOGO_SIZE = (100, 36)
LETTER_COLOURS = ((214, 40, 40), (247, 127, 0), (42, 157, 63), (29, 111, 214))
BLEND_LEVELS = 12
FACE_GREY = 240
# LR_LOADMAP3DCOLORS recolours these palette entries with the system's 3-D colours.
MAPPED_GREYS = ((128, 128, 128), (192, 192, 192), (223, 223, 223))


def logo_letters():
    """The strokes of "l", "a", "m", "e" as (distance, bounds) per letter, on a 100 x 36 grid."""
    w = 5.0
    base, x_height, top = 31.0, 19.0, 4.0
    half = w / 2.0
    bowl = x_height / 2.0 - half
    mid = base - x_height / 2.0
    arch = 5.3
    gap = 4.5
    word = w + x_height + 4 * arch + w + x_height + 3 * gap
    x = (LOGO_SIZE[0] - word) / 2.0
    letters = []
    # l
    letters.append(stroke([("line", x + half, top + half, x + half, base - half)], w))
    x += w + gap
    # a: a bowl with a stem on its right
    cx = x + x_height / 2.0
    letters.append(stroke([("arc", cx, mid, bowl, -math.pi, math.pi),
                           ("line", cx + bowl, base - x_height + half, cx + bowl, base - half)], w))
    x += x_height + gap
    # m: a stem and two arches
    s0, s1, s2 = x + half, x + half + 2 * arch, x + half + 4 * arch
    arch_y = base - x_height + half + arch
    letters.append(stroke([("line", s0, base - x_height + half, s0, base - half),
                           ("arc", s0 + arch, arch_y, arch, -math.pi, 0.0),
                           ("line", s1, arch_y, s1, base - half),
                           ("arc", s1 + arch, arch_y, arch, -math.pi, 0.0),
                           ("line", s2, arch_y, s2, base - half)], w))
    x += 4 * arch + w + gap
    # e: a ring open at the lower right, with its bar across the middle
    cx = x + x_height / 2.0
    letters.append(stroke([("arc", cx, mid, bowl, math.radians(70), math.radians(360)),
                           ("line", cx - bowl, mid, cx + bowl, mid)], w))
    return letters


def logo_indices():
    """The palette and one index per pixel. Loaded with LR_LOADTRANSPARENT and
    LR_LOADMAP3DCOLORS together, the magenta entry becomes the system's 3-D face colour, so edges
    blend toward the usual face grey rather than toward magenta, which would leave a pink fringe."""
    palette = [MAGENTA]
    for colour in LETTER_COLOURS:
        for level in range(1, BLEND_LEVELS + 1):
            a = level / BLEND_LEVELS
            entry = tuple(int(round(c * a + FACE_GREY * (1 - a))) for c in colour)
            if entry in MAPPED_GREYS or entry == MAGENTA:
                entry = (entry[0], entry[1], entry[2] - 1)
            palette.append(entry)
    width, height = LOGO_SIZE
    coverage = []
    for distance, bounds in logo_letters():
        canvas = Canvas(width, height)
        canvas.paint(distance, bounds, WHITE)
        coverage.append([p[3] for p in canvas.pixels])
    indices = bytearray(width * height)
    for i in range(width * height):
        letter = max(range(len(coverage)), key=lambda k: coverage[k][i])
        level = int(round(coverage[letter][i] * BLEND_LEVELS))
        if level > 0:
            indices[i] = 1 + letter * BLEND_LEVELS + level - 1
    return palette, bytes(indices)


# ---------------------------------------------------------------- file formats

def png(width, height, rgba):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ico_image(canvas):
    """A 32-bit BGRA DIB with its AND mask, or PNG at 256 pixels, which is what Windows stores."""
    size = canvas.width
    rgba = canvas.rgba_bytes()
    if size >= 256:
        return png(size, size, rgba)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row_mask = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    return header + bytes(colour) + bytes(mask)


def ico(canvases):
    images = [ico_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for canvas, data in zip(canvases, images):
        side = canvas.width % 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def bmp8(width, height, palette, indices):
    stride = (width + 3) & ~3
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    rows = b"".join(indices[y * width:(y + 1) * width] + b"\0" * (stride - width)
                    for y in reversed(range(height)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835,
                       len(palette), 0)
    offset = 14 + len(info) + len(table)
    return struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + info + table + rows


# ---------------------------------------------------------------- previews

def sheet(canvases, zoom, background):
    """All sizes side by side, each enlarged without smoothing so that pixels can be judged."""
    gap = 8
    width = sum(c.width * zoom + gap for c in canvases) + gap
    height = max(c.height for c in canvases) * zoom + 2 * gap
    out = bytearray(bytes(background) + b"\xff") * (width * height)
    x = gap
    for canvas in canvases:
        rgba = canvas.rgba_bytes(over=background)
        for y in range(canvas.height * zoom):
            for dx in range(canvas.width * zoom):
                src = ((y // zoom) * canvas.width + dx // zoom) * 4
                dst = ((gap + y) * width + x + dx) * 4
                out[dst:dst + 4] = rgba[src:src + 4]
        x += canvas.width * zoom + gap
    return png(width, height, bytes(out))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(folder):
    previews = os.path.join(folder, "previews")
    os.makedirs(previews, exist_ok=True)
    for name, draw in (("help", help_icon), ("channels", channels_icon),
                       ("frequency", frequency_icon)):
        canvases = [draw(size) for size in ICON_SIZES]
        write(os.path.join(folder, name + ".ico"), ico(canvases))
        small = [c for c in canvases if c.width < 256]
        write(os.path.join(previews, name + "_small_x8.png"), sheet(small, 8, (240, 240, 240)))
        write(os.path.join(previews, name + "_actual_size.png"), sheet(canvases, 1, (255, 255, 255)))
    palette, indices = logo_indices()
    width, height = LOGO_SIZE
    write(os.path.join(folder, "lame_logo.bmp"), bmp8(width, height, palette, indices))
    for name, first in (("lame_logo_as_stored", MAGENTA), ("lame_logo_as_loaded", (FACE_GREY,) * 3)):
        shown = palette[:]
        shown[0] = first
        rgba = b"".join(bytes(shown[i]) + b"\xff" for i in indices)
        logo = Canvas(width, height)
        logo.pixels = [[v / 255.0 for v in rgba[i * 4:i * 4 + 4]] for i in range(width * height)]
        write(os.path.join(previews, name + "_x4.png"), sheet([logo], 4, (240, 240, 240)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_art.py OUTPUT_FOLDER")
    main(sys.argv[1])
