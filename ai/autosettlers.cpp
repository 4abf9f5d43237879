/*
 * autosettlers: automatic settlers and workers.
 */
#include "autosettlers.h"

#include "city.h"

/* PLACEHOLDER: no automatic unit is moved yet. */
void auto_settlers(void)
{
}

/* PLACEHOLDER: every work value is 0 until terrain work is valued; the
 * corners, which are not part of the city map, hold -1 as they always
 * will. */
void initialize_infrastructure_cache(struct city *pcity)
{
  for (int cx = 0; cx < CITY_MAP_SIZE; cx++) {
    for (int cy = 0; cy < CITY_MAP_SIZE; cy++) {
      const short value = is_valid_city_coords(cx, cy) ? 0 : -1;

      pcity->ai.detox[cx][cy] = value;
      pcity->ai.derad[cx][cy] = value;
      pcity->ai.mine[cx][cy] = value;
      pcity->ai.irrigate[cx][cy] = value;
      pcity->ai.transform[cx][cy] = value;
      pcity->ai.road[cx][cy] = value;
      pcity->ai.railroad[cx][cy] = value;
    }
  }
}

/* PLACEHOLDER until the workers are written. */
void contemplate_terrain_improvements(struct city *pcity)
{
  pcity->ai.settler_want = 0;
}
