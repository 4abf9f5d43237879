/*
 * plrhand: tax rates, government and revolution.  A player divides its
 * trade between tax, luxury and science within its government's highest
 * rate, and changes government through a revolution: some turns of
 * anarchy, after which it asks for the new government.
 */
#include "notify.h"
#include "plrhand.h"

#include "cityturn.h"
#include "game.h"
#include "gamelog.h"
#include "government.h"
#include "log.h"
#include "nation.h"
#include "player.h"
#include "rand.h"
#include "srv_main.h"

namespace {

/* Game-log levels of the government entries. */
constexpr int GAMELOG_RATES = 30;
constexpr int GAMELOG_GOVERNMENT = 2;

const char *nation_plural(const struct player *pplayer)
{
  return get_nation_name_plural(pplayer->nation);
}

void gamelog_rates(const struct player *pplayer)
{
  gamelog(GAMELOG_RATES, "RATE CHANGE: %s %i %i %i", nation_plural(pplayer),
          pplayer->economic.tax, pplayer->economic.luxury,
          pplayer->economic.science);
}

/* A rate a client may ask for: rates move in steps of 10, which the rate
 * limit of a government change relies on. */
bool is_valid_rate(int rate)
{
  // The range is tested as well as the step, since -10 and 110 are multiples of 10 too.
  return rate >= 0 && rate <= 100 && rate % 10 == 0;
}

} // namespace

void handle_player_rates(struct player *pplayer,
                         struct packet_player_request *preq)
{
  if (server_state != RUN_GAME_STATE) {
    freelog(LOG_ERROR, "received player_rates packet from %s before start",
            pplayer->name);
    notify_player(pplayer, "Game: Cannot change rates before game start.");
    return;
  }

  // Bad rates are dropped without a message. The sum is reached only when all three rates are
  // within 0 to 100, so it cannot overflow. A request of 40, 30 and 30 passes; 50, 30 and 30 makes
  // 110 and is dropped.
  if (!is_valid_rate(preq->tax) || !is_valid_rate(preq->luxury)
      || !is_valid_rate(preq->science)
      || preq->tax + preq->luxury + preq->science != 100) {
    return;
  }

  const int maxrate = get_government_max_rate(pplayer->government);
  const char *exceeded = nullptr;

  // The first rate above the limit is the one named. With a limit of 60, a request of 70, 30 and 0
  // is refused for its tax rate, and the old rates stay.
  if (preq->tax > maxrate) {
    exceeded = "Tax";
  } else if (preq->luxury > maxrate) {
    exceeded = "Luxury";
  } else if (preq->science > maxrate) {
    exceeded = "Science";
  }
  if (exceeded) {
    notify_player(pplayer, "Game: %s rate exceeds the max rate for %s.",
                  exceeded, get_government_name(pplayer->government));
    return;
  }

  // The three rates are stored only after every test has passed, so they still add up to 100.
  pplayer->economic.tax = preq->tax;
  pplayer->economic.luxury = preq->luxury;
  pplayer->economic.science = preq->science;
  gamelog_rates(pplayer);

  // The object lives to the end of the function, so its buffering spans both the city refresh and
  // the player packet.
  const buffered_list_output buffered(&pplayer->connections);
  global_city_refresh(pplayer);
  send_player_info(pplayer, pplayer);
}

void handle_player_revolution(struct player *pplayer)
{
  // The range 1 to 5 matches the count drawn below.
  if (pplayer->revolution > 0 && pplayer->revolution <= 5
      && pplayer->government == game.government_when_anarchy) {
    /* The revolution is under way already. */
    return;
  }

  // myrand(5) gives 0 to 4, so the count is 1 to 5. update_revolution lowers it, and
  // handle_player_government accepts a choice once it is 0.
  pplayer->revolution = 1 + static_cast<int>(myrand(5));
  pplayer->government = game.government_when_anarchy;
  notify_player_ex(pplayer, -1, -1, E_REVOLT_START,
                   "Game: The %s have incited a revolt!",
                   nation_plural(pplayer));
  gamelog(GAMELOG_GOVERNMENT, "The %s revolt!", nation_plural(pplayer));

  // The limit depends on the government, so this follows the switch to anarchy, and it precedes
  // the refresh so that the cities are worked out with the adjusted rates.
  check_player_government_rates(pplayer);
  global_city_refresh(pplayer);

  // With such a wonder the wait is dropped: the player is in anarchy with a count of 0 and may
  // name a government at once. The packet sent afterwards then shows no revolution running.
  if (player_owns_active_govchange_wonder(pplayer)) {
    pplayer->revolution = 0;
  }
  send_player_info(pplayer, pplayer);
}

void handle_player_government(struct player *pplayer,
                              struct packet_player_request *preq)
{
  const int gov = preq->government;

  // A choice needs anarchy and a finished countdown. The range of gov, a number from the client,
  // is tested before can_change_to_government is asked about it.
  if (pplayer->government != game.government_when_anarchy
      || pplayer->revolution != 0 || gov < 0 || gov >= game.government_count
      || !can_change_to_government(pplayer, gov)) {
    return;
  }

  pplayer->government = gov;
  notify_player(pplayer, "Game: %s now governs the %s as a %s.", pplayer->name,
                nation_plural(pplayer), get_government_name(gov));
  gamelog(GAMELOG_GOVERNMENT, "%s form a %s", nation_plural(pplayer),
          get_government_name(gov));

  // The computer player's rates are not redistributed here; they only go through the limit check
  // below.
  if (!pplayer->ai.control) {
    /* Science first, then tax, up to the new highest rate; luxury keeps
     * the rest. */
    struct player_economic *economic = &pplayer->economic;
    const int maxrate = get_government_max_rate(gov);

    // With luxury 30 and a limit of 60, science becomes 60, tax 10, and luxury stays 30. With
    // luxury 100, science and tax become 0 and luxury stays 100, which is left to
    // check_player_government_rates to limit.
    economic->science = MIN(100 - economic->luxury, maxrate);
    // Tax is computed from the new science and the old luxury, so the order of these three lines
    // matters.
    economic->tax = MIN(100 - economic->science - economic->luxury, maxrate);
    economic->luxury = 100 - economic->science - economic->tax;
  }

  check_player_government_rates(pplayer);
  global_city_refresh(pplayer);
  send_player_info(pplayer, pplayer);
}

void update_revolution(struct player *pplayer)
{
  // The count stops at 0, and the government is left alone: the player stays in anarchy until a
  // new government is asked for.
  if (pplayer->revolution > 0) {
    pplayer->revolution--;
  }
}

void check_player_government_rates(struct player *pplayer)
{
  // A copy, not a pointer, because the limiting below changes the rates in place and the old
  // values are needed for the comparison.
  const struct player_economic old = pplayer->economic;
  const char *govname = get_government_name(pplayer->government);
  bool changed = false;

  player_limit_to_government_rates(pplayer);

  if (pplayer->economic.tax != old.tax) {
    changed = true;
    notify_player(pplayer,
                  "Game: Tax rate exceeded the max rate for %s; adjusted.",
                  govname);
  }
  // Each rate is compared on its own, so one call can send up to three messages.
  if (pplayer->economic.science != old.science) {
    changed = true;
    notify_player(pplayer,
                  "Game: Science rate exceeded the max rate for %s; adjusted.",
                  govname);
  }
  if (pplayer->economic.luxury != old.luxury) {
    changed = true;
    notify_player(pplayer,
                  "Game: Luxury rate exceeded the max rate for %s; adjusted.",
                  govname);
  }
  // However many rates changed, the game log gets a single entry with the final three, and none
  // when nothing changed.
  if (changed) {
    gamelog_rates(pplayer);
  }
}
