/*
 * aispace: spaceship part placement of the computer players.
 *
 * Every placement goes through handle_spaceship_action.  Each loop stops
 * as soon as a request changes nothing, so a refused request can never
 * make the loop spin.
 */
#include "aispace.h"

#include "government.h"
#include "log.h"
#include "packets.h"
#include "player.h"
#include "spacerace.h"
#include "spaceship.h"

namespace {

// Places built but unplaced spaceship parts in three passes: modules, then components, then
// structurals. Each pass compares the placed counts in the player's ship with the built counts,
// picks the next part and sends one request through send_place. The ship is then read again to see
// whether the request took effect, so the ship passed in must be the one the handler changes for
// that player. Modules and components come first because structural_target uses their counts to
// decide which structurals are needed.
void send_place(struct player *pplayer, int action, int num)
{
  struct packet_spaceship_action packet;

  packet.action = action;
  packet.num = num;
  handle_spaceship_action(pplayer, &packet);
}

/* The kind of the next module, from the placed counts. */
int next_module_action(int h, int l, int s, bool nice)
{
  if (h == 0) {
    return SSHIP_ACT_PLACE_HABITATION;
  }
  if (l == 0) {
    return SSHIP_ACT_PLACE_LIFE_SUPPORT;
  }
  if (s == 0) {
    return SSHIP_ACT_PLACE_SOLAR_PANELS;
  }
  // From 1/1/1 (habitation, life support, solar) a government that is not nice gets 2/1/1, 2/1/2,
  // then 2/2/2. A nice one gets 1/1/2, 1/2/2, then 2/2/2. Both return to balance after three
  // modules.
  if (h < l && 2 * s > h + l) {
    return SSHIP_ACT_PLACE_HABITATION;
  }
  if (2 * s < h + l) {
    return SSHIP_ACT_PLACE_SOLAR_PANELS;
  }
  if (l < h) {
    return SSHIP_ACT_PLACE_LIFE_SUPPORT;
  }
  if (!nice) {
    return SSHIP_ACT_PLACE_HABITATION;
  }
  // Reached only when 2 * s equals h + l, as in 1/3/2; the unequal cases have returned above.
  if (l > h) {
    return SSHIP_ACT_PLACE_SOLAR_PANELS;
  }
  return 2 * s > h + l ? SSHIP_ACT_PLACE_LIFE_SUPPORT
                       : SSHIP_ACT_PLACE_SOLAR_PANELS;
}

int modules_placed(const struct player_spaceship *ship)
{
  return ship->habitation + ship->life_support + ship->solar_panels;
}

/* The structural position the next structural should fill, or -1. */
int structural_target(const struct player_spaceship *ship)
{
  const int kinds[3] = {ship->habitation, ship->life_support,
                        ship->solar_panels};

  // The first module of each kind gets its support before any component or further module does.
  for (int i = 0; i < 3; i++) {
    const int req = modules_info[i].required;

    if (kinds[i] > 0 && !ship->structure[req]) {
      return req;
    }
  }
  // Even component numbers are fuel and odd ones propulsion, in pairs: number 5 is the third
  // propulsion unit and matters once propulsion is at least 3.
  for (int i = 0; i < NUM_SS_COMPONENTS; i++) {
    const int count = i % 2 == 0 ? ship->fuel : ship->propulsion;
    const int req = components_info[i].required;

    if (i / 2 < count && !ship->structure[req]) {
      return req;
    }
  }
  // Module numbers cycle through the three kinds: number 7 is the third life support, since 7 / 3
  // is 2 and 7 % 3 is 1.
  for (int i = 0; i < NUM_SS_MODULES; i++) {
    const int req = modules_info[i].required;

    if (i / 3 < kinds[i % 3] && !ship->structure[req]) {
      return req;
    }
  }
  for (int i = 0; i < NUM_SS_STRUCTURALS; i++) {
    if (!ship->structure[i]) {
      return i;
    }
  }
  return -1;
}

} // namespace

bool ai_spaceship_autoplace(struct player *pplayer,
                            struct player_spaceship *ship)
{
  const bool nice = government_has_hint(get_gov_pplayer(pplayer), G_IS_NICE);
  bool retval = false;

  while (modules_placed(ship) < ship->modules) {
    const int h = ship->habitation;
    const int l = ship->life_support;
    const int s = ship->solar_panels;
    const int action = next_module_action(h, l, s, nice);
    const int placed = action == SSHIP_ACT_PLACE_HABITATION     ? h
                       : action == SSHIP_ACT_PLACE_LIFE_SUPPORT ? l
                                                                : s;
    // Modules are numbered from 1 within their kind, while structurals are sent by their index
    // from 0.
    const int num = placed + 1;

    if (num > NUM_SS_MODULES / 3) {
      freelog(LOG_ERROR, "%s: no room for another spaceship module",
              pplayer->name);
      break;
    }
    send_place(pplayer, action, num);
    if (modules_placed(ship) == h + l + s) {
      break;
    }
    retval = true;
  }

  while (ship->fuel + ship->propulsion < ship->components) {
    const int before = ship->fuel + ship->propulsion;

    // A tie goes to fuel, so three components end as two fuel and one propulsion.
    if (ship->fuel > ship->propulsion) {
      send_place(pplayer, SSHIP_ACT_PLACE_PROPULSION, ship->propulsion + 1);
    } else {
      send_place(pplayer, SSHIP_ACT_PLACE_FUEL, ship->fuel + 1);
    }
    if (ship->fuel + ship->propulsion == before) {
      break;
    }
    retval = true;
  }

  while (num_spaceship_structurals_placed(ship) < ship->structurals) {
    // Taken before the root is placed, so a refusal right after a new root is noticed one round
    // later.
    const int before = num_spaceship_structurals_placed(ship);

    if (!ship->structure[0]) {
      /* The root goes first, in the same round. */
      send_place(pplayer, SSHIP_ACT_PLACE_STRUCTURAL, 0);
      if (!ship->structure[0]) {
        break;
      }
      retval = true;
      // The root may have used up the last built structural.
      if (num_spaceship_structurals_placed(ship) >= ship->structurals) {
        break;
      }
    }
    int req = structural_target(ship);

    if (req < 0 || ship->structure[req]) {
      freelog(LOG_ERROR, "%s: no free spaceship structural position",
              pplayer->name);
      break;
    }
    /* Grow from what is already placed. */
    while (req > 0 && !ship->structure[structurals_info[req].required]) {
      // Steps back to the prerequisite; the walk can end at 0 because the root is in place by now.
      // The target is chosen afresh next round.
      req = structurals_info[req].required;
    }
    send_place(pplayer, SSHIP_ACT_PLACE_STRUCTURAL, req);
    if (num_spaceship_structurals_placed(ship) == before) {
      break;
    }
    retval = true;
  }
  return retval;
}
