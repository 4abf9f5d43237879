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

/* Where a part sits in the ship's picture (in quarter sprite units) and
 * the structural it stands on (-1: none, only structural 0). */
struct sship_part_info {
  int x, y;
  int required;
};

/* The fixed layout of every ship.  Component 2i is the i-th fuel part and
 * 2i + 1 the i-th propulsion part; module 3i, 3i + 1 and 3i + 2 are the
 * i-th habitation, life support and solar panel module. */
extern const struct sship_part_info structurals_info[NUM_SS_STRUCTURALS];
extern const struct sship_part_info components_info[NUM_SS_COMPONENTS];
extern const struct sship_part_info modules_info[NUM_SS_MODULES];

void spaceship_init(struct player_spaceship *ship);
int num_spaceship_structurals_placed(const struct player_spaceship *ship);

#endif /* ZYR_SPACESHIP_H */
