/*
 * advmilitary: the military advisor.
 */
#include "advmilitary.h"

#include <array>
#include <climits>
#include <vector>

#include "advdomestic.h"
#include "aiair.h"
#include "aicity.h"
#include "aidata.h"
#include "aidiplomat.h"
#include "aiguard.h"
#include "ailog.h"
#include "aisettler.h"
#include "aitools.h"
#include "aiunit.h"
#include "city.h"
#include "citytools.h"
#include "combat.h"
#include "game.h"
#include "gotohand.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "movement.h"
#include "player.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* power x hit points x firepower into a rating. */
constexpr int AI_RATING_DIVISOR = 30;
/* A sum of defence above this is capped before squaring. */
constexpr int DEFENSE_LARGE = 4096;
// The square of this is 1073741824, which still fits an int. Sums between DEFENSE_LARGE and this
// cap are logged but kept as they are.
constexpr int DEFENSE_CAP = 32768;
/* Danger sums above this are divided by 4 before they overflow. */
constexpr long long DANGER_LIMIT = 16777216;
/* Shields and turns into want. */
constexpr int SHIELD_WEIGHTING = 17;

// Used where long long sums go back into the int fields and parameters; a value out of range
// sticks to the nearest limit instead of wrapping.
int clamp_int(long long v)
{
  return static_cast<int>(CLIP(static_cast<long long>(INT_MIN), v,
                               static_cast<long long>(INT_MAX)));
}

} // namespace

// Rates one defender as power times hit points, with firepower and a factor of 3 where they apply,
// divided by 30. A ground unit with power 20, 10 hit points and firepower 1 in a city gives 600 /
// 30 = 20. Squared that is 400, and with walls at a wall value of 90 it is 3600.
int base_assess_defense_unit(struct city *pcity, struct unit *punit,
                             bool igwall, bool quadratic, int wall_value)
{
  if (!is_military_unit(punit)) {
    return 0;
  }
  const struct unit_type *ptype = unit_type(punit);
  long long d = static_cast<long long>(get_defense_power(punit)) * punit->hp;
  bool walls = false;

  // Ships are rated without firepower and without any help from the city.
  if (!is_sailing_unit(punit)) {
    d *= ptype->firepower;
    // With no city passed in there is neither the factor of 3 nor any walls.
    if (is_ground_unit(punit) && pcity) {
      d *= 3;
      walls = !igwall && city_got_citywalls(pcity);
    }
  }
  d /= AI_RATING_DIVISOR;
  if (quadratic) {
    d *= d;
  }
  // The wall factor comes after the squaring, so wall_value has to suit the form asked for. With
  // quadratic set it is the factor for the squared figure; without it the caller passes a root, as
  // assess_defense_quadratic does.
  if (walls) {
    d = d * wall_value / 10;
  }
  return static_cast<int>(MIN(d, static_cast<long long>(INT_MAX)));
}

// Reads the city's wall value even when walls are ignored, so the city must not be null here,
// unlike in the function above.
int assess_defense_unit(struct city *pcity, struct unit *punit, bool igwall)
{
  return base_assess_defense_unit(pcity, punit, igwall, true,
                                  pcity->ai.wallvalue);
}

namespace {

// The sum is kept as long long, since each unit alone can reach INT_MAX. Every unit on the city's
// tile is counted, whoever owns it.
int defense_sum(struct city *pcity, bool igwall)
{
  long long sum = 0;

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    sum += assess_defense_unit(pcity, punit, igwall);
  } unit_list_iterate_end;
  return static_cast<int>(MIN(sum, static_cast<long long>(INT_MAX)));
}

} // namespace

int assess_defense(struct city *pcity)
{
  return defense_sum(pcity, false);
}

int assess_defense_igwall(struct city *pcity)
{
  return defense_sum(pcity, true);
}

// Adds the plain ratings and squares the sum, while assess_defense adds the squares. Two units
// rated 20 give 1600 here and 800 there, so the two figures must not be mixed.
int assess_defense_quadratic(struct city *pcity)
{
  // Finds the smallest w with w * w at least 10 * wallvalue. The ratings are squared after the
  // walls are applied, so the factor has to be a root: a wall value of 90 gives 30, which is 3
  // before squaring and 9 after. A wall value of 50 gives 23.
  int w = 0;

  while (w * w < 10 * pcity->ai.wallvalue) {
    w++;
  }
  long long s = 0;

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    s += base_assess_defense_unit(pcity, punit, false, false, w);
  } unit_list_iterate_end;
  if (s > DEFENSE_LARGE) {
    freelog(LOG_VERBOSE,
            "Very large defense in assess_defense_quadratic: %lld in %s", s,
            pcity->name);
    s = MIN(s, static_cast<long long>(DEFENSE_CAP));
  }
  return static_cast<int>(s * s);
}

// Danger fades with distance: doubled at distance 0, unchanged at one full move and halved for
// each further move. Parts of a move are scaled by a fraction in between. With danger 100, rate 3
// and distance 4 the 200 is halved to 100, one third of a move takes it to four fifths, and the
// result is 80.
int dangerfunct(int danger, int move_rate, int distance)
{
  // A unit that cannot move keeps its plain danger, and the divisions below never see a rate of 0.
  if (move_rate == 0) {
    return danger;
  }
  long long d = 2LL * danger;

  if (d >= 0 && move_rate > 0 && distance >= move_rate) {
    /* Halved once per whole turn: a shift, as d is not negative. */
    const int turns = distance / move_rate;

    // Shifting a 64-bit number by 64 or more is undefined, so long distances give 0 directly.
    d = turns >= 63 ? 0 : d >> turns;
    distance -= turns * move_rate;
  }
  // Does the halving for a negative danger, which the shift above leaves out: division rounds
  // toward zero and a shift would not. After the shift the distance is already below one move and
  // this loop does nothing.
  while (distance >= move_rate) {
    d /= 2;
    distance -= move_rate;
  }

  /* Move rates are 0 or at least a whole move; a ruleset's rate of 1 or
   * 2 fragments counts a third of a turn as one fragment. */
  const int m = MAX(move_rate / 3, 1);
  // The fraction num / den starts at 1, with both parts large enough for the small steps below to
  // change them.
  long long num = 4LL * move_rate;
  long long den = 4LL * move_rate;

  // Each third of a move takes the danger to four fifths. Three of them make 64 / 125, close to
  // the half of a whole move.
  while (distance > 0 && distance >= m) {
    num *= 4;
    den *= 5;
    distance -= m;
  }
  // Single fragments left over raise den by about 1 / (4 * m) each, rounded, so that m of them
  // come near the five quarters of a whole third.
  while (distance > 0) {
    distance--;
    den += (den + 2 * m) / (4 * m);
  }
  return static_cast<int>((d * num + den / 2) / den);
}

// Starts at 90 and loses up to 80 by the share of danger that ignores walls. Danger 100 with 25 of
// it ignoring walls gives (9000 - 2000) / 100 = 70. No danger at all also gives 90.
int ai_wall_value(int danger, int danger_ignoring_walls)
{
  if (danger_ignoring_walls == 0 || danger == 0) {
    return 90;
  }
  return static_cast<int>((90LL * danger - 80LL * danger_ignoring_walls)
                          / danger);
}

// Lifts the want for a defensive building by the danger it answers. Want 30 with no urgency,
// danger 300 and defence 200 becomes 100 and then 150. With urgency 2 and danger 500 it becomes
// 102 and then 202.
int ai_reevaluate_building(int want, int urgency, int danger, int defense)
{
  // A want of 0 stays 0: danger never makes a city want what ai_eval_buildings gave no want, such
  // as a building it cannot build.
  if (want == 0 || danger <= 0) {
    return want;
  }
  want = MAX(want, 100 + MAX(urgency, 0));
  // Compared as long long because twice the defence can exceed an int. With no urgency and no
  // defence neither branch applies and the want stays at 100 or its own higher value.
  if (urgency > 0 && danger > 2LL * defense) {
    want += 100;
  } else if (defense != 0 && danger > defense) {
    want = MAX(want, static_cast<int>(100LL * danger / defense));
  }
  return want;
}

// Hit points, firepower and defence make up the rating; movement and attack are small additions
// that mostly settle near ties. With 10 hit points, firepower 1, defence 2, a move rate of 3 and
// attack 1 it is 20 + 1 + 1 = 22, or 33 for pikemen.
int ai_unit_defence_desirability(int type)
{
  const struct unit_type *ptype = get_unit_type(type);
  long long desire = ptype->hp;

  // Ships and helicopters get no credit for firepower in defence.
  if (ptype->move_type != SEA_MOVING && ptype->move_type != HELI_MOVING) {
    desire *= ptype->firepower;
  }
  desire *= ptype->defense_strength;
  desire += ptype->move_rate / 3;
  desire += ptype->attack_strength;
  if (unit_type_flag(type, F_PIKEMEN)) {
    desire = desire * 3 / 2;
  }
  // A unit whose loss ends the game is cut to a tenth, so that it is hardly ever picked as a
  // guard.
  if (unit_type_flag(type, F_GAMELOSS)) {
    desire /= 10;
  }
  return static_cast<int>(desire);
}

// A product of hit points, move rate, firepower and attack, so a unit with attack 0 is left with
// just its defence strength. The flags then multiply one after another, and a unit with several of
// them gets all the factors.
int ai_unit_attack_desirability(int type)
{
  const struct unit_type *ptype = get_unit_type(type);
  long long desire = static_cast<long long>(ptype->hp) * ptype->move_rate
                     * ptype->firepower * ptype->attack_strength;

  desire += ptype->defense_strength;
  if (unit_type_flag(type, F_IGTER)) {
    desire = desire * 3 / 2;
  }
  if (unit_type_flag(type, F_GAMELOSS)) {
    desire /= 10;
  }
  if (unit_type_flag(type, F_IGTIRED)) {
    desire = desire * 5 / 4;
  }
  if (unit_type_flag(type, F_MARINES)) {
    desire = desire * 5 / 4;
  }
  if (unit_type_flag(type, F_IGWALL)) {
    desire = desire * 5 / 4;
  }
  return static_cast<int>(desire);
}

namespace {

/* What the threat of a unit depends on in the city; the same for every
 * unit. */
struct danger_target {
  bool coastal, coastal_defense, sam;
};

danger_target danger_target_of(struct city *pcity)
{
  return {is_terrain_near_tile(pcity->x, pcity->y, T_OCEAN),
          city_got_building(pcity, B_COASTAL),
          city_got_building(pcity, B_SAM)};
}

/* How the distance of an enemy unit to a city is measured. */
enum danger_distance_kind {
  DANGER_BY_LAND, /* the city's land cost map */
  DANGER_BY_SEA,  /* the city's sea cost map: ships and their cargo */
  DANGER_STRAIGHT /* true distance: air units and terrain-ignoring units */
};

/* What the danger of an enemy unit depends on that is not the city: read
 * once per unit for a pass over cities of one player, in which no unit
 * changes. */
struct danger_unit {
  // The index looks up the cost maps, while x and y serve the true distance; all three have to
  // describe the same tile.
  int x, y, index;
  enum danger_distance_kind kind;
  int move_rate;          /* unit_move_rate () */
  int paratroopers_range; /* 0 without the paratroopers flag */
  bool can_paradrop;
  int att_rating; /* unit_att_rating () */
  bool no_land_attack, sailing, air, ground, igter, ground_units_transport,
      igwall, horse, diplomat, missile, nuclear;
};

/* The danger of some enemy units to one city: the sums the city's danger
 * is made of.  Sums of units may be added and taken away again. */
struct danger_sum {
  // Every field has to stay a plain sum over units. A maximum or a clamped total could not be
  // taken away again, and enemies_danger relies on that.
  long long danger[5] = {0, 0, 0, 0, 0};
  long long igwall_danger = 0;
  int urgency = 0;
  int grave_danger = 0;
  int diplomats = 0;        /* units that make a diplomat threat */
  long long horse_want = 0; /* pikemen want against horse units */

  // The sign is 1 to add and -1 to take away. A field added to the struct has to be handled here
  // too, or the units in reach would be counted wrongly.
  void add(const danger_sum &o, int sign)
  {
    for (int i = 0; i < 5; i++) {
      danger[i] += sign * o.danger[i];
    }
    igwall_danger += sign * o.igwall_danger;
    urgency += sign * o.urgency;
    grave_danger += sign * o.grave_danger;
    diplomats += sign * o.diplomats;
    horse_want += sign * o.horse_want;
  }
};

/* The part of a danger_unit that is the same for every unit of the type. */
danger_unit danger_unit_type_of(struct unit *punit)
{
  // Fields that differ between units of one type, such as position, move rate and attack rating,
  // stay 0 here until danger_unit_of fills them.
  danger_unit u = {};

  u.sailing = is_sailing_unit(punit);
  u.ground = is_ground_unit(punit);
  u.air = is_air_unit(punit);
  u.igter = unit_flag(punit, F_IGTER);
  // Set to 0 without the flag because add_unit_danger adds the range to the reach of every unit
  // without asking.
  u.paratroopers_range = unit_flag(punit, F_PARATROOPERS)
                             ? unit_type(punit)->paratroopers_range
                             : 0;
  u.no_land_attack = unit_flag(punit, F_NO_LAND_ATTACK);
  u.ground_units_transport = is_ground_units_transport(punit);
  u.igwall = unit_really_ignores_citywalls(punit);
  u.horse = unit_flag(punit, F_HORSE);
  u.diplomat = unit_flag(punit, F_DIPLOMAT);
  u.missile = unit_flag(punit, F_MISSILE);
  u.nuclear = unit_flag(punit, F_NUCLEAR);
  return u;
}

/* The unit's record from its type's part. */
danger_unit danger_unit_of(struct unit *punit, const danger_unit &type_part)
{
  danger_unit u = type_part;

  u.x = punit->x;
  u.y = punit->y;
  u.index = map_pos_to_index(punit->x, punit->y);
  // The order of the tests matters. A land unit on board is measured by sea even if it ignores
  // terrain, because the test for a transporter comes before the one for igter.
  if (u.sailing) {
    u.kind = DANGER_BY_SEA;
  } else if (!u.ground) {
    u.kind = DANGER_STRAIGHT;
  } else if (punit->transported_by != -1) {
    /* The transporter shares the unit's tile. */
    u.kind = DANGER_BY_SEA;
  } else if (u.igter) {
    u.kind = DANGER_STRAIGHT;
  } else {
    u.kind = DANGER_BY_LAND;
  }
  u.move_rate = unit_move_rate(punit);
  // The range belongs to the type, but whether this unit can jump now is asked for each unit.
  u.can_paradrop = u.paratroopers_range > 0 && can_unit_paradrop(punit);
  u.att_rating = u.no_land_attack ? 0 : unit_att_rating(punit);
  return u;
}

/* The threat of one enemy unit to the city. */
int assess_danger_unit(const danger_target &target, const danger_unit &u)
{
  if (u.no_land_attack) {
    return 0;
  }
  // A ship is no threat to a city without ocean next to it. This comes before the halving, so
  // B_COASTAL only matters on the coast.
  if (u.sailing && !target.coastal) {
    return 0;
  }
  int v = u.att_rating;

  // The halving is done before add_unit_danger squares the threat, so it leaves a quarter: a ship
  // rated 40 counts as 20, and 400 instead of 1600.
  if (u.sailing && target.coastal_defense) {
    v /= 2;
  }
  if (u.air && target.sam) {
    v /= 2;
  }
  return v;
}

/* The city's tile and the tiles next to it, by index; the city's first.
 * No index of them is below lowest or above highest. */
struct danger_city_tiles {
  int index[9];
  int count = 0;
  int lowest = 0, highest = 0;
};

danger_city_tiles danger_city_tiles_of(struct city *pcity)
{
  danger_city_tiles t;

  t.index[t.count++] = map_pos_to_index(pcity->x, pcity->y);
  t.lowest = t.index[0];
  t.highest = t.index[0];
  square_iterate(pcity->x, pcity->y, 1, x1, y1) {
    const int index = map_pos_to_index(x1, y1);

    // At most the city and its 8 neighbours are kept. The centre is skipped because it already has
    // the first place, which assess_distance relies on.
    if (index != t.index[0] && t.count < 9) {
      t.index[t.count++] = index;
      t.lowest = MIN(t.lowest, index);
      t.highest = MAX(t.highest, index);
    }
  } square_iterate_end;
  return t;
}

/* Move fragments between the unit and the city, from the city's cost
 * maps; never below 3 unless the unit is in the city. */
int assess_distance(struct city *pcity, const danger_city_tiles &tiles,
                    const danger_unit &u)
{
  if (u.index == tiles.index[0]) {
    return 0;
  }
  // A cheap range test first, so that units outside the span of these indices skip the search
  // through the neighbours.
  if (u.index >= tiles.lowest && u.index <= tiles.highest) {
    for (int i = 1; i < tiles.count; i++) {
      if (u.index == tiles.index[i]) {
        return SINGLE_MOVE;
      }
    }
  }
  int distance;

  // Both cost maps are global and have to be those of this city, so assess_danger_with makes them
  // before any distance is asked for.
  switch (u.kind) {
  case DANGER_BY_SEA:
    distance = warmap.seacost[u.index];
    break;
  case DANGER_BY_LAND:
    distance = warmap.cost[u.index];
    break;
  case DANGER_STRAIGHT:
  default:
    // Counted in tiles and turned into move fragments, to be comparable with the cost maps and
    // move rates.
    distance = real_map_distance(u.x, u.y, pcity->x, pcity->y) * SINGLE_MOVE;
    break;
  }
  return MAX(distance, SINGLE_MOVE);
}

/* Adds the danger of the unit dist fragments away from a city with the
 * target's buildings and pikemen or not. */
void add_unit_danger(const danger_unit &u, const danger_target &target,
                     int dist, bool pikemen, danger_sum *sum)
{
  int move_rate = u.move_rate;
  // For a unit out of reach the caller may pass a target without any buildings, as coastal defence
  // only changes ships and SAM only aircraft.
  long long v = assess_danger_unit(target, u);
  const int paratroopers_range = u.paratroopers_range;

  // Counts land units that can fight and transports, even if a transport has no attack of its own.
  // With a move rate of 3 and no paratroopers a distance of up to 9 is urgent and up to 3 is also
  // grave.
  if ((u.ground && v > 0) || u.ground_units_transport) {
    if (dist <= 3 * move_rate || dist <= move_rate + paratroopers_range) {
      sum->urgency++;
    }
    if (dist <= move_rate || dist <= move_rate + paratroopers_range) {
      sum->grave_danger++;
    }
  }
  // Done only after the tests above, which add the range themselves; earlier it would count twice
  // there.
  if (u.can_paradrop) {
    move_rate += paratroopers_range;
  }
  // With pikemen the threat is halved before squaring and so falls to a quarter. Without them the
  // city wants some: a threat of 30 with rate 6 at distance 6 adds 180 / 12 = 15. MAX covers a
  // unit on the city's own tile.
  if (u.horse) {
    if (pikemen) {
      v /= 2;
    } else {
      sum->horse_want += clamp_int(v * move_rate / MAX(1, 2 * dist));
    }
  }
  if (u.diplomat && dist <= 2 * move_rate) {
    sum->diplomats++;
  }

  // Squared to be on the same scale as assess_defense, which adds up squared ratings.
  v *= v;
  // Falls off in simple proportion to the distance, unlike dangerfunct below. It feeds only the
  // figures for single buildings, not the total.
  const long long near = v * move_rate / MAX(1, dist);

  // A unit falls into one of these groups at most. A land unit that ignores walls falls into none,
  // since none of the three buildings would stop it, but it still counts in the total and in
  // igwall_danger.
  if (!u.igwall) {
    sum->danger[1] += near;
  } else if (u.sailing) {
    sum->danger[2] += near;
  } else if (u.air && !u.nuclear) {
    sum->danger[3] += near;
  }
  // The divisor is at least the move rate, so a missile within one move adds its squared threat
  // once and being closer adds no more.
  if (u.missile) {
    sum->danger[4] += v * move_rate / MAX(dist, MAX(move_rate, 1));
  }
  // Nuclear units stay out of the total, and therefore out of the wall value and of the need for
  // defenders. As missiles they can still count for B_SDI.
  if (!u.nuclear) {
    const long long w = dangerfunct(clamp_int(v), move_rate, dist);

    sum->danger[0] += w;
    if (u.igwall) {
      sum->igwall_danger += w;
    }
  }
}

/* A land unit measured on a cost map: out of the map's reach it is
 * MAXCOST fragments from every city, and its danger is the same for every
 * city but for pikemen. */
bool danger_same_when_out_of_reach(const danger_unit &u)
{
  return u.kind != DANGER_STRAIGHT && !u.sailing && !u.air;
}

/* The enemies of one player and the sums of those out of reach, for the
 * cities of that player in one pass. */
struct danger_enemies {
  std::vector<danger_unit> units;
  /* Per unit: out of reach, without and with pikemen in the city. */
  std::vector<std::array<danger_sum, 2>> out_of_reach;
  /* Of every unit that danger_same_when_out_of_reach, as if out of reach. */
  std::array<danger_sum, 2> all_out_of_reach;
  // When false, out_of_reach is left empty, so this has to be tested before that vector is
  // indexed.
  bool with_sums = false;
};

// Reads every unit of each dangerous player once into flat records. The sums cost extra work for
// each unit and pay off only if several cities use them, which is why callers ask for them with
// more than one city.
danger_enemies danger_enemies_of(struct player *pplayer, bool with_sums)
{
  danger_enemies e;
  /* By unit type: its part of the records, once read. */
  std::vector<danger_unit> type_parts(static_cast<size_t>(U_LAST));
  std::vector<bool> type_read(static_cast<size_t>(U_LAST), false);

  std::vector<struct player *> enemies;
  // The enemies are listed and their units counted first, so that the records can be reserved in
  // one go and do not move while they are filled.
  size_t count = 0;

  players_iterate(aplayer) {
    /* Nobody is a threat to itself. */
    if (aplayer == pplayer || !is_player_dangerous(pplayer, aplayer)) {
      continue;
    }
    enemies.push_back(aplayer);
    count += static_cast<size_t>(unit_list_size(&aplayer->units));
  } players_iterate_end;
  e.units.reserve(count);
  for (struct player *aplayer : enemies) {
    unit_list_iterate(aplayer->units, punit) {
      const size_t type = static_cast<size_t>(punit->type);

      // The first unit met of a type supplies the flags for all the others of that type.
      if (!type_read[type]) {
        type_parts[type] = danger_unit_type_of(punit);
        type_read[type] = true;
      }
      e.units.push_back(danger_unit_of(punit, type_parts[type]));
    } unit_list_iterate_end;
  }
  e.with_sums = with_sums;
  if (!with_sums) {
    return e;
  }
  /* Out of reach the target's buildings do not matter to a land unit. */
  const danger_target any = {false, false, false};

  e.out_of_reach.resize(e.units.size());
  for (size_t i = 0; i < e.units.size(); i++) {
    // The entry for such a unit stays at zero and is not read: enemies_danger asks the same
    // question before it uses one.
    if (!danger_same_when_out_of_reach(e.units[i])) {
      continue;
    }
    // Pikemen are the one thing about the city that still matters at this distance, so both cases
    // are prepared and the city picks one.
    for (int pikemen = 0; pikemen < 2; pikemen++) {
      add_unit_danger(e.units[i], any, MAXCOST, pikemen != 0,
                      &e.out_of_reach[i][pikemen]);
      e.all_out_of_reach[pikemen].add(e.out_of_reach[i][pikemen], 1);
    }
  }
  return e;
}

/* The danger of the enemies to the city, whose cost maps are made. */
danger_sum enemies_danger(struct city *pcity, const danger_enemies &e,
                          const danger_target &target, bool pikemen)
{
  const danger_city_tiles tiles = danger_city_tiles_of(pcity);
  danger_sum sum;

  // Starts as if every land unit were out of reach and then corrects the ones that are not. With
  // 200 far units and 3 near ones only the 3 are worked out anew.
  if (e.with_sums) {
    sum.add(e.all_out_of_reach[pikemen], 1);
  }
  for (size_t i = 0; i < e.units.size(); i++) {
    const danger_unit &u = e.units[i];
    const int dist = assess_distance(pcity, tiles, u);

    if (e.with_sums && danger_same_when_out_of_reach(u)) {
      // This unit's share is already in the starting sum; adding it again would count it twice.
      if (dist == MAXCOST) {
        continue;
      }
      // Takes out the share for a unit out of reach before the real one is added. Both sides must
      // use the same pikemen case.
      sum.add(e.out_of_reach[i][pikemen], -1);
    }
    add_unit_danger(u, target, dist, pikemen, &sum);
  }
  return sum;
}

/* Adds the want to every advance that leads to a better unit of the role
 * than the city can build, in steps that each fit an int. */
void add_role_unit_want(struct player *pplayer, struct city *pcity, int role,
                        long long want)
{
  // The want is a long long sum and can exceed an int, so it is passed on in pieces of at most
  // INT_MAX. A want of 0 or less makes no call.
  while (want > 0) {
    const int step = static_cast<int>(MIN(want, 0LL + INT_MAX));

    (void)ai_wants_role_unit(pplayer, pcity, role, step);
    want -= step;
  }
}

// Stores the city's danger figures, wall value and urgency, raises the wants of four buildings and
// returns the urgency. The order matters: the cost maps serve the distances, the sums give the
// wall value, and the wall value is needed by the defence figures that the wants are measured
// against.
int assess_danger_with(struct city *pcity, const danger_enemies &dangerous)
{
  struct player *pplayer = city_owner(pcity);

  generate_warmap(pcity, nullptr);

  pcity->ai.grave_danger = 0;
  pcity->ai.diplomat_threat = false;
  pcity->ai.has_diplomat = false;

  bool pikemen = false;

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    // Units of other players may stand in the city; their diplomats and pikemen are not counted as
    // the owner's.
    if (unit_owner(punit) != pplayer) {
      continue;
    }
    if (unit_flag(punit, F_DIPLOMAT)) {
      pcity->ai.has_diplomat = true;
    }
    if (unit_flag(punit, F_PIKEMEN)) {
      pikemen = true;
    }
  } unit_list_iterate_end;

  const danger_target target = danger_target_of(pcity);
  const danger_sum sum = enemies_danger(pcity, dangerous, target, pikemen);

  /* 0 total, 1 stopped by walls, 2 ships past walls, 3 aircraft past
   * walls, 4 missiles. */
  long long danger[5];

  for (int i = 0; i < 5; i++) {
    danger[i] = sum.danger[i];
  }
  const long long igwall_danger = sum.igwall_danger;
  int urgency = sum.urgency;

  pcity->ai.grave_danger = sum.grave_danger;
  pcity->ai.diplomat_threat = sum.diplomats > 0;
  add_role_unit_want(pplayer, pcity, F_PIKEMEN, sum.horse_want);

  // The same formula as ai_wall_value, in long long because the sums are not yet clamped. It has
  // to be set before assess_defense below, which reads it.
  pcity->ai.wallvalue =
      danger[0] == 0 ? 90
                     : static_cast<int>((90 * danger[0] - 80 * igwall_danger)
                                        / danger[0]);

  // Done after the wall value, so that the proportions used there are untouched. The division is
  // done once, from 20000000 to 5000000 for example; what is still too large for an int is clamped
  // further down.
  for (int i = 0; i < 5; i++) {
    if (danger[i] > DANGER_LIMIT) {
      freelog(LOG_ERROR,
              "Dangerous danger[%d] (%lld) in %s.  Beware of overflow.", i,
              danger[i], pcity->name);
      danger[i] /= 4;
    }
  }

  // Grave danger adds 10 once, however many units cause it.
  if (pcity->ai.grave_danger != 0) {
    urgency += 10;
  }

  // Danger stopped by walls is compared with the defence that includes them, and the other kinds
  // with the defence without walls, because those enemies ignore walls.
  const int def = assess_defense(pcity);
  const int def_igwall = assess_defense_igwall(pcity);

  // These four calls raise wants set earlier by ai_eval_buildings, and a want of 0 stays 0.
  pcity->ai.building_want[B_CITY] = ai_reevaluate_building(
      pcity->ai.building_want[B_CITY], urgency, clamp_int(danger[1]), def);
  pcity->ai.building_want[B_COASTAL] =
      ai_reevaluate_building(pcity->ai.building_want[B_COASTAL], urgency,
                             clamp_int(danger[2]), def_igwall);
  pcity->ai.building_want[B_SAM] =
      ai_reevaluate_building(pcity->ai.building_want[B_SAM], urgency,
                             clamp_int(danger[3]), def_igwall);
  pcity->ai.building_want[B_SDI] =
      ai_reevaluate_building(pcity->ai.building_want[B_SDI], urgency,
                             clamp_int(danger[4]), def_igwall);

  pcity->ai.danger = clamp_int(danger[0]);
  pcity->ai.urgency = urgency;
  return urgency;
}

/* The enemies of the player whose cities choose their builds, read at
 * the first assessment (see begin_danger_records). */
struct kept_danger {
  int player_no = -1; /* -1: none kept now */
  bool made = false;
  danger_enemies enemies;
} kept_danger_enemies;

} // namespace

// Only marks whose records may be kept; the units are read at the first assess_danger for that
// player. From then on the records are copies, so an enemy unit that moves or dies is not noticed
// until they are dropped by this call or by end_danger_records.
void begin_danger_records(struct player *pplayer)
{
  kept_danger_enemies.player_no = pplayer->player_no;
  kept_danger_enemies.made = false;
  kept_danger_enemies.enemies = danger_enemies();
}

void end_danger_records(void)
{
  kept_danger_enemies.player_no = -1;
  kept_danger_enemies.made = false;
  // Assigning an empty set lets go of the vectors, so no old unit data stays in memory between
  // uses.
  kept_danger_enemies.enemies = danger_enemies();
}

int assess_danger(struct city *pcity)
{
  struct player *owner = city_owner(pcity);

  // A city of a different owner must not use the kept records, as they hold another player's
  // enemies. It gets its own, without the sums, since they would serve one city only.
  if (kept_danger_enemies.player_no != owner->player_no) {
    return assess_danger_with(pcity, danger_enemies_of(owner, false));
  }
  // Filled once and then used for the owner's other cities until the records end.
  if (!kept_danger_enemies.made) {
    kept_danger_enemies.enemies =
        danger_enemies_of(owner, city_list_size(&owner->cities) > 1);
    kept_danger_enemies.made = true;
  }
  return assess_danger_with(pcity, kept_danger_enemies.enemies);
}

void assess_danger_player(struct player *pplayer)
{
  /* Nothing but the cities' danger figures and the research wants change
   * while the cities are assessed: the enemies are read once. */
  if (city_list_size(&pplayer->cities) == 0) {
    return;
  }
  const danger_enemies dangerous =
      danger_enemies_of(pplayer, city_list_size(&pplayer->cities) > 1);

  city_list_iterate(pplayer->cities, pcity) {
    (void)assess_danger_with(pcity, dangerous);
  } city_list_iterate_end;
}

namespace {

// Goes through simple_ai_types up to its U_LAST end mark and returns the type with the best
// rating, or -1 if the city can build none that fits. A role of L_LAST accepts every type.
int best_type_of(struct city *pcity, enum unit_move_type which, int role,
                 bool attack)
{
  int best = -1;
  int best_rating = 0;
  int best_cost = 0;

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];
    const struct unit_type *ptype = get_unit_type(type);

    if (ptype->move_type != which || !can_build_unit(pcity, type)
        || (role != L_LAST && !unit_has_role(type, role))) {
      continue;
    }
    const int rating = attack ? ai_unit_attack_desirability(type)
                              : ai_unit_defence_desirability(type);

    // At equal rating the cheaper type wins, and at equal cost the later one in the list. Two
    // types rated 22 at costs 20 and 15 give the second. The first type has to rate above 0.
    if (rating > best_rating
        || (best != -1 && rating == best_rating
            && ptype->build_cost <= best_cost)) {
      best = type;
      best_rating = rating;
      best_cost = ptype->build_cost;
    }
  }
  return best;
}

/* Research toward a unit type's advance: its cost in bulbs per city. */
int research_cost_per_city(struct player *pplayer, int tech)
{
  // A type without a usable advance, or with one already known, needs no research and costs
  // nothing extra.
  if (tech < 0 || tech >= game.num_tech_types
      || num_unknown_techs_for_goal(pplayer, tech) == 0) {
    return 0;
  }
  const int cities = MAX(city_list_size(&pplayer->cities), 1);

  // A quarter of the bulbs shared among the cities: 800 bulbs and 5 cities give 40. MAX keeps the
  // division valid for a player without cities.
  return total_bulbs_required_for_goal(pplayer, tech) / 4 / cities;
}

bool is_real_tech(int tech)
{
  // Callers use the number as an index into tech_want, so it has to pass here first. A_NONE is
  // turned away since nothing can be researched for it.
  return tech >= 0 && tech < game.num_tech_types && tech != A_NONE
         && tech < A_LAST;
}

} // namespace

// Rates by attack desirability without regard to role, and gives -1 when the city can build no
// unit of this movement.
int ai_choose_attacker(struct city *pcity, enum unit_move_type which)
{
  return best_type_of(pcity, which, L_LAST, true);
}

int ai_choose_bodyguard(struct city *pcity, enum unit_move_type move_type,
                        int role)
{
  return best_type_of(pcity, move_type, role, false);
}

// Does two things in one pass: it picks the best defender the city can build and afford, and it
// turns better types that still need research into wants for their advances. The danger is the
// caller's figure, roughly a percentage, and becomes the want of the choice unchanged.
void process_defender_want(struct player *pplayer, struct city *pcity,
                           int danger, struct ai_choice *choice)
{
  const bool walls = city_got_citywalls(pcity);
  const bool shore = is_at_coast(pcity->x, pcity->y);
  long long desire[U_LAST] = {};
  int best = -1;
  long long best_d = 0;
  int best_cost = 0;

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];
    const struct unit_type *ptype = get_unit_type(type);
    long long d = ai_unit_defence_desirability(type);

    // Halved before the squaring below, so a field unit keeps about a quarter of its worth as a
    // city defender. A desirability of 60 gives 4 and then 16, but 2 and then 4 with this flag.
    if (unit_type_flag(type, F_FIELDUNIT)) {
      d /= 2;
    }
    d /= 15;
    d *= d;

    if (can_build_unit(pcity, type)) {
      // Only land units gain from walls, and for a type that can be built they have to be standing
      // already.
      if (walls && ptype->move_type == LAND_MOVING) {
        d = d * pcity->ai.wallvalue / 10;
      }
      // A defender may cost at most 40 more than the shields in stock: with 10 in stock, up to 50.
      // A better but dearer type is passed over.
      if ((d > best_d || (d == best_d && ptype->build_cost <= best_cost))
          && ptype->build_cost <= pcity->shield_stock + 40) {
        best = type;
        best_d = d;
        best_cost = ptype->build_cost;
      }
    } else if (is_real_tech(ptype->tech_requirement)
               && num_unknown_techs_for_goal(pplayer, ptype->tech_requirement)
                      > 0
               && (ptype->move_type == LAND_MOVING
                   || (ptype->move_type == SEA_MOVING && shore))) {
      // Applied whether or not there are walls. The best buildable land type gets the same factor
      // after the loop if walls are missing, so the two are compared on equal terms.
      if (ptype->move_type == LAND_MOVING) {
        d = d * pcity->ai.wallvalue / 10;
      }
      const long long denom =
          research_cost_per_city(pplayer, ptype->tech_requirement)
          + ptype->build_cost;

      // Worth per shield, counting the research as part of the price. Danger 100, worth 36 and a
      // total price of 60 give 60.
      desire[type] = static_cast<long long>(danger) * d / MAX(denom, 1LL);
    }
  }

  if (!walls && best != -1 && get_unit_type(best)->move_type == LAND_MOVING) {
    best_d = best_d * pcity->ai.wallvalue / 10;
  }
  // Used as a divisor below, also when no defender was found.
  if (best_d == 0) {
    best_d = 1;
  }

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];

    if (desire[type] <= 0) {
      continue;
    }
    const int tech = get_unit_type(type)->tech_requirement;
    // Measured against the worth per shield of the best defender at hand. A desire of 60 with a
    // best type of cost 20 and worth 16 gives 60 * 20 / 16 = 75. With no buildable defender the
    // want is 0.
    const long long want =
        desire[type] * (best != -1 ? best_cost : 0) / best_d;

    pplayer->ai.tech_want[tech] =
        clamp_int(pplayer->ai.tech_want[tech] + want);
    freelog(LOG_DEBUG, "%s wants %s for defense with desire %lld <%lld>",
            pcity->name, get_tech_name(pplayer, tech), want, desire[type]);
  }

  choice->choice = best != -1 ? best : 0;
  choice->want = danger;
  choice->type = CT_DEFENDER;
}

// Tries every type with the same movement as the unit in choice against the given victim. Types
// that can be built compete for the choice; those that lack an advance add to its research want
// instead. On entry choice must already hold a land or sea unit type, because its movement decides
// which types are looked at.
void process_attacker_want(struct city *pcity, int value, int victim_unit_type,
                           bool veteran, int x, int y,
                           struct ai_choice *choice, struct unit *boat,
                           int boattype)
{
  struct player *pplayer = city_owner(pcity);
  const enum unit_move_type orig_move_type =
      get_unit_type(choice->choice)->move_type;

  qv_assert(orig_move_type == SEA_MOVING || orig_move_type == LAND_MOVING);

  // A land unit that needs a crossing has the price of a boat added when none is at hand. Callers
  // pass U_LAST as the boat type when no crossing is needed, and then nothing is added.
  const int needferry =
      (orig_move_type == LAND_MOVING && !boat && boattype < U_LAST)
          ? get_unit_type(boattype)->build_cost
          : 0;
  // Where the stack does not fall together, its units count one by one and one more is added: 3
  // units give 4.
  const int victim_count =
      is_stack_vulnerable(x, y)
          ? 1
          : unit_list_size(&map_get_tile(x, y)->units) + 1;
  const bool unhap =
      ai_assess_military_unhappiness(pcity, get_gov_pplayer(pplayer));
  struct city *acity = map_get_city(x, y);
  const bool shore = is_at_coast(pcity->x, pcity->y);

  for (int i = 0; i <= U_LAST && simple_ai_types[i] != U_LAST; i++) {
    const int type = simple_ai_types[i];
    const struct unit_type *ptype = get_unit_type(type);
    const int tech_req = ptype->tech_requirement;
    const bool tech_missing =
        is_real_tech(tech_req)
        && num_unknown_techs_for_goal(pplayer, tech_req) > 0;
    const int successor = ptype->obsoleted_by;
    const bool successor_buildable =
        successor >= 0 && successor < U_LAST && unit_type_exists(successor)
        && can_build_unit_direct(pcity, successor);

    // Leaves out types with other movement, ships in a city without a coast, types with no attack,
    // and those whose successor can be built here already. A type that still lacks its advance is
    // not dropped for its successor.
    if (ptype->move_type != orig_move_type
        || (orig_move_type == SEA_MOVING && !shore) || !is_real_tech(tech_req)
        || ptype->attack_strength <= 0
        || (!tech_missing && successor_buildable)) {
      continue;
    }
    const int tech_cost = research_cost_per_city(pplayer, tech_req);
    int move_rate = ptype->move_rate;

    if (unit_type_flag(type, F_IGTER)) {
      move_rate *= 3;
    }
    const int bcost_balanced = build_cost_balanced(type);
    // Land attackers are rated as veterans whether or not the city can train them. Other types
    // only count as such once the advance for B_PORT is known.
    const bool vet =
        ptype->move_type == LAND_MOVING
        || (improvement_exists(B_PORT)
            && get_invention(pplayer, get_improvement_type(B_PORT)->tech_req)
                   == TECH_KNOWN);
    // The attack strength already noted on the target city is added before squaring, so the new
    // unit is judged together with it and not alone.
    const long long att = static_cast<long long>(unittype_att_rating(
                              type, vet, SINGLE_MOVE, ptype->hp))
                          + (acity ? acity->ai.attack : 0);
    const int attack = clamp_int(att * att);
    // A city and a unit in the open are reached in different ways; only the city route takes the
    // boat into account.
    const int move_time =
        acity ? turns_to_enemy_city(type, acity, move_rate, boattype < U_LAST,
                                    boat, boattype)
              : turns_to_enemy_unit(type, move_rate, x, y, victim_unit_type);
    const int vuln =
        unittype_def_rating_sq(type, victim_unit_type, x, y, false, veteran);
    long long desire;

    // Here the unit is not judged by what it kills: its desire is its own cost in the same
    // weighting, so only research and travel time count against it.
    if (ptype->move_type == LAND_MOVING && acity && acity->ai.invasion == 2) {
      desire = static_cast<long long>(ptype->build_cost) * SHIELD_WEIGHTING;
    } else if (acity) {
      const int city_attack_sq = clamp_int(
          static_cast<long long>(acity->ai.attack) * acity->ai.attack);

      desire = kill_desire(value, attack, ptype->build_cost + acity->ai.bcost,
                           vuln, victim_count);
      // Takes off what the forces already noted could gain without this unit, so that only its own
      // contribution is left. It is skipped when they would gain nothing by themselves.
      if (static_cast<long long>(value) * city_attack_sq
          > static_cast<long long>(vuln) * acity->ai.bcost) {
        desire -= kill_desire(value, city_attack_sq, acity->ai.bcost, vuln,
                              victim_count);
      }
    } else {
      desire =
          kill_desire(value, attack, ptype->build_cost, vuln, victim_count);
    }
    // A ship with nobody to fight has no gain, but the costs below still apply and push the desire
    // under 0.
    if (ptype->move_type == SEA_MOVING && vuln == 0) {
      desire = 0;
    }
    // Research and travel are charged as shields: a share of 40 costs 680. Three turns cost 51, or
    // 123 when units abroad make the city unhappy.
    desire -= static_cast<long long>(tech_cost) * SHIELD_WEIGHTING;
    desire -=
        static_cast<long long>(move_time) * (unhap ? 41 : SHIELD_WEIGHTING);

    const int want =
        military_amortize(pplayer, pcity, clamp_int(desire), MAX(move_time, 1),
                          bcost_balanced + needferry);

    // The city cannot build the type yet, so the want goes to the advance and the choice stays as
    // it was.
    if (want > 0 && tech_missing) {
      pplayer->ai.tech_want[tech_req] = clamp_int(
          static_cast<long long>(pplayer->ai.tech_want[tech_req]) + want);
      freelog(LOG_DEBUG,
              "%s wants %s to build %s to punish %s@(%d,%d) with desire %d",
              pplayer->name, get_tech_name(pplayer, tech_req), ptype->name,
              acity ? acity->name : "enemy", x, y, want);
    } else if (want > choice->want) {
      if (can_build_unit(pcity, type)) {
        CITY_LOG(
            LOG_DEBUG, pcity,
            "overriding %s(%d) with %s(%d) [attack=%d,value=%d,move_time=%d,"
            "vuln=%d,bcost=%d]",
            get_unit_type(choice->choice)->name, choice->want, ptype->name,
            want, attack, value, move_time, vuln, bcost_balanced);
        choice->choice = type;
        choice->type = CT_ATTACKER;
        choice->want = want;
      } else if (is_real_tech(tech_req)) {
        /* The type needs an improvement first. */
        const int impr = ptype->impr_requirement;

        // The want of the unit is handed on to the improvement it needs, so it can compete with
        // the other proposals as a building.
        if (impr >= 0 && impr < B_LAST && can_build_improvement(pcity, impr)) {
          CITY_LOG(LOG_DEBUG, pcity, "building %s to build %s",
                   get_improvement_name(impr), ptype->name);
          choice->choice = impr;
          choice->type = CT_BUILDING;
          choice->want = want;
        }
      }
    }
  }
}

// Finds a target for a unit that does not exist yet, works out what killing its defender is worth
// and lets process_attacker_want look for the best type to do it. The choice is only replaced if
// the result is wanted more. The unit has to be a virtual one standing in the city; it stays the
// property of the caller, who destroys it.
void kill_something_with(struct player *pplayer, struct city *pcity,
                         struct unit *myunit, struct ai_choice *choice)
{
  qv_assert(is_military_unit(myunit) && !is_air_unit(myunit));

  if (pcity->ai.danger != 0 && assess_defense(pcity) == 0) {
    /* Nobody leaves a defenceless city in danger. */
    return;
  }
  if (!is_ground_unit(myunit) && !is_sailing_unit(myunit)) {
    freelog(LOG_ERROR,
            "ERROR: Attempting to deal with non-trivial unit_type in "
            "kill_something_with");
    return;
  }

  struct unit *ferryboat = nullptr;
  int boattype = U_LAST;

  // Only land units look for a boat; for a ship both stay empty.
  if (is_ground_unit(myunit)) {
    int bx = -1;
    int by = -1;

    ferryboat = find_unit_by_id(find_boat(pplayer, &bx, &by, 2));
  }
  boattype = ai_boat_type(pplayer, ferryboat);

  // Worked out apart from the caller's choice, which is left untouched on each early return below.
  struct ai_choice best_choice;
  int x = myunit->x;
  int y = myunit->y;

  best_choice.choice = myunit->type;
  best_choice.type = CT_ATTACKER;
  // The target's position comes back in x and y, and everything below works on that tile. The want
  // returned is the one other types have to beat.
  best_choice.want = find_something_to_kill(pplayer, myunit, &x, &y);

  if (myunit->id != 0) {
    freelog(LOG_ERROR, "ERROR: Non-virtual unit in kill_something_with!");
    return;
  }

  struct city *acity = map_get_city(x, y);
  int benefit = 0;
  int def_type = 0;
  bool def_vet = false;
  bool go_by_boat = false;

  if (acity) {
    struct player *owner = city_owner(acity);

    // A city of a player we are not at war with counts only if that player is the chosen target of
    // our diplomacy.
    if (!pplayers_at_war(pplayer, owner)
        && ai_data_get(pplayer)->diplomacy.target != owner) {
      return;
    }
    int move_rate = unit_type(myunit)->move_rate;

    if (unit_flag(myunit, F_IGTER)) {
      move_rate *= 3;
    }
    // A land unit goes by boat when the way is not sane or is too long. The limit is 12 moves with
    // the rate capped at 6, so a rate of 3 allows 36 fragments and a faster unit never more than
    // 72.
    if (is_ground_unit(myunit)) {
      go_by_boat = !goto_is_sane(myunit, acity->x, acity->y, true)
                   || warmap.cost[map_pos_to_index(acity->x, acity->y)]
                          > 12 * MIN(move_rate, 6);
    }
    const int move_time = turns_to_enemy_city(myunit->type, acity, move_rate,
                                              go_by_boat, ferryboat, boattype);

    def_type = target_defender_versus(acity, myunit->type);
    int vuln = 0;

    // If the trip takes more than one turn the city has time to build a defender, so the type it
    // would build is rated first. A zero vuln means none was considered.
    if (move_time > 1 && def_type >= 0 && def_type < U_LAST
        && unit_type_exists(def_type)) {
      def_vet = do_make_unit_veteran(acity, def_type);
      vuln =
          unittype_def_rating_sq(myunit->type, def_type, x, y, false, def_vet);
      benefit = get_unit_type(def_type)->build_cost;
    }

    struct unit *pdef = target_defender(myunit, x, y);

    if (pdef) {
      const int m = unittype_def_rating_sq(myunit->type, pdef->type, x, y,
                                           false, pdef->veteran);

      // The defender standing there now replaces the expected one if it is harder to beat, and
      // then its cost, type and veteran status are used together.
      if (vuln < m) {
        benefit = unit_type(pdef)->build_cost;
        def_vet = pdef->veteran;
        def_type = pdef->type;
      }
    }
    // A land unit earns 40 on top of the defender's cost. A ship earns it only if the lowest bit
    // of the city's invasion value is set.
    if ((is_ground_unit(myunit) || is_heli_unit(myunit))
        && is_military_unit(myunit)) {
      benefit += 40;
    } else if (acity->ai.invasion & 1) {
      benefit += 40;
    }
  } else {
    struct unit *pdef = target_defender(myunit, x, y);

    // With nobody on the tile there is nothing to kill, and the choice remains as it was.
    if (!pdef) {
      return;
    }
    benefit = unit_type(pdef)->build_cost;
    def_vet = pdef->veteran;
    def_type = pdef->type;
  }

  // Without a crossing the boat is held back even if one was found, so that neither its price nor
  // its speed enters the sums.
  if (!go_by_boat) {
    process_attacker_want(pcity, benefit, def_type, def_vet, x, y,
                          &best_choice, nullptr, U_LAST);
  } else {
    process_attacker_want(pcity, benefit, def_type, def_vet, x, y,
                          &best_choice, ferryboat, boattype);
  }

  if (best_choice.want > choice->want) {
    copy_if_better_choice(&best_choice, choice);
    // When the attack needs a crossing and there is no boat, the proposal is handed on to get a
    // ferry first.
    if (go_by_boat && !ferryboat) {
      ai_choose_ferryboat(pplayer, pcity, choice);
    }
    freelog(LOG_DEBUG, "%s has chosen attacker, %s, want=%d", pcity->name,
            choice->type == CT_BUILDING ? get_improvement_name(choice->choice)
                                        : get_unit_type(choice->choice)->name,
            choice->want);
  }
}

// Asks look_for_charge how much a new unit of this type would be wanted as an escort. A virtual
// unit is placed on the city's tile for the question and destroyed before returning. Choices of
// 100 or more are left alone, since defence at home comes first.
void ai_unit_consider_bodyguard(struct city *pcity, int unit_type,
                                struct ai_choice *choice)
{
  if (choice->want >= 100) {
    return;
  }
  struct player *pplayer = city_owner(pcity);
  struct unit *virtualunit = create_unit_virtual(
      pplayer, pcity, unit_type, do_make_unit_veteran(pcity, unit_type));

  virtualunit->x = pcity->x;
  virtualunit->y = pcity->y;

  struct unit *aunit = nullptr;
  struct city *acity = nullptr;
  const int want = look_for_charge(pplayer, virtualunit, &aunit, &acity);

  if (want > choice->want) {
    choice->want = want;
    choice->choice = unit_type;
    choice->type = CT_DEFENDER;
  }
  destroy_unit_virtual(virtualunit);
}

// Turns a chosen military unit into the building that would make such units veterans, keeping the
// want. Nothing changes if the city makes them veterans already or if the player lacks the
// advance.
void adjust_ai_unit_choice(struct city *pcity, struct ai_choice *choice)
{
  // The range and existence checks come first because the later tests use the number as a unit
  // type.
  if (!is_unit_choice_type(choice->type) || choice->choice < 0
      || choice->choice >= U_LAST || !unit_type_exists(choice->choice)
      || unit_type_flag(choice->choice, F_NONMIL)
      || do_make_unit_veteran(pcity, choice->choice)) {
    return;
  }
  struct player *pplayer = city_owner(pcity);
  enum unit_move_type move_type = get_unit_type(choice->choice)->move_type;

  // In this variant the barracks serve units of every kind of movement, so ships and aircraft take
  // the land branch too.
  if (improvement_variant(B_BARRACKS) == 1) {
    move_type = LAND_MOVING;
  }
  // The improvement has to exist in the ruleset before its required advance can be looked up.
  auto known = [pplayer](int id) {
    return improvement_exists(id)
           && get_invention(pplayer, get_improvement_type(id)->tech_req)
                  == TECH_KNOWN;
  };
  int id = B_LAST;

  switch (move_type) {
  case LAND_MOVING:
    // The newest barracks come first, so that the city does not build a kind that has been
    // followed by a better one.
    if (known(B_BARRACKS3)) {
      id = B_BARRACKS3;
    } else if (known(B_BARRACKS2)) {
      id = B_BARRACKS2;
    } else if (known(B_BARRACKS)) {
      id = B_BARRACKS;
    }
    break;
  case SEA_MOVING:
    if (known(B_PORT)) {
      id = B_PORT;
    }
    break;
  case HELI_MOVING:
  case AIR_MOVING:
    // An airport has to be affordable as well: with a value of 160 the city needs a surplus of at
    // least 17 shields.
    if (known(B_AIRPORT)
        && pcity->shield_surplus > improvement_value(B_AIRPORT) / 10) {
      id = B_AIRPORT;
    }
    break;
  default:
    freelog(LOG_ERROR, "Unknown move_type in adjust_ai_unit_choice");
    qv_assert(false);
    break;
  }
  if (id != B_LAST) {
    choice->choice = id;
    choice->type = CT_BUILDING;
  }
}

// Works through defence first and attack later, with every step raising the same choice if it
// finds something better. It stops early when the city cannot support more units or is in grave
// danger. The danger assessment must come first, as it sets the wall value that the defence rating
// reads.
void military_advisor_choose_build(struct player *pplayer, struct city *pcity,
                                   struct ai_choice *choice)
{
  init_choice(choice);

  const int urgency = assess_danger(pcity);
  const int our_def = assess_defense_quadratic(pcity);

  CITY_LOG(LOG_DEBUG, pcity,
           "%s: danger = %d, grave_danger = %d, our_def = %d", pcity->name,
           pcity->ai.danger, pcity->ai.grave_danger, our_def);

  ai_choose_diplomat_defensive(pplayer, pcity, choice, our_def);

  if (pcity->ai.danger != 0) {
    const int num_defenders =
        unit_list_size(&map_get_tile(pcity->x, pcity->y)->units);
    long long danger;

    // The danger becomes a percentage of the defence. Danger 300 against 400 gives 75. Without
    // urgency a stronger enemy gives a flat 100, an empty city gives 200 plus the urgency, and
    // danger 500 against 200 with urgency 3 is capped at 200 and gives 203.
    if (pcity->ai.danger < our_def) {
      danger = 100LL * pcity->ai.danger / our_def;
    } else if (urgency == 0) {
      danger = 100;
    } else if (our_def == 0) {
      danger = urgency + 200LL;
    } else {
      danger = MIN(100LL * pcity->ai.danger / our_def, 200LL) + urgency;
    }
    // A city with some defence but no shields to spare asks for no new defender. The building
    // branches below stay open, as a danger of 0 passes their limit of 100.
    if (pcity->shield_surplus <= 0 && our_def != 0) {
      danger = 0;
    }
    const int *want = pcity->ai.building_want;

    // A building needs someone in the city to profit from it, so the defence must not be 0. In
    // higher danger it also takes a second defender, or no grave danger and enough gold to hurry
    // it: with 30 shields in stock, more than 100 gold.
    if (want[B_CITY] != 0 && our_def != 0
        && can_build_improvement(pcity, B_CITY)
        && (danger <= 100 || num_defenders > 1
            || (pcity->ai.grave_danger == 0
                && pplayer->economic.gold > 2 * (80 - pcity->shield_stock)))
        && ai_fuzzy(pplayer, true)) {
      choice->choice = B_CITY;
      // Without urgency the want stops at 100, the limit up to which ai_unit_consider_bodyguard
      // and the attack steps still go on.
      choice->want = urgency == 0 ? MIN(want[B_CITY], 100) : want[B_CITY];
      choice->type = CT_BUILDING;
    } else if (want[B_COASTAL] != 0 && our_def != 0
               && can_build_improvement(pcity, B_COASTAL)
               && (danger <= 100 || num_defenders > 1)
               && ai_fuzzy(pplayer, true)) {
      choice->choice = B_COASTAL;
      choice->want =
          urgency == 0 ? MIN(want[B_COASTAL], 100) : want[B_COASTAL];
      choice->type = CT_BUILDING;
    } else if (want[B_SAM] != 0 && our_def != 0
               && can_build_improvement(pcity, B_SAM)
               && (danger <= 100 || num_defenders > 1)
               && ai_fuzzy(pplayer, true)) {
      choice->choice = B_SAM;
      choice->want = urgency == 0 ? MIN(want[B_SAM], 100) : want[B_SAM];
      choice->type = CT_BUILDING;
    } else if (danger > 0 && num_defenders <= urgency) {
      process_defender_want(pplayer, pcity, clamp_int(danger), choice);
      // A type with a defence of 1 is hardly worth having when nothing is near, so its want stops
      // at 25, or at 49 in a city with barracks.
      if (urgency == 0
          && get_unit_type(choice->choice)->defense_strength == 1) {
        choice->want =
            clamp_int(MIN(danger, city_got_barracks(pcity) ? 49LL : 25LL));
      } else {
        choice->want = clamp_int(danger);
      }
      CITY_LOG(LOG_DEBUG, pcity, "%s wants %s to defend with desire %d.",
               pcity->name, get_unit_type(choice->choice)->name, choice->want);
    }
  }

  // More units would cost shields or content citizens that the city does not have, so the search
  // for escorts and attackers is left out.
  if (pcity->shield_surplus <= 0
      || pcity->ppl_unhappy[4] > pcity->ppl_unhappy[2]) {
    return;
  }

  int unit_type = ai_choose_bodyguard(pcity, LAND_MOVING, L_DEFEND_GOOD);

  if (unit_type >= 0) {
    ai_unit_consider_bodyguard(pcity, unit_type, choice);
  }
  // In grave danger a strong want for defence must not be overtaken by an attacker further down.
  if (choice->want > 100 && pcity->ai.grave_danger != 0) {
    CITY_LOG(LOG_DEBUG, pcity, "severe danger (want %d), force defender",
             choice->want);
    return;
  }
  ai_choose_diplomat_offensive(pplayer, pcity, choice);

  unit_type = ai_choose_bodyguard(pcity, SEA_MOVING, L_DEFEND_GOOD);
  if (unit_type >= 0) {
    ai_unit_consider_bodyguard(pcity, unit_type, choice);
  }
  (void)ai_choose_attacker_air(pplayer, pcity, choice);

  // Ships and land units are each tried with a virtual attacker placed in the city. It belongs to
  // this function, which destroys it right after the question.
  unit_type = ai_choose_attacker(pcity, SEA_MOVING);
  if (unit_type >= 0) {
    struct unit *virtualunit = create_unit_virtual(
        pplayer, pcity, unit_type, do_make_unit_veteran(pcity, unit_type));

    virtualunit->x = pcity->x;
    virtualunit->y = pcity->y;
    kill_something_with(pplayer, pcity, virtualunit, choice);
    destroy_unit_virtual(virtualunit);
  }
  unit_type = ai_choose_attacker(pcity, LAND_MOVING);
  if (unit_type >= 0) {
    struct unit *virtualunit =
        create_unit_virtual(pplayer, pcity, unit_type, true);

    virtualunit->x = pcity->x;
    virtualunit->y = pcity->y;
    kill_something_with(pplayer, pcity, virtualunit, choice);
    destroy_unit_virtual(virtualunit);
  }
  // Comes last because it may turn the unit into a building, while the steps above compare units.
  adjust_ai_unit_choice(pcity, choice);

  if (choice->want > 0) {
    CITY_LOG(LOG_DEBUG, pcity, "military advisor choice: %s (want %d)",
             is_unit_choice_type(choice->type)
                 ? get_unit_type(choice->choice)->name
                 : get_improvement_name(choice->choice),
             choice->want);
  } else {
    CITY_LOG(LOG_DEBUG, pcity, "military advisor has no advice");
  }
}

// Measures the way from this city to all cities of the player. If the city is building a wonder,
// its distance is stored in each city on the same continent, for the caravans of the domestic
// advisor. Where several cities build wonders on one continent, the last one handled leaves its
// distance.
void establish_city_distances(struct player *pplayer, struct city *pcity)
{
  generate_warmap(pcity, nullptr);

  const int helper = best_role_unit(pcity, F_HELP_WONDER);
  // With no caravan to build, one plain move serves as the rate, so the division below is never by
  // 0.
  const int move_rate = helper != U_LAST
                            ? MAX(get_unit_type(helper)->move_rate, 1)
                            : SINGLE_MOVE;
  const bool wonder =
      !pcity->is_building_unit && is_wonder(pcity->currently_building);
  const int wonder_continent =
      wonder ? map_get_continent(pcity->x, pcity->y) : -1;

  pcity->ai.downtown = 0;
  city_list_iterate(pplayer->cities, othercity) {
    const int dist = warmap.cost[map_pos_to_index(othercity->x, othercity->y)];

    if (wonder_continent == map_get_continent(othercity->x, othercity->y)) {
      othercity->ai.distance_to_wonder_city = dist;
    }
    // Cities within a few turns count toward downtown, the nearer the more. The turns are rounded
    // up: a distance of 7 at rate 3 is 3 turns and adds 2, and 5 turns or more add nothing.
    pcity->ai.downtown += MAX(0, 5 - (dist + move_rate - 1) / move_rate);
  } city_list_iterate_end;
}

void military_advisor_choose_tech(struct player *pplayer,
                                  struct ai_choice *choice)
{
  (void)pplayer;
  // No advance is proposed through the choice. The military side of research works through
  // tech_want, which the functions above raise while builds are chosen.
  init_choice(choice);
}
