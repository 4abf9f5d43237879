/*
 * gamelog: the game log.
 */
#include "gamelog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game.h"
#include "log.h"
#include "map.h"
#include "nation.h"
#include "player.h"
#include "score.h"
#include "support.h"
#include "team.h"

/* The setting "gamelog" points here (the settings table). */
int gamelog_level = GAMELOG_DEFAULT_LEVEL;

namespace {

/* No file: nothing is ever written. */
std::string gamelog_filename;
// Set only together with the name in gamelog_init; gamelog tests this flag before it touches the
// file.
bool gamelog_named = false;

/* Every text is formatted into this many bytes; longer ones are cut. */
constexpr size_t GAMELOG_TEXT_SIZE = 512;
/* The ranking and status lines are built in buffers of this size. */
constexpr size_t GAMELOG_LINE_SIZE = 4096;

/* Appends formatted text to a line of at most GAMELOG_LINE_SIZE - 1
 * characters, cutting what does not fit. */
void line_append(std::string &line, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

void line_append(std::string &line, const char *format, ...)
{
  char piece[GAMELOG_LINE_SIZE];
  va_list ap;

  va_start(ap, format);
  my_vsnprintf(piece, sizeof(piece), format, ap);
  va_end(ap);

  // The piece is bounded by its buffer, but the sum may still pass the limit, so the line is
  // trimmed after each append. Once it is full, later appends leave it unchanged.
  line += piece;
  if (line.size() > GAMELOG_LINE_SIZE - 1) {
    line.resize(GAMELOG_LINE_SIZE - 1);
  }
}

// One row of the ranking, alive only during one gamelog_save. The player is borrowed; score and
// citizens start as the player's own and may be replaced by team averages.
struct player_rank {
  const struct player *pplayer;
  int score;
  int citizens;
};

} // namespace

void gamelog_init(const char *filename)
{
  gamelog_named = filename != nullptr;
  // A std::string must not be built from a null pointer, hence the substitute.
  gamelog_filename = filename ? filename : "";
  gamelog_level = GAMELOG_DEFAULT_LEVEL;
}

void gamelog_set_level(int level)
{
  gamelog_level = level;
}

int gamelog_get_level(void)
{
  return gamelog_level;
}

void gamelog(int level, const char *message, ...)
{
  // Tested before the file is opened, so a filtered entry neither creates the file nor can end the
  // server. At the default level of 20, an entry of level 20 is written and one of level 21 is
  // dropped.
  if (!gamelog_named || level > gamelog_level) {
    return;
  }

  FILE *fs = fopen(gamelog_filename.c_str(), "a");

  if (!fs) {
    freelog(LOG_FATAL, "Couldn't open gamelogfile \"%s\" for appending.",
            gamelog_filename.c_str());
    exit(EXIT_FAILURE);
  }

  char buf[GAMELOG_TEXT_SIZE];
  va_list args;

  va_start(args, message);
  my_vsnprintf(buf, sizeof(buf), message, args);
  va_end(args);

  switch (level) {
  case GAMELOG_MAP:
    // Detail text that opens with a parenthesis gets the year in front. Rows from gamelog_map
    // start with a blank or a dot, so they stay bare and their columns line up.
    if (buf[0] == '(') {
      fprintf(fs, "%i %s\n", game.year, buf);
    } else {
      fprintf(fs, "%s\n", buf);
    }
    break;
  case GAMELOG_END_TAG:
    fprintf(fs, "%s\n", buf);
    break;
  case GAMELOG_STATUS:
    fprintf(fs, "STATUS %s\n", buf);
    break;
  case GAMELOG_RANK:
    fprintf(fs, "RANK %s\n", buf);
    break;
  case GAMELOG_CITIZENS:
    fprintf(fs, "*** %s\n", buf);
    break;
  default:
    fprintf(fs, "%i %s\n", game.year, buf);
    break;
  }
  fflush(fs);
  fclose(fs);
}

void gamelog_map(void)
{
  // The width must be positive before it is cast to size_t below; a negative one would become a
  // huge row length.
  if (!map.tiles || map.xsize <= 0) {
    return;
  }

  std::string row(static_cast<size_t>(map.xsize), ' ');

  for (int nat_y = 0; nat_y < map.ysize; nat_y++) {
    for (int nat_x = 0; nat_x < map.xsize; nat_x++) {
      const struct tile *ptile = map.tiles + native_pos_to_index(nat_x, nat_y);

      row[static_cast<size_t>(nat_x)] = ptile->terrain == T_OCEAN ? ' ' : '.';
    }
    gamelog(GAMELOG_MAP, "%s", row.c_str());
  }
}

// Collects one row per non-barbarian player, levels the values within teams, then sorts the same
// rows twice: by citizens for the first line, by score for the other two.
void gamelog_save(void)
{
  std::vector<player_rank> ranks;

  players_iterate(pplayer) {
    if (!is_barbarian(pplayer)) {
      ranks.push_back(
          {pplayer, zyr_score(pplayer), total_player_citizens(pplayer)});
    }
  } players_iterate_end;

  /* Team members share the averages of their team. */
  for (int id = 0; id < MAX_NUM_TEAMS; id++) {
    if (team_get_by_id(id)->id == TEAM_NONE) {
      continue;
    }

    long long score_sum = 0, citizens_sum = 0;
    int members = 0;

    for (const auto &r : ranks) {
      if (r.pplayer->team == id) {
        score_sum += r.score;
        citizens_sum += r.citizens;
        members++;
      }
    }
    // A team without ranked members would otherwise divide by zero below.
    if (members == 0) {
      continue;
    }
    // A second pass, because the sums must be complete before any row is overwritten. The division
    // drops the fraction: scores 10 and 15 give both members 12.
    for (auto &r : ranks) {
      if (r.pplayer->team == id) {
        r.score = static_cast<int>(score_sum / members);
        r.citizens = static_cast<int>(citizens_sum / members);
      }
    }
  }

  /* Equal values keep slot order, so the lines are the same on every
   * run. */
  std::stable_sort(ranks.begin(), ranks.end(),
                   [](const player_rank &a, const player_rank &b) {
                     // The comparison must stay strict: with >= equal rows would each precede the
                     // other, which std::stable_sort does not allow.
                     return a.citizens > b.citizens;
                   });

  std::string line;

  for (size_t i = 0; i < ranks.size(); i++) {
    line_append(line, "%2d: %s(%i)  ", static_cast<int>(i + 1),
                get_nation_name_plural(ranks[i].pplayer->nation),
                ranks[i].citizens);
  }
  gamelog(GAMELOG_CITIZENS, "%s", line.c_str());

  // This sort starts from the citizens order, so players with equal scores stay ranked by
  // citizens.
  std::stable_sort(ranks.begin(), ranks.end(),
                   [](const player_rank &a, const player_rank &b) {
                     return a.score > b.score;
                   });

  line.clear();
  for (const auto &r : ranks) {
    line_append(line, "%s,%i|", r.pplayer->name, r.score);
  }
  gamelog(GAMELOG_RANK, "%s", line.c_str());

  line.clear();
  for (const auto &r : ranks) {
    // Name, AI flag, connected flag and score: a connected human with score 120 ends in
    // ",0,1,120|".
    line_append(line, "%s,%i,%i,%i|", r.pplayer->name,
                r.pplayer->ai.control ? 1 : 0, r.pplayer->is_connected ? 1 : 0,
                r.score);
  }
  gamelog(GAMELOG_STATUS, "%s", line.c_str());
}
