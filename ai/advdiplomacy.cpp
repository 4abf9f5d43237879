/*
 * advdiplomacy: diplomacy of the computer players.
 *
 * Every action goes through the server's own diplomacy handlers with the
 * computer player as sender; a refused request changes nothing.
 */
#include "advdiplomacy.h"

#include <algorithm>
#include <climits>
#include <cstdarg>

#include "aidata.h"
#include "ailog.h"
#include "aisettler.h"
#include "aisupport.h"
#include "aitools.h"
#include "city.h"
#include "diplhand.h"
#include "diptreaty.h"
#include "events.h"
#include "game.h"
#include "improvement.h"
#include "log.h"
#include "maphand.h"
#include "notify.h"
#include "packets.h"
#include "player.h"
#include "plrhand.h"
#include "rand.h"
#include "spaceship.h"
#include "tech.h"
#include "unittype.h"

namespace {

// This is priced like any other worth and summed with the other clauses, so it refuses a treaty by
// outweighing the gains in it; there is no separate refusal flag.
constexpr int NOT_ACCEPTABLE = -100000;
// Players without a team share this value, so equal team numbers alone do not make two players
// team mates.
constexpr int NO_TEAM = 255;

/* Messages are sent only while set; silent evaluations clear it. */
bool diplomacy_verbose = true;

// The format attribute sits on its own declaration because GCC does not accept it after the
// declarator of a definition. It has the compiler check the arguments against the text, which is
// parameter 2, with the variable ones starting at 3.
void notify(struct player *pplayer, const char *text, ...)
    __attribute__((format(printf, 2, 3)));

void notify(struct player *pplayer, const char *text, ...)
{
  if (!diplomacy_verbose) {
    return;
  }
  va_list ap;

  va_start(ap, text);
  vnotify_conn_ex(&pplayer->connections, -1, -1, E_DIPLOMACY, text, ap);
  va_end(ap);
}

// Returns a pointer into the array held by ai, indexed by player number, so changes made through
// it to love, patience and the counters last beyond the call.
struct ai_dip_intel *intel(struct ai_data *ai, const struct player *p)
{
  return &ai->diplomacy.player_intel[p->player_no];
}

enum diplstate_type ds(const struct player *a, const struct player *b)
{
  return pplayer_get_diplstate(a, b)->type;
}

// The value is a number, not just yes or no: callers test it against 0 and 1, subtract it from
// love and derive the war countdown from it.
int reason_to_cancel(const struct player *a, const struct player *b)
{
  return pplayer_get_diplstate(a, b)->has_reason_to_cancel;
}

// Gold sums are built in long long and narrowed here, so a huge worth sticks at the int limit
// instead of wrapping round to the opposite sign.
int clamp_int(long long v)
{
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Without the first test any two teamless players would count as team mates, and no war target
// could be found among them.
bool on_same_team(const struct player *a, const struct player *b)
{
  return a->team != NO_TEAM && a->team == b->team;
}

void remove_vision_to(struct player *pplayer, struct player *aplayer)
{
  if (gives_shared_vision(pplayer, aplayer)) {
    remove_shared_vision(pplayer, aplayer);
  }
}

/* The reaction to a concluded pact clause. */
void ai_treaty_react(struct player *pplayer, struct player *aplayer,
                     struct Clause *pclause)
{
  // The entry describes how aplayer stands to us. Here it only selects the wording for an
  // alliance; this function sends messages and changes no state.
  struct ai_dip_intel *adip = intel(ai_data_get(pplayer), aplayer);

  switch (pclause->type) {
  case CLAUSE_ALLIANCE:
    if (adip->is_allied_with_ally) {
      notify(aplayer, "*%s (AI)* Welcome into our alliance %s!", pplayer->name,
             aplayer->name);
    } else {
      notify(aplayer, "*%s (AI)* Yes, may we forever stand united, %s",
             pplayer->name, aplayer->name);
    }
    break;
  case CLAUSE_PEACE:
    notify(aplayer, "*%s (AI)* Yes, peace in our time!", pplayer->name);
    break;
  case CLAUSE_CEASEFIRE:
    notify(aplayer, "*%s (AI)* Agreed. No more hostilities, %s", pplayer->name,
           aplayer->name);
    break;
  default:
    break;
  }
}

/* Opens a meeting from first to second holding one clause given by
 * first. */
void ai_diplomacy_suggest(struct player *pplayer, struct player *aplayer,
                          enum clause_type what, int value)
{
  if (!could_meet_with_player(pplayer, aplayer)) {
    freelog(LOG_DEBUG, "%s tries to do diplomacy to %s without contact",
            pplayer->name, aplayer->name);
    return;
  }
  struct packet_diplomacy_info packet;

  // The first player is both the sender of the requests and the giver of the clause. A caller that
  // wants something from the other side therefore has to swap the two arguments.
  packet.plrno0 = pplayer->player_no;
  packet.plrno1 = aplayer->player_no;
  packet.plrno_from = pplayer->player_no;
  packet.clause_type = CLAUSE_LAST;
  packet.value = 0;
  // The meeting has to be opened before a clause can be put into it. The same packet serves both
  // requests, with the clause fields filled in between.
  handle_diplomacy_init(pplayer, &packet);
  packet.clause_type = what;
  packet.value = value;
  handle_diplomacy_create_clause(pplayer, &packet);
}

/* Proposes every advance one of the two lacks, then shared vision both
 * ways. */
void ai_share_techs(struct player *pplayer, struct player *aplayer)
{
  // An advance is proposed by whichever side knows it. One that both know, or neither knows, leads
  // to no proposal.
  for (int index = A_FIRST; index < game.num_tech_types; index++) {
    const bool ours = get_invention(pplayer, index) == TECH_KNOWN;
    const bool theirs = get_invention(aplayer, index) == TECH_KNOWN;

    if (!ours && theirs) {
      // The arguments are swapped because aplayer is the giver here, so the request also goes out
      // in that player's name.
      ai_diplomacy_suggest(aplayer, pplayer, CLAUSE_ADVANCE, index);
    } else if (ours && !theirs) {
      ai_diplomacy_suggest(pplayer, aplayer, CLAUSE_ADVANCE, index);
    }
  }
  if (!gives_shared_vision(pplayer, aplayer)) {
    ai_diplomacy_suggest(pplayer, aplayer, CLAUSE_VISION, 0);
  }
  if (!gives_shared_vision(aplayer, pplayer)) {
    ai_diplomacy_suggest(aplayer, pplayer, CLAUSE_VISION, 0);
  }
}

/* Breaks the pact with the target and sets the war timer. */
void ai_go_to_war(struct player *pplayer, struct ai_data *ai,
                  struct player *target)
{
  struct ai_dip_intel *adip = intel(ai, target);
  struct packet_generic_values packet;

  // Vision is withdrawn before the pact is cancelled, and the check at the end of the function
  // logs an error if it is still being given.
  remove_vision_to(pplayer, target);
  packet.id = target->player_no;
  packet.value1 = CLAUSE_LAST;
  packet.value2 = 0;
  handle_player_cancel_pact(pplayer, &packet);

  // The timer holds off the next choice of a target in ai_diplomacy_calculate. Bad love lengthens
  // it by a tenth: a love of -57 adds 5 to the random base.
  ai->diplomacy.timer = myrand(4) + 3;
  if (adip->love < 0) {
    ai->diplomacy.timer += -adip->love / 10;
  } else {
    // Love of 0 or more is dropped to -1, so whoever we attack counts as disliked from here on,
    // whatever the earlier feelings were.
    adip->love = -1;
  }
  if (gives_shared_vision(pplayer, target)) {
    freelog(LOG_ERROR,
            "%s still gives shared vision to %s after going to "
            "war",
            pplayer->name, target->name);
  }
}

// Walks the whole unit list of the player. The result is added to the war desire against that
// player, one point per unit found.
int count_flag_units(struct player *pplayer)
{
  int n = 0;

  unit_list_iterate(pplayer->units, punit) {
    if (unit_flag(punit, F_CITIES)) {
      n++;
    }
  } unit_list_iterate_end;
  return n;
}

// These are the types that pact_worth prices. ai_treaty_evaluate also uses the test to let a
// treaty between players at war be considered although it holds more than gifts.
bool is_peace_clause(enum clause_type type)
{
  return type == CLAUSE_CEASEFIRE || type == CLAUSE_PEACE
         || type == CLAUSE_ALLIANCE;
}

// Prices a pact at 0 or below, so a pact is never a gain that could pay for other clauses. The
// order of the tests matters: the vetoes come first, then the cases that are free whatever our
// love, then the veto on our war target, and last the price of missing love.
int pact_worth(struct player *pplayer, struct player *aplayer,
               enum clause_type type, struct ai_data *ai)
{
  struct ai_dip_intel *adip = intel(ai, aplayer);
  struct player *leader = ai->diplomacy.alliance_leader;
  const enum diplstate_type state = ds(pplayer, aplayer);

  // A leader other than ourselves decides for the alliance: while he is at war with aplayer, no
  // kind of pact is possible. The leader may be null, hence the first test.
  if (leader && leader != pplayer && pplayers_at_war(aplayer, leader)) {
    notify(aplayer,
           "*%s (AI)* %s leads our alliance. You must contact and "
           "make peace with him first.",
           pplayer->name, leader->name);
    return NOT_ACCEPTABLE;
  }
  // A ceasefire is let through here, so fighting can stop even while aplayer is allied with one of
  // our enemies; peace and alliance cannot be had until that alliance ends.
  if (adip->is_allied_with_enemy && type != CLAUSE_CEASEFIRE) {
    notify(aplayer, "*%s (AI)* First break alliance with %s, %s",
           pplayer->name, adip->is_allied_with_enemy->name, aplayer->name);
    return NOT_ACCEPTABLE;
  }
  // Bad reputation is overlooked while we pursue WIN_SPACE.
  if (aplayer->reputation < ai->diplomacy.acceptable_reputation
      && ai->diplomacy.strategy != WIN_SPACE) {
    notify(aplayer,
           "*%s (AI)* Begone scroundel, we all know that you "
           "cannot be trusted!",
           pplayer->name);
    return NOT_ACCEPTABLE;
  }
  // This relies on the numeric order of the diplstate_type values: a state numbered above the
  // requested pact is refused. Reordering that enum would change which requests pass.
  if ((type == CLAUSE_CEASEFIRE && state > DS_CEASEFIRE)
      || (type == CLAUSE_PEACE && state > DS_PEACE)) {
    notify(aplayer, "*%s (AI)* I will not let you go that easy, %s.",
           pplayer->name, aplayer->name);
    return NOT_ACCEPTABLE;
  }
  // For an ally of our ally the pact is free and love is not looked at, but the vetoes above have
  // already been applied.
  if (adip->is_allied_with_ally) {
    return 0;
  }
  // When the leader has a ceasefire with aplayer we follow him at no cost. This has to stand
  // before the test for our war target, which would otherwise refuse.
  if (leader && leader != pplayer && ds(aplayer, leader) == DS_CEASEFIRE
      && type == CLAUSE_CEASEFIRE) {
    notify(aplayer,
           "*%s (AI)* %s recommended that I give you a ceasefire. "
           "This is your lucky day.",
           pplayer->name, leader->name);
    // The planned war is called off together with its timer and countdown, so the next calculation
    // looks for a new target. Pricing a clause can thus change ai, even in a silent evaluation.
    if (ai->diplomacy.target == aplayer) {
      ai->diplomacy.target = nullptr;
      ai->diplomacy.timer = 0;
      ai->diplomacy.countdown = 0;
    }
    return 0;
  }
  // We do not make pacts with the player we plan to attack, however high our love, unless one of
  // the two free cases above applied.
  if (aplayer == ai->diplomacy.target) {
    return NOT_ACCEPTABLE;
  }
  int required;

  if (type == CLAUSE_PEACE) {
    // Pacts are climbed in steps: peace needs a state in which the two do not attack each other,
    // and an alliance needs peace. Each step has its own love requirement.
    if (!pplayers_non_attack(pplayer, aplayer)) {
      notify(aplayer, "*%s (AI)* Let us first cease hostilies, %s",
             pplayer->name, aplayer->name);
      return NOT_ACCEPTABLE;
    }
    required = ai->diplomacy.req_love_for_peace;
  } else if (type == CLAUSE_ALLIANCE) {
    if (!pplayers_in_peace(pplayer, aplayer)) {
      notify(aplayer, "*%s (AI)* Let us first make peace, %s", pplayer->name,
             aplayer->name);
      return NOT_ACCEPTABLE;
    }
    required = ai->diplomacy.req_love_for_alliance;
  } else {
    required = ai->diplomacy.req_love_for_ceasefire;
  }
  // With a love of 10 and 20 required, 10 points are missing and the price is -175. Love at or
  // above the requirement costs nothing.
  return greed(adip->love - required);
}

// Returns the worth as seen by pplayer: positive for a gain, negative for a cost. The same clause
// is priced differently depending on whether pplayer gives or receives it.
int clause_worth(struct player *pplayer, struct player *aplayer,
                 struct Clause *pclause, struct ai_data *ai)
{
  const bool give = pplayer == pclause->from;
  const bool allied = pplayers_allied(pplayer, aplayer);

  switch (pclause->type) {
  case CLAUSE_ADVANCE: {
    const int tech = pclause->value;
    long long worth = 0;

    // The number comes from the clause and is used as an index into the technology tables further
    // on, so it is checked before anything else.
    if (tech < A_FIRST || tech >= game.num_tech_types) {
      return NOT_ACCEPTABLE;
    }
    if (allied) {
      return 0;
    }
    if (give) {
      worth -= ai_goldequiv_tech(aplayer, tech);
      // Allies of the receiver are expected to get the advance too, so each living one that lacks
      // it adds half its worth to our price. A dangerous one rules the gift out altogether. An
      // advance worth 600 to aplayer and 400 to one such ally is priced at -800.
      players_iterate(eplayer) {
        if (eplayer == aplayer || eplayer == pplayer || !eplayer->is_alive
            || get_invention(eplayer, tech) == TECH_KNOWN
            || !pplayers_allied(aplayer, eplayer)) {
          continue;
        }
        if (is_player_dangerous(pplayer, eplayer)) {
          return NOT_ACCEPTABLE;
        }
        worth -= ai_goldequiv_tech(eplayer, tech) / 2;
      } players_iterate_end;
      return clamp_int(worth);
    }
    // An advance we already have brings nothing, so it cannot be used to balance what the other
    // side asks for.
    if (get_invention(pplayer, tech) == TECH_KNOWN) {
      return 0;
    }
    worth += ai_goldequiv_tech(pplayer, tech);
    // Our own allies may gain from the advance as well, but count at a quarter. Worth 600 to us
    // and 400 to one ally that lacks it, it is priced at 700.
    players_iterate(eplayer) {
      if (eplayer == aplayer || eplayer == pplayer || !eplayer->is_alive
          || get_invention(eplayer, tech) == TECH_KNOWN
          || !pplayers_allied(pplayer, eplayer)) {
        continue;
      }
      worth += ai_goldequiv_tech(eplayer, tech) / 4;
    } players_iterate_end;
    return clamp_int(worth);
  }
  case CLAUSE_GOLD:
    /* Gold that the giver does not hold, or a negative amount, is never
     * taken as a gain nor paid. */
    if (pclause->value < 0 || !pclause->from
        || pclause->from->economic.gold < pclause->value) {
      return NOT_ACCEPTABLE;
    }
    return give ? -pclause->value : pclause->value;
  case CLAUSE_MAP:
    if (!give || allied) {
      return 0;
    }
    // The map costs 75 for each of our cities, and three times that outside peace: with 4 cities,
    // -300 in peace and -900 otherwise.
    return -75 * city_list_size(&pplayer->cities)
           * (pplayers_in_peace(pplayer, aplayer) ? 1 : 3);
  case CLAUSE_SEAMAP:
    if (!give || allied) {
      return 0;
    }
    return -25 * city_list_size(&aplayer->cities);
  case CLAUSE_CITY: {
    // The search covers the giver's own cities, so the number of a city held by somebody else, or
    // a clause without a giver, yields null.
    struct city *offer =
        pclause->from ? player_find_city_by_id(pclause->from, pclause->value)
                      : nullptr;

    if (!offer) {
      notify(aplayer, "*%s (AI)* You don't have the offered city!",
             pplayer->name);
      return 0;
    }
    if (!give) {
      return city_gold_worth(offer);
    }
    // A city with the palace is not for sale at any price.
    if (city_got_building(offer, B_PALACE)) {
      return NOT_ACCEPTABLE;
    }
    // Our cities go for 15 times their worth, multiplied in long long before clamping. The
    // original owner pays half: a city worth 200 is priced at -3000, or -1500 for that player.
    int worth = clamp_int(-15LL * city_gold_worth(offer));

    if (offer->original == aplayer->player_no) {
      worth /= 2;
    }
    return worth;
  }
  case CLAUSE_CEASEFIRE:
  case CLAUSE_PEACE:
  case CLAUSE_ALLIANCE:
    return pact_worth(pplayer, aplayer, pclause->type, ai);
  case CLAUSE_VISION:
    // Receiving vision counts as nothing and allies get ours for free; with anybody else, giving
    // it is ruled out.
    if (!give || allied) {
      return 0;
    }
    return NOT_ACCEPTABLE;
  default:
    /* A type we do not know is refused. */
    freelog(LOG_ERROR, "Unknown clause type %d in advdiplomacy",
            static_cast<int>(pclause->type));
    return NOT_ACCEPTABLE;
  }
}

} // namespace

int greed(int missing_love)
{
  if (missing_love >= 0) {
    return 0;
  }
  /* The first 5 points cost 10 each, the next 5 cost 25, the next 10
   * cost 50, the next 20 cost 100, the next 30 cost 250. */
  static constexpr int band_size[] = {5, 5, 10, 20, 30};
  static constexpr int band_cost[] = {10, 25, 50, 100, 250};
  // The negative of INT_MIN does not fit in an int, so the comparison is made in long long and
  // that one value is capped at INT_MAX.
  int missing = -static_cast<long long>(missing_love) > INT_MAX
                    ? INT_MAX
                    : -missing_love;
  int sum = 0;

  // Missing love is used up band by band, each dearer than the last. For -12 the sum is 5*10 +
  // 5*25 + 2*50 = 275, so the result is -275. The bands cover 70 points, and the result does not
  // go below -10175.
  for (int i = 0; i < 5 && missing > 0; i++) {
    const int points = std::min(missing, band_size[i]);

    sum += points * band_cost[i];
    missing -= points;
  }
  return -sum;
}

int ai_goldequiv_tech(struct player *pplayer, int tech)
{
  const enum tech_state state = get_invention(pplayer, tech);

  if (state == TECH_KNOWN) {
    return 0;
  }
  // The research effort counts three times and our want for the advance by a third; 3LL makes the
  // sum long long. With 300 bulbs and a want of 90 this gives 930.
  long long worth = 3LL * total_bulbs_required_for_goal(pplayer, tech)
                    + pplayer->ai.tech_want[tech] / 3;

  // An advance that can be researched right away is worth half, since we could soon have it
  // ourselves: the 930 above become 465.
  if (state == TECH_REACHABLE) {
    worth /= 2;
  }
  return clamp_int(worth);
}

int ai_goldequiv_clause(struct player *pplayer, struct player *aplayer,
                        struct Clause *pclause, struct ai_data *ai,
                        bool verbose)
{
  // The flag is shared by all messages in this file, so it is set for this one evaluation and put
  // back to true afterwards. Left false, it would silence the messages of ai_diplomacy_actions
  // too.
  diplomacy_verbose = verbose;
  const int worth = clause_worth(pplayer, aplayer, pclause, ai);

  diplomacy_verbose = true;
  return worth;
}

// Sums the clauses from the point of view of pplayer and accepts at a balance of 0 or more.
// Messages are on, so a clause we refuse is explained to the other player. A refused treaty is
// left open without an answer.
void ai_treaty_evaluate(struct player *pplayer, struct player *aplayer,
                        struct Treaty *ptreaty)
{
  if (!pplayer || !aplayer || !ptreaty) {
    return;
  }
  if (is_barbarian(pplayer)) {
    freelog(LOG_ERROR, "Barbarian %s asked to evaluate a treaty",
            pplayer->name);
    return;
  }
  struct ai_data *ai = ai_data_get(pplayer);
  long long total_balance = 0;
  bool only_gifts = true;
  bool has_treaty = false;

  clause_list_iterate(ptreaty->clauses, pclause) {
    total_balance += ai_goldequiv_clause(pplayer, aplayer, pclause, ai, true);
    if (is_peace_clause(pclause->type)) {
      has_treaty = true;
    }
    // An advance counts as a gift only while it is beside our plans: neither the goal, nor a step
    // towards it, nor what we are researching now.
    const bool gift_kind =
        pclause->type == CLAUSE_GOLD || pclause->type == CLAUSE_MAP
        || pclause->type == CLAUSE_SEAMAP || pclause->type == CLAUSE_VISION
        || (pclause->type == CLAUSE_ADVANCE
            && pclause->value != pplayer->ai.tech_goal
            && pclause->value != pplayer->research.researching
            && !is_tech_a_req_for_goal(pplayer, pclause->value,
                                       pplayer->ai.tech_goal));

    if (!gift_kind) {
      only_gifts = false;
    }
  } clause_list_iterate_end;

  // In wartime a treaty without a pact is considered only if it holds nothing but gifts. A city,
  // or the advance we are researching, is therefore not traded with an enemy, however good the
  // balance.
  if (pplayers_at_war(pplayer, aplayer) && !has_treaty && !only_gifts) {
    return;
  }
  // We may be either party of the treaty, so our own accept flag has to be picked by comparing
  // with plr0.
  const bool accepted =
      ptreaty->plr0 == pplayer ? ptreaty->accept0 : ptreaty->accept1;

  /* The accept request toggles: ask only while we have not accepted. */
  if (total_balance >= 0 && !accepted) {
    struct packet_diplomacy_info packet;

    packet.plrno0 = ptreaty->plr0->player_no;
    packet.plrno1 = ptreaty->plr1->player_no;
    packet.plrno_from = pplayer->player_no;
    packet.clause_type = CLAUSE_LAST;
    packet.value = 0;
    handle_diplomacy_accept_treaty(pplayer, &packet);
  }
}

void ai_treaty_accepted(struct player *pplayer, struct player *aplayer,
                        struct Treaty *ptreaty)
{
  if (!pplayer || !aplayer || !ptreaty || is_barbarian(pplayer)) {
    return;
  }
  struct ai_data *ai = ai_data_get(pplayer);
  long long total_balance = 0;
  bool gift = true;

  clause_list_iterate(ptreaty->clauses, pclause) {
    // The clauses are priced again after the agreement, since no balance is kept from
    // ai_treaty_evaluate.
    const int balance =
        ai_goldequiv_clause(pplayer, aplayer, pclause, ai, true);

    total_balance += balance;
    // One clause with a cost to us makes the whole treaty a trade, which earns no love even when
    // the balance is in our favour.
    gift = gift && balance >= 0;
    ai_treaty_react(pplayer, aplayer, pclause);
    // A new ally cannot stay our war target.
    if (pclause->type == CLAUSE_ALLIANCE && ai->diplomacy.target == aplayer) {
      ai->diplomacy.target = nullptr;
    }
  } clause_list_iterate_end;

  if (total_balance > 0 && gift) {
    struct ai_dip_intel *adip = intel(ai, aplayer);
    // The gift is measured against our size: with 5 cities a balance of 1000 gives 1000 / 251 = 3
    // points of love. The added 1 keeps the divisor above zero when we have no cities, and
    // love_incr * 150 caps the gain.
    const long long i = std::min<long long>(
        total_balance / (city_list_size(&pplayer->cities) * 50 + 1),
        ai->diplomacy.love_incr * 150);

    adip->love = clamp_int(adip->love + i);
    PLAYER_LOG(LOG_DEBUG, pplayer, ai, "%s's gift to %s increased love by %d",
               aplayer->name, pplayer->name, static_cast<int>(i));
  }
}

// Adds up points for what aplayer owns, lowers them for the friends at aplayer's side and finally
// discounts them by distance. The entry's distance must be current; ai_diplomacy_calculate
// refreshes it before calling.
int ai_war_desire(struct player *pplayer, struct player *aplayer,
                  struct ai_data *ai)
{
  long long want = 0;

  city_list_iterate(aplayer->cities, acity) {
    // A city counts 1, and 2 when its size is above 8.
    want++;
    if (acity->size > 8) {
      want++;
    }
  } city_list_iterate_end;
  city_list_iterate(pplayer->cities, pcity) {
    // Units with F_CITIES in production at home lower the desire by one each, while such units in
    // the target's hands raise it below.
    if (pcity->is_building_unit
        && unit_type_flag(pcity->currently_building, F_CITIES)) {
      want--;
    }
  } city_list_iterate_end;
  want += count_flag_units(aplayer);
  // Only a lead of aplayer in techs counts; being ahead ourselves does not lower the desire.
  want += std::max(0, aplayer->research.techs_researched
                          - pplayer->research.techs_researched);
  if (aplayer->spaceship.state != SSHIP_NONE) {
    want += city_list_size(&aplayer->cities);
  }
  // The leader of the space race overrides everything summed so far, and distance is not applied.
  // The call also switches our strategy, which ai_diplomacy_calculate reads after its loop to
  // shorten the countdown.
  if (aplayer == ai->diplomacy.spacerace_leader) {
    ai->diplomacy.strategy = WIN_CAPITAL;
    return 100000;
  }
  // Living allies of aplayer that have given us no reason to cancel hold us back, the more so the
  // closer our pact with them. The cuts apply one after another: a want of 70 drops to 63 for a
  // ceasefire, then to 42 for an alliance. Small wants may lose nothing because the division
  // truncates.
  players_iterate(eplayer) {
    if (eplayer == pplayer || !eplayer->is_alive
        || reason_to_cancel(pplayer, eplayer) != 0
        || !pplayers_allied(aplayer, eplayer)) {
      continue;
    }
    switch (ds(pplayer, eplayer)) {
    case DS_CEASEFIRE:
      want -= want / 10;
      break;
    case DS_NEUTRAL:
      want -= want / 7;
      break;
    case DS_PEACE:
      want -= want / 5;
      break;
    case DS_ALLIANCE:
      want -= want / 3;
      break;
    default:
      break;
    }
  } players_iterate_end;
  const int love = intel(ai, aplayer)->love;

  if (love < 0) {
    want += love * (want / 100);
  }
  return amortize(clamp_int(want), intel(ai, aplayer)->distance);
}

// Runs in two parts. Love, strategy and countdown are updated on each call, while the choice of a
// war target waits until the timer has run out. ai_diplomacy_actions then acts on the results.
void ai_diplomacy_calculate(struct player *pplayer, struct ai_data *ai)
{
  if (!pplayer->ai.control) {
    freelog(LOG_ERROR,
            "Diplomacy of %s computed, who is not under "
            "computer control",
            pplayer->name);
    return;
  }
  if (!pplayer->is_alive) {
    return;
  }
  const int love_incr = ai->diplomacy.love_incr;

  /* Love. */
  players_iterate(aplayer) {
    if (aplayer == pplayer || !aplayer->is_alive) {
      continue;
    }
    struct ai_dip_intel *adip = intel(ai, aplayer);
    const int reason = reason_to_cancel(pplayer, aplayer);

    // The provocation is taken off before the cases below. Outside war, with a love of 50, a
    // reason of 2 and a love_incr of 5, love goes to 48, is halved to 24 and ends at 19 before the
    // decay.
    adip->love -= reason;
    // Love grows only for players who have a pact with us, have not provoked us, keep clear of our
    // enemies and allies' wars, and have not exhausted our patience as an ally.
    if ((pplayers_non_attack(pplayer, aplayer)
         || pplayers_allied(pplayer, aplayer))
        && reason == 0 && !adip->is_allied_with_enemy
        && !adip->at_war_with_ally && adip->ally_patience >= 0) {
      adip->love += love_incr;
      PLAYER_LOG(LOG_DEBUG, pplayer, ai, "Increased love for %s (now %d)",
                 aplayer->name, adip->love);
    } else if (ds(pplayer, aplayer) == DS_WAR) {
      adip->love -= love_incr;
      PLAYER_LOG(LOG_DEBUG, pplayer, ai, "Reduced love for %s (now %d) ",
                 aplayer->name, adip->love);
    } else if (reason != 0) {
      if (adip->love > 0) {
        PLAYER_LOG(LOG_DEBUG, pplayer, ai,
                   "Provoked by %s! Love halved (was %d)", aplayer->name,
                   adip->love);
        adip->love /= 2;
      }
      adip->love -= love_incr;
    }
    // Love drifts back towards 0 from both sides: with a coefficient of 10, 200 becomes 180 and
    // -200 becomes -180. Small values can stay as they are because the division truncates.
    adip->love -= adip->love * ai->diplomacy.love_coeff / 100;
  } players_iterate_end;

  /* Can we win by space race? */
  struct player *target = ai->diplomacy.target;

  if (target && !target->is_alive) {
    PLAYER_LOG(LOG_DEBUG, pplayer, ai, "Target player %s is dead! Victory!",
               target->name);
    // A timer of 0 lets this same call go on to choose the next target.
    ai->diplomacy.timer = 0;
    ai->diplomacy.countdown = 0;
    ai->diplomacy.target = nullptr;
    if (ai->diplomacy.strategy == WIN_CAPITAL) {
      ai->diplomacy.strategy = WIN_OPEN;
    }
  }
  if (ai->diplomacy.spacerace_leader == pplayer) {
    PLAYER_LOG(LOG_DEBUG, pplayer, ai, "%s going for space race victory!",
               pplayer->name);
    ai->diplomacy.strategy = WIN_SPACE;
  } else if (ai->diplomacy.strategy == WIN_SPACE) {
    ai->diplomacy.strategy = WIN_OPEN;
  }

  // The countdown has to run before the return below, as the target is normally kept while the
  // timer is still running.
  if (ai->diplomacy.countdown > 0) {
    ai->diplomacy.countdown--;
  }
  // The timer is lowered even at 0 or below, and then each call re-evaluates. It is set again when
  // a different target is chosen or when we go to war.
  if (ai->diplomacy.timer-- > 0) {
    return;
  }

  /* Re-evaluate the war target. */
  players_iterate(aplayer) {
    intel(ai, aplayer)->distance = player_distance_to_player(pplayer, aplayer);
  } players_iterate_end;

  struct player *leader = ai->diplomacy.alliance_leader;
  struct player *best = nullptr;
  int best_desire = 0;

  players_iterate(aplayer) {
    struct ai_dip_intel *adip = intel(ai, aplayer);

    // Left out are players we cannot or must not attack: the dead, the unmet, team mates and
    // allies, plus friends of our allies unless we lead, and those to whom our leader has granted
    // a ceasefire.
    if (aplayer == pplayer || !aplayer->is_alive
        || ds(pplayer, aplayer) == DS_NO_CONTACT
        || on_same_team(pplayer, aplayer) || pplayers_allied(pplayer, aplayer)
        || (adip->is_allied_with_ally && leader != pplayer)
        || (leader && leader != pplayer
            && ds(aplayer, leader) == DS_CEASEFIRE)) {
      continue;
    }
    // While we pursue the space race, only a player at war with one of our allies is worth a war.
    if (ai->diplomacy.strategy == WIN_SPACE && !adip->at_war_with_ally) {
      continue;
    }
    int desire = ai_war_desire(pplayer, aplayer, ai);

    // A pact that forbids attacks halves the desire but does not rule the player out.
    if (pplayers_non_attack(pplayer, aplayer)) {
      desire /= 2;
    }
    PLAYER_LOG(LOG_DEBUG, pplayer, ai, "Against %s we have war desire %d ",
               aplayer->name, desire);
    // The desire must be above 0 to count, and on a tie the player met first is kept.
    if (desire > best_desire) {
      best_desire = desire;
      best = aplayer;
    }
  } players_iterate_end;

  if (!best) {
    PLAYER_LOG(LOG_DEBUG, pplayer, ai, "Found no target.");
    ai->diplomacy.target = nullptr;
    return;
  }
  // If the same target comes out again, its running countdown is left alone; restarting it here
  // would keep putting the war off.
  if (ai->diplomacy.target != best) {
    PLAYER_LOG(LOG_DEBUG, pplayer, ai, "Setting target to %s", best->name);
    ai->diplomacy.target = best;
    if (ai->diplomacy.strategy == WIN_CAPITAL) {
      ai->diplomacy.countdown = 1;
    } else {
      const int reason = reason_to_cancel(pplayer, best);

      // Going for the capital leaves a countdown of 1. Otherwise a strong reason sets it: 3 gives
      // 2 and 2 gives 1, while 0 or 1 gives the full 6.
      ai->diplomacy.countdown = reason > 1 ? reason - 1 : 6;
    }
    // The timer is at least 6 longer than the countdown, so war can break out before the target is
    // reconsidered.
    ai->diplomacy.timer = myrand(6) + ai->diplomacy.countdown + 6;
    players_iterate(aplayer) {
      // Patience starts afresh, so allies are asked for help against the new target from the first
      // message on.
      intel(ai, aplayer)->ally_patience = 0;
    } players_iterate_end;
  }
}

namespace {

/* Our state with P: ask for the next pact when it is worth it. */
void ai_propose_pact(struct player *pplayer, struct ai_data *ai,
                     struct player *aplayer, struct ai_dip_intel *adip,
                     enum clause_type type)
{
  struct player *target = ai->diplomacy.target;
  // Each kind of pact has its own counter, so a recent request for peace does not hold back one
  // for an alliance.
  std::int8_t *asked = type == CLAUSE_PEACE ? &adip->asked_about_peace
                       : type == CLAUSE_ALLIANCE
                           ? &adip->asked_about_alliance
                           : &adip->asked_about_ceasefire;
  struct Clause clause;

  clause.type = type;
  clause.from = pplayer;
  clause.value = 0;
  // The clause is priced silently, as a refusal here is our own decision and not an answer to
  // aplayer. Without a target nothing is proposed, since the messages name one. A human player is
  // not asked again until the counter has run down.
  if (ai_goldequiv_clause(pplayer, aplayer, &clause, ai, false) < 0 || !target
      || (!aplayer->ai.control && *asked != 0)) {
    return;
  }
  ai_diplomacy_suggest(pplayer, aplayer, type, 0);
  // Computer players can be asked again at the next opportunity; a human is left alone for 12, 13
  // or 9 countdown steps depending on the pact.
  if (aplayer->ai.control) {
    *asked = 0;
  } else {
    *asked = type == CLAUSE_PEACE ? 12 : type == CLAUSE_ALLIANCE ? 13 : 9;
  }
  switch (type) {
  case CLAUSE_PEACE:
    notify(aplayer,
           "*%s (AI)* Greetings neighbour, may we suggest a joint "
           "campaign against %s?",
           pplayer->name, target->name);
    break;
  case CLAUSE_ALLIANCE:
    notify(aplayer,
           "*%s (AI)* Greetings friend, may we suggest a joint "
           "campaign against %s?",
           pplayer->name, target->name);
    break;
  default:
    notify(aplayer,
           "*%s (AI)* %s is threatening us both, may we suggest a "
           "cessation of hostilities?",
           pplayer->name, target->name);
    break;
  }
}

void count_down(std::int8_t *counter)
{
  // Stopping at 0 matters, because the callers take 0 to mean that the waiting time is over.
  if (*counter > 0) {
    (*counter)--;
  }
}

void ai_ally_actions(struct player *pplayer, struct ai_data *ai,
                     struct player *aplayer, struct ai_dip_intel *adip)
{
  struct player *target = ai->diplomacy.target;

  if (!target) {
    adip->ally_patience = 0;
    return;
  }
  // Team mates always get our advances. Other allies get them while we are not at war with the
  // target ourselves, or once they have joined the war, and their patience count starts over.
  if (on_same_team(pplayer, aplayer) || !pplayers_at_war(pplayer, target)
      || pplayers_at_war(aplayer, target)) {
    ai_share_techs(pplayer, aplayer);
    adip->ally_patience = 0;
    return;
  }
  PLAYER_LOG(LOG_DEBUG, pplayer, ai,
             "Ally %s not at war with enemy %s (patience %d, %s %s)",
             aplayer->name, target->name, adip->ally_patience,
             adip->at_war_with_ally ? "war_with_ally" : "",
             adip->is_allied_with_ally ? "allied_with_ally" : "");
  // The switch uses the value before the decrement, so 0, -1 and -2 follow on successive visits: a
  // request, a reminder, then the end of the alliance. At -3 and below nothing is said. Negative
  // patience also stops love from growing in ai_diplomacy_calculate.
  switch (adip->ally_patience--) {
  case 0:
    notify(aplayer,
           "*%s (AI)* Greetings our most trustworthy ally, we call "
           "upon you to destroy our enemy, %s",
           pplayer->name, target->name);
    break;
  case -1:
    notify(aplayer,
           "*%s (AI)* Greetings ally, I see you have not yet made "
           "war with our enemy, %s. Why do I need to remind you of your "
           "promises?",
           pplayer->name, target->name);
    break;
  case -2: {
    notify(aplayer,
           "*%s (AI)* Dishonoured one, we made a pact of alliance, "
           "and yet you remain at peace with our mortal enemy, %s! This is "
           "unacceptable, our alliance is no more!",
           pplayer->name, target->name);
    PLAYER_LOG(LOG_DEBUG, pplayer, ai, "breaking useless alliance with %s",
               aplayer->name);
    struct packet_generic_values packet;

    packet.id = aplayer->player_no;
    packet.value1 = CLAUSE_ALLIANCE;
    packet.value2 = 0;
    handle_player_cancel_pact(pplayer, &packet);
    // Positive love shrinks to a quarter, 40 to 10, while dislike is left as it was.
    if (adip->love > 0) {
      adip->love /= 4;
    }
    // Shared vision was given to an ally, so it goes when the alliance does.
    remove_vision_to(pplayer, aplayer);
    break;
  }
  default:
    break;
  }
}

} // namespace

// Acts on what ai_diplomacy_calculate prepared. Wars come before proposals, so the last loop
// already sees the pacts as they stand after the wars of this turn.
void ai_diplomacy_actions(struct player *pplayer)
{
  if (!pplayer->ai.control) {
    freelog(LOG_ERROR,
            "Diplomacy actions of %s, who is not under computer "
            "control",
            pplayer->name);
    return;
  }
  if (!pplayer->is_alive) {
    return;
  }
  struct ai_data *ai = ai_data_get(pplayer);
  struct player *target = ai->diplomacy.target;

  /* Revenge. */
  players_iterate(aplayer) {
    if (aplayer == pplayer || !aplayer->is_alive) {
      continue;
    }
    struct ai_dip_intel *adip = intel(ai, aplayer);

    // Revenge needs all three: a bad reputation, negative love and a reason above 1. It does not
    // wait for the countdown or the chosen target.
    if (aplayer->reputation < ai->diplomacy.acceptable_reputation
        && adip->love < 0 && reason_to_cancel(pplayer, aplayer) > 1) {
      PLAYER_LOG(LOG_DEBUG, pplayer, ai, "Declaring war on %s in revenge",
                 aplayer->name);
      notify(aplayer,
             "*%s (AI)* I will NOT accept such behaviour! This "
             "means WAR!",
             pplayer->name);
      ai_go_to_war(pplayer, ai, aplayer);
    }
  } players_iterate_end;

  /* Space race. */
  if (ai->diplomacy.strategy != WIN_SPACE) {
    players_iterate(aplayer) {
      if (aplayer == pplayer || !aplayer->is_alive
          || on_same_team(pplayer, aplayer)
          || aplayer->spaceship.state == SSHIP_NONE) {
        continue;
      }
      struct ai_dip_intel *adip = intel(ai, aplayer);

      if (aplayer->spaceship.state == SSHIP_STARTED
          && adip->warned_about_space == 0) {
        // The counter keeps the warning from being repeated each turn; the last loop of this
        // function counts it down.
        adip->warned_about_space = static_cast<std::int8_t>(10 + myrand(6));
        notify(aplayer,
               "*%s (AI)* Your attempt to unilaterally dominate "
               "outer space is highly offensive.",
               pplayer->name);
        notify(aplayer,
               "*%s (AI)* If you do not stop constructing your "
               "spaceship, I may be forced to take action!",
               pplayer->name);
      }
      if (aplayer->spaceship.state == SSHIP_LAUNCHED
          && aplayer == ai->diplomacy.spacerace_leader) {
        // An ally who leads the race and has launched loses the alliance and our vision. Love of
        // -100000 then rules out proposals of a pact for a long time, since it decays by a
        // percentage.
        if (pplayers_allied(pplayer, aplayer)) {
          notify(aplayer,
                 "*%s (AI)* Your attempt to conquer space for "
                 "yourself alone betray your true intentions, and I will "
                 "have no more of our alliance!",
                 pplayer->name);
          struct packet_generic_values packet;

          packet.id = aplayer->player_no;
          packet.value1 = CLAUSE_ALLIANCE;
          packet.value2 = 0;
          handle_player_cancel_pact(pplayer, &packet);
          remove_vision_to(pplayer, aplayer);
          adip->love = -100000;
        }
        /* A new target is chosen next turn. */
        ai->diplomacy.timer = 0;
      }
    } players_iterate_end;
  }

  /* War on the target. */
  if (target && target->is_alive) {
    if (pplayers_at_war(pplayer, target)) {
      // The war is already on, so nothing is left to wait for.
      ai->diplomacy.countdown = 0;
    } else if (ai->diplomacy.countdown <= 0) {
      struct ai_dip_intel *adip = intel(ai, target);

      if (pplayers_allied(pplayer, target)) {
        PLAYER_LOG(LOG_ERROR, pplayer, ai,
                   "Went to war against %s, who is an ally!", target->name);
      }
      // The branches choose the parting words by cause: a provocation, plain dislike, or neither.
      // The war itself follows in all three cases.
      if (reason_to_cancel(pplayer, target) > 0) {
        notify(target,
               "*%s (AI)* Your despicable actions will not go "
               "unpunished!",
               pplayer->name);
      } else if (adip->love < 0) {
        notify(target,
               "*%s (AI)* Finally I get around to you! Did you "
               "really think you could get away with your crimes?",
               pplayer->name);
      } else {
        notify(target, "*%s (AI)* Peace in ... some other time",
               pplayer->name);
      }
      ai_go_to_war(pplayer, ai, target);
    }
  }

  /* Our allies' enemies. */
  players_iterate(aplayer) {
    if (aplayer == pplayer || !aplayer->is_alive) {
      continue;
    }
    struct ai_dip_intel *adip = intel(ai, aplayer);

    // Attackers of our allies are attacked in turn, unless they are also allied with one of our
    // allies, which would set us against our own side.
    if (adip->at_war_with_ally && !adip->is_allied_with_ally
        && !pplayers_at_war(pplayer, aplayer)) {
      notify(aplayer,
             "*%s (AI)* Your aggression against my allies was "
             "your your last mistake!",
             pplayer->name);
      ai_go_to_war(pplayer, ai, aplayer);
    }
  } players_iterate_end;

  /* Proposals. */
  players_iterate(aplayer) {
    struct ai_dip_intel *adip = intel(ai, aplayer);

    // This stands before the filter below so that the war target, which the filter skips, loses
    // our vision too.
    if (pplayers_at_war(pplayer, aplayer)) {
      remove_vision_to(pplayer, aplayer);
    }
    // The counters below run only for players who pass this test, so they stand still while no
    // meeting is possible.
    if (is_barbarian(aplayer) || aplayer == pplayer || aplayer == target
        || !aplayer->is_alive || !could_meet_with_player(pplayer, aplayer)
        || adip->at_war_with_ally) {
      continue;
    }
    count_down(&adip->asked_about_peace);
    count_down(&adip->asked_about_alliance);
    count_down(&adip->asked_about_ceasefire);
    count_down(&adip->warned_about_space);
    count_down(&adip->spam);
    // While this counter runs, the player gets neither proposals nor calls for help, but the other
    // counters have already moved on.
    if (adip->spam > 0) {
      continue;
    }
    // Only humans need a pause between approaches, and it is longer for allies: at least 6 turns
    // against 3. It is set even when nothing ends up being said.
    if (!aplayer->ai.control) {
      adip->spam = static_cast<std::int8_t>(
          pplayers_allied(pplayer, aplayer) ? 6 + myrand(8) : 3 + myrand(4));
    }
    // The current state decides the next step up: war or no contact leads to a ceasefire,
    // ceasefire or neutrality to peace, and peace to an alliance.
    switch (ds(pplayer, aplayer)) {
    case DS_ALLIANCE:
      ai_ally_actions(pplayer, ai, aplayer, adip);
      break;
    case DS_NEUTRAL:
    case DS_CEASEFIRE:
      ai_propose_pact(pplayer, ai, aplayer, adip, CLAUSE_PEACE);
      break;
    case DS_PEACE:
      ai_propose_pact(pplayer, ai, aplayer, adip, CLAUSE_ALLIANCE);
      break;
    case DS_WAR:
    case DS_NO_CONTACT:
      ai_propose_pact(pplayer, ai, aplayer, adip, CLAUSE_CEASEFIRE);
      break;
    default:
      freelog(LOG_ERROR, "Unknown pact type %d",
              static_cast<int>(ds(pplayer, aplayer)));
      break;
    }
  } players_iterate_end;
}
