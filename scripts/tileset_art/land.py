"""Small pictures drawn on a tile: resources, roads and railroads, irrigation and farmland, mines, fortresses, airbases, huts, pollution and fallout."""

import math

import cairo

from .draw import (
    BLACK, DIR_VEC, WHITE, circle, darker, ellipse, fill, lighter, name_colour, rgb,
    stroke
)
from .terrain import RIVER, SAND, scatter, seeded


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
    for k, col in reversed(list(enumerate(((140, 104, 66), (170, 130, 80), (196, 160, 110))))):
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
            fill(cr, col, pts, alpha=0.9 if farmland else 0.7)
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
    if not geo.iso:
        # seen from above: a ring of wall with a tower at each corner
        x0, y0, x1, y1 = inset, inset, geo.w - inset, geo.h - inset
        cr.rectangle(x0 + 1.5, y0 + 1.5, x1 - x0 - 3, y1 - y0 - 3)
        stroke(cr, darker(colour, 0.55), 4.2)
        cr.rectangle(x0 + 1.5, y0 + 1.5, x1 - x0 - 3, y1 - y0 - 3)
        stroke(cr, colour, 2.6)
        for x, y in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
            cr.rectangle(min(x, x1 - 6), min(y, y1 - 6), 6, 6)
            rgb(cr, colour)
            cr.fill_preserve()
            stroke(cr, darker(colour, 0.55), 1.0)
        return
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
    """Overhead: the edge of a known tile towards unknown ones, a solid band
    then a dithered one, in whole pixels (the client keeps a pixel of a
    sprite wherever it is not wholly transparent, so a soft gradient would
    come out as a hard black half tile)."""
    def draw(cr):
        w, h = geo.w, geo.h
        solid_w, solid_h = max(1, w // 10), max(1, h // 10)
        band_w, band_h = max(2, w // 5), max(2, h // 5)
        for b, side in enumerate("nsew"):
            if not bits & (1 << b):
                continue
            for y in range(h):
                for x in range(w):
                    if side == "n":
                        d, solid, band = y, solid_h, band_h
                    elif side == "s":
                        d, solid, band = h - 1 - y, solid_h, band_h
                    elif side == "w":
                        d, solid, band = x, solid_w, band_w
                    else:
                        d, solid, band = w - 1 - x, solid_w, band_w
                    if d < solid or (d < band and (x + y) % 2 == 0):
                        cr.rectangle(x, y, 1, 1)
        rgb(cr, (0, 0, 0, 255))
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
