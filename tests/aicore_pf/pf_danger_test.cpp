// Danger mode with the trireme preset: a turn never ends out of sight of
// land, so the galley waits on the last safe tile for a new turn, crosses,
// and the path holds the waiting position.
#include <gtest/gtest.h>

#include <vector>

#include "city.h"
#include "fixture_world.h"
#include "map.h"
#include "movement.h"
#include "path_finding.h"
#include "pf_tools.h"
#include "unit.h"

namespace {

class PfDanger : public ZyrSidesTest {
protected:
  fixture_options options() const override
  {
    fixture_options o;
    o.xsize = width();
    o.ysize = 5;
    o.topology_id = 0;
    o.fill = T_OCEAN;
    return o;
  }
  virtual int width() const { return 5; }

  void SetUp() override
  {
    ZyrSidesTest::SetUp();
    // Land on the west and east edges: the ocean between is safe next to
    // either coast and dangerous in the middle.
    fixture_fill_terrain(0, 0, 1, 5, T_GRASSLAND);
    fixture_fill_terrain(width() - 1, 0, 1, 5, T_GRASSLAND);
    initialize_move_costs();
    const uint32_t bit = uint32_t{1} << me()->player_no;
    whole_map_iterate(x, y) {
      map_get_tile(x, y)->known |= bit;
    } whole_map_iterate_end;
  }

  // A galley of "me" at (1,2) with the given fragments left of its 9.
  struct pf_map *galley_map(int moves_left)
  {
    struct unit *galley = fixture_add_unit(me(), FX_UNIT_GALLEY, 1, 2);
    struct pf_parameter p;

    galley->moves_left = moves_left;
    pft_fill_default_parameter(&p);
    EXPECT_TRUE(pft_fill_unit_parameter(&p, galley));
    EXPECT_EQ(p.move_rate, 9);
    EXPECT_EQ(p.turn_mode, TM_WORST_TIME);
    EXPECT_EQ(p.is_pos_dangerous, trireme_is_pos_dangerous);
    return pf_create_map(&p);
  }
};

struct Expect {
  int x, y, turn, moves_left, total_MC, dir_to_next;
};

void expect_path(const struct pf_path *path, const std::vector<Expect> &want)
{
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->length, static_cast<int>(want.size()));
  for (int i = 0; i < path->length; i++) {
    const struct pf_position &pos = path->positions[i];
    const Expect &w = want[i];

    SCOPED_TRACE(testing::Message() << "position " << i);
    if (w.y >= 0) {
      EXPECT_EQ(pos.y, w.y);
    }
    EXPECT_EQ(pos.x, w.x);
    EXPECT_EQ(pos.turn, w.turn);
    EXPECT_EQ(pos.moves_left, w.moves_left);
    EXPECT_EQ(pos.total_MC, w.total_MC);
    if (w.dir_to_next != -2) {
      EXPECT_EQ(pos.dir_to_next_pos, w.dir_to_next);
    }
  }
}

struct DangerCase {
  const char *what;
  int moves_left, x, y;
  std::vector<Expect> path;
};

TEST_F(PfDanger, TriremePaths)
{
  const DangerCase cases[] = {
      // Two fragments left: not enough for any step, and a turn must not
      // end on the dangerous column x = 2.  The galley waits at (1,2) for
      // turn 1, crosses (2,1) and ends the turn on the east coast.  Of
      // the three dangerous tiles reached at equal cost, (2,1) leaves the
      // queue first.
      {"wait, then cross",
       2,
       3,
       2,
       {
           {1, 2, 0, 2, 0, -1},             // the start
           {1, 2, 1, 9, 2, DIR8_NORTHEAST}, // the wait
           {2, 1, 1, 6, 5, DIR8_SOUTHEAST},
           {3, 2, 1, 3, 8, -1},
       }},
      // A full turn crosses at once: no waiting position.
      {"cross at once",
       9,
       3,
       2,
       {
           {1, 2, 0, 9, 0, DIR8_NORTHEAST},
           {2, 1, 0, 6, 3, DIR8_SOUTHEAST},
           {3, 2, 0, 3, 6, -1},
       }},
      // The galley waits here too, but the next tile is safe: the turn
      // simply changes on the way, with one position per tile.
      {"wait before a safe tile",
       2,
       1,
       1,
       {
           {1, 2, 0, 2, 0, DIR8_NORTH},
           {1, 1, 1, 6, 5, -1},
       }},
  };

  for (const DangerCase &c : cases) {
    SCOPED_TRACE(c.what);
    struct pf_map *pfm = galley_map(c.moves_left);
    struct pf_path *path = pf_get_path(pfm, c.x, c.y);

    expect_path(path, c.path);
    for (int i = 1; path != nullptr && i < path->length; i++) {
      EXPECT_EQ(path->positions[i - 1].dir_to_next_pos,
                path->positions[i].dir_to_here);
    }
    pf_destroy_path(path);
    pf_destroy_map(pfm);
  }
}

TEST_F(PfDanger, OnlySafeTilesEndAPath)
{
  struct pf_map *pfm = galley_map(2);
  struct pf_position pos;

  // The dangerous tile is reached, but no path ends there.
  EXPECT_TRUE(pf_get_position(pfm, 2, 2, &pos));
  EXPECT_EQ(pos.turn, 1);
  EXPECT_EQ(pf_get_path(pfm, 2, 2), nullptr);

  // Only safe tiles are returned, and every one has a path.
  do {
    pf_next_get_position(pfm, &pos);
    EXPECT_NE(pos.x, 2);
    struct pf_path *path = pf_next_get_path(pfm);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(pf_last_position(path)->total_MC, pos.total_MC);
    pf_destroy_path(path);
  } while (pf_next(pfm));
  pf_destroy_map(pfm);
}

class PfDangerWide : public PfDanger {
protected:
  int width() const override { return 6; }
};

TEST_F(PfDangerWide, TwoDangerousTilesInOneTurn)
{
  // Two dangerous columns (x = 2, 3) take two of the three moves of a
  // turn; the third reaches the east coast, with nothing left.
  struct pf_map *pfm = galley_map(2);
  struct pf_path *path = pf_get_path(pfm, 4, 2);

  expect_path(path, {
                        {1, 2, 0, 2, 0, -1},
                        {1, 2, 1, 9, 2, -2},
                        {2, -1, 1, 6, 5, -2},
                        {3, -1, 1, 3, 8, -2},
                        {4, 2, 2, 9, 11, -1},
                    });
  for (int i = 2; i + 1 < path->length; i++) {
    const struct pf_position &a = path->positions[i - 1];
    const struct pf_position &b = path->positions[i];

    EXPECT_TRUE(is_tiles_adjacent(a.x, a.y, b.x, b.y));
    EXPECT_EQ(a.dir_to_next_pos, b.dir_to_here);
    EXPECT_TRUE(trireme_is_pos_dangerous(b.x, b.y, TILE_KNOWN, nullptr));
  }
  pf_destroy_path(path);
  pf_destroy_map(pfm);
}

TEST_F(PfDanger, NoDangerWithoutTriremeLoss)
{
  // The lighthouse removes the trireme's risk: no danger callback, the
  // turn mode stays as the caller set it.
  struct city *pcity = fixture_add_city(me(), 0, 0, "Pharos");
  fixture_give_building(pcity, B_LIGHTHOUSE);
  ASSERT_EQ(base_trireme_loss_pct(me()), 0);

  struct unit *galley = fixture_add_unit(me(), FX_UNIT_GALLEY, 1, 2);
  struct pf_parameter p;

  galley->moves_left = 2;
  pft_fill_default_parameter(&p);
  ASSERT_TRUE(pft_fill_unit_parameter(&p, galley));
  EXPECT_EQ(p.is_pos_dangerous, nullptr);
  EXPECT_EQ(p.turn_mode, TM_CAPPED);

  p.turn_mode = TM_WORST_TIME;
  struct pf_map *pfm = pf_create_map(&p);
  struct pf_path *path = pf_get_path(pfm, 3, 2);

  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->length, 3);
  EXPECT_EQ(path->positions[1].x, 2);
  pf_destroy_path(path);
  pf_destroy_map(pfm);
}

using PfDangerDeathTest = PfDanger;

TEST_F(PfDangerDeathTest, CappedDangerMapGivesPositionsOnly)
{
  // The overlap preset keeps TM_CAPPED with the trireme's danger: there
  // are positions, but paths need turns.
  struct unit *galley = fixture_add_unit(me(), FX_UNIT_GALLEY, 1, 2);
  struct pf_parameter p;

  pft_fill_default_parameter(&p);
  ASSERT_TRUE(pft_fill_unit_overlap_param(&p, galley));
  EXPECT_EQ(p.turn_mode, TM_CAPPED);
  EXPECT_EQ(p.is_pos_dangerous, trireme_is_pos_dangerous);

  struct pf_map *pfm = pf_create_map(&p);
  struct pf_position pos;

  EXPECT_TRUE(pf_get_position(pfm, 3, 2, &pos));
  EXPECT_EQ(pos.turn, -1);
  EXPECT_DEATH(pf_get_path(pfm, 3, 2),
               "illegal TM in path-finding with danger");
  pf_destroy_map(pfm);
}

} // namespace
