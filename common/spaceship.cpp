#include "spaceship.h"

/* The frame: a spine along row 6 from the rear rib (column 4) to the
 * bow, crossed at column 7 by a mast that carries the modules on both
 * sides; the components hang behind the rear rib, a fuel and a
 * propulsion component on each of its rows.  The six heavy structurals
 * (0 to 5) with 6 to 9 already carry one part of every kind. */
const struct sship_part_info structurals_info[NUM_SS_STRUCTURALS] = {
    {30, 26, -1}, /* cell 7,6: the root */
    {30, 22, 0},  /* 7,5 */
    {26, 26, 0},  /* 6,6 */
    {30, 18, 1},  /* 7,4 */
    {22, 26, 2},  /* 5,6 */
    {30, 14, 3},  /* 7,3 */
    {18, 26, 4},  /* 4,6 */
    {30, 10, 5},  /* 7,2 */
    {30, 6, 7},   /* 7,1 */
    {34, 26, 0},  /* 8,6 */
    {30, 30, 0},  /* 7,7 */
    {30, 34, 10}, /* 7,8 */
    {18, 22, 6},  /* 4,5 */
    {18, 30, 6},  /* 4,7 */
    {38, 26, 9},  /* 9,6 */
    {30, 2, 8},   /* 7,0 */
    {30, 38, 11}, /* 7,9 */
    {18, 18, 12}, /* 4,4 */
    {18, 34, 13}, /* 4,8 */
    {42, 26, 14}, /* 10,6 */
    {30, 42, 16}, /* 7,10 */
    {18, 14, 17}, /* 4,3 */
    {18, 38, 18}, /* 4,9 */
    {46, 26, 19}, /* 11,6 */
    {30, 46, 20}, /* 7,11 */
    {18, 10, 21}, /* 4,2 */
    {30, 50, 24}, /* 7,12 */
    {50, 26, 23}, /* 12,6 */
    {18, 6, 25},  /* 4,1 */
    {18, 42, 22}, /* 4,10 */
    {30, 54, 26}, /* 7,13 */
    {54, 26, 27}, /* 13,6 */
};

/* Fuel in column 3, propulsion in column 2, a pair per row of the rear
 * rib from the spine outwards: rows 6, 5, 7, 4, 8, 3, 9, 2. */
const struct sship_part_info components_info[NUM_SS_COMPONENTS] = {
    {14, 26, 6},  {10, 26, 6},  {14, 22, 12}, {10, 22, 12},
    {14, 30, 13}, {10, 30, 13}, {14, 18, 17}, {10, 18, 17},
    {14, 34, 18}, {10, 34, 18}, {14, 14, 21}, {10, 14, 21},
    {14, 38, 22}, {10, 38, 22}, {14, 10, 25}, {10, 10, 25},
};

/* A habitation, life support and solar panel module each side of the
 * mast, above and below the spine (cells 5..6 and 8..9). */
const struct sship_part_info modules_info[NUM_SS_MODULES] = {
    {12, 10, 1},  {12, 6, 5},   {12, 2, 8},   /* above, aft */
    {18, 10, 3},  {18, 6, 7},   {18, 2, 15},  /* above, fore */
    {12, 16, 10}, {12, 20, 16}, {12, 24, 24}, /* below, aft */
    {18, 16, 11}, {18, 20, 20}, {18, 24, 26}, /* below, fore */
};

void spaceship_init(struct player_spaceship *ship)
{
  ship->structurals = 0;
  ship->components = 0;
  ship->modules = 0;
  for (bool &placed : ship->structure) {
    placed = false;
  }
  ship->fuel = 0;
  ship->propulsion = 0;
  ship->habitation = 0;
  ship->life_support = 0;
  ship->solar_panels = 0;
  ship->state = SSHIP_NONE;
  ship->launch_year = 9999;
  ship->population = 0;
  ship->mass = 0;
  ship->support_rate = 0.0;
  ship->energy_rate = 0.0;
  ship->success_rate = 0.0;
  ship->travel_time = 0.0;
}

int num_spaceship_structurals_placed(const struct player_spaceship *ship)
{
  int count = 0;

  for (bool placed : ship->structure) {
    if (placed) {
      count++;
    }
  }
  return count;
}
