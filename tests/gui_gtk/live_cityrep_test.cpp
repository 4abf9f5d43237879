/* The city report and the governor page against a real server: a slider
 * of a governed city re-arranges it on the server as the governor says,
 * and Refresh with no city selected has the server answer for every
 * city. */
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "city.h"
#include "cityrep.h"
#include "cm.h"
#include "cma_core.h"
#include "cma_fe.h"
#include "cma_fec.h"
#include "control.h"
#include "game.h"
#include "gui_live.h"
#include "map.h"
#include "packets.h"
#include "player.h"
#include "support.h"
#include "terrain.h"
#include "unit.h"
#include "zyrclient.h"

namespace {

/* A game of two humans (the GTK client and one more) where the GTK
 * client has founded as many cities as it has founders, at most
 * `cities`. */
class LiveCities : public ::testing::Test {
protected:
  void start(int cities)
  {
    ASSERT_TRUE(g.start_server({"set xsize 50", "set ysize 36",
                                "set settlers " + std::to_string(cities),
                                "set citymindist 1", "set aifill 2"}))
        << g.server().output();
    ASSERT_TRUE(
        g.log_in(e2e::full_length_name("Marrowdene"), "amber-lantern-7"))
        << g.server().output();
    ASSERT_NE(g.add_player(e2e::full_length_name("Tessaly"), "quiet-fox-3"),
              nullptr);
    ASSERT_TRUE(g.start_game()) << g.server().output();

    std::vector<int> founders;

    unit_list_iterate(game.player_ptr->units, punit) {
      if (unit_flag(punit, F_CITIES)) {
        founders.push_back(punit->id);
      }
    } unit_list_iterate_end;
    ASSERT_GE(static_cast<int>(founders.size()), cities);

    const char *names[] = {"Harrowgate upon the Quiet Water",
                           "Ostmere of the Long Meadows"};

    for (int i = 0; i < cities; i++) {
      struct unit *punit = find_unit_by_id(founders[i]);

      ASSERT_NE(punit, nullptr);
      if (i > 0) {
        /* Moving takes the founder's move: it founds next turn. */
        step_to_free_land(punit);
        ASSERT_TRUE(g.end_turn()) << g.server().output();
      }
      found(founders[i], names[i]);
    }
  }

  /* Moves the unit one tile onto land next to it with no city. */
  void step_to_free_land(struct unit *punit)
  {
    const int id = punit->id;
    const int x0 = punit->x, y0 = punit->y;

    int step_dir = -1;

    adjc_dir_iterate(x0, y0, x, y, dir) {
      if (step_dir < 0 && map_get_terrain(x, y) != T_OCEAN
          && !map_get_city(x, y)) {
        step_dir = dir;
      }
    } adjc_dir_iterate_end;
    if (step_dir >= 0) {
      request_move_unit_direction(punit, step_dir);
      ASSERT_TRUE(live::wait_until([&] {
        struct unit *u = find_unit_by_id(id);

        return u && (u->x != x0 || u->y != y0);
      })) << g.server().output();
      return;
    }
    FAIL() << "no free land next to the founder";
  }

  void found(int unit_id, const char *name)
  {
    const int before = city_list_size(&game.player_ptr->cities);
    struct packet_unit_request req = {};

    req.unit_id = unit_id;
    sz_strlcpy(req.name, name);
    send_packet_unit_request(&aconnection, &req, PACKET_UNIT_BUILD_CITY);
    ASSERT_TRUE(live::wait_until([&] {
      return city_list_size(&game.player_ptr->cities) == before + 1;
    })) << g.server().output();
  }

  /* Whether our copy of the city (the server's last word on it) is the
   * arrangement of the result. */
  static bool arranged_as(int city_id, const struct cm_result &result)
  {
    struct city *pcity = find_city_by_id(city_id);

    if (!pcity || pcity->ppl_elvis != result.entertainers
        || pcity->ppl_scientist != result.scientists
        || pcity->ppl_taxman != result.taxmen) {
      return false;
    }
    city_map_iterate(x, y) {
      if ((x != CITY_MAP_SIZE / 2 || y != CITY_MAP_SIZE / 2)
          && (pcity->city_map[x][y] == C_TILE_WORKER)
                 != result.worker_positions_used[x][y]) {
        return false;
      }
    } city_map_iterate_end;
    return true;
  }

  live::Game g;
};

TEST_F(LiveCities, AGovernorSliderReArrangesTheCityOnTheServer)
{
  start(1);

  struct city *pcity = city_list_get(&game.player_ptr->cities, 0);
  const int id = pcity->id;

  ASSERT_EQ(pcity->size, 1);

  /* The goal: food first, anything else may run short. */
  struct cm_parameter goal;

  cmafec_get_fe_parameter(pcity, &goal);
  for (int i = 0; i < NUM_STATS; i++) {
    goal.minimal_surplus[i] = -20;
    goal.factor[i] = 1;
  }
  goal.factor[FOOD] = 20;
  cmafec_set_fe_parameter(pcity, &goal);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  struct cma_dialog *page = create_cma_dialog(pcity);

  gtk_container_add(GTK_CONTAINER(window), page->shell);
  gtk_widget_show(window);
  refresh_cma_dialog(pcity, REFRESH_ALL);
  ASSERT_TRUE(GTK_WIDGET_SENSITIVE(page->perm_command));

  struct cm_result first;

  cm_query_result(pcity, &goal, &first);
  ASSERT_TRUE(first.found_a_valid);
  ASSERT_EQ(first.entertainers, 0) << "the citizen works a tile";
  gtk_button_clicked(GTK_BUTTON(page->perm_command));
  ASSERT_TRUE(live::wait_until([&] { return arranged_as(id, first); }))
      << g.server().output();
  pcity = find_city_by_id(id);
  ASSERT_TRUE(cma_is_city_under_agent(pcity, nullptr));

  /* Two luxuries at least: only an entertainer makes them. */
  gtk_adjustment_set_value(page->minimal_surplus[LUXURY], 2);

  pcity = find_city_by_id(id);
  ASSERT_NE(pcity, nullptr);

  struct cm_parameter now;

  cmafec_get_fe_parameter(pcity, &now);
  EXPECT_EQ(now.minimal_surplus[LUXURY], 2);

  struct cm_result second;

  cm_query_result(pcity, &now, &second);
  ASSERT_TRUE(second.found_a_valid);
  EXPECT_EQ(second.entertainers, 1);
  EXPECT_TRUE(live::wait_until([&] { return arranged_as(id, second); }))
      << g.server().output();
  EXPECT_TRUE(cma_is_city_under_agent(find_city_by_id(id), nullptr))
      << "still governed, with the new goal";

  /* The server's own record of the city says so too. */
  const auto saved = g.read_saved_game("governed.sav");
  const std::string workers = saved->text("player0.c0.workers");

  ASSERT_EQ(workers.size(), static_cast<size_t>(CITY_MAP_SIZE * CITY_MAP_SIZE))
      << "no city in the saved game";
  EXPECT_EQ(saved->number("player0.c0.nelvis"), second.entertainers);
  for (int y = 0; y < CITY_MAP_SIZE; y++) {
    for (int x = 0; x < CITY_MAP_SIZE; x++) {
      if (is_valid_city_coords(x, y)
          && (x != CITY_MAP_SIZE / 2 || y != CITY_MAP_SIZE / 2)) {
        EXPECT_EQ(workers[y * CITY_MAP_SIZE + x] == '1',
                  second.worker_positions_used[x][y])
            << x << "," << y << " " << workers;
      }
    }
  }
  gtk_widget_destroy(window);
}

TEST_F(LiveCities, RefreshWithNothingSelectedHasTheServerAnswerForEveryCity)
{
  start(2);
  ASSERT_EQ(city_list_size(&game.player_ptr->cities), 2);

  popup_city_report_dialog(false);

  struct city_report_widgets w = city_report_get_widgets();

  ASSERT_NE(w.shell, nullptr);
  gtk_tree_selection_unselect_all(w.selection);

  /* Marks in our copies that only the server's answers overwrite. */
  std::vector<int> ids;

  city_list_iterate(game.player_ptr->cities, pcity) {
    ids.push_back(pcity->id);
    pcity->pollution = -77;
  } city_list_iterate_end;
  live::settle(300);

  auto unmarked = [&ids]() {
    int n = 0;

    for (const int id : ids) {
      struct city *pcity = find_city_by_id(id);

      n += pcity && pcity->pollution != -77 ? 1 : 0;
    }
    return n;
  };

  ASSERT_EQ(unmarked(), 0) << "nothing came unasked";
  gtk_button_clicked(GTK_BUTTON(w.refresh_command));
  EXPECT_TRUE(live::wait_until([&] { return unmarked() == 2; }))
      << g.server().output();
  popdown_city_report_dialog();
}

} // namespace
