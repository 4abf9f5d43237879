// The path finder with hand-made callbacks on a plain map: turn modes with
// a start cost, optimal costs and their order against an independent
// search, tile behaviours, extra costs, unknown tiles, positions and paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "log.h"
#include "map.h"
#include "path_finding.h"
#include "pf_tools.h"

namespace {

using Pos = std::pair<int, int>;

// What the callbacks read, through pf_parameter.data.
struct Grid {
  int step = 3;                          // cost of entering a tile
  std::map<Pos, int> cost;               // per-tile cost of entering
  std::set<Pos> blocked;                 // steps into these are impossible
  std::map<Pos, tile_behavior> tb;       // behaviours other than normal
  std::map<Pos, int> ec;                 // extra costs
  std::vector<Pos> mc_asked;             // destinations get_MC was asked for
  std::vector<enum known_type> ec_known; // known types get_EC was given
};

Grid *grid_of(struct pf_parameter *p)
{
  return static_cast<Grid *>(p->data);
}

int grid_mc(int, int, enum direction8, int x1, int y1, struct pf_parameter *p)
{
  Grid *g = grid_of(p);

  g->mc_asked.push_back({x1, y1});
  if (g->blocked.count({x1, y1})) {
    return PF_IMPOSSIBLE_MC;
  }
  auto it = g->cost.find({x1, y1});
  return it == g->cost.end() ? g->step : it->second;
}

enum tile_behavior grid_tb(int x, int y, enum known_type,
                           struct pf_parameter *p)
{
  Grid *g = grid_of(p);
  auto it = g->tb.find({x, y});
  return it == g->tb.end() ? TB_NORMAL : it->second;
}

int grid_ec(int x, int y, enum known_type known, struct pf_parameter *p)
{
  Grid *g = grid_of(p);
  auto it = g->ec.find({x, y});

  g->ec_known.push_back(known);
  return it == g->ec.end() ? 0 : it->second;
}

class PathFinding : public ZyrGameTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;
    o.xsize = 12;
    o.ysize = 10;
    o.topology_id = 0; // no wrapping: distances as they look
    return o;
  }

  struct pf_parameter param(int x, int y, int move_rate, int moves_left,
                            enum turn_mode mode)
  {
    struct pf_parameter p = {};

    pft_fill_default_parameter(&p);
    p.start_x = x;
    p.start_y = y;
    p.move_rate = move_rate;
    p.moves_left_initially = moves_left;
    p.owner = get_player(0);
    p.turn_mode = mode;
    p.get_MC = grid_mc;
    p.data = &grid_;
    return p;
  }

  // Only row 1 and column 3 can be entered: paths there are unique.
  void corridor()
  {
    whole_map_iterate(x, y) {
      if (y != 1 && x != 3) {
        grid_.blocked.insert({x, y});
      }
    } whole_map_iterate_end;
  }

  Grid grid_;
};

struct TurnCase {
  enum turn_mode mode;
  int step, move_rate, moves_left;
  // total_MC, turn, moves_left one and two steps away
  int mc1, turn1, left1, mc2, turn2, left2;
};

TEST_F(PathFinding, TurnModesCountTheStartCost)
{
  const TurnCase cases[] = {
      // One fragment left of 3 (start cost 2): best time pays only the
      // fragment and arrives at the start of turn 1; worst time loses it.
      {TM_BEST_TIME, 3, 3, 1, 1, 1, 3, 4, 2, 3},
      {TM_WORST_TIME, 3, 3, 1, 4, 2, 3, 7, 3, 3},
      // No turns: positions say -1; capped steps cost at most the rate.
      {TM_CAPPED, 3, 3, 1, 3, -1, -1, 6, -1, -1},
      {TM_CAPPED, 5, 3, 1, 3, -1, -1, 6, -1, -1},
      {TM_NONE, 5, 3, 1, 5, -1, -1, 10, -1, -1},
      // Steps smaller than the turn.
      {TM_BEST_TIME, 2, 3, 3, 2, 0, 1, 3, 1, 3},
      {TM_WORST_TIME, 2, 3, 3, 2, 0, 1, 5, 1, 1},
      // More moves left than the move rate: a negative start cost.
      {TM_BEST_TIME, 3, 3, 5, 3, 0, 2, 5, 1, 3},
      {TM_WORST_TIME, 3, 3, 5, 3, 0, 2, 8, 2, 3},
  };

  for (const TurnCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " step " << c.step
                                    << " left " << c.moves_left);
    grid_.step = c.step;
    struct pf_parameter p = param(2, 2, c.move_rate, c.moves_left, c.mode);
    struct pf_map *pfm = pf_create_map(&p);
    struct pf_position pos;

    ASSERT_TRUE(pf_get_position(pfm, 3, 2, &pos));
    EXPECT_EQ(pos.total_MC, c.mc1);
    EXPECT_EQ(pos.turn, c.turn1);
    EXPECT_EQ(pos.moves_left, c.left1);
    ASSERT_TRUE(pf_get_position(pfm, 4, 2, &pos));
    EXPECT_EQ(pos.total_MC, c.mc2);
    EXPECT_EQ(pos.turn, c.turn2);
    EXPECT_EQ(pos.moves_left, c.left2);

    // The start itself.
    ASSERT_TRUE(pf_get_position(pfm, 2, 2, &pos));
    EXPECT_EQ(pos.total_MC, 0);
    EXPECT_EQ(pos.dir_to_here, -1);
    pf_destroy_map(pfm);
  }
}

// An independent search over the same costs: the least combined cost of
// every tile, in 64 bits.
std::map<Pos, int64_t> reference_costs(const Grid &g, Pos start, int move_rate)
{
  std::map<Pos, int64_t> best;
  using Item = std::pair<int64_t, Pos>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;

  best[start] = 0;
  open.push({0, start});
  while (!open.empty()) {
    auto [c, p] = open.top();
    open.pop();
    if (c != best[p]) {
      continue;
    }
    for (int d = 0; d < 8; d++) {
      int x = p.first + DIR_DX[d], y = p.second + DIR_DY[d];
      if (!normalize_map_pos(&x, &y) || g.blocked.count({x, y})) {
        continue;
      }
      auto ci = g.cost.find({x, y});
      auto ei = g.ec.find({x, y});
      const int64_t step = (ci == g.cost.end() ? g.step : ci->second);
      const int64_t extra = (ei == g.ec.end() ? 0 : ei->second);
      const int64_t nc = c + step * 65536 + extra * move_rate;
      auto bi = best.find({x, y});
      if (bi == best.end() || nc < bi->second) {
        best[{x, y}] = nc;
        open.push({nc, {x, y}});
      }
    }
  }
  return best;
}

TEST_F(PathFinding, LongSearchFindsLeastCostsInOrder)
{
  // Steps of up to 45000 fragments: the combined costs pass 2^31 after a
  // few steps, so their order only holds in 64 bits.
  uint32_t lcg = 12345;
  auto next = [&lcg]() {
    lcg = lcg * 1664525u + 1013904223u;
    return lcg >> 8;
  };
  whole_map_iterate(x, y) {
    grid_.cost[{x, y}] = 1 + static_cast<int>(next() % 45000);
    if (next() % 4 == 0) {
      grid_.ec[{x, y}] = static_cast<int>(next() % 50);
    }
    if (next() % 9 == 0) {
      grid_.blocked.insert({x, y});
    }
  } whole_map_iterate_end;
  grid_.blocked.erase({5, 5});

  const int move_rate = 9;
  struct pf_parameter p = param(5, 5, move_rate, move_rate, TM_NONE);
  p.get_EC = grid_ec;
  struct pf_map *pfm = pf_create_map(&p);
  const auto ref = reference_costs(grid_, {5, 5}, move_rate);
  int64_t last = -1;
  size_t seen = 0;

  do {
    struct pf_position pos;
    pf_next_get_position(pfm, &pos);
    const int64_t combined =
        int64_t{pos.total_MC} * 65536 + int64_t{pos.total_EC} * move_rate;
    ASSERT_TRUE(ref.count({pos.x, pos.y}));
    EXPECT_EQ(combined, ref.at({pos.x, pos.y})) << pos.x << "," << pos.y;
    EXPECT_GE(combined, last);
    last = combined;
    seen++;
  } while (pf_next(pfm));
  EXPECT_EQ(seen, ref.size());
  EXPECT_GT(last, int64_t{INT32_MAX});
  pf_destroy_map(pfm);
}

TEST_F(PathFinding, ExtraCostBreaksTiesBetweenEqualFragments)
{
  // Three ways of equal fragments from (2,4) to (4,4): through (3,3),
  // (3,4) or (3,5).  Extra cost on two of them leaves the third.
  grid_.ec[{3, 3}] = 2;
  grid_.ec[{3, 4}] = 1;
  struct pf_parameter p = param(2, 4, 3, 3, TM_CAPPED);
  p.get_EC = grid_ec;
  struct pf_map *pfm = pf_create_map(&p);
  struct pf_path *path = pf_get_path(pfm, 4, 4);

  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->length, 3);
  EXPECT_EQ(path->positions[1].x, 3);
  EXPECT_EQ(path->positions[1].y, 5);
  EXPECT_EQ(pf_last_position(path)->total_MC, 6);
  EXPECT_EQ(pf_last_position(path)->total_EC, 0);
  pf_destroy_path(path);
  pf_destroy_map(pfm);

  // Extra cost never outweighs a fragment: the straight way with a large
  // extra cost beats a way round of one fragment more.
  grid_ = Grid();
  grid_.ec[{3, 4}] = 1000;
  grid_.cost[{3, 3}] = 4;
  grid_.cost[{3, 5}] = 4;
  p = param(2, 4, 3, 3, TM_NONE);
  p.get_EC = grid_ec;
  pfm = pf_create_map(&p);
  path = pf_get_path(pfm, 4, 4);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->positions[1].y, 4);
  EXPECT_EQ(pf_last_position(path)->total_MC, 6);
  EXPECT_EQ(pf_last_position(path)->total_EC, 1000);
  pf_destroy_path(path);
  pf_destroy_map(pfm);
}

TEST_F(PathFinding, TileBehaviours)
{
  // A wall of impossible steps at x = 5, with a gap at (5,4) that is
  // entered but never left, and one at (5,6) that is never entered.
  for (int y = 0; y < 10; y++) {
    grid_.blocked.insert({5, y});
  }
  grid_.blocked.erase({5, 4});
  grid_.blocked.erase({5, 6});
  grid_.tb[{5, 4}] = TB_DONT_LEAVE;
  grid_.tb[{5, 6}] = TB_IGNORE;

  struct pf_parameter p = param(2, 5, 3, 3, TM_CAPPED);
  p.get_TB = grid_tb;
  struct pf_map *pfm = pf_create_map(&p);
  struct pf_position pos;

  EXPECT_TRUE(pf_get_position(pfm, 5, 4, &pos));
  EXPECT_EQ(pos.total_MC, 9);
  EXPECT_FALSE(pf_get_position(pfm, 6, 4, &pos));
  EXPECT_FALSE(pf_get_position(pfm, 5, 6, &pos));
  EXPECT_EQ(pf_get_path(pfm, 8, 8), nullptr);
  // get_MC is never asked about a tile that is never entered.
  for (const Pos &asked : grid_.mc_asked) {
    EXPECT_NE(asked, Pos(5, 6));
  }
  // The search is over; what was reached is still reported.
  EXPECT_FALSE(pf_next(pfm));
  EXPECT_TRUE(pf_get_position(pfm, 5, 4, &pos));
  EXPECT_TRUE(pf_get_position(pfm, 0, 0, &pos));
  pf_destroy_map(pfm);
}

TEST_F(PathFinding, UnknownTilesCostNothingAndAskNoCallback)
{
  struct player *pplayer = get_player(0);
  const uint32_t bit = uint32_t{1} << pplayer->player_no;

  // The player knows the left half of the map.
  whole_map_iterate(x, y) {
    if (x < 6) {
      map_get_tile(x, y)->known |= bit;
    }
  } whole_map_iterate_end;

  struct pf_parameter p = param(3, 3, 3, 3, TM_CAPPED);
  p.omniscience = false;
  p.get_EC = grid_ec;
  struct pf_map *pfm = pf_create_map(&p);
  struct pf_position pos;

  // Two known steps, then unknown tiles for free.
  ASSERT_TRUE(pf_get_position(pfm, 11, 3, &pos));
  EXPECT_EQ(pos.total_MC, 6);
  ASSERT_TRUE(pf_get_position(pfm, 5, 3, &pos));
  EXPECT_EQ(pos.total_MC, 6);
  for (const Pos &asked : grid_.mc_asked) {
    EXPECT_LT(asked.first, 6) << asked.first << "," << asked.second;
  }
  EXPECT_NE(
      std::find(grid_.ec_known.begin(), grid_.ec_known.end(), TILE_UNKNOWN),
      grid_.ec_known.end());
  pf_destroy_map(pfm);

  // Omniscient, the same unit pays for every tile.
  grid_.mc_asked.clear();
  p.omniscience = true;
  pfm = pf_create_map(&p);
  ASSERT_TRUE(pf_get_position(pfm, 11, 3, &pos));
  EXPECT_EQ(pos.total_MC, 24);
  pf_destroy_map(pfm);
}

TEST_F(PathFinding, PathsRunFromTheStartAndLinkTheirDirections)
{
  grid_.step = 2;
  struct pf_parameter p = param(1, 1, 3, 3, TM_BEST_TIME);
  struct pf_map *pfm = pf_create_map(&p);
  struct pf_path *path = pf_get_path(pfm, 4, 7);

  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->length, 7); // six diagonal or straight steps
  EXPECT_EQ(path->positions[0].x, 1);
  EXPECT_EQ(path->positions[0].y, 1);
  EXPECT_EQ(path->positions[0].total_MC, 0);
  EXPECT_EQ(pf_last_position(path)->x, 4);
  EXPECT_EQ(pf_last_position(path)->y, 7);
  EXPECT_EQ(pf_last_position(path)->dir_to_next_pos, -1);
  for (int i = 0; i + 1 < path->length; i++) {
    const struct pf_position &a = path->positions[i];
    const struct pf_position &b = path->positions[i + 1];
    int x, y;

    ASSERT_EQ(a.dir_to_next_pos, b.dir_to_here);
    ASSERT_TRUE(map_step(
        a.x, a.y, static_cast<enum direction8>(a.dir_to_next_pos), &x, &y));
    EXPECT_EQ(x, b.x);
    EXPECT_EQ(y, b.y);
    EXPECT_LT(a.total_MC, b.total_MC);
  }
  // 6 steps of 2 under best time with 3 a turn: 2, 3, 5, 6, 8, 9.
  EXPECT_EQ(pf_last_position(path)->total_MC, 9);
  EXPECT_EQ(pf_last_position(path)->turn, 3);
  EXPECT_EQ(pf_last_position(path)->moves_left, 3);

  // The path to the current tile is the same as asked by position.
  struct pf_path *current = pf_next_get_path(pfm);
  ASSERT_EQ(current->length, path->length);
  EXPECT_EQ(pf_last_position(current)->x, 4);
  EXPECT_EQ(pf_last_position(current)->y, 7);
  pf_destroy_path(current);
  pf_destroy_path(path);
  pf_destroy_path(nullptr);
  pf_destroy_map(pfm);
}

TEST_F(PathFinding, NoSearchForAMoveRateOfZero)
{
  struct pf_parameter p = param(1, 1, 0, 0, TM_BEST_TIME);

  EXPECT_EQ(pf_create_map(&p), nullptr);
  p.move_rate = -3;
  EXPECT_EQ(pf_create_map(&p), nullptr);
}

TEST_F(PathFinding, ParameterIsCopied)
{
  struct pf_parameter p = param(1, 1, 3, 3, TM_BEST_TIME);
  struct pf_map *pfm = pf_create_map(&p);

  p.move_rate = 99;
  EXPECT_EQ(pf_get_parameter(pfm)->move_rate, 3);
  EXPECT_EQ(pf_get_parameter(pfm)->data, &grid_);
  pf_destroy_map(pfm);
}

std::vector<std::string> log_lines;

void capture(int, const char *message)
{
  log_lines.emplace_back(message);
}

TEST_F(PathFinding, PrintPathLogsEveryPosition)
{
  corridor();
  struct pf_parameter p = param(1, 1, 3, 2, TM_BEST_TIME);
  struct pf_map *pfm = pf_create_map(&p);
  struct pf_path *path = pf_get_path(pfm, 3, 1);
  char head[80];

  ASSERT_NE(path, nullptr);
  const int saved_level = log_get_level();
  log_lines.clear();
  log_set_level(LOG_NORMAL);
  log_set_callback(capture);
  pf_print_path(LOG_NORMAL, path);
  pf_print_path(LOG_NORMAL, nullptr);
  pf_print_path(LOG_DEBUG, path); // above the threshold
  log_set_callback(nullptr);
  log_set_level(saved_level);

  snprintf(head, sizeof(head), "PF: path (at %p) consists of 3 positions:",
           static_cast<void *>(path));
  const std::vector<std::string> expected = {
      head,
      "PF:    1/ 3: ( 1, 1) dir=E  cost= 0 ( 0, 2) EC=0",
      "PF:    2/ 3: ( 2, 1) dir=E  cost= 2 ( 1, 3) EC=0",
      "PF:    3/ 3: ( 3, 1) dir=[Undef] cost= 5 ( 2, 3) EC=0",
      "PF: path is NULL",
  };
  EXPECT_EQ(log_lines, expected);
  pf_destroy_path(path);
  pf_destroy_map(pfm);
}

TEST_F(PathFinding, ConcatJoinsAtTheSharedPosition)
{
  corridor();
  struct pf_parameter p = param(1, 1, 3, 3, TM_BEST_TIME);
  struct pf_map *pfm = pf_create_map(&p);
  struct pf_path *first = pf_get_path(pfm, 3, 1); // (1,1) (2,1) (3,1)
  pf_destroy_map(pfm);

  // The second leg starts where the first ended, with what was left.
  p = param(3, 1, 3, pf_last_position(first)->moves_left, TM_BEST_TIME);
  pfm = pf_create_map(&p);
  struct pf_path *second = pf_get_path(pfm, 3, 3); // (3,1) (3,2) (3,3)
  pf_destroy_map(pfm);

  struct pf_path *copy = pft_concat(nullptr, first);
  ASSERT_NE(copy, first);
  ASSERT_EQ(copy->length, 3);
  EXPECT_EQ(pf_last_position(copy)->x, 3);

  struct pf_path *joined = pft_concat(copy, second);
  ASSERT_EQ(joined, copy);
  ASSERT_EQ(joined->length, 5);
  const int xs[] = {1, 2, 3, 3, 3}, ys[] = {1, 1, 1, 2, 3};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(joined->positions[i].x, xs[i]);
    EXPECT_EQ(joined->positions[i].y, ys[i]);
  }
  // The shared position leads on to the second leg.
  EXPECT_EQ(joined->positions[2].dir_to_next_pos, DIR8_SOUTH);
  EXPECT_EQ(joined->positions[2].dir_to_here, DIR8_EAST);
  EXPECT_EQ(pf_last_position(joined)->dir_to_next_pos, -1);
  // The first path is untouched.
  EXPECT_EQ(first->length, 3);
  EXPECT_EQ(pf_last_position(first)->dir_to_next_pos, -1);

  pf_destroy_path(joined);
  pf_destroy_path(second);
  pf_destroy_path(first);
}

using PathFindingDeathTest = PathFinding;

TEST_F(PathFindingDeathTest, ConcatRefusesPathsThatDoNotMeet)
{
  corridor();
  struct pf_parameter p = param(1, 1, 3, 3, TM_BEST_TIME);
  struct pf_map *pfm = pf_create_map(&p);
  struct pf_path *first = pf_get_path(pfm, 3, 1);
  pf_destroy_map(pfm);

  // Same tile, different moves left.
  p = param(3, 1, 3, 1, TM_BEST_TIME);
  pfm = pf_create_map(&p);
  struct pf_path *second = pf_get_path(pfm, 3, 3);
  pf_destroy_map(pfm);

  ASSERT_EQ(pf_last_position(first)->moves_left, 3);
  EXPECT_DEATH(pft_concat(first, second), "moves_left");
  pf_destroy_path(first);
  pf_destroy_path(second);
}

TEST_F(PathFindingDeathTest, UnknownTurnModeIsFatal)
{
  struct pf_parameter p = param(1, 1, 3, 3, static_cast<enum turn_mode>(7));
  struct pf_map *pfm = pf_create_map(&p);

  EXPECT_DEATH(pf_next(pfm), "unknown TM");
  pf_destroy_map(pfm);
}

} // namespace

namespace {

// Every position a search hands out, in its order.
std::vector<std::vector<int>> all_positions(struct pf_map *pfm)
{
  std::vector<std::vector<int>> seen;

  do {
    struct pf_position pos;

    pf_next_get_position(pfm, &pos);
    seen.push_back({pos.x, pos.y, pos.total_MC, pos.total_EC, pos.turn,
                    pos.moves_left, static_cast<int>(pos.dir_to_here)});
  } while (pf_next(pfm));
  return seen;
}

} // namespace

// A map given back is used again for the next search: that search sees
// nothing of the one before (costs, behaviours, tiles set up), just as a
// new map.
TEST_F(PathFinding, ASearchOnAMapGivenBackIsAsOnANewOne)
{
  corridor();
  grid_.tb[{3, 4}] = TB_DONT_LEAVE;
  struct pf_parameter first = param(3, 1, 3, 3, TM_CAPPED);
  struct pf_map *pfm = pf_create_map(&first);

  (void)all_positions(pfm);
  pf_destroy_map(pfm);

  grid_ = Grid();
  grid_.ec[{6, 6}] = 7;
  struct pf_parameter second = param(8, 7, 6, 2, TM_BEST_TIME);
  second.get_EC = grid_ec;
  struct pf_map *reused = pf_create_map(&second);
  struct pf_map *fresh = pf_create_map(&second);

  const auto reused_seen = all_positions(reused);
  EXPECT_EQ(reused_seen, all_positions(fresh));
  EXPECT_EQ(reused_seen.size(), 12u * 10u);
  pf_destroy_map(reused);
  pf_destroy_map(fresh);
}
