/* The spaceship record that every player slot carries. */
#ifndef ZYR_SPACESHIP_H
#define ZYR_SPACESHIP_H

#define NUM_SS_STRUCTURALS 32
#define NUM_SS_COMPONENTS 16
#define NUM_SS_MODULES 12

enum spaceship_state : int {
  SSHIP_NONE = 0,
  SSHIP_STARTED = 1,
  SSHIP_LAUNCHED = 2,
  SSHIP_ARRIVED = 3
};

struct player_spaceship {
  int structurals;
  int components;
  int modules;
  bool structure[NUM_SS_STRUCTURALS];
  int fuel;
  int propulsion;
  int habitation;
  int life_support;
  int solar_panels;
  enum spaceship_state state;
  int launch_year;
  int population;
  int mass;
  double support_rate;
  double energy_rate;
  double success_rate;
  double travel_time;
};

void spaceship_init(struct player_spaceship *ship);
int num_spaceship_structurals_placed(const struct player_spaceship *ship);

#endif /* ZYR_SPACESHIP_H */
