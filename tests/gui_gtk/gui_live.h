/*
 * The whole GTK client in this process, playing a real zyrserver over
 * loopback under a real X server: the client core and the main window as
 * zyrclient sets them up, the server started by the end-to-end harness,
 * logins through the connection dialog, and waits that run the GTK main
 * loop (network input included) until a condition holds.  Other players
 * are e2e::Client connections that the test drives itself.
 *
 * The client's state is global: one game at a time.  A test starts with
 * live::Game, which leaves the client in pre-game again when it goes.
 */
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "registry.h"

namespace live {

/* Long enough for a sanitizer build of the server to make a map. */
constexpr int SETUP_MS = 60000;

/* The start-up steps of zyrclient before its main loop (with HOME and the
 * options file in a scratch directory), with the tileset of that name.
 * Called once, from main(). */
void boot(int *argc, char ***argv, const char *tileset = "vidavaraz");

/* Runs what is pending in the GTK main loop. */
void pump();

/* Runs the GTK main loop (network input included) until the test holds
 * or the time is up; the test's last answer. */
bool wait_until(const std::function<bool()> &test, int timeout_ms = 15000);

/* Runs the main loop for about this long (for "nothing more comes"). */
void settle(int ms);

/* The first settler of the client's player founds a city of the name;
 * true once the client knows the city. */
bool found_city(const std::string &name);

/* The shown top-level windows other than the main window. */
std::vector<GtkWidget *> other_windows();

/* A saved game read back with the game's own section-file reader. */
class SavedGame {
public:
  explicit SavedGame(const std::string &path);
  ~SavedGame();
  SavedGame(const SavedGame &) = delete;
  SavedGame &operator=(const SavedGame &) = delete;

  bool loaded() const { return loaded_; }
  /* The entry's number, or `missing` when there is none. */
  int number(const std::string &path, int missing = -1);
  /* The entry's text, or an empty text when there is none. */
  std::string text(const std::string &path);

private:
  struct section_file file_;
  bool loaded_ = false;
};

class Game {
public:
  Game();
  ~Game();
  Game(const Game &) = delete;
  Game &operator=(const Game &) = delete;

  /* Starts zyrserver with the lines as its settings script (-r). */
  bool start_server(const std::vector<std::string> &settings,
                    const std::vector<std::string> &extra_args = {});
  e2e::Server &server() { return *server_; }

  /* Connects the GTK client and logs in; a password is typed into the
   * connection dialog each time the server asks (twice for a new user). */
  bool log_in(const std::string &user, const std::string &password);
  /* Called each time the connection dialog asks for the password, before
   * it is typed (to look at the dialog as a person sees it). */
  std::function<void()> on_password_prompt;

  /* Another human player over loopback, logged in. */
  e2e::Client *add_player(const std::string &user,
                          const std::string &password);

  /* "start" on the console; every player chooses a nation (the GTK
   * client nation 0, the others 1, 2, ... in the order added) and the
   * client waits for its first turn. */
  bool start_game();

  /* Every other player and then the GTK client end the turn; the client
   * waits for the next one. */
  bool end_turn();

  /* A console command whose effect the client sees within the wait. */
  void console(const std::string &line) { server_->console(line); }

  /* Saves the game on the server and returns the saved file's text
   * (gzip off), or an empty text. */
  std::string saved_game(const std::string &name);
  /* The same save, read back (not loaded() when nothing was saved). */
  std::unique_ptr<SavedGame> read_saved_game(const std::string &name);

  const std::string &scratch() const { return scratch_; }

private:
  std::string scratch_;
  std::unique_ptr<e2e::Server> server_;
  std::vector<std::unique_ptr<e2e::Client>> others_;
};

} // namespace live
