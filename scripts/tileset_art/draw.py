"""Colours, a pixel font, the sheet writer and the tile geometry shared by every picture of the tilesets."""

import math
import os
import re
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
