"""Terrain of both tilesets: the ground of each terrain type, forests, hills and mountains, water and shores, rivers, and the blend mask of the isometric set."""

import math
import random
import zlib

import cairo

from .draw import (
    BLACK, Geometry, circle, darker, ellipse, fill, lighter, name_colour, path, rgb,
    solid_shape, stroke
)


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
        pts = overlay_points(rnd, bits, 12, 0.4, 0.85) + [(0.0, 0.0)]
        for u, v in sorted(pts, key=lambda p: geo.point(*p)[1]):
            x, y = geo.point(u, v)
            big = 1.3 if (u, v) == (0.0, 0.0) else 1.0
            hill(cr, x, y + 3 * s, s, (8 + rnd.random() * 3) * big)
    elif kind == "mountain":
        pts = overlay_points(rnd, bits, 12, 0.4, 0.85) + [(-0.1, 0.1), (0.25, -0.2)]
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
