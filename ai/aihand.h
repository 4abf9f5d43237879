/*
 * aihand: the turn driver of the computer players and the decisions made
 * once per player and turn: tax rates, government and spaceship launch.
 */
#pragma once

struct player;

/* Start of the player's turn: the danger to each of its cities, then all
 * of its units. */
void ai_do_first_activities(struct player *pplayer);
/* End of the player's turn: government, tax rates, cities, research,
 * spaceship, in this order. */
void ai_do_last_activities(struct player *pplayer);

/* The government wants and goal of the player's data (part of the
 * per-turn rebuild). */
void ai_best_government(struct player *pplayer);

/* Switches to the government of the goal when it differs. */
void ai_manage_government(struct player *pplayer);
/* Luxury 0; as much science as the government allows, then more tax
 * while the income is negative or the treasury below the reserve. */
void ai_manage_taxes(struct player *pplayer);
/* Places the parts built and launches a complete ship. */
void ai_manage_spaceship(struct player *pplayer);

/* Refreshes every city of the player (trade partners too); used after
 * every change of rates. */
void ai_player_cities_refresh(struct player *pplayer);
