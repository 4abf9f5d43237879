/*
 * A game of human players over loopback, for the end-to-end tests that
 * play turns: the real zyrserver started from a settings script, one
 * client per player logged in, the game started, each player's nation
 * chosen, and every client past the start of the first turn.  Every
 * packet a client receives goes to the test's note callback first, so
 * that the test keeps its own picture of the game.
 *
 * Also: a copy of the default units ruleset with one section changed, for
 * rules that a test needs a little different.  No test framework here.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

#include <map>

namespace e2e {

/* What one client has been told of the game: its player, the map size,
 * the unit types' and players' names, its own units, the tiles, its
 * cities and the chat texts. */
struct GameView {
  int playerno = -1;
  int xsize = 0, ysize = 0;
  std::map<int, std::string> type_names;
  std::map<int, std::string> player_names;
  std::map<int, packet_unit_info> mine; /* by id */
  std::map<std::pair<int, int>, packet_tile_info> tiles;
  std::map<int, packet_city_info> cities;
  std::vector<std::string> texts;

  void note(const Packet &p);
  /* The id of the first own unit of the named type, or -1. */
  int unit_of(const std::string &type) const;
  /* Real distance on a map that wraps east to west. */
  int distance(int x0, int y0, int x1, int y1) const;
};

/* Texts to replace once each inside one section of a ruleset file (such
 * as "[unit_pathfinder]"). */
struct RulesetEdit {
  std::string section;
  std::vector<std::pair<std::string, std::string>> changes;
};

/* A new scratch directory /tmp/<stem>-XXXXXX holding the ruleset
 * directory <ruleset>: for each file named (such as "units"), the
 * default one with its edits.  QUORVAN_PATH is set to search it before
 * data_dir.  The directory, or an empty string when it could not be made
 * or a section or text was missing. */
std::string
ruleset_variant(const std::string &stem, const std::string &ruleset,
                const std::string &data_dir,
                const std::map<std::string, std::vector<RulesetEdit>> &files);
/* The default units with the changes in one section. */
std::string units_variant_rules(
    const std::string &stem, const std::string &ruleset,
    const std::string &data_dir, const std::string &section,
    const std::vector<std::pair<std::string, std::string>> &changes);
/* The default units with the pathfinder armed (attack 1, a military
 * unit), so that starting units can fight. */
std::string armed_pathfinder_rules(const std::string &stem,
                                   const std::string &ruleset,
                                   const std::string &data_dir);

struct HumanPlayer {
  std::string username;
  std::string leader;
  bool is_male = true;
};

class HumanGame {
public:
  using Note = std::function<void(size_t client, const Packet &p)>;

  explicit HumanGame(Note note) : note_(std::move(note)) {}

  /* Starts the server with the script and plays the set-up up to the
   * first turn: nations 1, 2, ... in the order of the players.  An empty
   * result, or what went wrong. */
  std::string start(const std::string &script,
                    const std::vector<HumanPlayer> &players,
                    int setup_ms = 30000);

  /* Starts the server with the saved game (-f) and the script, logs the
   * players in again (each comes back to the player of its user name) and
   * starts the game up to the start of its turn.  An empty result, or what
   * went wrong. */
  std::string resume(const std::string &savefile, const std::string &script,
                     const std::vector<HumanPlayer> &players,
                     int setup_ms = 30000);

  /* Reads (and notes) the client's packets until one of the type came. */
  bool read_until(size_t i, enum packet_type until, int timeout_ms = 10000);
  /* Sends a request and reads up to the end of its handling. */
  bool request(size_t i, const std::function<void(struct connection *)> &send);
  /* Every client ends the turn; each reads up to the next start. */
  bool next_turn(int timeout_ms = 30000);

  Server *server() { return server_.get(); }
  /* No server was started, or it still runs. */
  bool server_alive() { return !server_ || server_->running(); }
  /* The server's console output so far (empty without a server). */
  std::string output() const { return server_ ? server_->output() : ""; }
  Client &client(size_t i) { return *clients_.at(i); }
  size_t size() const { return clients_.size(); }

private:
  /* The server with the arguments, the players logged in, "start". */
  std::string launch(const std::vector<std::string> &args,
                     const std::vector<HumanPlayer> &players);
  /* One client per player, logged in. */
  std::string log_in(const std::vector<HumanPlayer> &players);

  Note note_;
  std::unique_ptr<Server> server_;
  std::vector<std::unique_ptr<Client>> clients_;
};

} // namespace e2e
