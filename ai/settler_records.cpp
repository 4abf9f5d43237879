/*
 * settler_records: per-tile and per-city-tile records of the settler and
 * worker evaluators for the stretch of one player's cities weighing their
 * workers and founders.
 *
 * A tile's record is valid when its stamp equals the stretch's; a new
 * stretch takes a new stamp, so nothing is cleared tile by tile.
 */
#include "settler_records.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "autosettlers.h"
#include "city.h"
#include "citytools.h"
#include "log.h"
#include "map.h"
#include "player.h"
#include "unit.h"

namespace {

/* One kept answer: of the stretch with this stamp, for this key (a unit
 * type, a player; 0 where the answer depends on neither). */
struct kept_answer {
  unsigned stamp = 0;
  int key = -1;
  int value = 0;
};

struct tile_record {
  kept_answer road, rail, site, near, threat;
};

struct city_record {
  std::array<std::array<bool, CITY_MAP_SIZE>, CITY_MAP_SIZE> known{};
  std::array<std::array<int, CITY_MAP_SIZE>, CITY_MAP_SIZE> value{};
};

struct records {
  bool kept = false;
  unsigned stamp = 0;
  std::vector<tile_record> tiles;
  std::unordered_map<int, city_record> cities;
};

records kept_records;

/* The record of a normal tile while records are kept, else nullptr. */
tile_record *record_of(int x, int y)
{
  if (!kept_records.kept || !is_normal_map_pos(x, y)) {
    return nullptr;
  }
  const int index = map_pos_to_index(x, y);

  if (index < 0 || static_cast<size_t>(index) >= kept_records.tiles.size()) {
    return nullptr;
  }
  return &kept_records.tiles[static_cast<size_t>(index)];
}

/* A reused answer, checked against a fresh one where assertions are on. */
template <typename T, typename F> T reused(T kept, F &&fresh)
{
#ifndef NDEBUG
  qv_assert(kept == fresh());
#else
  (void)fresh;
#endif
  return kept;
}

/* The kept answer when it is of this stretch and for this key, else a
 * fresh one, kept. */
template <typename F> int answer(kept_answer *kept, int key, F &&fresh)
{
  if (kept->stamp == kept_records.stamp && kept->key == key) {
    return reused(kept->value, [&] { return static_cast<int>(fresh()); });
  }
  kept->value = static_cast<int>(fresh());
  kept->key = key;
  kept->stamp = kept_records.stamp;
  return kept->value;
}

} // namespace

void begin_settler_records(void)
{
  const int n = map_num_tiles();

  kept_records.kept = true;
  kept_records.stamp++;
  if (kept_records.stamp == 0) {
    /* The stamps went round: no old record may look valid. */
    kept_records.tiles.clear();
    kept_records.stamp = 1;
  }
  kept_records.tiles.resize(static_cast<size_t>(MAX(n, 0)));
  kept_records.cities.clear();
}

void end_settler_records(void)
{
  kept_records.kept = false;
  kept_records.cities.clear();
}

int recorded_road_bonus(int x, int y, enum tile_special_type spc)
{
  tile_record *rec = record_of(x, y);

  if (!rec || (spc != S_ROAD && spc != S_RAILROAD)) {
    return road_bonus(x, y, spc);
  }
  return answer(spc == S_ROAD ? &rec->road : &rec->rail, 0,
                [&] { return road_bonus(x, y, spc); });
}

int recorded_city_tile_value(struct city *pcity, int cx, int cy)
{
  if (!kept_records.kept || !is_valid_city_coords(cx, cy)) {
    return city_tile_value(pcity, cx, cy, 0, 0);
  }
  city_record &rec = kept_records.cities[pcity->id];
  const size_t i = static_cast<size_t>(cx);
  const size_t j = static_cast<size_t>(cy);

  if (rec.known[i][j]) {
    return reused(rec.value[i][j],
                  [&] { return city_tile_value(pcity, cx, cy, 0, 0); });
  }
  rec.value[i][j] = city_tile_value(pcity, cx, cy, 0, 0);
  rec.known[i][j] = true;
  return rec.value[i][j];
}

bool recorded_city_can_be_built_here(int x, int y, const struct unit *punit)
{
  tile_record *rec = record_of(x, y);

  if (!rec || !punit) {
    return city_can_be_built_here(x, y, punit);
  }
  return answer(&rec->site, punit->type,
                [&] { return city_can_be_built_here(x, y, punit); })
         != 0;
}

bool recorded_city_near(int x, int y)
{
  tile_record *rec = record_of(x, y);

  if (!rec) {
    return city_exists_within_city_radius(x, y, false);
  }
  return answer(&rec->near, 0,
                [&] { return city_exists_within_city_radius(x, y, false); })
         != 0;
}

bool recorded_square_threatened(const struct player *pplayer, int x, int y)
{
  tile_record *rec = record_of(x, y);

  if (!rec) {
    return is_square_threatened(pplayer, x, y);
  }
  return answer(&rec->threat, pplayer->player_no,
                [&] { return is_square_threatened(pplayer, x, y); })
         != 0;
}
