/* City governor (cm.h).
 *
 * The search has three levels of caching:
 * - cache3 holds, for one city, every set of worked tiles worth looking at:
 *   per number of workers, the sets that no other set of that size beats
 *   in food, shields and trade at once;
 * - cache1 holds, per tile set, the computed result of each split of the
 *   other citizens into entertainers, scientists and taxmen;
 * - cache2 holds the figures that do not depend on which tiles are worked
 *   (science, gold and luxury by trade and specialist count; disorder and
 *   happiness by luxury and worker count), shared by all tile sets.
 * The first refresh of a city tells what stays the same for every
 * arrangement: upkeep, building bonuses, tax rates.  From then on food,
 * shields and trade follow from a tile set's tile sums (the waste and
 * corruption of each sum kept in tables) and science, gold and luxury from
 * the trade, as the refresh computes them; only the citizens' mood is
 * learnt from refreshes.  A result is assembled from these wherever
 * cache2 knows the mood, and computed with the city refresh otherwise. */
#include "cm.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "city.h"
#include "city_refresh.h"
#include "game.h"
#include "government.h"
#include "log.h"
#include "timing.h"
#include "unit.h"

namespace {

/* Nominal number of tile sets per worker count.  A group that is full
 * grows instead; a warning tells when one comes close. */
constexpr int MAX_COMBINATIONS = 150;
constexpr int COMBINATIONS_WARN = 135;

/* Worked tiles besides the centre: one group per count 0 .. 20. */
constexpr int MAX_WORKERS = NUM_CITY_TILES - 1;
constexpr int NUM_GROUPS = MAX_WORKERS + 1;

/* Scientists and taxmen exist only from this size on. */
constexpr int MIN_SIZE_FOR_SPECIALISTS = 5;

/* Food of a slot that holds no tile set. */
constexpr int EMPTY_SLOT = INT_MIN;

/* A figure of the tables by tile sum not yet computed. */
constexpr int UNKNOWN = INT_MIN;

/* The centre's place in the outward order. */
constexpr int CENTRE_INDEX = 0;

/* The figures of one arrangement.  `filled` marks a cache entry that holds
 * a computed result. */
struct split_result {
  bool filled;
  bool disorder;
  bool happy;
  int production[NUM_STATS];
  int surplus[NUM_STATS];
};

/* A set of worked tiles. */
struct combination {
  int max_scientists = 0;
  int max_taxmen = 0;
  int worker = 0;                 /* worked tiles besides the centre */
  int production2[3] = {0, 0, 0}; /* food, shields, trade with the centre */
  unsigned int worked = 0;        /* bit k: outward tile k is worked */
  int cache1 = -1;                /* first entry in cache1_pool, -1 none */
  split_result all_entertainer{}; /* no scientists and no taxmen */
};

/* The tile sets with one worker count, in slot order.  Their food, shields
 * and trade are also kept side by side for the domination scans. */
struct combination_group {
  std::vector<int> food, shield, trade;
  std::vector<combination> slots;
  int valid = 0; /* slots in use */

  bool in_use(size_t i) const { return food[i] != EMPTY_SLOT; }
  void clear()
  {
    food.clear();
    shield.clear();
    trade.clear();
    slots.clear();
    valid = 0;
  }
  void release()
  {
    std::vector<int>().swap(food);
    std::vector<int>().swap(shield);
    std::vector<int>().swap(trade);
    std::vector<combination>().swap(slots);
    valid = 0;
  }
};

struct tile_stats {
  int food, shield, trade;
  bool is_valid; /* the city may work the tile */
};

struct cache3_data {
  int fields_available_total = 0;
  combination_group results[NUM_GROUPS];
  /* The city the cache belongs to, and what tells it from another city at
   * the same address. */
  const struct city *pcity = nullptr;
  int city_id = 0, city_x = 0, city_y = 0, city_owner = 0, city_size = 0;
  tile_stats tiles[NUM_CITY_TILES]; /* in outward order */
  unsigned int available = 0;       /* bit k: outward tile k may be worked */
  /* The cache1 arrays of all tile sets, each a slice of this pool. */
  std::vector<split_result> cache1_pool;
  /* What the city pays for its buildings and units each turn: the same
   * for every arrangement, so it is read from the first refresh. */
  bool upkeep_known = false;
  int gold_upkeep = 0;
  /* The same from the first refresh: the food and shields the supported
   * units take and the factor on shields.  With them, the food, shields
   * and trade of a tile set follow from its tile sums as the refresh
   * computes them. */
  int food_upkeep = 0;
  int shield_upkeep = 0;
  int shield_bonus = 0;
  /* And what turns trade into science, gold and luxury. */
  struct tax_rates rates = {0, 0, 0};
  int tax_bonus = 0, science_bonus = 0, tithes = 0;
  /* By tile shields: the waste (UNKNOWN: not yet computed). */
  std::vector<int> waste_by_shields;
  /* By tile trade: the trade with the trade routes and its corruption
   * (UNKNOWN: not yet computed). */
  std::vector<int> trade_by_tile_trade, corruption_by_tile_trade;
};

enum secondary_kind : int {
  SEC_LUXURY = 0,
  SEC_SCIENCE = 1,
  SEC_GOLD = 2,
  NUM_SECONDARY = 3
};

struct secondary_stat {
  bool is_valid;
  int production;
  int surplus;
};

struct city_status {
  bool is_valid;
  bool disorder;
  bool happy;
};

struct cache2_data {
  int allocated_trade = 0;
  int allocated_size = 0;
  int allocated_luxury = 0;
  /* [trade][specialists][kind] */
  std::vector<secondary_stat> secondary_stats;
  /* [luxury][workers] */
  std::vector<struct city_status> city_status;

  secondary_stat &secondary(int trade, int specialists,
                            enum secondary_kind kind)
  {
    return secondary_stats[(static_cast<size_t>(trade) * allocated_size
                            + specialists)
                               * NUM_SECONDARY
                           + kind];
  }
  struct city_status &status(int luxury, int workers)
  {
    return city_status[static_cast<size_t>(luxury) * allocated_size + workers];
  }
};

struct cm_stats {
  struct timer *wall_timer = nullptr;
  struct cm_cache_counts counts = {};
};

cache3_data cache3;
cache2_data cache2;
cm_stats stats;

/* The largest group size warned about so far; kept for the life of the
 * process so that each new high is reported once. */
int max_used = 0;

/* The fields of a city that the city refresh writes, and the upkeep of its
 * supported units, so that a trial arrangement leaves no trace. */
struct unit_upkeep {
  int unhappiness, upkeep, upkeep_food, upkeep_gold;
};

struct city_backup {
  enum city_tile_type city_map[CITY_MAP_SIZE][CITY_MAP_SIZE];
  int ppl_happy[NUM_CITIZEN_STAGES], ppl_content[NUM_CITIZEN_STAGES];
  int ppl_unhappy[NUM_CITIZEN_STAGES], ppl_angry[NUM_CITIZEN_STAGES];
  int ppl_elvis, ppl_scientist, ppl_taxman;
  int trade_value[NUM_TRADEROUTES];
  int food_prod, food_surplus;
  int shield_prod, shield_surplus, shield_waste;
  int trade_prod, corruption, tile_trade;
  int shield_bonus, tax_bonus, science_bonus;
  int luxury_total, tax_total, science_total;
  int pollution;
};

/* Reused between trial arrangements. */
std::vector<unit_upkeep> units_backup;

/* The food, shields and trade offered to the group being built.  Once a
 * tile set was offered, the group always holds one at least as good (a set
 * only leaves for a better one), so an equal offer would be dropped:
 * skipping it saves the scan. */
class offered_set {
public:
  void clear(size_t expected)
  {
    size_t n = 64;

    while (n < 2 * expected) {
      n *= 2;
    }
    keys_.assign(n, 0);
    used_ = 0;
  }
  void release()
  {
    std::vector<uint64_t>().swap(keys_);
    used_ = 0;
  }
  /* False when the output was offered before; outputs that do not fit
   * the key are never remembered. */
  bool insert(int food, int shield, int trade)
  {
    if (food < 0 || shield < 0 || trade < 0 || food >= LIMIT || shield >= LIMIT
        || trade >= LIMIT) {
      return true;
    }
    /* 0 marks a free entry, so the key is never 0. */
    const uint64_t key = ((static_cast<uint64_t>(food) << 42)
                          | (static_cast<uint64_t>(shield) << 21)
                          | static_cast<uint64_t>(trade))
                         + 1;
    const size_t mask = keys_.size() - 1;
    size_t i = static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> 40) & mask;

    while (keys_[i] != 0) {
      if (keys_[i] == key) {
        return false;
      }
      i = (i + 1) & mask;
    }
    keys_[i] = key;
    if (++used_ * 2 > keys_.size()) {
      grow();
    }
    return true;
  }

private:
  static constexpr int LIMIT = 1 << 20;

  void grow()
  {
    std::vector<uint64_t> old;

    old.swap(keys_);
    keys_.assign(old.size() * 2, 0);
    const size_t mask = keys_.size() - 1;

    for (uint64_t key : old) {
      if (key != 0) {
        size_t i =
            static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> 40) & mask;

        while (keys_[i] != 0) {
          i = (i + 1) & mask;
        }
        keys_[i] = key;
      }
    }
  }

  std::vector<uint64_t> keys_;
  size_t used_ = 0;
};

offered_set offered;

/* ---------------------------------------------------------------------- */
/* Dumps for failed consistency checks                                     */

char tile_letter(unsigned int worked, unsigned int available, int x, int y)
{
  if (!is_valid_city_coords(x, y)) {
    return ' ';
  }
  if (is_city_center(x, y)) {
    return 'c';
  }
  for (int k = 1; k < NUM_CITY_TILES; k++) {
    if (city_map_iterate_outwards_indices[k].x == x
        && city_map_iterate_outwards_indices[k].y == y) {
      if (worked & (1u << k)) {
        return 'W';
      }
      return (available & (1u << k)) ? '.' : 'X';
    }
  }
  return '?';
}

void print_combination(const combination &c)
{
  freelog(LOG_NORMAL, "combination:  food=%d shield=%d trade=%d",
          c.production2[FOOD], c.production2[SHIELD], c.production2[TRADE]);
  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    char row[CITY_MAP_SIZE + 1];

    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      row[x] = tile_letter(c.worked, cache3.available, x, y);
    }
    row[CITY_MAP_SIZE] = '\0';
    freelog(LOG_NORMAL, "combination:    %s", row);
  }
}

void print_result(const split_result &r, int workers, int entertainers,
                  int scientists, int taxmen)
{
  freelog(LOG_NORMAL, "print_result(result=%p)",
          static_cast<const void *>(&r));
  freelog(LOG_NORMAL, "print_result:  found_a_valid=%d disorder=%d happy=%d",
          r.filled, r.disorder, r.happy);
  for (int i = 0; i < NUM_STATS; i++) {
    freelog(LOG_NORMAL, "print_result:  %10s production=%d surplus=%d",
            cm_get_stat_name(static_cast<enum cm_stat>(i)), r.production[i],
            r.surplus[i]);
  }
  freelog(LOG_NORMAL, "print_result:  people: W/E/S/T %d/%d/%d/%d", workers,
          entertainers, scientists, taxmen);
}

void print_city(const struct city *pcity)
{
  freelog(LOG_NORMAL, "print_city(city='%s'(id=%d))", pcity->name, pcity->id);
  freelog(LOG_NORMAL, "print_city:  size=%d specialists=%d/%d/%d", pcity->size,
          pcity->ppl_elvis, pcity->ppl_scientist, pcity->ppl_taxman);
  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    char row[CITY_MAP_SIZE + 1];

    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      if (!is_valid_city_coords(x, y)) {
        row[x] = ' ';
      } else if (pcity->city_map[x][y] == C_TILE_WORKER) {
        row[x] = 'W';
      } else if (pcity->city_map[x][y] == C_TILE_EMPTY) {
        row[x] = '.';
      } else {
        row[x] = 'X';
      }
    }
    row[CITY_MAP_SIZE] = '\0';
    freelog(LOG_NORMAL, "print_city:    %s", row);
  }
  freelog(LOG_NORMAL, "print_city:  food    = %3d (%+3d)", pcity->food_prod,
          pcity->food_surplus);
  freelog(LOG_NORMAL, "print_city:  shield  = %3d (%+3d)", pcity->shield_prod,
          pcity->shield_surplus);
  freelog(LOG_NORMAL, "print_city:  trade   = %3d", pcity->trade_prod);
  freelog(LOG_NORMAL, "print_city:  gold    = %3d (%+3d)", pcity->tax_total,
          city_gold_surplus(pcity));
  freelog(LOG_NORMAL, "print_city:  luxury  = %3d", pcity->luxury_total);
  freelog(LOG_NORMAL, "print_city:  science = %3d", pcity->science_total);
}

/* ---------------------------------------------------------------------- */
/* Caches                                                                  */

void drop_cache3()
{
  for (combination_group &g : cache3.results) {
    g.clear();
  }
  cache3.cache1_pool.clear();
  cache3.pcity = nullptr;
  cache3.fields_available_total = 0;
  cache3.available = 0;
  cache3.upkeep_known = false;
  cache3.waste_by_shields.clear();
  cache3.trade_by_tile_trade.clear();
  cache3.corruption_by_tile_trade.clear();
}

void release_all()
{
  for (combination_group &g : cache3.results) {
    g.release();
  }
  std::vector<split_result>().swap(cache3.cache1_pool);
  cache3.pcity = nullptr;
  cache3.fields_available_total = 0;
  cache3.available = 0;
  cache3.upkeep_known = false;
  std::vector<int>().swap(cache3.waste_by_shields);
  std::vector<int>().swap(cache3.trade_by_tile_trade);
  std::vector<int>().swap(cache3.corruption_by_tile_trade);

  std::vector<secondary_stat>().swap(cache2.secondary_stats);
  std::vector<struct city_status>().swap(cache2.city_status);
  cache2.allocated_trade = 0;
  cache2.allocated_size = 0;
  cache2.allocated_luxury = 0;

  std::vector<unit_upkeep>().swap(units_backup);
  offered.release();
}

bool cache3_belongs_to(const struct city *pcity)
{
  return cache3.pcity == pcity && cache3.city_id == pcity->id
         && cache3.city_x == pcity->x && cache3.city_y == pcity->y
         && cache3.city_owner == pcity->owner
         && cache3.city_size == pcity->size;
}

/* Sizes cache2 for the city and clears it.  The largest trade the city can
 * reach is the trade of every tile it may work plus its trade routes as if
 * it worked them all; the bounds only ever grow. */
void ensure_invalid_cache2(struct city *pcity, int total_tile_trade)
{
  int max_trade = total_tile_trade;
  const int saved_tile_trade = pcity->tile_trade;

  pcity->tile_trade = total_tile_trade;
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    if (pcity->trade[i] != 0) {
      max_trade +=
          trade_between_cities(pcity, find_city_by_id(pcity->trade[i]));
    }
  }
  pcity->tile_trade = saved_tile_trade;

  const long long luxury =
      (static_cast<long long>(max_trade) + 2LL * pcity->size)
          * get_city_tax_bonus(pcity) / 100
      + 1;
  const int need_size = pcity->size + 1;
  const int need_trade = max_trade + 1;
  const int need_luxury =
      static_cast<int>(std::min<long long>(luxury, INT_MAX / 4));

  if (need_size > cache2.allocated_size || need_trade > cache2.allocated_trade
      || need_luxury > cache2.allocated_luxury) {
    cache2.allocated_size = std::max(cache2.allocated_size, need_size);
    cache2.allocated_trade = std::max(cache2.allocated_trade, need_trade);
    cache2.allocated_luxury = std::max(cache2.allocated_luxury, need_luxury);
    freelog(LOG_DEBUG, "CM: expanding cache2 to size=%d, trade=%d, luxury=%d",
            cache2.allocated_size, cache2.allocated_trade,
            cache2.allocated_luxury);
  }
  cache2.secondary_stats.assign(static_cast<size_t>(cache2.allocated_trade)
                                    * cache2.allocated_size * NUM_SECONDARY,
                                secondary_stat{});
  cache2.city_status.assign(static_cast<size_t>(cache2.allocated_luxury)
                                * cache2.allocated_size,
                            city_status{});
}

/* Adds a tile set to its group unless a set there is at least as good in
 * food, shields and trade; sets that the new one is at least as good as
 * leave the group. */
void add_combination(int workers, const combination &c)
{
  combination_group &g = cache3.results[workers];
  const int food = c.production2[FOOD];
  const int shield = c.production2[SHIELD];
  const int trade = c.production2[TRADE];
  const size_t n = g.slots.size();
  const int *gf = g.food.data();
  const int *gs = g.shield.data();
  const int *gt = g.trade.data();

  /* An empty slot's food is below every real one. */
  bool dominated = false;
  for (size_t i = 0; i < n; i++) {
    dominated |= (gf[i] >= food) & (gs[i] >= shield) & (gt[i] >= trade);
  }
  if (dominated) {
    return;
  }

  /* The first slot that was empty before the sets beaten by the new one
   * leave takes it. */
  size_t slot = n;
  for (size_t i = 0; i < n; i++) {
    if (!g.in_use(i)) {
      if (slot == n) {
        slot = i;
      }
    } else if (gf[i] <= food && gs[i] <= shield && gt[i] <= trade) {
      g.food[i] = EMPTY_SLOT;
      g.valid--;
    }
  }

  if (slot == n) {
    /* No slot was free (or none beyond the nominal size is in use yet):
     * the group grows by one. */
    g.food.push_back(food);
    g.shield.push_back(shield);
    g.trade.push_back(trade);
    g.slots.push_back(c);
  } else {
    g.food[slot] = food;
    g.shield[slot] = shield;
    g.trade[slot] = trade;
    g.slots[slot] = c;
  }
  g.valid++;

  if (g.valid > COMBINATIONS_WARN && g.valid > max_used) {
    max_used = g.valid;
    freelog(LOG_ERROR,
            "Warning: there are currently %d out of %d combinations used",
            g.valid, MAX_COMBINATIONS);
  }
}

/* Builds the tile sets of the city, unless the cache already holds them. */
void build_cache3(struct city *pcity)
{
  if (cache3_belongs_to(pcity)) {
    stats.counts.cache3_hits++;
    return;
  }
  stats.counts.cache3_misses++;

  drop_cache3();
  cache3.pcity = pcity;
  cache3.city_id = pcity->id;
  cache3.city_x = pcity->x;
  cache3.city_y = pcity->y;
  cache3.city_owner = pcity->owner;
  cache3.city_size = pcity->size;

  /* The tiles give what the city refresh counts for them. */
  const bool celebrating = base_city_celebrating(pcity);
  int total_tile_trade = 0, total_tile_shield = 0;

  for (int k = 0; k < NUM_CITY_TILES; k++) {
    const int x = city_map_iterate_outwards_indices[k].x;
    const int y = city_map_iterate_outwards_indices[k].y;
    tile_stats &ts = cache3.tiles[k];
    int map_x, map_y;

    ts = tile_stats{0, 0, 0, false};
    if (!city_map_to_map(&map_x, &map_y, pcity, x, y)) {
      continue;
    }
    if (k != CENTRE_INDEX && pcity->city_map[x][y] == C_TILE_UNAVAILABLE) {
      continue;
    }
    ts.food = base_city_get_food_tile(x, y, pcity, celebrating);
    ts.shield = base_city_get_shields_tile(x, y, pcity, celebrating);
    ts.trade = base_city_get_trade_tile(x, y, pcity, celebrating);
    ts.is_valid = true;
    total_tile_trade += ts.trade;
    total_tile_shield += ts.shield;
    if (k != CENTRE_INDEX) {
      cache3.available |= 1u << k;
      cache3.fields_available_total++;
    }
  }

  const bool specialists = pcity->size >= MIN_SIZE_FOR_SPECIALISTS;
  combination root;

  root.production2[FOOD] = cache3.tiles[CENTRE_INDEX].food;
  root.production2[SHIELD] = cache3.tiles[CENTRE_INDEX].shield;
  root.production2[TRADE] = cache3.tiles[CENTRE_INDEX].trade;
  root.max_scientists = specialists ? pcity->size : 0;
  root.max_taxmen = root.max_scientists;
  add_combination(0, root);

  const int max_workers =
      std::min({pcity->size, cache3.fields_available_total, MAX_WORKERS});

  for (int w = 1; w <= max_workers; w++) {
    const combination_group &parents = cache3.results[w - 1];

    offered.clear(static_cast<size_t>(parents.valid)
                  * (cache3.fields_available_total - w + 1));

    for (size_t i = 0; i < parents.slots.size(); i++) {
      if (!parents.in_use(i)) {
        continue;
      }
      const combination &parent = parents.slots[i];

      for (int k = 1; k < NUM_CITY_TILES; k++) {
        const unsigned int bit = 1u << k;

        if (!(cache3.available & bit) || (parent.worked & bit)) {
          continue;
        }
        const int food = parent.production2[FOOD] + cache3.tiles[k].food;
        const int shield = parent.production2[SHIELD] + cache3.tiles[k].shield;
        const int trade = parent.production2[TRADE] + cache3.tiles[k].trade;

        if (!offered.insert(food, shield, trade)) {
          continue;
        }
        combination c;

        c.worker = w;
        c.worked = parent.worked | bit;
        c.production2[FOOD] = food;
        c.production2[SHIELD] = shield;
        c.production2[TRADE] = trade;
        c.max_scientists = specialists ? pcity->size - w : 0;
        c.max_taxmen = c.max_scientists;
        add_combination(w, c);
      }
    }
  }

  ensure_invalid_cache2(pcity, total_tile_trade);
  cache3.waste_by_shields.assign(
      static_cast<size_t>(std::max(total_tile_shield, 0)) + 1, UNKNOWN);
  cache3.trade_by_tile_trade.assign(
      static_cast<size_t>(std::max(total_tile_trade, 0)) + 1, UNKNOWN);
  cache3.corruption_by_tile_trade.assign(cache3.trade_by_tile_trade.size(),
                                         UNKNOWN);
}

/* ---------------------------------------------------------------------- */
/* Results                                                                 */

/* Food, shields and trade of a tile set as the city refresh computes them,
 * before disorder cuts the food and shield surpluses. */
struct primary_figures {
  int production[TRADE + 1];
  int surplus[TRADE + 1];
};

/* The entry of a table by tile sum, or nullptr for a sum beyond it. */
int *table_entry(std::vector<int> &table, int sum)
{
  if (sum < 0 || static_cast<size_t>(sum) >= table.size()) {
    return nullptr;
  }
  return &table[static_cast<size_t>(sum)];
}

int waste_of(const struct city *pcity, int shields)
{
  int *known = table_entry(cache3.waste_by_shields, shields);

  if (!known) {
    return city_waste(pcity, shields);
  }
  if (*known == UNKNOWN) {
    *known = city_waste(pcity, shields);
  }
  return *known;
}

/* The city's trade with its trade routes when its tiles give `tile_trade`,
 * and the corruption of that trade, in the refresh's order. */
void trade_of(struct city *pcity, int tile_trade, int *trade, int *corruption)
{
  int *known_trade = table_entry(cache3.trade_by_tile_trade, tile_trade);
  int *known_corruption =
      table_entry(cache3.corruption_by_tile_trade, tile_trade);

  if (known_trade && *known_trade != UNKNOWN) {
    *trade = *known_trade;
    *corruption = *known_corruption;
    return;
  }
  /* A trade route's trade counts the tile trade of both cities. */
  const int saved_tile_trade = pcity->tile_trade;
  int sum = tile_trade;

  pcity->tile_trade = tile_trade;
  for (int i = 0; i < NUM_TRADEROUTES; i++) {
    const struct city *partner =
        pcity->trade[i] != 0 ? find_city_by_id(pcity->trade[i]) : nullptr;

    sum += trade_between_cities(pcity, partner);
  }
  pcity->tile_trade = saved_tile_trade;
  *trade = sum;
  *corruption = city_corruption(pcity, sum);
  if (known_trade) {
    *known_trade = *trade;
    *known_corruption = *corruption;
  }
}

/* Needs the upkeep and shield factor of a refresh (cache3.upkeep_known). */
primary_figures primary_of(struct city *pcity, const combination &c)
{
  primary_figures p;
  const int shields = c.production2[SHIELD];
  const int waste = waste_of(pcity, shields);
  const int shield_prod = (shields - waste) * cache3.shield_bonus / 100;
  int trade, corruption;

  p.production[FOOD] = c.production2[FOOD];
  p.surplus[FOOD] = c.production2[FOOD] - 2 * pcity->size - cache3.food_upkeep;
  p.production[SHIELD] = shield_prod + waste;
  p.surplus[SHIELD] = shield_prod - cache3.shield_upkeep;
  trade_of(pcity, c.production2[TRADE], &trade, &corruption);
  p.production[TRADE] = trade;
  p.surplus[TRADE] = trade - corruption;
  return p;
}

/* Works the tile set with the split, refreshes the city, reads the figures
 * and puts everything back.  Only the city's own map and specialist counts
 * change: the tiles keep their worker links, and no unit is reported. */
void real_fill_out_result(struct city *pcity, const combination &c,
                          int scientists, int taxmen, split_result *r)
{
  const int entertainers = pcity->size - c.worker - scientists - taxmen;
  const int workers = __builtin_popcount(c.worked);

  if (entertainers < 0
      || workers + entertainers + scientists + taxmen != pcity->size) {
    print_city(pcity);
    print_result(*r, workers, entertainers, scientists, taxmen);
    qv_assert(entertainers >= 0
              && workers + entertainers + scientists + taxmen == pcity->size);
  }

  city_backup b;

  std::copy(&pcity->city_map[0][0],
            &pcity->city_map[0][0] + CITY_MAP_SIZE * CITY_MAP_SIZE,
            &b.city_map[0][0]);
  std::copy(std::begin(pcity->ppl_happy), std::end(pcity->ppl_happy),
            b.ppl_happy);
  std::copy(std::begin(pcity->ppl_content), std::end(pcity->ppl_content),
            b.ppl_content);
  std::copy(std::begin(pcity->ppl_unhappy), std::end(pcity->ppl_unhappy),
            b.ppl_unhappy);
  std::copy(std::begin(pcity->ppl_angry), std::end(pcity->ppl_angry),
            b.ppl_angry);
  std::copy(std::begin(pcity->trade_value), std::end(pcity->trade_value),
            b.trade_value);
  b.ppl_elvis = pcity->ppl_elvis;
  b.ppl_scientist = pcity->ppl_scientist;
  b.ppl_taxman = pcity->ppl_taxman;
  b.food_prod = pcity->food_prod;
  b.food_surplus = pcity->food_surplus;
  b.shield_prod = pcity->shield_prod;
  b.shield_surplus = pcity->shield_surplus;
  b.shield_waste = pcity->shield_waste;
  b.trade_prod = pcity->trade_prod;
  b.corruption = pcity->corruption;
  b.tile_trade = pcity->tile_trade;
  b.shield_bonus = pcity->shield_bonus;
  b.tax_bonus = pcity->tax_bonus;
  b.science_bonus = pcity->science_bonus;
  b.luxury_total = pcity->luxury_total;
  b.tax_total = pcity->tax_total;
  b.science_total = pcity->science_total;
  b.pollution = pcity->pollution;
  units_backup.clear();
  unit_list_iterate(pcity->units_supported, punit) {
    units_backup.push_back(unit_upkeep{punit->unhappiness, punit->upkeep,
                                       punit->upkeep_food,
                                       punit->upkeep_gold});
  } unit_list_iterate_end;

  /* The arrangement. */
  for (int k = 1; k < NUM_CITY_TILES; k++) {
    if (cache3.available & (1u << k)) {
      const int x = city_map_iterate_outwards_indices[k].x;
      const int y = city_map_iterate_outwards_indices[k].y;

      pcity->city_map[x][y] =
          (c.worked & (1u << k)) ? C_TILE_WORKER : C_TILE_EMPTY;
    }
  }
  pcity->city_map[CITY_MAP_RADIUS][CITY_MAP_RADIUS] = C_TILE_WORKER;
  pcity->ppl_elvis = entertainers;
  pcity->ppl_scientist = scientists;
  pcity->ppl_taxman = taxmen;

  generic_city_refresh(pcity, false, nullptr);

  r->surplus[FOOD] = pcity->food_surplus;
  r->surplus[SHIELD] = pcity->shield_surplus;
  r->surplus[TRADE] = pcity->trade_prod;
  if (!cache3.upkeep_known) {
    cache3.gold_upkeep = pcity->tax_total - city_gold_surplus(pcity);
    cache3.food_upkeep = 0;
    cache3.shield_upkeep = 0;
    unit_list_iterate(pcity->units_supported, punit) {
      cache3.food_upkeep += punit->upkeep_food;
      cache3.shield_upkeep += punit->upkeep;
    } unit_list_iterate_end;
    cache3.shield_bonus = pcity->shield_bonus;
    cache3.rates = city_tax_rates(city_owner(pcity), get_gov_pcity(pcity));
    cache3.tax_bonus = pcity->tax_bonus;
    cache3.science_bonus = pcity->science_bonus;
    cache3.tithes = get_city_tithes_bonus(pcity);
    cache3.upkeep_known = true;
  }
  r->surplus[GOLD] = pcity->tax_total - cache3.gold_upkeep;
  r->surplus[LUXURY] = pcity->luxury_total;
  r->surplus[SCIENCE] = pcity->science_total;
  r->production[FOOD] = pcity->food_prod;
  r->production[SHIELD] = pcity->shield_prod + pcity->shield_waste;
  r->production[TRADE] = pcity->trade_prod + pcity->corruption;
  r->production[GOLD] = pcity->tax_total;
  r->production[LUXURY] = pcity->luxury_total;
  r->production[SCIENCE] = pcity->science_total;
  r->disorder = city_unhappy(pcity);
  r->happy = city_happy(pcity);
#ifndef NDEBUG
  /* What the caches assemble results from must be what the refresh says. */
  const primary_figures p = primary_of(pcity, c);

  for (int i = FOOD; i <= TRADE; i++) {
    const int surplus =
        (r->disorder && i != TRADE) ? std::min(0, p.surplus[i]) : p.surplus[i];

    if (p.production[i] != r->production[i] || surplus != r->surplus[i]) {
      print_combination(c);
      print_result(*r, workers, entertainers, scientists, taxmen);
      qv_assert(p.production[i] == r->production[i]
                && surplus == r->surplus[i]);
    }
  }
#endif

  /* Restore. */
  std::copy(&b.city_map[0][0],
            &b.city_map[0][0] + CITY_MAP_SIZE * CITY_MAP_SIZE,
            &pcity->city_map[0][0]);
  std::copy(std::begin(b.ppl_happy), std::end(b.ppl_happy), pcity->ppl_happy);
  std::copy(std::begin(b.ppl_content), std::end(b.ppl_content),
            pcity->ppl_content);
  std::copy(std::begin(b.ppl_unhappy), std::end(b.ppl_unhappy),
            pcity->ppl_unhappy);
  std::copy(std::begin(b.ppl_angry), std::end(b.ppl_angry), pcity->ppl_angry);
  std::copy(std::begin(b.trade_value), std::end(b.trade_value),
            pcity->trade_value);
  pcity->ppl_elvis = b.ppl_elvis;
  pcity->ppl_scientist = b.ppl_scientist;
  pcity->ppl_taxman = b.ppl_taxman;
  pcity->food_prod = b.food_prod;
  pcity->food_surplus = b.food_surplus;
  pcity->shield_prod = b.shield_prod;
  pcity->shield_surplus = b.shield_surplus;
  pcity->shield_waste = b.shield_waste;
  pcity->trade_prod = b.trade_prod;
  pcity->corruption = b.corruption;
  pcity->tile_trade = b.tile_trade;
  pcity->shield_bonus = b.shield_bonus;
  pcity->tax_bonus = b.tax_bonus;
  pcity->science_bonus = b.science_bonus;
  pcity->luxury_total = b.luxury_total;
  pcity->tax_total = b.tax_total;
  pcity->science_total = b.science_total;
  pcity->pollution = b.pollution;
  size_t u = 0;
  unit_list_iterate(pcity->units_supported, punit) {
    punit->unhappiness = units_backup[u].unhappiness;
    punit->upkeep = units_backup[u].upkeep;
    punit->upkeep_food = units_backup[u].upkeep_food;
    punit->upkeep_gold = units_backup[u].upkeep_gold;
    u++;
  } unit_list_iterate_end;
}

bool cache2_trade_ok(int trade, int specialists)
{
  return trade >= 0 && trade < cache2.allocated_trade && specialists >= 0
         && specialists < cache2.allocated_size;
}

bool cache2_luxury_ok(int luxury, int workers)
{
  return luxury >= 0 && luxury < cache2.allocated_luxury && workers >= 0
         && workers < cache2.allocated_size;
}

/* The cache2 entry of the science (by scientists), gold (by taxmen) or
 * luxury (by entertainers) of the trade, computed as the refresh computes
 * it when it is not known yet.  Science and gold are those of a city in
 * order. */
const secondary_stat &secondary_of(int trade, int specialists,
                                   enum secondary_kind kind)
{
  secondary_stat &entry = cache2.secondary(trade, specialists, kind);

  if (entry.is_valid) {
    return entry;
  }
  const struct trade_split split = city_split_trade(trade, cache3.rates);

  entry.is_valid = true;
  switch (kind) {
  case SEC_LUXURY:
    entry.production =
        (split.luxury + 2 * specialists) * cache3.tax_bonus / 100;
    entry.surplus = entry.production;
    break;
  case SEC_SCIENCE:
    entry.production =
        (split.science + 3 * specialists) * cache3.science_bonus / 100;
    entry.surplus = entry.production;
    break;
  case SEC_GOLD:
    entry.production =
        (split.tax + 3 * specialists + cache3.tithes) * cache3.tax_bonus / 100;
    entry.surplus = entry.production - cache3.gold_upkeep;
    break;
  case NUM_SECONDARY:
    qv_assert(kind != NUM_SECONDARY);
    break;
  }
  return entry;
}

/* Puts a result together from the food, shields and trade of its tile set
 * and cache2; false when cache2 lacks a figure.  Food, shields and trade do
 * not depend on the specialists, except that a city in disorder keeps only
 * its food and shield deficits and raises neither tax nor science. */
bool fill_from_cache2(struct city *pcity, const combination &c, int scientists,
                      int taxmen, split_result *r)
{
  const int entertainers = pcity->size - c.worker - scientists - taxmen;
  const primary_figures p = primary_of(pcity, c);
  const int trade = p.surplus[TRADE];

  if (!cache2_trade_ok(trade, entertainers)
      || !cache2_trade_ok(trade, scientists)
      || !cache2_trade_ok(trade, taxmen)) {
    return false;
  }
  const secondary_stat &luxury = secondary_of(trade, entertainers, SEC_LUXURY);

  if (!cache2_luxury_ok(luxury.production, c.worker)) {
    return false;
  }
  const struct city_status &status =
      cache2.status(luxury.production, c.worker);

  if (!status.is_valid) {
    return false;
  }

  for (int i = FOOD; i <= TRADE; i++) {
    r->production[i] = p.production[i];
    r->surplus[i] = p.surplus[i];
  }
  r->production[LUXURY] = luxury.production;
  r->surplus[LUXURY] = luxury.surplus;
  r->disorder = status.disorder;
  r->happy = status.happy;

  if (status.disorder) {
    r->surplus[FOOD] = std::min(0, p.surplus[FOOD]);
    r->surplus[SHIELD] = std::min(0, p.surplus[SHIELD]);
    r->production[SCIENCE] = 0;
    r->surplus[SCIENCE] = 0;
    r->production[GOLD] = 0;
    /* What the city pays does not depend on its citizens. */
    r->surplus[GOLD] = 0 - cache3.gold_upkeep;
    return true;
  }

  const secondary_stat &science = secondary_of(trade, scientists, SEC_SCIENCE);
  const secondary_stat &gold = secondary_of(trade, taxmen, SEC_GOLD);

  r->production[SCIENCE] = science.production;
  r->surplus[SCIENCE] = science.surplus;
  r->production[GOLD] = gold.production;
  r->surplus[GOLD] = gold.surplus;
  return true;
}

void cache2_inconsistent(const struct city *pcity, const combination &c,
                         const split_result &r, int scientists, int taxmen)
{
  freelog(LOG_NORMAL, "expected:");
  print_combination(c);
  freelog(LOG_NORMAL, "got:");
  print_result(r, c.worker, pcity->size - c.worker - scientists - taxmen,
               scientists, taxmen);
  print_city(pcity);
}

void store_secondary(const struct city *pcity, const combination &c,
                     const split_result &r, int scientists, int taxmen,
                     secondary_stat &entry, int stat)
{
  if (entry.is_valid) {
    if (entry.production != r.production[stat]
        || entry.surplus != r.surplus[stat]) {
      cache2_inconsistent(pcity, c, r, scientists, taxmen);
      qv_assert(entry.production == r.production[stat]
                && entry.surplus == r.surplus[stat]);
    }
    return;
  }
  entry.is_valid = true;
  entry.production = r.production[stat];
  entry.surplus = r.surplus[stat];
}

/* Enters the figures of a computed result into cache2. */
void store_in_cache2(const struct city *pcity, const combination &c,
                     const split_result &r, int scientists, int taxmen)
{
  const int trade = r.surplus[TRADE];
  const int entertainers = pcity->size - c.worker - scientists - taxmen;

  if (!cache2_trade_ok(trade, entertainers)
      || !cache2_trade_ok(trade, scientists)
      || !cache2_trade_ok(trade, taxmen)) {
    return;
  }
  if (!r.disorder) {
    store_secondary(pcity, c, r, scientists, taxmen,
                    cache2.secondary(trade, scientists, SEC_SCIENCE), SCIENCE);
    store_secondary(pcity, c, r, scientists, taxmen,
                    cache2.secondary(trade, taxmen, SEC_GOLD), GOLD);
  }
  store_secondary(pcity, c, r, scientists, taxmen,
                  cache2.secondary(trade, entertainers, SEC_LUXURY), LUXURY);

  const int luxury = r.production[LUXURY];

  if (!cache2_luxury_ok(luxury, c.worker)) {
    return;
  }
  struct city_status &status = cache2.status(luxury, c.worker);

  if (status.is_valid) {
    if (status.disorder != r.disorder || status.happy != r.happy) {
      cache2_inconsistent(pcity, c, r, scientists, taxmen);
      qv_assert(status.disorder == r.disorder && status.happy == r.happy);
    }
    return;
  }
  status.is_valid = true;
  status.disorder = r.disorder;
  status.happy = r.happy;
}

/* The result of the tile set with the split, from the cheapest source. */
split_result fill_out_result(struct city *pcity, combination &c,
                             int scientists, int taxmen)
{
  const bool all_entertainer = scientists == 0 && taxmen == 0;
  size_t entry_index = 0;

  if (all_entertainer) {
    if (c.all_entertainer.filled) {
      stats.counts.cache1_hits++;
      return c.all_entertainer;
    }
  } else {
    if (c.cache1 < 0) {
      c.cache1 = static_cast<int>(cache3.cache1_pool.size());
      cache3.cache1_pool.resize(cache3.cache1_pool.size()
                                + static_cast<size_t>(c.max_scientists + 1)
                                      * (c.max_taxmen + 1));
    }
    entry_index = static_cast<size_t>(c.cache1)
                  + static_cast<size_t>(scientists) * (c.max_taxmen + 1)
                  + taxmen;
    if (cache3.cache1_pool[entry_index].filled) {
      stats.counts.cache1_hits++;
      return cache3.cache1_pool[entry_index];
    }
  }
  stats.counts.cache1_misses++;

  split_result r{};

  /* The first refresh of the city tells what every arrangement shares;
   * from then on only a mood cache2 has not seen needs a refresh. */
  if (cache3.upkeep_known
      && fill_from_cache2(pcity, c, scientists, taxmen, &r)) {
    stats.counts.cache2_hits++;
  } else {
    stats.counts.cache2_misses++;
    real_fill_out_result(pcity, c, scientists, taxmen, &r);
    store_in_cache2(pcity, c, r, scientists, taxmen);
  }
  r.filled = true;

  if (all_entertainer) {
    c.all_entertainer = r;
  } else {
    cache3.cache1_pool[entry_index] = r;
  }
  return r;
}

/* ---------------------------------------------------------------------- */
/* Search                                                                  */

struct fitness {
  long long major, minor;
};

fitness calc_fitness(const struct cm_parameter *parameter,
                     const split_result &r)
{
  fitness f = {0, 0};

  for (int i = 0; i < NUM_STATS; i++) {
    const long long v =
        parameter->factor_target == FT_SURPLUS
            ? static_cast<long long>(r.surplus[i])
            : static_cast<long long>(parameter->minimal_surplus[i])
                  - r.surplus[i];

    f.major += parameter->factor[i] * v;
    f.minor += r.surplus[i];
  }
  if (r.happy) {
    f.major += parameter->happy_factor;
  }
  return f;
}

bool is_better(const fitness &candidate, const fitness &best)
{
  return candidate.major > best.major
         || (candidate.major == best.major && candidate.minor > best.minor);
}

bool is_valid_result(const struct cm_parameter *parameter,
                     const struct city *pcity, const split_result &r,
                     int specialists)
{
  const int max_specialists =
      std::max(0, pcity->size - cache3.fields_available_total);

  if (!parameter->allow_specialists && specialists > max_specialists) {
    return false;
  }
  if (!parameter->allow_disorder && r.disorder) {
    return false;
  }
  if (parameter->require_happy && !r.happy) {
    return false;
  }
  for (int i = 0; i < NUM_STATS; i++) {
    if (r.surplus[i] < parameter->minimal_surplus[i]) {
      return false;
    }
  }
  return true;
}

void optimize_final(struct city *pcity, const struct cm_parameter *parameter,
                    struct cm_result *result)
{
  build_cache3(pcity);

  bool have_best = false;
  fitness best_fitness = {0, 0};
  split_result best{};
  const combination *best_combination = nullptr;
  int best_scientists = 0, best_taxmen = 0;
  const int max_workers =
      std::min({cache3.fields_available_total, pcity->size, MAX_WORKERS});

  for (int w = 0; w <= max_workers; w++) {
    combination_group &g = cache3.results[w];
    const int specialists = pcity->size - w;

    for (size_t i = 0; i < g.slots.size(); i++) {
      if (!g.in_use(i)) {
        continue;
      }
      combination &c = g.slots[i];
      const split_result ae = fill_out_result(pcity, c, 0, 0);

      if (ae.production[FOOD] < c.production2[FOOD]
          || ae.production[SHIELD] < c.production2[SHIELD]
          || ae.production[TRADE] < c.production2[TRADE]) {
        freelog(LOG_NORMAL, "expected:");
        print_combination(c);
        freelog(LOG_NORMAL, "got:");
        print_result(ae, w, specialists, 0, 0);
        qv_assert(ae.production[FOOD] >= c.production2[FOOD]
                  && ae.production[SHIELD] >= c.production2[SHIELD]
                  && ae.production[TRADE] >= c.production2[TRADE]);
      }

      /* Food, shields and trade first: specialists only add gold, luxury
       * and science. */
      split_result primary = ae;

      primary.surplus[GOLD] = parameter->minimal_surplus[GOLD];
      primary.surplus[LUXURY] = parameter->minimal_surplus[LUXURY];
      primary.surplus[SCIENCE] = parameter->minimal_surplus[SCIENCE];
      if (!is_valid_result(parameter, pcity, primary, specialists)) {
        freelog(LOG_DEBUG, "not enough primary");
        continue;
      }

      bool have_split = false;
      fitness split_fitness = {0, 0};
      split_result split{};
      int split_scientists = 0, split_taxmen = 0;

      for (int s = 0; s <= c.max_scientists; s++) {
        for (int t = 0; t <= c.max_scientists - s; t++) {
          const split_result r = fill_out_result(pcity, c, s, t);

          if (!is_valid_result(parameter, pcity, r, specialists)) {
            continue;
          }
          const fitness f = calc_fitness(parameter, r);

          if (!have_split || is_better(f, split_fitness)) {
            have_split = true;
            split_fitness = f;
            split = r;
            split_scientists = s;
            split_taxmen = t;
          }
        }
      }
      if (!have_split) {
        freelog(LOG_DEBUG, "not enough secondary");
        continue;
      }
      if (!have_best || is_better(split_fitness, best_fitness)) {
        have_best = true;
        best_fitness = split_fitness;
        best = split;
        best_combination = &c;
        best_scientists = split_scientists;
        best_taxmen = split_taxmen;
      }
    }
  }

  *result = cm_result{};
  if (!have_best) {
    result->found_a_valid = false;
    return;
  }
  result->found_a_valid = true;
  result->disorder = best.disorder;
  result->happy = best.happy;
  for (int i = 0; i < NUM_STATS; i++) {
    result->production[i] = best.production[i];
    result->surplus[i] = best.surplus[i];
  }
  result->worker_positions_used[CITY_MAP_RADIUS][CITY_MAP_RADIUS] = true;
  for (int k = 1; k < NUM_CITY_TILES; k++) {
    if (best_combination->worked & (1u << k)) {
      result->worker_positions_used[city_map_iterate_outwards_indices[k].x]
                                   [city_map_iterate_outwards_indices[k].y] =
          true;
    }
  }
  result->scientists = best_scientists;
  result->taxmen = best_taxmen;
  result->entertainers =
      pcity->size - best_combination->worker - best_scientists - best_taxmen;
}

} // namespace

void cm_init()
{
  release_all();
  stats.counts = cm_cache_counts{};
  stats.wall_timer = renew_timer(stats.wall_timer, TIMER_USER, TIMER_ACTIVE);
}

void cm_free()
{
  free_timer(stats.wall_timer);
  stats.wall_timer = nullptr;
  release_all();
}

void cm_query_result(struct city *pcity, const struct cm_parameter *parameter,
                     struct cm_result *result)
{
  freelog(LOG_DEBUG, "cm_query_result(city='%s'(%d))", pcity->name, pcity->id);

  if (stats.wall_timer) {
    start_timer(stats.wall_timer);
  }
  stats.counts.queries++;
  optimize_final(pcity, parameter, result);
  if (stats.wall_timer) {
    stop_timer(stats.wall_timer);
  }

  freelog(LOG_DEBUG, "cm_query_result: return");
}

void cm_clear_cache(const struct city *pcity)
{
  if (cache3.pcity == pcity) {
    drop_cache3();
  }
}

bool cm_are_parameter_equal(const struct cm_parameter *const p1,
                            const struct cm_parameter *const p2)
{
  for (int i = 0; i < NUM_STATS; i++) {
    if (p1->minimal_surplus[i] != p2->minimal_surplus[i]
        || p1->factor[i] != p2->factor[i]) {
      return false;
    }
  }
  return p1->require_happy == p2->require_happy
         && p1->allow_disorder == p2->allow_disorder
         && p1->allow_specialists == p2->allow_specialists
         && p1->factor_target == p2->factor_target
         && p1->happy_factor == p2->happy_factor;
}

void cm_copy_parameter(struct cm_parameter *dest,
                       const struct cm_parameter *const src)
{
  *dest = *src;
}

const char *cm_get_stat_name(enum cm_stat stat)
{
  switch (stat) {
  case FOOD:
    return "Food";
  case SHIELD:
    return "Shield";
  case TRADE:
    return "Trade";
  case GOLD:
    return "Gold";
  case LUXURY:
    return "Luxury";
  case SCIENCE:
    return "Science";
  case NUM_STATS:
    break;
  }
  die("Unknown stat value in cm_get_stat_name: %d", static_cast<int>(stat));
}

void cm_get_cache_counts(struct cm_cache_counts *counts)
{
  *counts = stats.counts;
}
