#!/usr/bin/env python3
"""Draws the game's two tilesets from plain shapes and colours.

    python3 scripts/make-tilesets.py [DATA_DIR]

writes data/vidavaraz.tilespec (isometric, the default) and
data/velkor.tilespec (overhead) with their sheet files and PNG sheets.
The graphic names the rulesets use are read from data/default, so every
unit type, government, nation flag, terrain, special, city style,
building and advance gets a picture.  Only the standard library is used:
the PNG encoder below writes RGBA images over zlib.
"""

import os
import re
import struct
import sys
import zlib

# ---- PNG ----------------------------------------------------------------


def write_png(path, width, height, pixels):
    """pixels: bytearray of width*height*4 RGBA bytes."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw.extend(pixels[y * stride:(y + 1) * stride])

    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body
                + struct.pack(">I", zlib.crc32(body) & 0xffffffff))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- a small raster -------------------------------------------------------

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 4)

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            a = c[3] if len(c) > 3 else 255
            if a == 255:
                self.px[i:i + 4] = bytes((c[0], c[1], c[2], 255))
            elif a > 0:
                ba = self.px[i + 3]
                for k in range(3):
                    self.px[i + k] = (c[k] * a + self.px[i + k] * (255 - a)) // 255
                self.px[i + 3] = max(ba, a)

    def rect(self, x0, y0, w, h, c):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.put(x, y, c)

    def frame(self, x0, y0, w, h, c):
        for x in range(x0, x0 + w):
            self.put(x, y0, c)
            self.put(x, y0 + h - 1, c)
        for y in range(y0, y0 + h):
            self.put(x0, y, c)
            self.put(x0 + w - 1, y, c)

    def circle(self, cx, cy, r, c):
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            n = len(pts)
            for i in range(n):
                (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % n]
                if (y1 <= yc < y2) or (y2 <= yc < y1):
                    xs.append(x1 + (yc - y1) * (x2 - x1) / (y2 - y1))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0), 1))
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            for dy in range(width):
                for dx in range(width):
                    self.put(int(round(x)) + dx - width // 2,
                             int(round(y)) + dy - width // 2, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                i = (y * other.w + x) * 4
                a = other.px[i + 3]
                if a:
                    self.put(ox + x, oy + y, tuple(other.px[i:i + 4]))

    def text(self, x, y, s, c, scale=1, shadow=None):
        for ch in s.upper():
            glyph = FONT.get(ch)
            if glyph:
                for gy, row in enumerate(glyph):
                    for gx, bit in enumerate(row):
                        if bit == "#":
                            if shadow:
                                self.rect(x + gx * scale + 1, y + gy * scale + 1,
                                          scale, scale, shadow)
                            self.rect(x + gx * scale, y + gy * scale, scale,
                                      scale, c)
            x += 6 * scale


# A 5x7 font of our own for letters and digits.
FONT_ROWS = {
    "A": " ### |#   #|#   #|#####|#   #|#   #|#   #",
    "B": "#### |#   #|#   #|#### |#   #|#   #|#### ",
    "C": " ####|#    |#    |#    |#    |#    | ####",
    "D": "#### |#   #|#   #|#   #|#   #|#   #|#### ",
    "E": "#####|#    |#    |#### |#    |#    |#####",
    "F": "#####|#    |#    |#### |#    |#    |#    ",
    "G": " ####|#    |#    |# ###|#   #|#   #| ### ",
    "H": "#   #|#   #|#   #|#####|#   #|#   #|#   #",
    "I": " ### |  #  |  #  |  #  |  #  |  #  | ### ",
    "J": "  ###|   # |   # |   # |   # |#  # | ##  ",
    "K": "#   #|#  # |# #  |##   |# #  |#  # |#   #",
    "L": "#    |#    |#    |#    |#    |#    |#####",
    "M": "#   #|## ##|# # #|# # #|#   #|#   #|#   #",
    "N": "#   #|##  #|# # #|#  ##|#   #|#   #|#   #",
    "O": " ### |#   #|#   #|#   #|#   #|#   #| ### ",
    "P": "#### |#   #|#   #|#### |#    |#    |#    ",
    "Q": " ### |#   #|#   #|#   #|# # #|#  # | ## #",
    "R": "#### |#   #|#   #|#### |# #  |#  # |#   #",
    "S": " ####|#    |#    | ### |    #|    #|#### ",
    "T": "#####|  #  |  #  |  #  |  #  |  #  |  #  ",
    "U": "#   #|#   #|#   #|#   #|#   #|#   #| ### ",
    "V": "#   #|#   #|#   #|#   #| # # | # # |  #  ",
    "W": "#   #|#   #|#   #|# # #|# # #|## ##|#   #",
    "X": "#   #| # # |  #  |  #  |  #  | # # |#   #",
    "Y": "#   #| # # |  #  |  #  |  #  |  #  |  #  ",
    "Z": "#####|    #|   # |  #  | #   |#    |#####",
    "0": " ### |#  ##|# # #|# # #|# # #|##  #| ### ",
    "1": "  #  | ##  |  #  |  #  |  #  |  #  | ### ",
    "2": " ### |#   #|    #|   # |  #  | #   |#####",
    "3": "#### |    #|    #| ### |    #|    #|#### ",
    "4": "   # |  ## | # # |#  # |#####|   # |   # ",
    "5": "#####|#    |#### |    #|    #|#   #| ### ",
    "6": " ### |#    |#    |#### |#   #|#   #| ### ",
    "7": "#####|    #|   # |  #  |  #  |  #  |  #  ",
    "8": " ### |#   #|#   #| ### |#   #|#   #| ### ",
    "9": " ### |#   #|#   #| ####|    #|    #| ### ",
    "+": "     |  #  |  #  |#####|  #  |  #  |     ",
    "-": "     |     |     |#####|     |     |     ",
    "?": " ### |#   #|    #|   # |  #  |     |  #  ",
    "!": "  #  |  #  |  #  |  #  |  #  |     |  #  ",
}
FONT = {k: v.split("|") for k, v in FONT_ROWS.items()}


def text_width(s, scale=1):
    return len(s) * 6 * scale - scale


# ---- colours ------------------------------------------------------------

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
CLEAR = (0, 0, 0, 0)

TERRAIN_LOOK = {
    # graphic name: base colour, pattern colour, pattern
    "t.arctic": ((232, 240, 250), (170, 200, 230), "ice"),
    "t.desert": ((232, 206, 120), (200, 160, 80), "dunes"),
    "t.forest": ((40, 110, 40), (20, 70, 20), "trees"),
    "t.grassland": ((110, 190, 60), (80, 160, 40), "grass"),
    "t.hills": ((150, 150, 70), (110, 110, 50), "bumps"),
    "t.jungle": ((30, 140, 100), (10, 90, 60), "dots"),
    "t.mountains": ((130, 125, 120), (240, 240, 240), "peaks"),
    "t.ocean": ((40, 80, 180), (120, 160, 230), "waves"),
    "t.plains": ((190, 190, 80), (160, 150, 60), "stripes"),
    "t.river": ((70, 150, 200), (40, 100, 170), "waves"),
    "t.swamp": ((80, 110, 80), (50, 80, 110), "reeds"),
    "t.tundra": ((150, 165, 140), (200, 210, 200), "ice"),
}


def name_colour(name, salt=0):
    h = zlib.crc32((name + str(salt)).encode()) & 0xffffff
    r, g, b = (h >> 16) & 255, (h >> 8) & 255, h & 255
    # keep them bright enough to read on the map
    return (64 + r * 3 // 4, 64 + g * 3 // 4, 64 + b * 3 // 4)


def darker(c, f=0.6):
    return tuple(int(v * f) for v in c[:3])


def short_label(name, n):
    """Letters standing for a graphic name: initials of its words."""
    stem = name.split(".", 1)[-1]
    words = [w for w in re.split(r"[_\s]+", stem) if w]
    if len(words) >= n:
        s = "".join(w[0] for w in words[:n])
    else:
        s = (words[0] if words else "?")[:n]
    return s.upper()


# ---- ruleset graphic names ---------------------------------------------

def ruleset_tags(ruleset_dir):
    tags = {"units": [], "govs": [], "flags": [], "terrains": [],
            "specials": [], "styles": [], "buildings": [], "techs": []}
    with open(os.path.join(ruleset_dir, "units.ruleset")) as f:
        tags["units"] = re.findall(r'^graphic\s*=\s*"([^"]+)"', f.read(), re.M)
    with open(os.path.join(ruleset_dir, "governments.ruleset")) as f:
        tags["govs"] = re.findall(r'^graphic\s*=\s*"([^"]+)"', f.read(), re.M)
    with open(os.path.join(ruleset_dir, "nations.ruleset")) as f:
        tags["flags"] = re.findall(r'^flag\s*=\s*"([^"]+)"', f.read(), re.M)
    with open(os.path.join(ruleset_dir, "terrain.ruleset")) as f:
        text = f.read()
        tags["terrains"] = re.findall(r'^graphic\s*=\s*"([^"]+)"', text, re.M)
        tags["specials"] = re.findall(r'^graphic_special_[12]\s*=\s*"([^"]+)"',
                                      text, re.M)
    with open(os.path.join(ruleset_dir, "cities.ruleset")) as f:
        tags["styles"] = sorted(set(re.findall(r'^graphic\s*=\s*"([^"]+)"',
                                               f.read(), re.M)))
    with open(os.path.join(ruleset_dir, "buildings.ruleset")) as f:
        tags["buildings"] = re.findall(r'^graphic\s*=\s*"([^"]+)"', f.read(),
                                       re.M)
    with open(os.path.join(ruleset_dir, "techs.ruleset")) as f:
        tags["techs"] = re.findall(r'^graphic\s*=\s*"([^"]+)"', f.read(), re.M)
    for k in tags:
        tags[k] = [t for t in tags[k] if t and t != "-"]
    return tags


# ---- sheets and sheet files ----------------------------------------------

class Sheet:
    """A grid of equal cells; each cell is drawn by a function and named by
    one or more tags."""

    def __init__(self, name, cell_w, cell_h, columns=16):
        self.name, self.cw, self.ch, self.columns = name, cell_w, cell_h, columns
        self.cells = []  # (tags, draw function)

    def add(self, tags, draw):
        if isinstance(tags, str):
            tags = [tags]
        self.cells.append((tags, draw))

    def write(self, data_dir, tileset):
        rows = (len(self.cells) + self.columns - 1) // self.columns
        cols = min(self.columns, len(self.cells))
        img = Canvas(cols * self.cw, rows * self.ch)
        entries = []
        for i, (tags, draw) in enumerate(self.cells):
            r, c = divmod(i, self.columns)
            cell = Canvas(self.cw, self.ch)
            draw(cell)
            img.blit(cell, c * self.cw, r * self.ch)
            for t in tags:
                entries.append((r, c, t))
        base = "%s/%s" % (tileset, self.name)
        write_png(os.path.join(data_dir, base + ".png"), img.w, img.h, img.px)
        lines = ["; Drawn by scripts/make-tilesets.py; do not edit.", "",
                 "[sheet]", 'options = "+sheet2"', "", "[info]",
                 'artists = "zyr developers (generated)"', "", "[file]",
                 'gfx = "%s"' % base, "", "[grid_main]", "x_top_left = 0",
                 "y_top_left = 0", "dx = %d" % self.cw, "dy = %d" % self.ch,
                 "pixel_border = 0", "", 'tiles = { "row", "column", "tag"']
        for r, c, t in entries:
            lines.append('  %d, %d, "%s"' % (r, c, t))
        lines.append("}")
        with open(os.path.join(data_dir, base + ".sheet"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return base + ".sheet"


def nsew(i):
    return "n%ds%de%dw%d" % (i & 1, (i >> 1) & 1, (i >> 2) & 1, (i >> 3) & 1)


DIRS = ["nw", "n", "ne", "w", "e", "sw", "s", "se"]
DIR_VEC = {"nw": (-1, -1), "n": (0, -1), "ne": (1, -1), "w": (-1, 0),
           "e": (1, 0), "sw": (-1, 1), "s": (0, 1), "se": (1, 1)}


class Geometry:
    def __init__(self, iso, w, h):
        self.iso, self.w, self.h = iso, w, h

    def tile_shape(self):
        if self.iso:
            return [(self.w / 2, 0), (self.w, self.h / 2), (self.w / 2, self.h),
                    (0, self.h / 2)]
        return [(0, 0), (self.w, 0), (self.w, self.h), (0, self.h)]

    def to_screen(self, dx, dy):
        """A unit step of a map direction, from the tile centre, in pixels."""
        if self.iso:
            return ((dx - dy) * self.w / 4, (dx + dy) * self.h / 4)
        return (dx * self.w / 2, dy * self.h / 2)

    def edge_point(self, side):
        """Mid-point of the tile's side towards n, s, e or w (map terms)."""
        vec = {"n": (0, -1), "s": (0, 1), "e": (1, 0), "w": (-1, 0)}[side]
        x, y = self.to_screen(*vec)
        return (self.w / 2 + x, self.h / 2 + y)


def draw_terrain(geo, look, c, bits=None):
    base, pat, kind = look
    c.polygon(geo.tile_shape(), base)
    w, h = c.w, c.h
    inside = Canvas(w, h)
    inside.polygon(geo.tile_shape(), WHITE)

    def ok(x, y):
        return 0 <= x < w and 0 <= y < h and inside.px[(y * w + x) * 4 + 3]

    step = max(w // 8, 4)
    for gy in range(step // 2, h, step):
        for gx in range(step // 2 + (gy // step % 2) * step // 2, w, step):
            if not ok(gx, gy):
                continue
            if kind == "trees":
                c.polygon([(gx, gy - 4), (gx + 3, gy + 2), (gx - 3, gy + 2)], pat)
            elif kind == "grass":
                c.line(gx, gy + 1, gx - 1, gy - 2, pat)
                c.line(gx + 2, gy + 1, gx + 3, gy - 2, pat)
            elif kind == "bumps":
                c.circle(gx, gy + 1, 2.5, pat)
            elif kind == "dots":
                c.circle(gx, gy, 1.6, pat)
                c.circle(gx + 2, gy + 2, 1.2, (200, 60, 60))
            elif kind == "peaks":
                c.polygon([(gx, gy - 5), (gx + 4, gy + 2), (gx - 4, gy + 2)],
                          (90, 85, 80))
                c.polygon([(gx, gy - 5), (gx + 1.5, gy - 2), (gx - 1.5, gy - 2)],
                          pat)
            elif kind == "waves":
                c.line(gx - 3, gy, gx, gy - 1, pat)
                c.line(gx, gy - 1, gx + 3, gy, pat)
            elif kind == "stripes":
                c.line(gx - 3, gy, gx + 3, gy, pat)
            elif kind == "dunes":
                c.line(gx - 3, gy + 1, gx + 3, gy - 1, pat)
            elif kind == "reeds":
                c.line(gx, gy + 2, gx, gy - 3, (60, 130, 60))
                c.line(gx - 2, gy + 2, gx + 2, gy + 2, pat)
            elif kind == "ice":
                c.line(gx - 2, gy - 2, gx + 2, gy + 2, pat)
                c.line(gx + 2, gy - 2, gx - 2, gy + 2, pat)
    if bits is not None:
        # overhead: a lighter rim on the sides where the same terrain goes on
        for i, side in enumerate("nsew"):
            if bits & (1 << i):
                x, y = geo.edge_point(side)
                c.circle(x, y, 2, darker(base, 0.8))


def draw_unit(geo, label, colour, kind, uw, uh):
    def draw(c):
        cx, cy = uw / 2, uh - geo.h / 2 if geo.iso else uh / 2
        r = min(uw, uh) * (0.32 if geo.iso else 0.42)
        dark = darker(colour)
        if kind == "sea":
            c.polygon([(cx - r * 1.3, cy - r * 0.2), (cx + r * 1.3, cy - r * 0.2),
                       (cx + r * 0.8, cy + r * 0.6), (cx - r * 0.8, cy + r * 0.6)],
                      dark)
            c.polygon([(cx - r * 1.1, cy - r * 0.1), (cx + r * 1.1, cy - r * 0.1),
                       (cx + r * 0.7, cy + r * 0.5), (cx - r * 0.7, cy + r * 0.5)],
                      colour)
            c.line(cx, cy - r * 0.2, cx, cy - r * 1.3, dark, 2)
        elif kind == "air":
            c.polygon([(cx, cy - r * 1.2), (cx + r * 1.3, cy + r * 0.4),
                       (cx, cy + r * 0.1), (cx - r * 1.3, cy + r * 0.4)], dark)
            c.polygon([(cx, cy - r * 0.9), (cx + r * 1.0, cy + r * 0.25),
                       (cx, cy), (cx - r * 1.0, cy + r * 0.25)], colour)
        else:
            c.circle(cx, cy, r + 1, dark)
            c.circle(cx, cy, r, colour)
        scale = 2 if r >= 10 else 1
        tw = text_width(label, scale)
        c.text(int(cx - tw / 2), int(cy - 3.5 * scale), label, WHITE, scale,
               shadow=BLACK)
    return draw


def draw_flag(name, w, h):
    def draw(c):
        a, b = name_colour(name, 1), name_colour(name, 2)
        c.rect(0, 0, w, h, BLACK)
        c.rect(1, 1, w - 2, (h - 2) // 2, a)
        c.rect(1, 1 + (h - 2) // 2, w - 2, h - 2 - (h - 2) // 2, b)
        letter = name.split(".", 1)[-1][:1].upper()
        c.text(w // 2 - 2, h // 2 - 3, letter, WHITE, 1, shadow=BLACK)
    return draw


def draw_badge(label, colour, w, h, shape="box"):
    def draw(c):
        if shape == "round":
            c.circle(w / 2, h / 2, min(w, h) / 2 - 1, darker(colour))
            c.circle(w / 2, h / 2, min(w, h) / 2 - 2, colour)
        else:
            c.rect(0, 0, w, h, darker(colour))
            c.rect(1, 1, w - 2, h - 2, colour)
        scale = 2 if h >= 20 and len(label) <= 2 and w >= 26 else 1
        tw = text_width(label, scale)
        c.text(int(w / 2 - tw / 2), int(h / 2 - 3.5 * scale), label, WHITE, scale,
               shadow=BLACK)
    return draw


def draw_city(geo, size_step, colour, walls, w, h, occupied=False):
    def draw(c):
        cx, base = w / 2, h - (geo.h / 2 if geo.iso else 2)
        n = size_step + 1
        bw = max(4, int(w / (n + 3)))
        for i in range(n):
            bh = int(h * (0.25 + 0.1 * ((i * 3) % 4))) if geo.iso else \
                int(h * (0.3 + 0.08 * ((i * 3) % 4)))
            x = cx - n * bw / 2 + i * bw
            c.rect(int(x), int(base - bh), bw - 1, bh, darker(colour))
            c.rect(int(x) + 1, int(base - bh) + 1, bw - 3, bh - 2, colour)
            c.rect(int(x) + 2, int(base - bh) + 3, 2, 2, (250, 240, 150))
        if walls:
            c.rect(int(cx - n * bw / 2 - 3), int(base - 5), n * bw + 6, 5,
                   (120, 110, 100))
            for k in range(int(cx - n * bw / 2 - 3), int(cx + n * bw / 2 + 3), 4):
                c.rect(k, int(base - 7), 2, 2, (120, 110, 100))
        if occupied:
            c.rect(int(w - 8), 1, 7, 7, BLACK)
            c.rect(int(w - 7), 2, 5, 5, (230, 40, 40))
    return draw


def draw_digit(text, colour, w, h, bg=None):
    def draw(c):
        if bg:
            c.rect(0, 0, w, h, bg)
        tw = text_width(text)
        c.text(w // 2 - tw // 2, h // 2 - 3, text, colour, 1, shadow=BLACK)
    return draw


def make_tileset(data_dir, tags, name, iso):
    if iso:
        tw, th = 64, 32
        uw, uh = 64, 48
    else:
        tw, th = 30, 30
        uw, uh = 30, 30
    sw, sh = 15, 20
    geo = Geometry(iso, tw, th)
    os.makedirs(os.path.join(data_dir, name), exist_ok=True)
    sheets = []

    # -- terrain --
    terrain = Sheet("terrain", tw, th)
    for t in tags["terrains"]:
        look = TERRAIN_LOOK.get(t, (name_colour(t), darker(name_colour(t)), "dots"))
        if iso:
            terrain.add(t + "1", lambda c, look=look: draw_terrain(geo, look, c))
        else:
            for i in range(16):
                terrain.add("%s_%s" % (t, nsew(i)),
                            lambda c, look=look, i=i: draw_terrain(geo, look, c, i))
    if iso:
        terrain.add("t.black_tile", lambda c: c.polygon(geo.tile_shape(), BLACK))
        terrain.add("t.dither_tile",
                    lambda c: [c.put(x, y, (0, 0, 0, 255))
                               for y in range(th) for x in range(tw) if (x + y) % 2])
        terrain.add("t.coast_color",
                    lambda c: c.polygon(geo.tile_shape(), (40, 80, 180)))
        for kind, look in (("forest", TERRAIN_LOOK["t.forest"]),
                           ("mountain", TERRAIN_LOOK["t.mountains"]),
                           ("hill", TERRAIN_LOOK["t.hills"])):
            for i in range(16):
                def f(c, look=look, i=i):
                    draw_terrain(geo, look, c)
                    for b, side in enumerate("nsew"):
                        if i & (1 << b):
                            x, y = geo.edge_point(side)
                            c.circle(x, y, 3, darker(look[0], 0.7))
                terrain.add("tx.s_%s_%s" % (kind, nsew(i)), f)
        for k, corner in enumerate("udlr"):
            for j in range(8):
                def f(c, corner=corner, j=j):
                    pts = {"u": (tw / 2, th / 4), "d": (tw / 2, 3 * th / 4),
                           "l": (tw / 4, th / 2), "r": (3 * tw / 4, th / 2)}[corner]
                    c.circle(pts[0], pts[1], 3 + j % 3, (120, 160, 230))
                terrain.add("tx.coast_cape_%s%d" % (corner, j), f)
    else:
        for i in range(1, 16):
            def f(c, i=i):
                for b, side in enumerate("nsew"):
                    if i & (1 << b):
                        x, y = geo.edge_point(side)
                        c.rect(int(x - tw / 2 if side in "ns" else x - 3),
                               int(y - 3 if side in "ns" else y - th / 2),
                               tw if side in "ns" else 6,
                               6 if side in "ns" else th, (0, 0, 0, 140))
            terrain.add("tx.darkness_%s" % nsew(i), f)
        for i in range(1, 16):
            def f(c, i=i):
                for b, side in enumerate("nsew"):
                    if i & (1 << b):
                        x, y = geo.edge_point(side)
                        c.circle(x, y, 4, (230, 220, 160))
            terrain.add("tx.coast_cape_%s" % nsew(i), f)
        for i in range(2):
            for j in range(3):
                terrain.add("tx.denmark_%d%d" % (i, j),
                            lambda c, i=i, j=j: c.circle(tw / 2 + (j - 1) * 6,
                                                         th / 2 + (i * 2 - 1) * 5,
                                                         5, (110, 190, 60)))
    sheets.append(terrain)

    # -- specials, improvements on the land, roads and rivers --
    extra = Sheet("extras", tw, th)
    for s in tags["specials"]:
        col = name_colour(s)
        label = short_label(s, 2)

        def f(c, col=col, label=label):
            c.circle(tw / 2, th / 2, min(tw, th) / 4 + 1, BLACK)
            c.circle(tw / 2, th / 2, min(tw, th) / 4, col)
            c.text(int(tw / 2 - text_width(label) / 2), int(th / 2 - 3), label,
                   WHITE, 1, shadow=BLACK)
        extra.add(s, f)

    def mark(col, shape):
        def f(c):
            x, y = tw / 2, th / 2
            if shape == "mine":
                c.polygon([(x - 6, y + 4), (x, y - 5), (x + 6, y + 4)], col)
                c.rect(int(x - 1), int(y), 3, 4, BLACK)
            elif shape == "fort":
                c.frame(int(x - 8), int(y - 6), 16, 12, col)
                c.frame(int(x - 7), int(y - 5), 14, 10, col)
            elif shape == "village":
                c.polygon([(x - 5, y), (x, y - 5), (x + 5, y)], (150, 60, 30))
                c.rect(int(x - 4), int(y), 8, 5, (200, 170, 110))
            elif shape == "air":
                c.line(x - 8, y, x + 8, y, col, 2)
                c.line(x, y - 5, x, y + 5, col, 2)
            elif shape == "fog":
                for yy in range(th):
                    for xx in range(tw):
                        if (xx + yy) % 2 == 0:
                            c.put(xx, yy, (0, 0, 0, 110))
            else:
                for k in range(5):
                    c.circle(x - 6 + k * 3, y + (k % 2) * 3 - 1, 1.8, col)
        return f

    extra.add("tx.mine", mark((90, 60, 30), "mine"))
    extra.add("tx.oil_mine", mark((20, 20, 20), "mine"))
    extra.add("tx.pollution", mark((100, 90, 40), "dots"))
    extra.add("tx.fallout", mark((170, 220, 40), "dots"))
    extra.add("tx.village", mark(None, "village"))
    extra.add("tx.fortress", mark((80, 70, 60), "fort"))
    extra.add("tx.fortress_back", mark((120, 110, 100), "fort"))
    extra.add("tx.airbase", mark((200, 200, 200), "air"))
    extra.add("tx.fog", mark(None, "fog"))
    centre = (tw / 2, th / 2)

    def spokes(c, bits, col, width):
        for b, side in enumerate("nsew"):
            if bits & (1 << b):
                x, y = geo.edge_point(side)
                c.line(centre[0], centre[1], x, y, col, width)

    for i in range(16):
        extra.add("tx.s_river_%s" % nsew(i),
                  lambda c, i=i: (spokes(c, i, (50, 120, 220), 3),
                                  c.circle(centre[0], centre[1], 2, (50, 120, 220))))
        extra.add("tx.s_irrigation_%s" % nsew(i),
                  lambda c, i=i: (spokes(c, i, (120, 200, 240), 1),
                                  c.frame(int(centre[0] - 4), int(centre[1] - 2),
                                          8, 4, (120, 200, 240))))
        extra.add("tx.s_farmland_%s" % nsew(i),
                  lambda c, i=i: (spokes(c, i, (120, 200, 240), 1),
                                  c.rect(int(centre[0] - 5), int(centre[1] - 3),
                                         10, 6, (160, 120, 50))))
    for k, side in enumerate("nsew"):
        extra.add("tx.river_outlet_%s" % side,
                  lambda c, side=side: c.line(centre[0], centre[1],
                                              *geo.edge_point(side),
                                              (50, 120, 220), 5))
    road_col, rail_col = (150, 100, 50), (60, 60, 60)
    extra.add("r.road_isolated", lambda c: c.circle(centre[0], centre[1], 3, road_col))
    extra.add("r.rail_isolated", lambda c: c.circle(centre[0], centre[1], 3, rail_col))

    def ray(c, d, col, width):
        x, y = geo.to_screen(*DIR_VEC[d])
        c.line(centre[0], centre[1], centre[0] + x * 2, centre[1] + y * 2, col,
               width)

    if iso:
        for d in DIRS:
            extra.add("r.road_%s" % d, lambda c, d=d: ray(c, d, road_col, 3))
            extra.add("r.rail_%s" % d,
                      lambda c, d=d: (ray(c, d, rail_col, 3),
                                      ray(c, d, (200, 200, 200), 1)))
    else:
        cardinal = ["n", "s", "e", "w"]
        diagonal = ["ne", "se", "sw", "nw"]
        for i in range(1, 16):
            for kind, dirs in (("c", cardinal), ("d", diagonal)):
                sel = [dirs[b] for b in range(4) if i & (1 << b)]
                extra.add("r.%s_road_%s" % (kind, nsew(i)),
                          lambda c, sel=sel: [ray(c, d, road_col, 3) for d in sel])
                extra.add("r.%s_rail_%s" % (kind, nsew(i)),
                          lambda c, sel=sel: [(ray(c, d, rail_col, 3),
                                               ray(c, d, (200, 200, 200), 1))
                                              for d in sel])
    sheets.append(extra)

    # -- units and their marks --
    units = Sheet("units", uw, uh)
    unit_kind = {}
    with open(os.path.join(data_dir, "default", "units.ruleset")) as f:
        for sec in f.read().split("\n["):
            g = re.search(r'^graphic\s*=\s*"([^"]+)"', sec, re.M)
            m = re.search(r'^move_type\s*=\s*"([^"]+)"', sec, re.M)
            if g:
                unit_kind[g.group(1)] = (m.group(1).lower() if m else "land")
    for u in tags["units"]:
        kind = unit_kind.get(u, "land")
        kind = "sea" if "sea" in kind else "air" if ("air" in kind or "heli" in kind) else "land"
        units.add(u, draw_unit(geo, short_label(u, 2), name_colour(u), kind, uw, uh))
    activity = {"auto_attack": "AA", "auto_settler": "AS", "auto_explore": "X",
                "fallout": "FO", "fortified": "F", "fortifying": "F+",
                "fortress": "FT", "airbase": "AB", "goto": "G", "irrigate": "I",
                "mine": "M", "pillage": "P", "pollution": "PO", "road": "R",
                "sentry": "S", "stack": "+", "transform": "T", "connect": "C",
                "patrol": "PA"}
    for act, label in activity.items():
        def f(c, label=label):
            x = uw - text_width(label) - 3
            c.rect(x - 2, 1, text_width(label) + 4, 10, (0, 0, 0, 180))
            c.text(x, 2, label, (255, 255, 120))
        units.add("unit." + act, f)
    for i in range(11):
        def f(c, i=i):
            c.rect(2, 2, 4, 20 if iso else 14, BLACK)
            h = (18 if iso else 12) * i // 10
            col = (40, 200, 40) if i > 6 else (230, 200, 30) if i > 3 else (220, 40, 30)
            c.rect(3, 3 + (18 if iso else 12) - h, 2, h, col)
        units.add("unit.hp_%d" % (i * 10), f)
    sheets.append(units)

    # -- cities --
    cities = Sheet("cities", uw, uh)
    steps = [0, 4, 8, 12, 16]
    for style in tags["styles"]:
        col = name_colour(style)
        for k, threshold in enumerate(steps):
            cities.add("%s_%d" % (style, threshold),
                       draw_city(geo, k, col, False, uw, uh))
            if iso:
                cities.add("%s_%d_wall" % (style, threshold),
                           draw_city(geo, k, col, True, uw, uh))
        if not iso:
            cities.add(style + "_wall", draw_city(geo, 1, col, True, uw, uh))
        cities.add(style + "_occupied",
                   lambda c: (c.rect(uw - 8, 1, 7, 7, BLACK),
                              c.rect(uw - 7, 2, 5, 5, (230, 40, 40))))
    cities.add("cd.city", draw_city(geo, 1, (180, 160, 140), False, uw, uh))
    cities.add("cd.city_wall", draw_city(geo, 1, (180, 160, 140), True, uw, uh))
    cities.add("cd.occupied", lambda c: (c.rect(uw - 8, 1, 7, 7, BLACK),
                                         c.rect(uw - 7, 2, 5, 5, (230, 40, 40))))
    cities.add("city.disorder",
               lambda c: [c.line(uw / 2 - 8 + k * 8, 4, uw / 2 - 4 + k * 8, 14,
                                 (240, 60, 30), 2) for k in range(3)])
    sheets.append(cities)

    # -- small pictures: digits, citizens, indicators --
    small = Sheet("small", sw, sh)
    for i in range(10):
        small.add("city.size_%d" % i, draw_digit(str(i), WHITE, sw, sh))
    for i in range(1, 10):
        small.add("city.size_%d" % (i * 10), draw_digit(str(i), WHITE, sw, sh))
    for what, col in (("food", (120, 230, 80)), ("shields", (240, 160, 60)),
                      ("trade", (250, 230, 80))):
        for i in range(10):
            small.add("city.t_%s_%d" % (what, i), draw_digit(str(i), col, sw, sh))
    citizens = {"entertainer": ((230, 120, 200), "E"), "scientist": ((80, 160, 240), "S"),
                "tax_collector": ((240, 200, 40), "T"), "content": ((120, 200, 120), "C"),
                "happy": ((250, 230, 60), "H"), "unhappy": ((200, 90, 60), "U"),
                "angry": ((220, 30, 30), "A")}
    for cname, (col, letter) in citizens.items():
        for v in range(2):
            def f(c, col=col, letter=letter, v=v):
                c.circle(sw / 2, 5, 4, darker(col) if v else col)
                c.rect(3, 9, sw - 6, sh - 10, col if v else darker(col))
                c.text(sw // 2 - 2, 11, letter, WHITE, 1, shadow=BLACK)
            small.add("citizen.%s_%d" % (cname, v), f)
    for i in range(8):
        small.add("s.science_bulb_%d" % i,
                  lambda c, i=i: (c.circle(sw / 2, 8, 5, (60, 60, 60)),
                                  c.circle(sw / 2, 8, 1 + i * 4 / 7, (250, 240, 90)),
                                  c.rect(5, 13, 5, 4, (150, 150, 150))))
        small.add("s.warming_sun_%d" % i,
                  lambda c, i=i: c.circle(sw / 2, sh / 2, 2 + i * 0.7,
                                          (250, 150 - i * 12, 30)))
        small.add("s.cooling_flake_%d" % i,
                  lambda c, i=i: [c.line(sw / 2, sh / 2, sw / 2 + dx * (2 + i * 0.7),
                                         sh / 2 + dy * (2 + i * 0.7), (150, 210, 250))
                                  for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1),
                                                 (1, 1), (-1, -1), (1, -1), (-1, 1))])
    small.add("s.right_arrow", lambda c: c.polygon([(2, 6), (10, 6), (10, 2), (14, 10),
                                                    (10, 18), (10, 14), (2, 14)],
                                                   (240, 240, 240)))
    small.add("treaty.disagree_thumb_down", draw_badge("-", (200, 40, 40), sw, sh, "round"))
    small.add("treaty.agree_thumb_up", draw_badge("+", (40, 180, 40), sw, sh, "round"))
    for part, label, col in (("solar_panels", "SP", (60, 80, 200)),
                             ("life_support", "LS", (60, 180, 80)),
                             ("habitation", "H", (200, 200, 200)),
                             ("structural", "", (150, 150, 150)),
                             ("fuel", "F", (220, 120, 40)),
                             ("propulsion", "P", (220, 60, 60))):
        small.add("spaceship." + part, draw_badge(label, col, sw, sh))
    for up, label, col in (("food", "F", (120, 200, 60)), ("food2", "FF", (120, 200, 60)),
                           ("unhappy", "U", (200, 90, 60)),
                           ("unhappy2", "UU", (200, 90, 60)),
                           ("gold", "G", (220, 190, 40)), ("gold2", "GG", (220, 190, 40)),
                           ("shield", "S", (170, 120, 70))):
        small.add("upkeep." + up, draw_badge(label, col, sw, sh, "round"))
    small.add("user.attention", lambda c: c.frame(0, 0, sw, sh, (250, 250, 0)))
    sheets.append(small)

    # -- explosions --
    boom = Sheet("explode", tw, th if not iso else uh)
    for k in range(5):
        boom.add("explode.unit_%d" % k,
                 lambda c, k=k: (c.circle(c.w / 2, c.h / 2, 3 + k * 2.5, (250, 120, 20)),
                                 c.circle(c.w / 2, c.h / 2, 1 + k * 1.5, (250, 240, 120))))
    if iso:
        nuke = Sheet("nuke", 3 * tw, 3 * th)
        nuke.add("explode.iso_nuke",
                 lambda c: (c.circle(c.w / 2, c.h / 2, c.h / 2 - 2, (250, 120, 20)),
                            c.circle(c.w / 2, c.h / 2, c.h / 4, (250, 240, 160))))
        sheets.append(nuke)
    else:
        for i in range(3):
            for j in range(3):
                boom.add("explode.nuke_%d%d" % (i, j),
                         lambda c, i=i, j=j: c.circle(c.w / 2 - (j - 1) * c.w / 2,
                                                      c.h / 2 - (i - 1) * c.h / 2,
                                                      c.w * 0.9, (250, 130, 30, 220)))
    sheets.append(boom)

    # -- flags, governments, buildings, advances --
    fw, fh = (21, 14)
    flags = Sheet("flags", fw, fh)
    for fl in tags["flags"]:
        flags.add(fl, draw_flag(fl, fw, fh))
    sheets.append(flags)
    icons = Sheet("icons", 30, 22)
    for g in tags["govs"]:
        icons.add(g, draw_badge(short_label(g, 2), name_colour(g), 30, 22, "round"))
    for b in tags["buildings"]:
        icons.add(b, draw_badge(short_label(b, 3), name_colour(b), 30, 22))
    for a in tags["techs"]:
        icons.add(a, draw_badge(short_label(a, 3), name_colour(a, 3), 30, 22))
    sheets.append(icons)

    spec_files = [s.write(data_dir, name) for s in sheets]

    # -- intro and radar pictures --
    intro = Canvas(400, 300)
    for y in range(300):
        intro.rect(0, y, 400, 1, (20 + y // 6, 40 + y // 5, 90 + y // 4))
    intro.polygon([(0, 300), (120, 180), (200, 240), (300, 150), (400, 260),
                   (400, 300)], (40, 110, 40))
    title = name.upper()
    intro.text(200 - text_width(title, 4) // 2, 60, title, (250, 230, 120), 4,
               shadow=BLACK)
    intro.text(200 - text_width("ZYR", 3) // 2, 110, "ZYR", WHITE, 3, shadow=BLACK)
    write_png(os.path.join(data_dir, name, "intro.png"), intro.w, intro.h, intro.px)
    radar = Canvas(160, 100)
    radar.rect(0, 0, 160, 100, (40, 80, 180))
    for k, (x, y, r) in enumerate(((40, 40, 22), (100, 60, 28), (130, 25, 12))):
        radar.circle(x, y, r, (110, 190, 60))
        radar.circle(x, y, r / 3, (130, 125, 120))
    write_png(os.path.join(data_dir, name, "radar.png"), radar.w, radar.h, radar.px)

    top = ["; Drawn by scripts/make-tilesets.py; do not edit.", "",
           "[tilespec]", 'options = "+tilespec2 duplicates_ok roadstyle"',
           'name = "%s"' % name,
           "is_isometric = %d" % (1 if iso else 0),
           "normal_tile_width = %d" % tw, "normal_tile_height = %d" % th,
           "small_tile_width = %d" % sw, "small_tile_height = %d" % sh,
           "is_mountainous = 0", "roadstyle = %d" % (0 if iso else 1),
           "flag_offset_x = 0", "flag_offset_y = 0",
           'city_names_font = "10x20"', 'city_productions_font = "8x16"',
           'main_intro_file = "%s/intro"' % name,
           'minimap_intro_file = "%s/radar"' % name,
           "files ="]
    top.append(",\n".join('  "%s"' % f for f in spec_files))
    with open(os.path.join(data_dir, name + ".tilespec"), "w") as f:
        f.write("\n".join(top) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    tags = ruleset_tags(os.path.join(data_dir, "default"))
    make_tileset(data_dir, tags, "vidavaraz", True)
    make_tileset(data_dir, tags, "velkor", False)


if __name__ == "__main__":
    main()
