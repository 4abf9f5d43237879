/* A game of human players over loopback (game_session.h). */
#include "game_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

// Keeps a client's picture of the game from its packets, prepares edited rulesets, and drives a
// server with its clients through set-up and turns. A start or a resume goes through launch, which
// starts the server, logs the players in and gives the start command; the caller then reads each
// client up to its first turn. Reading goes through read_until, which hands each packet to the
// test's callback, where a GameView can take it in. The view depends on packet order: units are
// kept only once the player's number is known, and distances need the map size.
void GameView::note(const Packet &p)
{
  switch (p.type) {
  case PACKET_GAME_INFO:
    playerno = p.as<packet_game_info>().player_idx;
    break;
  case PACKET_MAP_INFO:
    xsize = p.as<packet_map_info>().xsize;
    ysize = p.as<packet_map_info>().ysize;
    break;
  case PACKET_RULESET_UNIT:
    type_names[p.as<packet_ruleset_unit>().id] =
        p.as<packet_ruleset_unit>().name;
    break;
  case PACKET_PLAYER_INFO:
    player_names[p.as<packet_player_info>().playerno] =
        p.as<packet_player_info>().name;
    break;
  case PACKET_UNIT_INFO:
    if (p.as<packet_unit_info>().owner == playerno) {
      mine[p.as<packet_unit_info>().id] = p.as<packet_unit_info>();
    }
    break;
  case PACKET_TILE_INFO:
    tiles[{p.as<packet_tile_info>().x, p.as<packet_tile_info>().y}] =
        p.as<packet_tile_info>();
    break;
  case PACKET_CITY_INFO:
    cities[p.as<packet_city_info>().id] = p.as<packet_city_info>();
    break;
  case PACKET_CHAT_MSG:
    texts.push_back(p.text());
    break;
  default:
    break;
  }
}

// The map is ordered by id, so the lowest matching id wins. A unit whose type name has not arrived
// yet is passed over.
int GameView::unit_of(const std::string &type) const
{
  for (const auto &[id, u] : mine) {
    auto it = type_names.find(u.type);

    if (it != type_names.end() && it->second == type) {
      return id;
    }
  }
  return -1;
}

int GameView::distance(int x0, int y0, int x1, int y1) const
{
  int dx = std::abs(x0 - x1);

  // The shorter way round counts: on a map 80 wide, x 2 and x 78 are 76 apart directly but 80 - 76
  // = 4 across the edge. Rows do not wrap, and a diagonal step covers both axes, hence the larger
  // of the two below.
  dx = std::min(dx, xsize - dx);
  return std::max(dx, std::abs(y0 - y1));
}

namespace {

/* data_dir/default/<file>.ruleset with each text of an edit replaced once
 * inside its section, written as dir/ruleset/<file>.ruleset; false when a
 * section or a text is missing. */
bool write_variant(const std::string &data_dir, const std::string &dir,
                   const std::string &ruleset, const std::string &file,
                   const std::vector<RulesetEdit> &edits)
{
  std::ifstream in(data_dir + "/default/" + file + ".ruleset");
  std::stringstream ss;

  ss << in.rdbuf();
  std::string text = ss.str();

  for (const RulesetEdit &edit : edits) {
    const size_t start = text.find(edit.section);

    if (start == std::string::npos) {
      return false;
    }
    // The section ends before the next line that opens with a bracket. For the last section end is
    // npos, and the huge length that results is clipped to the end of the text by substr and
    // replace.
    const size_t end = text.find("\n[", start + 1);
    std::string body = text.substr(start, end - start);

    for (const auto &[from, to] : edit.changes) {
      // Searching only the section's body leaves the same text in other sections alone. Changes
      // apply in order, so a later one sees the result of those before it.
      const size_t at = body.find(from);

      if (at == std::string::npos) {
        return false;
      }
      body.replace(at, from.size(), to);
    }
    text.replace(start, end - start, body);
  }
  // Reached only when all edits were found, so a failed variant writes no file. The directory must
  // exist first, as ofstream does not create it.
  std::filesystem::create_directories(dir + "/" + ruleset);
  std::ofstream(dir + "/" + ruleset + "/" + file + ".ruleset") << text;
  return true;
}

} // namespace

std::string
ruleset_variant(const std::string &stem, const std::string &ruleset,
                const std::string &data_dir,
                const std::map<std::string, std::vector<RulesetEdit>> &files)
{
  std::string tmpl = "/tmp/" + stem + "-XXXXXX";

  // mkdtemp overwrites the six X characters in place, so tmpl holds the real directory name from
  // here on.
  if (!mkdtemp(tmpl.data())) {
    return "";
  }
  for (const auto &[file, edits] : files) {
    if (!write_variant(data_dir, tmpl, ruleset, file, edits)) {
      // Also removes the files already written for earlier entries, so a failure leaves no
      // half-made ruleset behind.
      std::filesystem::remove_all(tmpl);
      return "";
    }
  }
  const std::string path = tmpl + ";" + data_dir;

  // This changes the test's own environment, so it has to come before the server is started. A
  // later variant replaces the path of an earlier one. On success the directory is left for the
  // caller to remove.
  setenv("QUORVAN_PATH", path.c_str(), 1);
  return tmpl;
}

std::string units_variant_rules(
    const std::string &stem, const std::string &ruleset,
    const std::string &data_dir, const std::string &section,
    const std::vector<std::pair<std::string, std::string>> &changes)
{
  return ruleset_variant(stem, ruleset, data_dir,
                         {{"units", {{section, changes}}}});
}

// Both texts must match the default file character for character; if its wording changes, the
// result is an empty string.
std::string armed_pathfinder_rules(const std::string &stem,
                                   const std::string &ruleset,
                                   const std::string &data_dir)
{
  return units_variant_rules(stem, ruleset, data_dir, "[unit_pathfinder]",
                             {{"attack = 0", "attack = 1"},
                              {"flags = \"IgTer\", \"IgZOC\", \"NonMil\"",
                               "flags = \"IgTer\", \"IgZOC\""}});
}

std::string HumanGame::resume(const std::string &savefile,
                              const std::string &script,
                              const std::vector<HumanPlayer> &players,
                              int setup_ms)
{
  if (std::string why = launch({"-f", savefile, "-r", script}, players);
      !why.empty()) {
    return why;
  }
  // No nation is chosen here, unlike in start. The time limit applies to each client in turn, not
  // to all of them together.
  for (size_t i = 0; i < clients_.size(); i++) {
    if (!read_until(i, PACKET_START_TURN, setup_ms)) {
      return "the loaded game did not start\n" + server_->output();
    }
  }
  return "";
}

// The players are logged in before the start command, so the game begins with them present.
// Clients are only ever added to clients_, so one HumanGame serves a single start or resume.
std::string HumanGame::launch(const std::vector<std::string> &args,
                              const std::vector<HumanPlayer> &players)
{
  server_ = std::make_unique<Server>(args);
  if (!server_->started()) {
    return "the server did not start\n" + server_->output();
  }
  if (std::string why = log_in(players); !why.empty()) {
    return why;
  }
  server_->console("start");
  return "";
}

std::string HumanGame::log_in(const std::vector<HumanPlayer> &players)
{
  for (const HumanPlayer &player : players) {
    auto c = std::make_unique<Client>();

    // The steps stop at the first that fails. Waiting for the welcome line makes sure the login is
    // complete before the next player's begins; these packets are not passed to note_ here.
    if (!c->connect(server_->port())
        || !c->login(player.username, "secret1").accepted
        || !c->wait_for_chat([&](const std::string &t) {
             return t.rfind("You are logged in as '" + player.username + "'",
                            0)
                    == 0;
           })) {
      return player.username + " could not log in\n" + server_->output();
    }
    clients_.push_back(std::move(c));
  }
  return "";
}

std::string HumanGame::start(const std::string &script,
                             const std::vector<HumanPlayer> &players,
                             int setup_ms)
{
  if (std::string why = launch({"-r", script}, players); !why.empty()) {
    return why;
  }
  for (size_t i = 0; i < clients_.size(); i++) {
    if (!read_until(i, PACKET_SELECT_NATION, setup_ms)) {
      return "no nation choice came\n" + server_->output();
    }

    struct packet_alloc_nation p = {};

    // Client 0 takes nation 1, client 1 nation 2, and so on. clients_ has the order of players, so
    // the same index also finds the leader.
    p.nation_no = static_cast<int>(i) + 1;
    snprintf(p.name, sizeof(p.name), "%s", players[i].leader.c_str());
    p.is_male = players[i].is_male;
    send_packet_alloc_nation(clients_[i]->conn(), &p);
    clients_[i]->flush();
  }
  // A loop of its own: waiting for the turn inside the first loop would hold up client 0 while
  // later clients had still to choose their nations.
  for (size_t i = 0; i < clients_.size(); i++) {
    if (!read_until(i, PACKET_START_TURN, setup_ms)) {
      return "the first turn did not start\n" + server_->output();
    }
  }
  return "";
}

bool HumanGame::read_until(size_t i, enum packet_type until, int timeout_ms)
{
  // One deadline covers the whole wait, so a stream of other packets cannot prolong it.
  const long long deadline = now_ms() + timeout_ms;

  while (now_ms() < deadline) {
    auto p = clients_[i]->next(static_cast<int>(deadline - now_ms()));

    if (!p) {
      return false;
    }
    // Noted before the type is compared, so the packet waited for reaches the test too.
    note_(i, *p);
    if (p->type == until) {
      return true;
    }
  }
  return false;
}

bool HumanGame::request(size_t i,
                        const std::function<void(struct connection *)> &send)
{
  send(clients_[i]->conn());
  clients_[i]->flush();
  // Whatever came before the end marker has been noted by now, so the test's view can be checked
  // straight after. Reading stops at the first marker, so send should make one request only.
  return read_until(i, PACKET_PROCESSING_FINISHED);
}

bool HumanGame::next_turn(int timeout_ms)
{
  for (auto &c : clients_) {
    /* As the game's client sends it: a message packet with no text. */
    struct packet_generic_message done = {};

    done.x = -1;
    done.y = -1;
    done.event = -1;
    send_packet_generic_message(c->conn(), PACKET_TURN_DONE, &done);
    c->flush();
  }
  // Reading starts once every client has ended its turn; otherwise the first would wait on players
  // who are not done. The limit is again per client, and a failure leaves the later clients
  // unread.
  for (size_t i = 0; i < clients_.size(); i++) {
    if (!read_until(i, PACKET_START_TURN, timeout_ms)) {
      return false;
    }
  }
  return true;
}

} // namespace e2e
