/*
 * savegame_unit: the units of a player's section, "player%d.u%d.*": the
 * table of a unit's entries and the entries it names for what a value
 * cannot say alone (the unit made once its type is known, the
 * destination and the route).
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game.h"
#include "id_alloc.h"
#include "idex.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "player.h"
#include "registry.h"
#include "savegame_internal.h"
#include "savegame_tables.h"
#include "support.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* Units one player may hold: as many as there are ids. */
constexpr int MAX_SAVED_OBJECTS = 65535;

/* A unit being saved or loaded.  Until the load has read the unit's type,
 * the values go to scratch; then obj is the unit.  The destination and
 * the route are given as the file holds them. */
struct unit_rec {
  struct unit *obj;
  struct player *plr;
  struct unit scratch;
  bool go;
  int goto_x, goto_y;
  int route_length;
  std::string route_x, route_y;
};

using U = save_fields<unit_rec>;

unit_rec saved_unit(struct unit *punit, struct player *plr)
{
  unit_rec rec{punit, plr, {}, false, 0, 0, 0, {}, {}};

  rec.go = is_normal_map_pos(punit->goto_dest.x, punit->goto_dest.y)
           && !(punit->goto_dest.x == -1 && punit->goto_dest.y == -1);
  if (rec.go) {
    rec.goto_x = punit->goto_dest.x;
    rec.goto_y = punit->goto_dest.y;
  }
  if (const struct goto_route *pgr = punit->pgr; pgr && pgr->length > 0) {
    for (int j = pgr->first_index; j != pgr->last_index;
         j = (j + 1) % pgr->length) {
      rec.route_x += std::to_string(pgr->pos[j].x) + ",";
      rec.route_y += std::to_string(pgr->pos[j].y) + ",";
      rec.route_length++;
    }
  }
  return rec;
}

void check_id(unit_rec &rec, save_reader &, const std::string &path)
{
  savegame_check_new_id(rec.obj->id, path);
}

void check_position(unit_rec &rec, save_reader &, const std::string &path)
{
  savegame_check_position(path.substr(0, path.size() - 1), rec.obj->x,
                          rec.obj->y);
}

/* The type is of the rules and the hit points within its own; then the
 * unit is made, in the world at once, so that a refused file frees it
 * with the game, and joins its home city. */
void create_unit(unit_rec &rec, save_reader &, const std::string &path)
{
  const struct unit &s = rec.scratch;
  const std::string prefix = path.substr(0, path.size() - strlen("type"));

  if (!unit_type_exists(s.type)) {
    savegame_fail("Entry '%s' is %d, no unit type of the rules.", path.c_str(),
                  s.type);
  }
  if (s.hp < 1 || s.hp > get_unit_type(s.type)->hp) {
    savegame_fail("Entry '%shp' is %d, outside 1 .. %d.", prefix.c_str(), s.hp,
                  get_unit_type(s.type)->hp);
  }
  struct player *plr = rec.plr;
  struct unit *punit = create_unit_virtual(plr, nullptr, s.type, s.veteran);

  punit->id = s.id;
  alloc_id(s.id);
  idex_register_unit(punit);
  punit->x = s.x;
  punit->y = s.y;
  unit_list_insert_back(&plr->units, punit);
  unit_list_insert_back(&map_get_tile(s.x, s.y)->units, punit);
  punit->foul = s.foul;
  punit->hp = s.hp;

  struct city *pcity = find_city_by_id(s.homecity);

  punit->homecity = 0;
  if (pcity && pcity->owner == plr->player_no) {
    punit->homecity = s.homecity;
    unit_list_insert_back(&pcity->units_supported, punit);
  } else if (s.homecity != 0) {
    freelog(LOG_ERROR, "Unit %d of %s has no home city %d of its owner.", s.id,
            plr->name, s.homecity);
  }
  rec.obj = punit;
}

/* The activity begins anew; its count and target follow. */
void start_activity(unit_rec &rec, save_reader &, const std::string &path)
{
  const int activity = rec.obj->activity;

  if (!is_valid_unit_activity(activity)) {
    savegame_fail("Entry '%s' is %d, no activity.", path.c_str(), activity);
  }
  set_unit_activity(rec.obj, static_cast<enum unit_activity>(activity));
}

int no_moves_left(const unit_rec &rec)
{
  return rec.obj->moves_left == 0;
}

/* No destination: none in memory either. */
void no_destination(unit_rec &rec, save_reader &, const std::string &)
{
  if (!rec.go) {
    rec.obj->goto_dest.x = -1;
    rec.obj->goto_dest.y = -1;
  }
}

bool has_destination(const unit_rec &rec)
{
  return rec.go;
}

void set_destination(unit_rec &rec, save_reader &, const std::string &path)
{
  if (!is_normal_map_pos(rec.goto_x, rec.goto_y)) {
    savegame_fail("Entries '%s' and '_y' give (%d, %d), not a position on "
                  "the map.",
                  (path.substr(0, path.size() - 1) + "x").c_str(), rec.goto_x,
                  rec.goto_y);
  }
  rec.obj->goto_dest.x = rec.goto_x;
  rec.obj->goto_dest.y = rec.goto_y;
}

void not_transported(unit_rec &rec, save_reader &, const std::string &)
{
  if (rec.obj->transported_by == 0) {
    rec.obj->transported_by = -1;
  }
}

/* One number of a route text, then past the next comma. */
int route_value(const char **text, const std::string &entry)
{
  char *end = nullptr;
  const long value = strtol(*text, &end, 10);

  if (end == *text) {
    savegame_fail("Entry '%s': not an int", entry.c_str());
  }
  const char *comma = strchr(end, ',');

  if (!comma) {
    savegame_fail("Entry '%s': byebye", entry.c_str());
  }
  *text = comma + 1;
  return static_cast<int>(MAX(MIN(value, 1L << 20), -(1L << 20)));
}

void save_route_x(const unit_rec &rec, struct section_file *file,
                  const std::string &prefix)
{
  secfile_insert_str(file, rec.route_x.c_str(), "%sgoto_route_x",
                     prefix.c_str());
}

void save_route_y(const unit_rec &rec, struct section_file *file,
                  const std::string &prefix)
{
  secfile_insert_str(file, rec.route_y.c_str(), "%sgoto_route_y",
                     prefix.c_str());
}

/* Both texts of the route, of goto_length positions on the map. */
void load_route(unit_rec &rec, save_reader &rd, const std::string &prefix)
{
  const int length = rec.route_length;

  if (length <= 0) {
    return;
  }
  const std::string xentry = prefix + "goto_route_x";
  const std::string yentry = prefix + "goto_route_y";
  const char *xs = rd.req_str("%s", xentry.c_str());
  const char *ys = rd.req_str("%s", yentry.c_str());
  std::vector<struct map_position> route(static_cast<size_t>(length));

  for (int j = 0; j < length; j++) {
    struct map_position &pos = route[static_cast<size_t>(j)];

    pos.x = route_value(&xs, xentry);
    pos.y = route_value(&ys, yentry);
    if (!is_normal_map_pos(pos.x, pos.y)) {
      savegame_fail("Entries '%s' and '_y': position %d (%d, %d) is not on "
                    "the map.",
                    xentry.c_str(), j, pos.x, pos.y);
    }
  }

  auto *pgr =
      static_cast<struct goto_route *>(qv_malloc(sizeof(struct goto_route)));

  pgr->pos = static_cast<struct map_position *>(qv_malloc(
      static_cast<size_t>(length + 1) * sizeof(struct map_position)));
  pgr->first_index = 0;
  pgr->last_index = length;
  pgr->length = length + 1;
  for (int j = 0; j < length; j++) {
    pgr->pos[j] = route[static_cast<size_t>(j)];
  }
  rec.obj->pgr = pgr;
}

constexpr save_entry<unit_rec> unit_entries[] = {
    U::integer<&unit::id>("id").range(1, 65535).then_do(check_id),
    U::integer<&unit::x>("x"),
    U::integer<&unit::y>("y").then_do(check_position),
    U::boolean<&unit::veteran>("veteran"),
    U::boolean<&unit::foul>("foul").optional(false),
    /* Bounded by the type's hit points, checked with the type. */
    U::integer<&unit::hp>("hp"),
    U::integer<&unit::homecity>("homecity"),
    U::integer<&unit::type>("type").then_do(create_unit),
    U::integer<&unit::activity>("activity").then_do(start_activity),
    U::integer<&unit::activity_count>("activity_count").range(0, 1 << 20),
    U::integer<&unit::activity_target>("activity_target")
        .optional(0)
        .range(0, 0xffff),
    U::boolean<&unit::connecting>("connecting").optional(false),
    /* Absent: done when no moves are left. */
    U::boolean<&unit::done_moving>("done_moving")
        .optional_from(no_moves_left)
        .late(),
    U::integer<&unit::moves_left>("moves").range(0, 1 << 16),
    U::integer<&unit::fuel>("fuel").range(0, 1 << 16),
    U::boolean<&unit_rec::go>("go").optional(true).then_do(no_destination),
    U::integer<&unit_rec::goto_x>("goto_x").loaded_when(has_destination),
    U::integer<&unit_rec::goto_y>("goto_y")
        .loaded_when(has_destination)
        .then_do(set_destination),
    U::boolean<&unit::ai, &unit_ai::control>("ai"),
    U::integer<&unit::ord_map>("ord_map").optional(0),
    U::integer<&unit::ord_city>("ord_city").optional(0),
    U::boolean<&unit::moved>("moved").optional(false),
    U::boolean<&unit::paradropped>("paradropped").optional(false),
    U::integer<&unit::transported_by>("transported_by")
        .optional(-1)
        .range(-1, 65535)
        .then_do(not_transported),
    U::integer<&unit_rec::route_length>("goto_length")
        .optional(0)
        .range(0, MAX_SAVED_OBJECTS),
    U::custom("goto_route_x", save_route_x, load_route),
    U::custom("goto_route_y", save_route_y, nullptr),
};
constexpr save_table<unit_rec> unit_table = table_of(unit_entries);

std::string unit_prefix(int plrno, int i)
{
  return "player" + std::to_string(plrno) + ".u" + std::to_string(i) + ".";
}

} // namespace

void unit_save(struct unit *punit, struct player *plr, int i,
               struct section_file *file)
{
  save_record(unit_table, saved_unit(punit, plr), file,
              unit_prefix(plr->player_no, i));
}

void unit_load(struct player *plr, int i, save_reader &rd)
{
  unit_rec rec{nullptr, plr, {}, false, 0, 0, 0, {}, {}};

  rec.obj = &rec.scratch;
  load_record(unit_table, rec, rd, unit_prefix(plr->player_no, i));

  /* Vision: the tiles of the type's vision range become known. */
  const struct unit *punit = rec.obj;
  const int range = unit_type(punit)->vision_range;

  square_iterate(punit->x, punit->y, range, x1, y1) {
    map_get_tile(x1, y1)->known |= 1u << plr->player_no;
  } square_iterate_end;
}

void unit_ranged_entries(struct unit *punit, struct player *plr,
                         std::vector<save_ranged_entry> *out)
{
  collect_ranged(unit_table, saved_unit(punit, plr),
                 unit_prefix(plr->player_no, 0), out);
}
