"""The unit pictures: each unit type drawn as what it is, recognisable by its outline."""

import math

import cairo

from .draw import (
    BLACK, OUTLINE, WHITE, circle, darker, ellipse, fill, name_colour, path, rgb,
    stroke
)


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
