/*
 * aitools: movement tools and shared helpers of the computer players.
 */
#include "aitools.h"

#include "aicity.h"
#include "aidata.h"
#include "ailog.h"
#include "aisettler.h"
#include "aiunit.h"
#include "citytools.h"
#include "combat.h"
#include "game.h"
#include "gotohand.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "map.h"
#include "maphand.h"
#include "movement.h"
#include "path_finding.h"
#include "player.h"
#include "plrhand.h"
#include "tech.h"
#include "unit.h"
#include "unithand.h"
#include "unittools.h"
#include "unittype.h"

/* The danger to a walking unit per whole move it makes a turn. */
#define AI_DANGER_PER_MOVE 30

/* The "no improvement" mark of a build choice (init_choice sets the "no
 * choice yet" mark). */
#define AI_CHOICE_NONE 200

// Turns the decisions of the computer players into server requests, and supplies the sums and
// tests behind those decisions. A journey starts in ai_gothere, which settles whether a bodyguard
// is wanted and then walks or arranges a boat; both ways end in ai_unit_goto. Single steps go
// through ai_unit_move or ai_unit_attack, which bring the bodyguard along once the unit has
// arrived. A request may cost the unit its life, so its id is kept and the unit looked up again
// before further use. The units' ai fields (bodyguard, charge, ferryboat, passenger) and goto_dest
// carry the state between calls.
bool is_player_dangerous(struct player *pplayer, struct player *aplayer)
{
  const struct ai_data *ai = ai_data_get(pplayer);

  if (pplayers_at_war(pplayer, aplayer)) {
    return true;
  }
  if (ai->diplomacy.target == aplayer) {
    return true;
  }
  if (pplayer_get_diplstate(pplayer, aplayer)->has_reason_to_cancel != 0) {
    return true;
  }
  if (aplayer->reputation < ai->diplomacy.acceptable_reputation) {
    return true;
  }
  return ai->diplomacy.player_intel[aplayer->player_no].is_allied_with_enemy
         != nullptr;
}

bool ai_wants_no_science(struct player *pplayer)
{
  return is_future_tech(pplayer->research.researching);
}

int ai_gold_reserve(struct player *pplayer)
{
  // With 20 citizens and a planned purchase of 30 the reserve is 40; with 12 citizens it is 30, as
  // the purchase then outweighs 24.
  return MAX(total_player_citizens(pplayer) * 2, pplayer->ai.maxbuycost);
}

void ai_government_change(struct player *pplayer, int gov)
{
  // Without this test a player asking for the government it already has would be put through
  // anarchy for nothing.
  if (gov == pplayer->government) {
    return;
  }

  struct packet_player_request preq = {};

  preq.government = gov;
  // Both fields must be set before the request, which is meant to find the player in anarchy with
  // no turns left to wait. The counter is set to -1 only after the request, so that value stands
  // whatever the handler did to it.
  pplayer->revolution = 0;
  pplayer->government = game.government_when_anarchy;
  handle_player_government(pplayer, &preq);
  pplayer->revolution = -1;
}

bool is_unit_choice_type(enum choice_type type)
{
  return type == CT_NONMIL || type == CT_ATTACKER || type == CT_DEFENDER;
}

namespace {

const char *choice_name(const struct ai_choice *choice)
{
  // The type decides which table the number belongs to. The number may also be a "none" mark
  // instead of an id, so it is checked against the table's range before it is used as an index.
  if (choice->type != CT_BUILDING) {
    return choice->choice >= 0 && choice->choice < U_LAST
               ? get_unit_type(choice->choice)->name
               : "(none)";
  }
  return choice->choice >= 0 && choice->choice < B_LAST
             ? get_improvement_name(choice->choice)
             : "(none)";
}

} // namespace

void copy_if_better_choice(const struct ai_choice *cur, struct ai_choice *best)
{
  // On a tie the earlier candidate stays, so the order in which candidates are offered decides
  // between equal wants.
  if (cur->want > best->want) {
    freelog(LOG_DEBUG, "Overriding choice (%s, %d) with (%s, %d)",
            choice_name(best), best->want, choice_name(cur), cur->want);
    *best = *cur;
  }
}

// Works in two passes: the first sums danger and downtown over the owner's cities, the second
// walks the improvements in id order and keeps the best want so far. The sums serve only the
// wonder test.
void ai_advisor_choose_building(struct city *pcity, struct ai_choice *choice)
{
  const struct player *plr = city_owner(pcity);
  int cities = 0;
  long long danger = 0;
  long long downtown = 0;

  city_list_iterate(plr->cities, acity) {
    cities++;
    danger += acity->ai.danger;
    downtown += acity->ai.downtown;
  } city_list_iterate_end;

  const bool building_wonder =
      !pcity->is_building_unit && is_wonder(pcity->currently_building);
  int id = AI_CHOICE_NONE;
  int want = 0;
  const int num_impr = CLIP(0, game.num_impr_types, B_LAST);

  for (int i = 0; i < num_impr; i++) {
    bool considered = true;

    if (is_wonder(i)) {
      // The average is compared without a division: city value times number of cities against the
      // sum. With downtown values 4, 5 and 9 the sum is 18, so the city with 5 fails (15) and the
      // one with 9 passes (27). A city already on a wonder skips these tests once twice its stock
      // reaches the value of wonder i: a stock of 150 is enough for a value of 300.
      considered =
          (building_wonder && pcity->shield_stock * 2 >= improvement_value(i))
          || (!is_building_other_wonder(pcity) && pcity->ai.grave_danger == 0
              && static_cast<long long>(pcity->ai.downtown) * cities
                     >= downtown
              && static_cast<long long>(pcity->ai.danger) * cities <= danger);
    }
    // As want starts at 0, an improvement with a want of 0 or less is never chosen, and of equal
    // wants the lowest id wins. The build test comes afterwards, so it runs only for improvements
    // that would take the lead.
    if (!considered || pcity->ai.building_want[i] <= want) {
      continue;
    }
    if (can_build_improvement(pcity, i)) {
      want = pcity->ai.building_want[i];
      id = i;
    } else {
      freelog(LOG_DEBUG, "%s can't build %s", pcity->name,
              get_improvement_name(i));
    }
  }

  if (id != AI_CHOICE_NONE) {
    freelog(LOG_DEBUG, "AI_Chosen: %s with desire = %d for %s",
            get_improvement_name(id), want, pcity->name);
  } else {
    freelog(LOG_DEBUG, "AI_Chosen: None for %s", pcity->name);
  }
  // The type is CT_BUILDING even when nothing was found, so a caller must look at the want or the
  // id to tell.
  choice->choice = id;
  choice->want = want;
  choice->type = CT_BUILDING;
}

namespace {

/* The unit's owner sends the move request for it. */
void send_move(struct unit *punit, int x, int y)
{
  struct packet_move_unit pmove = {};

  pmove.x = x;
  pmove.y = y;
  pmove.unid = punit->id;
  // The handler gets the unit by id and may remove it, so the callers must not use their pointer
  // afterwards without a new lookup.
  handle_move_unit(unit_owner(punit), &pmove);
}

} // namespace

bool has_bodyguard(struct unit *punit)
{
  // Zero means no bodyguard and -1 that one is wanted but not yet found; neither is a unit id.
  if (punit->ai.bodyguard <= 0) {
    return false;
  }
  struct unit *guard = find_unit_by_id(punit->ai.bodyguard);

  if (!guard) {
    // Clearing the dead id also means that no new guard is asked for here; ai_manage_unit sets -1
    // instead when it notices the loss first.
    punit->ai.bodyguard = 0;
    UNIT_LOG(LOG_DEBUG, punit, "bodyguard disappeared!");
    return false;
  }
  if (guard->ai.charge != punit->id) {
    BODYGUARD_LOG(LOG_VERBOSE, guard, "my charge didn't know about me!");
  }
  // Mends the link from the guard's side. ai_unit_bodyguard_move refuses a pair whose ids do not
  // point at each other, so callers run this test first.
  guard->ai.charge = punit->id;
  return true;
}

void ai_unit_bodyguard_move(int unitid, int x, int y)
{
  struct unit *bodyguard = find_unit_by_id(unitid);

  if (!bodyguard || !unit_owner(bodyguard)) {
    freelog(LOG_ERROR, "bodyguard %d to follow is gone", unitid);
    return;
  }
  const struct unit *charge = find_unit_by_id(bodyguard->ai.charge);

  if (!charge || charge->ai.bodyguard != bodyguard->id) {
    freelog(LOG_ERROR, "bodyguard %d and its charge do not match", unitid);
    return;
  }
  // The charge has already moved when this is called, so a guard further than one step from the
  // new tile cannot catch up here and stays where it is.
  if (!is_tiles_adjacent(x, y, bodyguard->x, bodyguard->y)) {
    return;
  }
  if (bodyguard->moves_left <= 0) {
    BODYGUARD_LOG(LOG_DEBUG, bodyguard, "was left behind by charge");
    return;
  }
  // The step is subject to the refusals of ai_unit_move, so the guard may still stay behind. The
  // result is dropped because the charge's own move is already done.
  handle_unit_activity_request(bodyguard, ACTIVITY_IDLE);
  (void)ai_unit_move(bodyguard, x, y);
}

bool ai_unit_move(struct unit *punit, int x, int y)
{
  struct player *pplayer = unit_owner(punit);

  qv_assert(pplayer->ai.control);
  qv_assert(is_normal_map_pos(x, y));
  qv_assert(is_tiles_adjacent(punit->x, punit->y, x, y));

  const struct tile *ptile = map_get_tile(x, y);

  /* Attacks go through ai_unit_attack. */
  if (is_enemy_unit_tile(ptile, pplayer)
      || is_enemy_city_tile(ptile, pplayer)) {
    UNIT_LOG(LOG_DEBUG, punit, "refusing to step into enemies at (%d, %d)", x,
             y);
    return false;
  }
  if (is_barbarian(pplayer) && tile_has_special(ptile, S_HUT)) {
    return false;
  }

  // Copied first because has_bodyguard clears the field when the guard no longer exists.
  const int bodyguard_id = punit->ai.bodyguard;

  if (has_bodyguard(punit)) {
    const struct unit *guard = find_unit_by_id(bodyguard_id);

    // Only a guard on the same tile with no moves left holds the unit back. One that stands
    // elsewhere is not protecting it now, so nothing is lost by leaving.
    if (guard && same_pos(guard->x, guard->y, punit->x, punit->y)
        && guard->moves_left == 0) {
      UNIT_LOG(LOG_DEBUG, punit, "does not want to leave its bodyguard");
      return false;
    }
  }

  const int cost = map_move_cost(punit, x, y);

  // Refuses a step that would use up the moves beside enemies if waiting a turn leaves moves to
  // spare. With a rate of 6, 3 left and a cost of 3 the unit waits; with a rate of 3 it goes,
  // since a new turn would give it no more. A unit already beside enemies also goes, as staying is
  // no better.
  if (punit->moves_left <= cost && unit_move_rate(punit) > cost
      && enemies_at(punit, x, y) && !enemies_at(punit, punit->x, punit->y)) {
    UNIT_LOG(LOG_DEBUG, punit, "ending move early to stay out of trouble");
    return false;
  }

  const int id = punit->id;

  handle_unit_activity_request(punit, ACTIVITY_IDLE);
  send_move(punit, x, y);

  punit = find_unit_by_id(id);
  // Success is read from the unit's position, since a move request can be turned down without harm
  // to the unit.
  if (!punit || !same_pos(punit->x, punit->y, x, y)) {
    return false;
  }
  if (has_bodyguard(punit)) {
    ai_unit_bodyguard_move(punit->ai.bodyguard, x, y);
  }
  return true;
}

// Unlike ai_unit_move this has no refusals, so it is the way onto tiles that hold enemies. A true
// result says nothing about where the unit stands.
bool ai_unit_attack(struct unit *punit, int x, int y)
{
  qv_assert(unit_owner(punit)->ai.control);
  qv_assert(is_normal_map_pos(x, y));
  qv_assert(is_tiles_adjacent(punit->x, punit->y, x, y));

  const int id = punit->id;

  handle_unit_activity_request(punit, ACTIVITY_IDLE);
  send_move(punit, x, y);

  punit = find_unit_by_id(id);
  if (!punit) {
    return false;
  }
  // An attacker can win and still stay on its old tile, so the guard follows only when the unit
  // really moved.
  if (same_pos(punit->x, punit->y, x, y) && has_bodyguard(punit)) {
    ai_unit_bodyguard_move(punit->ai.bodyguard, x, y);
  }
  return true;
}

bool ai_unit_execute_path(struct unit *punit, struct pf_path *path)
{
  const int id = punit->id;

  // Position 0 is the starting tile, so a path of length 0 or 1 makes no step and returns true.
  for (int i = 1; i < path->length; i++) {
    const int x = path->positions[i].x;
    const int y = path->positions[i].y;
    bool alive;

    if (i == path->length - 1) {
      alive = ai_unit_attack(punit, x, y);
    } else {
      (void)ai_unit_move(punit, x, y);
      // A false result from ai_unit_move may mean a refusal or a death, so survival is looked up
      // separately.
      alive = find_unit_by_id(id) != nullptr;
    }
    if (!alive) {
      return false;
    }
    punit = find_unit_by_id(id);
    // Once a step fails the later positions are no longer adjacent, and both step functions assert
    // adjacency.
    if (!same_pos(punit->x, punit->y, x, y)) {
      return true; /* it stopped */
    }
  }
  return true;
}

bool ai_unit_make_homecity(struct unit *punit, struct city *pcity)
{
  // A unit without a home city keeps that state, unless it has the explorer role.
  if (punit->homecity == 0 && !unit_has_role(punit->type, L_EXPLORER)) {
    return false;
  }
  const struct unit_type *ptype = unit_type(punit);
  const struct government *gov = get_gov_pcity(pcity);

  // A surplus equal to the upkeep is enough: a shield surplus of 1 takes on a cost of 1 and falls
  // to 0.
  if (pcity->shield_surplus < utype_shield_cost(ptype, gov)
      || pcity->food_surplus < utype_food_cost(ptype, gov)) {
    return false;
  }
  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  req.city_id = pcity->id;
  // The result tells that the request was sent, not that the unit's home has changed.
  handle_unit_change_homecity(unit_owner(punit), &req);
  return true;
}

int stack_cost(struct unit *pdefender)
{
  if (!is_stack_vulnerable(pdefender->x, pdefender->y)) {
    return unit_type(pdefender)->build_cost;
  }
  int cost = 0;

  unit_list_iterate(map_get_tile(pdefender->x, pdefender->y)->units, aunit) {
    cost += unit_type(aunit)->build_cost;
  } unit_list_iterate_end;
  return cost;
}

int military_amortize(struct player *pplayer, struct city *pcity, int value,
                      int delay, int build_cost)
{
  const struct ai_data *ai = ai_data_get(pplayer);
  // Takes the larger of the two productions, and at least 1 so the division is always defined;
  // without a city the city's part counts as 1. With a surplus of 5, an average of 8, a cost of 40
  // and a delay of 3, the value is discounted over 3 + 40 / 8 = 8 turns.
  const int output = MAX(
      MAX(pcity ? pcity->shield_surplus : 1, ai->stats.average_production), 1);

  if (value <= 0) {
    return 0;
  }
  return amortize(value, delay + build_cost / output);
}

bool ai_unit_goto(struct unit *punit, int x, int y)
{
  const int id = punit->id;
  const enum unit_activity activity = punit->activity;
  // Saved by value, as the fields are overwritten for the server's goto and the caller's plan must
  // survive the call.
  const struct unit_goto_dest old_dest = punit->goto_dest;

  qv_assert(is_normal_map_pos(x, y));
  punit->goto_dest.x = x;
  punit->goto_dest.y = y;
  handle_unit_activity_request(punit, ACTIVITY_GOTO);
  if (do_unit_goto(punit, GOTO_MOVE_ANY, false) == GR_DIED) {
    return false;
  }
  punit = find_unit_by_id(id);
  if (!punit) {
    return false;
  }
  handle_unit_activity_request(punit, activity);
  // Restored after the activity request, so the old target stands whatever that request did to the
  // field.
  punit->goto_dest = old_dest;
  return true;
}

bool ai_unit_gothere(struct unit *punit)
{
  qv_assert(punit->goto_dest.x != -1 && punit->goto_dest.y != -1);
  return ai_unit_goto(punit, punit->goto_dest.x, punit->goto_dest.y);
}

void ai_gothere_bodyguard(struct unit *punit, int x, int y)
{
  struct player *pplayer = unit_owner(punit);

  if (is_barbarian(pplayer)) {
    punit->ai.bodyguard = 0;
    return;
  }

  long long danger = 0;

  unit_list_iterate(map_get_tile(x, y)->units, aunit) {
    danger += unit_att_rating(aunit);
  } unit_list_iterate_end;

  struct city *pcity = map_get_city(x, y);

  if (pcity) {
    const int def = ai_choose_defender_versus(pcity, punit->type);

    // The range and existence tests let the lookup give no defender. A valid type is counted as
    // one more unit on the tile, with full hit points and a single move.
    if (def >= 0 && def < U_LAST && unit_type_exists(def)) {
      danger += unittype_att_rating(def, do_make_unit_veteran(pcity, def),
                                    SINGLE_MOVE, get_unit_type(def)->hp);
    }
  }
  // Faster units spend fewer turns exposed. A summed rating of 10 becomes 300 at a move rate of 3
  // and 100 at a rate of 9; the lower bound of 1 covers rates below 3. Ignoring terrain cuts 300
  // further to 200.
  danger = danger * AI_DANGER_PER_MOVE / MAX(unit_move_rate(punit) / 3, 1);
  if (unit_flag(punit, F_IGTER)) {
    danger = danger * 2 / 3;
  }

  const struct unit *guard = find_unit_by_id(punit->ai.bodyguard);

  // A guard already on the unit's tile is kept whatever the danger. One that is elsewhere does not
  // count, and its id is overwritten below.
  if (punit->ai.bodyguard > 0 && guard
      && same_pos(guard->x, guard->y, punit->x, punit->y)) {
    return;
  }

  // On the same scale as danger: a defence of 2 with 10 hit points gives 200, or 300 for a
  // veteran. A tie asks for a guard.
  const long long my_def =
      static_cast<long long>(unit_type(punit)->defense_strength) * punit->hp
      * (punit->veteran ? 15 : 10);

  if (danger >= my_def) {
    UNIT_LOG(LOG_DEBUG, punit, "wants a bodyguard, danger=%lld, my_def=%lld",
             danger, my_def);
    punit->ai.bodyguard = -1;
  } else {
    punit->ai.bodyguard = 0;
  }
}

namespace {

/* The unit walks the last part of its way to (x, y). */
bool ai_gothere_walk(struct unit *punit, int x, int y)
{
  const int id = punit->id;

  if (!goto_is_sane(punit, x, y, true) || punit->moves_left <= 0) {
    UNIT_LOG(LOG_DEBUG, punit, "Not moving");
    return false;
  }
  qv_assert(is_normal_map_pos(x, y));
  // Set here although ai_unit_goto sets it too, because that call puts back the target it found.
  // This way (x, y) remains the unit's target after the walk.
  punit->goto_dest.x = x;
  punit->goto_dest.y = y;
  UNIT_LOG(LOG_DEBUG, punit, "Walking to (%d,%d)", x, y);
  if (!ai_unit_goto(punit, x, y)) {
    return false;
  }
  punit = find_unit_by_id(id);
  // Surviving the goto is not enough: the caller is told true only when the unit stands on the
  // target or next to it.
  return punit
         && (same_pos(punit->x, punit->y, x, y)
             || is_tiles_adjacent(punit->x, punit->y, x, y));
}

} // namespace

bool ai_gothere(struct player *pplayer, struct unit *punit, int x, int y)
{
  qv_assert(punit->type >= 0 && punit->type < U_LAST);
  if (same_pos(punit->x, punit->y, x, y)) {
    return true;
  }
  const int id = punit->id;

  // Settled before the way is chosen, because the boat branch below reads the bodyguard field.
  ai_gothere_bodyguard(punit, x, y);

  const bool on_boat = punit->transported_by != -1;

  // A unit already aboard always takes the boat branch, even where a land route exists.
  if (!on_boat && goto_is_sane(punit, x, y, true)) {
    return ai_gothere_walk(punit, x, y);
  }

  UNIT_LOG(LOG_DEBUG, punit, "will have to go to (%d,%d) by boat", x, y);
  struct unit *ferryboat = nullptr;
  int boat_x = -1;
  int boat_y = -1;

  if (on_boat) {
    ferryboat = find_unit_by_id(punit->transported_by);
    if (ferryboat) {
      boat_x = ferryboat->x;
      boat_y = ferryboat->y;
    }
  } else {
    ferryboat = find_unit_by_id(find_boat(pplayer, &boat_x, &boat_y, 2));
  }
  const bool at_coast = is_at_coast(punit->x, punit->y);

  if (!ferryboat) {
    UNIT_LOG(LOG_DEBUG, punit, "No boat found.");
    if (at_coast) {
      ai_set_ferry(punit, nullptr);
    }
    return false;
  }
  UNIT_LOG(LOG_DEBUG, punit, "Found boat at (%d,%d)", boat_x, boat_y);
  punit->ai.ferryboat = ferryboat->id;
  const int boat_id = ferryboat->id;

  if (!same_pos(punit->x, punit->y, boat_x, boat_y)) {
    // A unit inland walks toward the boat, and so does one with the boat next to it. On the coast
    // with the boat further off it stays put, so that the boat can come to it.
    if (!at_coast || is_tiles_adjacent(punit->x, punit->y, boat_x, boat_y)) {
      UNIT_LOG(LOG_DEBUG, punit, "going to boat[%d](%d,%d).", boat_id, boat_x,
               boat_y);
      if (!ai_unit_goto(punit, boat_x, boat_y)) {
        return false;
      }
      punit = find_unit_by_id(id);
      if (!punit) {
        return false;
      }
    }
    if (!same_pos(punit->x, punit->y, boat_x, boat_y)) {
      if (is_at_coast(punit->x, punit->y)) {
        UNIT_LOG(LOG_DEBUG, punit, "asking a boat to come nearer");
        ai_set_ferry(punit, nullptr);
      }
      return false;
    }
  }

  ferryboat = find_unit_by_id(boat_id);
  if (!ferryboat) {
    return false;
  }
  // The passenger field names the one unit that commands the boat; others aboard must not redirect
  // it. Zero or less means it is free to claim.
  if (ferryboat->ai.passenger > 0 && ferryboat->ai.passenger != punit->id) {
    UNIT_LOG(LOG_DEBUG, punit, "Cannot command boat [%d], its boss is [%d]",
             boat_id, ferryboat->ai.passenger);
    return false;
  }
  UNIT_LOG(LOG_DEBUG, punit, "got boat[%d], going (%d,%d)", boat_id, x, y);
  handle_unit_activity_request(punit, ACTIVITY_SENTRY);
  ferryboat->ai.passenger = punit->id;

  int beach_x = x;
  int beach_y = y;
  const bool coastal_target = is_at_coast(x, y);
  const struct city *tcity = map_get_city(x, y);
  const bool hostile = (tcity && !pplayers_allied(city_owner(tcity), pplayer))
                       || is_non_allied_unit_tile(map_get_tile(x, y), pplayer);

  // The boat heads for the target itself only if that is coastal and either not hostile or the
  // unit is a marine. For a coastal city of a player who is no ally, other units get a landing
  // tile from find_beachhead and walk on from there.
  if (!(coastal_target && (!hostile || unit_flag(punit, F_MARINES)))) {
    if (!find_beachhead(punit, x, y, &beach_x, &beach_y)) {
      return false;
    }
    UNIT_LOG(LOG_DEBUG, punit, "Found beachhead (%d,%d)", beach_x, beach_y);
  }
  UNIT_LOG(LOG_DEBUG, punit, "All aboard!");
  // ai_unit_goto restores the target it finds, so setting the beach here keeps it as the boat's
  // target when the crossing takes several turns.
  ferryboat->goto_dest.x = beach_x;
  ferryboat->goto_dest.y = beach_y;
  punit->goto_dest.x = x;
  punit->goto_dest.y = y;
  handle_unit_activity_request(punit, ACTIVITY_SENTRY);

  struct unit *guard = find_unit_by_id(punit->ai.bodyguard);

  if (punit->ai.bodyguard > 0 && guard) {
    if (!same_pos(guard->x, guard->y, punit->x, punit->y)) {
      if (goto_is_sane(guard, punit->x, punit->y, true)) {
        // A guard that can reach the unit but has no moves left is waited for; true then means the
        // plan goes on, not that the unit has arrived. One that still has moves and did not come
        // is dismissed.
        if (guard->moves_left <= 0) {
          UNIT_LOG(LOG_DEBUG, punit, "waiting for bodyguard");
          return true;
        }
        UNIT_LOG(LOG_DEBUG, punit, "ditching useless bodyguard");
        // Must come before the guard's role change. ai_unit_new_role sets the charge's field to 0
        // if it still names the guard, which would wipe out the request for a new one.
        punit->ai.bodyguard = -1;
        ai_unit_new_role(guard, AIUNIT_NONE, -1, -1);
      } else {
        punit->ai.bodyguard = -1;
      }
    } else {
      handle_unit_activity_request(guard, ACTIVITY_SENTRY);
    }
  }

  if (!ai_unit_goto(ferryboat, beach_x, beach_y)) {
    return false;
  }
  ferryboat = find_unit_by_id(boat_id);
  punit = find_unit_by_id(id);
  if (!ferryboat || !punit) {
    return false;
  }
  // Not there yet: the unit stays aboard, and a later call finds it through transported_by and
  // carries on.
  if (!same_pos(ferryboat->x, ferryboat->y, beach_x, beach_y)
      && !is_tiles_adjacent(ferryboat->x, ferryboat->y, beach_x, beach_y)) {
    return false;
  }
  UNIT_LOG(LOG_DEBUG, punit, "Our boat has arrived");
  handle_unit_activity_request(punit, ACTIVITY_IDLE);
  return ai_gothere_walk(punit, x, y);
}

// Land and sea units need generate_warmap to have been run for this unit first; air units and
// helicopters use plain distance. The division rounds down, so 0 means within one turn's moves.
int unit_move_turns(struct unit *punit, int x, int y)
{
  const int move_rate = MAX(unit_move_rate(punit), 1);

  switch (unit_type(punit)->move_type) {
  case LAND_MOVING: {
    // Units that ignore terrain count as three times as fast: a cost of 12 at rate 3 is 4 turns
    // for others and 12 / 9 = 1 for them.
    const int rate = unit_flag(punit, F_IGTER) ? move_rate * 3 : move_rate;

    return warmap.cost[map_pos_to_index(x, y)] / rate;
  }
  case SEA_MOVING:
    return warmap.seacost[map_pos_to_index(x, y)] / move_rate;
  case HELI_MOVING:
  case AIR_MOVING:
    return real_map_distance(punit->x, punit->y, x, y) * 3 / move_rate;
  }
  die("ai/aiunit:unit_move_turns: illegal move type %d",
      static_cast<int>(unit_type(punit)->move_type));
  return 0;
}

bool ai_assess_military_unhappiness(struct city *pcity, struct government *g)
{
  if (g->unit_happy_cost_factor == 0) {
    return false;
  }
  int free_happy = citygov_free_happy(pcity, g);
  const int variant = improvement_variant(B_WOMENS);
  const bool police = city_got_effect(pcity, B_POLICE);

  // The police effect works in one of two ways by the variant: here it enlarges the city's free
  // allowance once, while variant 1 takes one off the cost of each unit in the loop.
  if (variant == 0 && police) {
    free_happy += g->unit_happy_cost_factor;
  }
  int unhap = 0;

  unit_list_iterate(pcity->units_supported, punit) {
    int happy_cost = utype_happy_cost(unit_type(punit), g);

    // A unit that is not aggressive costs nothing, except a field unit, which costs 1 wherever it
    // is.
    if (!unit_being_aggressive(punit)) {
      happy_cost = is_field_unit(punit) ? 1 : 0;
    }
    if (happy_cost <= 0) {
      continue;
    }
    if (variant == 1 && police) {
      happy_cost--;
    }
    // Both numbers are passed by address: the allowance pays for units in list order, what is left
    // carries over to the next, and only the unpaid part counts as unhappiness.
    adjust_city_free_cost(&free_happy, &happy_cost);
    if (happy_cost > 0) {
      unhap += happy_cost;
    }
  } unit_list_iterate_end;
  return unhap > 0;
}
