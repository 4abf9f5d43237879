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

struct tile_record {
  unsigned road_stamp = 0;
  unsigned rail_stamp = 0;
  unsigned site_stamp = 0;
  unsigned near_stamp = 0;
  unsigned threat_stamp = 0;
  int road = 0;
  int rail = 0;
  int site_type = -1;     /* the unit type the site answer is for */
  int threat_player = -1; /* the player the threat answer is for */
  bool site = false;
  bool near = false;
  bool threat = false;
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

} // namespace

void begin_settler_records(struct player *pplayer)
{
  (void)pplayer;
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
  unsigned &stamp = spc == S_ROAD ? rec->road_stamp : rec->rail_stamp;
  int &value = spc == S_ROAD ? rec->road : rec->rail;

  if (stamp == kept_records.stamp) {
    return reused(value, [&] { return road_bonus(x, y, spc); });
  }
  value = road_bonus(x, y, spc);
  stamp = kept_records.stamp;
  return value;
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
  if (rec->site_stamp == kept_records.stamp && rec->site_type == punit->type) {
    return reused(rec->site,
                  [&] { return city_can_be_built_here(x, y, punit); });
  }
  rec->site = city_can_be_built_here(x, y, punit);
  rec->site_type = punit->type;
  rec->site_stamp = kept_records.stamp;
  return rec->site;
}

bool recorded_city_near(int x, int y)
{
  tile_record *rec = record_of(x, y);

  if (!rec) {
    return city_exists_within_city_radius(x, y, false);
  }
  if (rec->near_stamp == kept_records.stamp) {
    return reused(rec->near,
                  [&] { return city_exists_within_city_radius(x, y, false); });
  }
  rec->near = city_exists_within_city_radius(x, y, false);
  rec->near_stamp = kept_records.stamp;
  return rec->near;
}

bool recorded_square_threatened(const struct player *pplayer, int x, int y)
{
  tile_record *rec = record_of(x, y);

  if (!rec) {
    return is_square_threatened(pplayer, x, y);
  }
  if (rec->threat_stamp == kept_records.stamp
      && rec->threat_player == pplayer->player_no) {
    return reused(rec->threat,
                  [&] { return is_square_threatened(pplayer, x, y); });
  }
  rec->threat = is_square_threatened(pplayer, x, y);
  rec->threat_player = pplayer->player_no;
  rec->threat_stamp = kept_records.stamp;
  return rec->threat;
}
