/* Strategic estimates for the computer players. */
#include "aisupport.h"

#include <climits>

#include "city.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "player.h"
#include "spaceship.h"
#include "unit.h"
#include "unittype.h"

struct player *player_leading_spacerace(void)
{
  struct player *best = nullptr;
  // Starts above any expected arrival year, so the first launched ship normally becomes the best.
  int best_arrival = 1000000000;
  enum spaceship_state best_state = SSHIP_NONE;

  if (!game.spacerace) {
    return nullptr;
  }

  players_iterate(pplayer) {
    const struct player_spaceship *ship = &pplayer->spaceship;

    if (!pplayer->is_alive || is_barbarian(pplayer)
        || ship->state == SSHIP_NONE) {
      continue;
    }

    // The strict comparison keeps the first player found when two unlaunched ships are equally
    // advanced. A launched ship sets best_state to SSHIP_LAUNCHED, which shuts out lower states
    // met later.
    if (ship->state != SSHIP_LAUNCHED && ship->state > best_state) {
      best_state = ship->state;
      best = pplayer;
    } else if (ship->state == SSHIP_LAUNCHED) {
      const int arrival =
          static_cast<int>(ship->launch_year + ship->travel_time);

      if (arrival < best_arrival) {
        best_arrival = arrival;
        best_state = SSHIP_LAUNCHED;
        best = pplayer;
      }
    }
  } players_iterate_end;

  return best;
}

int player_distance_to_player(const struct player *pplayer,
                              const struct player *target)
{
  int cities = 0;
  int dists = 0;

  // Leaving here when either city list is empty keeps the division below from dividing by zero and
  // min_dist from staying at INT_MAX.
  if (pplayer == target || !target->is_alive || !pplayer->is_alive
      || city_list_size(&pplayer->cities) == 0
      || city_list_size(&target->cities) == 0) {
    return 1;
  }

  city_list_iterate(pplayer->cities, pcity) {
    int min_dist = INT_MAX;

    city_list_iterate(target->cities, c2) {
      const int dist = real_map_distance(c2->x, c2->y, pcity->x, pcity->y);

      min_dist = MIN(min_dist, dist);
    } city_list_iterate_end;
    dists += min_dist;
    cities++;
  } city_list_iterate_end;

  // Nearest distances of 3, 4 and 4 give 11 / 3 = 3. Swapping the two players can change the
  // result, since the average runs over the first one's cities.
  return MAX(dists / cities, 1);
}

int city_gold_worth(const struct city *pcity)
{
  const struct player *pplayer = city_owner(pcity);
  int worth = pcity->size * 150;

  unit_list_iterate(pcity->units_supported, punit) {
    if (punit->x == pcity->x && punit->y == pcity->y) {
      const int cost = unit_type(punit)->build_cost;

      /* What is left when the city loses it; less when the city can
       * build it again. */
      worth += can_build_unit_direct(pcity, punit->type) ? cost / 4 : cost / 2;
    }
  } unit_list_iterate_end;

  for (int id = 0; id < game.num_impr_types && id < B_LAST; id++) {
    if (!city_got_building(pcity, id)) {
      continue;
    }
    // An obsolete wonder falls through to the quarter value, like an ordinary building.
    if (is_wonder(id) && !improvement_obsolete(pplayer, id)) {
      worth += improvement_value(id);
    } else {
      worth += improvement_value(id) / 4;
    }
  }

  if (city_unhappy(pcity)) {
    // Multiplying first keeps integer division from turning 3 / 4 into 0: a worth of 1230 becomes
    // 3690 / 4 = 922.
    worth = worth * 3 / 4;
  }
  return worth;
}
