/* The spaceship record that every player slot carries. */
#pragma once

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

/* Where a part sits on the ship's frame and which structural it stands
 * on (-1: none; only structural 0, the root, stands on nothing).
 *
 * Positions are the part's centre in quarter units of its own sprite, for
 * a picture seven module sprites wide and high: a structural or component
 * sprite is half a module sprite each way, so the frame is a grid of
 * 14 x 14 cells of which a structural or component covers one and a
 * module two by two.  No two parts overlap.  Every structural stands on
 * one listed before it.  Component slot 2i is the i-th fuel component and
 * 2i + 1 the i-th propulsion component; module slot 3i the i-th
 * habitation, 3i + 1 life support and 3i + 2 solar panel module. */
struct sship_part_info {
  int x, y;
  int required;
};

extern const struct sship_part_info structurals_info[NUM_SS_STRUCTURALS];
extern const struct sship_part_info components_info[NUM_SS_COMPONENTS];
extern const struct sship_part_info modules_info[NUM_SS_MODULES];

void spaceship_init(struct player_spaceship *ship);
int num_spaceship_structurals_placed(const struct player_spaceship *ship);
