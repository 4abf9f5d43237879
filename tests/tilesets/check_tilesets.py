#!/usr/bin/python3
"""Checks the game's tilesets through their sheet descriptions.

    check_tilesets.py SOURCE_DIR OUTPUT_DIR

For each tileset (vidavaraz, velkor) the top-level file and its *.spec
files are read the way the client reads them, every cell is cut from its
PNG sheet, and:
  - the unit pictures are told apart by their outline: the alpha masks,
    cut to their box and scaled to a common size, of at most 5 % of the
    pairs of unit types overlap by 90 % or more (intersection over union);
  - no resource picture has the outline of a unit;
  - the committed tilesets are what scripts/make-tilesets.py draws.
Contact sheets of the units, resources, cities and terrain and a small
map drawn from the sprites are written to OUTPUT_DIR for a person to
look at.  Needs python3-cairo.
"""

import os
import re
import subprocess
import sys
import tempfile

import cairo

TILESETS = ("vidavaraz", "velkor")
MASK = 32


# ---- reading a tileset ---------------------------------------------------------

def sections(path):
    """The sections of a section file: {name: {key: value}} with strings,
    ints and the 'tiles' table as a list of rows."""
    out, cur, table = {}, None, None
    with open(path) as f:
        for raw in f:
            line = raw.split(";", 1)[0].rstrip() if not raw.lstrip().startswith('"') \
                else raw.rstrip()
            if not line.strip():
                continue
            if table is not None:
                if line.strip() == "}":
                    cur[table[0]] = table[1]
                    table = None
                else:
                    table[1].append([v.strip().strip('"')
                                     for v in line.split(",") if v.strip()])
                continue
            m = re.match(r"^\[(\w+)\]$", line.strip())
            if m:
                cur = out.setdefault(m.group(1), {})
                continue
            m = re.match(r"^(\w+)\s*=\s*\{(.*)$", line)
            if m:
                table = (m.group(1), [])
                continue
            m = re.match(r"^(\w+)\s*=\s*(.*)$", line)
            if m:
                cur[m.group(1)] = m.group(2).strip()
                last = m.group(1)
                continue
            # continuation of a list of strings
            cur[last] = cur[last] + " " + line.strip()
    return out


def strings(value):
    return re.findall(r'"([^"]*)"', value)


class Tileset:
    def __init__(self, data_dir, name):
        top = sections(os.path.join(data_dir, name + ".tilespec"))["tilespec"]
        assert strings(top["options"]) == ["+tilespec2 duplicates_ok roadstyle"], top
        self.iso = top.get("is_isometric", "0") == "1"
        self.flag_offset = (int(top.get("flag_offset_x", "0")),
                            int(top.get("flag_offset_y", "0")))
        self.tw = int(top["normal_tile_width"])
        self.th = int(top["normal_tile_height"])
        self.cells = {}
        self.sheets = {}
        for spec in strings(top["files"]):
            assert spec.endswith(".spec"), spec
            sec = sections(os.path.join(data_dir, spec))
            assert strings(sec["spec"]["options"]) == ["+spec2"], spec
            gfx = strings(sec["file"]["gfx"])[0]
            if gfx not in self.sheets:
                self.sheets[gfx] = cairo.ImageSurface.create_from_png(
                    os.path.join(data_dir, gfx + ".png"))
            for gname, g in sec.items():
                if not gname.startswith("grid_"):
                    continue
                border = int(g.get("pixel_border", "0"))
                x0, y0 = int(g["x_top_left"]), int(g["y_top_left"])
                dx, dy = int(g["dx"]), int(g["dy"])
                for row in g["tiles"][1:] if g["tiles"][0][0] == "row" else g["tiles"]:
                    r, c, tags = int(row[0]), int(row[1]), row[2:]
                    for t in tags:
                        self.cells.setdefault(t, (gfx, x0 + c * (dx + border),
                                                  y0 + r * (dy + border), dx, dy))

    def surface(self, tag):
        gfx, x, y, w, h = self.cells[tag]
        out = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        cr = cairo.Context(out)
        cr.set_source_surface(self.sheets[gfx], -x, -y)
        cr.paint()
        return out


def alpha_mask(surface):
    """The cell's opaque pixels cut to their box and scaled to MASK x MASK."""
    w, h = surface.get_width(), surface.get_height()
    stride = surface.get_stride()
    data = surface.get_data()
    opaque = [[data[y * stride + x * 4 + 3] > 96 for x in range(w)] for y in range(h)]
    xs = [x for y in range(h) for x in range(w) if opaque[y][x]]
    ys = [y for y in range(h) for x in range(w) if opaque[y][x]]
    if not xs:
        return None
    x0, x1, y0, y1 = min(xs), max(xs) + 1, min(ys), max(ys) + 1
    mask = []
    for j in range(MASK):
        for i in range(MASK):
            sx = x0 + int((i + 0.5) * (x1 - x0) / MASK)
            sy = y0 + int((j + 0.5) * (y1 - y0) / MASK)
            mask.append(opaque[sy][sx])
    return mask


def opaque_at(surface, threshold=96):
    """The set of (x, y) of the surface's pixels with alpha above threshold."""
    w, h = surface.get_width(), surface.get_height()
    stride, data = surface.get_stride(), surface.get_data()
    return {(x, y) for y in range(h) for x in range(w)
            if data[y * stride + x * 4 + 3] > threshold}


def in_own_tile(ts, x, y, box_h):
    """Whether pixel (x, y) of a unit-sized picture lies on the picture's own
    tile: the tile's diamond at the bottom of the box in an isometric set,
    the whole tile in an overhead one."""
    if not ts.iso:
        return 0 <= x < ts.tw and 0 <= y < ts.th
    cx, cy = ts.tw / 2, box_h - ts.th / 2
    return abs(x + 0.5 - cx) / (ts.tw / 2) + abs(y + 0.5 - cy) / (ts.th / 2) <= 1


def check_flags(ts, name, units):
    """A nation flag, drawn at the tileset's flag offset behind units and
    cities, stands on the unit's own tile, is not covered by the city size
    plate, shows through every city picture, and shows beside most units
    rather than all behind them."""
    faults = []
    fx, fy = ts.flag_offset
    flag_tags = [t for t in ts.cells if t.startswith("f.")]
    if not flag_tags:
        return ["%s: no flags" % name]
    fw, fh = ts.cells[flag_tags[0]][3:5]
    box_h = ts.cells[units[0]][4]
    flag = opaque_at(ts.surface(flag_tags[0]))
    placed = {(fx + x, fy + y) for x, y in flag}
    on_tile = sum(1 for x, y in placed if in_own_tile(ts, x, y, box_h))
    if on_tile < 0.75 * len(placed):
        faults.append("%s: only %d of %d flag pixels at offset (%d,%d) lie on the unit's "
                      "own tile" % (name, on_tile, len(placed), fx, fy))
    for tag in sorted(t for t in ts.cells if t.startswith("city.size_")):
        if opaque_at(ts.surface(tag)) & placed:
            faults.append("%s: %s covers the flag" % (name, tag))
    cities = [t for t in ts.cells if re.match(r"^city\.\w+_(\d+|wall)$", t)
              and not t.startswith(("city.size_", "city.t_"))]
    for tag in sorted(cities + ["cd.city", "cd.city_wall"]):
        hidden = opaque_at(ts.surface(tag)) & placed
        if len(hidden) > 0.5 * len(placed):
            faults.append("%s: %s hides %d of %d flag pixels" % (name, tag, len(hidden),
                                                                 len(placed)))
    shown = sorted(1 - len(opaque_at(ts.surface(t)) & placed) / len(placed)
                   for t in units if t in ts.cells)
    if shown and shown[len(shown) // 2] < 1 / 3:
        faults.append("%s: behind half the units less than a third of the flag shows"
                      % name)
    return faults


def check_dither(ts, name):
    """The isometric blend mask lets a neighbour's ground through only at the
    edges of the tile's diamond: nothing outside the diamond, nothing in its
    middle, and some of every edge."""
    if not ts.iso:
        return []
    mask = opaque_at(ts.surface("t.dither_tile"), 0)
    w, h = ts.tw, ts.th
    faults = []

    def depth(x, y):
        return 1 - (abs(x + 0.5 - w / 2) / (w / 2) + abs(y + 0.5 - h / 2) / (h / 2))
    outside = [p for p in mask if depth(*p) < 0]
    middle = [p for p in mask if depth(*p) > 0.5]
    if outside or middle:
        faults.append("%s: t.dither_tile has %d pixels outside the tile's diamond and %d "
                      "in its middle" % (name, len(outside), len(middle)))
    for qx, qy in ((0, 0), (1, 0), (0, 1), (1, 1)):
        if not any((x >= w / 2) == qx and (y >= h / 2) == qy for x, y in mask):
            faults.append("%s: t.dither_tile blends nothing at one of its edges" % name)
    return faults


def check_darkness(ts, name):
    """The overhead edge of the known area towards unknown tiles darkens a
    band along each side it names, not the whole half tile: the client keeps
    every pixel that is not wholly transparent, so what it keeps of one side
    is at most a quarter of the tile."""
    if ts.iso:
        return []
    faults = []
    for tag in sorted(t for t in ts.cells if t.startswith("tx.darkness_")):
        sides = sum(int(c) for c in tag[len("tx.darkness_"):] if c.isdigit())
        kept = len(opaque_at(ts.surface(tag), 0))
        if kept > sides * ts.tw * ts.th / 4:
            faults.append("%s: %s darkens %d pixels, more than a quarter of the tile "
                          "for each of its %d sides" % (name, tag, kept, sides))
    return faults


def iou(a, b):
    inter = sum(1 for p, q in zip(a, b) if p and q)
    union = sum(1 for p, q in zip(a, b) if p or q)
    return inter / union if union else 1.0


def ruleset_names(data_dir):
    with open(os.path.join(data_dir, "default", "units.ruleset")) as f:
        units = re.findall(r'^graphic\s*=\s*"([^"]+)"', f.read(), re.M)
    with open(os.path.join(data_dir, "default", "terrain.ruleset")) as f:
        text = f.read()
    specials = re.findall(r'^graphic_special_[12]\s*=\s*"([^"]+)"', text, re.M)
    terrains = re.findall(r'^graphic\s*=\s*"([^"]+)"', text, re.M)
    with open(os.path.join(data_dir, "default", "cities.ruleset")) as f:
        styles = sorted(set(re.findall(r'^graphic\s*=\s*"([^"]+)"', f.read(), re.M)))
    return ([u for u in units if u != "-"], [s for s in specials if s != "-"],
            [t for t in terrains if t != "-"], styles)


# ---- the checks ------------------------------------------------------------------

def mask_of(ts, name, tag, faults):
    """The outline of a tag's picture, or None with a fault noted."""
    if tag not in ts.cells:
        faults.append("%s: no picture for %s" % (name, tag))
        return None
    m = alpha_mask(ts.surface(tag))
    if m is None:
        faults.append("%s: the picture of %s is empty" % (name, tag))
    return m


def check_outlines(ts, name, units, specials):
    faults = []
    masks = {u: mask_of(ts, name, u, faults) for u in units}
    keys = sorted(u for u in masks if masks[u] is not None)
    pairs = [(a, b) for i, a in enumerate(keys) for b in keys[i + 1:]]
    alike = [(a, b, iou(masks[a], masks[b])) for a, b in pairs]
    alike = [p for p in alike if p[2] >= 0.9]
    if pairs and len(alike) > 0.05 * len(pairs):
        faults.append("%s: %d of %d pairs of unit pictures share their outline: %s"
                      % (name, len(alike), len(pairs),
                         ", ".join("%s/%s %.2f" % p for p in alike[:10])))
    for s in specials:
        m = mask_of(ts, name, s, faults)
        if m is None:
            continue
        for u in keys:
            if iou(m, masks[u]) >= 0.9:
                faults.append("%s: %s has the outline of %s" % (name, s, u))
    print("%s: %d unit pictures, %d of %d pairs alike, %d resources"
          % (name, len(keys), len(alike), len(pairs), len(specials)))
    return faults


def check_generated(source_dir):
    """The committed tilesets are the generator's output."""
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "default"))
        for f in ("units.ruleset", "governments.ruleset", "nations.ruleset",
                  "terrain.ruleset", "cities.ruleset", "buildings.ruleset",
                  "techs.ruleset"):
            with open(os.path.join(source_dir, "data", "default", f)) as src, \
                    open(os.path.join(tmp, "default", f), "w") as dst:
                dst.write(src.read())
        subprocess.run([sys.executable, os.path.join(source_dir, "scripts",
                                                     "make-tilesets.py"), tmp],
                       check=True)
        for name in TILESETS:
            for sub in ("", name):
                d = os.path.join(tmp, sub)
                for f in sorted(os.listdir(d)):
                    if sub == "" and not f.startswith(name + "."):
                        continue
                    new = os.path.join(d, f)
                    old = os.path.join(source_dir, "data", sub, f)
                    if os.path.isdir(new):
                        continue
                    if not os.path.exists(old):
                        faults.append("data/%s not committed" % os.path.join(sub, f))
                    elif f.endswith(".png"):
                        a = cairo.ImageSurface.create_from_png(new)
                        b = cairo.ImageSurface.create_from_png(old)
                        if (a.get_width(), a.get_height()) != (b.get_width(), b.get_height()):
                            faults.append("data/%s differs from the generator's"
                                          % os.path.join(sub, f))
                            continue
                        da, db = bytes(a.get_data()), bytes(b.get_data())
                        diff = sum(1 for p, q in zip(da, db) if abs(p - q) > 8)
                        if diff > len(da) // 100:
                            faults.append("data/%s differs from the generator's"
                                          % os.path.join(sub, f))
                    else:
                        with open(new) as fa, open(old) as fb:
                            if fa.read() != fb.read():
                                faults.append("data/%s differs from the generator's"
                                              % os.path.join(sub, f))
    return faults


# ---- pictures for a person to look at ----------------------------------------------

def contact_sheet(ts, tags, path, scale=2, columns=10):
    tags = [t for t in tags if t in ts.cells]
    if not tags:
        return
    w = max(ts.cells[t][3] for t in tags)
    h = max(ts.cells[t][4] for t in tags)
    cw, ch = w * scale + 8, h * scale + 18
    rows = (len(tags) + columns - 1) // columns
    out = cairo.ImageSurface(cairo.FORMAT_ARGB32, cw * columns, ch * rows)
    cr = cairo.Context(out)
    cr.set_source_rgb(0.42, 0.5, 0.4)
    cr.paint()
    for i, t in enumerate(tags):
        r, c = divmod(i, columns)
        cr.save()
        cr.translate(c * cw + 4, r * ch + 4)
        cr.scale(scale, scale)
        cr.set_source_surface(ts.surface(t), 0, 0)
        cr.get_source().set_filter(cairo.FILTER_NEAREST)
        cr.paint()
        cr.restore()
        cr.set_source_rgb(1, 1, 1)
        cr.set_font_size(9)
        cr.move_to(c * cw + 4, r * ch + ch - 4)
        cr.show_text(t.split(".", 1)[-1][:18])
    out.write_to_png(path)


def nsew(i):
    return "n%ds%de%dw%d" % (i & 1, (i >> 1) & 1, (i >> 2) & 1, (i >> 3) & 1)


SCENE = [
    "oooooooooo",
    "oogghhmmoo",
    "ogfffhmmgo",
    "ogfppgddoo",
    "ooggpjjsoo",
    "ootgpgjsso",
    "ooaatgggoo",
    "oooooooooo",
]
TERRAIN_OF = {"o": "t.ocean", "g": "t.grassland", "h": "t.hills", "m": "t.mountains",
              "f": "t.forest", "p": "t.plains", "d": "t.desert", "j": "t.jungle",
              "s": "t.swamp", "t": "t.tundra", "a": "t.arctic"}
FEATURE = {"t.forest": "forest", "t.hills": "hill", "t.mountains": "mountain"}


def scene(ts, path):
    """A small map drawn from the sprites in the order the client uses."""
    H, W = len(SCENE), len(SCENE[0])

    def terr(x, y):
        if 0 <= x < W and 0 <= y < H:
            return TERRAIN_OF[SCENE[y][x]]
        return None

    tw, th = ts.tw, ts.th
    if ts.iso:
        size = ((W + H) * tw // 2 + tw, (W + H) * th // 2 + 2 * th)
    else:
        size = (W * tw, H * th)
    out = cairo.ImageSurface(cairo.FORMAT_ARGB32, size[0] * 2, size[1] * 2)
    cr = cairo.Context(out)
    cr.scale(2, 2)
    cr.set_source_rgb(0, 0, 0)
    cr.paint()

    def put(tag, px, py, clip=None):
        if tag not in ts.cells:
            return
        cr.save()
        if clip:
            cr.rectangle(*clip)
            cr.clip()
        cr.set_source_surface(ts.surface(tag), px, py)
        cr.get_source().set_filter(cairo.FILTER_NEAREST)
        cr.paint()
        cr.restore()

    def pos(x, y):
        if ts.iso:
            return ((x - y) * tw / 2 + H * tw / 2, (x + y) * th / 2 + th)
        return (x * tw, y * th)

    road = {(3, 3), (4, 3), (4, 4), (4, 5), (5, 6)}
    river = {(6, 1), (6, 2), (5, 2), (5, 3)}
    units = {(2, 2): "u.spear_guard", (5, 4): "u.founders", (7, 4): "u.lancers",
             (0, 4): "u.carrack", (8, 2): "u.capital_ship", (6, 5): "u.landship",
             (3, 6): "u.interceptor"}
    specials = {(1, 2): "ts.fish", (3, 5): "ts.horses", (7, 2): "ts.gold",
                (6, 3): "ts.spice"}
    for y in range(H):
        for x in range(W):
            t = terr(x, y)
            px, py = pos(x, y)
            near = [terr(x, y - 1), terr(x, y + 1), terr(x + 1, y), terr(x - 1, y)]
            if ts.iso:
                if t == "t.ocean":
                    dirs = {"u": ((-1, 0), (-1, -1), (0, -1)), "d": ((1, 0), (1, 1), (0, 1)),
                            "l": ((0, 1), (-1, 1), (-1, 0)), "r": ((0, -1), (1, -1), (1, 0))}
                    place = {"u": (tw / 4, 0), "d": (tw / 4, th / 2), "l": (0, th / 4),
                             "r": (tw / 2, th / 4)}
                    for corner, ds in dirs.items():
                        v = 0
                        for bit, (dx, dy) in zip((1, 2, 4), ds):
                            n = terr(x + dx, y + dy)
                            if n is not None and n != "t.ocean":
                                v |= bit
                        put("tx.coast_cape_%s%d" % (corner, v), px + place[corner][0],
                            py + place[corner][1])
                else:
                    put(t + "1", px, py)
                # blend towards the neighbours through the dither mask
                if t not in ("t.ocean", "t.jungle"):
                    quads = [(tw / 2, 0), (0, th / 2), (tw / 2, th / 2), (0, 0)]
                    mask = ts.surface("t.dither_tile")
                    for n, (qx, qy) in zip(near, quads):
                        if n is None or n == t:
                            continue
                        src = ts.surface("t.coast_color" if n == "t.ocean" else n + "1")
                        cr.save()
                        cr.rectangle(px + qx, py + qy, tw / 2, th / 2)
                        cr.clip()
                        cr.set_source_surface(src, px, py)
                        cr.get_source().set_filter(cairo.FILTER_NEAREST)
                        cr.mask_surface(mask, px, py)
                        cr.restore()
                if t in FEATURE:
                    bits = sum(1 << i for i, n in enumerate(near) if n == t)
                    put("tx.s_%s_%s" % (FEATURE[t], nsew(bits)), px, py)
                if (x, y) in river:
                    bits = sum(1 << i for i, (dx, dy) in enumerate(((0, -1), (0, 1), (1, 0), (-1, 0)))
                               if (x + dx, y + dy) in river or terr(x + dx, y + dy) == "t.ocean")
                    put("tx.s_river_%s" % nsew(bits), px, py)
            else:
                bits = sum(1 << i for i, n in enumerate(near) if n is None or n == t)
                put("%s_%s" % (t, nsew(bits)), px, py)
                if (x, y) in river:
                    bits = sum(1 << i for i, (dx, dy) in enumerate(((0, -1), (0, 1), (1, 0), (-1, 0)))
                               if (x + dx, y + dy) in river or terr(x + dx, y + dy) == "t.ocean")
                    put("tx.s_river_%s" % nsew(bits), px, py)
            if (x, y) in road:
                if ts.iso:
                    for d, (dx, dy) in (("n", (0, -1)), ("s", (0, 1)), ("e", (1, 0)),
                                        ("w", (-1, 0)), ("ne", (1, -1)), ("se", (1, 1)),
                                        ("sw", (-1, 1)), ("nw", (-1, -1))):
                        if (x + dx, y + dy) in road:
                            put("r.road_%s" % d, px, py)
                else:
                    c = sum(1 << i for i, (dx, dy) in enumerate(((0, -1), (0, 1), (1, 0), (-1, 0)))
                            if (x + dx, y + dy) in road)
                    d = sum(1 << i for i, (dx, dy) in enumerate(((1, -1), (-1, 1), (1, 1), (-1, -1)))
                            if (x + dx, y + dy) in road)
                    if c:
                        put("r.c_road_%s" % nsew(c), px, py)
                    if d:
                        put("r.d_road_%s" % nsew(d), px, py)
            if (x, y) in specials:
                put(specials[(x, y)], px, py)
    flag = "f.zyr" if "f.zyr" in ts.cells else next(t for t in ts.cells if t.startswith("f."))
    # cities and units, from the back
    for y in range(H):
        for x in range(W):
            px, py = pos(x, y)
            if ts.iso:
                py -= th / 2
            if (x, y) == (4, 4) or (x, y) == (2, 3):
                style = "city.timber" if (x, y) == (4, 4) else "city.spire"
                size = 16 if (x, y) == (4, 4) else 4
                put(flag, px, py)
                if ts.iso:
                    put("%s_%d%s" % (style, size, "_wall" if size > 8 else ""), px, py)
                else:
                    put("%s_%d" % (style, size), px, py)
                    if size > 8:
                        put(style + "_wall", px, py)
                if size >= 10:
                    put("city.size_%d" % (size // 10 * 10), px, py)
                put("city.size_%d" % (size % 10), px, py)
            elif (x, y) in units:
                put(flag, px, py)
                put(units[(x, y)], px, py)
                put("unit.hp_70", px, py)
    out.write_to_png(path)


def main():
    source_dir, out_dir = sys.argv[1], sys.argv[2]
    data_dir = os.path.join(source_dir, "data")
    os.makedirs(out_dir, exist_ok=True)
    units, specials, terrains, styles = ruleset_names(data_dir)
    faults = []
    for name in TILESETS:
        ts = Tileset(data_dir, name)
        faults += check_outlines(ts, name, units, specials)
        faults += check_flags(ts, name, units)
        faults += check_dither(ts, name)
        faults += check_darkness(ts, name)
        contact_sheet(ts, units, os.path.join(out_dir, "%s-units.png" % name))
        contact_sheet(ts, specials, os.path.join(out_dir, "%s-resources.png" % name))
        city_tags = sorted((t for t in ts.cells if t.startswith("city.") and t.split(".")[1][0]
                            not in "0123456789" and not t.startswith("city.size")
                            and not t.startswith("city.t_") and t != "city.disorder"),
                           key=lambda t: (t.rsplit("_", 2)[0], t))
        contact_sheet(ts, city_tags, os.path.join(out_dir, "%s-cities.png" % name),
                      columns=11 if ts.iso else 12)
        terrain_tags = [t + "1" for t in terrains] if ts.iso else \
            ["%s_%s" % (t, nsew(i)) for t in terrains for i in (0, 15)]
        terrain_tags += sorted(t for t in ts.cells if t.startswith("tx.") or t.startswith("r.")
                               or t.startswith("t."))
        contact_sheet(ts, terrain_tags, os.path.join(out_dir, "%s-terrain.png" % name),
                      columns=16)
        scene(ts, os.path.join(out_dir, "%s-map.png" % name))
    faults += check_generated(source_dir)
    for f in faults:
        print("FAULT:", f)
    print("pictures in", out_dir)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
