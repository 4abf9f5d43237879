/*
 * spacerace: spaceships from placing the parts to the arrival.
 */
#include "spacerace.h"

#include <algorithm>

#include "events.h"
#include "game.h"
#include "gamelog.h"
#include "log.h"
#include "nation.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "shared.h"
#include "spaceship.h"
#include "srv_main.h"

namespace {

// Keeps each player's spaceship figures in step with the parts placed on it, and takes the ship
// from building to launch, loss or arrival. A placing request is checked against the parts built
// and the limits, then the mass, rates and travel time are computed anew and the ship is sent to
// the clients. A launch relies on these stored figures, so they must be current by then. The
// arrival check looks only at launched ships, and the winner ends the game through server_state.
constexpr int MAX_FUEL = NUM_SS_COMPONENTS / 2;
// Fuel takes the even component slots and propulsion the odd ones, so each kind may fill half of
// them. The limit keeps 2 * i and 2 * i + 1 inside components_info.
constexpr int MAX_PROPULSION = NUM_SS_COMPONENTS / 2;
// Module slots repeat in the order habitation, life support, solar panels, so each kind gets a
// third of them and 3 * i + 2 stays inside modules_info.
constexpr int MAX_MODULES_OF_KIND = NUM_SS_MODULES / 3;

/* The exact arrival year and the year it counts from (truncated toward
 * zero, so -34.1 counts only from -34). */
double arrival_exact(const struct player_spaceship *ship)
{
  // The fraction is kept because it decides between ships that arrive in the same year.
  return ship->launch_year + ship->travel_time;
}

int arrival_year(const struct player_spaceship *ship)
{
  return static_cast<int>(arrival_exact(ship));
}

/* How many of the first count parts of a kind stand on placed
 * structurals; slot(i) is the i-th part's slot in table. */
template <typename Slot>
int working(const struct player_spaceship *ship, int count,
            const struct sship_part_info *table, Slot slot)
{
  int n = 0;

  for (int i = 0; i < count; i++) {
    // A part whose required structural is missing is skipped, not lost: it counts as soon as that
    // structural is placed and the figures are computed again.
    if (ship->structure[table[slot(i)].required]) {
      n++;
    }
  }
  return n;
}

/* A request to place the next part of a kind: num must be the new count;
 * nothing happens otherwise.  FALSE when refused. */
bool place_counted(struct player *pplayer, int *count, int num, int placed,
                   int built, int max, const char *none_left, const char *full)
{
  // Accepting only the next count gives a repeated request no effect: with 3 placed, another
  // request for 3 is refused, and so is one for 5.
  if (num != *count + 1) {
    return false;
  }
  // placed and built cover the whole group (both component kinds, or all three module kinds),
  // while max below limits a single kind.
  if (placed >= built) {
    notify_player(pplayer, "%s", none_left);
    return false;
  }
  if (num > max) {
    notify_player(pplayer, "%s", full);
    return false;
  }
  *count = num;
  return true;
}

/* The parts placed by count: fuel and propulsion components, and the
 * three kinds of modules. */
struct counted_part {
  int action;
  // A pointer to member, so one constant table serves every player's ship; it is applied as
  // ship->*count.
  int player_spaceship::*count;
  // Chooses the stock the part is taken from: ship->components when true, ship->modules when
  // false.
  bool component;
  int max;
  const char *full;
};

constexpr struct counted_part counted_parts[] = {
    {SSHIP_ACT_PLACE_FUEL, &player_spaceship::fuel, true, MAX_FUEL,
     "Game: Your spaceship already has the maximum number of Fuel "
     "Components!"},
    {SSHIP_ACT_PLACE_PROPULSION, &player_spaceship::propulsion, true,
     MAX_PROPULSION,
     "Game: Your spaceship already has the maximum number of Propulsion "
     "Components!"},
    {SSHIP_ACT_PLACE_HABITATION, &player_spaceship::habitation, false,
     MAX_MODULES_OF_KIND,
     "Game: Your spaceship already has the maximum number of Habitation "
     "Modules!"},
    {SSHIP_ACT_PLACE_LIFE_SUPPORT, &player_spaceship::life_support, false,
     MAX_MODULES_OF_KIND,
     "Game: Your spaceship already has the maximum number of Life Support "
     "Modules!"},
    {SSHIP_ACT_PLACE_SOLAR_PANELS, &player_spaceship::solar_panels, false,
     MAX_MODULES_OF_KIND,
     "Game: Your spaceship already has the maximum number of Solar Panel "
     "Modules!"},
};

void package_spaceship(struct packet_spaceship_info *packet,
                       const struct player *pplayer)
{
  const struct player_spaceship *ship = &pplayer->spaceship;

  packet->player_num = pplayer->player_no;
  packet->sship_state = ship->state;
  packet->structurals = ship->structurals;
  packet->components = ship->components;
  packet->modules = ship->modules;
  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    // The structurals travel as text, one character per slot, so the packet's array needs room for
    // NUM_SS_STRUCTURALS characters and the closing zero.
    packet->structure[i] = ship->structure[i] ? '1' : '0';
  }
  packet->structure[NUM_SS_STRUCTURALS] = '\0';
  packet->fuel = ship->fuel;
  packet->propulsion = ship->propulsion;
  packet->habitation = ship->habitation;
  packet->life_support = ship->life_support;
  packet->solar_panels = ship->solar_panels;
  packet->launch_year = ship->launch_year;
  packet->population = ship->population;
  packet->mass = ship->mass;
  /* The rates travel in single precision. */
  packet->support_rate = static_cast<float>(ship->support_rate);
  packet->energy_rate = static_cast<float>(ship->energy_rate);
  packet->success_rate = static_cast<float>(ship->success_rate);
  packet->travel_time = static_cast<float>(ship->travel_time);
}

} // namespace

void spaceship_calc_derived(struct player_spaceship *ship)
{
  qv_assert(ship->structurals <= NUM_SS_STRUCTURALS);
  qv_assert(ship->components <= NUM_SS_COMPONENTS);
  qv_assert(ship->modules <= NUM_SS_MODULES);

  // Everything is summed up from zero, so repeated calls give the same result, and a rate whose
  // condition below fails stays 0.
  ship->mass = 0;
  ship->population = 0;
  ship->support_rate = ship->energy_rate = ship->success_rate =
      ship->travel_time = 0.0;

  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    if (ship->structure[i]) {
      // The first six slots weigh 200 each and the rest 100: slots 0 to 7 placed give 6 * 200 + 2
      // * 100 = 1400.
      ship->mass += i < 6 ? 200 : 100;
    }
  }

  const int fuel =
      working(ship, ship->fuel, components_info, [](int i) { return 2 * i; });
  const int propulsion = working(ship, ship->propulsion, components_info,
                                 [](int i) { return 2 * i + 1; });
  const int habitation = working(ship, ship->habitation, modules_info,
                                 [](int i) { return 3 * i; });
  const int life_support = working(ship, ship->life_support, modules_info,
                                   [](int i) { return 3 * i + 1; });
  const int solar_panels = working(ship, ship->solar_panels, modules_info,
                                   [](int i) { return 3 * i + 2; });

  // Parts that do not work weigh nothing. One working part of each of the five kinds adds 1600 * 2
  // + 400 * 3 = 4400.
  ship->mass += 1600 * (habitation + life_support)
                + 400 * (fuel + propulsion + solar_panels);
  ship->population = 10000 * habitation;
  if (habitation > 0) {
    // Not capped here: 2 life supports for 1 habitation give 2.0. The cap is applied only in the
    // success rate.
    ship->support_rate = life_support / static_cast<double>(habitation);
  }
  if (habitation + life_support > 0) {
    // One solar panel module powers two other modules: 1 panel for 1 habitation and 1 life support
    // gives 1.0.
    ship->energy_rate =
        2.0 * solar_panels / static_cast<double>(habitation + life_support);
  }
  if (fuel > 0 && propulsion > 0) {
    // Each rate is capped before multiplying, so a surplus of one cannot make up for a lack of the
    // other: support 2.0 and energy 0.5 give 0.5.
    ship->success_rate =
        std::min(ship->support_rate, 1.0) * std::min(ship->energy_rate, 1.0);
  }
  // Only pairs of fuel and propulsion give thrust, and the 20 keeps the divisor above zero without
  // a pair. A mass of 5600 with one pair takes 5600 / 220, about 25.5 years.
  ship->travel_time = ship->mass / (200.0 * std::min(fuel, propulsion) + 20.0);
}

void handle_spaceship_action(struct player *pplayer,
                             struct packet_spaceship_action *packet)
{
  struct player_spaceship *ship = &pplayer->spaceship;
  const int num = packet->num;
  bool placed = false;

  if (ship->state == SSHIP_NONE) {
    notify_player(pplayer, "Game: Spaceship action received, but you don't "
                           "have a spaceship!");
    return;
  }
  // Handled before the state check below, because handle_spaceship_launch has its own checks and
  // messages for a ship already launched.
  if (packet->action == SSHIP_ACT_LAUNCH) {
    handle_spaceship_launch(pplayer);
    return;
  }
  if (ship->state >= SSHIP_LAUNCHED) {
    notify_player(pplayer, "Game: You can't modify your spaceship after "
                           "launch!");
    return;
  }

  // These count every placed part, working or not, since a part without its structural has still
  // been taken from the stock.
  const int components = ship->fuel + ship->propulsion;
  const int modules =
      ship->habitation + ship->life_support + ship->solar_panels;

  switch (packet->action) {
  case SSHIP_ACT_PLACE_STRUCTURAL:
    // num comes from the request and is used as an index, so its range is tested before
    // structure[num] is read.
    if (num < 0 || num >= NUM_SS_STRUCTURALS || ship->structure[num]) {
      return;
    }
    if (num_spaceship_structurals_placed(ship) >= ship->structurals) {
      notify_player(pplayer, "Game: You don't have any unplaced Space "
                             "Structurals!");
      return;
    }
    // Slot 0 is the start of the ship and needs no other; the rest can only be added onto a
    // structural already placed.
    if (num != 0 && !ship->structure[structurals_info[num].required]) {
      notify_player(pplayer, "Game: That Space Structural would not be "
                             "connected!");
      return;
    }
    ship->structure[num] = true;
    placed = true;
    break;
  default: {
    const struct counted_part *part = nullptr;

    for (const struct counted_part &c : counted_parts) {
      if (c.action == packet->action) {
        part = &c;
      }
    }
    if (!part) {
      freelog(LOG_ERROR, "Received unknown spaceship action %d from %s",
              packet->action, pplayer->name);
      return;
    }
    placed = part->component
                 ? place_counted(pplayer, &(ship->*part->count), num,
                                 components, ship->components, part->max,
                                 "Game: You don't have any unplaced Space "
                                 "Components!",
                                 part->full)
                 : place_counted(pplayer, &(ship->*part->count), num, modules,
                                 ship->modules, part->max,
                                 "Game: You don't have any unplaced Space "
                                 "Modules!",
                                 part->full);
    break;
  }
  }

  if (placed) {
    // Must come before sending, because the packet copies the stored figures.
    spaceship_calc_derived(ship);
    send_spaceship_info(pplayer, nullptr);
  }
}

void handle_spaceship_launch(struct player *pplayer)
{
  struct player_spaceship *ship = &pplayer->spaceship;

  if (!find_palace(pplayer)) {
    notify_player(pplayer, "Game: You need to have a capital in order to "
                           "launch your spaceship.");
    return;
  }
  if (ship->state >= SSHIP_LAUNCHED) {
    notify_player(pplayer, "Game: Your spaceship is already launched!");
    return;
  }
  // A success rate of 0 covers a ship without a working fuel and propulsion pair, and one lacking
  // habitation, life support or solar panels.
  if (ship->state != SSHIP_STARTED || ship->success_rate == 0.0) {
    notify_player(pplayer, "Game: Your spaceship can't be launched yet!");
    return;
  }

  ship->state = SSHIP_LAUNCHED;
  // The arrival is counted from this year, so it is set together with the state that
  // check_spaceship_arrivals looks for.
  ship->launch_year = game.year;
  notify_player_ex(
      nullptr, -1, -1, E_SPACESHIP,
      "Game: The %s have launched a spaceship!  It is "
      "estimated to arrive on Alpha Centauri in %s.",
      get_nation_name_plural(pplayer->nation),
      textyear(ship->launch_year + static_cast<int>(ship->travel_time)));
  send_spaceship_info(pplayer, nullptr);
}

void send_spaceship_info(struct player *src, struct conn_list *dest)
{
  if (!dest) {
    dest = &game.game_connections;
  }
  players_iterate(pplayer) {
    if (src && pplayer != src) {
      continue;
    }
    struct packet_spaceship_info info;

    package_spaceship(&info, pplayer);
    lsend_packet_spaceship_info(dest, &info);
  } players_iterate_end;
}

void spaceship_lost(struct player *pplayer)
{
  notify_player_ex(nullptr, -1, -1, E_SPACESHIP,
                   "Game: Without guidance from the capital, the %s "
                   "spaceship is lost!",
                   get_nation_name(pplayer->nation));
  // The reset comes before the send, so that the clients receive the emptied ship.
  spaceship_init(&pplayer->spaceship);
  send_spaceship_info(pplayer, nullptr);
}

void check_spaceship_arrivals(void)
{
  struct player *winner = nullptr;
  double best = 0.0;

  shuffled_players_iterate(pplayer) {
    const struct player_spaceship *ship = &pplayer->spaceship;

    // Whole years decide who has arrived, exact times who was first: ships due at 1910.6 and
    // 1910.2 both count in 1910, and the second wins.
    if (ship->state != SSHIP_LAUNCHED || game.year < arrival_year(ship)) {
      continue;
    }
    /* Of equal arrivals the first in the shuffled order wins. */
    if (!winner || arrival_exact(ship) < best) {
      winner = pplayer;
      best = arrival_exact(ship);
    }
  } shuffled_players_iterate_end;

  if (!winner) {
    return;
  }
  // Only the winner's state changes; other ships that are due stay launched.
  winner->spaceship.state = SSHIP_ARRIVED;
  server_state = GAME_OVER_STATE;
  notify_player_ex(nullptr, -1, -1, E_SPACESHIP,
                   "Game: The %s spaceship has arrived at Alpha Centauri.",
                   get_nation_name(winner->nation));
  gamelog(1, "The %s spaceship has arrived at Alpha Centauri.",
          get_nation_name(winner->nation));
  gamelog(GAMELOG_END_TAG, "SINGLEWINNER %s", winner->name);
}
