/* Strategic estimates for the computer players. */
#include "aisupport.h"

#include "game.h"
#include "player.h"
#include "spaceship.h"

struct player *player_leading_spacerace(void)
{
  struct player *best = nullptr;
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
