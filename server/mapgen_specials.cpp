/*
 * mapgen_specials: resources and huts.
 */
#include "mapgen_specials.h"

#include "map.h"
#include "rand.h"
#include "terrain.h"

void add_specials(int prob)
{
  /* Native rows 1 .. ysize - 2, row by row. */
  for (int nat_y = 1; nat_y < map.ysize - 1; nat_y++) {
    for (int nat_x = 0; nat_x < map.xsize; nat_x++) {
      int x, y;

      native_to_map_pos(&x, &y, nat_x, nat_y);
      enum tile_terrain_type ter = map_get_terrain(x, y);

      if (ter == T_OCEAN && !is_coastline(x, y)) {
        continue;
      }
      /* The draw comes before the test for a special close by. */
      if (myrand(1000) >= static_cast<RANDOM_TYPE>(prob)
          || is_special_close(x, y)) {
        continue;
      }
      const struct tile_type *ptype = get_tile_type(ter);
      bool has_first = ptype->special_1_name[0] != '\0';
      bool has_second = ptype->special_2_name[0] != '\0';

      /* The coin is tossed only when the terrain has both. */
      if (has_first && (!has_second || myrand(100) < 50)) {
        map_set_special(x, y, S_SPECIAL_1);
      } else if (has_second) {
        map_set_special(x, y, S_SPECIAL_2);
      }
    }
  }
  map.have_specials = true;
}

void make_huts(int number)
{
  const int ntiles = map_num_tiles();
  int attempts = 0;

  /* Every pick counts as an attempt, so the loop ends after 2 x tiles
   * picks even when no tile takes a hut. */
  while (static_cast<long long>(number) * ntiles >= 2000
         && attempts < 2 * ntiles) {
    int x, y;

    attempts++;
    /* The tile is drawn before l. */
    rand_map_pos(&x, &y);
    RANDOM_TYPE l = myrand(6);
    enum tile_terrain_type ter = map_get_terrain(x, y);

    if (ter == T_OCEAN) {
      continue;
    }
    if (ter == T_ARCTIC && l >= 3) {
      continue;
    }
    if (is_hut_close(x, y)) {
      continue;
    }
    map_set_special(x, y, S_HUT);
    number--;
  }
}
