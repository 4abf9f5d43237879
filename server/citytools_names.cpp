/*
 * citytools: names of cities — suggestions from the nation's list and the
 * spare list, and the uniqueness rule for names players choose.
 */
#include "citytools.h"

#include "game.h"
#include "log.h"
#include "map.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "rand.h"
#include "ruleset.h"
#include "support.h"
#include "terrain.h"

namespace {

/* Wanted features present and unwanted ones absent improve (lower) the
 * priority by this factor; the arithmetic is single precision. */
constexpr float NAME_PREFERENCE_FACTOR = 1.4f;

// Lower priorities win, so a met preference divides and a broken one multiplies by the same
// factor. A priority of 140 becomes 100 when pref is positive, 196 when it is negative, and stays
// 140 when it is 0.
float apply_preference(float priority, int pref)
{
  if (pref > 0) {
    return priority / NAME_PREFERENCE_FACTOR;
  }
  if (pref < 0) {
    return priority * NAME_PREFERENCE_FACTOR;
  }
  return priority;
}

} // namespace

int evaluate_city_name_priority(int x, int y, struct city_name *city_name,
                                int default_priority)
{
  // Without natural names the list index itself is the priority, so search_for_city_name picks the
  // first usable entry of the list.
  if (!game.natural_city_names) {
    return default_priority;
  }

  // The added 10 keeps entry 0 from having priority 0, which no factor could change, and softens
  // the advantage of early entries: indices 0 and 5 start at 10 and 15.
  float priority = static_cast<float>(default_priority + 10);

  priority = priority * static_cast<float>(myrand(5) + 10);

  // The sign is flipped when the feature is absent. A wanted river (1) that is missing gives -1
  // and worsens the name, an unwanted one (-1) that is missing gives 1 and improves it, and 0
  // stays neutral.
  const int river_pref =
      map_has_special(x, y, S_RIVER) ? city_name->river : -city_name->river;

  priority = apply_preference(priority, river_pref);

  for (int t = T_ARCTIC; t < T_COUNT; t++) {
    const int terrain_pref =
        is_terrain_near_tile(x, y, static_cast<enum tile_terrain_type>(t))
            ? city_name->terrain[t]
            : -city_name->terrain[t];

    priority = apply_preference(priority, terrain_pref);
  }
  return static_cast<int>(priority);
}

bool is_default_city_name(const char *name, struct player *pplayer)
{
  // A nation without a list reserves no names. The list ends at the entry whose name is null.
  const struct nation_type *nation = get_nation_by_plr(pplayer);

  if (!nation || !nation->city_names) {
    return false;
  }
  for (int i = 0; nation->city_names[i].name; i++) {
    if (mystrcasecmp(name, nation->city_names[i].name) == 0) {
      return true;
    }
  }
  return false;
}

const char *search_for_city_name(int x, int y, struct city_name *city_names,
                                 struct player *pplayer)
{
  if (!city_names) {
    return nullptr;
  }

  // Priorities are never negative, so -1 can mark that no candidate has been found yet.
  int best_priority = -1;
  const char *best_name = nullptr;

  for (int i = 0; city_names[i].name; i++) {
    const char *name = city_names[i].name;

    // Names in use anywhere in the game are skipped under every naming rule, so a suggestion is
    // unique even where players may choose duplicates. Refusals stay silent because the player did
    // not ask for these names.
    if (game_find_city_by_name(name)
        || !is_allowed_city_name(pplayer, name, x, y, false)) {
      continue;
    }

    const int priority = evaluate_city_name_priority(x, y, &city_names[i], i);

    // The strict comparison lets the earlier entry win a tie.
    if (best_priority == -1 || priority < best_priority) {
      best_priority = priority;
      best_name = name;
    }
  }
  return best_name;
}

bool is_allowed_city_name(struct player *pplayer, const char *city_name, int x,
                          int y, bool notify_player)
{
  switch (game.allowed_city_names) {
  case 1:
    // Under this rule only the player's own cities count; two players may use the same name.
    if (city_list_find_name(&pplayer->cities, city_name)) {
      if (notify_player) {
        notify_player_ex(pplayer, x, y, E_NOEVENT,
                         "Game: You already have a city called %s", city_name);
      }
      return false;
    }
    return true;
  case 3:
    players_iterate(other) {
      // The player's own nation is not consulted, so a name that stands in both its list and
      // another player's is still refused.
      if (other == pplayer || !is_default_city_name(city_name, other)) {
        continue;
      }
      if (notify_player) {
        notify_player_ex(pplayer, x, y, E_NOEVENT,
                         "Game: Can't use %s as a city name. It is "
                         "reserved for %s.",
                         city_name, get_nation_name_plural(other->nation));
      }
      return false;
    } players_iterate_end;
    // Passing the reservation test is not enough: rule 3 also demands that no existing city has
    // the name.
    [[fallthrough]];
  case 2:
    if (game_find_city_by_name(city_name)) {
      if (notify_player) {
        notify_player_ex(pplayer, x, y, E_NOEVENT,
                         "Game: A city called %s already exists.", city_name);
      }
      return false;
    }
    return true;
  default:
    return true;
  }
}

const char *city_name_suggestion(struct player *pplayer, int x, int y)
{
  static char tempname[MAX_LEN_NAME];
  /* Far more names than a game ever has cities. */
  constexpr int num_tries = 20000;

  freelog(LOG_VERBOSE, "Suggesting city name for %s at (%d,%d)", pplayer->name,
          x, y);
  qv_assert(is_normal_map_pos(x, y));

  const struct nation_type *nation = get_nation_by_plr(pplayer);
  const char *name =
      nation ? search_for_city_name(x, y, nation->city_names, pplayer)
             : nullptr;

  if (name) {
    return name;
  }
  // The spare list is tried only when the nation has no list or every name in it is taken or
  // refused.
  name = search_for_city_name(x, y, misc_city_names, pplayer);
  if (name) {
    return name;
  }
  // Numbered names are the last resort. They are built in the static buffer, so a later call can
  // overwrite the text returned here.
  for (int i = 1; i <= num_tries; i++) {
    my_snprintf(tempname, sizeof(tempname), "City no. %d", i);
    if (!game_find_city_by_name(tempname)) {
      return tempname;
    }
  }
  die("Could not find a name for a new city among %d numbered names",
      num_tries);
}
