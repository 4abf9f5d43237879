/*
 * aiunit: how a computer player's combat units fight: the strength
 * ratings beyond the basic ones, the target search (shared with the
 * military advisor's virtual units), the rampage, the attack role, the
 * landing tile of a seaborne attack and the retreat to a safe city.
 */
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "aicity.h"
#include "aidata.h"
#include "aiexplorer.h"
#include "ailog.h"
#include "aisettler.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "citytools.h"
#include "combat.h"
#include "game.h"
#include "gotohand.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "player.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* power x hit points x firepower into a rating. */
constexpr int AI_RATING_DIVISOR = 30;
/* Shields and turns into want. */
constexpr int SHIELD_WEIGHTING = 17;
/* Turns of move time above which a target is not wanted. */
constexpr int MAX_TARGET_TURNS = 12;
/* Sea cost beyond which a boat trip is not planned. */
constexpr int MAX_SEA_COST = 72;
/* The rampage's marks for an empty city and a hut. */
constexpr int RAMPAGE_ANYTHING = 1;
// One more than the hut's mark, so an empty city wins when both are within reach. ai_rampage_want
// returns these marks negated, and find_rampage_target takes the sign as "the unit has to enter
// the tile" before it compares the absolute values.
constexpr int RAMPAGE_FREE_CITY_OR_BETTER = 99999;
constexpr int RAMPAGE_HUT_OR_BETTER = 99998;
/* Safe cities are this many fragments away at most. */
constexpr int SAFE_CITY_COST = 73;

// Saturates at the limits of int, so that an overlarge rating or want stays large with its sign
// intact instead of wrapping round.
int clamp_int(long long v)
{
  return static_cast<int>(CLIP(static_cast<long long>(INT_MIN), v,
                               static_cast<long long>(INT_MAX)));
}

// The product is taken in 64 bits and then cut to int: 46340 squared still fits, while 46341
// squared gives 2147488281 and is cut to INT_MAX. Beyond that point two different strengths
// compare as equal.
int square_int(long long v)
{
  return clamp_int(v * v);
}

// Besides the type test, this decides the kind of threat a unit poses to a city:
// add_military_threats gives such units bit 1 and other attackers bit 2, and ai_rampage_want lets
// only such units go for an empty city.
bool is_land_or_heli_military(const struct unit *punit)
{
  return (is_ground_unit(punit) || is_heli_unit(punit))
         && is_military_unit(punit);
}

/* The players whose cities and units the unit may hunt. */
bool is_target_player(const struct unit *punit, struct player *pplayer,
                      struct player *aplayer)
{
  if (pplayers_at_war(pplayer, aplayer)) {
    return true;
  }
  // Only a virtual unit (id 0) may also aim at the player our diplomacy has picked as target while
  // there is no war yet. A real unit is limited to players we are at war with.
  return punit->id == 0 && ai_data_get(pplayer)->diplomacy.target == aplayer;
}

} // namespace

int unit_def_rating(const struct unit *attacker, const struct unit *defender)
{
  // A virtual attacker has yet to be built, so the defender's present wounds are ignored and the
  // full hit points of its type count. A real attacker gets the benefit of the damage already
  // done.
  const int hp = attacker->id != 0 ? defender->hp : unit_type(defender)->hp;

  // Multiplying first and dividing last keeps the precision. The division still rounds down: power
  // 20 with 10 hit points and firepower 1 gives 200 / 30 = 6, and a product below 30 gives 0.
  return clamp_int(
      static_cast<long long>(get_total_defense_power(attacker, defender)) * hp
      * unit_type(defender)->firepower / AI_RATING_DIVISOR);
}

int unit_def_rating_sq(const struct unit *attacker,
                       const struct unit *defender)
{
  return square_int(unit_def_rating(attacker, defender));
}

int unittype_def_rating_sq(int att_type, int def_type, int x, int y,
                           bool fortified, bool veteran)
{
  // Works on types alone, so full hit points are used. The division by 30 comes before the
  // squaring, as in unit_def_rating_sq, which keeps both results on one scale for the comparison
  // in find_something_to_kill.
  const struct unit_type *ptype = get_unit_type(def_type);
  const long long v = static_cast<long long>(get_virtual_defense_power(
                          att_type, def_type, x, y, fortified, veteran))
                      * ptype->hp * ptype->firepower / AI_RATING_DIVISOR;

  return square_int(v);
}

int kill_desire(int benefit, int attack, int loss, int vuln, int victim_count)
{
  // Attack and vuln are squared ratings and act as weights for winning and losing. With benefit
  // 40, attack 100, loss 30, vuln 50 and one victim the result is (4000 - 1500) * 17 / 150 = 283.
  // It turns negative when the expected loss outweighs the gain.
  const long long denom = static_cast<long long>(attack)
                          + static_cast<long long>(vuln) * victim_count;

  // Both ratings are zero, or there are no victims and no attack: nothing can be gained, and the
  // division below would fail.
  if (denom == 0) {
    return 0;
  }
  const long long desire = (static_cast<long long>(benefit) * attack
                            - static_cast<long long>(loss) * vuln)
                           * victim_count * SHIELD_WEIGHTING / denom;

  return clamp_int(desire);
}

int build_cost_balanced(int type)
{
  const struct unit_type *ptype = get_unit_type(type);
  // A type with equal attack and defence keeps its full cost. Attack 4 and defence 2 at cost 30
  // give 2 * 30 * 4 / 6 = 40, and a type without attack gives 0. Types with neither strength
  // return the plain cost, which avoids dividing by zero.
  const int sum = ptype->attack_strength + ptype->defense_strength;

  if (sum == 0) {
    return ptype->build_cost;
  }
  return 2 * ptype->build_cost * ptype->attack_strength / sum;
}

void reinforcements_cost_and_value(struct unit *punit, int x, int y,
                                   int *value, int *cost)
{
  *value = 0;
  *cost = 0;
  // The square of radius 1 includes the centre tile, so units standing in the city itself count as
  // well as those next to it. The unit asked about is left out, because callers add its own rating
  // separately.
  square_iterate(x, y, 1, x1, y1) {
    unit_list_iterate(map_get_tile(x1, y1)->units, aunit) {
      if (aunit == punit
          || !pplayers_allied(unit_owner(aunit), unit_owner(punit))) {
        continue;
      }
      const int val = unit_att_rating(aunit);

      // Units that cannot attack add neither value nor cost. Counting their cost would raise the
      // loss side of kill_desire without any attack to show for it.
      if (val != 0) {
        *value += val;
        *cost += unit_type(aunit)->build_cost;
      }
    } unit_list_iterate_end;
  } square_iterate_end;
}

int reinforcements_value(struct unit *punit, int x, int y)
{
  int value = 0;
  int cost = 0;

  reinforcements_cost_and_value(punit, x, y, &value, &cost);
  return value;
}

namespace {

// Rounds up, so a started turn counts as a whole one: 7 fragments at speed 3 take 3 turns, and 0
// fragments take 0. A divisor below 1 is raised to 1 to keep the division valid.
int ceil_div(int a, int b)
{
  b = MAX(b, 1);
  return (a + b - 1) / b;
}

} // namespace

int turns_to_enemy_city(int our_type, struct city *acity, int speed,
                        bool go_by_boat, struct unit *boat, int boat_type)
{
  const struct unit_type *ptype = get_unit_type(our_type);
  const int index = map_pos_to_index(acity->x, acity->y);

  switch (ptype->move_type) {
  case LAND_MOVING:
    // By boat the trip is the sum of the walk to the boat, the voyage and the landing. A sea cost
    // of 20 at boat speed 9 is 2 turns, 4 fragments to the boat at speed 3 are 2 more, and landing
    // adds 1, so 5 in all. The sea costs must have been generated for the boat and the land costs
    // for the unit.
    if (go_by_boat) {
      const struct unit_type *btype = get_unit_type(boat_type);
      int turns = warmap.seacost[index] / MAX(btype->move_rate, 1);

      // A trireme is refused for voyages of more than two turns. The answer 999 lies far above
      // MAX_TARGET_TURNS, so such a target earns no kill want.
      if (unit_type_flag(boat_type, F_TRIREME) && turns > 2) {
        return 999;
      }
      if (boat) {
        turns +=
            ceil_div(warmap.cost[map_pos_to_index(boat->x, boat->y)], speed);
      }
      // Units without the marines flag cannot attack a city from aboard ship and need an extra
      // turn to get ashore first.
      if (!unit_type_flag(our_type, F_MARINES)) {
        turns++;
      }
      return turns;
    }
    return ceil_div(warmap.cost[index], speed);
  case SEA_MOVING:
    return ceil_div(warmap.seacost[index], speed);
  default:
    freelog(LOG_ERROR, "ERROR: Unsupported move_type in time_to_enemy_city");
    return 999;
  }
}

int turns_to_enemy_unit(int our_type, int speed, int x, int y, int enemy_type)
{
  const struct unit_type *ptype = get_unit_type(our_type);
  int dist;

  switch (ptype->move_type) {
  case LAND_MOVING:
    dist = warmap.cost[map_pos_to_index(x, y)];
    break;
  case SEA_MOVING:
    dist = warmap.seacost[map_pos_to_index(x, y)];
    break;
  default:
    freelog(LOG_ERROR, "ERROR: Unsupported unit_type in time_to_enemy_city");
    return 999;
  }
  // A target within one turn's reach is struck before it can move. A farther one has time to get
  // away, so the distance grows with its speed: distance 6 at our speed 3 against a move rate of 3
  // becomes 18, which is 6 turns instead of 2.
  if (dist > speed) {
    dist *= get_unit_type(enemy_type)->move_rate;
    if (unit_type_flag(enemy_type, F_IGTER)) {
      dist *= 3;
    }
  }
  return ceil_div(dist, speed);
}

int ai_boat_type(struct player *pplayer, const struct unit *ferryboat)
{
  if (ferryboat) {
    return ferryboat->type;
  }
  const int type = best_role_unit_for_player(pplayer, L_FERRYBOAT);

  if (type == U_LAST && num_role_units(L_FERRYBOAT) > 0) {
    return get_role_unit(L_FERRYBOAT, 0);
  }
  return type;
}

bool has_defense(struct city *pcity)
{
  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    if (is_military_unit(punit) && get_defense_power(punit) != 0
        && punit->hp != 0) {
      return true;
    }
  } unit_list_iterate_end;
  return false;
}

void invasion_funct(struct unit *punit, bool dest, int radius, int which)
{
  struct player *pplayer = unit_owner(punit);
  int x;
  int y;

  // With dest the unit must have a goto destination, as the assertion demands. Otherwise the
  // square is centred on the tile where it stands.
  if (dest) {
    qv_assert(punit->goto_dest.x != -1 && punit->goto_dest.y != -1);
    x = punit->goto_dest.x;
    y = punit->goto_dest.y;
  } else {
    x = punit->x;
    y = punit->y;
  }
  const struct player *target = ai_data_get(pplayer)->diplomacy.target;

  square_iterate(x, y, radius, x1, y1) {
    struct city *acity = map_get_city(x1, y1);

    // Units under way to a city threaten it even when it is defended. Units that are merely near
    // threaten only cities without a defence. The bits are added to those already there, so
    // make_target_records has to reset the field first.
    if (acity
        && (pplayers_at_war(city_owner(acity), pplayer)
            || city_owner(acity) == target)
        && (dest || !has_defense(acity))) {
      acity->ai.invasion |= which;
    }
  } square_iterate_end;
}

// Reads warmap.seacost, so the caller must have generated a sea map that fits the trip. When no
// tile qualifies, x and y are left unset and must not be used.
bool find_beachhead(struct unit *punit, int dest_x, int dest_y, int *x, int *y)
{
  int best = 0;
  struct player *owner = unit_owner(punit);

  adjc_iterate(dest_x, dest_y, x1, y1) {
    const int cost = warmap.seacost[map_pos_to_index(x1, y1)];
    const enum tile_terrain_type t = map_get_terrain(x1, y1);

    if ((t == T_OCEAN) || cost > MAX_SEA_COST) {
      continue;
    }
    bool landable = false;

    // The landing tile needs at least one ocean neighbour that is free of enemy zones of control
    // for the owner, so that a ship has somewhere to unload from.
    adjc_iterate(x1, y1, x2, y2) {
      if ((map_get_terrain(x2, y2) == T_OCEAN) && is_my_zoc(owner, x2, y2)) {
        landable = true;
      }
    } adjc_iterate_end;
    if (!landable) {
      continue;
    }
    const struct tile_type *ptype = get_tile_type(t);
    // The score starts from the terrain's defence, since the unit may have to hold the tile for a
    // turn. A bonus of 100 with a river bonus of 50 becomes 150, times 8 for easy terrain is 1200,
    // and a sea cost of 12 adds 72 - 12 = 60, giving 1260.
    int ok = ptype->defense_bonus;

    if (map_has_special(x1, y1, S_RIVER)) {
      ok += ok * terrain_control.river_defense_bonus / 100;
    }
    // The factor 3 turns the terrain's movement cost into fragments. A tile that leaves the unit
    // some movement after landing is strongly preferred to one that uses up its turn.
    if (ptype->movement_cost * 3 < unit_move_rate(punit)) {
      ok *= 8;
    }
    ok += MAX_SEA_COST - cost;
    if (ok > best) {
      best = ok;
      *x = x1;
      *y = y1;
    }
  } adjc_iterate_end;
  return best > 0;
}

void find_city_beach(struct city *pc, struct unit *punit, int *x, int *y)
{
  int best_x = punit->x;
  int best_y = punit->y;
  int dist = 100;
  // One tile less than the distance to the city, so the search reaches the city's neighbours on
  // the near side but not the city itself. If no tile of its continent lies inside, the unit's own
  // tile is returned, which callers must treat as "do not move".
  const int search_dist =
      real_map_distance(pc->x, pc->y, punit->x, punit->y) - 1;
  const unsigned short city_continent = map_get_continent(pc->x, pc->y);

  square_iterate(punit->x, punit->y, search_dist, xx, yy) {
    if (map_get_continent(xx, yy) == city_continent
        && real_map_distance(punit->x, punit->y, xx, yy) < dist) {
      dist = real_map_distance(punit->x, punit->y, xx, yy);
      best_x = xx;
      best_y = yy;
    }
  } square_iterate_end;
  *x = best_x;
  *y = best_y;
}

namespace {

/* The records of the enemy cities made for the virtual units of one
 * player, while its cities choose their builds (see
 * begin_virtual_target_records): no city is destroyed meanwhile. */
struct target_record {
  struct city *acity;
  int invasion, attack, bcost;
};
// Cities that are no targets of the virtual unit are not reset by make_target_records, so there is
// no total to restore for them. The single additions are kept instead and applied again.
struct added_attack {
  struct city *acity;
  int attack, bcost;
};
/* Everything get_defender reads of the attacker, and the tile. */
struct defender_key {
  int index, type, hp, moves_left;
  bool veteran;

  // Two attackers may share an answer only if all five fields agree. Anything more that
  // get_defender comes to read of the attacker has to be added here, or a wrong defender would be
  // handed out.
  bool operator==(const defender_key &o) const
  {
    return index == o.index && type == o.type && hp == o.hp
           && moves_left == o.moves_left && veteran == o.veteran;
  }
};
struct defender_key_hash {
  // Mixes the fields in turn and folds the high bits into the low ones at the end. Collisions cost
  // only time, because equality is still decided by operator==.
  size_t operator()(const defender_key &k) const
  {
    unsigned long long h = static_cast<unsigned int>(k.index);

    h = h * 1000003ULL + static_cast<unsigned int>(k.type);
    h = h * 1000003ULL + static_cast<unsigned int>(k.hp);
    h = h * 1000003ULL + static_cast<unsigned int>(k.moves_left);
    h = h * 2ULL + (k.veteran ? 1 : 0);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};
struct virtual_targets {
  // This is also the switch for the caches: while it is -1, the target_ functions below call
  // straight through and keep nothing.
  int player_no = -1; /* -1: no records kept now */
  bool made = false;
  /* The enemy cities' records before the ferries' part. */
  std::vector<target_record> targets;
  /* What attackers heading for other cities added to those. */
  std::vector<added_attack> added;
  /* get_defender's answers; no unit is destroyed while they are kept. */
  std::unordered_map<defender_key, struct unit *, defender_key_hash> defenders;
  /* ai_choose_defender_versus by city id and attacker type, and the
   * types each city can build that it chooses from. */
  std::unordered_map<unsigned long long, int> defender_types;
  std::unordered_map<int, std::vector<int>> defender_candidates;
  /* can_unit_attack_all_at_tile by the tile, the attacker's type and the
   * terrain it attacks from. */
  std::unordered_map<unsigned long long, bool> attackable;

  // The player number is left as it is. The begin and end functions set it themselves.
  void clear()
  {
    made = false;
    targets.clear();
    added.clear();
    defenders.clear();
    defender_types.clear();
    defender_candidates.clear();
    attackable.clear();
  }
} kept_targets;

/* The part of our military units in the records of the cities they go
 * for or stand near.  With `added`, what goes to cities that are no
 * targets of the unit is noted there too. */
void add_military_threats(struct player *pplayer, struct unit *punit,
                          std::vector<added_attack> *added)
{
  unit_list_iterate(pplayer->units, aunit) {
    if (aunit == punit) {
      continue;
    }
    const struct unit_type *atype = unit_type(aunit);
    const bool has_dest = aunit->goto_dest.x != -1 && aunit->goto_dest.y != -1;

    // Types whose attack does not exceed their transport capacity are treated as ferries, or as
    // harmless when both are 0. add_ferry_threats uses the opposite test, so no unit is handled by
    // both.
    if (atype->attack_strength <= atype->transport_capacity) {
      continue;
    }
    const int which = is_land_or_heli_military(aunit) ? 1 : 2;

    if (aunit->activity == ACTIVITY_GOTO && has_dest) {
      invasion_funct(aunit, true, 0, which);
      struct city *acity =
          map_get_city(aunit->goto_dest.x, aunit->goto_dest.y);

      if (acity) {
        acity->ai.attack += unit_att_rating(aunit);
        acity->ai.bcost += atype->build_cost;
        // The sums in the unit's target cities are caught by the snapshot in make_target_records,
        // so only additions to other cities need noting. Noting both would count an attacker twice
        // on replay.
        if (added && !is_target_player(punit, pplayer, city_owner(acity))) {
          added->push_back({acity, unit_att_rating(aunit), atype->build_cost});
        }
      }
    }
    // The move rate is in fragments, and dividing by SINGLE_MOVE turns it into the number of tiles
    // the unit can cover in a turn on plain ground.
    invasion_funct(aunit, false, unit_move_rate(aunit) / SINGLE_MOVE, which);
  } unit_list_iterate_end;
}

/* The part of our loaded ferries elsewhere than the unit. */
void add_ferry_threats(struct player *pplayer, struct unit *punit)
{
  unit_list_iterate(pplayer->units, aunit) {
    if (aunit == punit) {
      continue;
    }
    const struct unit_type *atype = unit_type(aunit);
    const bool has_dest = aunit->goto_dest.x != -1 && aunit->goto_dest.y != -1;

    // Only ferries with a passenger count, and those on the unit's own tile are left out. That
    // last test depends on where the unit stands, so this part cannot be kept and is worked out
    // anew for each virtual unit.
    if (atype->attack_strength > atype->transport_capacity
        || aunit->ai.passenger == 0
        || same_pos(aunit->x, aunit->y, punit->x, punit->y)) {
      continue;
    }
    // The cargo is expected to land beside the destination, hence radius 1 around it and radius 2
    // around the ferry's present tile. The bit is 1 since troops from the ship could occupy the
    // city.
    if (aunit->activity == ACTIVITY_GOTO && has_dest) {
      invasion_funct(aunit, true, 1, 1);
    }
    invasion_funct(aunit, false, 2, 1);
  } unit_list_iterate_end;
}

/* Fresh records of every enemy city of the unit: its reinforcements and
 * what our units already threaten.  The records are sums and sets of
 * bits: the order in which they are added up does not matter. */
void make_target_records(struct player *pplayer, struct unit *punit)
{
  // Records are kept only for virtual units of the player named in begin_virtual_target_records. A
  // real unit must be left out of its own sums, so its records are always built from scratch.
  const bool keep =
      punit->id == 0 && kept_targets.player_no == pplayer->player_no;

  if (keep && kept_targets.made) {
    // Assigning, not adding, wipes what the previous virtual unit left behind, including the ferry
    // bits that held for its tile only.
    for (const target_record &r : kept_targets.targets) {
      r.acity->ai.invasion = r.invasion;
      r.acity->ai.attack = r.attack;
      r.acity->ai.bcost = r.bcost;
    }
    for (const added_attack &a : kept_targets.added) {
      a.acity->ai.attack += a.attack;
      a.acity->ai.bcost += a.bcost;
    }
    add_ferry_threats(pplayer, punit);
    return;
  }
  players_iterate(aplayer) {
    if (!is_target_player(punit, pplayer, aplayer)) {
      continue;
    }
    city_list_iterate(aplayer->cities, acity) {
      acity->ai.invasion = 0;
      reinforcements_cost_and_value(punit, acity->x, acity->y,
                                    &acity->ai.attack, &acity->ai.bcost);
    } city_list_iterate_end;
  } players_iterate_end;
  add_military_threats(pplayer, punit, keep ? &kept_targets.added : nullptr);
  // The snapshot has to be taken after the military units are added and before the ferries are.
  // Taken later, it would carry the first unit's ferry bits over to all the others.
  if (keep) {
    players_iterate(aplayer) {
      if (!is_target_player(punit, pplayer, aplayer)) {
        continue;
      }
      city_list_iterate(aplayer->cities, acity) {
        kept_targets.targets.push_back(
            {acity, acity->ai.invasion, acity->ai.attack, acity->ai.bcost});
      } city_list_iterate_end;
    } players_iterate_end;
    kept_targets.made = true;
  }
  add_ferry_threats(pplayer, punit);
}

} // namespace

void begin_virtual_target_records(struct player *pplayer)
{
  // The caches hold raw pointers to units and cities, so leftovers are dropped before new answers
  // are kept, and end_virtual_target_records must be called before anything can be destroyed or
  // moved.
  kept_targets.player_no = pplayer->player_no;
  kept_targets.clear();
}

void end_virtual_target_records(void)
{
  kept_targets.player_no = -1;
  kept_targets.clear();
}

struct unit *target_defender(const struct unit *attacker, int x, int y)
{
  if (kept_targets.player_no == -1) {
    return get_defender(attacker, x, y);
  }
  const defender_key key = {map_pos_to_index(x, y), attacker->type,
                            attacker->hp, attacker->moves_left,
                            attacker->veteran};
  const auto found = kept_targets.defenders.find(key);

  // Tested against end() and not by the pointer, since a null defender is a valid kept answer for
  // an empty tile.
  if (found != kept_targets.defenders.end()) {
    return found->second;
  }
  struct unit *pdefender = get_defender(attacker, x, y);

  /* A tile whose units cannot defend is logged each time it is asked. */
  if (pdefender || unit_list_size(&map_get_tile(x, y)->units) == 0) {
    kept_targets.defenders.emplace(key, pdefender);
  }
  return pdefender;
}

int target_defender_versus(struct city *acity, int attacker_type)
{
  if (kept_targets.player_no == -1) {
    return ai_choose_defender_versus(acity, attacker_type);
  }
  // The city id fills the upper 32 bits and the attacker's type the lower ones: city 5 and type 3
  // give 5 * 2^32 + 3. Going through unsigned int first stops a sign from spreading into the other
  // half.
  const unsigned long long key =
      static_cast<unsigned long long>(static_cast<unsigned int>(acity->id))
          << 32
      | static_cast<unsigned int>(attacker_type);
  const auto found = kept_targets.defender_types.find(key);

  if (found != kept_targets.defender_types.end()) {
    return found->second;
  }
  auto candidates = kept_targets.defender_candidates.find(acity->id);

  // What a city can build does not depend on the attacker, so the list is made once per city and
  // only the choice from it is repeated for each new attacker type.
  if (candidates == kept_targets.defender_candidates.end()) {
    int types[U_LAST + 1];
    const int count = ai_defender_candidates(acity, types);

    candidates =
        kept_targets.defender_candidates
            .emplace(acity->id, std::vector<int>(types, types + count))
            .first;
  }
  const int type = ai_choose_defender_among(
      acity, candidates->second.data(),
      static_cast<int>(candidates->second.size()), attacker_type);

  kept_targets.defender_types.emplace(key, type);
  return type;
}

bool target_attackable(const struct unit *punit, int x, int y)
{
  if (kept_targets.player_no == -1) {
    return can_unit_attack_all_at_tile(punit, x, y);
  }
  // The tile index takes the upper 32 bits, the type the next 16 and the attacker's terrain the
  // last 16. Attackers of one type on different tiles thus share an answer when the terrain under
  // them is the same.
  const unsigned long long key =
      static_cast<unsigned long long>(
          static_cast<unsigned int>(map_pos_to_index(x, y)))
          << 32
      | static_cast<unsigned long long>(static_cast<unsigned int>(punit->type)
                                        & 0xffffu)
            << 16
      | (static_cast<unsigned int>(map_get_terrain(punit->x, punit->y))
         & 0xffffu);
  const auto found = kept_targets.attackable.find(key);

  if (found != kept_targets.attackable.end()) {
    return found->second;
  }
  const bool attackable = can_unit_attack_all_at_tile(punit, x, y);

  kept_targets.attackable.emplace(key, attackable);
  return attackable;
}

land_goto_sanity::land_goto_sanity(struct unit *punit)
    : punit_(punit), own_(map_get_continent(punit->x, punit->y))
{
  adjc_iterate(punit->x, punit->y, x1, y1) {
    adjacent_.push_back(map_get_continent(x1, y1));
  } adjc_iterate_end;
}

bool land_goto_sanity::sane(int x, int y) const
{
  if (same_pos(punit_->x, punit_->y, x, y)) {
    return true;
  }
  // The continent test below does not cover ocean tiles, so these get the full goto_is_sane check.
  if (map_get_terrain(x, y) == T_OCEAN) {
    return goto_is_sane(punit_, x, y, true);
  }
  const int continent = map_get_continent(x, y);

  if (continent == own_) {
    return true;
  }
  // A tile next to the unit may belong to another continent, as when it stands on a ship near the
  // coast. With own continent 4 and neighbours on 4 and 7, a tile on 7 passes and one on 9 does
  // not.
  for (int c : adjacent_) {
    if (c == continent) {
      return true;
    }
  }
  return false;
}

int find_something_to_kill(struct player *pplayer, struct unit *punit, int *x,
                           int *y)
{
  *x = punit->x;
  *y = punit->y;
  if ((!is_ground_unit(punit) && !is_sailing_unit(punit))
      || unit_att_rating(punit) == 0) {
    return 0;
  }
  int best = 0;
  /* The virtual unit's fallback target, found while nothing is wanted. */
  int fallback = 0;

  // Must come before the loops: they read the invasion, attack and bcost fields of each enemy
  // city, which would otherwise still describe the unit handled before.
  make_target_records(pplayer, punit);

  struct city *pcity = map_get_city(punit->x, punit->y);
  bool unhap = false;

  // A real unit is checked for unhappiness only while it stands in its home city. A virtual one is
  // judged by the city it would be built in.
  if (pcity && (punit->id == 0 || pcity->id == punit->homecity)) {
    unhap = ai_assess_military_unhappiness(pcity, get_gov_pplayer(pplayer));
  }

  int move_rate = unit_move_rate(punit);

  if (unit_flag(punit, F_IGTER)) {
    move_rate *= 3;
  }
  // The limit is in move fragments and caps the speed at 6: move rate 3 gives 3 * 12 + 1 = 37, and
  // anything from 6 up gives 73. Costs equal to maxd or more count as out of reach.
  const int maxd = MIN(6, move_rate) * MAX_TARGET_TURNS + 1;
  const int own_cost = unit_type(punit)->build_cost;
  const int bcost_bal = build_cost_balanced(punit->type);
  struct city *home = find_city_by_id(punit->homecity);

  generate_warmap(map_get_city(punit->x, punit->y), punit);

  struct unit *ferryboat = nullptr;
  int boat_type = U_LAST;
  bool harbor = false;

  if (is_ground_unit(punit)) {
    int bx = -1;
    int by = -1;

    ferryboat = find_unit_by_id(find_boat(pplayer, &bx, &by, 2));
  }
  boat_type = ai_boat_type(pplayer, ferryboat);
  if (ferryboat) {
    // From here on the sea costs are measured from the ferry, while the land costs are still read
    // as distances from the unit. turns_to_enemy_city relies on this pairing when it adds the walk
    // to the voyage.
    really_generate_warmap(map_get_city(ferryboat->x, ferryboat->y), ferryboat,
                           SEA_MOVING);
  }
  // A virtual land unit on the coast may plan a trip by sea even when no boat was found. The value
  // of the boat still to be built is then charged to the target through boat_cost.
  if (punit->id == 0 && is_ground_unit(punit)
      && is_at_coast(punit->x, punit->y)) {
    harbor = true;
  }
  const land_goto_sanity land_goto(punit);
  /* What the loops ask of the unit and the player again and again. */
  const bool ground = is_ground_unit(punit);
  const bool sailing = is_sailing_unit(punit);
  const bool land_military = is_land_or_heli_military(punit);
  const bool no_land_attack = unit_flag(punit, F_NO_LAND_ATTACK);
  const bool marines = unit_flag(punit, F_MARINES);
  const bool known_targets_only = ai_handicap(pplayer, H_TARGETS);

  players_iterate(aplayer) {
    if (!is_target_player(punit, pplayer, aplayer)) {
      continue;
    }
    city_list_iterate(aplayer->cities, acity) {
      const int index = map_pos_to_index(acity->x, acity->y);
      bool go_by_boat = false;

      if (ground) {
        // A boat is considered when the walk is too long as well as when there is no way by land.
        // The checks that follow drop the city if no boat can be had or the sea trip is too long.
        go_by_boat =
            warmap.cost[index] >= maxd || !land_goto.sane(acity->x, acity->y);
      }
      if (no_land_attack && !is_at_coast(acity->x, acity->y)) {
        continue;
      }
      if (known_targets_only && !map_is_known(acity->x, acity->y, pplayer)) {
        continue;
      }
      if (go_by_boat && !ferryboat && !harbor) {
        continue;
      }
      if (go_by_boat && warmap.seacost[index] > MAX_SEA_COST) {
        continue;
      }
      if (sailing && warmap.seacost[index] >= maxd) {
        continue;
      }
      if (go_by_boat && boat_type == U_LAST) {
        continue;
      }

      struct unit *pdefender = target_defender(punit, acity->x, acity->y);
      int vuln = 0;
      int benefit = 0;

      if (pdefender) {
        vuln = unit_def_rating_sq(punit, pdefender);
        benefit = unit_type(pdefender)->build_cost;
      }

      const int move_time = turns_to_enemy_city(
          punit->type, acity, move_rate, go_by_boat, ferryboat, boat_type);

      // With more than a turn to travel, the city may have built a better defender by the time we
      // arrive. The stronger of the present defender and the likely new one sets both the risk and
      // the benefit; the new one counts as not fortified.
      if (move_time > 1) {
        const int def_type = target_defender_versus(acity, punit->type);

        if (def_type >= 0 && def_type < U_LAST && unit_type_exists(def_type)) {
          const int v = unittype_def_rating_sq(
              punit->type, def_type, acity->x, acity->y, false,
              do_make_unit_veteran(acity, def_type));

          if (v > vuln) {
            vuln = v;
            benefit = get_unit_type(def_type)->build_cost;
          }
        }
      }
      // A bonus for taking the city itself, given when this unit can occupy it or when another of
      // our units with bit 1 already threatens it.
      if (land_military || (acity->ai.invasion & 1)) {
        benefit += 40;
      }

      // The ratings are added before squaring, so joint attacks gain more than their parts: 10
      // with 20 of reinforcements gives 900, not 100 + 400.
      const int attack = square_int(
          static_cast<long long>(unit_att_rating(punit)) + acity->ai.attack);
      // The extra one keeps the factor in kill_desire above zero for an empty city.
      const int victims =
          unit_list_size(&map_get_tile(acity->x, acity->y)->units) + 1;
      long long want = 0;

      if ((land_military || pdefender) && move_time <= MAX_TARGET_TURNS) {
        // Only units that cannot occupy the city threaten it so far. A unit that can is wanted at
        // a fixed rate of 17 per shield of its own cost, whatever the defence.
        if (land_military && acity->ai.invasion == 2) {
          want = static_cast<long long>(own_cost) * SHIELD_WEIGHTING;
        } else {
          const int city_attack_sq = square_int(acity->ai.attack);

          want = kill_desire(benefit, attack, own_cost + acity->ai.bcost, vuln,
                             victims);
          // The condition holds when the reinforcements would profit from the attack without us.
          // Their share is then subtracted, so that only what this unit adds to the attack counts.
          if (static_cast<long long>(benefit) * city_attack_sq
              > static_cast<long long>(vuln) * acity->ai.bcost) {
            want -= kill_desire(benefit, city_attack_sq, acity->ai.bcost, vuln,
                                victims);
          }
        }
      }
      want -=
          static_cast<long long>(move_time) * (unhap ? 41 : SHIELD_WEIGHTING);

      const int boat_cost = (go_by_boat && !ferryboat && boat_type != U_LAST)
                                ? unit_value(boat_type)
                                : 0;
      const int amortized =
          military_amortize(pplayer, home, clamp_int(want), MAX(move_time, 1),
                            bcost_bal + boat_cost);

      // While nothing is wanted, a virtual unit notes the city with the best benefit, ignoring the
      // risk. Since best is not raised, the function can return 0 with a target other than the own
      // tile, and the first real want overwrites it.
      if (punit->id == 0 && best <= 0) {
        const int fall = military_amortize(
            pplayer, home,
            clamp_int(static_cast<long long>(benefit) * SHIELD_WEIGHTING),
            MAX(move_time, 1), bcost_bal + boat_cost);

        if (fall > fallback) {
          fallback = fall;
          *x = acity->x;
          *y = acity->y;
        }
      }
      if (punit->id != 0 && ferryboat && ground) {
        UNIT_LOG(LOG_DEBUG, punit,
                 "found boat %s at (%d,%d); %s (%d,%d) by boat %d, "
                 "move_time %d, want %d, best %d",
                 unit_type(ferryboat)->name, ferryboat->x, ferryboat->y,
                 acity->name, acity->x, acity->y, go_by_boat, move_time,
                 amortized, best);
      }
      if (amortized > best && ai_fuzzy(pplayer, true)) {
        // A real land unit without the marines flag needs a tile to land on before it takes a city
        // on another continent. The beachhead is only a test here; the city stays the reported
        // target.
        if (punit->id != 0 && ground && !marines
            && map_get_continent(acity->x, acity->y)
                   != map_get_continent(punit->x, punit->y)) {
          int bx;
          int by;

          if (find_beachhead(punit, acity->x, acity->y, &bx, &by)) {
            best = amortized;
            *x = acity->x;
            *y = acity->y;
          }
        } else {
          best = amortized;
          *x = acity->x;
          *y = acity->y;
        }
      }
    } city_list_iterate_end;

    /* Enemy units outside cities. */
    unit_list_iterate(aplayer->units, aunit) {
      if (map_get_city(aunit->x, aunit->y)) {
        continue;
      }
      if (known_targets_only && !map_is_known(aunit->x, aunit->y, pplayer)) {
        continue;
      }
      if (punit->id == 0
          && (unit_flag(aunit, F_HELP_WONDER)
              || unit_flag(aunit, F_TRADE_ROUTE))) {
        continue;
      }
      // Only the unit that would defend the tile is rated, so a stack is considered once and not
      // once for each of its members.
      if (!target_attackable(punit, aunit->x, aunit->y)
          || target_defender(punit, aunit->x, aunit->y) != aunit) {
        continue;
      }
      const int index = map_pos_to_index(aunit->x, aunit->y);

      // Units in the field are not hunted by boat: a land unit needs them on its own continent and
      // within walking range.
      if (ground
          && (map_get_continent(aunit->x, aunit->y)
                  != map_get_continent(punit->x, punit->y)
              || warmap.cost[index] >= maxd)) {
        continue;
      }
      if (sailing
          && (!goto_is_sane(punit, aunit->x, aunit->y, true)
              || warmap.seacost[index] >= maxd)) {
        continue;
      }
      const int vuln = unit_def_rating_sq(punit, aunit);
      const int benefit = unit_type(aunit)->build_cost;
      const int move_time = turns_to_enemy_unit(
          punit->type, move_rate, aunit->x, aunit->y, aunit->type);
      long long want = 0;

      if (move_time <= MAX_TARGET_TURNS) {
        // One victim and no reinforcements are counted here, unlike for cities. With unhappiness
        // each turn costs 17 + 24 = 41, the same rate as in the city loop.
        want =
            kill_desire(benefit, unit_att_rating_sq(punit), own_cost, vuln, 1)
            - static_cast<long long>(move_time) * SHIELD_WEIGHTING;
        if (unhap) {
          want -= static_cast<long long>(move_time) * 24;
        }
      }
      const int amortized = military_amortize(pplayer, home, clamp_int(want),
                                              MAX(move_time, 1), bcost_bal);

      if (amortized > best && ai_fuzzy(pplayer, true)) {
        best = amortized;
        *x = aunit->x;
        *y = aunit->y;
      }
    } unit_list_iterate_end;
  } players_iterate_end;

  return best;
}

bool is_my_turn(struct unit *punit, struct unit *pdef)
{
  const int val = unit_att_rating_now(punit);

  square_iterate(pdef->x, pdef->y, 1, x, y) {
    unit_list_iterate(map_get_tile(x, y)->units, aunit) {
      if (aunit == punit || unit_owner(aunit) != unit_owner(punit)
          || !can_unit_attack_all_at_tile(aunit, pdef->x, pdef->y)) {
        continue;
      }
      const int d = get_virtual_defense_power(aunit->type, pdef->type, pdef->x,
                                              pdef->y, false, false);

      // The neighbour meets no defence at all, so there is no ratio to form, and dividing by d
      // would fail.
      if (d == 0) {
        return true;
      }
      // Scales the neighbour's rating by how the defender fares against each of us. A rating of
      // 20, with defence 30 against us and 15 against it, counts as 40, so a unit of ours rated 35
      // would let it go first.
      const long long theirs =
          static_cast<long long>(unit_att_rating_now(aunit))
          * get_virtual_defense_power(punit->type, pdef->type, pdef->x,
                                      pdef->y, false, false)
          / d;

      if (val < theirs && ai_fuzzy(unit_owner(punit), true)) {
        return false;
      }
    } unit_list_iterate_end;
  } square_iterate_end;
  return true;
}

int ai_rampage_want(struct unit *punit, int x, int y)
{
  struct player *pplayer = unit_owner(punit);
  struct unit *pdef = get_defender(punit, x, y);

  if (pdef) {
    if (!can_unit_attack_tile(punit, x, y)) {
      return 0;
    }
    const int attack =
        square_int(static_cast<long long>(unit_att_rating_now(punit))
                   + reinforcements_value(punit, pdef->x, pdef->y));
    const int vuln = unit_def_rating_sq(punit, pdef);
    int benefit = stack_cost(pdef);
    const int loss = unit_type(punit)->build_cost;

    // When losing the defender does not destroy the whole stack, one win gains less, and the
    // benefit shrinks with the attacker's wounds: 60 at 5 of 10 hit points becomes 30.
    if (!is_stack_vulnerable(x, y)
        && unit_list_size(&map_get_tile(x, y)->units) > 1) {
      benefit = benefit * punit->hp / MAX(unit_type(punit)->hp, 1);
    }
    if (unit_att_rating_now(punit) > 0 && is_my_turn(punit, pdef)) {
      return kill_desire(benefit, attack, loss, vuln, 1);
    }
    return 0;
  }

  struct city *pcity = map_get_city(x, y);

  // No defender was found, so the tile can be entered. The negative result tells
  // find_rampage_target that this is a move and not an attack.
  if (pcity && pplayers_at_war(city_owner(pcity), pplayer)
      && is_land_or_heli_military(punit)) {
    return -RAMPAGE_FREE_CITY_OR_BETTER;
  }
  if (map_has_special(x, y, S_HUT) && !is_barbarian(pplayer)) {
    return -RAMPAGE_HUT_OR_BETTER;
  }
  return 0;
}

struct pf_path *find_rampage_target(struct unit *punit, int thresh_adj,
                                    int thresh_move)
{
  struct pf_parameter parameter;

  pft_fill_default_parameter(&parameter);
  if (!pft_fill_unit_attack_param(&parameter, punit)) {
    return nullptr;
  }
  struct pf_map *tgt_map = pf_create_map(&parameter);

  if (!tgt_map) {
    return nullptr;
  }
  struct player *pplayer = unit_owner(punit);
  int max_want = 0;
  int best_x = -1;
  int best_y = -1;

  do {
    struct pf_position pos;

    pf_next_get_position(tgt_map, &pos);
    // Stopping at the first position beyond the moves left relies on the map handing out positions
    // in order of rising cost.
    if (pos.total_MC > punit->moves_left) {
      break;
    }
    // In a do-while loop, continue jumps to the condition, so pf_next still advances to the next
    // position.
    if (ai_handicap(pplayer, H_TARGETS)
        && !map_is_known_and_seen(pos.x, pos.y, pplayer)) {
      continue;
    }
    int want = ai_rampage_want(punit, pos.x, pos.y);
    // An adjacent attack is measured by thresh_adj. Anything that makes the unit leave its tile,
    // such as a distant target or a free city or hut even next door, has to beat thresh_move.
    const bool move_needed =
        !is_tiles_adjacent(punit->x, punit->y, pos.x, pos.y) || want < 0;
    const int thresh = move_needed ? thresh_move : thresh_adj;

    want = std::abs(want);
    if (want > max_want && want > thresh) {
      max_want = want;
      best_x = pos.x;
      best_y = pos.y;
    }
  } while (pf_next(tgt_map));

  struct pf_path *path = nullptr;

  // A want above zero means that best_x and best_y were set. The path is taken before the map is
  // destroyed, and the caller has to free it with pf_destroy_path.
  if (max_want > 0) {
    path = pf_get_path(tgt_map, best_x, best_y);
    qv_assert(path != nullptr);
  }
  pf_destroy_map(tgt_map);
  return path;
}

bool ai_military_rampage(struct unit *punit, int thresh_adj, int thresh_move)
{
  qv_assert(thresh_adj <= thresh_move);
  // A winner may move into the beaten unit's tile with this chance in percent, so the adjacent
  // threshold shifts toward the moving one: 10 and 30 with a chance of 50 give 10 + 20 * 50 / 100
  // = 20.
  thresh_adj += (thresh_move - thresh_adj) * game.occupychance / 100;

  const int id = punit->id;
  const int count = punit->moves_left + 1;

  for (int i = 0; i < count; i++) {
    // The unit can die along a path, so it is looked up by id before each use. FALSE tells the
    // caller not to touch its own pointer again; TRUE means the unit is alive and can be given
    // other work.
    punit = find_unit_by_id(id);
    if (!punit) {
      return false;
    }
    if (punit->moves_left <= 0) {
      return true;
    }
    struct pf_path *path = find_rampage_target(punit, thresh_adj, thresh_move);

    if (!path) {
      return true;
    }
    const int old_x = punit->x;
    const int old_y = punit->y;
    const int old_moves = punit->moves_left;
    const bool alive = ai_unit_execute_path(punit, path);

    // Freed before the result is looked at, so that the path is released whether or not the unit
    // survived.
    pf_destroy_path(path);
    if (!alive) {
      return false;
    }
    punit = find_unit_by_id(id);
    if (!punit) {
      return false;
    }
    if (same_pos(punit->x, punit->y, old_x, old_y)
        && punit->moves_left == old_moves) {
      /* The server refused the step: the same target would be tried
       * again and again. */
      return true;
    }
  }
  return false;
}

struct city *find_nearest_safe_city(struct unit *punit)
{
  struct player *pplayer = unit_owner(punit);
  struct city *best = nullptr;
  int best_cost = SAFE_CITY_COST;

  // Replaces whatever cost map was there before, so costs a caller still needs must be read first.
  generate_warmap(map_get_city(punit->x, punit->y), punit);
  players_iterate(aplayer) {
    if (!pplayers_allied(pplayer, aplayer)) {
      continue;
    }
    city_list_iterate(aplayer->cities, acity) {
      const int index = map_pos_to_index(acity->x, acity->y);
      int cost;

      if (is_ground_unit(punit)) {
        cost = warmap.cost[index];
        // Healing places are worth a detour: a city with barracks at 60 fragments counts as 20 and
        // beats a plain one at 24.
        if (city_got_building(acity, B_BARRACKS)
            || city_got_building(acity, B_BARRACKS2)
            || city_got_building(acity, B_BARRACKS3)) {
          cost /= 3;
        }
      } else {
        cost = warmap.seacost[index];
        if (city_got_building(acity, B_PORT)) {
          cost /= 3;
        }
      }
      if (cost < best_cost) {
        best_cost = cost;
        best = acity;
      }
    } city_list_iterate_end;
  } players_iterate_end;
  return best;
}

void ai_military_attack(struct player *pplayer, struct unit *punit)
{
  const int id = punit->id;

  // With both thresholds at 1, any target whose want is above 1 is taken. The search for distant
  // targets starts only when nothing of the kind is left within this turn's reach.
  if (!ai_military_rampage(punit, RAMPAGE_ANYTHING, RAMPAGE_ANYTHING)) {
    return;
  }
  punit = find_unit_by_id(id);
  if (!punit || punit->moves_left <= 0) {
    return;
  }

  // The round limit bounds the turn even if targets keep turning up or moving away without the
  // unit spending its moves.
  for (int round = 0; round < 10 && punit->moves_left > 0; round++) {
    struct city *here = map_get_city(punit->x, punit->y);

    if (stay_and_defend(punit)) {
      UNIT_LOG(LOG_DEBUG, punit, "stayed to defend %s",
               here ? here->name : "");
      return;
    }
    int dest_x;
    int dest_y;

    (void)find_something_to_kill(pplayer, punit, &dest_x, &dest_y);
    if (same_pos(punit->x, punit->y, dest_x, dest_y)) {
      UNIT_LOG(LOG_DEBUG, punit, "fstk didn't find us a worthy target!");
      break;
    }
    // An adjacent target is approached too when it cannot be attacked from this tile, for example
    // because the unit is aboard a ship.
    if (!is_tiles_adjacent(punit->x, punit->y, dest_x, dest_y)
        || !can_unit_attack_tile(punit, dest_x, dest_y)) {
      UNIT_LOG(LOG_DEBUG, punit, "mil att gothere -> (%d,%d)", dest_x, dest_y);
      if (!ai_gothere(pplayer, punit, dest_x, dest_y)) {
        return;
      }
      punit = find_unit_by_id(id);
      if (!punit || punit->moves_left <= 0) {
        return;
      }
    }
    /* After the approach the target may have moved off the tile the unit
     * now stands on: there is nothing to strike then, and the next round
     * looks again. */
    if (!is_tiles_adjacent(punit->x, punit->y, dest_x, dest_y)) {
      continue;
    }
    UNIT_LOG(LOG_DEBUG, punit, "mil att bash -> %d, %d", dest_x, dest_y);
    const int old_x = punit->x;
    const int old_y = punit->y;
    const int old_moves = punit->moves_left;

    if (!ai_unit_attack(punit, dest_x, dest_y)) {
      return;
    }
    punit = find_unit_by_id(id);
    if (!punit) {
      return;
    }
    if (same_pos(punit->x, punit->y, old_x, old_y)
        && punit->moves_left == old_moves) {
      /* The attack was refused: nothing would change in another round. */
      break;
    }
  }

  punit = find_unit_by_id(id);
  if (!punit) {
    return;
  }
  if (punit->moves_left > 0) {
    // The cost map made here starts from the unit's present tile, and find_beachhead reads its sea
    // costs further down, so this call has to stay ahead of it for barbarians at sea.
    struct city *safe = find_nearest_safe_city(punit);

    if (is_sailing_unit(punit) && safe) {
      if (!ai_unit_goto(punit, safe->x, safe->y)) {
        return;
      }
    } else if (!is_barbarian(pplayer)) {
      (void)ai_manage_explorer(punit);
    } else {
      struct city *pc =
          dist_nearest_city(pplayer, punit->x, punit->y, false, true);

      if (pc) {
        // Barbarians on land march straight for the city. At sea they look for a landing tile
        // beside it and, failing that, for the nearest tile of its continent.
        if (!(map_get_terrain(punit->x, punit->y) == T_OCEAN)) {
          UNIT_LOG(LOG_DEBUG, punit, "Barbarian marching to conquer %s",
                   pc->name);
          (void)ai_gothere(pplayer, punit, pc->x, pc->y);
        } else {
          int fx;
          int fy;

          if (!find_beachhead(punit, pc->x, pc->y, &fx, &fy)) {
            find_city_beach(pc, punit, &fx, &fy);
          }
          UNIT_LOG(LOG_DEBUG, punit, "Barbarian sailing to %s", pc->name);
          if (!same_pos(punit->x, punit->y, fx, fy)) {
            (void)ai_gothere(pplayer, punit, fx, fy);
          }
        }
      }
    }
  }

  // Sailing, exploring or marching may have cost the unit its life, so it is looked up once more.
  // Whatever still has moves ends the turn guarding the city it is in, or goes home.
  punit = find_unit_by_id(id);
  if (punit && punit->moves_left > 0) {
    struct city *pcity = map_get_city(punit->x, punit->y);

    if (pcity) {
      ai_unit_new_role(punit, AIUNIT_DEFEND_HOME, pcity->x, pcity->y);
      UNIT_LOG(LOG_DEBUG, punit, "could not find work, sitting duck");
    } else {
      UNIT_LOG(LOG_DEBUG, punit, "sent home");
      ai_military_gohome(pplayer, punit);
    }
  }
}
