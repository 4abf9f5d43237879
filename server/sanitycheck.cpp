/*
 * sanitycheck: PLACEHOLDER bodies until the checks are written.
 */
#include "sanitycheck.h"

#include "city.h"
#include "log.h"
#include "map.h"
#include "unit.h"

/* PLACEHOLDER: nothing is checked yet. */
void sanity_check(void)
{
}

void real_sanity_check_city(struct city *pcity, const char *file, int line)
{
  qv_assert(pcity->size >= 1);
  qv_assert(is_normal_map_pos(pcity->x, pcity->y));
  unit_list_iterate(&pcity->units_supported, punit) {
    qv_assert(punit->homecity == pcity->id);
    qv_assert(punit->owner == pcity->owner);
  } unit_list_iterate_end;

  int workers = 0;

  city_map_iterate(x, y) {
    int map_x, map_y;

    if (!city_map_to_map(&map_x, &map_y, pcity, x, y)) {
      qv_assert(get_worker_city(pcity, x, y) == C_TILE_UNAVAILABLE);
    } else if (get_worker_city(pcity, x, y) == C_TILE_WORKER) {
      workers++;
    }
  } city_map_iterate_end;
  if (workers + city_specialists(pcity) != pcity->size + 1) {
    die("%s is illegal (size%d w%d e%d t%d s%d) in %s line %d", pcity->name,
        pcity->size, workers, pcity->ppl_elvis, pcity->ppl_taxman,
        pcity->ppl_scientist, file, line);
  }
}
