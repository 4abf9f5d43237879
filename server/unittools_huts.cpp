/*
 * unittools: huts.  A unit entering a hut opens it and its owner finds
 * gold, an advance, mercenaries, barbarians, a city or settlers; and the
 * random choice of a unit type by role that huts and barbarians share.
 */
#include "unittools.h"
#include "unittools_internal.h"

#include <vector>

#include "barbarian.h"
#include "city.h"
#include "citytools.h"
#include "events.h"
#include "game.h"
#include "gamelog.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "support.h"
#include "tech.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* Values of the ruleset's hut_overflight. */
constexpr int OVERFLIGHT_NOTHING = 1;  /* air units leave huts alone */
// With any other value of hut_overflight an air unit opens the hut just as a land unit does.
constexpr int OVERFLIGHT_FRIGHTEN = 2; /* air units scatter the tribe */

/* The game-log level of an advance found in a hut. */
constexpr int GAMELOG_HUT_TECH = 7;

/* The outcome a computer player limited to small hut rewards keeps. */
constexpr int HUT_BARBARIANS = 10;

void hut_get_gold(struct unit *punit, int cred)
{
  struct player *pplayer = unit_owner(punit);

  notify_player_ex(pplayer, punit->x, punit->y, E_HUT_GOLD,
                   "Game: You found %d gold.", cred);
  // The client learns the new sum from the send_player_info call that ends unit_enter_hut.
  pplayer->economic.gold += cred;
}

void hut_get_tech(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  struct player_research *research = &pplayer->research;

  /* The gift is chosen as a research target would be, without changing
   * what the player researches. */
  const int bulbs = research->bulbs_researched;
  const int researching = research->researching;

  // choose_random_tech leaves its pick in research->researching, so the pick is read from there
  // and both saved fields are put back at once. Restoring comes before do_free_cost and the
  // found_new calls, so that they work on the player's real research and not on the borrowed
  // state.
  choose_random_tech(pplayer);
  const int new_tech = research->researching;

  research->bulbs_researched = bulbs;
  research->researching = researching;

  char tech_name[MAX_LEN_NAME + 32];

  sz_strlcpy(tech_name, get_tech_name(pplayer, new_tech));
  const char *plural = get_nation_name_plural(pplayer->nation);

  notify_player_ex(pplayer, punit->x, punit->y, E_HUT_TECH,
                   "Game: You found %s in ancient scrolls of wisdom.",
                   tech_name);
  gamelog(GAMELOG_HUT_TECH, "%s discover %s (Hut)", plural, tech_name);
  notify_embassies(pplayer, nullptr,
                   "Game: The %s have acquired %s from ancient scrolls of "
                   "wisdom.",
                   plural, tech_name);
  do_free_cost(pplayer);
  // A future tech goes through its own call, which takes no advance number.
  if (is_future_tech(new_tech)) {
    found_new_future_tech(pplayer);
  } else {
    found_new_tech(pplayer, new_tech, false, true);
  }
}

// The newcomer gets the home city of the unit that opened the hut. Its type comes from L_HUT_TECH
// units whose advance has spread far enough, or else from the plain L_HUT list.
void hut_get_mercenaries(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);

  notify_player_ex(pplayer, punit->x, punit->y, E_HUT_MERC,
                   "Game: A band of friendly mercenaries joins your cause.");
  create_unit(pplayer, punit->x, punit->y, find_a_unit_type(L_HUT, L_HUT_TECH),
              false, punit->homecity, -1);
}

/* FALSE when the unit did not survive. */
bool hut_get_barbarians(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  const int x = punit->x, y = punit->y;
  // Position and type are copied first because unleash_barbarians may cost the unit its life.
  // After that call punit must not be read, and the last message relies on these copies.
  const int type = punit->type;

  // Near a city, or when a F_GAMELOSS unit opened the hut, no barbarians appear and the hut is
  // simply empty.
  if (city_exists_within_city_radius(x, y, true)
      || unit_flag(punit, F_GAMELOSS)) {
    notify_player_ex(pplayer, x, y, E_HUT_BARB_CITY_NEAR,
                     "Game: An abandoned village is here.");
    return true;
  }
  if (unleash_barbarians(x, y)) {
    notify_player_ex(pplayer, x, y, E_HUT_BARB,
                     "Game: You have unleashed a horde of barbarians!");
    return true;
  }
  notify_player_ex(pplayer, x, y, E_HUT_BARB_KILLED,
                   "Game: Your %s has been killed by barbarians!",
                   unit_name(type));
  return false;
}

void hut_get_city(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  const int x = punit->x, y = punit->y;

  // One outcome has two forms: where the rules allow a city on this tile it is founded at once,
  // elsewhere the first unit type with F_CITIES joins instead.
  if (city_can_be_built_here(x, y, nullptr)) {
    notify_player_ex(pplayer, x, y, E_HUT_CITY,
                     "Game: You found a friendly city.");
    create_city(pplayer, x, y, city_name_suggestion(pplayer, x, y));
  } else {
    notify_player_ex(pplayer, x, y, E_HUT_SETTLER,
                     "Game: Friendly nomads are impressed by you, and join "
                     "you.");
    create_unit(pplayer, x, y, get_role_unit(F_CITIES, 0), false,
                punit->homecity, -1);
  }
}

} // namespace

// The unit must already stand on the hut's tile. FALSE means that it died, and move_unit hands
// this on to its own caller, who must then drop the pointer.
bool unit_enter_hut(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  const int x = punit->x, y = punit->y;
  /* Drawn before anything else, even when nothing comes of it. */
  int hut_chance = static_cast<int>(myrand(12));

  // This return comes before the hut is cleared, so the hut stays for a later visitor.
  if (game.rgame.hut_overflight == OVERFLIGHT_NOTHING && is_air_unit(punit)) {
    return true;
  }

  // The hut is removed before its outcome is worked out, so a city or unit created below already
  // finds the tile without it.
  map_clear_special(x, y, S_HUT);
  send_tile_info(nullptr, x, y);

  if (game.rgame.hut_overflight == OVERFLIGHT_FRIGHTEN && is_air_unit(punit)) {
    notify_player_ex(pplayer, x, y, E_NOEVENT,
                     "Game: Your overflight frightens the tribe; they scatter "
                     "in terror.");
    return true;
  }

  // Such a player gets 25 gold on eleven draws out of twelve and barbarians on the twelfth.
  if (pplayer->ai.control && ai_handicap(pplayer, H_LIMITEDHUTS)
      && hut_chance != HUT_BARBARIANS) {
    hut_chance = 0;
  }

  bool ok = true;

  // The draw runs from 0 to 11. Out of twelve, gold comes up five times (25 once, 50 three times,
  // 100 once), an advance three times, mercenaries twice, barbarians once and a city or settlers
  // once.
  switch (hut_chance) {
  case 0:
    hut_get_gold(punit, 25);
    break;
  case 1:
  case 2:
  case 3:
    hut_get_gold(punit, 50);
    break;
  case 4:
    hut_get_gold(punit, 100);
    break;
  case 5:
  case 6:
  case 7:
    hut_get_tech(punit);
    break;
  case 8:
  case 9:
    hut_get_mercenaries(punit);
    break;
  case HUT_BARBARIANS:
    ok = hut_get_barbarians(punit);
    break;
  default:
    hut_get_city(punit);
    break;
  }

  // This uses the saved pplayer, since punit may be gone by now.
  send_player_info(pplayer, pplayer);
  return ok;
}

// Passing -1 as role_tech skips the first list. The types of role_tech count only if their advance
// has a global_advances above 1; if none passes, the types of role are taken with no check of
// advances.
int find_a_unit_type(int role, int role_tech)
{
  std::vector<int> which;

  if (role_tech != -1) {
    for (int i = 0; i < num_role_units(role_tech); i++) {
      const int iunit = get_role_unit(role_tech, i);
      const int req = get_unit_type(iunit)->tech_requirement;

      // The range test must come first, because req serves as an index into global_advances.
      if (req >= 0 && req < A_LAST && game.global_advances[req] > 1) {
        which.push_back(iunit);
      }
    }
  }
  if (which.empty()) {
    for (int i = 0; i < num_role_units(role); i++) {
      which.push_back(get_role_unit(role, i));
    }
  }
  if (which.empty()) {
    die("No unit types in find_a_unit_type(%d,%d)!", role, role_tech);
  }
  // Each entry is equally likely, so three candidates have one chance in three each. The list
  // can't be empty here, as the check above ends the program in that case.
  return which[myrand(static_cast<RANDOM_TYPE>(which.size()))];
}
