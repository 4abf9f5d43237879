/*
 * mapgen_start: continent numbers, the island records that share the
 * start positions out among the continents, and the start positions.
 */
#pragma once

#include <vector>

/* One record per continent number. */
struct isledata {
  int goodies;  /* resources within city reach of the continent */
  int starters; /* players that may still start on it */
};

/* Made by generators 2 to 4 (256 records) or by setup_isledata (one per
 * continent number, 0 included); freed by create_start_positions.  Empty
 * means that no island records exist. */
extern std::vector<struct isledata> islands;

/* Numbers every land mass, the poles first when a generator made them;
 * sets map.num_continents.  Called after generation when the generator
 * numbered nothing, after a map was loaded and after land masses split or
 * joined. */
void assign_continent_numbers(void);

/* Island records from the resources around each continent (after
 * generators 1 and 5, which make none). */
void setup_isledata(void);

/* One start position per player; called by the game set-up when the map
 * has none. */
void create_start_positions(void);
