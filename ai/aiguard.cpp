/*
 * aiguard: bodyguards, ferries and caravans of the computer players.
 */
#include "aiguard.h"

#include <vector>

#include "advmilitary.h"
#include "aidata.h"
#include "aiexplorer.h"
#include "ailog.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "citytools.h"
#include "game.h"
#include "gotohand.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "packets.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "player.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

namespace {

/* Longer shifts would leave nothing of a 32-bit want. */
constexpr int MAX_WANT_SHIFT = 31;
/* A bodyguard on its charge attacks adjacent targets worth more than
 * this, and never leaves for one. */
constexpr int ESCORT_RAMPAGE_ADJ = 680;
// Passed by ai_military_bodyguard as the limit for leaving the tile, set high enough that a guard
// stays put.
constexpr int ESCORT_RAMPAGE_MOVE = 99999;

/* Halved once per step: a want of n turns away. */
long long shift_by_turns(long long val, int steps)
{
  // A want of zero or less comes back as it is, since the halving applies to positive wants.
  if (val <= 0) {
    return val;
  }
  // A want of 800 three steps away becomes 100. From 31 steps on the result is 0, and a negative
  // number of steps counts as none.
  return steps >= MAX_WANT_SHIFT ? 0 : val >> MAX(steps, 0);
}

/* Defence, attack: power x hit points x firepower of the type. */
long long type_defence_product(const struct unit_type *t)
{
  // The cast comes first so that the whole product is worked out in 64 bits.
  return static_cast<long long>(t->defense_strength) * t->hp * t->firepower;
}

long long type_attack_product(const struct unit_type *t)
{
  return static_cast<long long>(t->attack_strength) * t->hp * t->firepower;
}

/* Whether the buddy is worth guarding by punit at all. */
bool can_guard_unit(struct unit *punit, struct unit *buddy)
{
  const struct unit_type *mine = unit_type(punit);
  const struct unit_type *theirs = unit_type(buddy);

  // The guard must be able to get there, keep up with the buddy and defend better than it. A buddy
  // with defence 2, 10 hit points and firepower 1 has 20, so a guard with 30 qualifies and another
  // with 20 does not.
  if (!goto_is_sane(punit, buddy->x, buddy->y, true)
      || unit_move_rate(buddy) > unit_move_rate(punit)
      || type_defence_product(theirs) >= type_defence_product(mine)) {
    return false;
  }
  // A fighting unit that carries nobody earns a guard by attacking harder than the guard could
  // itself. Transports and non-military units skip this test.
  if (is_military_unit(buddy) && get_transporter_capacity(buddy) == 0
      && type_attack_product(theirs) <= type_attack_product(mine)) {
    return false;
  }
  return theirs->move_type == mine->move_type;
}

/* Boats whose handler is running: a passenger handled from there never
 * hands control back to a boat already steering. */
std::vector<int> boats_in_hand;

// Marks a boat as being handled for as long as the object lives. Handlers nest, so the last id
// pushed is the one its own destructor pops, whichever return ends the handler.
class BoatInHand {
public:
  explicit BoatInHand(int id) { boats_in_hand.push_back(id); }
  ~BoatInHand() { boats_in_hand.pop_back(); }
  // A copy would pop a second id, one belonging to an outer handler.
  BoatInHand(const BoatInHand &) = delete;
  BoatInHand &operator=(const BoatInHand &) = delete;

  static bool busy(int id)
  {
    for (const int b : boats_in_hand) {
      if (b == id) {
        return true;
      }
    }
    return false;
  }
};

/* The passenger in charge among the units on the boat's tile: the first
 * one using or wanting this boat that is not an escort, else the last
 * escort seen. */
struct unit *appoint_passenger(struct unit *boat)
{
  struct unit *escort = nullptr;

  unit_list_iterate(map_get_tile(boat->x, boat->y)->units, aunit) {
    // A ferryboat of -1 means that the unit wants a boat and has none, so it may be taken on as
    // well as a unit already tied to this boat.
    if (aunit == boat || aunit->owner != boat->owner
        || (aunit->ai.ferryboat != boat->id && aunit->ai.ferryboat != -1)) {
      continue;
    }
    if (aunit->ai.ai_role != AIUNIT_ESCORT) {
      return aunit;
    }
    // Kept as a fallback while the search goes on, because a later unit that is no escort takes
    // precedence.
    escort = aunit;
  } unit_list_iterate_end;
  return escort;
}

/* The bodyguard stands on its charge: the charge records it unless it
 * already has another bodyguard that still exists. */
void link_to_charge(struct unit *guard, struct unit *charge)
{
  // A guard waiting at a ship's destination may be apart from its charge, so real positions are
  // compared here and not the target of the march.
  if (!same_pos(guard->x, guard->y, charge->x, charge->y)) {
    return;
  }
  // Here -1 is a request for a guard, and a positive id is replaced if that unit is gone. A value
  // of 0 is neither, and such a charge stays as it is.
  if (charge->ai.bodyguard == -1
      || (charge->ai.bodyguard > 0
          && !find_unit_by_id(charge->ai.bodyguard))) {
    charge->ai.bodyguard = guard->id;
    BODYGUARD_LOG(LOG_DEBUG, guard, "reached its charge");
  }
}

/* No work: explore at sea, then make for the nearest safe city. */
void ferry_no_work(struct unit *boat)
{
  // Kept because exploring may kill the boat, after which the pointer must not be used.
  const int id = boat->id;

  if (boat->moves_left <= 0) {
    return;
  }
  if (map_get_terrain(boat->x, boat->y) != T_OCEAN) {
    /* In a city: wait there. */
    return;
  }
  (void)ai_manage_explorer(boat);
  boat = find_unit_by_id(id);
  if (!boat || boat->moves_left <= 0) {
    return;
  }
  struct city *safe = find_nearest_safe_city(boat);

  if (safe) {
    // The destination is stored as well as travelled to, since ai_military_bodyguard reads it to
    // decide where to meet a ship it guards.
    boat->goto_dest.x = safe->x;
    boat->goto_dest.y = safe->y;
    UNIT_LOG(LOG_DEBUG, boat, "No work, going home");
    (void)ai_unit_goto(boat, safe->x, safe->y);
  }
}

void send_unit_request(struct player *pplayer, const struct unit *punit,
                       const struct city *pcity, bool wonder)
{
  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  req.city_id = pcity->id;
  if (wonder) {
    handle_unit_help_build_wonder(pplayer, &req);
  } else {
    (void)handle_unit_establish_trade(pplayer, &req);
  }
}

} // namespace

// Compares units and cities on one scale, the squared defence rating, with distance discounted.
// Units come first, so a city has to beat the best unit. If it does, *aunit stays set beside
// *acity and the want returned is the city's.
int look_for_charge(struct player *pplayer, struct unit *punit,
                    struct unit **aunit, struct city **acity)
{
  const long long def = unit_def_rating_basic_sq(punit);
  long long best = 0;

  *aunit = nullptr;
  *acity = nullptr;
  // The rating is the divisor of the final percentage, so a unit without defence leaves here with
  // both results null.
  if (def == 0) {
    return 0;
  }

  unit_list_iterate(pplayer->units, buddy) {
    // Units that have not asked for a guard, or already have one, hold something other than -1.
    if (buddy->ai.bodyguard != -1 || !can_guard_unit(punit, buddy)) {
      continue;
    }
    // The gain is how far the guard's rating exceeds the buddy's, so the weakest buddy is worth
    // most.
    long long val = def - unit_def_rating_basic_sq(buddy);

    // A transport keeps its full value at any distance. For others the value halves for every two
    // turns: a gain of 300 four turns away counts as 75.
    if (get_transporter_capacity(buddy) == 0) {
      val =
          shift_by_turns(val, unit_move_turns(punit, buddy->x, buddy->y) / 2);
    }
    // With best starting at 0, a buddy that defends as well as the guard is not chosen, and the
    // first of two equals wins.
    if (val > best) {
      best = val;
      *aunit = buddy;
    }
  } unit_list_iterate_end;

  if (unit_type(punit)->move_type == LAND_MOVING) {
    city_list_iterate(pplayer->cities, mycity) {
      if (mycity->ai.urgency == 0
          || !goto_is_sane(punit, mycity->x, mycity->y, true)) {
        continue;
      }
      // The want is the danger that the present defence leaves uncovered, halved for each turn of
      // travel. A well defended city comes out negative and cannot win.
      const long long val =
          shift_by_turns(static_cast<long long>(mycity->ai.danger)
                             - assess_defense_quadratic(mycity),
                         unit_move_turns(punit, mycity->x, mycity->y));

      /* The fuzzy draw comes only after the comparison: a city that is
       * not better costs no random number. */
      if (val > best && ai_fuzzy(pplayer, true)) {
        best = val;
        *acity = mycity;
      }
    } city_list_iterate_end;
  }

  // A best value of 100 against a rating of 400 gives 25. Uncovered danger in a city can exceed
  // the guard's rating, so the want may pass 100.
  const int want = static_cast<int>(best * 100 / def);

  UNIT_LOG(LOG_DEBUG, punit, "was looking for charge, best want %d", want);
  return want;
}

void ai_military_bodyguard(struct player *pplayer, struct unit *punit)
{
  // One number serves for both kinds of charge. It is looked up as a unit and as a city, and a
  // unit of the same owner takes precedence.
  struct unit *aunit = player_find_unit_by_id(pplayer, punit->ai.charge);
  struct city *acity = find_city_by_id(punit->ai.charge);
  int x, y;

  if (aunit && aunit->owner == punit->owner) {
    x = aunit->x;
    y = aunit->y;
    // A ship is met where it is heading, since chasing its present position would leave the guard
    // behind. Without a valid destination its own tile is used.
    if (is_sailing_unit(aunit)) {
      if (is_normal_map_pos(aunit->goto_dest.x, aunit->goto_dest.y)) {
        x = aunit->goto_dest.x;
        y = aunit->goto_dest.y;
      } else {
        freelog(LOG_ERROR, "ship %d guarded by %d has no destination",
                aunit->id, punit->id);
      }
    }
  } else if (acity && city_owner(acity) == unit_owner(punit)) {
    // A unit that failed the owner test must not be taken for the charge further down. From here
    // on a null aunit means a city charge.
    aunit = nullptr;
    x = acity->x;
    y = acity->y;
  } else {
    BODYGUARD_LOG(LOG_DEBUG, punit, "we lost our charge");
    ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
    return;
  }

  if (aunit) {
    UNIT_LOG(LOG_DEBUG, punit, "guarding %s[%d](%d,%d) whose bodyguard is %d",
             unit_type(aunit)->name, aunit->id, aunit->x, aunit->y,
             aunit->ai.bodyguard);
  }

  // The march below may cost either unit its life, so both are found again by id afterwards.
  const int id = punit->id;
  const int charge_id = aunit ? aunit->id : 0;

  if (!same_pos(punit->x, punit->y, x, y)) {
    if (!goto_is_sane(punit, x, y, true)) {
      ai_unit_new_role(punit, AIUNIT_NONE, -1, -1);
      return;
    }
    // On failure nothing more is done with punit, which may no longer exist.
    if (!ai_unit_goto(punit, x, y)) {
      return;
    }
    punit = find_unit_by_id(id);
    aunit = charge_id != 0 ? find_unit_by_id(charge_id) : nullptr;
    if (punit && aunit) {
      link_to_charge(punit, aunit);
    }
    return;
  }

  if (aunit) {
    link_to_charge(punit, aunit);
  }
  (void)ai_military_rampage(punit, ESCORT_RAMPAGE_ADJ, ESCORT_RAMPAGE_MOVE);
}

bool ai_ferry_findcargo(struct unit *punit)
{
  struct ai_data *ai = ai_data_get(unit_owner(punit));

  // With nobody waiting for a boat the path search is spared.
  if (ai->stats.passengers <= 0) {
    return false;
  }
  UNIT_LOG(LOG_DEBUG, punit, "Ferryboat is looking for cargo.");

  struct pf_parameter parameter;

  pft_fill_default_parameter(&parameter);
  if (!pft_fill_unit_overlap_param(&parameter, punit)) {
    return false;
  }
  parameter.get_TB = no_fights_or_unknown;
  parameter.omniscience = false;

  struct pf_map *search = pf_create_map(&parameter);
  struct unit *cargo = nullptr;

  // The path finder yields positions in order of rising cost, so the first waiting unit met is the
  // nearest. The break leaves the unit list, and the test on cargo then ends the search.
  while (!cargo && pf_next(search)) {
    struct pf_position pos;

    pf_next_get_position(search, &pos);
    unit_list_iterate(map_get_tile(pos.x, pos.y)->units, aunit) {
      if (aunit->owner == punit->owner && aunit->ai.ferryboat == -1) {
        cargo = aunit;
        break;
      }
    } unit_list_iterate_end;
  }
  pf_destroy_map(search);

  if (!cargo) {
    // The count says that somebody waits, but no such unit turned up on the tiles the search could
    // reach.
    freelog(LOG_ERROR, "AI Passengers counting reported false positive %d",
            ai->stats.passengers);
    return false;
  }
  UNIT_LOG(LOG_DEBUG, punit,
           "Found a potential cargo %s[%d](%d,%d), going there",
           unit_type(cargo)->name, cargo->id, cargo->x, cargo->y);
  // ai_manage_ferryboat sails to this destination as soon as the function returns true.
  punit->goto_dest.x = cargo->x;
  punit->goto_dest.y = cargo->y;
  ai_set_passenger(punit, cargo);
  ai_set_ferry(cargo, punit);
  return true;
}

void ai_manage_ferryboat(struct player *pplayer, struct unit *punit)
{
  // A passenger managed below may call this function again for the boat it stands on. Returning
  // here breaks that circle.
  if (BoatInHand::busy(punit->id)) {
    return;
  }
  const BoatInHand in_hand(punit->id);
  const int id = punit->id;
  const struct city *here = map_get_city(punit->x, punit->y);

  if (here && punit->hp < unit_type(punit)->hp) {
    UNIT_LOG(LOG_DEBUG, punit, "waiting in %s to recover hitpoints",
             here->name);
    return;
  }
  // A count of one is the boat itself, so a barbarian boat with nobody aboard is removed.
  if (is_barbarian(pplayer)
      && unit_list_size(&map_get_tile(punit->x, punit->y)->units) == 1) {
    wipe_unit(punit);
    return;
  }

  if (punit->ai.passenger > 0) {
    const struct unit *boss = find_unit_by_id(punit->ai.passenger);

    // The one in charge must stand on the boat's tile. A cargo that was chosen by
    // ai_ferry_findcargo but is not yet aboard is dropped here too.
    if (!boss || !same_pos(boss->x, boss->y, punit->x, punit->y)) {
      UNIT_LOG(LOG_DEBUG, punit, "lost passenger-in-charge[%d], resetting",
               punit->ai.passenger);
      punit->ai.passenger = 0;
    }
  }

  if (punit->ai.passenger <= 0) {
    struct unit *candidate = appoint_passenger(punit);

    if (candidate) {
      UNIT_LOG(LOG_DEBUG, punit, "appointed %s[%d] our passenger-in-charge",
               unit_type(candidate)->name, candidate->id);
      if (candidate->ai.ferryboat == -1) {
        ai_set_ferry(candidate, punit);
      }
      ai_set_passenger(punit, candidate);
    }
  }

  if (punit->ai.passenger > 0) {
    struct unit *boss = find_unit_by_id(punit->ai.passenger);

    if (!boss) {
      /* Checked above: the passenger in charge stands on the boat. */
      freelog(LOG_ERROR, "boat %d lost its passenger in charge", id);
      return;
    }
    if (unit_flag(boss, F_SETTLERS) || unit_flag(boss, F_CITIES)) {
      /* Founders and workers steer the boat from their own turn. */
      return;
    }
    // Compared after the passenger's turn to learn whether the boat was used.
    const int moves_before = punit->moves_left;

    UNIT_LOG(LOG_DEBUG, punit, "passing control to %s[%d]",
             unit_type(boss)->name, boss->id);
    ai_manage_unit(pplayer, boss);
    // The passenger may have sailed the boat to its end, so the old pointer is not trusted. If the
    // moves are unchanged the boat is idle and goes on to ferry_no_work.
    punit = find_unit_by_id(id);
    if (!punit || punit->moves_left != moves_before) {
      return;
    }
    UNIT_LOG(LOG_DEBUG, punit, "taking control back from [%d]",
             punit->ai.passenger);
  } else {
    const struct unit_type *ptype = unit_type(punit);

    // A boat whose attack exceeds its capacity is treated as a warship: attack 4 with room for 2
    // goes to the military code, attack 1 with room for 2 looks for cargo.
    if (ptype->attack_strength > ptype->transport_capacity
        && punit->moves_left > 0) {
      ai_manage_military(pplayer, punit);
      return;
    }
    UNIT_LOG(LOG_DEBUG, punit, "Ferryboat is not carrying anyone.");
    ai_set_passenger(punit, nullptr);
    handle_unit_activity_request(punit, ACTIVITY_IDLE);
    if (ai_ferry_findcargo(punit)) {
      (void)ai_unit_goto(punit, punit->goto_dest.x, punit->goto_dest.y);
      return;
    }
  }

  // Reached when the passenger left the boat unused or when no cargo was found.
  ferry_no_work(punit);
}

struct city *wonder_on_continent(struct player *pplayer, int cont)
{
  city_list_iterate(pplayer->cities, pcity) {
    // The unit test comes first because currently_building is an improvement number only when no
    // unit is being built.
    if (!pcity->is_building_unit && is_wonder(pcity->currently_building)
        && map_get_continent(pcity->x, pcity->y) == cont) {
      return pcity;
    }
  } city_list_iterate_end;
  return nullptr;
}

void ai_manage_caravan(struct player *pplayer, struct unit *punit)
{
  if (punit->ai.ai_role != AIUNIT_NONE) {
    return;
  }
  const int cont = map_get_continent(punit->x, punit->y);

  if (unit_flag(punit, F_HELP_WONDER)) {
    struct city *pcity = wonder_on_continent(pplayer, cont);

    // A wonder the city can finish by itself within two turns gets no help. With a surplus of 10,
    // 21 points left call for the caravan and 20 do not.
    if (pcity && build_points_left(pcity) > 2 * pcity->shield_surplus) {
      if (same_pos(punit->x, punit->y, pcity->x, pcity->y)) {
        UNIT_LOG(LOG_DEBUG, punit, "helping to build %s in %s",
                 get_improvement_name(pcity->currently_building), pcity->name);
        send_unit_request(pplayer, punit, pcity, true);
      } else if (punit->moves_left > 0) {
        UNIT_LOG(LOG_DEBUG, punit, "going to help the wonder in %s",
                 pcity->name);
        (void)ai_unit_goto(punit, pcity->x, pcity->y);
      }
      // A caravan without moves also stops here, so that it keeps to the wonder and does not turn
      // to trade.
      return;
    }
  }

  // A trade route runs from the home city, so a caravan without one has nothing to do.
  struct city *home = find_city_by_id(punit->homecity);

  if (!home) {
    return;
  }
  struct city *best_city = nullptr;
  int best = 0;

  city_list_iterate(pplayer->cities, pcity) {
    if (map_get_continent(pcity->x, pcity->y) != cont
        || !can_cities_trade(home, pcity)
        || !can_establish_trade_route(home, pcity)) {
      continue;
    }
    const int trade = trade_between_cities(home, pcity);

    // Routes worth nothing are passed over, and the first of equal ones is kept.
    if (trade > best) {
      best = trade;
      best_city = pcity;
    }
  } city_list_iterate_end;

  if (!best_city) {
    return;
  }
  if (same_pos(punit->x, punit->y, best_city->x, best_city->y)) {
    send_unit_request(pplayer, punit, best_city, false);
  } else if (punit->moves_left > 0) {
    (void)ai_unit_goto(punit, best_city->x, best_city->y);
  }
}
