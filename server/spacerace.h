/*
 * spacerace: the derived figures of a spaceship, placing its parts and
 * launching it on the player's request, the spaceship packet, the loss of
 * a ship with its capital, and the arrival that ends the game.
 */
#pragma once

#include "connection.h"
#include "packets.h"

struct player;
struct player_spaceship;

/* What num of packet_spaceship_action means for each action. */
enum spaceship_action_type {
  SSHIP_ACT_LAUNCH = 0,
  SSHIP_ACT_PLACE_STRUCTURAL = 1, /* num: the structural slot */
  SSHIP_ACT_PLACE_FUEL = 2,       /* num: the new count of that kind */
  SSHIP_ACT_PLACE_PROPULSION = 3,
  SSHIP_ACT_PLACE_HABITATION = 4,
  SSHIP_ACT_PLACE_LIFE_SUPPORT = 5,
  SSHIP_ACT_PLACE_SOLAR_PANELS = 6
};

/* Mass, population, the rates and the travel time from the placed parts
 * that stand on placed structurals. */
void spaceship_calc_derived(struct player_spaceship *ship);

/* A placing or launch request of the player. */
void handle_spaceship_action(struct player *pplayer,
                             struct packet_spaceship_action *packet);
void handle_spaceship_launch(struct player *pplayer);

/* The spaceship of src (every player when none) to dest (all game
 * connections when none). */
void send_spaceship_info(struct player *src, struct conn_list *dest);

/* The player's capital fell: its ship is gone. */
void spaceship_lost(struct player *pplayer);

/* Once a turn after the year has advanced: the first ship to arrive wins
 * and ends the game. */
void check_spaceship_arrivals(void);

/* The ship is lost with the capital: everyone is told, and the ship goes
 * back to none with all its parts. */
void spaceship_lost(struct player *pplayer);
