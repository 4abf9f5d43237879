/* The GTK client in-process against a real zyrserver. */
#include "gui_live.h"

#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio.h"
#include "city.h"
#include "cityrepdata.h"
#include "clinet.h"
#include "connectdlg.h"
#include "connection.h"
#include "dialogs.h"
#include "game.h"
#include "gui_main.h"
#include "helpdata.h"
#include "log.h"
#include "mapctrl_common.h"
#include "netintf.h"
#include "options.h"
#include "packets.h"
#include "player.h"
#include "rand.h"
#include "shared.h"
#include "support.h"
#include "tilespec.h"
#include "unit.h"
#include "zyrclient.h"

namespace live {

namespace {

// The steady clock is used so that setting the system time cannot stretch or cut a deadline.
long long now_ms()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/* The client core's close handling, kept when the harness's clients
 * install theirs: a closed game connection must still reach the core. */
CLOSE_FUN core_close = nullptr;

// Installed by add_player for all connections of the process, so it has to tell them apart. The
// game's own goes to the core's handler saved by log_in, and another one is only marked unused.
void close_either(struct connection *pc)
{
  if (pc == &aconnection && core_close) {
    core_close(pc);
  } else {
    pc->used = false;
  }
}

std::string home_dir;

} // namespace

// Brings the client up once for the process. HOME is replaced before the client is initialised, so
// that what it looks for there comes from an empty directory and not from the user's own.
void boot(int *argc, char ***argv, const char *tileset)
{
  signal(SIGPIPE, SIG_IGN);
  setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 0);

  char tmpl[] = "/tmp/zyr-gui-live-home-XXXXXX";

  // mkdtemp writes the final name into tmpl, so it must be a writable array. On failure HOME stays
  // as it was.
  if (mkdtemp(tmpl)) {
    home_dir = tmpl;
    setenv("HOME", tmpl, 1);
  }

  init_nls();
  audio_init();
  log_init(nullptr, LOG_NORMAL, nullptr);
  client_init_core();
  sz_strlcpy(server_host, "127.0.0.1");
  sz_strlcpy(user_name, "Quillamire_Valdorensk");
  // A fixed seed gives the client the same random numbers in each run.
  mysrand(1);
  boot_help_texts();
  tilespec_read_toplevel(tileset);
  audio_real_init("stdsounds", "none");
  gui_setup(argc, argv);
  pump();
}

void pump()
{
  while (gtk_events_pending()) {
    gtk_main_iteration_do(FALSE);
  }
}

// Pumps before each look, since the client runs in this same thread and handles nothing in
// between. The test runs at least once even with a zero or negative timeout, and once more at the
// deadline.
bool wait_until(const std::function<bool()> &test, int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  for (;;) {
    pump();
    if (test()) {
      return true;
    }
    if (now_ms() >= deadline) {
      return test();
    }
    g_usleep(5000);
  }
}

// The pointers carry no reference of their own and are good only while the windows live. Popup
// windows such as menus and tooltips are left out by their type.
std::vector<GtkWidget *> other_windows()
{
  std::vector<GtkWidget *> out;
  GList *all = gtk_window_list_toplevels();

  for (GList *l = all; l; l = l->next) {
    GtkWidget *w = static_cast<GtkWidget *>(l->data);

    if (w != toplevel && GTK_WIDGET_VISIBLE(w)
        && GTK_WINDOW(w)->type == GTK_WINDOW_TOPLEVEL) {
      out.push_back(w);
    }
  }
  g_list_free(all);
  return out;
}

// The condition never holds, so this pumps for the full time.
void settle(int ms)
{
  wait_until([] { return false; }, ms);
}

// Returns true only when the server's answer has added a city to the player's list. Without a
// player or a unit that can found cities it fails at once and sends nothing.
bool found_city(const std::string &name)
{
  struct player *me = game.player_ptr;
  struct unit *settler = nullptr;

  if (!me) {
    return false;
  }
  // Counted before the request goes out, so that the new city shows as an increase.
  const int before = city_list_size(&me->cities);

  unit_list_iterate(me->units, punit) {
    // The macro walks the whole list, so the check on settler keeps the first match.
    if (!settler && unit_flag(punit, F_CITIES)) {
      settler = punit;
    }
  } unit_list_iterate_end;
  if (!settler) {
    return false;
  }

  struct packet_unit_request req = {};

  req.unit_id = settler->id;
  req.city_id = -1;
  req.x = -1;
  req.y = -1;
  sz_strlcpy(req.name, name.c_str());
  send_packet_unit_request(&aconnection, &req, PACKET_UNIT_BUILD_CITY);
  return wait_until(
      [me, before] { return city_list_size(&me->cities) > before; });
}

Game::Game()
{
  char tmpl[] = "/tmp/zyr-gui-live-XXXXXX";

  if (mkdtemp(tmpl)) {
    scratch_ = tmpl;
  }
}

// The order matters: dialogs close while the game's data still exists, the connections end before
// their server, and only then is the data freed. A fresh client game is set up at the end, so
// another Game can follow in the same process.
Game::~Game()
{
  popdown_all_game_dialogs();
  if (aconnection.used) {
    disconnect_from_server();
  }
  others_.clear();
  server_.reset();
  set_client_state(CLIENT_PRE_GAME_STATE);
  client_game_free();
  client_game_init();
  pump();
  // The directory's name is empty when mkdtemp failed, and then there is nothing to remove.
  if (!scratch_.empty()) {
    std::filesystem::remove_all(scratch_);
  }
}

bool Game::start_server(const std::vector<std::string> &settings,
                        const std::vector<std::string> &extra_args)
{
  server_ =
      e2e::server_with_settings(scratch_ + "/settings", settings, extra_args);
  return server_->started();
}

bool Game::log_in(const std::string &user, const std::string &password)
{
  char errbuf[512] = "";

  sz_strlcpy(user_name, user.c_str());
  server_port = server_->port();
  if (connect_to_server(user.c_str(), "127.0.0.1", server_->port(), errbuf,
                        sizeof(errbuf))
      != 0) {
    fprintf(stderr, "connect: %s\n", errbuf);
    return false;
  }
  // Keeps the core's handler before add_player puts close_either in its place, so log_in has to
  // come first.
  core_close = close_socket_get_callback();

  /* Each time the dialog asks, the password goes into its entry and the
   * Next button is pressed, as a person would. */
  const long long deadline = now_ms() + SETUP_MS;

  // A new user is asked twice and a known one once, and the loop serves both. The rounds share one
  // deadline: after 3000 ms in the first, the next has SETUP_MS less 3000.
  while (!aconnection.established) {
    const bool asked = wait_until(
        [] {
          GtkWidget *entry = connection_dialog_entry();
          GtkWidget *button = connection_dialog_button();

          // The wait ends on success, on a lost connection or on a question. An empty entry with a
          // working button tells a new question from the one just answered.
          return aconnection.established || !aconnection.used
                 || (connection_dialog() && entry && button
                     && connection_dialog_state() != LOGIN_TYPE
                     && GTK_WIDGET_SENSITIVE(button)
                     && gtk_entry_get_text(GTK_ENTRY(entry))[0] == '\0');
        },
        static_cast<int>(deadline - now_ms()));

    if (!asked || !aconnection.used) {
      return false;
    }
    if (aconnection.established) {
      break;
    }
    // Lets a test look at the prompt before the password is typed.
    if (on_password_prompt) {
      pump();
      on_password_prompt();
    }
    gtk_entry_set_text(GTK_ENTRY(connection_dialog_entry()), password.c_str());
    connection_dialog_activate();
    pump();
  }
  return wait_until(
      [] {
        return aconnection.established
               && get_client_state() == CLIENT_PRE_GAME_STATE;
      },
      5000);
}

// The pointer returned belongs to others_ and ends with the Game. It is null if the connection or
// the login fails.
e2e::Client *Game::add_player(const std::string &user,
                              const std::string &password)
{
  auto c = std::make_unique<e2e::Client>();

  if (!c->connect(server_->port())) {
    return nullptr;
  }
  /* The harness's connections install their own close handling. */
  close_socket_set_callback(close_either);
  if (!c->login(user, password).accepted) {
    return nullptr;
  }
  others_.push_back(std::move(c));
  return others_.back().get();
}

bool Game::start_game()
{
  server_->console("start");
  if (!wait_until(
          [] { return get_client_state() == CLIENT_SELECT_RACE_STATE; },
          SETUP_MS)) {
    return false;
  }

  struct packet_alloc_nation mine = {};

  // The client takes nation 0 and others_[i] takes i + 1, so no two players ask for the same one.
  mine.nation_no = 0;
  sz_strlcpy(mine.name, "Hjoral Greyoar");
  mine.is_male = true;
  send_packet_alloc_nation(&aconnection, &mine);

  for (size_t i = 0; i < others_.size(); i++) {
    if (!others_[i]->wait_for(PACKET_SELECT_NATION, SETUP_MS)) {
      return false;
    }

    struct packet_alloc_nation p = {};

    p.nation_no = static_cast<int>(i) + 1;
    const std::string leader = "Leader Number" + std::to_string(i + 1);

    sz_strlcpy(p.name, leader.c_str());
    p.is_male = true;
    send_packet_alloc_nation(others_[i]->conn(), &p);
    others_[i]->flush();
  }
  return wait_until(
      [] {
        // The state alone is not enough: the button must be on as well before a test may end a
        // turn.
        return get_client_state() == CLIENT_GAME_RUNNING_STATE
               && get_turn_done_button_state();
      },
      SETUP_MS);
}

bool Game::end_turn()
{
  // Read before anything is sent, as the turn may change as soon as the last player is done.
  const int turn = game.turn;

  /* The other humans end theirs as the game's client does: a message
   * packet with no text.  What they are sent stays queued for the test. */
  for (auto &c : others_) {
    struct packet_generic_message done = {};

    done.x = -1;
    done.y = -1;
    done.event = -1;
    send_packet_generic_message(c->conn(), PACKET_TURN_DONE, &done);
    c->flush();
  }
  user_ended_turn();
  return wait_until(
      [turn] { return game.turn > turn && get_turn_done_button_state(); },
      SETUP_MS);
}

SavedGame::SavedGame(const std::string &path)
{
  section_file_init(&file_);
  // file_ is initialised first, so the destructor can free it even if loading failed.
  loaded_ = section_file_load(&file_, path.c_str());
}

SavedGame::~SavedGame()
{
  section_file_free(&file_);
}

int SavedGame::number(const std::string &path, int missing)
{
  // The path goes in as an argument to "%s", so a percent sign in it is not taken as a format.
  return secfile_lookup_int_default(&file_, missing, "%s", path.c_str());
}

std::string SavedGame::text(const std::string &path)
{
  return secfile_lookup_str_default(&file_, "", "%s", path.c_str());
}

// Has the server save first. If no file appears, a path that is never written is loaded instead,
// and loaded_ records the outcome.
std::unique_ptr<SavedGame> Game::read_saved_game(const std::string &name)
{
  const bool saved = !saved_game(name).empty();

  return std::make_unique<SavedGame>(saved ? scratch_ + "/" + name
                                           : scratch_ + "/(not saved)");
}

// Compression is turned off so that the file is plain text under exactly this name. Each save
// needs a new name, because an older file would end the wait at once.
std::string Game::saved_game(const std::string &name)
{
  const std::string path = scratch_ + "/" + name;

  server_->console("set compress 0");
  server_->console("save " + path);
  if (!wait_until([&] { return std::filesystem::exists(path); }, 20000)) {
    return "";
  }
  /* Written to a temporary name and renamed: whole once it exists. */
  std::ifstream in(path);
  std::stringstream s;

  s << in.rdbuf();
  return s.str();
}

} // namespace live
