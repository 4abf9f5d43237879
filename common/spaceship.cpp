#include "spaceship.h"

/* A spine of eight structurals from the nose (0) backwards, a rib above
 * and below each spine piece, and four outer ribs on each side that carry
 * the modules. */
const struct sship_part_info structurals_info[NUM_SS_STRUCTURALS] = {
    {28, 12, -1}, {24, 12, 0},  {20, 12, 1},  {16, 12, 2},  /* spine */
    {12, 12, 3},  {8, 12, 4},   {4, 12, 5},   {0, 12, 6},
    {28, 8, 0},   {24, 8, 1},   {20, 8, 2},   {16, 8, 3},   /* upper ribs */
    {12, 8, 4},   {8, 8, 5},    {4, 8, 6},    {0, 8, 7},
    {28, 16, 0},  {24, 16, 1},  {20, 16, 2},  {16, 16, 3},  /* lower ribs */
    {12, 16, 4},  {8, 16, 5},   {4, 16, 6},   {0, 16, 7},
    {24, 4, 9},   {20, 4, 10},  {16, 4, 11},  {12, 4, 12},  /* outer, top */
    {24, 20, 17}, {20, 20, 18}, {16, 20, 19}, {12, 20, 20}, /* outer, bottom */
};

/* Fuel and propulsion pairs behind the ribs, front to back. */
const struct sship_part_info components_info[NUM_SS_COMPONENTS] = {
    {26, 6, 8},   {26, 14, 16}, {22, 6, 9},   {22, 14, 17},
    {18, 6, 10},  {18, 14, 18}, {14, 6, 11},  {14, 14, 19},
    {10, 6, 12},  {10, 14, 20}, {6, 6, 13},   {6, 14, 21},
    {2, 6, 14},   {2, 14, 22},  {-2, 6, 15},  {-2, 14, 23},
};

/* Habitation on the top ribs, life support on the bottom ones, solar
 * panels on the spine's far end. */
const struct sship_part_info modules_info[NUM_SS_MODULES] = {
    {24, 0, 24}, {24, 24, 28}, {8, 0, 13},
    {20, 0, 25}, {20, 24, 29}, {4, 0, 14},
    {16, 0, 26}, {16, 24, 30}, {8, 24, 21},
    {12, 0, 27}, {12, 24, 31}, {4, 24, 22},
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
