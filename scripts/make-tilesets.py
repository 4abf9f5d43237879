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

import os
import re
import sys

import cairo

from tileset_art.draw import (
    BLACK, DIRS, Geometry, Sheet, WHITE, circle, darker, ellipse, fill, mix,
    name_colour, nsew, path, rgb, short_label, solid_fill, stroke, text, text_width
)
from tileset_art.terrain import (
    SHALLOW, WATER, coast_corner, dither_mask, draw_iso_feature, draw_terrain_tile,
    river_spokes
)
from tileset_art.land import (
    draw_airbase, draw_cape, draw_darkness, draw_fog, draw_fortress, draw_irrigation,
    draw_mine, draw_outlet, draw_pollution, draw_resource, draw_road, draw_village
)
from tileset_art.units import SKIN, draw_unit
from tileset_art.cities import (
    draw_badge, draw_city, draw_digit, draw_disorder, draw_flag, draw_occupied,
    draw_size_digit
)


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
    # Where a nation flag (fw by fh) stands in a unit's or city's picture:
    # on the tile itself, beside the unit rather than behind its middle, and
    # clear of the city size plate. In the isometric set that is the left
    # corner of the tile's diamond (the plate sits above it); in the overhead
    # set the bottom right corner, with the plate at the top left.
    fw, fh = 21, 14
    flag_x, flag_y = (6, 22) if iso else (9, 16)
    flag_spot = (flag_x, flag_y, fw, fh)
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
            cities.add("%s_%d" % (style, threshold), draw_city(geo, style, k, False, uw, uh,
                                                               flag_spot=flag_spot))
            if iso:
                cities.add("%s_%d_wall" % (style, threshold),
                           draw_city(geo, style, k, True, uw, uh, flag_spot=flag_spot))
        if not iso:
            cities.add(style + "_wall", draw_city(geo, style, 0, True, uw, uh, wall_only=True,
                                                     flag_spot=flag_spot))
        cities.add(style + "_occupied", draw_occupied(uw, uh))
    cities.add("cd.city", draw_city(geo, "cd", 1, False, uw, uh, flag_spot=flag_spot))
    cities.add("cd.city_wall", draw_city(geo, "cd", 1, True, uw, uh, wall_only=not iso,
                                         flag_spot=flag_spot))
    cities.add("cd.occupied", draw_occupied(uw, uh))
    cities.add("city.disorder", draw_disorder(uw, uh))
    sheets.append(cities)

    # -- small pictures: digits, citizens, indicators --
    small = Sheet("small", sw, sh)
    for i in range(10):
        small.add("city.size_%d" % i, draw_size_digit(str(i), False, sw, sh, top=not iso))
    for i in range(1, 10):
        small.add("city.size_%d" % (i * 10), draw_size_digit(str(i), True, sw, sh, top=not iso))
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
           "flag_offset_x = %d" % flag_x, "flag_offset_y = %d" % flag_y,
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
