/* The game record: defaults, release, calendar, removal of units, cities
 * and players, renumbering of player slots. */
#include "game.h"

#include <utility>

#include "city.h"
#include "connection.h" /* the players' connection records */
#include "government.h"
#include "idex.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "mem.h"
#include "nation.h"
#include "player.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

struct zyr_game game;

namespace {

/* What the program installed (game_install_program_hooks). */
struct game_program_hooks program_hooks = {};

} // namespace

void game_init()
{
  game.is_new_game = true;
  // The cast limits the assignment to the settings base, so the players, connection lists and
  // other members of the record are not overwritten.
  static_cast<struct zyr_game_settings &>(game) = game_defaults;
  game.last_ping = 0;
  game.year = GAME_START_YEAR;
  game.turn = 0;
  game.nplayers = 0;
  game.nbarbarians = 0;
  game.heating = 0;
  game.globalwarming = 0;
  game.cooling = 0;
  game.nuclearwinter = 0;
  // Has to follow the settings copy, so that the old and current fog values start out equal.
  game.fogofwar_old = game.fogofwar;
  game.num_unit_types = 0;
  game.num_impr_types = 0;
  game.num_tech_types = 0;
  game.government_count = 0;
  game.default_government = G_MAGIC;
  game.government_when_anarchy = G_MAGIC;
  game.ai_goal_government = G_MAGIC;
  /* Everything is saved and loaded. */
  game.save_options = {true, true, true, true, true};
  game.load_options = {true, true, true, true, true, true};

  if (program_hooks.init_before_world) {
    program_hooks.init_before_world();
  }
  map_init();
  idex_init();
  if (program_hooks.init_after_world) {
    program_hooks.init_after_world();
  }

  // Walks the slots by their fixed number, because nplayers is 0 at this point and cannot serve as
  // the bound.
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    player_init(&game.players[i]);
  }
  for (int i = 0; i < A_LAST; i++) {
    game.global_advances[i] = 0;
  }
  for (int i = 0; i < B_LAST; i++) {
    game.global_wonders[i] = 0;
  }
  game.player_idx = 0;
  game.player_ptr = &game.players[0];

  /* The text itself is released with the terrain tables. */
  terrain_control.river_help_text = nullptr;
}

void game_free()
{
  // Players go first: removing their units and cities still needs the map tiles, the id index and
  // the ruleset names, which are released below.
  game_remove_all_players();
  map_free();
  idex_free();
  ruleset_data_free();
  if (program_hooks.free_after_world) {
    program_hooks.free_after_world();
  }
}

void game_install_program_hooks(const struct game_program_hooks &hooks)
{
  // The hooks are copied, so the caller's record need not outlive the call. A second call replaces
  // the whole set.
  program_hooks = hooks;
}

void ruleset_data_free()
{
  techs_free();
  governments_free();
  nations_free();
  unit_types_free();
  improvements_free();
  city_styles_free();
  tile_types_free();
}

void game_remove_all_players()
{
  // game_remove_player leaves nplayers alone, so the bound holds for the whole loop. The counts
  // are reset afterwards.
  for (int i = 0; i < game.nplayers; i++) {
    game_remove_player(&game.players[i]);
  }
  game.nplayers = 0;
  game.nbarbarians = 0;
}

// Empties the player's slot but does not close the gap in the numbering; that is the work of
// game_renumber_players.
void game_remove_player(struct player *pplayer)
{
  qv_free(pplayer->island_improv);
  // Cleared because move_player_slot later frees this pointer and the attribute block of the slot
  // it overwrites; a stale value would be freed twice.
  pplayer->island_improv = nullptr;

  qv_free(pplayer->attribute_block.data);
  pplayer->attribute_block.data = nullptr;
  pplayer->attribute_block.length = 0;

  /* Each removal unlinks the element from the list that is walked, so
   * always take the current head. */
  while (unit_list_size(&pplayer->units) > 0) {
    game_remove_unit(unit_list_get(&pplayer->units, 0));
  }
  while (city_list_size(&pplayer->cities) > 0) {
    game_remove_city(city_list_get(&pplayer->cities, 0));
  }

  // Keeps nbarbarians in step, since get_num_human_and_ai_players subtracts it from nplayers.
  if (is_barbarian(pplayer)) {
    game.nbarbarians--;
  }
}

/* Moves the record in slot src into slot dst.  The lists are moved so that
 * their embedded sentinels are re-homed in dst, and the owned pointers
 * leave src, so that no two slots share (and later free) the same block. */
static void move_player_slot(struct player *dst, struct player *src)
{
  // The blocks dst owns are freed before the assignment overwrites the only pointers to them here.
  qv_free(dst->island_improv);
  qv_free(dst->attribute_block.data);

  *dst = std::move(*src);

  src->island_improv = nullptr;
  src->attribute_block.data = nullptr;
  src->attribute_block.length = 0;
  src->private_map = nullptr;
  src->private_seen = nullptr;
}

// Closes the gap at plrno by moving the later slots down one. With 5 players and plrno 2, slot 3
// moves to 2 and slot 4 to 3, then nplayers becomes 4 and slot 4 is reset. The player at plrno
// must already have been emptied, because its record is overwritten.
void game_renumber_players(int plrno)
{
  qv_assert(plrno >= 0 && plrno < game.nplayers);

  for (int i = plrno; i < game.nplayers - 1; i++) {
    struct player *pplayer = &game.players[i];

    move_player_slot(pplayer, &game.players[i + 1]);
    // The moved record still carries its old number, and its connections still point to the old
    // slot; both are corrected here.
    pplayer->player_no = i;
    conn_list_iterate(pplayer->connections, pconn) {
      pconn->player = pplayer;
    } conn_list_iterate_end;
  }

  // Follows the current player when its record moved: with plrno 1, index 3 becomes 2, while index
  // 0 stays. The pointer is refreshed along with the index.
  if (game.player_idx > plrno) {
    game.player_idx--;
    game.player_ptr = &game.players[game.player_idx];
  }

  game.nplayers--;

  // nplayers is already lowered, so this is the slot just vacated. If plrno was the last slot, the
  // loop moved nothing and its connection list may still have entries.
  struct player *last = &game.players[game.nplayers];

  conn_list_unlink_all(&last->connections);
  last->was_created = false;
  last->is_connected = false;
  last->ai.control = false;
  sz_strlcpy(last->name, "noname");
  sz_strlcpy(last->username, "Unassigned");
}

void game_remove_unit(struct unit *punit)
{
  freelog(LOG_DEBUG, "game_remove_unit %d", punit->id);
  freelog(LOG_DEBUG, "removing unit %d, %s %s (%d %d) hcity %d", punit->id,
          get_nation_name(unit_owner(punit)->nation), unit_name(punit->type),
          punit->x, punit->y, punit->homecity);

  // The home city is searched among the owner's own cities. A unit without one gives NULL and has
  // no support list to leave.
  struct city *pcity =
      player_find_city_by_id(unit_owner(punit), punit->homecity);

  if (pcity != nullptr) {
    unit_list_unlink(&pcity->units_supported, punit);
    freelog(LOG_DEBUG, "home city %s, %s, (%d %d)", pcity->name,
            get_nation_name(city_owner(pcity)->nation), pcity->x, pcity->y);
  }

  // The unit must be off the tile's and the owner's lists and out of the id index before it is
  // destroyed, or they would keep a dangling pointer. Callers must not use punit afterwards.
  unit_list_unlink(&map_get_tile(punit->x, punit->y)->units, punit);
  unit_list_unlink(&unit_owner(punit)->units, punit);

  idex_unregister_unit(punit);

  if (is_server) {
    dealloc_id(punit->id);
  }

  destroy_unit_virtual(punit);
}

void game_remove_city(struct city *pcity)
{
  freelog(LOG_DEBUG, "game_remove_city %d", pcity->id);
  freelog(LOG_DEBUG, "removing city %s, %s, (%d %d)", pcity->name,
          get_nation_name(city_owner(pcity)->nation), pcity->x, pcity->y);

  // The city's worked squares are released while it is still on the map and in the index. Squares
  // that fall outside the real map are skipped.
  city_map_iterate_outwards(cx, cy) {
    int map_x, map_y;

    if (base_city_map_to_map(&map_x, &map_y, pcity->x, pcity->y, cx, cy)) {
      set_worker_city(pcity, cx, cy, C_TILE_EMPTY);
    }
  } city_map_iterate_outwards_end;

  city_list_unlink(&city_owner(pcity)->cities, pcity);
  map_set_city(pcity->x, pcity->y, nullptr);
  idex_unregister_city(pcity);
  remove_city_virtual(pcity);
}

void initialize_globals()
{
  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      // Bounded by the ruleset's count and by the size of global_wonders. Entries are only set,
      // not cleared, so wonders without a city keep the value they had, 0 after game_init.
      for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
        if (pcity->improvements[id] != I_NONE && is_wonder(id)) {
          game.global_wonders[id] = pcity->id;
        }
      }
    } city_list_iterate_end;
  } players_iterate_end;
}

/* TRUE when the advance needed for building id exists and some player
 * knows it. */
static bool space_part_known(int id)
{
  // The requirement is range-checked before it indexes global_advances, so a building without a
  // usable advance counts as unknown.
  int tech = improvement_types[id].tech_req;

  return tech >= 0 && tech < A_LAST && tech_exists(tech)
         && game.global_advances[tech] != 0;
}

// The year step shrinks as history advances and as advances for space parts become known. Without
// parts, -4000 gives -3950, -1000 gives -975, 1000 gives 1010 and 1750 gives 1752.
int game_next_year(int year)
{
  static const int space_parts[3] = {B_SCOMP, B_SMODULE, B_SSTRUCTURAL};
  int parts = 0;

  /* There is no year 0: the step after year 1 is taken from 0. */
  if (year == 1) {
    // Keeps the calendar on round numbers: year 1 is followed by 20, not 21.
    year = 0;
  }

  if (game.spacerace) {
    for (int id : space_parts) {
      if (space_part_known(id)) {
        parts++;
      }
    }
  }

  // The first matching test wins, so the smallest steps come first. One known part turns the step
  // from 1000 into 5 years, and two make it 2. Three give single years, but only after year 0.
  if (year > 1899 || (parts > 2 && year > 0)) {
    year += 1;
  } else if (year > 1749 || parts > 1) {
    year += 2;
  } else if (year > 1499 || parts > 0) {
    year += 5;
  } else if (year > 999) {
    year += 10;
  } else if (year >= 0) {
    year += 20;
  } else if (year >= -1000) {
    year += 25;
  } else {
    year += 50;
  }

  // A step that lands on 0 is moved on: -25 plus 25 is reported as year 1.
  if (year == 0) {
    year = 1;
  }
  return year;
}

void game_advance_year()
{
  game.year = game_next_year(game.year);
  game.turn++;
}

#define TRANSLATED_TOO_LONG "Translated name is too long, truncating: %s"

/* Keeps the ruleset's name in orig and shows it without its translation
 * qualifier. */
template <size_t N, size_t M>
static void translate_name(char (&name)[N], char (&orig)[M])
{
  // The original is saved first because name is then overwritten from it. Running this twice on
  // the same data would lose the ruleset's text, as orig would receive the already translated
  // name.
  sz_strlcpy(orig, name);
  sz_loud_strlcpy(name, skip_intl_qualifier_prefix(orig), TRANSLATED_TOO_LONG);
}

/* The same for terrain names, where an empty name stays empty. */
template <size_t N, size_t M>
static void translate_terrain_name(char (&name)[N], char (&orig)[M])
{
  if (name[0] == '\0') {
    // Clears orig as well, so it cannot keep text from earlier data.
    orig[0] = '\0';
    return;
  }
  translate_name(name, orig);
}

void translate_data_names()
{
  // The tables and their counts must be loaded before this runs. The second bound keeps the index
  // inside the fixed-size table even if the count is larger.
  for (int i = 0; i < game.num_tech_types && i < A_LAST; i++) {
    translate_name(advances[i].name, advances[i].name_orig);
  }
  for (int i = 0; i < game.num_unit_types && i < U_LAST; i++) {
    translate_name(unit_types[i].name, unit_types[i].name_orig);
  }
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    translate_name(improvement_types[i].name, improvement_types[i].name_orig);
  }
  for (int i = T_FIRST; i < T_COUNT; i++) {
    struct tile_type *t = &tile_types[i];

    translate_terrain_name(t->terrain_name, t->terrain_name_orig);
    translate_terrain_name(t->special_1_name, t->special_1_name_orig);
    translate_terrain_name(t->special_2_name, t->special_2_name_orig);
  }
  for (int i = 0; i < game.government_count; i++) {
    struct government *gov = &governments[i];

    translate_name(gov->name, gov->name_orig);
    for (int j = 0; j < gov->num_ruler_titles; j++) {
      struct ruler_title *title = &gov->ruler_titles[j];

      translate_name(title->male_title, title->male_title_orig);
      translate_name(title->female_title, title->female_title_orig);
    }
  }
  for (int i = 0; i < game.nation_count; i++) {
    struct nation_type *nation = &nations[i];

    translate_name(nation->name, nation->name_orig);
    translate_name(nation->name_plural, nation->name_plural_orig);
  }
  for (int i = 0; i < game.styles_count; i++) {
    translate_name(city_styles[i].name, city_styles[i].name_orig);
  }
}

bool is_valid_player_id(int player_id)
{
  // The bound is the number of players in use, not of slots, so an id naming an empty slot is
  // refused. Barbarians count as players here.
  return player_id >= 0 && player_id < game.nplayers;
}

struct player *get_player_checked(int player_id)
{
  if (!is_valid_player_id(player_id)) {
    return nullptr;
  }
  return &game.players[player_id];
}

int get_num_human_and_ai_players()
{
  return game.nplayers - game.nbarbarians;
}

struct city *game_find_city_by_name(const char *name)
{
  // Players are searched in slot order and the first match is returned, so a name used by two
  // players finds the earlier one's city.
  players_iterate(pplayer) {
    struct city *pcity = city_list_find_name(&pplayer->cities, name);

    if (pcity != nullptr) {
      return pcity;
    }
  } players_iterate_end;
  return nullptr;
}

int total_player_citizens(const struct player *pplayer)
{
  // Adds up the stored score figures without looking at the cities, so the sum is only as recent
  // as those figures.
  return pplayer->score.happy + pplayer->score.content + pplayer->score.unhappy
         + pplayer->score.angry + pplayer->score.taxmen
         + pplayer->score.scientists + pplayer->score.elvis;
}

int zyr_population(const struct player *pplayer)
{
  int pop = 0;

  // Computed afresh from the city list, unlike total_player_citizens; a player without cities gets
  // 0.
  city_list_iterate(pplayer->cities, pcity) {
    pop += city_population(pcity);
  } city_list_iterate_end;
  return pop;
}
