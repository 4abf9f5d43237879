"""Cities by style and size, their walls and size plates, nation flags and the small badges."""

import math

import cairo

from .draw import (
    BLACK, Geometry, WHITE, circle, darker, fill, lighter, name_colour, path, rgb,
    stroke, text, text_width
)
from .terrain import seeded
from .land import wall_ring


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


def draw_city(geo, style, stage, walls, uw, uh, wall_only=False, flag_spot=None):
    """A city of the style at a growth stage. The nation flag is drawn behind
    the city, so the city leaves `flag_spot` (x, y, w, h in the picture) free
    for the flag to show through."""
    wall, roof, shape = CITY_STYLES.get(style, DEFAULT_STYLE)

    def draw(cr):
        s = geo.h / 32.0 if geo.iso else 0.8
        n, hmin, hmax = CITY_STAGES[stage]
        rnd = seeded(style, stage)
        ground = Geometry(geo.iso, geo.w, geo.h)
        cr.save()
        if flag_spot:
            cr.rectangle(0, 0, uw, uh)
            cr.rectangle(*flag_spot)
            cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
            cr.clip()
            cr.set_fill_rule(cairo.FILL_RULE_WINDING)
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


def draw_size_digit(digit, tens, w, h, top=False):
    """A city's size on a dark plate at the top left of its tile (at the top
    of the picture when `top`, else at its bottom): the units digit on the
    right half, the tens digit, when there is one, on the left."""
    def draw(cr):
        x0 = 0 if tens else 7
        y0 = 0 if top else h - 10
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
