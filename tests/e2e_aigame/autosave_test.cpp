/* Computer games read back from their autosaves: a crowded game with
 * barbarians loads from every autosave and plays on, and the players'
 * memories of the tiles they see, as saved, equal the map.
 *
 * ZYR_AIGAME_CROWD_TURNS lengthens the crowded game (an autosave every 20
 * turns), ZYR_AIGAME_MEMORY_TURNS the game of the memories. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ai_game.h"
#include "registry.h"

namespace {

int env_int(const char *name, int fallback)
{
  const char *v = std::getenv(name);

  return v && *v ? std::atoi(v) : fallback;
}

/* A sanitizer report, a failed assertion or a fatal error. */
void expect_clean_output(const e2e::AiGameResult &r, const std::string &what)
{
  for (const char *bad :
       {"AddressSanitizer", "LeakSanitizer", "runtime error:", "assertion \"",
        "Detected fatal error"}) {
    EXPECT_EQ(r.server_output.find(bad), std::string::npos)
        << what << ": " << bad << "\n"
        << r.server_output.substr(0, 20000);
  }
}

/* A scratch directory, removed with the object. */
class ScratchDir {
public:
  ScratchDir()
  {
    char tmpl[] = "/tmp/zyr-ai-autosave-XXXXXX";

    if (mkdtemp(tmpl)) {
      path_ = tmpl;
    }
  }
  ~ScratchDir()
  {
    if (!path_.empty()) {
      std::filesystem::remove_all(path_);
    }
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

/* A saved game read with the section-file reader. */
class SavedGame {
public:
  explicit SavedGame(const std::string &path)
  {
    loaded_ = section_file_load(&file_, path.c_str());
  }
  ~SavedGame()
  {
    if (loaded_) {
      section_file_free(&file_);
    }
  }
  SavedGame(const SavedGame &) = delete;
  SavedGame &operator=(const SavedGame &) = delete;

  bool loaded() const { return loaded_; }
  int integer(const std::string &path, int fallback = -1)
  {
    return secfile_lookup_int_default(&file_, fallback, "%s", path.c_str());
  }
  std::string text(const std::string &path)
  {
    return secfile_lookup_str_default(&file_, "", "%s", path.c_str());
  }
  /* Row y of a map layer ("map.t", "player3.map_l"...). */
  std::string row(const std::string &stem, int y)
  {
    char suffix[16];

    std::snprintf(suffix, sizeof(suffix), "%03d", y);
    return text(stem + suffix);
  }

private:
  struct section_file file_ = {};
  bool loaded_ = false;
};

/* The saved terrain letter of a tile the player has never known. */
constexpr char UNKNOWN_TERRAIN = 'u';

/* The city-map tiles around every city of every living player that the
 * player knows (and so sees: a city's sight of a tile still unknown waits
 * until the tile is known) whose remembered terrain or specials differ
 * from the map's: "player (x, y) layer". */
std::vector<std::string> remembered_wrong(SavedGame &save, int *checked)
{
  std::vector<std::string> wrong;
  const int nplayers = save.integer("game.nplayers", 0);
  const int xsize = save.integer("map.width", save.integer("map.xsize", 0));
  const int ysize = save.integer("map.height", save.integer("map.ysize", 0));
  /* Terrain and the three special layers a player remembers. */
  const char *const layers[] = {"t", "l", "u", "n"};

  *checked = 0;
  for (int p = 0; p < nplayers; p++) {
    const std::string plr = "player" + std::to_string(p);

    if (save.integer(plr + ".is_alive", 0) == 0) {
      continue;
    }
    const int ncities = save.integer(plr + ".ncities", 0);

    for (int c = 0; c < ncities; c++) {
      const std::string city = plr + ".c" + std::to_string(c);
      const int cx = save.integer(city + ".x"), cy = save.integer(city + ".y");

      for (int dy = -2; dy <= 2; dy++) {
        for (int dx = -2; dx <= 2; dx++) {
          const int y = cy + dy;
          /* The maps wrap from east to west. */
          const int x = ((cx + dx) % xsize + xsize) % xsize;

          if ((dx == 2 || dx == -2) && (dy == 2 || dy == -2)) {
            continue;
          }
          if (y < 0 || y >= ysize) {
            continue;
          }
          const std::string known_terrain = save.row(plr + ".map_t", y);

          if (known_terrain.size() != static_cast<size_t>(xsize)
              || known_terrain[static_cast<size_t>(x)] == UNKNOWN_TERRAIN) {
            continue;
          }
          (*checked)++;
          for (const char *layer : layers) {
            const std::string real = save.row(std::string("map.") + layer, y);
            const std::string known = save.row(plr + ".map_" + layer, y);

            if (real.size() != static_cast<size_t>(xsize)
                || known.size() != static_cast<size_t>(xsize)
                || real[static_cast<size_t>(x)]
                       != known[static_cast<size_t>(x)]) {
              wrong.push_back(save.text(plr + ".name") + " ("
                              + std::to_string(x) + ", " + std::to_string(y)
                              + ") " + layer);
              break;
            }
          }
        }
      }
    }
  }
  return wrong;
}

class AiAutosave : public ::testing::Test {
protected:
  void SetUp() override { setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1); }
};

/* Thirty computer players and barbarian hordes from the first year: the
 * barbarians raise the player limit past its setting's range, and every
 * autosave still loads and plays on. */
TEST_F(AiAutosave, CrowdedGameWithBarbariansLoadsFromEveryAutosave)
{
  const int every = 20;
  const int turns = env_int("ZYR_AIGAME_CROWD_TURNS", 2 * every + 1);
  const int more = 3;
  const ScratchDir dir;

  ASSERT_FALSE(dir.path().empty());

  e2e::AiGameOptions o;

  o.seed = env_int("ZYR_AIGAME_SEED", 7);
  o.players = 30;
  o.turns = turns;
  o.observe_all = false;
  o.save_turns = every;
  o.save_dir = dir.path();
  o.settings = {"set barbarians 4", "set onsetbarbs -4000"};

  const e2e::AiGameResult game = e2e::play_ai_game(o);

  ASSERT_EQ(game.error, "") << game.server_output.substr(0, 20000);
  expect_clean_output(game, "the game");
  ASSERT_EQ(game.saved_files.size(), static_cast<size_t>((turns - 1) / every))
      << game.server_output.substr(0, 20000);

  bool raised = false;

  for (size_t i = 0; i < game.saved_files.size(); i++) {
    const std::string &file = game.saved_files[i];
    const int saved_at = every * static_cast<int>(i + 1) + 1;
    SavedGame save(file);

    ASSERT_TRUE(save.loaded()) << file;
    raised = raised
             || (save.integer("game.max_players") > 30
                 && save.integer("game.nplayers") > 30);

    e2e::AiGameOptions on;

    on.observe_all = false;
    on.turns = saved_at + more;
    on.load_file = file;

    const e2e::AiGameResult after = e2e::play_ai_game(on);

    ASSERT_EQ(after.error, "") << file << "\n"
                               << after.server_output.substr(0, 20000);
    EXPECT_EQ(after.exit_status, 0) << file;
    expect_clean_output(after, file);
    ASSERT_FALSE(after.turns.empty()) << file;
    EXPECT_LE(after.turns.front().turn, saved_at) << file;
    EXPECT_GE(after.turns.back().turn, saved_at + more - 1) << file;
  }
  EXPECT_TRUE(raised) << "no autosave holds more than 30 players: the "
                         "barbarians never came";
}

/* Six computer players for 60 turns: in the save at the end, every
 * player remembers the tiles around its own cities (which it sees) as
 * they are. */
TEST_F(AiAutosave, PlayersRememberTheTilesTheySeeAsTheyAre)
{
  const int turns = env_int("ZYR_AIGAME_MEMORY_TURNS", 60);
  const ScratchDir dir;

  ASSERT_FALSE(dir.path().empty());

  e2e::AiGameOptions o;

  o.seed = env_int("ZYR_AIGAME_SEED", 11);
  o.players = 6;
  o.turns = turns;
  o.observe_all = false;
  o.save_turns = turns - 1;
  o.save_dir = dir.path();

  const e2e::AiGameResult game = e2e::play_ai_game(o);

  ASSERT_EQ(game.error, "") << game.server_output.substr(0, 20000);
  ASSERT_EQ(game.saved_files.size(), 1u);

  SavedGame save(game.saved_files.front());

  ASSERT_TRUE(save.loaded());

  int checked = 0;
  const std::vector<std::string> wrong = remembered_wrong(save, &checked);
  std::string list;

  for (const std::string &w : wrong) {
    list += w + "\n";
  }
  EXPECT_GT(checked, 100) << "too few cities to tell";
  EXPECT_TRUE(wrong.empty())
      << wrong.size() << " of " << checked << " tiles remembered wrong:\n"
      << list;
}

} // namespace
