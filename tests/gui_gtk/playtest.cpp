/* A play-test: the whole GTK client in this process plays a real zyrserver
 * for some turns as a person would (founds a city, moves a unit, fortifies
 * or sentries one, opens the city dialog and every report) and leaves a
 * screenshot of the screen after each step.
 *
 *   playtest --tileset NAME --turns N --out DIR
 *
 * Run under an X server (scripts/playtest starts one).  Exits 0 when every
 * step happened, 1 otherwise; the pictures are written either way. */
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "city.h"
#include "citydlg_common.h"
#include "citydlg_g.h"
#include "climisc.h"
#include "control.h"
#include "game.h"
#include "gui_live.h"
#include "gui_main.h"
#include "map.h"
#include "menu.h"
#include "player.h"
#include "unit.h"
#include "unittype.h"

namespace {

std::string out_dir;
int step = 0;
int failures = 0;

/* The whole screen, as a person sees it, into DIR/NN-name.png. */
void shot(const std::string &name)
{
  live::settle(300);

  GdkWindow *root = gdk_get_default_root_window();
  gint w = 0, h = 0;

  gdk_drawable_get_size(root, &w, &h);

  GdkPixbuf *pb =
      gdk_pixbuf_get_from_drawable(nullptr, root, nullptr, 0, 0, 0, 0, w, h);
  char file[64];

  snprintf(file, sizeof(file), "%02d-%s.png", ++step, name.c_str());

  const std::string path = out_dir + "/" + file;

  if (!pb || !gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr)) {
    fprintf(stderr, "playtest: cannot write %s\n", path.c_str());
    failures++;
  } else {
    printf("playtest: %s\n", path.c_str());
  }
  if (pb) {
    g_object_unref(pb);
  }
}

void fail(const std::string &what)
{
  fprintf(stderr, "playtest: %s\n", what.c_str());
  failures++;
}

void close_other_windows()
{
  for (GtkWidget *w : live::other_windows()) {
    gtk_widget_destroy(w);
  }
  live::pump();
}

bool menu(const char *path)
{
  GtkWidget *item = menus_get_item(path);

  if (!item || !GTK_WIDGET_IS_SENSITIVE(item)) {
    return false;
  }
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  return true;
}

struct unit *find_unit(bool (*fits)(const struct unit *))
{
  if (!game.player_ptr) {
    return nullptr;
  }
  unit_list_iterate(game.player_ptr->units, punit) {
    if (fits(punit)) {
      return punit;
    }
  } unit_list_iterate_end;
  return nullptr;
}

/* Accepts the city name the server suggested, as a person pressing OK. */
bool accept_city_name()
{
  for (GtkWidget *w : live::other_windows()) {
    GtkWidget *input =
        static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(w), "iinput"));

    if (input) {
      gtk_widget_activate(input);
      live::pump();
      return true;
    }
  }
  return false;
}

bool found_city()
{
  struct unit *settler = find_unit([](const struct unit *u) {
    return can_unit_build_city(u) && u->moves_left > 0;
  });

  if (!settler) {
    return false;
  }

  const int before = city_list_size(&game.player_ptr->cities);

  set_unit_focus(settler);
  key_unit_build_city();
  live::wait_until([] { return accept_city_name(); }, 10000);
  return live::wait_until(
      [before] { return city_list_size(&game.player_ptr->cities) > before; },
      10000);
}

/* Moves an idle unit that cannot found cities one tile, trying each
 * direction in turn. */
bool move_a_unit()
{
  struct unit *mover = find_unit([](const struct unit *u) {
    return !unit_flag(u, F_CITIES) && u->moves_left > 0
           && u->activity == ACTIVITY_IDLE;
  });

  if (!mover) {
    mover = find_unit([](const struct unit *u) { return u->moves_left > 0; });
  }
  if (!mover) {
    return false;
  }

  const int id = mover->id;

  for (int dir = 0; dir < 8; dir++) {
    struct unit *u = find_unit_by_id(id);

    if (!u) {
      return false;
    }

    const int x = u->x, y = u->y;

    set_unit_focus(u);
    request_move_unit_direction(u, dir);
    if (live::wait_until(
            [id, x, y] {
              struct unit *now = find_unit_by_id(id);

              return !now || now->x != x || now->y != y;
            },
            1500)) {
      return true;
    }
  }
  return false;
}

/* Fortifies a unit that can, else sentries one; the word for the
 * picture. */
std::string fortify_a_unit()
{
  struct unit *f = find_unit([](const struct unit *u) {
    return can_unit_do_activity(u, ACTIVITY_FORTIFYING);
  });

  if (f) {
    const int id = f->id;

    set_unit_focus(f);
    key_unit_fortify();
    if (live::wait_until(
            [id] {
              struct unit *u = find_unit_by_id(id);

              return u
                     && (u->activity == ACTIVITY_FORTIFYING
                         || u->activity == ACTIVITY_FORTIFIED);
            },
            5000)) {
      return "fortified";
    }
    fail("the unit did not fortify");
    return "not-fortified";
  }

  struct unit *s = find_unit([](const struct unit *u) {
    return can_unit_do_activity(u, ACTIVITY_SENTRY);
  });

  if (!s) {
    fail("no unit to fortify or sentry");
    return "no-fortify";
  }

  const int id = s->id;

  set_unit_focus(s);
  key_unit_sentry();
  live::wait_until(
      [id] {
        struct unit *u = find_unit_by_id(id);

        return u && u->activity == ACTIVITY_SENTRY;
      },
      5000);
  return "sentried";
}

/* The city builds its first defender, so that one can be fortified. */
void build_a_defender(struct city *pcity)
{
  int best = -1;

  for (int t = 0; t < game.num_unit_types; t++) {
    if (can_build_unit(pcity, t) && !unit_type_flag(t, F_NONMIL)
        && !unit_type_flag(t, F_CITIES)
        && (best < 0
            || get_unit_type(t)->build_cost
                   < get_unit_type(best)->build_cost)) {
      best = t;
    }
  }
  if (best >= 0) {
    city_change_production(pcity, true, best);
  }
}

void open_reports()
{
  const struct {
    const char *path;
    const char *name;
    bool from_server;
  } reports[] = {
      {"<main>/_Reports/_Cities", "report-cities", false},
      {"<main>/_Reports/_Units", "report-units", false},
      {"<main>/_Reports/_Players", "report-players", false},
      {"<main>/_Reports/_Economy", "report-economy", false},
      {"<main>/_Reports/_Science", "report-science", false},
      {"<main>/_Reports/_Wonders of the World", "report-wonders", true},
      {"<main>/_Reports/_Top Five Cities", "report-top-cities", true},
      {"<main>/_Reports/_Messages", "report-messages", false},
      {"<main>/_Reports/_Demographics", "report-demographics", true},
      {"<main>/_Reports/S_paceship", "report-spaceship", false},
  };

  for (const auto &r : reports) {
    close_other_windows();
    if (!menu(r.path)) {
      if (strstr(r.path, "paceship") == nullptr) {
        fail(std::string("menu entry not usable: ") + r.path);
      }
      continue;
    }
    if (!live::wait_until([] { return !live::other_windows().empty(); },
                          r.from_server ? 10000 : 3000)) {
      fail(std::string("no window for ") + r.path);
    }
    shot(r.name);
  }
  close_other_windows();
}

} // namespace

int main(int argc, char **argv)
{
  std::string tileset = "vidavaraz";
  int turns = 20;

  out_dir = "build/playtest/vidavaraz";
  for (int i = 1; i + 1 < argc; i++) {
    if (strcmp(argv[i], "--tileset") == 0) {
      tileset = argv[++i];
    } else if (strcmp(argv[i], "--turns") == 0) {
      turns = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--out") == 0) {
      out_dir = argv[++i];
    }
  }
  std::filesystem::create_directories(out_dir);
  for (const auto &e : std::filesystem::directory_iterator(out_dir)) {
    if (e.path().extension() == ".png") {
      std::filesystem::remove(e.path());
    }
  }

  int gtk_argc = 1;
  char *gtk_argv0 = argv[0];
  char **gtk_argv = &gtk_argv0;

  live::boot(&gtk_argc, &gtk_argv, tileset.c_str());
  {
    live::Game g;

    if (!g.start_server({"set xsize 50", "set ysize 40", "set aifill 3",
                         "set settlers 2", "set explorer 1",
                         "set endyear 5000"})) {
      fprintf(stderr, "playtest: the server did not start\n%s\n",
              g.server().output().c_str());
      return 1;
    }
    if (!g.log_in("Quillamire_Valdorensk", "green-heron-42")
        || !g.start_game()) {
      fprintf(stderr, "playtest: no game\n%s\n", g.server().output().c_str());
      return 1;
    }
    shot("start");

    if (!found_city()) {
      fail("no city was founded");
    }
    shot("city-founded");
    if (city_list_size(&game.player_ptr->cities) > 0) {
      build_a_defender(city_list_get(&game.player_ptr->cities, 0));
    }

    if (!move_a_unit()) {
      fail("no unit moved");
    }
    shot("unit-moved");

    shot(fortify_a_unit());

    if (city_list_size(&game.player_ptr->cities) > 0) {
      popup_city_dialog(city_list_get(&game.player_ptr->cities, 0), false);
      live::pump();
      shot("city-dialog");
      popdown_all_city_dialogs();
      live::pump();
    }

    open_reports();

    bool fortified = false;

    for (int t = 1; t <= turns; t++) {
      close_other_windows();
      if (!g.end_turn()) {
        fail("turn " + std::to_string(t) + " did not end");
        break;
      }
      close_other_windows();
      if (!fortified && find_unit([](const struct unit *u) {
            return can_unit_do_activity(u, ACTIVITY_FORTIFYING);
          })) {
        shot("turn-" + std::to_string(t) + "-" + fortify_a_unit());
        fortified = true;
      }
      move_a_unit();
      char name[32];

      snprintf(name, sizeof(name), "turn-%02d", game.turn);
      shot(name);
    }

    if (city_list_size(&game.player_ptr->cities) > 0) {
      popup_city_dialog(city_list_get(&game.player_ptr->cities, 0), false);
      live::pump();
      shot("city-dialog-at-the-end");
      popdown_all_city_dialogs();
    }
  }
  printf("playtest: %d steps, %d failures\n", step, failures);
  return failures == 0 ? 0 : 1;
}
