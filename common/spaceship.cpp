#include "spaceship.h"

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
