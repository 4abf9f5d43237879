/*
 * diplhand: treaties and meetings.
 */
#include "diplhand.h"

#include <climits>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "city.h"
#include "citytools.h"
#include "connection.h"
#include "diptreaty.h"
#include "game.h"
#include "gamelog.h"
#include "improvement.h"
#include "log.h"
#include "maphand.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "srv_ai.h"
#include "support.h"
#include "tech.h"

namespace {

/* Game-log levels of the treaty entries. */
constexpr int GAMELOG_TREATY = 2;
constexpr int GAMELOG_TREATY_GIFT = 7;
constexpr int GAMELOG_TREATY_CITY = 6;

/* A concluded cease-fire lasts this many turns. */
constexpr int CEASEFIRE_TURNS = 16;

/* An open treaty.  The serial number tells whether the treaty a handler
 * started with is still open after a computer player's evaluation, which
 * may conclude it. */
struct open_treaty {
  // Taken from next_serial when the meeting opens and not changed afterwards. A pair of players
  // can close one treaty and open another, so comparing the players alone could not tell the two
  // apart; comparing serials can.
  unsigned long serial;
  struct Treaty treaty;
};

/* Newest first; at most one per pair of players. */
std::list<std::unique_ptr<open_treaty>> treaties;
// Counts from 1, because treaty_serial returns 0 for "no open treaty". It is not reset when the
// treaties are freed, so a serial held from an earlier treaty does not match a later one.
unsigned long next_serial = 1;

const char *nation_plural(const struct player *pplayer)
{
  return get_nation_name_plural(pplayer->nation);
}

// Linear search that accepts the pair in either order: a meeting opened by player 2 with player 5
// is also found for (5, 2). The caller must compare the result with treaties.end() before using
// it. A player paired with itself finds nothing, since handle_diplomacy_init refuses to open such
// a meeting.
std::list<std::unique_ptr<open_treaty>>::iterator
find_open(const struct player *plr0, const struct player *plr1)
{
  for (auto it = treaties.begin(); it != treaties.end(); ++it) {
    const struct Treaty &t = (*it)->treaty;

    if ((t.plr0 == plr0 && t.plr1 == plr1)
        || (t.plr0 == plr1 && t.plr1 == plr0)) {
      return it;
    }
  }
  return treaties.end();
}

/* The serial of the open treaty of the two, 0 when there is none. */
unsigned long treaty_serial(const struct player *plr0,
                            const struct player *plr1)
{
  auto it = find_open(plr0, plr1);

  return it == treaties.end() ? 0 : (*it)->serial;
}

/* Removes the treaty of the two from the list and destroys it. */
void close_treaty(const struct player *plr0, const struct player *plr1)
{
  auto it = find_open(plr0, plr1);

  if (it != treaties.end()) {
    // The clauses are cleared while the treaty still exists; erase then destroys the unique_ptr
    // and the treaty with it. Every Treaty pointer obtained earlier from find_treaty for this pair
    // is dangling from here on.
    clear_treaty_clauses(&(*it)->treaty);
    treaties.erase(it);
  }
}

/* A player number from the wire: u32 values above INT_MAX read as
 * negative ints. */
bool check_player_number(const char *field, int number)
{
  // Both ends of the range are tested before the number reaches get_player. With 4 players, 0 to 3
  // pass, while 4 and -1 are logged and refused.
  if (number < 0) {
    freelog(LOG_ERROR, "%s is %d, not a player number.", field, number);
    return false;
  }
  if (number >= game.nplayers) {
    freelog(LOG_ERROR, "%s is %d >= game.nplayers (%d).", field, number,
            game.nplayers);
    return false;
  }
  return true;
}

/* The checks every request passes; check_from adds those of the player
 * the request speaks for. */
bool check_packet(const struct packet_diplomacy_info *packet, bool check_from)
{
  if (!check_player_number("plrno0", packet->plrno0)
      || !check_player_number("plrno1", packet->plrno1)) {
    return false;
  }
  // Requests that only name a meeting (init, cancel) pass false, and their plrno_from is then not
  // examined. Requests about a clause or an acceptance pass true, because plrno_from selects the
  // giver or the acceptor there.
  if (check_from) {
    if (!check_player_number("plrno_from", packet->plrno_from)) {
      return false;
    }
    // The giver has to be one of the two parties: execute_clause takes whichever party is not the
    // giver as the receiver, so a third player's number would make plr0 the receiver of something
    // neither party gives.
    if (packet->plrno_from != packet->plrno0
        && packet->plrno_from != packet->plrno1) {
      freelog(LOG_ERROR, "plrno_from(%d) != plrno0(%d) and plrno1(%d)",
              packet->plrno_from, packet->plrno0, packet->plrno1);
      return false;
    }
  }
  return true;
}

// check_packet only proves that the numbers are in range. This ties them to the player who sent
// the request, so that a third player cannot open or edit a meeting between two others.
bool is_party(const struct player *pplayer,
              const struct packet_diplomacy_info *packet)
{
  return pplayer->player_no == packet->plrno0
         || pplayer->player_no == packet->plrno1;
}

/* Each of the two that is a computer player evaluates the treaty, plr0
 * first.  An evaluation may conclude the treaty: the second one is made
 * only while the same treaty is still open. */
void evaluate_treaty(struct player *plr0, struct player *plr1)
{
  // The serial is remembered before any evaluation, since afterwards the treaty may be gone. For 0
  // neither evaluation runs, so find_treaty cannot hand a null pointer to them.
  const unsigned long serial = treaty_serial(plr0, plr1);

  if (serial != 0 && plr0->ai.control) {
    srv_ai_treaty_evaluate(plr0, plr1, find_treaty(plr0, plr1));
  }
  // Say the remembered serial is 5. If the first evaluation concluded the treaty, treaty_serial
  // now gives 0; if a new meeting of the same pair was opened since, it gives a higher number.
  // Neither equals 5, so plr1 is not asked about a treaty it was not meant to judge. The pointer
  // is looked up afresh for the same reason.
  if (serial != 0 && treaty_serial(plr0, plr1) == serial && plr1->ai.control) {
    srv_ai_treaty_evaluate(plr1, plr0, find_treaty(plr0, plr1));
  }
}

/* Both players' connections. */
void lsend_to_both(struct player *plr0, struct player *plr1,
                   enum packet_type type,
                   const struct packet_diplomacy_info *packet)
{
  lsend_packet_diplomacy_info(&plr0->connections, type, packet);
  lsend_packet_diplomacy_info(&plr1->connections, type, packet);
}

void notify_both(struct player *plr0, struct player *plr1, const char *text)
{
  // The text is already formatted and may contain names of nations or cities, so it is passed as
  // an argument; a percent sign in it is then printed and not read as a conversion.
  notify_player(plr0, "%s", text);
  notify_player(plr1, "%s", text);
}

/* pto is told that an alliance with pwith is impossible: pto itself is at
 * war with an ally of pwith, or (at_war_self FALSE) pwith with an ally of
 * pto. */
void notify_alliance_impossible(struct player *pto, struct player *pwith,
                                bool at_war_self)
{
  if (at_war_self) {
    notify_player(pto,
                  "Game: You are at war with one of %s's allies - an "
                  "alliance with %s is impossible.",
                  pwith->name, pwith->name);
  } else {
    notify_player(pto,
                  "Game: %s is at war with one of your allies - an "
                  "alliance with %s is impossible.",
                  pwith->name, pwith->name);
  }
}

/* The checks of the clauses that pplayer gives, when it accepts; the
 * first failure is told to pplayer. */
bool clauses_acceptable(struct Treaty *ptreaty, struct player *pplayer,
                        struct player *pother)
{
  clause_list_iterate(ptreaty->clauses, pclause) {
    // Clauses given by the other side are skipped: they are tested when that side accepts. If A
    // gives gold and B gives a city, A's acceptance checks A's gold and B's acceptance checks B's
    // city.
    if (pclause->from != pplayer) {
      continue;
    }
    switch (pclause->type) {
    case CLAUSE_ADVANCE:
      // Two conditions must hold for an advance: the receiver must be able to get it, and the
      // giver must know it. Both failures are told to pplayer, the one who tried to accept.
      if (!tech_is_available(pother, pclause->value)) {
        freelog(LOG_ERROR, "Treaty: The %s can't have tech %s",
                nation_plural(pother), advances[pclause->value].name);
        notify_player(pplayer, "Game: The %s can't accept %s.",
                      nation_plural(pother), advances[pclause->value].name);
        return false;
      }
      if (get_invention(pplayer, pclause->value) != TECH_KNOWN) {
        freelog(LOG_ERROR,
                "The %s don't know tech %s, but try to give it to the %s.",
                nation_plural(pplayer), advances[pclause->value].name,
                nation_plural(pother));
        notify_player(pplayer,
                      "Game: You don't have tech %s, you can't accept treaty.",
                      advances[pclause->value].name);
        return false;
      }
      break;
    case CLAUSE_GOLD:
      // Giving away the whole treasury is allowed: with 100 gold a clause of 100 passes and one of
      // 101 fails. The gold is not set aside here, which is why clauses_still_hold compares it
      // again at conclusion.
      if (pplayer->economic.gold < pclause->value) {
        notify_player(pplayer, "Game: You don't have enough gold, "
                               "you can't accept treaty.");
        return false;
      }
      break;
    case CLAUSE_CITY: {
      // The clause stores the city's id and not a pointer, so a city that was destroyed or changed
      // hands after the clause was added is noticed here.
      struct city *pcity = find_city_by_id(pclause->value);

      if (!pcity) {
        notify_player(pplayer, "City you are trying to give no longer "
                               "exists, you can't accept treaty.");
        return false;
      }
      if (city_owner(pcity) != pplayer) {
        notify_player(pplayer,
                      "You are not owner of %s, you can't accept treaty.",
                      pcity->name);
        return false;
      }
      if (city_got_building(pcity, B_PALACE)) {
        notify_player(pplayer,
                      "Game: Your capital (%s) is requested, "
                      "you can't accept treaty.",
                      pcity->name);
        return false;
      }
      break;
    }
    // The test depends on the order of its arguments, so it is made both ways. The first call
    // finds pplayer at war with an ally of pother, the second finds pother at war with an ally of
    // pplayer, and the flag picks the matching wording.
    case CLAUSE_ALLIANCE:
      if (!pplayer_can_ally(pplayer, pother)) {
        notify_alliance_impossible(pplayer, pother, true);
        return false;
      }
      if (!pplayer_can_ally(pother, pplayer)) {
        notify_alliance_impossible(pplayer, pother, false);
        return false;
      }
      break;
    default:
      break;
    }
  } clause_list_iterate_end;
  return true;
}

/* The re-check at conclusion of the clauses that pother (who accepted
 * first) gives; a failure is told to both. */
bool clauses_still_hold(struct Treaty *ptreaty, struct player *pplayer,
                        struct player *pother)
{
  char text[MAX_LEN_MSG];

  // Only pother's clauses are walked. Those of pplayer passed clauses_acceptable earlier in the
  // same request, while pother accepted in a previous one and may have spent the gold or lost the
  // city since. Clause types without a case here count as still holding.
  clause_list_iterate(ptreaty->clauses, pclause) {
    if (pclause->from != pother) {
      continue;
    }
    switch (pclause->type) {
    case CLAUSE_GOLD:
      if (pother->economic.gold < pclause->value) {
        my_snprintf(text, sizeof(text),
                    "Game: The %s don't have the promised amount of gold! "
                    "Treaty canceled!",
                    nation_plural(pother));
        notify_both(pplayer, pother, text);
        return false;
      }
      break;
    case CLAUSE_CITY: {
      struct city *pcity = find_city_by_id(pclause->value);

      if (!pcity) {
        my_snprintf(text, sizeof(text),
                    "Game: One of the cities %s is giving away is destroyed! "
                    "Treaty canceled!",
                    nation_plural(pother));
        notify_both(pplayer, pother, text);
        return false;
      }
      if (city_owner(pcity) != pother) {
        my_snprintf(text, sizeof(text),
                    "Game: The %s no longer control %s! Treaty canceled!",
                    nation_plural(pother), pcity->name);
        notify_both(pplayer, pother, text);
        return false;
      }
      break;
    }
    case CLAUSE_ALLIANCE:
      if (!pplayer_can_ally(pother, pplayer)) {
        // The same obstacle is told from both viewpoints: pplayer reads that pother is at war with
        // one of its allies, and pother reads that it is itself at war with an ally of pplayer.
        notify_alliance_impossible(pplayer, pother, false);
        notify_alliance_impossible(pother, pplayer, true);
        return false;
      }
      break;
    default:
      break;
    }
  } clause_list_iterate_end;
  return true;
}

// Each player keeps its own state towards every other, indexed by the other's number. Both entries
// must change together, or the two would disagree about their relation.
void set_both_diplstates(struct player *p1, struct player *p2,
                         enum diplstate_type type)
{
  p1->diplstates[p2->player_no].type = type;
  p2->diplstates[p1->player_no].type = type;
}

void give_advance(struct player *pgiver, struct player *pdest, int tech)
{
  // The receiver may have learned the advance after the treaty was accepted. The clause then has
  // no effect: no message, no call of do_dipl_cost and no second gain of the same advance.
  if (get_invention(pdest, tech) == TECH_KNOWN) {
    freelog(LOG_VERBOSE,
            "The %s already know tech %s, that %s want to give them.",
            nation_plural(pdest), advances[tech].name, nation_plural(pgiver));
    return;
  }
  notify_player_ex(pdest, -1, -1, E_TECH_GAIN,
                   "Game: You are taught the knowledge of %s.",
                   advances[tech].name);
  notify_embassies(pdest, pgiver, "Game: The %s have acquired %s from the %s.",
                   nation_plural(pdest), advances[tech].name,
                   nation_plural(pgiver));
  gamelog(GAMELOG_TREATY_GIFT, "%s acquire %s (Treaty) from %s",
          nation_plural(pdest), advances[tech].name, nation_plural(pgiver));
  do_dipl_cost(pdest);
  found_new_tech(pdest, tech, false, true);
}

void give_gold(struct player *pgiver, struct player *pdest, int amount)
{
  notify_player(pdest, "Game: You get %d gold.", amount);
  pgiver->economic.gold -= amount;
  // The sum is formed in 64 bits and capped, because two large ints could overflow. A receiver
  // with INT_MAX - 50 who gets 100 ends at INT_MAX, while the giver still pays the full 100. The
  // amount is positive, as handle_diplomacy_create_clause refuses other gold clauses.
  pdest->economic.gold = static_cast<int>(
      MIN(std::int64_t{pdest->economic.gold} + amount, std::int64_t{INT_MAX}));
  gamelog(GAMELOG_TREATY_GIFT, "%s acquire %d gold from %s",
          nation_plural(pdest), amount, nation_plural(pgiver));
}

void give_city(struct player *pgiver, struct player *pdest, int city_id)
{
  // Looked up again although the acceptance checks did so already, since earlier clauses of the
  // same treaty have been carried out in between. A missing city skips this clause only; the ones
  // after it still run.
  struct city *pcity = find_city_by_id(city_id);

  if (!pcity) {
    freelog(LOG_NORMAL, "Treaty city id %d not found - skipping clause.",
            city_id);
    return;
  }
  if (city_owner(pcity) != pgiver) {
    /* Checked when both accepted: a city nobody gives stays put. */
    freelog(LOG_ERROR,
            "Treaty city %s does not belong to the %s - "
            "skipping clause.",
            pcity->name, nation_plural(pgiver));
    return;
  }
  notify_player_ex(pdest, pcity->x, pcity->y, E_CITY_TRANSFER,
                   "Game: You receive city of %s from %s.", pcity->name,
                   pgiver->name);
  notify_player_ex(pgiver, pcity->x, pcity->y, E_CITY_LOST,
                   "Game: You give city of %s to %s.", pcity->name,
                   pdest->name);
  gamelog(GAMELOG_TREATY_CITY, "%s acquire the city %s from %s",
          nation_plural(pdest), pcity->name, nation_plural(pgiver));
  transfer_city(pdest, pcity, -1, true, true, false);
}

/* `pact` names the agreement in "You agree on <pact> with <player>." */
void agree_pact(struct player *pgiver, struct player *pdest,
                enum diplstate_type type, enum event_type event,
                const char *pact)
{
  set_both_diplstates(pgiver, pdest, type);
  notify_player_ex(pgiver, -1, -1, event, "Game: You agree on %s with %s.",
                   pact, pdest->name);
  notify_player_ex(pdest, -1, -1, event, "Game: You agree on %s with %s.",
                   pact, pgiver->name);
  // Both players' cities are checked after the new state is stored in both directions, so the
  // check already works with the new relation.
  check_city_workers(pgiver);
  check_city_workers(pdest);
}

/* Carries out one clause. */
void execute_clause(const struct Treaty *ptreaty, const struct Clause *pclause)
{
  // A clause records only who gives; the receiver is the other party of the treaty. With plr0 = A
  // and plr1 = B, a clause from B goes to A and one from A goes to B.
  struct player *pgiver = pclause->from;
  struct player *pdest =
      ptreaty->plr0 == pgiver ? ptreaty->plr1 : ptreaty->plr0;

  switch (pclause->type) {
  case CLAUSE_ADVANCE:
    give_advance(pgiver, pdest, pclause->value);
    break;
  case CLAUSE_GOLD:
    give_gold(pgiver, pdest, pclause->value);
    break;
  case CLAUSE_MAP:
    give_map_from_player_to_player(pgiver, pdest);
    notify_player(pdest, "Game: You receive %s's worldmap.", pgiver->name);
    break;
  case CLAUSE_SEAMAP:
    give_seamap_from_player_to_player(pgiver, pdest);
    notify_player(pdest, "Game: You receive %s's seamap.", pgiver->name);
    break;
  case CLAUSE_CITY:
    give_city(pgiver, pdest, pclause->value);
    break;
  case CLAUSE_CEASEFIRE:
    agree_pact(pgiver, pdest, DS_CEASEFIRE, E_TREATY_CEASEFIRE,
               "a cease-fire");
    // agree_pact sets only the state, so the remaining turns are set here, with the same count in
    // both directions. Peace and alliance leave turns_left untouched.
    pgiver->diplstates[pdest->player_no].turns_left = CEASEFIRE_TURNS;
    pdest->diplstates[pgiver->player_no].turns_left = CEASEFIRE_TURNS;
    break;
  case CLAUSE_PEACE:
    agree_pact(pgiver, pdest, DS_PEACE, E_TREATY_PEACE, "a peace treaty");
    break;
  case CLAUSE_ALLIANCE:
    agree_pact(pgiver, pdest, DS_ALLIANCE, E_TREATY_ALLIANCE, "an alliance");
    gamelog(GAMELOG_TREATY, "%s agree on an alliance with %s",
            nation_plural(pgiver), nation_plural(pdest));
    break;
  case CLAUSE_VISION:
    give_shared_vision(pgiver, pdest);
    notify_player(pgiver, "Game: You give shared vision to %s.", pdest->name);
    notify_player_ex(pdest, -1, -1, E_TREATY_SHARED_VISION,
                     "Game: %s gives you shared vision.", pgiver->name);
    gamelog(GAMELOG_TREATY_GIFT, "%s share vision with %s",
            nation_plural(pgiver), nation_plural(pdest));
    break;
  case CLAUSE_LAST:
    freelog(LOG_ERROR, "Received bad clause type");
    break;
  default:
    break;
  }
}

/* Both accepted: the meeting closes on both sides, the clauses of the
 * first acceptor are checked again and every clause is carried out. */
void conclude_treaty(struct player *pplayer, struct player *pother,
                     const struct packet_diplomacy_info *packet)
{
  // Two orders are in use in this function: plr0 and plr1 follow the packet and serve the log
  // entry and the computer players, while pplayer (accepted last) and pother (accepted first)
  // decide whose clauses are checked again.
  struct player *plr0 = get_player(packet->plrno0);
  struct player *plr1 = get_player(packet->plrno1);
  const unsigned long serial = treaty_serial(pplayer, pother);
  struct Treaty *ptreaty = find_treaty(pplayer, pother);
  const int nclauses = clause_list_size(&ptreaty->clauses);
  char text[MAX_LEN_MSG];

  // Both clients are told that the meeting is over before anything is carried out, but the treaty
  // itself stays in the list until the end. It has to, because the serial comparisons below use
  // its presence as the sign that work may continue.
  lsend_to_both(pplayer, pother, PACKET_DIPLOMACY_CANCEL_MEETING, packet);
  if (nclauses == 1) {
    my_snprintf(text, sizeof(text),
                "Game: A treaty containing %d clause was agreed upon.",
                nclauses);
  } else {
    my_snprintf(text, sizeof(text),
                "Game: A treaty containing %d clauses was agreed upon.",
                nclauses);
  }
  notify_both(pplayer, pother, text);
  gamelog(GAMELOG_TREATY, "%s and %s agree to a treaty", nation_plural(plr0),
          nation_plural(plr1));

  // When a clause no longer holds, nothing at all is carried out, not even the clauses that are
  // still good. Control then reaches the closing step below, so a failed check also ends the
  // meeting.
  if (clauses_still_hold(ptreaty, pplayer, pother)) {
    if (plr0->ai.control) {
      srv_ai_treaty_accepted(plr0, plr1, ptreaty);
    }
    // The call for plr0 may have closed the treaty, and ptreaty would then point to freed memory;
    // the serial is compared before the pointer is used again.
    if (plr1->ai.control && treaty_serial(pplayer, pother) == serial) {
      srv_ai_treaty_accepted(plr1, plr0, ptreaty);
    }
    /* The clauses are carried out from a copy, each only while the
     * treaty is still open. */
    std::vector<struct Clause> clauses;

    clause_list_iterate(ptreaty->clauses, pclause) {
      clauses.push_back(*pclause);
    } clause_list_iterate_end;
    for (const struct Clause &clause : clauses) {
      // Carrying out a clause can have wide effects, among them the end of this meeting. The test
      // precedes each call because execute_clause reads the two parties from ptreaty. Clauses
      // already carried out are not undone when the loop stops early.
      if (treaty_serial(pplayer, pother) != serial) {
        break;
      }
      execute_clause(ptreaty, &clause);
    }
  }

  if (treaty_serial(pplayer, pother) == serial) {
    // The two players are copied out first, since close_treaty destroys the object that ptreaty
    // points to. If the treaty was closed along the way, the whole block is skipped and nothing is
    // freed twice.
    struct player *tplr0 = ptreaty->plr0, *tplr1 = ptreaty->plr1;

    close_treaty(pplayer, pother);
    send_player_info(tplr0, nullptr);
    send_player_info(tplr1, nullptr);
  }
}

} // namespace

// The list keeps ownership; callers borrow the pointer. Each treaty has its own heap allocation,
// so opening or closing other meetings does not move it, but it is invalid once this one is
// closed.
struct Treaty *find_treaty(struct player *plr0, struct player *plr1)
{
  auto it = find_open(plr0, plr1);

  return it == treaties.end() ? nullptr : &(*it)->treaty;
}

void handle_diplomacy_init(struct player *pplayer,
                           struct packet_diplomacy_info *packet)
{
  if (!check_packet(packet, false) || !is_party(pplayer, packet)) {
    return;
  }
  struct player *plr0 = get_player(packet->plrno0);
  struct player *plr1 = get_player(packet->plrno1);

  // This test upholds the rule of one treaty per pair, on which find_open relies when it returns
  // the first match. A repeated request, also one sent by the other side, is dropped silently and
  // leaves the open meeting as it is.
  if (plr0 == plr1 || find_treaty(plr0, plr1)) {
    return;
  }
  if (is_barbarian(plr0) || is_barbarian(plr1)) {
    notify_player(plr0, "Your diplomatic envoy was decapitated!");
    return;
  }
  if (!could_meet_with_player(plr0, plr1)) {
    return;
  }

  auto open = std::make_unique<open_treaty>();

  open->serial = next_serial++;
  init_treaty(&open->treaty, plr0, plr1);
  treaties.push_front(std::move(open));

  send_player_info(plr0, plr1);
  send_player_info(plr1, plr0);

  struct packet_diplomacy_info meeting = {};

  // Each side receives its own number in plrno0 and its partner's in plrno1. For players 2 and 5,
  // player 2 is sent (2, 5) and player 5 is sent (5, 2), so the numbers are swapped between the
  // two sends.
  meeting.plrno0 = plr0->player_no;
  meeting.plrno1 = plr1->player_no;
  lsend_packet_diplomacy_info(&plr0->connections,
                              PACKET_DIPLOMACY_INIT_MEETING, &meeting);
  meeting.plrno0 = plr1->player_no;
  meeting.plrno1 = plr0->player_no;
  lsend_packet_diplomacy_info(&plr1->connections,
                              PACKET_DIPLOMACY_INIT_MEETING, &meeting);
}

void handle_diplomacy_create_clause(struct player *pplayer,
                                    struct packet_diplomacy_info *packet)
{
  if (!check_packet(packet, true) || !is_party(pplayer, packet)) {
    return;
  }
  // The type arrives as a plain number, so it is validated before it is cast to the enum and
  // stored in a clause.
  if (!is_valid_clause_type(packet->clause_type)) {
    freelog(LOG_ERROR, "Illegal clause type %d from %s.", packet->clause_type,
            pplayer->name);
    return;
  }
  // A negative amount would turn the gift round: for -50 the test "gold < value" finds nothing
  // wrong even with an empty treasury, and give_gold would add 50 to the giver and take 50 from
  // the receiver. Zero is refused as well.
  if (packet->clause_type == CLAUSE_GOLD && packet->value <= 0) {
    freelog(LOG_ERROR, "Gold clause of %d from %s refused.", packet->value,
            pplayer->name);
    return;
  }
  struct player *plr0 = get_player(packet->plrno0);
  struct player *plr1 = get_player(packet->plrno1);
  struct player *pgiver = get_player(packet->plrno_from);
  struct Treaty *ptreaty = find_treaty(plr0, plr1);

  // A clause that add_clause turns down is not announced, so the clients show only what the treaty
  // really contains.
  if (!ptreaty
      || !add_clause(ptreaty, pgiver,
                     static_cast<enum clause_type>(packet->clause_type),
                     packet->value)) {
    return;
  }

  if (packet->clause_type == CLAUSE_CITY) {
    struct city *pcity = find_city_by_id(packet->value);

    if (pcity && !map_is_known_and_seen(pcity->x, pcity->y, plr1)) {
      give_citymap_from_player_to_player(pcity, plr0, plr1);
    }
  }

  lsend_to_both(plr0, plr1, PACKET_DIPLOMACY_CREATE_CLAUSE, packet);
  // Must stay the last step: a computer player may conclude the treaty during the evaluation,
  // after which ptreaty can no longer be used. The clause is announced first, so the clients know
  // it before any acceptance follows.
  evaluate_treaty(plr0, plr1);
}

void handle_diplomacy_remove_clause(struct player *pplayer,
                                    struct packet_diplomacy_info *packet)
{
  if (!check_packet(packet, true) || !is_party(pplayer, packet)
      || !is_valid_clause_type(packet->clause_type)) {
    return;
  }
  struct player *plr0 = get_player(packet->plrno0);
  struct player *plr1 = get_player(packet->plrno1);
  struct player *pgiver = get_player(packet->plrno_from);
  struct Treaty *ptreaty = find_treaty(plr0, plr1);

  // The clause to remove is described by giver, type and value, the same three that add_clause
  // received. If none is removed, nothing is sent and no evaluation takes place.
  if (!ptreaty
      || !remove_clause(ptreaty, pgiver,
                        static_cast<enum clause_type>(packet->clause_type),
                        packet->value)) {
    return;
  }

  lsend_to_both(plr0, plr1, PACKET_DIPLOMACY_REMOVE_CLAUSE, packet);
  evaluate_treaty(plr0, plr1);
}

void handle_diplomacy_cancel_meeting(struct player *pplayer,
                                     struct packet_diplomacy_info *packet)
{
  if (!check_packet(packet, false)) {
    return;
  }
  // No party check is needed: the pair looked up always includes pplayer. If player 7 names
  // players 2 and 5, the other becomes 2, and only a meeting between 7 and 2 could be closed.
  const int other =
      pplayer->player_no == packet->plrno0 ? packet->plrno1 : packet->plrno0;

  really_diplomacy_cancel_meeting(pplayer, get_player(other));
}

void really_diplomacy_cancel_meeting(struct player *pplayer,
                                     struct player *pplayer2)
{
  // Makes the function harmless to call for a pair without a meeting; neither player gets a
  // message then.
  if (!find_treaty(pplayer, pplayer2)) {
    return;
  }
  struct packet_diplomacy_info packet = {};

  packet.plrno0 = pplayer->player_no;
  packet.plrno1 = pplayer2->player_no;
  // Both sides receive the same packet, with plrno_from naming the player who cancelled.
  packet.plrno_from = pplayer->player_no;

  lsend_packet_diplomacy_info(&pplayer2->connections,
                              PACKET_DIPLOMACY_CANCEL_MEETING, &packet);
  notify_player(pplayer2, "Game: %s canceled the meeting!", pplayer->name);
  lsend_packet_diplomacy_info(&pplayer->connections,
                              PACKET_DIPLOMACY_CANCEL_MEETING, &packet);
  notify_player(pplayer, "Game: Meeting with %s canceled.", pplayer2->name);

  close_treaty(pplayer, pplayer2);
}

void handle_diplomacy_accept_treaty(struct player *pplayer,
                                    struct packet_diplomacy_info *packet)
{
  // Stricter than the clause requests, where a party may enter a clause for either side: an
  // acceptance counts only for the player who sent it.
  if (!check_packet(packet, true)
      || pplayer->player_no != packet->plrno_from) {
    return;
  }
  struct player *plr0 = get_player(packet->plrno0);
  struct player *plr1 = get_player(packet->plrno1);
  struct Treaty *ptreaty = find_treaty(plr0, plr1);

  if (!ptreaty) {
    return;
  }
  struct player *pother = packet->plrno_from == packet->plrno0 ? plr1 : plr0;
  // The flag is chosen by the treaty's own order, as the packet may name the pair the other way
  // round. If 3 opened the meeting with 5 and 5 sends (5, 3), plr0 of the treaty is still 3, so
  // the flag of player 5 is accept1.
  bool *player_accept =
      ptreaty->plr0 == pplayer ? &ptreaty->accept0 : &ptreaty->accept1;

  // The request is a toggle: a second one withdraws the acceptance. The clauses are checked only
  // on the way to accepting, so a player who meanwhile lacks the gold can still withdraw.
  if (!*player_accept && !clauses_acceptable(ptreaty, pplayer, pother)) {
    return;
  }

  *player_accept = !*player_accept;
  lsend_to_both(plr0, plr1, PACKET_DIPLOMACY_ACCEPT_TREATY, packet);

  // Reached with both flags set only right after the second acceptance. conclude_treaty closes the
  // treaty, so ptreaty and player_accept must not be used after the call.
  if (ptreaty->accept0 && ptreaty->accept1) {
    conclude_treaty(pplayer, pother, packet);
  }
}

void cancel_all_meetings(struct player *pplayer)
{
  // The loop runs over the players and not over the treaties, because each cancellation erases an
  // element of that list. One lookup per player is enough, as a pair has at most one treaty.
  players_iterate(pplayer2) {
    if (find_treaty(pplayer, pplayer2)) {
      really_diplomacy_cancel_meeting(pplayer, pplayer2);
    }
  } players_iterate_end;
}

void free_treaties(void)
{
  for (auto &open : treaties) {
    clear_treaty_clauses(&open->treaty);
  }
  treaties.clear();
}

void send_diplomatic_meetings(struct connection *dest)
{
  struct player *pplayer = dest->player;

  // A connection need not have a player, and without one there are no meetings to send.
  if (!pplayer) {
    return;
  }
  players_iterate(other) {
    struct Treaty *ptreaty = find_treaty(pplayer, other);

    if (!ptreaty) {
      continue;
    }
    struct packet_diplomacy_info packet = {};

    // The receiver's own number goes first, as in handle_diplomacy_init, whichever side opened the
    // meeting. The meeting is announced before its clauses, so that they arrive for a meeting the
    // client already has.
    packet.plrno0 = pplayer->player_no;
    packet.plrno1 = other->player_no;
    send_packet_diplomacy_info(dest, PACKET_DIPLOMACY_INIT_MEETING, &packet);

    clause_list_iterate(ptreaty->clauses, pclause) {
      packet.plrno_from = pclause->from->player_no;
      packet.clause_type = pclause->type;
      packet.value = pclause->value;
      send_packet_diplomacy_info(dest, PACKET_DIPLOMACY_CREATE_CLAUSE,
                                 &packet);
    } clause_list_iterate_end;
  } players_iterate_end;
}

void establish_embassy(struct player *pplayer, struct player *aplayer)
{
  // One bit per player number, and in one direction only: aplayer gains no embassy in return. For
  // number 3 the mask is 8. The unsigned 32-bit one keeps the shift defined up to number 31; a
  // higher number would not fit.
  pplayer->embassy |= std::uint32_t{1} << aplayer->player_no;
  send_player_info(pplayer, pplayer);
  send_player_info(pplayer, aplayer);
  send_player_info(aplayer, pplayer);
}
