#!/usr/bin/python3
"""Draws the game's two tilesets.

    /usr/bin/python3 scripts/make-tilesets.py [DATA_DIR]

writes data/vidavaraz.tilespec (isometric, the default) and
data/velkor.tilespec (overhead) with their *.spec files and PNG sheets.
The graphic names the rulesets use are read from data/default, so every
unit type, government, nation flag, terrain, special, city style,
building and advance gets a picture.  Everything is drawn here with
Cairo (the Debian package python3-cairo, hence the Debian interpreter
above); no outside picture or font is used: the letters and digits are
a small pixel font of our own.
"""

import math
import os
import random
import re
import sys
import zlib

import cairo

# ---- colours and small drawing helpers -------------------------------------

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
OUTLINE = (28, 22, 18)


def rgb(cr, c, alpha=None):
    a = alpha if alpha is not None else (c[3] / 255 if len(c) > 3 else 1.0)
    cr.set_source_rgba(c[0] / 255, c[1] / 255, c[2] / 255, a)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def darker(c, f=0.6):
    return tuple(int(v * f) for v in c[:3])


def lighter(c, f=0.35):
    return mix(c, WHITE, f)


def path(cr, pts, close=True):
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    if close:
        cr.close_path()


def fill(cr, col, pts=None, alpha=None):
    if pts is not None:
        path(cr, pts)
    rgb(cr, col, alpha)
    cr.fill()


def stroke(cr, col, width, pts=None, close=False, alpha=None,
           cap=cairo.LINE_CAP_ROUND):
    if pts is not None:
        path(cr, pts, close)
    rgb(cr, col, alpha)
    cr.set_line_width(width)
    cr.set_line_cap(cap)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.stroke()


def solid_shape(cr, pts):
    """A path filled at whole pixels (no soft edge); the caller fills it and
    sets the antialiasing back."""
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    path(cr, pts)


def solid_fill(cr, col, pts):
    solid_shape(cr, pts)
    rgb(cr, col)
    cr.fill()
    cr.set_antialias(cairo.ANTIALIAS_DEFAULT)


def circle(cr, x, y, r):
    cr.new_sub_path()
    cr.arc(x, y, r, 0, 2 * math.pi)


def ellipse(cr, x, y, rx, ry):
    cr.save()
    cr.translate(x, y)
    cr.scale(rx, ry)
    cr.new_sub_path()
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()


def name_colour(name, salt=0):
    h = zlib.crc32((name + str(salt)).encode()) & 0xffffff
    r, g, b = (h >> 16) & 255, (h >> 8) & 255, h & 255
    return (64 + r * 3 // 4, 64 + g * 3 // 4, 64 + b * 3 // 4)


def short_label(name, n):
    """Letters standing for a graphic name: initials of its words."""
    stem = name.split(".", 1)[-1]
    words = [w for w in re.split(r"[_\s]+", stem) if w]
    if len(words) >= n:
        s = "".join(w[0] for w in words[:n])
    else:
        s = (words[0] if words else "?")[:n]
    return s.upper()


# A 5x7 pixel font of our own for letters and digits.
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
    "0": " ### |#   #|#  ##|# # #|##  #|#   #| ### ",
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


def text(cr, x, y, s, col, scale=1, shadow=None):
    """The pixel font at whole pixels, so it stays sharp when small."""
    x, y = int(round(x)), int(round(y))
    for ch in s.upper():
        glyph = FONT.get(ch)
        if glyph:
            for dx, dy, c in ((1, 1, shadow), (0, 0, col)):
                if c is None:
                    continue
                for gy, row in enumerate(glyph):
                    for gx, bit in enumerate(row):
                        if bit == "#":
                            cr.rectangle(x + gx * scale + dx, y + gy * scale + dy,
                                         scale, scale)
                rgb(cr, c)
                cr.fill()
        x += 6 * scale


# ---- sheets and their spec files --------------------------------------------

class Sheet:
    """A grid of equal cells; each cell is drawn by a function of a Cairo
    context and named by one or more tags."""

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
        img = cairo.ImageSurface(cairo.FORMAT_ARGB32, cols * self.cw,
                                 rows * self.ch)
        cr = cairo.Context(img)
        entries = []
        for i, (tags, draw) in enumerate(self.cells):
            r, c = divmod(i, self.columns)
            cr.save()
            cr.translate(c * self.cw, r * self.ch)
            cr.rectangle(0, 0, self.cw, self.ch)
            cr.clip()
            cr.new_path()
            draw(cr)
            cr.restore()
            for t in tags:
                entries.append((r, c, t))
        base = "%s/%s" % (tileset, self.name)
        img.write_to_png(os.path.join(data_dir, base + ".png"))
        lines = ["; Drawn by scripts/make-tilesets.py; do not edit.", "",
                 "[spec]", 'options = "+spec2"', "", "[info]",
                 'artists = "zyr developers (generated)"', "", "[file]",
                 'gfx = "%s"' % base, "", "[grid_main]", "x_top_left = 0",
                 "y_top_left = 0", "dx = %d" % self.cw, "dy = %d" % self.ch,
                 "pixel_border = 0", "", 'tiles = { "row", "column", "tag"']
        for r, c, t in entries:
            lines.append('  %d, %d, "%s"' % (r, c, t))
        lines.append("}")
        with open(os.path.join(data_dir, base + ".spec"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return base + ".spec"


def nsew(i):
    return "n%ds%de%dw%d" % (i & 1, (i >> 1) & 1, (i >> 2) & 1, (i >> 3) & 1)


DIRS = ["nw", "n", "ne", "w", "e", "sw", "s", "se"]
DIR_VEC = {"nw": (-1, -1), "n": (0, -1), "ne": (1, -1), "w": (-1, 0),
           "e": (1, 0), "sw": (-1, 1), "s": (0, 1), "se": (1, 1)}
SIDE_VEC = {"n": (0, -1), "s": (0, 1), "e": (1, 0), "w": (-1, 0)}


class Geometry:
    def __init__(self, iso, w, h):
        self.iso, self.w, self.h = iso, w, h

    def tile_shape(self, inset=0.0):
        w, h = self.w, self.h
        if self.iso:
            k = inset
            return [(w / 2, k / 2), (w - k, h / 2), (w / 2, h - k / 2),
                    (k, h / 2)]
        return [(inset, inset), (w - inset, inset), (w - inset, h - inset),
                (inset, h - inset)]

    def to_screen(self, dx, dy):
        """A unit step of a map direction, from the tile centre, in pixels."""
        if self.iso:
            return ((dx - dy) * self.w / 4, (dx + dy) * self.h / 4)
        return (dx * self.w / 2, dy * self.h / 2)

    def edge_point(self, side):
        """Mid-point of the tile's side towards n, s, e or w (map terms)."""
        x, y = self.to_screen(*SIDE_VEC[side])
        return (self.w / 2 + x, self.h / 2 + y)

    def point(self, u, v):
        """A point of the tile from map-aligned coordinates u (towards e)
        and v (towards s), each from -1 to 1."""
        x, y = self.to_screen(u, v)
        return (self.w / 2 + x, self.h / 2 + y)

    def clip(self, cr, inset=0.0):
        """Clips to the tile's shape at whole pixels, so that neighbouring
        tiles meet without a seam."""
        cr.set_antialias(cairo.ANTIALIAS_NONE)
        path(cr, self.tile_shape(inset))
        cr.clip()
        cr.set_antialias(cairo.ANTIALIAS_DEFAULT)


# ---- terrain ------------------------------------------------------------------

TERRAIN_BASE = {
    "t.arctic": (226, 236, 246),
    "t.desert": (224, 194, 118),
    "t.forest": (70, 120, 52),
    "t.grassland": (98, 168, 62),
    "t.hills": (150, 142, 82),
    "t.jungle": (40, 112, 56),
    "t.mountains": (132, 122, 108),
    "t.ocean": (38, 84, 168),
    "t.plains": (172, 170, 82),
    "t.river": (98, 168, 62),
    "t.swamp": (82, 102, 72),
    "t.tundra": (142, 150, 124),
}
WATER = (38, 84, 168)
SHALLOW = (62, 128, 196)
SAND = (222, 204, 150)
FOAM = (230, 240, 250)
RIVER = (56, 118, 204)


def seeded(*parts):
    return random.Random(zlib.crc32("/".join(map(str, parts)).encode()))


def scatter(rnd, n, lim=0.9):
    """n points spread over the tile in map-aligned coordinates."""
    pts = []
    side = max(1, int(math.ceil(math.sqrt(n))))
    for i in range(side):
        for j in range(side):
            u = -lim + (2 * lim) * (i + rnd.random()) / side
            v = -lim + (2 * lim) * (j + rnd.random()) / side
            pts.append((u, v))
    rnd.shuffle(pts)
    return pts[:n]


def shade_tile(cr, geo, base):
    """The tile's ground: its colour, lit a little from the upper left."""
    w, h = geo.w, geo.h
    g = cairo.LinearGradient(0, 0, w, h)
    g.add_color_stop_rgb(0, *[v / 255 for v in lighter(base, 0.05)])
    g.add_color_stop_rgb(1, *[v / 255 for v in darker(base, 0.96)])
    solid_shape(cr, geo.tile_shape())
    cr.set_source(g)
    cr.fill()
    cr.set_antialias(cairo.ANTIALIAS_DEFAULT)


def terrain_texture(cr, geo, t, rnd):
    s = geo.h / 32.0
    base = TERRAIN_BASE[t]
    if t in ("t.grassland", "t.river"):
        for u, v in scatter(rnd, 36):
            x, y = geo.point(u, v)
            col = darker(base, 0.78) if rnd.random() < 0.6 else lighter(base, 0.2)
            stroke(cr, col, 1.0, [(x - 1.5 * s, y + 1.5 * s), (x - 2 * s, y - 1.5 * s)])
            stroke(cr, col, 1.0, [(x + 0.5 * s, y + 1.5 * s), (x + 1.5 * s, y - 1.8 * s)])
    elif t == "t.plains":
        for u, v in scatter(rnd, 16):
            x, y = geo.point(u, v)
            stroke(cr, (200, 190, 100), 1.2, [(x - 4 * s, y), (x + 4 * s, y - 1 * s)])
            stroke(cr, darker(base, 0.8), 1.0, [(x - 3 * s, y + 2 * s), (x + 3 * s, y + 1 * s)])
        for u, v in scatter(rnd, 10):
            x, y = geo.point(u, v)
            circle(cr, x, y, 0.9 * s)
            fill(cr, (230, 210, 90))
    elif t == "t.desert":
        for u, v in scatter(rnd, 7, 0.75):
            x, y = geo.point(u, v)
            cr.move_to(x - 7 * s, y + 1 * s)
            cr.curve_to(x - 3 * s, y - 3 * s, x + 2 * s, y - 3 * s, x + 7 * s, y + 1 * s)
            stroke(cr, (246, 226, 160), 1.4)
            cr.move_to(x - 6 * s, y + 2.2 * s)
            cr.curve_to(x - 2 * s, y - 1 * s, x + 2 * s, y - 1 * s, x + 6 * s, y + 2.2 * s)
            stroke(cr, (186, 150, 84), 1.0)
        for u, v in scatter(rnd, 6):
            x, y = geo.point(u, v)
            circle(cr, x, y, 0.8 * s)
            fill(cr, (150, 120, 80))
    elif t == "t.tundra":
        for u, v in scatter(rnd, 12):
            x, y = geo.point(u, v)
            ellipse(cr, x, y, 4 * s, 2 * s)
            fill(cr, (118, 130, 100) if rnd.random() < 0.5 else (170, 172, 150))
        for u, v in scatter(rnd, 16):
            x, y = geo.point(u, v)
            circle(cr, x, y, 0.7 * s)
            fill(cr, (240, 244, 246))
    elif t == "t.arctic":
        for u, v in scatter(rnd, 6, 0.8):
            x, y = geo.point(u, v)
            ellipse(cr, x, y, 7 * s, 3 * s)
            fill(cr, (200, 220, 240))
        for u, v in scatter(rnd, 5, 0.8):
            x, y = geo.point(u, v)
            stroke(cr, (150, 186, 220), 1.0,
                   [(x - 5 * s, y - 1 * s), (x - 1 * s, y + 1 * s), (x + 2 * s, y - 1 * s),
                    (x + 6 * s, y + 1 * s)])
    elif t == "t.swamp":
        for u, v in scatter(rnd, 7, 0.75):
            x, y = geo.point(u, v)
            ellipse(cr, x, y, 5 * s, 2.2 * s)
            fill(cr, (52, 84, 96))
            ellipse(cr, x - 1 * s, y - 0.5 * s, 3 * s, 1 * s)
            fill(cr, (86, 126, 136))
        for u, v in scatter(rnd, 14):
            x, y = geo.point(u, v)
            for dx in (-1.2, 0, 1.2):
                stroke(cr, (120, 150, 70), 0.9,
                       [(x + dx * s, y + 1.5 * s), (x + dx * 1.6 * s, y - 3 * s)])
    elif t == "t.jungle":
        for u, v in sorted(scatter(rnd, 30, 0.95), key=lambda p: p[0] + p[1]):
            x, y = geo.point(u, v)
            r = (2.4 + rnd.random() * 1.6) * s
            circle(cr, x, y, r + 0.6)
            fill(cr, (16, 62, 30))
            circle(cr, x, y, r)
            fill(cr, (30 + rnd.randint(0, 30), 120 + rnd.randint(0, 40), 50))
            circle(cr, x - r * 0.35, y - r * 0.35, r * 0.45)
            fill(cr, (110, 180, 80))
        for u, v in scatter(rnd, 4, 0.6):
            x, y = geo.point(u, v)
            circle(cr, x, y, 0.9 * s)
            fill(cr, (230, 70, 70))
    elif t == "t.forest":
        for u, v in scatter(rnd, 20):
            x, y = geo.point(u, v)
            ellipse(cr, x, y, 3 * s, 1.4 * s)
            fill(cr, (50, 92, 40))
    elif t == "t.hills":
        for u, v in scatter(rnd, 14):
            x, y = geo.point(u, v)
            stroke(cr, (120, 110, 62), 1.0, [(x - 3 * s, y), (x + 3 * s, y)])
    elif t == "t.mountains":
        for u, v in scatter(rnd, 14):
            x, y = geo.point(u, v)
            path(cr, [(x - 2 * s, y + 1 * s), (x, y - 1.5 * s), (x + 2.5 * s, y + 1 * s)])
            fill(cr, (104, 96, 86))


def water(cr, geo, rnd, pts=None):
    """Open water with a few faint wave crests."""
    solid_shape(cr, pts or geo.tile_shape())
    rgb(cr, WATER)
    cr.fill()
    cr.set_antialias(cairo.ANTIALIAS_DEFAULT)
    s = geo.h / 32.0
    for u, v in scatter(rnd, 4, 0.7):
        if rnd.random() < 0.5:
            continue
        x, y = geo.point(u, v)
        cr.move_to(x - 3 * s, y)
        cr.curve_to(x - 1.5 * s, y - 1.5 * s, x + 0.5 * s, y - 1.5 * s, x + 2.5 * s, y)
        stroke(cr, (74, 120, 196), 1.0)


def draw_terrain_tile(geo, t, bits=None):
    """One terrain tile; in the overhead set bits tells on which sides the
    same terrain goes on (n 1, s 2, e 4, w 8)."""
    def draw(cr):
        rnd = seeded(t, geo.iso, bits)
        cr.save()
        geo.clip(cr)
        if t == "t.ocean":
            water(cr, geo, rnd)
            if bits is not None:
                overhead_shores(cr, geo, bits)
        else:
            shade_tile(cr, geo, TERRAIN_BASE.get(t, name_colour(t)))
            terrain_texture(cr, geo, t, rnd)
            if not geo.iso:
                overhead_feature(cr, geo, t, rnd, bits)
                if t == "t.river":
                    river_spokes(cr, geo, bits, 4.5)
                else:
                    overhead_edges(cr, geo, bits)
        cr.restore()
    return draw


def overhead_edges(cr, geo, bits):
    """A soft darker rim where another terrain begins."""
    w, h = geo.w, geo.h
    for b, side in enumerate("nsew"):
        if bits & (1 << b):
            continue
        if side == "n":
            g = cairo.LinearGradient(0, 0, 0, 4)
        elif side == "s":
            g = cairo.LinearGradient(0, h, 0, h - 4)
        elif side == "w":
            g = cairo.LinearGradient(0, 0, 4, 0)
        else:
            g = cairo.LinearGradient(w, 0, w - 4, 0)
        g.add_color_stop_rgba(0, 0, 0, 0, 0.28)
        g.add_color_stop_rgba(1, 0, 0, 0, 0)
        cr.rectangle(0, 0, w, h)
        cr.set_source(g)
        cr.fill()


def overhead_shores(cr, geo, bits):
    w, h = geo.w, geo.h
    for b, side in enumerate("nsew"):
        if bits & (1 << b):
            continue
        rect = {"n": (0, 0, w, 4), "s": (0, h - 4, w, 4), "w": (0, 0, 4, h),
                "e": (w - 4, 0, 4, h)}[side]
        cr.rectangle(*rect)
        rgb(cr, SAND)
        cr.fill()
        line = {"n": [(0, 4.5), (w, 4.5)], "s": [(0, h - 4.5), (w, h - 4.5)],
                "w": [(4.5, 0), (4.5, h)], "e": [(w - 4.5, 0), (w - 4.5, h)]}[side]
        stroke(cr, FOAM, 1.2, line, alpha=0.8)


def tree(cr, x, y, s, kind, rnd):
    if kind == "conifer":
        stroke(cr, (80, 52, 30), 1.4 * s, [(x, y), (x, y - 2 * s)])
        for k, (wd, top) in enumerate(((3.6, 5.5), (2.8, 8.0), (2.0, 10.0))):
            pts = [(x - wd * s, y - (1.5 + k * 2.5) * s), (x, y - top * s),
                   (x + wd * s, y - (1.5 + k * 2.5) * s)]
            fill(cr, (14, 52, 26), pts)
            fill(cr, (30, 96, 44), [(p[0] * 0.85 + x * 0.15, p[1]) for p in pts])
    else:
        stroke(cr, (90, 60, 34), 1.4 * s, [(x, y), (x, y - 3 * s)])
        circle(cr, x, y - 5 * s, 3.6 * s)
        fill(cr, (20, 66, 24))
        circle(cr, x - 0.5 * s, y - 5.4 * s, 3 * s)
        fill(cr, (58, 130, 48))
        circle(cr, x - 1.4 * s, y - 6.4 * s, 1.3 * s)
        fill(cr, (110, 170, 80))


def hill(cr, x, y, s, r):
    cr.move_to(x - r * s, y)
    cr.curve_to(x - r * 0.7 * s, y - r * 0.8 * s, x + r * 0.7 * s, y - r * 0.8 * s,
                x + r * s, y)
    cr.close_path()
    g = cairo.LinearGradient(x - r * s, y - r * s, x + r * s, y)
    g.add_color_stop_rgb(0, 0.78, 0.74, 0.46)
    g.add_color_stop_rgb(1, 0.42, 0.38, 0.2)
    cr.set_source(g)
    cr.fill_preserve()
    stroke(cr, (90, 80, 44), 0.8)


def peak(cr, x, y, s, r, rnd):
    top = (x + (rnd.random() - 0.5) * r * 0.3 * s, y - r * 1.3 * s)
    left, right = (x - r * s, y), (x + r * s, y)
    fill(cr, (150, 140, 126), [left, top, (x, y)])
    fill(cr, (92, 84, 76), [(x, y), top, right])
    snow = [(top[0] - r * 0.35 * s, top[1] + r * 0.45 * s), top,
            (top[0] + r * 0.35 * s, top[1] + r * 0.45 * s),
            (top[0] + r * 0.1 * s, top[1] + r * 0.35 * s),
            (top[0] - r * 0.1 * s, top[1] + r * 0.5 * s)]
    fill(cr, (246, 248, 252), snow)
    stroke(cr, (60, 54, 50), 0.8, [left, top, right])


def overlay_points(rnd, bits, n, near=0.45, far=0.92):
    """Points of a feature that reaches out only towards the sides whose
    neighbour has the same feature."""
    out = []
    lim = {"n": near, "s": near, "e": near, "w": near}
    for b, side in enumerate("nsew"):
        if bits & (1 << b):
            lim[side] = far
    for u, v in scatter(rnd, n, 0.95):
        if -lim["w"] <= u <= lim["e"] and -lim["n"] <= v <= lim["s"]:
            out.append((u, v))
    return out


def draw_feature(cr, geo, kind, bits, rnd):
    s = geo.h / 32.0
    if kind == "forest":
        pts = overlay_points(rnd, bits, 42, 0.55, 0.98)
        for u, v in sorted(pts, key=lambda p: geo.point(*p)[1]):
            x, y = geo.point(u, v)
            tree(cr, x, y + 3 * s, s * 0.95, "conifer" if rnd.random() < 0.55
                 else "leaf", rnd)
    elif kind == "hill":
        pts = overlay_points(rnd, bits, 12, 0.4, 0.85)
        for u, v in sorted(pts, key=lambda p: geo.point(*p)[1]):
            x, y = geo.point(u, v)
            hill(cr, x, y + 3 * s, s, 8 + rnd.random() * 3)
    elif kind == "mountain":
        pts = overlay_points(rnd, bits, 12, 0.4, 0.85)
        for u, v in sorted(pts, key=lambda p: geo.point(*p)[1]):
            x, y = geo.point(u, v)
            peak(cr, x, y + 4 * s, s, 8.5 + rnd.random() * 4, rnd)


def overhead_feature(cr, geo, t, rnd, bits):
    kind = {"t.forest": "forest", "t.hills": "hill",
            "t.mountains": "mountain"}.get(t)
    if kind:
        draw_feature(cr, geo, kind, bits if bits is not None else 0, rnd)


def draw_iso_feature(geo, kind, bits):
    def draw(cr):
        rnd = seeded(kind, bits)
        cr.save()
        geo.clip(cr)
        draw_feature(cr, geo, kind, bits, rnd)
        cr.restore()
    return draw


def river_spokes(cr, geo, bits, width, outlet=None):
    cx, cy = geo.w / 2, geo.h / 2
    sides = [side for b, side in enumerate("nsew") if bits & (1 << b)]
    for col, wd in ((darker(RIVER, 0.6), width + 1.6), (RIVER, width),
                    ((120, 180, 240), width * 0.35)):
        for side in sides:
            ex, ey = geo.edge_point(side)
            mx, my = (cx + ex) / 2, (cy + ey) / 2
            ox, oy = (ey - cy) * 0.18, -(ex - cx) * 0.18
            cr.move_to(cx, cy)
            cr.curve_to(mx + ox, my + oy, mx - ox, my - oy, ex, ey)
            stroke(cr, col, wd)
        if not sides:
            ellipse(cr, cx, cy, width * 1.2, width * 0.8)
            fill(cr, col)
        else:
            circle(cr, cx, cy, wd / 2)
            fill(cr, col)


def dither_mask(geo):
    """Where a neighbour's ground shows through: a band along the outer
    edges only, thinning inwards (4x4 ordered dither)."""
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    w, h = geo.w, geo.h

    def draw(cr):
        for y in range(h):
            for x in range(w):
                # distance from the diamond's edge, 0 at the edge, 1 inside
                d = 1 - (abs(x + 0.5 - w / 2) / (w / 2) + abs(y + 0.5 - h / 2) / (h / 2))
                if d < 0:
                    continue
                k = 1 - d / 0.34
                if k > (bayer[y % 4][x % 4] + 0.5) / 16:
                    cr.rectangle(x, y, 1, 1)
        rgb(cr, BLACK)
        cr.fill()
    return draw


def coast_corner(geo, corner, value):
    """A quarter of an ocean tile (a small diamond W/2 by H/2) with a shore
    where land is: value bit 1 the side one step counter-clockwise, 2 the
    corner itself, 4 the side one step clockwise."""
    w, h = geo.w / 2, geo.h / 2
    top, right, bottom, left = (w / 2, 0), (w, h / 2), (w / 2, h), (0, h / 2)
    # outer vertex and the two outer sides (ccw side, cw side)
    sides = {"u": (top, (left, top), (top, right)),
             "d": (bottom, (right, bottom), (bottom, left)),
             "l": (left, (bottom, left), (left, top)),
             "r": (right, (top, right), (right, bottom))}[corner]
    vertex, ccw, cw = sides
    sub = Geometry(True, w, h)

    def draw(cr):
        rnd = seeded("coast", corner, value)
        pts = [top, right, bottom, left]
        cr.set_antialias(cairo.ANTIALIAS_NONE)
        path(cr, pts)
        cr.clip()
        cr.set_antialias(cairo.ANTIALIAS_DEFAULT)
        water(cr, sub, rnd, pts)
        centre = (w / 2, h / 2)

        def band(a, b):
            ia = (a[0] + (centre[0] - a[0]) * 0.42, a[1] + (centre[1] - a[1]) * 0.42)
            ib = (b[0] + (centre[0] - b[0]) * 0.42, b[1] + (centre[1] - b[1]) * 0.42)
            fill(cr, SHALLOW, [a, b, ib, ia], alpha=0.9)
            ja = (a[0] + (centre[0] - a[0]) * 0.22, a[1] + (centre[1] - a[1]) * 0.22)
            jb = (b[0] + (centre[0] - b[0]) * 0.22, b[1] + (centre[1] - b[1]) * 0.22)
            fill(cr, SAND, [a, b, jb, ja])
            stroke(cr, FOAM, 1.0, [ja, jb], alpha=0.9)

        if value & 1:
            band(*ccw)
        if value & 4:
            band(*cw)
        if value & 2:
            vx, vy = vertex
            ellipse(cr, vx, vy, w * 0.2, h * 0.2)
            fill(cr, SAND)
    return draw


# ---- resources: small icons of the thing itself -------------------------------

def res_fish(cr):
    cr.move_to(2, 10)
    cr.curve_to(6, 3, 13, 3, 16, 10)
    cr.curve_to(13, 17, 6, 17, 2, 10)
    fill(cr, (160, 190, 210))
    fill(cr, (120, 150, 176), [(15, 10), (20, 5), (20, 15)])
    circle(cr, 5.5, 9, 1.1)
    fill(cr, BLACK)
    stroke(cr, (90, 120, 150), 0.8, [(8, 7), (9, 10), (8, 13)])


def res_whales(cr):
    cr.move_to(1, 14)
    cr.curve_to(2, 6, 12, 5, 15, 12)
    cr.line_to(1, 14)
    fill(cr, (60, 70, 96))
    fill(cr, (60, 70, 96), [(14, 12), (19, 7), (17, 11), (20, 12), (15, 13)])
    stroke(cr, (200, 230, 250), 1.0, [(5, 6), (4, 2)])
    stroke(cr, (200, 230, 250), 1.0, [(5, 6), (7, 2)])


def res_seals(cr):
    ellipse(cr, 9, 13, 7, 4)
    fill(cr, (120, 118, 116))
    ellipse(cr, 14, 7, 3, 3.6)
    fill(cr, (120, 118, 116))
    fill(cr, (96, 94, 92), [(3, 15), (0, 18), (5, 17)])
    circle(cr, 15, 6, 0.8)
    fill(cr, BLACK)


def res_gem(colour, sparkle):
    def f(cr):
        pts = [(4, 7), (8, 3), (14, 3), (18, 7), (11, 18)]
        fill(cr, colour, pts)
        fill(cr, lighter(colour, 0.5), [(4, 7), (8, 3), (11, 7)])
        stroke(cr, darker(colour, 0.5), 0.8, pts, close=True)
        stroke(cr, darker(colour, 0.7), 0.6, [(4, 7), (18, 7)])
        for x, y, c in sparkle:
            circle(cr, x, y, 1.0)
            fill(cr, c)
    return f


def res_spring(cr):
    cr.move_to(10, 2)
    cr.curve_to(14, 8, 16, 11, 16, 13)
    cr.arc(10, 13, 6, 0, math.pi)
    cr.curve_to(4, 11, 6, 8, 10, 2)
    fill(cr, (70, 150, 230))
    ellipse(cr, 8, 12, 1.5, 2.5)
    fill(cr, (200, 230, 255))


def res_natron(cr):
    """A crust of white salt crystals."""
    fill(cr, (200, 190, 170), [(1, 18), (19, 18), (17, 15), (3, 15)])
    for x, h, lean in ((4, 9, -2), (8, 14, -1), (12, 12, 1), (16, 8, 2)):
        pts = [(x - 1.6, 16), (x + lean - 0.6, 16 - h), (x + lean + 0.6, 17 - h), (x + 1.6, 16)]
        fill(cr, (246, 244, 236), pts)
        stroke(cr, (150, 144, 130), 0.7, pts, close=True)


def res_deer(cr):
    ellipse(cr, 10, 12, 3.5, 5)
    fill(cr, (150, 96, 52))
    for sgn in (-1, 1):
        stroke(cr, (90, 60, 36), 1.2, [(10 + sgn * 2, 8), (10 + sgn * 6, 2)])
        stroke(cr, (90, 60, 36), 1.0, [(10 + sgn * 4, 5), (10 + sgn * 7, 6)])
        stroke(cr, (90, 60, 36), 1.0, [(10 + sgn * 5, 3.5), (10 + sgn * 4, 0.5)])
    circle(cr, 10, 16, 1.2)
    fill(cr, BLACK)


def res_heartwood(cr):
    fill(cr, (130, 84, 44), [(2, 8), (14, 4), (18, 12), (6, 16)])
    ellipse(cr, 16, 8, 3.2, 4.4)
    fill(cr, (214, 170, 110))
    ellipse(cr, 16, 8, 1.6, 2.2)
    fill(cr, (160, 90, 50))


def res_flax(cr):
    for x in (5, 10, 15):
        stroke(cr, (80, 140, 60), 1.0, [(10, 19), (x, 6)])
        for dx, dy in ((-1.5, 0), (1.5, 0), (0, -1.5), (0, 1.5)):
            circle(cr, x + dx, 5 + dy, 1.2)
        fill(cr, (110, 140, 240))


def res_honey(cr):
    for cx, cy in ((7, 8), (13, 8), (10, 13.2)):
        pts = [(cx + 3.4 * math.cos(a * math.pi / 3), cy + 3.4 * math.sin(a * math.pi / 3))
               for a in range(6)]
        fill(cr, (236, 176, 30), pts)
        stroke(cr, (150, 96, 10), 0.8, pts, close=True)


def res_ingot(colour):
    def f(cr):
        for dy in (0, -5):
            pts = [(3, 16 + dy), (17, 16 + dy), (15, 11 + dy), (5, 11 + dy)]
            fill(cr, colour, pts)
            fill(cr, lighter(colour, 0.45), [(5, 11 + dy), (15, 11 + dy), (14, 12.5 + dy),
                                            (6, 12.5 + dy)])
            stroke(cr, darker(colour, 0.5), 0.8, pts, close=True)
    return f


def res_gold(cr):
    res_ingot((230, 186, 40))(cr)
    circle(cr, 17, 4, 1.2)
    fill(cr, WHITE)


def res_iron(cr):
    for x, y, r in ((6, 13, 4), (13, 14, 3.5), (10, 8, 3.4)):
        circle(cr, x, y, r)
        fill(cr, (70, 66, 66))
        circle(cr, x - 1, y - 1, r * 0.4)
        fill(cr, (170, 90, 60))


def res_vines(cr):
    for x, y in ((8, 8), (12, 8), (10, 11), (6, 11), (14, 11), (8, 14), (12, 14), (10, 17)):
        circle(cr, x, y, 2.1)
        fill(cr, (110, 40, 130))
        circle(cr, x - 0.6, y - 0.6, 0.7)
        fill(cr, (200, 150, 220))
    fill(cr, (70, 140, 50), [(10, 5), (16, 1), (18, 5)])
    stroke(cr, (80, 60, 30), 1.0, [(10, 6), (10, 2)])


def res_spice(cr):
    cr.move_to(4, 4)
    cr.curve_to(8, 6, 16, 8, 17, 17)
    cr.curve_to(12, 14, 5, 10, 4, 4)
    fill(cr, (210, 40, 30))
    stroke(cr, (60, 130, 40), 1.6, [(4, 4), (2, 1)])


def res_fruit(cr):
    for x, y in ((7, 12), (13, 13)):
        circle(cr, x, y, 4.5)
        fill(cr, (240, 140, 30))
        circle(cr, x - 1.5, y - 1.5, 1.2)
        fill(cr, (255, 220, 150))
    fill(cr, (60, 150, 50), [(9, 7), (12, 2), (15, 5)])


def res_horses(cr):
    pts = [(6, 19), (7, 11), (5, 8), (9, 3), (12, 1), (13, 4), (17, 8), (16, 10),
           (12, 9), (13, 19)]
    fill(cr, (150, 96, 56), pts)
    stroke(cr, (60, 36, 20), 2.0, [(9, 3), (6, 11), (7, 17)])
    circle(cr, 13, 6, 0.9)
    fill(cr, BLACK)


def res_bison(cr):
    cr.move_to(2, 16)
    cr.curve_to(2, 6, 10, 3, 14, 8)
    cr.line_to(18, 10)
    cr.line_to(17, 15)
    cr.line_to(14, 14)
    cr.line_to(13, 18)
    cr.line_to(4, 18)
    cr.close_path()
    fill(cr, (84, 58, 40))
    ellipse(cr, 8, 8, 5, 4)
    fill(cr, (120, 86, 56))
    stroke(cr, (230, 220, 200), 1.0, [(16, 9), (17, 7)])


def res_eels(cr):
    cr.move_to(2, 12)
    cr.curve_to(6, 4, 9, 20, 13, 10)
    cr.curve_to(15, 6, 17, 8, 19, 7)
    stroke(cr, (70, 90, 60), 3.0)
    circle(cr, 18.5, 7, 0.7)
    fill(cr, WHITE)


def res_silt(cr):
    for k, col in enumerate(((170, 130, 80), (140, 104, 66), (196, 160, 110))):
        cr.move_to(1, 18 - k * 4)
        cr.curve_to(6, 12 - k * 4, 14, 12 - k * 4, 19, 18 - k * 4)
        cr.line_to(19, 19)
        cr.line_to(1, 19)
        cr.close_path()
        fill(cr, col)


def res_peat(cr):
    for x, y in ((2, 12), (10, 12), (6, 6)):
        cr.rectangle(x, y, 8, 5)
        fill(cr, (72, 48, 30))
        cr.rectangle(x + 0.5, y + 0.5, 7, 1.2)
        fill(cr, (110, 80, 50))


def res_herbs(cr):
    stroke(cr, (60, 110, 40), 1.2, [(10, 19), (10, 4)])
    for y, sgn in ((6, -1), (9, 1), (12, -1), (15, 1)):
        ellipse(cr, 10 + sgn * 3.5, y, 3.2, 1.6)
        fill(cr, (90, 170, 70))


def res_caribou(cr):
    pts = [(3, 12), (5, 9), (13, 9), (15, 7), (17, 8), (17, 11), (14, 12), (14, 18),
           (12, 18), (11, 13), (7, 13), (6, 18), (4, 18)]
    fill(cr, (170, 150, 120), pts)
    for sgn in (-1, 1):
        stroke(cr, (110, 90, 60), 0.9, [(15.5, 7), (15.5 + sgn * 3, 2), (15.5 + sgn * 1, 0.5)])
        stroke(cr, (110, 90, 60), 0.9, [(15.5 + sgn * 1.5, 4.5), (15.5 + sgn * 4, 4)])


def res_furs(cr):
    pts = [(10, 2), (13, 5), (18, 4), (16, 9), (18, 17), (13, 15), (10, 19), (7, 15),
           (2, 17), (4, 9), (2, 4), (7, 5)]
    fill(cr, (190, 110, 50), pts)
    stroke(cr, (110, 60, 20), 0.8, pts, close=True)
    ellipse(cr, 10, 10, 3, 4.5)
    fill(cr, (226, 170, 110))


def res_tin(cr):
    res_ingot((176, 184, 190))(cr)


RESOURCES = {
    "ts.fish": res_fish, "ts.whales": res_whales, "ts.seals": res_seals,
    "ts.opal": res_gem((220, 230, 240), [(8, 8, (240, 120, 160)), (13, 10, (100, 220, 160)),
                                          (11, 6, (120, 160, 250))]),
    "ts.spring": res_spring, "ts.natron": res_natron, "ts.deer": res_deer,
    "ts.heartwood": res_heartwood, "ts.flax": res_flax, "ts.honey": res_honey,
    "ts.tin": res_tin, "ts.vines": res_vines, "ts.spice": res_spice,
    "ts.fruit": res_fruit, "ts.gold": res_gold, "ts.iron": res_iron,
    "ts.horses": res_horses, "ts.bison": res_bison, "ts.eels": res_eels,
    "ts.silt": res_silt, "ts.peat": res_peat, "ts.herbs": res_herbs,
    "ts.caribou": res_caribou, "ts.furs": res_furs,
}


def draw_resource(geo, name):
    """A resource in the left corner of the tile (iso) or the lower left
    (overhead), where a unit standing on the tile leaves it visible."""
    icon = RESOURCES.get(name, res_gem(name_colour(name), []))

    def draw(cr):
        if geo.iso:
            ox, oy, sc = 7, 6, 1.0
        else:
            ox, oy, sc = 1, 15, 0.7
        cr.save()
        cr.translate(ox, oy)
        cr.scale(sc, sc)
        # a dark halo keeps the icon readable on any ground
        cr.push_group()
        icon(cr)
        pat = cr.pop_group()
        for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            cr.save()
            cr.translate(dx * 1.1, dy * 1.1)
            cr.set_source_rgba(0.1, 0.08, 0.06, 0.8)
            cr.mask(pat)
            cr.restore()
        cr.set_source(pat)
        cr.paint()
        cr.restore()
    return draw


# ---- what is built on the land ---------------------------------------------

ROAD = (150, 112, 66)
ROAD_EDGE = (96, 70, 40)


def draw_road(geo, dirs, rail=False):
    def draw(cr):
        cx, cy = geo.w / 2, geo.h / 2
        s = geo.h / 32.0
        ends = []
        for d in dirs:
            x, y = geo.to_screen(*DIR_VEC[d])
            ends.append((cx + 2 * x, cy + 2 * y))
        if rail:
            for (ex, ey) in ends:
                n = int(math.hypot(ex - cx, ey - cy) / (3.2 * s))
                ux, uy = (ex - cx), (ey - cy)
                ln = math.hypot(ux, uy) or 1
                px, py = -uy / ln * 3 * s, ux / ln * 3 * s
                for k in range(n + 1):
                    t = k / max(n, 1)
                    x, y = cx + ux * t, cy + uy * t
                    stroke(cr, (92, 64, 40), 1.4 * s, [(x - px, y - py), (x + px, y + py)])
                for sgn in (-1, 1):
                    stroke(cr, (60, 60, 66), 1.2 * s,
                           [(cx + sgn * px * 0.6, cy + sgn * py * 0.6),
                            (ex + sgn * px * 0.6, ey + sgn * py * 0.6)])
            if not ends:
                cr.rectangle(cx - 4 * s, cy - 2.5 * s, 8 * s, 5 * s)
                fill(cr, (60, 60, 66))
                cr.rectangle(cx - 3 * s, cy - 1.5 * s, 6 * s, 3 * s)
                fill(cr, (160, 160, 170))
        else:
            for col, wd in ((ROAD_EDGE, 5.0 * s), (ROAD, 3.4 * s)):
                for (ex, ey) in ends:
                    stroke(cr, col, wd, [(cx, cy), (ex, ey)])
                circle(cr, cx, cy, wd / 2 if ends else wd)
                fill(cr, col)
    return draw


def field_plots(cr, geo, rnd, farmland):
    s = geo.h / 32.0
    cr.save()
    geo.clip(cr, 3)
    for i in range(-3, 4):
        for j in range(-3, 4):
            u0, v0 = i / 3.5, j / 3.5
            pts = [geo.point(u0 - 0.13, v0 - 0.13), geo.point(u0 + 0.13, v0 - 0.13),
                   geo.point(u0 + 0.13, v0 + 0.13), geo.point(u0 - 0.13, v0 + 0.13)]
            if farmland:
                col = [(214, 184, 80), (196, 160, 64), (170, 150, 60)][(i + j) % 3]
            else:
                col = [(120, 176, 70), (140, 190, 80)][(i + j) % 2]
            fill(cr, col, pts, alpha=0.92)
            if farmland:
                a, b = geo.point(u0 - 0.12, v0), geo.point(u0 + 0.12, v0)
                stroke(cr, (140, 110, 40), 0.7 * s, [a, b])
    cr.restore()


def draw_irrigation(geo, bits, farmland):
    def draw(cr):
        rnd = seeded("irr", bits, farmland, geo.iso)
        field_plots(cr, geo, rnd, farmland)
        s = geo.h / 32.0
        cx, cy = geo.w / 2, geo.h / 2
        cr.save()
        geo.clip(cr)
        for u in (-0.5, 0.5):
            stroke(cr, (70, 150, 220), 1.2 * s, [geo.point(u, -0.8), geo.point(u, 0.8)])
        for b, side in enumerate("nsew"):
            if bits & (1 << b):
                stroke(cr, (50, 120, 210), 1.8 * s, [(cx, cy), geo.edge_point(side)])
        cr.restore()
    return draw


def draw_mine(geo, oil):
    def draw(cr):
        s = geo.h / 32.0
        x, y = geo.w / 2 + 8 * s, geo.h / 2 + 2 * s
        if oil:
            stroke(cr, (40, 40, 44), 1.4 * s, [(x - 5 * s, y + 3 * s), (x, y - 14 * s),
                                               (x + 5 * s, y + 3 * s)])
            for k in range(1, 4):
                yy = y + 3 * s - k * 4 * s
                stroke(cr, (40, 40, 44), 0.9 * s,
                       [(x - 5 * s * (1 - k / 4.5), yy), (x + 5 * s * (1 - k / 4.5), yy)])
            ellipse(cr, x, y + 3.5 * s, 5 * s, 1.6 * s)
            fill(cr, (20, 20, 20))
        else:
            fill(cr, (110, 90, 60), [(x - 7 * s, y + 3 * s), (x - 3 * s, y - 6 * s),
                                     (x + 4 * s, y - 6 * s), (x + 7 * s, y + 3 * s)])
            cr.rectangle(x - 3 * s, y - 4 * s, 6 * s, 7 * s)
            fill(cr, (20, 16, 14))
            stroke(cr, (170, 120, 60), 1.4 * s, [(x - 3.5 * s, y + 3 * s), (x - 3.5 * s, y - 4.5 * s),
                                                 (x + 3.5 * s, y - 4.5 * s), (x + 3.5 * s, y + 3 * s)])
            stroke(cr, (150, 150, 160), 1.0 * s, [(x - 9 * s, y + 5 * s), (x - 2 * s, y + 2 * s)])
    return draw


def wall_ring(cr, geo, inset, part, colour=(150, 140, 124)):
    """Walls along the tile's edges: part 'back', 'front' or 'all'."""
    s = geo.h / 32.0
    pts = geo.tile_shape(inset)
    if geo.iso:
        edges = {"back": [(3, 0), (0, 1)], "front": [(1, 2), (2, 3)]}
    else:
        edges = {"back": [(0, 1)], "front": [(1, 2), (2, 3), (3, 0)]}
    sel = edges["back"] + edges["front"] if part == "all" else edges[part]
    hgt = 5 * s
    for a, b in sel:
        (x0, y0), (x1, y1) = pts[a], pts[b]
        fill(cr, colour, [(x0, y0), (x1, y1), (x1, y1 - hgt), (x0, y0 - hgt)])
        stroke(cr, darker(colour, 0.55), 0.8, [(x0, y0), (x1, y1), (x1, y1 - hgt),
                                               (x0, y0 - hgt)], close=True)
        n = max(2, int(math.hypot(x1 - x0, y1 - y0) / (4 * s)))
        for k in range(n):
            t = (k + 0.25) / n
            t2 = (k + 0.6) / n
            p0 = (x0 + (x1 - x0) * t, y0 + (y1 - y0) * t - hgt)
            p1 = (x0 + (x1 - x0) * t2, y0 + (y1 - y0) * t2 - hgt)
            fill(cr, colour, [p0, p1, (p1[0], p1[1] - 2 * s), (p0[0], p0[1] - 2 * s)])
    for i in {a for a, b in sel} | {b for a, b in sel}:
        x, y = pts[i]
        cr.rectangle(x - 2.5 * s, y - hgt - 4 * s, 5 * s, hgt + 4 * s)
        fill(cr, darker(colour, 0.85))
        cr.rectangle(x - 2.5 * s, y - hgt - 4 * s, 5 * s, 1.5 * s)
        fill(cr, darker(colour, 0.6))


def draw_fortress(geo, part):
    def draw(cr):
        wall_ring(cr, geo, 3, part)
    return draw


def draw_airbase(geo):
    def draw(cr):
        s = geo.h / 32.0
        a, b = geo.point(-0.85, 0.25), geo.point(0.85, 0.25)
        c, d = geo.point(0.85, -0.15), geo.point(-0.85, -0.15)
        fill(cr, (90, 92, 96), [a, b, c, d])
        stroke(cr, (40, 40, 44), 0.8, [a, b, c, d], close=True)
        for k in range(5):
            t0, t1 = -0.7 + k * 0.3, -0.58 + k * 0.3
            stroke(cr, (240, 240, 230), 1.0 * s, [geo.point(t0, 0.05), geo.point(t1, 0.05)])
        # a small hangar
        x, y = geo.point(0.1, -0.6)
        cr.move_to(x - 5 * s, y + 1 * s)
        cr.arc(x, y + 1 * s, 5 * s, math.pi, 0)
        fill(cr, (170, 170, 176))
    return draw


def draw_village(geo):
    def draw(cr):
        s = geo.h / 32.0
        for u, v in ((-0.2, -0.1), (0.25, 0.05), (0.0, 0.3)):
            x, y = geo.point(u, v)
            fill(cr, (120, 86, 50), [(x - 4 * s, y), (x + 4 * s, y), (x + 4 * s, y - 3 * s),
                                    (x - 4 * s, y - 3 * s)])
            fill(cr, (200, 170, 90), [(x - 5.5 * s, y - 2.5 * s), (x, y - 8 * s),
                                     (x + 5.5 * s, y - 2.5 * s)])
            cr.rectangle(x - 1 * s, y - 2.5 * s, 2 * s, 2.5 * s)
            fill(cr, (40, 26, 16))
    return draw


def draw_pollution(geo, fallout):
    def draw(cr):
        rnd = seeded("pollution", fallout, geo.iso)
        s = geo.h / 32.0
        cr.save()
        geo.clip(cr)
        for u, v in scatter(rnd, 9, 0.7):
            x, y = geo.point(u, v)
            ellipse(cr, x, y, 4 * s, 2 * s)
            if fallout:
                fill(cr, (150, 230, 40), alpha=0.55)
            else:
                fill(cr, (70, 60, 40), alpha=0.55)
        cr.restore()
        x, y = geo.w / 2, geo.h / 2
        if fallout:
            circle(cr, x, y, 5.5 * s)
            fill(cr, (250, 220, 30))
            for k in range(3):
                a = -math.pi / 2 + k * 2 * math.pi / 3
                cr.move_to(x, y)
                cr.arc(x, y, 5 * s, a - 0.5, a + 0.5)
                cr.close_path()
                fill(cr, (20, 20, 20))
            circle(cr, x, y, 1.2 * s)
            fill(cr, (20, 20, 20))
        else:
            for dx in (-4, 0, 4):
                cr.move_to(x + dx * s, y + 2 * s)
                cr.curve_to(x + (dx - 2) * s, y - 2 * s, x + (dx + 2) * s, y - 4 * s,
                            x + dx * s, y - 8 * s)
                stroke(cr, (60, 50, 36), 1.6 * s)
            for u, v in scatter(rnd, 6, 0.5):
                xx, yy = geo.point(u, v)
                circle(cr, xx, yy, 0.9 * s)
                fill(cr, (30, 24, 16))
    return draw


def draw_fog(geo):
    def draw(cr):
        for y in range(geo.h):
            for x in range(geo.w):
                if (x + y) % 2 == 0:
                    cr.rectangle(x, y, 1, 1)
        rgb(cr, (0, 0, 0, 110))
        cr.fill()
    return draw


def draw_darkness(geo, bits):
    def draw(cr):
        w, h = geo.w, geo.h
        for b, side in enumerate("nsew"):
            if not bits & (1 << b):
                continue
            if side == "n":
                g = cairo.LinearGradient(0, 0, 0, h / 2)
            elif side == "s":
                g = cairo.LinearGradient(0, h, 0, h / 2)
            elif side == "w":
                g = cairo.LinearGradient(0, 0, w / 2, 0)
            else:
                g = cairo.LinearGradient(w, 0, w / 2, 0)
            g.add_color_stop_rgba(0, 0, 0, 0, 1)
            g.add_color_stop_rgba(1, 0, 0, 0, 0)
            cr.rectangle(0, 0, w, h)
            cr.set_source(g)
            cr.fill()
    return draw


def draw_cape(geo, bits):
    """Overhead ocean: a bit of land in the corners between two ocean sides
    (NE 1, SW 2, SE 4, NW 8)."""
    def draw(cr):
        w, h = geo.w, geo.h
        for b, (x, y) in enumerate(((w, 0), (0, h), (w, h), (0, 0))):
            if bits & (1 << b):
                circle(cr, x, y, 4.5)
                fill(cr, SAND)
                circle(cr, x, y, 3)
                fill(cr, (98, 168, 62))
    return draw


def draw_outlet(geo, side):
    def draw(cr):
        cx, cy = geo.w / 2, geo.h / 2
        ex, ey = geo.edge_point(side)
        mx, my = (cx + ex * 2) / 3, (cy + ey * 2) / 3
        for col, wd in ((darker(RIVER, 0.6), 6), (RIVER, 4.4)):
            stroke(cr, col, wd, [(mx, my), (ex, ey)])
    return draw


# ---- units: each a picture of what it is --------------------------------------
#
# A unit is a list of shapes in a 100 by 100 box (ground at y 92, water
# line at y 78); they are drawn twice, first widened in a dark outline
# colour and then in their own colours, so every unit reads by its outline.

SKIN = (226, 180, 140)
CLOTH = (170, 60, 50)
WOOD = (140, 96, 56)
STEEL = (176, 182, 190)
IRON = (96, 100, 108)
KHAKI = (150, 140, 90)
OLIVE = (96, 110, 66)
NAVY = (120, 130, 146)
HULL = (110, 70, 44)
SAIL = (238, 230, 206)


class Shapes:
    def __init__(self):
        self.items = []

    def line(self, pts, w, col):
        self.items.append(("line", pts, w, col))

    def poly(self, pts, col):
        self.items.append(("poly", pts, col))

    def circ(self, x, y, r, col):
        self.items.append(("circ", (x, y, r), col))

    def ell(self, x, y, rx, ry, col):
        self.items.append(("ell", (x, y, rx, ry), col))

    def arc(self, x, y, r, a0, a1, w, col):
        self.items.append(("arc", (x, y, r, a0, a1), w, col))

    def render(self, cr, lw):
        for outline in (True, False):
            for it in self.items:
                kind = it[0]
                if kind == "line":
                    _, pts, w, col = it
                    stroke(cr, OUTLINE if outline else col, w + (2 * lw if outline else 0), pts)
                elif kind == "arc":
                    _, (x, y, r, a0, a1), w, col = it
                    cr.new_sub_path()
                    cr.arc(x, y, r, a0, a1)
                    stroke(cr, OUTLINE if outline else col, w + (2 * lw if outline else 0))
                else:
                    if kind == "poly":
                        path(cr, it[1])
                    elif kind == "circ":
                        circle(cr, *it[1])
                    else:
                        ellipse(cr, *it[1])
                    if outline:
                        rgb(cr, OUTLINE)
                        cr.fill_preserve()
                        cr.set_line_width(2 * lw)
                        cr.set_line_join(cairo.LINE_JOIN_ROUND)
                        cr.stroke()
                    else:
                        fill(cr, it[2])


def person(S, x, g=92, s=1.0, cloth=CLOTH, head=None, stance="stand", lean=0.0):
    """A standing figure facing right; returns (shoulder, hip) points."""
    hip = (x, g - 26 * s)
    shoulder = (x + lean * 8 * s, g - 46 * s)
    if stance == "walk":
        S.line([hip, (x - 8 * s, g)], 6 * s, darker(cloth, 0.7))
        S.line([hip, (x + 8 * s, g)], 6 * s, darker(cloth, 0.7))
    elif stance == "kneel":
        S.line([hip, (x + 10 * s, g - 12 * s), (x + 10 * s, g)], 6 * s, darker(cloth, 0.7))
        S.line([hip, (x - 4 * s, g), (x - 14 * s, g)], 6 * s, darker(cloth, 0.7))
    else:
        S.line([hip, (x - 4 * s, g)], 6 * s, darker(cloth, 0.7))
        S.line([hip, (x + 4 * s, g)], 6 * s, darker(cloth, 0.7))
    S.poly([(shoulder[0] - 7 * s, shoulder[1] - 2 * s), (shoulder[0] + 7 * s, shoulder[1] - 2 * s),
            (x + 6 * s, hip[1] + 2 * s), (x - 6 * s, hip[1] + 2 * s)], cloth)
    hx, hy = shoulder[0], shoulder[1] - 10 * s
    S.circ(hx, hy, 6 * s, SKIN)
    hat(S, hx, hy, s, head)
    return shoulder, hip


def hat(S, hx, hy, s, head):
    if head == "helmet":
        S.poly([(hx - 7 * s, hy - 1 * s), (hx - 6 * s, hy - 6 * s), (hx, hy - 8.5 * s),
                (hx + 6 * s, hy - 6 * s), (hx + 7 * s, hy - 1 * s)], STEEL)
    elif head == "horned":
        S.poly([(hx - 7 * s, hy - 1 * s), (hx - 5 * s, hy - 7 * s), (hx + 5 * s, hy - 7 * s),
                (hx + 7 * s, hy - 1 * s)], IRON)
        S.line([(hx - 6 * s, hy - 4 * s), (hx - 11 * s, hy - 13 * s)], 2.5 * s, (236, 226, 200))
        S.line([(hx + 6 * s, hy - 4 * s), (hx + 11 * s, hy - 13 * s)], 2.5 * s, (236, 226, 200))
    elif head == "tricorn":
        S.poly([(hx - 10 * s, hy - 3 * s), (hx, hy - 12 * s), (hx + 10 * s, hy - 3 * s)], (40, 36, 40))
    elif head == "brim":
        S.line([(hx - 10 * s, hy - 4 * s), (hx + 10 * s, hy - 4 * s)], 2.5 * s, (90, 70, 40))
        S.poly([(hx - 5 * s, hy - 4 * s), (hx - 4 * s, hy - 11 * s), (hx + 4 * s, hy - 11 * s),
                (hx + 5 * s, hy - 4 * s)], (90, 70, 40))
    elif head == "band":
        S.line([(hx - 6 * s, hy - 3 * s), (hx + 6 * s, hy - 3 * s)], 2.5 * s, (220, 40, 30))
        S.line([(hx - 6 * s, hy - 3 * s), (hx - 12 * s, hy + 2 * s)], 2 * s, (220, 40, 30))
    elif head == "cap":
        S.poly([(hx - 7 * s, hy - 1 * s), (hx - 6 * s, hy - 7 * s), (hx + 6 * s, hy - 7 * s),
                (hx + 7 * s, hy - 1 * s), (hx + 12 * s, hy - 1 * s)], OLIVE)
    elif head == "shako":
        S.poly([(hx - 6 * s, hy - 3 * s), (hx - 5 * s, hy - 15 * s), (hx + 5 * s, hy - 15 * s),
                (hx + 6 * s, hy - 3 * s)], (30, 30, 60))
    elif head == "hood":
        S.poly([(hx - 7 * s, hy + 5 * s), (hx - 7 * s, hy - 4 * s), (hx, hy - 9 * s),
                (hx + 5 * s, hy - 5 * s), (hx + 2 * s, hy + 5 * s)], (80, 100, 60))


def arm(S, shoulder, hand, s, cloth):
    S.line([shoulder, hand], 4.5 * s, cloth)


def horse(S, x, g=92, s=1.0, col=(140, 90, 50)):
    """A horse facing right; returns the rider's seat."""
    body = (x, g - 34 * s)
    for dx, lift in ((-16, 0), (-10, 3), (12, 0), (18, 3)):
        S.line([(x + dx * s, body[1]), (x + (dx + (2 if lift else 0)) * s, g - lift * s)],
               4.5 * s, darker(col, 0.8))
    S.line([(x - 20 * s, body[1] - 2 * s), (x - 30 * s, g - 20 * s)], 4 * s, (60, 40, 30))
    S.ell(body[0], body[1], 22 * s, 10 * s, col)
    S.poly([(x + 14 * s, body[1] - 6 * s), (x + 24 * s, g - 62 * s), (x + 34 * s, g - 58 * s),
            (x + 35 * s, g - 53 * s), (x + 26 * s, g - 52 * s), (x + 22 * s, body[1] + 2 * s)], col)
    S.line([(x + 16 * s, body[1] - 6 * s), (x + 24 * s, g - 62 * s)], 2.5 * s, (60, 40, 30))
    return (x - 2 * s, body[1] - 8 * s)


def rider(S, seat, s=1.0, cloth=CLOTH, head=None):
    x, y = seat
    S.line([(x, y), (x + 6 * s, y + 14 * s)], 5 * s, darker(cloth, 0.7))
    S.poly([(x - 6 * s, y - 22 * s), (x + 6 * s, y - 22 * s), (x + 5 * s, y + 1 * s),
            (x - 5 * s, y + 1 * s)], cloth)
    S.circ(x, y - 30 * s, 5.5 * s, SKIN)
    hat(S, x, y - 30 * s, s * 0.9, head)
    return (x, y - 19 * s)


def wheel(S, x, y, r, col=WOOD):
    S.circ(x, y, r, col)
    S.circ(x, y, r * 0.3, darker(col, 0.6))


def tracks(S, x0, x1, y, h, col=(70, 70, 66)):
    S.poly([(x0, y - h), (x1, y - h), (x1 + h * 0.5, y - h * 0.5), (x1, y), (x0, y),
            (x0 - h * 0.5, y - h * 0.5)], col)
    n = int((x1 - x0) / (h * 0.9)) + 1
    for k in range(n):
        S.circ(x0 + (x1 - x0) * k / max(n - 1, 1), y - h / 2, h * 0.3, (130, 130, 124))


def hull(S, x0, x1, deck, keel, bow=12, stern=4, col=HULL, shape="plain"):
    if shape == "round":
        S.poly([(x0, deck - 6), (x0 + 10, deck), (x1 - bow, deck), (x1, deck - 8),
                (x1 - bow * 0.6, keel), (x0 + 8, keel)], col)
    elif shape == "sharp":
        S.poly([(x0, deck), (x1 - bow, deck), (x1, deck - 3), (x1 - bow * 0.4, keel),
                (x0 + stern, keel)], col)
    else:
        S.poly([(x0, deck), (x1, deck - 2), (x1 - bow, keel), (x0 + stern, keel)], col)


def sail(S, x, top, bottom, w, col=SAIL):
    S.line([(x, bottom + 6), (x, top - 4)], 2.5, WOOD)
    S.poly([(x - w, top), (x + w, top), (x + w * 1.1, bottom), (x - w * 1.1, bottom)], col)


def funnel(S, x, deck, h, col=(60, 56, 52)):
    S.poly([(x - 3.5, deck), (x - 3, deck - h), (x + 4, deck - h), (x + 4.5, deck)], col)
    S.line([(x - 3, deck - h + 3), (x + 4, deck - h + 3)], 1.5, (200, 60, 40))


def turret(S, x, deck, w, gun, col=NAVY):
    S.poly([(x - w, deck), (x - w * 0.7, deck - w * 0.7), (x + w * 0.7, deck - w * 0.7),
            (x + w, deck)], col)
    S.line([(x, deck - w * 0.45), (x + gun, deck - w * 0.55)], 2.2, darker(col, 0.8))


def barrel(S, x0, y0, x1, y1, w, col=IRON):
    S.line([(x0, y0), (x1, y1)], w, col)


def u_founders(S):
    S.poly([(30, 74), (34, 50), (58, 42), (84, 50), (88, 74)], SAIL)
    S.poly([(28, 74), (90, 74), (88, 82), (30, 82)], WOOD)
    wheel(S, 40, 82, 10)
    wheel(S, 78, 82, 10)
    sh, hip = person(S, 14, s=0.85, cloth=(90, 110, 160), head="brim", stance="walk")
    arm(S, sh, (28, 70), 0.85, (90, 110, 160))


def u_warband(S):
    for x, lean in ((34, 0), (62, 0.3)):
        sh, _ = person(S, x, s=0.85, cloth=(140, 100, 60), stance="walk", lean=lean)
        arm(S, sh, (sh[0] + 12, sh[1] - 10), 0.85, (140, 100, 60))
        S.line([(sh[0] + 10, sh[1] - 6), (sh[0] + 20, sh[1] - 30)], 4, WOOD)
        S.circ(sh[0] + 20, sh[1] - 32, 5, darker(WOOD, 0.8))


def u_pathfinder(S):
    sh, _ = person(S, 48, cloth=(100, 120, 70), head="brim", stance="walk")
    S.poly([(34, 38), (42, 36), (42, 62), (32, 60)], (120, 90, 50))
    arm(S, sh, (64, 56), 1, (100, 120, 70))
    S.line([(66, 92), (64, 26)], 3, WOOD)


def u_raider_chief(S):
    S.poly([(38, 44), (58, 44), (66, 86), (28, 86)], (150, 30, 40))
    sh, _ = person(S, 48, cloth=(120, 90, 60), head="horned")
    arm(S, sh, (68, 34), 1, (120, 90, 60))
    S.line([(66, 40), (74, 14)], 3, WOOD)
    S.poly([(70, 16), (84, 10), (86, 24), (76, 26)], STEEL)


def u_laborers(S):
    sh, _ = person(S, 32, s=0.85, cloth=(160, 130, 80), stance="walk")
    arm(S, sh, (46, 56), 0.85, (160, 130, 80))
    S.line([(30, 30), (56, 86)], 3, WOOD)
    S.poly([(52, 82), (62, 80), (64, 92), (54, 94)], STEEL)
    sh, _ = person(S, 68, s=0.85, cloth=(120, 140, 90), lean=0.3)
    arm(S, sh, (82, 36), 0.85, (120, 140, 90))
    S.line([(82, 36), (78, 66)], 3, WOOD)
    S.line([(70, 34), (90, 40)], 4, STEEL)


def u_spear_guard(S):
    S.line([(66, 92), (66, 8)], 3, WOOD)
    S.poly([(62, 12), (66, 0), (70, 12)], STEEL)
    sh, _ = person(S, 46, cloth=(150, 70, 50), head="helmet")
    arm(S, sh, (66, 50), 1, (150, 70, 50))
    S.ell(40, 58, 10, 14, (190, 150, 60))


def u_archers(S):
    sh, _ = person(S, 40, cloth=(80, 120, 70), head="hood", stance="walk")
    S.arc(58, 42, 24, -1.2, 1.2, 3, WOOD)
    S.line([(58 + 24 * math.cos(-1.2), 42 + 24 * math.sin(-1.2)),
            (44, 42), (58 + 24 * math.cos(1.2), 42 + 24 * math.sin(1.2))], 1, (230, 230, 220))
    arm(S, sh, (44, 42), 1, (80, 120, 70))
    arm(S, sh, (80, 42), 1, (80, 120, 70))
    S.poly([(26, 30), (32, 28), (34, 52), (28, 54)], (120, 80, 40))


def u_riders(S):
    seat = horse(S, 46, col=(160, 110, 60))
    sh = rider(S, seat, cloth=(180, 140, 60))
    arm(S, sh, (sh[0] + 14, sh[1] + 6), 1, (180, 140, 60))


def u_blade_band(S):
    sh, _ = person(S, 44, cloth=(110, 60, 120), head="helmet", stance="walk")
    arm(S, sh, (60, 26), 1, (110, 60, 120))
    S.line([(60, 28), (76, 4)], 4, STEEL)
    S.line([(54, 24), (66, 32)], 3, (190, 150, 60))
    S.poly([(26, 44), (42, 44), (42, 64), (34, 74), (26, 64)], (170, 40, 40))


def u_war_cart(S):
    horse(S, 66, s=0.8, col=(120, 80, 50))
    S.poly([(14, 56), (40, 56), (42, 80), (12, 80)], (150, 100, 40))
    S.line([(40, 70), (60, 66)], 3, WOOD)
    wheel(S, 28, 80, 12, WOOD)
    sh, _ = person(S, 26, g=60, s=0.7, cloth=(160, 60, 40), head="helmet")
    arm(S, sh, (44, 48), 0.7, (160, 60, 40))


def u_stone_thrower(S):
    S.poly([(14, 74), (86, 74), (86, 82), (14, 82)], WOOD)
    S.poly([(40, 74), (50, 40), (58, 40), (64, 74)], darker(WOOD, 0.85))
    S.line([(30, 70), (82, 14)], 5, WOOD)
    S.arc(86, 12, 8, 0, math.pi * 2, 3, (90, 70, 50))
    S.circ(86, 12, 6, (140, 136, 128))
    wheel(S, 24, 84, 8)
    wheel(S, 76, 84, 8)


def u_envoy(S):
    S.poly([(36, 46), (56, 46), (62, 92), (30, 92)], (70, 90, 160))
    S.circ(46, 36, 6, SKIN)
    hat(S, 46, 36, 1, "brim")
    S.line([(60, 92), (62, 20)], 2.5, WOOD)
    S.poly([(62, 20), (84, 24), (62, 32)], (230, 230, 240))
    S.line([(50, 52), (62, 50)], 4.5, (70, 90, 160))


def u_trade_wagon(S):
    horse(S, 74, s=0.72, col=(150, 110, 70))
    S.poly([(8, 60), (54, 60), (54, 80), (8, 80)], WOOD)
    for x, h, col in ((10, 14, (180, 140, 80)), (24, 20, (150, 80, 60)), (38, 12, (120, 150, 90))):
        S.poly([(x, 60), (x + 13, 60), (x + 13, 60 - h), (x, 60 - h)], col)
    S.line([(54, 72), (66, 70)], 3, WOOD)
    wheel(S, 18, 82, 9)
    wheel(S, 46, 82, 9)


def u_longboat(S):
    hull(S, 6, 96, 72, 84, bow=14, stern=10, col=(120, 80, 46), shape="round")
    S.line([(90, 64), (98, 56)], 4, (120, 80, 46))
    for k in range(6):
        S.line([(22 + k * 11, 76), (14 + k * 11, 92)], 2, WOOD)
    sail(S, 50, 34, 64, 16, (220, 60, 50))


def u_pike_guard(S):
    S.line([(20, 92), (86, 2)], 3, WOOD)
    S.poly([(82, 10), (90, 0), (88, 12)], STEEL)
    sh, _ = person(S, 42, cloth=(60, 90, 150), head="helmet")
    arm(S, sh, (58, 56), 1, (60, 90, 150))
    arm(S, sh, (46, 64), 1, (60, 90, 150))


def u_lancers(S):
    seat = horse(S, 42, col=(230, 226, 216))
    S.poly([(22, 60), (62, 60), (58, 74), (26, 74)], (60, 80, 160))
    sh = rider(S, seat, cloth=STEEL, head="helmet")
    S.line([(30, 46), (98, 30)], 3, WOOD)
    S.poly([(30, 36), (44, 36), (44, 52)], (230, 200, 60))


def u_cog(S):
    hull(S, 12, 88, 66, 84, bow=10, stern=4, col=HULL, shape="round")
    S.poly([(10, 52), (28, 52), (28, 66), (12, 66)], darker(HULL, 0.85))
    S.poly([(76, 56), (90, 56), (88, 66), (76, 66)], darker(HULL, 0.85))
    sail(S, 50, 20, 58, 18)


def u_arquebusiers(S):
    sh, _ = person(S, 36, cloth=(160, 110, 50), head="helmet")
    S.line([(26, 44), (86, 40)], 3.5, darker(WOOD, 0.7))
    S.line([(72, 92), (72, 44)], 2, WOOD)
    S.line([(68, 40), (72, 44), (76, 40)], 2, WOOD)
    arm(S, sh, (52, 44), 1, (160, 110, 50))


def u_carrack(S):
    hull(S, 8, 94, 62, 84, bow=16, stern=2, col=HULL, shape="round")
    S.poly([(6, 46), (24, 46), (24, 62), (8, 62)], darker(HULL, 0.8))
    for x, top, w in ((28, 28, 10), (52, 14, 15), (76, 30, 9)):
        sail(S, x, top, 56, w)
    S.line([(90, 58), (100, 44)], 2, WOOD)


def u_gun_brig(S):
    hull(S, 8, 94, 62, 84, bow=14, stern=4, col=(50, 44, 40), shape="sharp")
    S.poly([(12, 66), (86, 66), (84, 70), (14, 70)], (200, 170, 60))
    for x, top, w in ((36, 16, 14), (66, 20, 13)):
        sail(S, x, top, 56, w)
    for k in range(5):
        S.poly([(20 + k * 13, 72), (25 + k * 13, 72), (25 + k * 13, 77), (20 + k * 13, 77)], BLACK)


def u_dragoons(S):
    seat = horse(S, 44, col=(80, 56, 40))
    sh = rider(S, seat, cloth=(40, 80, 60), head="tricorn")
    S.line([(28, 30), (72, 48)], 3, darker(WOOD, 0.7))
    arm(S, sh, (56, 40), 1, (40, 80, 60))


def u_bombard(S):
    S.poly([(16, 72), (70, 72), (76, 88), (10, 88)], WOOD)
    S.line([(22, 66), (78, 46)], 20, (80, 84, 90))
    S.circ(84, 44, 9, (50, 52, 56))
    S.circ(84, 44, 4, BLACK)


def u_ironclad(S):
    hull(S, 8, 92, 70, 84, bow=12, stern=6, col=(70, 72, 76), shape="sharp")
    S.poly([(30, 70), (36, 56), (66, 56), (72, 70)], (100, 104, 110))
    funnel(S, 50, 56, 18)
    S.line([(66, 62), (78, 62)], 3, IRON)


def u_pioneer_corps(S):
    sh, _ = person(S, 30, cloth=(110, 100, 70), head="cap", stance="walk")
    arm(S, sh, (50, 60), 1, (110, 100, 70))
    S.line([(46, 62), (64, 70)], 3, WOOD)
    S.poly([(58, 66), (86, 66), (82, 80), (62, 80)], (120, 120, 124))
    wheel(S, 88, 84, 7, (60, 60, 60))
    S.line([(14, 30), (10, 80)], 2.5, WOOD)
    S.poly([(4, 28), (24, 28), (20, 34), (8, 34)], STEEL)


def u_fusiliers(S):
    sh, _ = person(S, 44, cloth=(30, 60, 140), head="shako")
    S.line([(56, 88), (58, 22)], 3, darker(WOOD, 0.7))
    S.line([(58, 22), (59, 4)], 1.5, STEEL)
    arm(S, sh, (56, 56), 1, (30, 60, 140))
    S.line([(36, 40), (52, 72)], 2, WHITE)


def u_agent(S):
    S.poly([(36, 44), (58, 44), (62, 86), (32, 86)], (50, 50, 60))
    S.line([(40, 84), (40, 92)], 5, (40, 40, 40))
    S.line([(54, 84), (56, 92)], 5, (40, 40, 40))
    S.circ(47, 34, 6, SKIN)
    S.line([(36, 28), (58, 28)], 3, (30, 30, 30))
    S.poly([(40, 28), (42, 20), (52, 20), (54, 28)], (30, 30, 30))
    S.poly([(60, 64), (76, 64), (76, 76), (60, 76)], (120, 80, 40))


def u_freight_hauler(S):
    S.poly([(6, 48), (64, 48), (64, 80), (6, 80)], (200, 170, 60))
    S.poly([(66, 58), (84, 58), (94, 68), (94, 80), (66, 80)], (170, 50, 40))
    S.poly([(70, 61), (82, 61), (88, 68), (70, 68)], (170, 210, 230))
    wheel(S, 20, 82, 8, (40, 40, 40))
    wheel(S, 50, 82, 8, (40, 40, 40))
    wheel(S, 82, 82, 8, (40, 40, 40))


def u_troopship(S):
    hull(S, 4, 96, 66, 84, bow=12, stern=4, col=(80, 84, 90), shape="sharp")
    S.poly([(16, 66), (16, 52), (78, 52), (78, 66)], (220, 220, 214))
    S.poly([(22, 52), (22, 44), (70, 44), (70, 52)], (220, 220, 214))
    funnel(S, 36, 44, 14)
    funnel(S, 56, 44, 14)
    for k in range(6):
        S.circ(22 + k * 10, 58, 1.8, (60, 80, 120))


def u_irregulars(S):
    sh, _ = person(S, 44, cloth=(110, 120, 80), head="brim", stance="kneel")
    S.line([(40, 60), (84, 44)], 3, darker(WOOD, 0.7))
    arm(S, sh, (58, 54), 1, (110, 120, 80))


def u_fanatics(S):
    sh, _ = person(S, 40, cloth=(200, 190, 170), head="band", stance="walk", lean=0.5)
    S.line([(34, 66), (76, 26)], 3, darker(WOOD, 0.7))
    arm(S, sh, (62, 44), 1, (200, 190, 170))
    S.line([(20, 20), (30, 8)], 2, WOOD)
    S.poly([(30, 8), (46, 12), (30, 18)], (30, 140, 60))


def u_torpedo_boat(S):
    hull(S, 10, 94, 72, 82, bow=16, stern=2, col=(90, 96, 104), shape="sharp")
    S.poly([(30, 72), (30, 64), (52, 64), (52, 72)], (150, 156, 160))
    funnel(S, 62, 72, 12)
    S.poly([(14, 88), (44, 88), (48, 90), (44, 92), (14, 92)], (60, 64, 70))


def u_steel_cruiser(S):
    hull(S, 2, 98, 68, 84, bow=14, stern=4, col=(120, 126, 134), shape="sharp")
    S.poly([(34, 68), (34, 54), (62, 54), (62, 68)], (150, 156, 162))
    S.line([(48, 54), (48, 30)], 2, IRON)
    funnel(S, 40, 54, 12)
    funnel(S, 56, 54, 12)
    turret(S, 20, 68, 8, 12)
    turret(S, 78, 68, 8, 14)


def u_submersible(S):
    S.ell(50, 76, 44, 9, (70, 80, 90))
    S.poly([(40, 70), (44, 54), (60, 54), (62, 70)], (70, 80, 90))
    S.line([(52, 54), (52, 40)], 2, IRON)
    S.line([(52, 40), (58, 40)], 2, IRON)
    S.poly([(4, 70), (10, 76), (4, 82)], (70, 80, 90))


def u_sea_marines(S):
    S.poly([(6, 72), (94, 72), (86, 90), (10, 90)], (80, 96, 80))
    S.poly([(86, 72), (94, 56), (96, 72)], (80, 96, 80))
    sh, _ = person(S, 46, g=72, s=0.8, cloth=(60, 80, 60), head="helmet")
    S.line([(40, 52), (68, 30)], 3, darker(WOOD, 0.7))
    arm(S, sh, (56, 42), 0.8, (60, 80, 60))


def u_landship(S):
    S.poly([(6, 84), (20, 50), (84, 50), (96, 84), (86, 92), (16, 92)], (110, 104, 80))
    S.poly([(40, 50), (42, 40), (66, 40), (68, 50)], (96, 90, 70))
    S.poly([(2, 70), (14, 64), (14, 78)], (96, 90, 70))
    S.line([(14, 70), (0, 70)], 4, IRON)
    for k in range(6):
        S.circ(22 + k * 12, 82, 3, (70, 66, 56))


def u_mech_guard(S):
    tracks(S, 12, 88, 92, 14)
    S.poly([(6, 78), (18, 56), (82, 56), (94, 70), (94, 78)], OLIVE)
    S.poly([(34, 56), (38, 46), (60, 46), (62, 56)], darker(OLIVE, 0.85))
    S.line([(58, 50), (84, 46)], 3, IRON)
    S.circ(24, 52, 4, SKIN)


def u_biplane(S):
    S.poly([(10, 50), (74, 44), (86, 48), (86, 54), (74, 58), (20, 56)], (200, 60, 40))
    S.poly([(4, 36), (18, 36), (24, 50), (10, 50)], (200, 60, 40))
    S.line([(40, 30), (80, 30)], 5, (220, 200, 80))
    S.line([(38, 64), (80, 64)], 5, (220, 200, 80))
    S.line([(50, 30), (50, 64)], 1.5, WOOD)
    S.line([(72, 30), (72, 64)], 1.5, WOOD)
    S.line([(88, 40), (88, 62)], 2.5, (80, 80, 80))
    S.circ(56, 76, 5, (40, 40, 40))
    S.line([(56, 62), (56, 72)], 2, (80, 80, 80))


def u_field_guns(S):
    S.line([(14, 86), (50, 72)], 5, OLIVE)
    S.line([(36, 72), (92, 50)], 6, IRON)
    S.poly([(40, 58), (56, 54), (58, 76), (42, 78)], OLIVE)
    wheel(S, 50, 78, 14, (80, 70, 50))


def u_bomber(S):
    S.poly([(46, 4), (54, 4), (56, 92), (44, 92)], (150, 156, 164))
    S.poly([(4, 48), (96, 48), (96, 56), (56, 44), (44, 44), (4, 56)], (150, 156, 164))
    S.poly([(30, 86), (70, 86), (70, 92), (30, 92)], (150, 156, 164))
    for x in (16, 32, 68, 84):
        S.ell(x, 44, 3, 6, (80, 84, 90))


def u_aircraft_tender(S):
    hull(S, 4, 96, 68, 84, bow=12, stern=4, col=(110, 116, 124), shape="sharp")
    S.poly([(0, 62), (100, 62), (100, 68), (0, 68)], (90, 94, 100))
    S.poly([(66, 62), (66, 44), (78, 44), (80, 62)], (130, 136, 142))
    S.line([(72, 44), (72, 32)], 2, IRON)
    S.poly([(20, 58), (36, 56), (36, 60), (20, 62)], (200, 200, 200))


def u_interceptor(S):
    S.poly([(50, 2), (56, 30), (92, 70), (92, 78), (58, 70), (60, 86), (70, 94), (30, 94),
            (40, 86), (42, 70), (8, 78), (8, 70), (44, 30)], (140, 150, 160))
    S.ell(50, 28, 3, 8, (60, 120, 170))


def u_gunship(S):
    S.line([(6, 26), (94, 22)], 3, (60, 60, 60))
    S.line([(54, 24), (54, 36)], 3, (60, 60, 60))
    S.poly([(30, 50), (40, 36), (72, 36), (82, 46), (80, 64), (34, 64)], OLIVE)
    S.poly([(30, 48), (4, 44), (4, 52), (30, 58)], OLIVE)
    S.poly([(2, 36), (8, 36), (10, 56), (4, 56)], OLIVE)
    S.poly([(66, 40), (78, 40), (82, 50), (68, 50)], (140, 190, 210))
    S.line([(36, 74), (84, 74)], 2.5, (60, 60, 60))
    S.line([(50, 64), (48, 74)], 2, (60, 60, 60))
    S.line([(72, 64), (74, 74)], 2, (60, 60, 60))


def u_sky_troopers(S):
    S.poly([(10, 34), (20, 14), (50, 6), (80, 14), (90, 34), (70, 28), (50, 30), (30, 28)],
           (226, 226, 210))
    for x in (12, 30, 70, 88):
        S.line([(x, 32), (50, 62)], 1.2, (200, 200, 190))
    sh, _ = person(S, 50, g=96, s=0.6, cloth=OLIVE, head="helmet")
    arm(S, sh, (44, 60), 0.6, OLIVE)
    arm(S, sh, (56, 60), 0.6, OLIVE)


def u_shield_cruiser(S):
    hull(S, 2, 98, 68, 84, bow=16, stern=2, col=(130, 136, 146), shape="sharp")
    S.poly([(30, 68), (34, 44), (66, 44), (70, 68)], (156, 162, 170))
    S.poly([(40, 44), (44, 26), (56, 26), (60, 44)], (156, 162, 170))
    S.poly([(42, 36), (50, 34), (50, 42), (42, 42)], (60, 70, 90))
    S.line([(50, 26), (50, 12)], 2, IRON)
    S.poly([(80, 68), (80, 60), (90, 60), (90, 68)], (156, 162, 170))
    S.line([(14, 64), (26, 60)], 2, IRON)


def u_strike_rocket(S):
    S.poly([(6, 46), (80, 46), (96, 50), (80, 54), (6, 54)], (220, 220, 214))
    S.poly([(40, 50), (52, 50), (44, 70), (36, 70)], (180, 180, 176))
    S.poly([(6, 46), (14, 34), (18, 46)], (180, 180, 176))
    S.poly([(6, 54), (14, 64), (18, 54)], (180, 180, 176))
    S.poly([(2, 48), (6, 48), (6, 52), (2, 52)], (240, 160, 40))


def u_capital_ship(S):
    hull(S, 0, 100, 66, 84, bow=16, stern=2, col=(100, 106, 116), shape="sharp")
    S.poly([(36, 66), (38, 46), (60, 46), (62, 66)], (130, 136, 144))
    S.poly([(44, 46), (46, 30), (54, 30), (56, 46)], (130, 136, 144))
    funnel(S, 64, 56, 10)
    turret(S, 14, 66, 8, 14)
    turret(S, 28, 66, 8, 14)
    turret(S, 78, 66, 9, 16)


def u_siege_cannon(S):
    tracks(S, 10, 80, 92, 14)
    S.poly([(4, 78), (16, 58), (70, 58), (84, 78)], (140, 130, 96))
    S.poly([(24, 58), (28, 40), (54, 40), (58, 58)], (120, 112, 82))
    S.line([(50, 46), (98, 14)], 6, IRON)


def u_atom_rocket(S):
    S.poly([(44, 26), (50, 2), (56, 26), (56, 80), (44, 80)], (230, 230, 224))
    S.poly([(44, 66), (30, 88), (44, 84)], (200, 40, 40))
    S.poly([(56, 66), (70, 88), (56, 84)], (200, 40, 40))
    S.poly([(46, 80), (54, 80), (56, 92), (44, 92)], (100, 100, 100))
    S.circ(50, 42, 6, (250, 210, 30))
    S.circ(50, 42, 2, BLACK)


def u_wraith_interceptor(S):
    S.poly([(50, 4), (62, 40), (96, 62), (94, 70), (64, 66), (70, 84), (58, 90), (50, 80),
            (42, 90), (30, 84), (36, 66), (6, 70), (4, 62), (38, 40)], (52, 56, 64))
    S.poly([(46, 26), (50, 14), (54, 26), (50, 34)], (90, 110, 130))


def u_shade_striker(S):
    S.poly([(50, 22), (98, 58), (90, 70), (76, 62), (64, 72), (50, 62), (36, 72), (24, 62),
            (10, 70), (2, 58)], (40, 44, 50))
    S.poly([(46, 32), (50, 26), (54, 32), (50, 38)], (90, 110, 130))


UNITS = {name[2:]: fn for name, fn in globals().items() if name.startswith("u_")}


def draw_unit(geo, graphic, uw, uh):
    key = graphic.split(".", 1)[-1]
    fn = UNITS.get(key)

    def draw(cr):
        if geo.iso:
            sc, ox, oy = 0.5, 32 - 50 * 0.5, 44 - 92 * 0.5
        else:
            sc, ox, oy = 0.3, 16 - 50 * 0.3, 28.5 - 92 * 0.3
        cr.save()
        cr.translate(ox, oy)
        cr.scale(sc, sc)
        S = Shapes()
        if fn:
            fn(S)
        else:
            S.circ(50, 60, 30, name_colour(graphic))
        S.render(cr, 1.1 / sc)
        cr.restore()
    return draw


# ---- cities ------------------------------------------------------------------------

# style: wall colour, roof colour, roof shape, extra
CITY_STYLES = {
    "city.timber": ((176, 130, 84), (150, 60, 40), "gable"),
    "city.sunbrick": ((222, 186, 130), (196, 150, 96), "flat"),
    "city.terrace": ((236, 232, 220), (60, 110, 170), "dome"),
    "city.fieldstone": ((160, 156, 148), (70, 74, 90), "gable"),
    "city.foundry": ((170, 80, 60), (80, 76, 76), "chimney"),
    "city.spire": ((150, 176, 200), (90, 110, 130), "tower"),
}
DEFAULT_STYLE = ((190, 170, 150), (120, 90, 80), "gable")


def house(cr, x, y, a, hgt, wall, roof, shape, s):
    """A building standing at ground point (x, y): footprint half-width a,
    height hgt, in the iso view's proportions."""
    b = a / 2
    left = [(x - a, y - b), (x, y), (x, y - hgt), (x - a, y - b - hgt)]
    right = [(x, y), (x + a, y - b), (x + a, y - b - hgt), (x, y - hgt)]
    fill(cr, darker(wall, 0.72), left)
    fill(cr, wall, right)
    # windows
    for k in range(1, int(hgt / (4 * s)) + 1):
        wy = y - hgt + k * 4 * s - 1.5 * s
        if wy > y - 2 * s:
            break
        for t in (0.35, 0.7):
            wx = x + a * t
            cr.rectangle(wx - 0.7 * s, wy - b * t - 1 * s, 1.4 * s, 1.6 * s)
        fill(cr, (250, 230, 150) if shape != "tower" else (200, 230, 250))
    top = [(x - a, y - b - hgt), (x, y - hgt), (x + a, y - b - hgt), (x, y - 2 * b - hgt)]
    if shape == "gable":
        ridge = 4 * s + a * 0.4
        fill(cr, darker(roof, 0.8), [top[0], top[1], (x + a * 0.5, y - b * 1.5 - hgt - ridge),
                                     (x - a * 0.5, y - b * 0.5 - hgt - ridge)])
        fill(cr, roof, [top[1], top[2], (x + a * 0.5, y - b * 1.5 - hgt - ridge),
                        (x - a * 0.5, y - b * 0.5 - hgt - ridge)])
        fill(cr, darker(wall, 0.85), [top[0], (x - a * 0.5, y - b * 0.5 - hgt - ridge),
                                      top[3]])
    elif shape == "dome":
        fill(cr, lighter(wall, 0.2), top)
        cr.move_to(x - a * 0.6, y - b - hgt)
        cr.arc(x, y - b - hgt, a * 0.6, math.pi, 0)
        fill(cr, roof)
    elif shape == "tower":
        fill(cr, lighter(wall, 0.3), top)
        stroke(cr, darker(wall, 0.5), 0.8, [(x, y - 2 * b - hgt), (x, y - 2 * b - hgt - 4 * s)])
    else:
        fill(cr, lighter(roof, 0.15), top)
        stroke(cr, darker(roof, 0.7), 0.6, top, close=True)
        if shape == "chimney":
            cr.rectangle(x + a * 0.3, y - b - hgt - 7 * s, 2 * s, 7 * s)
            fill(cr, (90, 50, 40))
            circle(cr, x + a * 0.3 + 1 * s, y - b - hgt - 9 * s, 1.8 * s)
            fill(cr, (150, 150, 150), alpha=0.7)
    stroke(cr, darker(wall, 0.45), 0.6, left + [right[1], right[2], top[2]], close=False)


CITY_STAGES = [(4, 5, 8), (7, 6, 11), (10, 7, 14), (13, 8, 18), (16, 9, 24)]


def draw_city(geo, style, stage, walls, uw, uh, wall_only=False):
    wall, roof, shape = CITY_STYLES.get(style, DEFAULT_STYLE)

    def draw(cr):
        s = geo.h / 32.0 if geo.iso else 0.8
        n, hmin, hmax = CITY_STAGES[stage]
        rnd = seeded(style, stage)
        ground = Geometry(geo.iso, geo.w, geo.h)
        cr.save()
        if geo.iso:
            cr.translate(0, uh - geo.h)
        if not wall_only:
            # paved ground filling the tile
            path(cr, ground.tile_shape(2))
            fill(cr, (176, 164, 140) if shape != "tower" else (150, 150, 156), alpha=0.95)
        if walls and geo.iso:
            wall_ring(cr, ground, 1, "back", (170, 160, 140))
        if not wall_only:
            # a fixed order of lots per style, the middle ones first, so a
            # growing city keeps its buildings and adds new ones
            order = seeded(style, "lots")
            lots = [(u, v) for u in (-0.6, -0.2, 0.2, 0.6) for v in (-0.6, -0.2, 0.2, 0.6)]
            lots.sort(key=lambda p: abs(p[0]) + abs(p[1]) + order.random() * 0.5)
            chosen = sorted(lots[:n], key=lambda p: p[0] + p[1])
            a = geo.w / 11.5 if geo.iso else geo.w / 10.5
            for u, v in chosen:
                x, y = ground.point(u, v)
                near_middle = abs(u) + abs(v) < 0.5
                hgt = (rnd.uniform(hmax * 0.7, hmax) if near_middle
                       else rnd.uniform(hmin, (hmin + hmax) / 2)) * s
                if shape == "tower":
                    hgt *= 1.5
                if geo.iso:
                    house(cr, x, y + a / 2, a, hgt, wall, roof, shape, s)
                else:
                    front_house(cr, x, y + a * 0.8, a * 0.95, hgt * 0.55, wall, roof,
                                shape, s)
            if stage >= 3:
                # a landmark of the style in the middle
                x, y = ground.point(0, 0)
                if shape in ("dome", "flat"):
                    cr.move_to(x - 5 * s, y - hmax * s)
                    cr.arc(x, y - hmax * s, 5 * s, math.pi, 0)
                    fill(cr, roof)
                elif shape == "tower":
                    cr.rectangle(x - 1 * s, y - (hmax + 14) * s, 2 * s, 14 * s)
                    fill(cr, darker(wall, 0.5))
                else:
                    fill(cr, roof, [(x - 3 * s, y - hmax * s), (x, y - (hmax + 12) * s),
                                    (x + 3 * s, y - hmax * s)])
        if walls:
            wall_ring(cr, ground, 1, "front" if geo.iso else "all", (170, 160, 140))
        cr.restore()
    return draw


def front_house(cr, x, y, a, hgt, wall, roof, shape, s):
    """A building of the overhead view, seen from the front."""
    cr.rectangle(x - a, y - hgt, 2 * a, hgt)
    rgb(cr, wall)
    cr.fill()
    cr.rectangle(x - a * 0.3, y - hgt * 0.55, a * 0.6, hgt * 0.55)
    rgb(cr, darker(wall, 0.45))
    cr.fill()
    if shape in ("gable", "chimney"):
        fill(cr, roof, [(x - a - 0.8, y - hgt), (x, y - hgt - a * 0.9), (x + a + 0.8, y - hgt)])
    elif shape == "dome":
        cr.move_to(x - a * 0.8, y - hgt)
        cr.arc(x, y - hgt, a * 0.8, math.pi, 0)
        fill(cr, roof)
    else:
        cr.rectangle(x - a - 0.5, y - hgt - 1.2, 2 * a + 1, 1.2)
        rgb(cr, roof)
        cr.fill()
    stroke(cr, darker(wall, 0.4), 0.6, [(x - a, y), (x - a, y - hgt), (x + a, y - hgt), (x + a, y)])


def draw_occupied(uw, uh):
    def draw(cr):
        x, y = uw - 8, 2
        fill(cr, (200, 30, 30), [(x, y), (x + 7, y), (x + 7, y + 5), (x + 3.5, y + 8), (x, y + 5)])
        stroke(cr, (60, 10, 10), 0.8, [(x, y), (x + 7, y), (x + 7, y + 5), (x + 3.5, y + 8),
                                       (x, y + 5)], close=True)
        stroke(cr, WHITE, 1.0, [(x + 1.5, y + 1.5), (x + 5.5, y + 5.5)])
        stroke(cr, WHITE, 1.0, [(x + 5.5, y + 1.5), (x + 1.5, y + 5.5)])
    return draw


def draw_disorder(uw, uh):
    def draw(cr):
        for k in range(3):
            x = uw / 2 - 10 + k * 10
            fill(cr, (240, 90, 20), [(x - 3, 20), (x, 8), (x + 3, 20)], alpha=0.9)
            fill(cr, (250, 220, 60), [(x - 1.5, 20), (x, 13), (x + 1.5, 20)])
    return draw


def draw_size_digit(digit, tens, w, h):
    """A city's size on a dark plate at the top left of its tile: the units
    digit on the right half, the tens digit, when there is one, on the left."""
    def draw(cr):
        x0 = 0 if tens else 7
        y0 = h - 10
        cr.rectangle(x0 + 0.5, y0 + 0.5, 7 if tens else 8, 9)
        rgb(cr, (20, 20, 30, 230))
        cr.fill_preserve()
        rgb(cr, (240, 230, 180))
        cr.set_line_width(1)
        cr.stroke()
        text(cr, x0 + 1.5 if tens else x0 + 2, y0 + 1.5, digit, WHITE)
    return draw


def draw_digit(digit, colour, w, h):
    def draw(cr):
        text(cr, w // 2 - 2, h // 2 - 3, digit, colour, 1, shadow=BLACK)
    return draw


def draw_flag(name, w, h):
    def draw(cr):
        a, b = name_colour(name, 1), name_colour(name, 2)
        rnd = seeded(name)
        pattern = rnd.randint(0, 3)
        cr.rectangle(0.5, 0.5, w - 1, h - 1)
        rgb(cr, a)
        cr.fill()
        if pattern == 0:
            cr.rectangle(1, h / 2, w - 2, h / 2 - 1)
        elif pattern == 1:
            cr.rectangle(w / 3, 1, w / 3, h - 2)
        elif pattern == 2:
            path(cr, [(1, 1), (w * 0.55, h / 2), (1, h - 1)])
        else:
            circle(cr, w / 2, h / 2, h / 3.2)
        rgb(cr, b)
        cr.fill()
        cr.rectangle(0.5, 0.5, w - 1, h - 1)
        rgb(cr, BLACK)
        cr.set_line_width(1)
        cr.stroke()
    return draw


def draw_badge(label, colour, w, h, shape="box"):
    def draw(cr):
        if shape == "round":
            circle(cr, w / 2, h / 2, min(w, h) / 2 - 1)
        else:
            cr.rectangle(0.5, 0.5, w - 1, h - 1)
        rgb(cr, colour)
        cr.fill_preserve()
        rgb(cr, darker(colour))
        cr.set_line_width(1)
        cr.stroke()
        scale = 2 if h >= 20 and len(label) <= 2 and w >= 26 else 1
        tw = text_width(label, scale)
        text(cr, w / 2 - tw / 2, h / 2 - 3.5 * scale, label, WHITE, scale, shadow=BLACK)
    return draw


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


# ---- the two tilesets ---------------------------------------------------------------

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
    for old in os.listdir(os.path.join(data_dir, name)):
        if old.endswith(".sheet"):
            os.remove(os.path.join(data_dir, name, old))
    sheets = []

    # -- terrain --
    terrain = Sheet("terrain", tw, th)
    for t in tags["terrains"]:
        if iso:
            terrain.add(t + "1", draw_terrain_tile(geo, t))
        else:
            for i in range(16):
                terrain.add("%s_%s" % (t, nsew(i)), draw_terrain_tile(geo, t, i))
    if iso:
        terrain.add("t.black_tile", lambda cr: solid_fill(cr, BLACK, geo.tile_shape()))
        terrain.add("t.dither_tile", dither_mask(geo))
        terrain.add("t.coast_color",
                    lambda cr: solid_fill(cr, SHALLOW, geo.tile_shape()))
        for kind in ("forest", "mountain", "hill"):
            for i in range(16):
                terrain.add("tx.s_%s_%s" % (kind, nsew(i)), draw_iso_feature(geo, kind, i))
        coast = Sheet("coast", tw // 2, th // 2, 8)
        for corner in "udlr":
            for j in range(8):
                coast.add("tx.coast_cape_%s%d" % (corner, j), coast_corner(geo, corner, j))
        sheets.append(coast)
    else:
        for i in range(1, 16):
            terrain.add("tx.darkness_%s" % nsew(i), draw_darkness(geo, i))
            terrain.add("tx.coast_cape_%s" % nsew(i), draw_cape(geo, i))
        for i in range(2):
            for j in range(3):
                terrain.add("tx.denmark_%d%d" % (i, j), draw_terrain_tile(geo, "t.grassland", 15))
    sheets.append(terrain)

    # -- resources, what is built on the land, roads and rivers --
    extra = Sheet("extras", tw, th)
    for s in tags["specials"]:
        extra.add(s, draw_resource(geo, s))
    extra.add("tx.mine", draw_mine(geo, False))
    extra.add("tx.oil_mine", draw_mine(geo, True))
    extra.add("tx.pollution", draw_pollution(geo, False))
    extra.add("tx.fallout", draw_pollution(geo, True))
    extra.add("tx.village", draw_village(geo))
    extra.add("tx.fortress", draw_fortress(geo, "front" if iso else "all"))
    extra.add("tx.fortress_back", draw_fortress(geo, "back" if iso else "all"))
    extra.add("tx.fog", draw_fog(geo))
    if not iso:
        extra.add("tx.airbase", draw_airbase(geo))
    for i in range(16):
        extra.add("tx.s_river_%s" % nsew(i),
                  lambda cr, i=i: river_spokes(cr, geo, i, 3.6 if iso else 4.5))
        extra.add("tx.s_irrigation_%s" % nsew(i), draw_irrigation(geo, i, False))
        extra.add("tx.s_farmland_%s" % nsew(i), draw_irrigation(geo, i, True))
    for side in "nsew":
        extra.add("tx.river_outlet_%s" % side, draw_outlet(geo, side))
    extra.add("r.road_isolated", draw_road(geo, []))
    extra.add("r.rail_isolated", draw_road(geo, [], rail=True))
    if iso:
        for d in DIRS:
            extra.add("r.road_%s" % d, draw_road(geo, [d]))
            extra.add("r.rail_%s" % d, draw_road(geo, [d], rail=True))
    else:
        cardinal = ["n", "s", "e", "w"]
        diagonal = ["ne", "sw", "se", "nw"]
        for i in range(1, 16):
            for kind, dirs in (("c", cardinal), ("d", diagonal)):
                sel = [dirs[b] for b in range(4) if i & (1 << b)]
                extra.add("r.%s_road_%s" % (kind, nsew(i)), draw_road(geo, sel))
                extra.add("r.%s_rail_%s" % (kind, nsew(i)), draw_road(geo, sel, rail=True))
    sheets.append(extra)

    # -- units and their marks --
    units = Sheet("units", uw, uh)
    for u in tags["units"]:
        units.add(u, draw_unit(geo, u, uw, uh))
    if iso:
        # the airbase stands with the units, a unit tile high
        units.add("tx.airbase", lambda cr: (cr.translate(0, uh - th), draw_airbase(geo)(cr)))
    activity = {"auto_attack": "AA", "auto_settler": "AS", "auto_explore": "X",
                "fallout": "FO", "fortified": "F", "fortifying": "F+",
                "fortress": "FT", "airbase": "AB", "goto": "G", "irrigate": "I",
                "mine": "M", "pillage": "P", "pollution": "PO", "road": "R",
                "sentry": "S", "transform": "T", "connect": "C", "patrol": "PA"}
    for act, label in activity.items():
        def f(cr, label=label):
            x = uw - text_width(label) - 3
            cr.rectangle(x - 2, 1, text_width(label) + 4, 10)
            rgb(cr, (0, 0, 0, 190))
            cr.fill()
            text(cr, x, 2, label, (255, 255, 120))
        units.add("unit." + act, f)

    def stack(cr):
        for k in (2, 0):
            cr.rectangle(uw - 9 + k, uh - 14 - k, 6, 6)
            rgb(cr, WHITE)
            cr.fill_preserve()
            rgb(cr, BLACK)
            cr.set_line_width(1)
            cr.stroke()
    units.add("unit.stack", stack)
    for i in range(11):
        def f(cr, i=i):
            full = 18 if iso else 14
            cr.rectangle(1.5, 2.5, 4, full + 2)
            rgb(cr, BLACK)
            cr.fill()
            h = full * i // 10
            col = (40, 200, 40) if i > 6 else (230, 200, 30) if i > 3 else (220, 40, 30)
            cr.rectangle(2.5, 3.5 + full - h, 2, h)
            rgb(cr, col)
            cr.fill()
        units.add("unit.hp_%d" % (i * 10), f)
    sheets.append(units)

    # -- cities --
    cities = Sheet("cities", uw, uh)
    steps = [0, 4, 8, 12, 16]
    for style in tags["styles"]:
        for k, threshold in enumerate(steps):
            cities.add("%s_%d" % (style, threshold), draw_city(geo, style, k, False, uw, uh))
            if iso:
                cities.add("%s_%d_wall" % (style, threshold),
                           draw_city(geo, style, k, True, uw, uh))
        if not iso:
            cities.add(style + "_wall", draw_city(geo, style, 0, True, uw, uh, wall_only=True))
        cities.add(style + "_occupied", draw_occupied(uw, uh))
    cities.add("cd.city", draw_city(geo, "cd", 1, False, uw, uh))
    cities.add("cd.city_wall", draw_city(geo, "cd", 1, True, uw, uh, wall_only=not iso))
    cities.add("cd.occupied", draw_occupied(uw, uh))
    cities.add("city.disorder", draw_disorder(uw, uh))
    sheets.append(cities)

    # -- small pictures: digits, citizens, indicators --
    small = Sheet("small", sw, sh)
    for i in range(10):
        small.add("city.size_%d" % i, draw_size_digit(str(i), False, sw, sh))
    for i in range(1, 10):
        small.add("city.size_%d" % (i * 10), draw_size_digit(str(i), True, sw, sh))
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
            def f(cr, col=col, letter=letter, v=v):
                circle(cr, sw / 2, 5, 4)
                fill(cr, SKIN if v else darker(SKIN, 0.85))
                path(cr, [(3, sh), (3, 12), (sw / 2, 9.5), (sw - 3, 12), (sw - 3, sh)])
                fill(cr, col if v else darker(col, 0.8))
                text(cr, sw // 2 - 2, 12, letter, WHITE, 1, shadow=BLACK)
            small.add("citizen.%s_%d" % (cname, v), f)
    for i in range(8):
        def bulb(cr, i=i):
            circle(cr, sw / 2, 8, 5.5)
            fill(cr, mix((70, 70, 70), (250, 240, 90), i / 7))
            cr.rectangle(5, 13, 5, 4)
            fill(cr, (150, 150, 150))

        def sun(cr, i=i):
            circle(cr, sw / 2, sh / 2, 2 + i * 0.7)
            fill(cr, (250, 150 - i * 12, 30))

        def flake(cr, i=i):
            for dx, dy in ((1, 0), (0, 1), (0.7, 0.7), (0.7, -0.7)):
                r = 2 + i * 0.7
                stroke(cr, (150, 210, 250), 1.2, [(sw / 2 - dx * r, sh / 2 - dy * r),
                                                  (sw / 2 + dx * r, sh / 2 + dy * r)])
        small.add("s.science_bulb_%d" % i, bulb)
        small.add("s.warming_sun_%d" % i, sun)
        small.add("s.cooling_flake_%d" % i, flake)
    small.add("s.right_arrow", lambda cr: fill(cr, (240, 240, 240),
                                               [(2, 7), (9, 7), (9, 3), (14, 10), (9, 17),
                                                (9, 13), (2, 13)]))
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

    def attention(cr):
        cr.rectangle(0.5, 0.5, sw - 1, sh - 1)
        rgb(cr, (250, 250, 0))
        cr.set_line_width(1)
        cr.stroke()
    small.add("user.attention", attention)
    sheets.append(small)

    # -- explosions --
    boom = Sheet("explode", tw, th if not iso else uh)

    def blast(cr, r, k):
        g = cairo.RadialGradient(cr_w(boom) / 2, cr_h(boom) / 2, 0, cr_w(boom) / 2,
                                 cr_h(boom) / 2, r)
        g.add_color_stop_rgba(0, 1, 0.95, 0.6, 1)
        g.add_color_stop_rgba(0.5, 1, 0.55, 0.1, 0.95)
        g.add_color_stop_rgba(1, 0.6, 0.1, 0.0, 0)
        circle(cr, cr_w(boom) / 2, cr_h(boom) / 2, r)
        cr.set_source(g)
        cr.fill()
    for k in range(5):
        boom.add("explode.unit_%d" % k, lambda cr, k=k: blast(cr, 4 + k * 3, k))
    if iso:
        nuke = Sheet("nuke", 3 * tw, 3 * th)

        def mushroom(cr):
            w, h = 3 * tw, 3 * th
            cr.rectangle(w / 2 - 8, h * 0.4, 16, h * 0.5)
            fill(cr, (230, 130, 40))
            ellipse(cr, w / 2, h * 0.32, w * 0.28, h * 0.2)
            fill(cr, (240, 110, 30))
            ellipse(cr, w / 2, h * 0.3, w * 0.18, h * 0.12)
            fill(cr, (250, 230, 150))
            ellipse(cr, w / 2, h * 0.9, w * 0.4, h * 0.08)
            fill(cr, (200, 90, 30), alpha=0.8)
        nuke.add("explode.iso_nuke", mushroom)
        sheets.append(nuke)
    else:
        for i in range(3):
            for j in range(3):
                def part(cr, i=i, j=j):
                    cr.translate(-j * tw, -i * th)
                    w, h = 3 * tw, 3 * th
                    g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2)
                    g.add_color_stop_rgba(0, 1, 0.95, 0.6, 1)
                    g.add_color_stop_rgba(0.6, 1, 0.5, 0.1, 0.9)
                    g.add_color_stop_rgba(1, 0.6, 0.1, 0.0, 0)
                    circle(cr, w / 2, h / 2, w / 2)
                    cr.set_source(g)
                    cr.fill()
                boom.add("explode.nuke_%d%d" % (i, j), part)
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
    intro = cairo.ImageSurface(cairo.FORMAT_ARGB32, 400, 300)
    cr = cairo.Context(intro)
    g = cairo.LinearGradient(0, 0, 0, 300)
    g.add_color_stop_rgb(0, 0.08, 0.16, 0.36)
    g.add_color_stop_rgb(1, 0.45, 0.6, 0.8)
    cr.rectangle(0, 0, 400, 300)
    cr.set_source(g)
    cr.fill()
    fill(cr, (40, 110, 40), [(0, 300), (120, 180), (200, 240), (300, 150), (400, 260),
                             (400, 300)])
    title = name.upper()
    text(cr, 200 - text_width(title, 4) // 2, 60, title, (250, 230, 120), 4, shadow=BLACK)
    text(cr, 200 - text_width("ZYR", 3) // 2, 110, "ZYR", WHITE, 3, shadow=BLACK)
    intro.write_to_png(os.path.join(data_dir, name, "intro.png"))
    radar = cairo.ImageSurface(cairo.FORMAT_ARGB32, 160, 100)
    cr = cairo.Context(radar)
    cr.rectangle(0, 0, 160, 100)
    rgb(cr, WATER)
    cr.fill()
    for x, y, r in ((40, 40, 22), (100, 60, 28), (130, 25, 12)):
        circle(cr, x, y, r)
        fill(cr, (110, 190, 60))
        circle(cr, x, y, r / 3)
        fill(cr, (130, 125, 120))
    radar.write_to_png(os.path.join(data_dir, name, "radar.png"))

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


def cr_w(sheet):
    return sheet.cw


def cr_h(sheet):
    return sheet.ch


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    tags = ruleset_tags(os.path.join(data_dir, "default"))
    make_tileset(data_dir, tags, "vidavaraz", True)
    make_tileset(data_dir, tags, "velkor", False)


if __name__ == "__main__":
    main()
