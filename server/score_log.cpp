/*
 * score_log: the score log "zyrscore.log", written each turn while the
 * setting scorelog is on, and resumed when a loaded game goes on.
 *
 * The file: a magic line with the version, a comment block, the game id,
 * the 27 tags, then per turn a turn line, player changes and one data
 * line per tag and living player.  Any error switches the log off for the
 * rest of the run; the game itself goes on.
 */
#include <cstdio>
#include <cstring>
#include <iterator>

#include "city.h"
#include "game.h"
#include "log.h"
#include "player.h"
#include "score.h"
#include "shared.h"
#include "support.h"
#include "unit.h"
#include "unittype.h"

namespace {

constexpr const char SCORELOG_FILE[] = "zyrscore.log";
constexpr const char SCORELOG_MAGIC[] = "#QUORVAN SCORELOG2 ";

/* Lines are at most this long, the line end not counted. */
constexpr size_t SCORELOG_LINE_MAX = 79;

FILE *score_log = nullptr;
bool disabled = false;
int last_turn = -1;
/* The name each slot was last logged under; empty: not in the log. */
char player_names[MAX_NUM_PLAYER_SLOTS][MAX_LEN_NAME];

/* The sum of a value over the records of a typed list (with a value of 1
 * or 0: how many pass a test). */
template <typename Record, typename List, typename Value>
int sum_over(const List &list, Value value)
{
  int sum = 0;

  TYPED_LIST_ITERATE(Record, list, precord) {
    sum += value(precord);
  }
  LIST_ITERATE_END;
  return sum;
}

int count_settlers(const struct player *pplayer)
{
  return sum_over<struct unit>(pplayer->units, [](const struct unit *punit) {
    return unit_flag(punit, F_CITIES) ? 1 : 0;
  });
}

int count_riots(const struct player *pplayer)
{
  /* A city in disorder has its disorder counter running. */
  return sum_over<struct city>(pplayer->cities, [](const struct city *pcity) {
    return pcity->anarchy > 0 ? 1 : 0;
  });
}

int sum_corruption(const struct player *pplayer)
{
  return sum_over<struct city>(pplayer->cities, [](const struct city *pcity) {
    return pcity->corruption;
  });
}

/* A tag's value: a member of the score record, or else a function of
 * the player. */
struct score_tag {
  const char *name;
  int player_score::*member;
  int (*get_value)(const struct player *);
};

int citizens(const struct player *p)
{
  return total_player_citizens(p);
}
int gold(const struct player *p)
{
  return p->economic.gold;
}
int taxrate(const struct player *p)
{
  return p->economic.tax;
}
int scirate(const struct player *p)
{
  return p->economic.science;
}
int luxrate(const struct player *p)
{
  return p->economic.luxury;
}
int government(const struct player *p)
{
  return p->government;
}

/* The tags in the order of their numbers. */
constexpr score_tag score_tags[] = {
    {"pop", nullptr, citizens},
    {"bnp", &player_score::bnp, nullptr},
    {"mfg", &player_score::mfg, nullptr},
    {"cities", &player_score::cities, nullptr},
    {"techs", &player_score::techs, nullptr},
    {"munits", &player_score::units, nullptr},
    {"settlers", nullptr, count_settlers},
    {"wonders", &player_score::wonders, nullptr},
    {"techout", &player_score::techout, nullptr},
    {"landarea", &player_score::landarea, nullptr},
    {"settledarea", &player_score::settledarea, nullptr},
    {"pollution", &player_score::pollution, nullptr},
    {"literacy", &player_score::literacy, nullptr},
    {"spaceship", &player_score::spaceship, nullptr},
    {"gold", nullptr, gold},
    {"taxrate", nullptr, taxrate},
    {"scirate", nullptr, scirate},
    {"luxrate", nullptr, luxrate},
    {"riots", nullptr, count_riots},
    {"happypop", &player_score::happy, nullptr},
    {"contentpop", &player_score::content, nullptr},
    {"unhappypop", &player_score::unhappy, nullptr},
    {"taxmen", &player_score::taxmen, nullptr},
    {"scientists", &player_score::scientists, nullptr},
    {"elvis", &player_score::elvis, nullptr},
    {"gov", nullptr, government},
    {"corruption", nullptr, sum_corruption},
};
static_assert(std::size(score_tags) == 27, "the score log has 27 tags");

int tag_value(const score_tag &tag, const struct player *pplayer)
{
  return tag.member ? pplayer->score.*tag.member : tag.get_value(pplayer);
}

void disable_log(void)
{
  disabled = true;
  if (score_log) {
    fclose(score_log);
    score_log = nullptr;
  }
}

void write_header(FILE *fp)
{
  fprintf(fp, "%s%s\n", SCORELOG_MAGIC, VERSION_STRING);
  fprintf(fp, "\n");
  fprintf(fp, "# For a specification of the format of this see "
              "doc/scorelog-v2 or \n");
  fprintf(fp, "# the description of the score log in the server's "
              "documentation.\n");
  fprintf(fp, "\n");
  fprintf(fp, "id %s\n", game.id);
  for (size_t i = 0; i < std::size(score_tags); i++) {
    fprintf(fp, "tag %d %s\n", static_cast<int>(i), score_tags[i].name);
  }
}

/* Opens the log: an existing one of this game when the game is not at its
 * start, else a new one.  False when the log is off now. */
bool open_score_log(void)
{
  if (game.year != GAME_START_YEAR) {
    FILE *old = fopen(SCORELOG_FILE, "r");

    if (old) {
      char id[MAX_ID_LEN];
      const bool good = scan_score_log(old, &last_turn, id, player_names);

      fclose(old);
      if (!good) {
        disable_log();
        return false;
      }
      score_log = fopen(SCORELOG_FILE, "a");
      if (!score_log) {
        freelog(LOG_ERROR, "Can't open scorelog file for appending!");
        disable_log();
        return false;
      }
      return true;
    }
  }

  score_log = fopen(SCORELOG_FILE, "w");
  if (!score_log) {
    freelog(LOG_ERROR, "Can't open scorelog file for creation!");
    disable_log();
    return false;
  }
  last_turn = -1;
  memset(player_names, 0, sizeof(player_names));
  write_header(score_log);
  return true;
}

} // namespace

bool scan_score_log(FILE *fp, int *last_turn_out, char (&id)[MAX_ID_LEN],
                    char (&names)[MAX_NUM_PLAYER_SLOTS][MAX_LEN_NAME])
{
  /* The line, its line end and the terminator. */
  char line[SCORELOG_LINE_MAX + 2];
  int line_nr = 0;
  int turn_read = -1;
  bool got_id = false;

  id[0] = '\0';
  memset(names, 0, sizeof(names));

  while (fgets(line, sizeof(line), fp)) {
    line_nr++;

    char *end = strchr(line, '\n');

    if (!end) {
      freelog(LOG_ERROR, "Scorelog file line is too long!");
      return false;
    }
    *end = '\0';

    if (line_nr == 1) {
      if (strncmp(line, SCORELOG_MAGIC, strlen(SCORELOG_MAGIC)) != 0) {
        freelog(LOG_ERROR, "Bad magic in file line %d!", line_nr);
        return false;
      }
      continue;
    }

    bool bad = false;

    if (strncmp(line, "id ", 3) == 0) {
      if (got_id) {
        freelog(LOG_ERROR, "Multiple ID entries!");
        return false;
      }
      got_id = true;
      sz_strlcpy(id, line + 3);
      if (strcmp(id, game.id) != 0) {
        freelog(LOG_ERROR, "IDs don't match! game='%s' scorelog='%s'", game.id,
                id);
        return false;
      }
    } else if (strncmp(line, "turn ", 5) == 0) {
      int turn;

      /* Only a turn that goes back is out of order; the records of a
       * turn carry that turn's number. */
      if (sscanf(line + 5, "%d", &turn) != 1 || turn <= turn_read) {
        bad = true;
      } else {
        turn_read = turn;
      }
    } else if (strncmp(line, "addplayer ", 10) == 0) {
      int turn, plr_no, name_at = 0;

      if (sscanf(line + 10, "%d %d %n", &turn, &plr_no, &name_at) != 2
          || name_at == 0 || plr_no < 0 || plr_no >= MAX_NUM_PLAYER_SLOTS) {
        bad = true;
      } else {
        sz_strlcpy(names[plr_no], line + 10 + name_at);
      }
    } else if (strncmp(line, "delplayer ", 10) == 0) {
      int turn, plr_no;

      if (sscanf(line + 10, "%d %d", &turn, &plr_no) != 2 || plr_no < 0
          || plr_no >= MAX_NUM_PLAYER_SLOTS) {
        bad = true;
      } else {
        names[plr_no][0] = '\0';
      }
    } else if (strncmp(line, "data ", 5) == 0) {
      int turn, tag, plr_no, value;

      if (sscanf(line + 5, "%d %d %d %d", &turn, &tag, &plr_no, &value) != 4
          || plr_no < 0 || plr_no >= MAX_NUM_PLAYER_SLOTS) {
        bad = true;
      }
    }
    if (bad) {
      freelog(LOG_ERROR, "Scorelog file line is bad!");
      return false;
    }
  }

  if (ferror(fp)) {
    freelog(LOG_ERROR, "Can't read scorelog file header!");
    return false;
  }
  if (turn_read == -1) {
    freelog(LOG_ERROR, "Scorelog contains no turn!");
    return false;
  }
  if (!got_id) {
    freelog(LOG_ERROR, "Scorelog contains no ID!");
    return false;
  }
  if (turn_read + 1 != game.turn) {
    freelog(LOG_ERROR, "Scorelog doesn't match savegame!");
    return false;
  }
  *last_turn_out = turn_read;
  return true;
}

void log_zyr_score(void)
{
  if (disabled) {
    return;
  }
  if (!score_log && !open_score_log()) {
    return;
  }

  if (game.turn > last_turn) {
    fprintf(score_log, "turn %d %d %s\n", game.turn, game.year,
            textyear(game.year));
    last_turn = game.turn;
  }

  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    if (player_names[i][0] != '\0'
        && (i >= game.nplayers || !get_player(i)->is_alive)) {
      fprintf(score_log, "delplayer %d %d\n", game.turn - 1, i);
      player_names[i][0] = '\0';
    }
  }

  players_iterate(pplayer) {
    const int i = pplayer->player_no;

    if (pplayer->is_alive && player_names[i][0] == '\0') {
      fprintf(score_log, "addplayer %d %d %s\n", game.turn, i, pplayer->name);
      sz_strlcpy(player_names[i], pplayer->name);
    }
  } players_iterate_end;

  /* A slot taken over by another player under another name. */
  players_iterate(pplayer) {
    const int i = pplayer->player_no;

    if (pplayer->is_alive && strcmp(player_names[i], pplayer->name) != 0) {
      fprintf(score_log, "delplayer %d %d\n", game.turn - 1, i);
      fprintf(score_log, "addplayer %d %d %s\n", game.turn, i, pplayer->name);
      sz_strlcpy(player_names[i], pplayer->name);
    }
  } players_iterate_end;

  for (size_t tag = 0; tag < std::size(score_tags); tag++) {
    players_iterate(pplayer) {
      if (pplayer->is_alive) {
        fprintf(score_log, "data %d %d %d %d\n", game.turn,
                static_cast<int>(tag), pplayer->player_no,
                tag_value(score_tags[tag], pplayer));
      }
    } players_iterate_end;
  }

  fflush(score_log);
}
